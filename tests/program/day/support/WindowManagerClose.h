#pragma once
// The close a window manager sends when the user clicks a window's close button: a
// WM_DELETE_WINDOW message of the WM_PROTOCOLS sent to the window over an X
// connection of its own (as the window manager is another client of the X server).

#include <QString>

namespace daytest {

// Sends the close to the X window `window` on the display DISPLAY names; false, with
// `error` saying why, when the display cannot be opened.
bool SendWindowManagerClose(unsigned long window, QString* error = nullptr);

}  // namespace daytest
