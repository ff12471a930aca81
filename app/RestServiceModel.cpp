/*
 * Exposes an engine's projections as a shared pointer that keeps the engine itself alive.
 */
#include "app/RestServiceModel.h"

#include "engine/proposal/MeasuresEngine.h"
#include "documents/ProposalResults.h"

std::shared_ptr<ProposalResultProjections> TRESTServiceModel::EngineProjections(
    const std::shared_ptr<TMeasuresEngine>& engine) {
    if (!engine || !engine->ResultProjections()) return nullptr;
    // The aliasing constructor shares the engine's reference count, so the projections are never
    // deleted on their own.
    return std::shared_ptr<ProposalResultProjections>(engine, engine->ResultProjections());
}
