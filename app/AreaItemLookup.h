#pragma once
// What the application object needs of the area-item catalogue lookup, which loads
// the catalogue's search index on a worker thread: starting the load and the pause
// handshake that every save, removal and rehash goes through while a load runs (pause,
// wait until the loader has paused, ended or finished, work, resume, wait until it
// runs again). The catalogue search implements it; tests stand in for it.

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
};
