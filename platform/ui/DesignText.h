#pragma once
// A caption as a form designs it and as the screen shows it. In a form's caption an
// ampersand is doubled ("Material && Labor"): "&&" is the escaped form of one "&".
// Frames and screens pass every such caption through DesignText before they show it,
// so the user reads one ampersand; texts from the user or the store are shown as they
// are.

#include <QString>

namespace ui {

// `formText` with each "&&" read as one "&"; every other character (a single "&"
// included) stays as it is.
QString DesignText(const QString& formText);

}  // namespace ui
