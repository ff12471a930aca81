/*
 * Builds an X11 client message by hand and sends it over a connection that lives for this one
 * call.
 */
#include "tests/program/day/support/WindowManagerClose.h"

#include <X11/Xlib.h>

namespace daytest {

bool SendWindowManagerClose(unsigned long window, QString* error) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        if (error) *error = QStringLiteral("the X display cannot be opened");
        return false;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request; this flushes it and waits until the server has processed
    // it.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace daytest
