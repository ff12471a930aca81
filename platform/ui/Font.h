#pragma once
// A font as the controls describe it: family ("" = the style's default), size in
// logical points (one point = one device-independent pixel) and style flags. The
// icon font family "TAVO" (any letter case) is drawn by our own glyph drawings.
//
// Text is drawn with one face the set-up installs, Liberation Sans (fonts-liberation2,
// metric-compatible with Helvetica and Arial), which the text layer loads from its
// files itself: the families the screens name ("Helvetica", the default family, any
// other) all draw with it. A machine's font configuration would otherwise map
// "Helvetica" to whatever it holds (Nimbus Sans once the URW fonts are installed),
// and text would wrap differently from one machine to the next.

#include <QString>
#include <QStringList>

namespace ui {

enum FontStyle : unsigned { FontBold = 1, FontItalic = 2, FontUnderline = 4 };
using FontStyles = unsigned;

struct Font {
    QString family;
    float size = 12;
    FontStyles style = 0;

    bool operator==(const Font&) const = default;
    bool IsBold() const { return (style & FontBold) != 0; }
};

// The family used for an empty family name (the platform's default text face).
QString DefaultFontFamily();
// The application's icon font.
inline QString IconFontFamily() { return QStringLiteral("TAVO"); }
bool IsIconFontFamily(const QString& family);

// The family Qt is asked for when text of `family` is drawn or measured: the icon
// font family as it is, every other family the loaded text face. The first call made
// once a GUI application exists loads the face's files.
QString RenderedFontFamily(const QString& family);
// The files the text face was loaded from (regular first); empty before the first
// load and when none was found. Without them the face is asked of the system by its
// name, which is logged once.
QStringList TextFaceFiles();

}  // namespace ui
