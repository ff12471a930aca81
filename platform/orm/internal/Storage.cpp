/*
 * Translates between object members and SQLite columns, with the member's ColumnKind deciding each
 * step. SqlType and SqlDefault describe the column, BindCell writes a value into a statement
 * parameter and ReadCell turns the stored form back into a TValue. The two directions mirror each
 * other, so a change to how one kind is written needs the same change in how it is read.
 * DefaultCell serves both wherever a null meets a column that may not hold one, and SameCell
 * decides whether two such values count as the same. Nothing is kept here between calls.
 */
#include "platform/orm/internal/Storage.h"

#include <cmath>

namespace orm::storage {

// Being noreturn, it lets ReadCell go on after a failed check without a value to return. The
// message names both sides, the table and column as well as the class and member, so the bad row
// can be looked for in the database.
[[noreturn]] void InvalidStored(const TRttiOptimization& member, const QString& text) {
    throw EInvalidStoredValue(QStringLiteral("Column %1.%2 holds '%3', which is not a valid value of %4.%5")
                                  .arg(member.Owner()->Table(), member.ColumnName(), text,
                                       member.Owner()->Class()->Name(), member.MemberName()));
}

namespace {

// Stands in for null where the column is not nullable, both when reading and when binding.
// BindCell calls itself with the result, so each kind must give a typed value here: one that
// counted as empty or null would make that call repeat without end.
meta::TValue DefaultCell(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::String: return meta::TValue(QString());
        case ColumnKind::Char: return meta::TValue(QChar());
        // Enum members are held as int32 ordinals even when the column stores the name, so the
        // default has the same form as the value ReadCell builds.
        case ColumnKind::Int32:
        case ColumnKind::EnumOrdinal:
        case ColumnKind::EnumName: return meta::TValue(int32_t(0));
        case ColumnKind::Int64: return meta::TValue(int64_t(0));
        case ColumnKind::Double: return meta::TValue(0.0);
        case ColumnKind::Currency: return meta::TValue(rtl::Currency());
        case ColumnKind::Boolean: return meta::TValue(false);
        case ColumnKind::DateTime: return meta::TValue::FromDateTime(0.0);
        case ColumnKind::Guid: return meta::TValue(rtl::TGUID());
        case ColumnKind::Bytes: return meta::TValue(QByteArray());
    }
    return meta::TValue();
}

}  // namespace

void FormatGuid(const rtl::TGUID& g, char* out) { g.ToChars(out); }

bool ParseGuid(const char* text, int length, rtl::TGUID& out) { return rtl::TGUID::TryParseLatin1(text, length, out); }

bool IsNullableColumn(const TRttiOptimization& member) { return member.IsNullableColumn(); }

