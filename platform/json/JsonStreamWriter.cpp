/*
 * Prepares reusable names, formats numbers in stack buffers and hands over or drops the finished
 * text. Taking and clearing call Finish before they touch the container, then reset the comma flag
 * so that the next text starts without a comma.
 */
#include "platform/json/JsonStreamWriter.h"

#include "platform/json/JsonNumberText.h"

#include <charconv>

namespace json {

JsonStreamWriter::PreparedName JsonStreamWriter::Prepare(QStringView name) {
    PreparedName prepared;
    {
        QByteArray text;
        Out8 out(text);
        Quoted(out, name);
        out.Put(':');
        out.Finish();
        prepared.utf8 = text.toStdString();
    }
    QString text;
    Out16 out(text);
    Quoted(out, name);
    out.Put(u':');
    out.Finish();
    prepared.utf16 = text.toStdU16String();
    return prepared;
}

void JsonStreamWriter::Integer(int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char text[24];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    Literal(text, size_t(end - text));
}

void JsonStreamWriter::Number(double value) {
    char text[NumberTextCapacity];
    // Formatted before Literal places a comma, so a value that raises leaves the output unchanged.
    const size_t length = NumberText(value, text);
    Literal(text, length);
}

QByteArray JsonStreamWriter::Take() {
    if (m_wide) return TakeString().toUtf8();
    m_out8.Finish();
    QByteArray text = std::move(m_bytes);
    m_bytes = QByteArray();
    m_separate = false;
    return text;
}

QString JsonStreamWriter::TakeString() {
    // Each of the two calls the other only for the encoding it does not hold, so they cannot
    // recurse endlessly.
    if (!m_wide) return QString::fromUtf8(Take());
    m_out16.Finish();
    QString text = std::move(m_chars);
    m_chars = QString();
    m_separate = false;
    return text;
}

void JsonStreamWriter::Clear() {
    m_out8.Finish();
    m_out16.Finish();
    m_bytes = QByteArray();
    m_chars = QString();
    m_separate = false;
}

}  // namespace json
