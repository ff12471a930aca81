#pragma once
// The pieces of page content that drawn text and pictures are written with: text in
// the WinAnsi encoding of the standard fonts, PDF string literals and numbers.

#include <QByteArray>
#include <QString>
#include <string>

namespace pdf::detail {

// The text in WinAnsi bytes. U+2033 becomes the quotation mark; every other character
// the encoding lacks (line breaks and other control characters too) becomes "?" and is
// appended to `replaced`.
QByteArray EncodeWinAnsi(const QString& text, QString* replaced);

// A PDF string literal of the bytes: "(...)" with the backslash and the parentheses
// escaped and every byte outside printable ASCII as an octal escape.
std::string StringLiteral(const QByteArray& bytes);

// A number as content streams take it: fixed point, at most 4 decimals, no exponent,
// no trailing zeros ("12", "-0.5", "595.2756").
std::string Number(double value);

// The base font of a standard Latin font name given in any letter case
// ("helvetica" -> "Helvetica", "times-bolditalic" -> "Times-BoldItalic"; the Oblique
// and Italic forms of a family are taken for each other); empty for any other name.
QString StandardFontName(const QString& name);

}  // namespace pdf::detail