QString SqlType(const TRttiOptimization& member) {
    switch (member.GetColumnKind()) {
        case ColumnKind::String:
        case ColumnKind::EnumName: {
            int length = member.Length();
            // Zero means the member sets no length and takes the configured one; a negative
            // length, from either source, means unbounded text. A length of 100 gives
            // VARCHAR(100), and 0 with a configured -1 gives TEXT.
            if (length == 0) length = Configuration().defaultStringLength;
            return length < 0 ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(%1)").arg(length);
        }
        case ColumnKind::Char: return QStringLiteral("CHAR(1)");
        case ColumnKind::Int32:
        case ColumnKind::Int64:
        case ColumnKind::Currency:
        case ColumnKind::Boolean:
        case ColumnKind::EnumOrdinal: return QStringLiteral("INTEGER");
        case ColumnKind::Double:
        case ColumnKind::DateTime: return QStringLiteral("REAL");
        case ColumnKind::Guid: return QStringLiteral("CHAR(38)");
        case ColumnKind::Bytes: return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

QString Affinity(const QString& declaredType) {
    // SQLite's affinity rules, in their order.
    const QString t = declaredType.toUpper();
    // The order decides types that match several tests: VARCHAR(100) gets past this one and is
    // TEXT by its CHAR, while a type such as POINT is INTEGER because it contains INT.
    if (t.contains(QLatin1String("INT"))) return QStringLiteral("INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (t.contains(QLatin1String("BLOB")) || t.isEmpty()) return QStringLiteral("BLOB");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

QString SqlDefault(const TRttiOptimization& member) {
    // An empty result means no default clause: a nullable column can start as NULL, and an
    // identifier has no default that could serve more than one row.
    if (IsNullableColumn(member) || member.IsId()) return QString();
    switch (member.GetColumnKind()) {
        case ColumnKind::String:
        case ColumnKind::Char: return QStringLiteral("''");
        case ColumnKind::EnumName: {
            const QString first = member.RealType()->EnumNameOf(0);
            // Quotes inside the name are doubled, as an SQL literal needs: a name a'b becomes
            // 'a''b'. The first enum name matches ordinal 0, which DefaultCell gives for the same
            // kind.
            return QLatin1Char('\'') + QString(first).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        }
        case ColumnKind::Guid: return QStringLiteral("'{00000000-0000-0000-0000-000000000000}'");
        case ColumnKind::Bytes: return QStringLiteral("x''");
        // Numbers, booleans, date-times and enum ordinals are all stored as numbers, so a plain 0
        // fits each of them.
        default: return QStringLiteral("0");
    }
}

meta::TValue ReadCell(const Statement& st, int column, const TRttiOptimization& member) {
    const ColumnKind kind = member.GetColumnKind();
    // Null is tested before the kind, because SQLite's numeric column reads give 0 for NULL and a
    // nullable member could then not tell the two apart.
    if (st.IsNull(column)) return IsNullableColumn(member) ? meta::TValue::Null() : DefaultCell(kind);
    switch (kind) {
        case ColumnKind::String: return meta::TValue(st.ColumnText(column));
        case ColumnKind::Char: {
            const QString text = st.ColumnText(column);
            // Empty text is how BindCell stores the null character, so it reads back as one.
            return meta::TValue(text.isEmpty() ? QChar() : text.at(0));
        }
        case ColumnKind::Int32:
        case ColumnKind::EnumOrdinal: return meta::TValue(int32_t(st.ColumnInt64(column)));
        case ColumnKind::Int64: return meta::TValue(int64_t(st.ColumnInt64(column)));
        case ColumnKind::Double: return meta::TValue(st.ColumnDouble(column));
        // The column holds the scaled integer itself, so an amount makes the round trip without
        // passing through a double.
        case ColumnKind::Currency: return meta::TValue(rtl::Currency::FromScaled(st.ColumnInt64(column)));
        case ColumnKind::Boolean: return meta::TValue(st.ColumnInt64(column) != 0);
        case ColumnKind::DateTime: return meta::TValue::FromDateTime(st.ColumnDouble(column));
        case ColumnKind::Guid: {
            int length = 0;
            const char* text = st.ColumnUtf8(column, length);
            // Empty text counts as no GUID and is treated like NULL; other text that does not
            // parse raises an error.
            if (length == 0) return IsNullableColumn(member) ? meta::TValue::Null() : meta::TValue(rtl::TGUID());
            rtl::TGUID guid;
            if (!ParseGuid(text, length, guid)) InvalidStored(member, QString::fromUtf8(text, length));
            return meta::TValue(guid);
        }
        case ColumnKind::EnumName: {
            const QString text = st.ColumnText(column);
            const int ordinal = member.RealType()->EnumOrdinalOf(text);
            // A name the enum does not have raises an error instead of quietly becoming ordinal 0.
            if (ordinal < 0) InvalidStored(member, text);
            return meta::TValue(int32_t(ordinal));
        }
        case ColumnKind::Bytes: return meta::TValue(st.ColumnBlob(column));
    }
    return meta::TValue();
}

void BindGuid(Statement& st, int index, const rtl::TGUID& guid) {
    char text[38];
    FormatGuid(guid, text);
    // The length is passed along, so the buffer needs no terminating zero.
    st.BindLatin1(index, text, 38);
}

void BindCell(Statement& st, int index, const TRttiOptimization& member, const meta::TValue& v) {
    if (v.IsEmptyOrNull()) {
        if (IsNullableColumn(member)) {
            st.BindNull(index);
            return;
        }
        // A null for a column that may not be NULL is written as the kind's default: 0 for an
        // integer, the name of ordinal 0 for an enum stored by name.
        BindCell(st, index, member, DefaultCell(member.GetColumnKind()));
        return;
    }
    switch (member.GetColumnKind()) {
        case ColumnKind::String:
            // A text held by the state value stays valid until the statement has run.
            if (v.GetTag() == meta::TValue::Tag::String) st.BindTextStatic(index, v.AsString());
            else {
                const QByteArray utf8 = v.AsString().toUtf8();
                st.BindLatin1(index, utf8.constData(), int(utf8.size()));
            }
            return;
        case ColumnKind::Char: {
            const QChar c = v.AsChar();
            const QByteArray utf8 = c.isNull() ? QByteArray() : QString(c).toUtf8();
            st.BindLatin1(index, utf8.constData(), int(utf8.size()));
            return;
        }
        case ColumnKind::Int32:
        case ColumnKind::Int64:
        case ColumnKind::EnumOrdinal: st.BindInt64(index, v.AsOrdinal()); return;
        case ColumnKind::Boolean: st.BindInt64(index, v.AsBoolean() ? 1 : 0); return;
        case ColumnKind::Currency: st.BindInt64(index, v.AsCurrency().Scaled); return;
        case ColumnKind::Double:
        case ColumnKind::DateTime: {
            const double d = v.AsDouble();
            if (std::isnan(d)) {
                // SQLite has no NaN: a nullable member stores it as null.
                if (IsNullableColumn(member)) {
                    st.BindNull(index);
                    return;
                }
                // Failing here names the member at fault; SQLite would turn the NaN into NULL and
                // could only report a broken NOT NULL constraint.
                throw EOrmException(QStringLiteral("%1.%2 holds NaN, which cannot be stored")
                                        .arg(member.Owner()->Class()->Name(), member.MemberName()));
            }
            st.BindDouble(index, d);
            return;
        }
        case ColumnKind::Guid: BindGuid(st, index, v.AsGuid()); return;
        case ColumnKind::EnumName: {
            const QByteArray utf8 = member.RealType()->EnumNameOf(v.AsOrdinal()).toUtf8();
            st.BindLatin1(index, utf8.constData(), int(utf8.size()));
            return;
        }
        case ColumnKind::Bytes: st.BindBlob(index, v.AsBytes()); return;
    }
}

bool SameCell(const TRttiOptimization& member, const meta::TValue& a, const meta::TValue& b) {
    // The kind matters only when the tags differ: an integer 5 held under two different tags goes
    // on to the switch and compares equal as an ordinal.
    if (a.GetTag() == b.GetTag()) return a == b;
    // Empty and null count as the same, but neither equals a typed value, so a null and a 0 are
    // different even though both may be bound as 0.
    if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) return a.IsEmptyOrNull() && b.IsEmptyOrNull();
    switch (member.GetColumnKind()) {
        case ColumnKind::String: return a.AsString() == b.AsString();
        case ColumnKind::Char: return a.AsChar() == b.AsChar();
        case ColumnKind::Int32:
        case ColumnKind::Int64:
        case ColumnKind::EnumOrdinal:
        case ColumnKind::EnumName: return a.AsOrdinal() == b.AsOrdinal();
        case ColumnKind::Boolean: return a.AsBoolean() == b.AsBoolean();
        case ColumnKind::Currency: return a.AsCurrency() == b.AsCurrency();
        case ColumnKind::Double:
        case ColumnKind::DateTime: {
            const double x = a.AsDouble(), y = b.AsDouble();
            // NaN is not equal to itself, so without the second test two NaN values would count as
            // a change.
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case ColumnKind::Guid: return a.AsGuid() == b.AsGuid();
        case ColumnKind::Bytes: return a.AsBytes() == b.AsBytes();
    }
    return false;
}

}  // namespace orm::storage
