#pragma once
// A font as the controls describe it: family ("" = the style's default), size in
// logical points (one point = one device-independent pixel) and style flags. The
// icon font family "TAVO" (any letter case) is drawn by our own glyph drawings.

#include <QString>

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

}  // namespace ui
