#pragma once
// The window manager's close of a window as the X display hands it over (the xcb
// platform's native events): a WM_DELETE_WINDOW message of the WM_PROTOCOLS.

#include <QByteArray>

namespace ui::internal {

// The native event is the window manager's close of the X window `window`. False on
// other platforms (offscreen, Wayland) and for every other event.
bool IsWindowManagerClose(const QByteArray& eventType, const void* message, unsigned long window);

}  // namespace ui::internal
