#pragma once
// Strict JSON parser (RFC 8259) into the document model of Json.h.
//  - One value, optionally surrounded by white space (space, tab, CR, LF); no BOM,
//    comments, trailing commas, single quotes, NaN or leading zeros.
//  - UTF-8 input must be well formed (no overlong forms, no encoded surrogates).
//  - Escapes: \" \\ \/ \b \f \n \r \t and \uXXXX. A \u escape of a lone surrogate
//    is kept as that UTF-16 unit (a QString can hold it, and the writer escapes
//    it again), so such text from the server is neither refused nor altered.
//  - Objects and arrays nest at most MaxDepth levels.
//  - Every number keeps its text; its range is checked only when it is read as
//    a value.
// Errors raise EJsonParseError whose message gives line, column and offset.

#include "platform/json/Json.h"

#include <QByteArrayView>
#include <QStringView>
#include <memory>

namespace json {

constexpr int MaxDepth = 512;

class EJsonParseError : public EJsonException {
public:
    // offset: code units (bytes for UTF-8) from the start; line and column from 1,
    // the column counted in characters.
    EJsonParseError(const QString& reason, qint64 offset, qint64 line, qint64 column);
    QString ClassName() const override { return QStringLiteral("EJsonParseError"); }
    const QString& Reason() const { return m_reason; }
    qint64 Offset() const { return m_offset; }
    qint64 Line() const { return m_line; }
    qint64 Column() const { return m_column; }

private:
    QString m_reason;
    qint64 m_offset;
    qint64 m_line;
    qint64 m_column;
};

std::unique_ptr<Node> ParseUtf8(QByteArrayView text);
std::unique_ptr<Node> Parse(QStringView text);

}  // namespace json
