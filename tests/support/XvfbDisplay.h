#pragma once
// An X display of the test's own: an Xvfb server on a display number nobody uses
// (it picks one and tells it through a pipe), with one screen, no TCP, kept for the
// life of the object and stopped with it. The server ends with the test program as
// well, should the program die first. Needs no desktop session, keyring or network.

#include <QString>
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

private:
    void Stop();

    pid_t m_pid = -1;
    QString m_name;
    QString m_error;
};

}  // namespace testsupport
