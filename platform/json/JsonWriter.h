#pragma once
// Compact JSON text of a document (no insignificant white space), pairs in their
// order, numbers with their own text. Strings are escaped the standard way:
// \" \\ \b \f \n \r \t, the other control characters as \u00XX (lower-case hex),
// "/" and every other character as is (UTF-8 in the byte form). A lone surrogate,
// which has no UTF-8 form, is written as its \uXXXX escape so it reads back the same.

#include "platform/json/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace json {

QString ToJson(const Node& node);
// The same, written into a buffer of `expectedLength` characters reserved up front
// (the length of the text an earlier write of the document gave, say), so that a
// large document is not copied on its way as the buffer grows.
QString ToJson(const Node& node, qsizetype expectedLength);
QByteArray ToJsonUtf8(const Node& node);
// The bytes a string takes in the UTF-8 text, its quotes included.
qsizetype QuotedUtf8Length(QStringView text);

}  // namespace json
