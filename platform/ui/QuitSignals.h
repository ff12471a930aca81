#pragma once
// A quit the program receives from outside its window: SIGTERM (the end of a desktop
// session, a service manager stopping it), SIGINT (Ctrl+C in its terminal) and SIGHUP
// (its terminal hung up). While a QuitSignals exists, each closes the host's window as
// the window manager's close does, on the main thread's next turn of the event loop (a
// window busy with the start-up closes once that is over, as it does for the window
// manager); the program then ends as after any close of its window, and the log names
// the signal. The handlers only write a byte to a pipe that the event loop watches; a
// signal that comes while the window is already closed changes nothing. A signal the
// process was started ignoring (as nohup starts it for SIGHUP) is left ignored. The
// signals' earlier handlers are back once it goes, unless it was held to the end. At
// most one exists at a time.

#include <memory>

namespace ui {

class WindowHost;

class QuitSignals {
public:
    explicit QuitSignals(WindowHost& host);
    ~QuitSignals();

    // The program's end has begun: from now on to the end of the process the signals
    // change nothing (they neither close the window nor end the process at once), so
    // the end stores, waits and logs as after a single signal.
    void HoldToTheEnd();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};

}  // namespace ui
