/*
 * Forwards the application's view of the catalogue lookup, call by call, to the one owned search
 * object, adding no state or locking.
 */
#include "app/AreaItemLookup.h"

#include "casefile/AreaItemLookup.h"

TCatalogueLookup::TCatalogueLookup() : FLookup(std::make_unique<TAreaItemLookup>()) {}

// Defined here because the unique_ptr can delete its TAreaItemLookup only where that type is
// complete.
TCatalogueLookup::~TCatalogueLookup() { FLookup->TerminateThread(); }

bool TCatalogueLookup::Initialize() { return FLookup->Initialize(); }
void TCatalogueLookup::Pause() { FLookup->Pause(); }
void TCatalogueLookup::Resume() { FLookup->Resume(); }
bool TCatalogueLookup::IsListAvailable() const { return FLookup->IsListAvailable(); }
bool TCatalogueLookup::IsThreadRunning() const { return FLookup->IsThreadRunning(); }
bool TCatalogueLookup::IsPaused() const { return FLookup->IsPaused(); }
void TCatalogueLookup::TerminateThread() { FLookup->TerminateThread(); }
void TCatalogueLookup::ClearFilter() { FLookup->ClearFilter(); }
