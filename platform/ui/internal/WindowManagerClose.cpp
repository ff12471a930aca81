/*
 * Tells whether a native event is the window manager asking to close a given window. The checks
 * run from cheap to dear: event name, event kind, target window, and last the two atoms, which
 * need a round trip to the X server the first time.
 */
#include "platform/ui/internal/WindowManagerClose.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ui::internal {

namespace {

// The atom of `name` on the application's X connection (XCB_ATOM_NONE without one).
xcb_atom_t Atom(const char* name) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return XCB_ATOM_NONE;
    // The 0 lets the server create the atom when the name is not known yet.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    // xcb hands the reply over to the caller; freeing a null one does nothing.
    std::free(reply);
    return atom;
}

}  // namespace

bool IsWindowManagerClose(const QByteArray& eventType, const void* message, unsigned long window) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // Format 32 means the data is held as 32-bit items, which the read of data32 below relies on.
    if (client->format != 32 || client->window != window) return false;
    // One X connection per run (the application's): its atoms are asked for once.
    static const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
    static const xcb_atom_t deleteWindow = Atom("WM_DELETE_WINDOW");
    return protocols != XCB_ATOM_NONE && client->type == protocols && client->data.data32[0] == deleteWindow;
}

}  // namespace ui::internal
