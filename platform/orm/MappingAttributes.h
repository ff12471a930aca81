#pragma once
// Mapping attributes of the object-relational layer. The model description
// attaches them to classes and fields; the mapping reads them from the reflection
// registry. Where no Table or Column attribute names a table or column, the name
// follows the naming rule (NameByRule).

#include "platform/meta/Types.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <initializer_list>

namespace orm {

enum class CascadeType : uint8_t { SaveUpdate = 1, Merge = 2, Remove = 4, RemoveOrphan = 8, Refresh = 16 };

// A set of cascade types.
class CascadeSet {
public:
    constexpr CascadeSet() = default;
    constexpr CascadeSet(std::initializer_list<CascadeType> types) {
        for (CascadeType t : types) m_bits |= uint8_t(t);
    }
    constexpr bool Has(CascadeType t) const { return (m_bits & uint8_t(t)) != 0; }
    constexpr uint8_t Bits() const { return m_bits; }
    friend constexpr bool operator==(CascadeSet a, CascadeSet b) { return a.m_bits == b.m_bits; }

private:
    uint8_t m_bits = 0;
};

enum class FetchMode : uint8_t { Lazy, Eager };
enum class IdGenerator : uint8_t { None, Guid };
enum class EnumMappingType : uint8_t { Integer, String };
enum class InheritanceStrategy : uint8_t { SingleTable, JoinedTables };

// Column properties.
enum ColumnProp : uint8_t { Required = 1, Unique = 2, NoInsert = 4, NoUpdate = 8 };

// The class is an entity: stored in a table of the mapping.
class EntityAttribute : public meta::TCustomAttribute {};
// Members without explicit mapping are mapped by the naming rule.
class AutomappingAttribute : public meta::TCustomAttribute {};

class TableAttribute : public meta::TCustomAttribute {
public:
    explicit TableAttribute(QString name) : name(std::move(name)) {}
    const QString name;
};

// The identifier member (by field name, e.g. "ID") and how new identifiers are made.
class IdAttribute : public meta::TCustomAttribute {
public:
    IdAttribute(QString memberName, IdGenerator generator) : memberName(std::move(memberName)), generator(generator) {}
    const QString memberName;
    const IdGenerator generator;
};

// An explicit column. `length` 0 takes the store's default width; -1 is unlimited.
// Declared widths are never enforced.
class ColumnAttribute : public meta::TCustomAttribute {
public:
    explicit ColumnAttribute(QString name, uint8_t props = 0, int length = 0)
        : name(std::move(name)), props(props), length(length) {}
    const QString name;
    const uint8_t props;
    const int length;
};

// A single-valued reference to another entity.
class AssociationAttribute : public meta::TCustomAttribute {
public:
    AssociationAttribute(FetchMode fetch, CascadeSet cascade) : fetch(fetch), cascade(cascade) {}
    const FetchMode fetch;
    const CascadeSet cascade;
};

// A list of entities. With `mappedBy` (a field name of the child) the list is the
// inverse side of the child's reference.
class ManyValuedAssociationAttribute : public meta::TCustomAttribute {
public:
    ManyValuedAssociationAttribute(FetchMode fetch, CascadeSet cascade, QString mappedBy = QString())
        : fetch(fetch), cascade(cascade), mappedBy(std::move(mappedBy)) {}
    const FetchMode fetch;
    const CascadeSet cascade;
    const QString mappedBy;
};

// The column of a single-valued reference.
class JoinColumnAttribute : public meta::TCustomAttribute {
public:
    explicit JoinColumnAttribute(QString name, uint8_t props = 0) : name(std::move(name)), props(props) {}
    const QString name;
    const uint8_t props;
};

// The column in the child's table that links a list's elements to the owner.
class ForeignJoinColumnAttribute : public meta::TCustomAttribute {
public:
    explicit ForeignJoinColumnAttribute(QString name) : name(std::move(name)) {}
    const QString name;
};

// The field is not stored.
class TransientAttribute : public meta::TCustomAttribute {};

// On an enumeration type: how its values are stored.
class EnumerationAttribute : public meta::TCustomAttribute {
public:
    explicit EnumerationAttribute(EnumMappingType mapping) : mapping(mapping) {}
    const EnumMappingType mapping;
};

class InheritanceAttribute : public meta::TCustomAttribute {
public:
    explicit InheritanceAttribute(InheritanceStrategy strategy) : strategy(strategy) {}
    const InheritanceStrategy strategy;
};

// The naming rule for tables and columns: drop a leading "T" (class) or "F" (field);
// from the second character on, put "_" before every character up to "Z" (capital
// letters, digits) that follows a lower-case letter; upper-case the ASCII letters.
// TIBF_AreaItem -> IBF_AREA_ITEM, FSExpressions1 -> SEXPRESSIONS_1, Fphone2 -> PHONE_2.
inline QString NameByRule(QStringView name, QChar dropPrefix) {
    if (!name.isEmpty() && name[0] == dropPrefix) name = name.mid(1);
    QString result;
    result.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (i > 0 && c <= u'Z' && name[i - 1].unicode() >= u'a') result += QLatin1Char('_');
        result += QChar((c >= u'a' && c <= u'z') ? char16_t(c - 32) : c);
    }
    return result;
}

// Table of an entity class: its Table attribute, else the rule applied to the class name.
inline QString TableName(const meta::ClassInfo& cls) {
    if (const auto* t = cls.GetAttribute<TableAttribute>()) return t->name;
    return NameByRule(cls.Name(), QLatin1Char('T'));
}

// Column of a value field: its Column attribute, else the rule applied to the field name.
inline QString ColumnName(const meta::FieldInfo& field) {
    if (const auto* c = field.GetAttribute<ColumnAttribute>()) return c->name;
    return NameByRule(field.Name(), QLatin1Char('F'));
}

}  // namespace orm
