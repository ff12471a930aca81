#pragma once
// What the application object needs of the area-item catalogue lookup, which loads
// the catalogue's search index on a worker thread: starting the load and the pause
// handshake that every save, removal and rehash goes through while a load runs (pause,
// wait until the loader has paused, ended or finished, work, resume, wait until it
// runs again). TCatalogueLookup below puts the catalogue search behind it; tests
// stand in for it.

#include <memory>

class IAreaItemLookup {
public:
    virtual ~IAreaItemLookup() = default;
    // Starts (or restarts) the load of the catalogue; true.
    virtual bool Initialize() = 0;
    // Requests to the running load.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // A load has completed.
    virtual bool IsListAvailable() const = 0;
    // A loader thread is held.
    virtual bool IsThreadRunning() const = 0;
    // The loader reports that it has paused.
    virtual bool IsPaused() const = 0;
    // Asks a running load to stop and waits until its worker has ended.
    virtual void TerminateThread() = 0;
    // Drops the search's program stage (the rows of the last program and screen
    // arguments) so that the next search builds it anew; nothing by default.
    virtual void ClearFilter() {}
};

class TAreaItemLookup;

// The catalogue search of the application: the one TAreaItemLookup, owned, behind
// the application object's view of it. The screens reach the search itself through
// Catalogue().
class TCatalogueLookup : public IAreaItemLookup {
public:
    TCatalogueLookup();
    // Stops a running load first.
    ~TCatalogueLookup() override;
    TCatalogueLookup(const TCatalogueLookup&) = delete;
    TCatalogueLookup& operator=(const TCatalogueLookup&) = delete;

    TAreaItemLookup& Catalogue() const { return *FLookup; }

    bool Initialize() override;
    void Pause() override;
    void Resume() override;
    bool IsListAvailable() const override;
    bool IsThreadRunning() const override;
    bool IsPaused() const override;
    void TerminateThread() override;
    void ClearFilter() override;

private:
    std::unique_ptr<TAreaItemLookup> FLookup;
};
