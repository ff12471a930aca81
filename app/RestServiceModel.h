#pragma once
// TRESTServiceModel: the proposal data that the local report server reads: a measures
// engine bound to the open project file, its result projections and the lock that
// serialises every use of both by the server's handlers and by the main thread.
//
// A screen publishes one model at a time (TPublishedRESTData). The model shares
// ownership of its engine and projections, and the published slot hands out shared
// pointers, so a model that a handler has taken, with its engine and projections,
// lives until that handler has let it go, however often it is replaced meanwhile. A
// model withdrawn (Clear) is marked so under its lock (waiting for a handler inside
// it): a handler that took it earlier then answers as for no model.

#include <QString>
#include <memory>
#include <mutex>
#include <utility>

class TMeasuresEngine;
class ProposalResultProjections;

class TRESTServiceModel {
public:
    TRESTServiceModel() = default;
    TRESTServiceModel(const TRESTServiceModel&) = delete;
    TRESTServiceModel& operator=(const TRESTServiceModel&) = delete;

    // Acquire and release csAccess (recursive, as the main thread may nest its changes).
    void Enter() { csAccess.lock(); }
    void Leave() { csAccess.unlock(); }

    // The projections of the proposal on screen; their proposalID names the proposal
    // that the proposal, cost-item and incentive routes work on.
    std::shared_ptr<ProposalResultProjections> resultProjections;
    // The engine bound to the open project file.
    std::shared_ptr<TMeasuresEngine> measureEngine;
    // Set by a publisher whose engine is never written back into the file (the project
    // overview's): a change sent to such a model would be lost, so it is refused.
    bool isThrowAway = false;
    // Set under the lock when the model is withdrawn: a handler
    // that took it before answers as for no model (nobody saves its engine any more).
    bool isWithdrawn = false;

    // The projections of the engine itself (engine->ResultProjections()), kept alive by
    // the engine; null without engine or projections.
    static std::shared_ptr<ProposalResultProjections> EngineProjections(const std::shared_ptr<TMeasuresEngine>& engine);

private:
    std::recursive_mutex csAccess;
};

// Enter on construction, Leave on every way out.
class TRESTServiceModelLock {
public:
    explicit TRESTServiceModelLock(TRESTServiceModel& model) : m_model(model) { m_model.Enter(); }
    ~TRESTServiceModelLock() { m_model.Leave(); }
    TRESTServiceModelLock(const TRESTServiceModelLock&) = delete;
    TRESTServiceModelLock& operator=(const TRESTServiceModelLock&) = delete;

private:
    TRESTServiceModel& m_model;
};

// The published model (the application object's currentRESTData): read from any
// thread, replaced as a whole.
class TPublishedRESTData {
public:
    std::shared_ptr<TRESTServiceModel> Current() const {
        std::lock_guard lock(m_mutex);
        return m_model;
    }
    // Replaces the published model; the one replaced goes when its last user lets it go
    // and serves the handlers that took it meanwhile. Publishing the model already
    // published changes nothing.
    // Publishing null withdraws (Clear).
    void Publish(std::shared_ptr<TRESTServiceModel> model) {
        if (!model) return Clear();
        // The model replaced is let go outside the slot's lock.
        std::shared_ptr<TRESTServiceModel> previous;
        {
            std::lock_guard lock(m_mutex);
            previous = std::exchange(m_model, std::move(model));
        }
    }
    // Withdraws the published model: it is marked so under its lock (after every
    // handler inside it has finished), so a handler that took it earlier answers as for
    // no model; nobody saves its engine any more.
    void Clear() {
        std::shared_ptr<TRESTServiceModel> previous;
        {
            std::lock_guard lock(m_mutex);
            previous = std::exchange(m_model, nullptr);
        }
        if (previous) {
            TRESTServiceModelLock lock(*previous);
            previous->isWithdrawn = true;
        }
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<TRESTServiceModel> m_model;
};
