#pragma once
// An X display of the test's own: an Xvfb server on a display number nobody uses
// (it picks one and tells it through a pipe), with one screen, no TCP, kept for the
// life of the object and stopped with it. The server ends with the test program as
// well, should the program die first. Needs no desktop session, keyring or network.
//
// A test program runs on it, on the X display a user has (Qt's xcb platform), when
// its test's environment says KELVANE_TEST_DISPLAY=xvfb: the entries of the programs
// that show controls and of the web view programs call StartTestDisplay before their
// application object. Where Xvfb cannot start, such a program is skipped (it ends with
// the skipped status of RunStatus.h, which ctest shows as skipped), and in continuous
// integration it fails.

#include <QString>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace testsupport {

class XvfbDisplay {
public:
    // Starts Xvfb with a screen of `width` by `height` pixels at 24 bits and waits up
    // to 20 s for it to name its display.
    XvfbDisplay(int width, int height);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Started() const { return !m_name.isEmpty(); }
    // The display for DISPLAY (":N"); empty when the server did not start.
    const QString& Name() const { return m_name; }
    // Why it did not start (Xvfb missing, or what it did instead).
    const QString& Error() const { return m_error; }
    // Points the application object made next at this display: DISPLAY, and the
    // platform xcb (QT_QPA_PLATFORM), never Wayland.
    void UseForQt() const;

private:
    void Stop();

    pid_t m_pid = -1;
    QString m_name;
    QString m_error;
};

// For a test program's entry, before its application object. With
// KELVANE_TEST_DISPLAY=xvfb in the environment, starts a display of `width` by `height`
// into `display` and points Qt at it; else leaves both as they are. Returns the status
// the program ends with at once when the display cannot start: kSkippedRunStatus after
// a line "[  SKIPPED ] No X display for the tests: <why>" on the standard output, or in
// continuous integration 1 after "No X display for the tests: <why>" on the error
// output. Otherwise nothing.
std::optional<int> StartTestDisplay(std::unique_ptr<XvfbDisplay>& display, int width = 1024, int height = 1280);

// Call after the tests, while the application object still exists: keeps the GL
// drivers that an X display loaded (Mesa's DRI modules) to the end of the process.
// They leave a few blocks allocated when the closing display unloads them, and the
// leak check could not read their frames then; loaded, the sanitizers' suppressions
// name them like the other system libraries.
void KeepGlDriversLoaded();

}  // namespace testsupport
