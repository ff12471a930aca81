#pragma once
// Every row of every table of a store as text, one line per row ("table: column=value;
// ..."), tables by name and rows in stored (rowid) order, for comparing what a piece of
// work left in the store row by row with a result written before. Identifiers differ
// from run to run, so every GUID in the text (braced or not, any letter case) is
// replaced by a placeholder numbered in the order the GUIDs first occur ("G1", "G2"
// ...); a GUID met again gets its number again, so the references between rows and
// documents stay visible.

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace testsupport {

// Replaces every GUID in the lines (any letter case; braces stay) by "G1", "G2" ... in
// the order the GUIDs first occur; a GUID met again gets its number again.
inline void NumberGuids(QStringList& lines) {
    static const QRegularExpression guid(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
    QHash<QString, int> numbers;
    for (QString& line : lines) {
        QString masked;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = guid.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString key = m.captured().toUpper();
            auto found = numbers.constFind(key);
            if (found == numbers.constEnd()) found = numbers.insert(key, int(numbers.size()) + 1);
            masked += line.mid(from, m.capturedStart() - from) + QStringLiteral("G%1").arg(*found);
            from = m.capturedEnd();
        }
        line = masked + line.mid(from);
    }
}

inline QString CellText(sqlite3_stmt* st, int column) {
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL: return QStringLiteral("NULL");
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT: return QString::number(sqlite3_column_double(st, column), 'g', 17);
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(st, column));
        return QStringLiteral("x'") + QString::fromLatin1(QByteArray(data, sqlite3_column_bytes(st, column)).toHex()) +
               QLatin1Char('\'');
    }
    default: {
        QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                         sqlite3_column_bytes(st, column));
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return QLatin1Char('"') + text.replace(QLatin1Char('\r'), QStringLiteral("\\r")) + QLatin1Char('"');
    }
    }
}

inline QStringList DumpStore(sqlite3* db) {
    QStringList tables;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    QStringList lines;
    for (const QString& table : tables) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QString line = table + QStringLiteral(":");
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                line += QLatin1Char(' ') + QString::fromUtf8(sqlite3_column_name(st, c)) + QLatin1Char('=') +
                        CellText(st, c) + QLatin1Char(';');
            lines << line;
        }
        sqlite3_finalize(st);
    }
    NumberGuids(lines);
    return lines;
}

// The rows only one of the two dumps holds, each marked "-" or "+", a line each; empty
// when they hold the same.
inline QString ChangedRows(const QStringList& before, const QStringList& after) {
    QStringList changed;
    for (const QString& row : before)
        if (!after.contains(row)) changed << QStringLiteral("- ") + row;
    for (const QString& row : after)
        if (!before.contains(row)) changed << QStringLiteral("+ ") + row;
    return changed.join(u'\n');
}

}  // namespace testsupport
