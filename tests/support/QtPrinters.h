#pragma once
// Qt texts and byte arrays in GoogleTest failure messages as quoted UTF-8 instead of
// raw object bytes. One definition for every test, so that each test executable
// prints them alike.

#include <QByteArray>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
