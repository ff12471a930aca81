#pragma once
// Text helpers with the original's semantics: ASCII-only case folding where the
// original compares without regard to case, comma text and delimited-text
// splitting, and Base64 in 76-character lines.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rtl {

// Only A-Z/a-z change; every other character stays as it is.
QString AsciiLowerCase(const QString& s);
QString AsciiUpperCase(const QString& s);
bool SameText(const QString& a, const QString& b);    // ASCII case-insensitive equality
// A hash of the text with A-Z folded: texts SameText finds equal hash alike, so a
// table keyed by it finds a text ignoring case without a folded copy of it.
size_t SameTextHash(const QString& s);
int CompareText(const QString& a, const QString& b);  // ASCII case-insensitive ordinal, <0, 0, >0
int CompareStr(const QString& a, const QString& b);   // ordinal
// Unicode case folding, only where a caller asks for it explicitly.
QString UnicodeLowerCase(const QString& s);

// Trim blanks and control characters (<= U+0020) as the original does.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);
QString QuotedStr(const QString& s, QChar quote = QLatin1Char('\''));
// StringReplace with rfReplaceAll and rfIgnoreCase (ASCII folding).
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      bool replaceAll, bool ignoreCase);

// TStrings.CommaText reading: entries separated by commas or blanks; an entry in
// double quotes may hold commas, blanks and doubled quotes.
QStringList SplitCommaText(const QString& text);
// TStrings.CommaText writing: entries with blanks, commas or quotes are quoted.
QString JoinCommaText(const QStringList& items);

// Delimited-text splitting with a strict delimiter: the delimiter always separates,
// fields may be quoted and a doubled quote inside quotes stands for one quote.
// `fieldStarts`, when given, receives the position in `line` where each field starts.
QStringList SplitDelimited(const QString& line, QChar delimiter = QLatin1Char(','), QChar quote = QLatin1Char('"'),
                           QVector<int>* fieldStarts = nullptr);

// Base64 in lines of 76 characters joined by CR LF (no break after the last line).
QString EncodeBase64(const QByteArray& data);
// Ignores CR, LF, blanks and tabs; raises EConvertError on other invalid characters or length.
QByteArray DecodeBase64(const QString& text);

}  // namespace rtl
