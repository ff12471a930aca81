#pragma once
// The mapping of entity classes to tables, built from the reflection registry
// alone: every class that carries EntityAttribute and has an identifier member
// (IdAttribute, own or inherited) is stored in one table of its own, holding its
// own and its inherited members.
//
// Members and their columns:
// - the identifier `ID` (a GUID) in its explicit column, the table's primary key;
// - every other field (rule: every field is persistent unless Transient) in the
//   column its Column attribute names, else the column the naming rule gives;
// - a reference (lazy Proxy<T> or a plain entity pointer, fetched eagerly) in its
//   join column: the JoinColumn attribute, else <ClassNoT>_<FieldNoF>_ID;
// - a list (lazy ProxyList<T>, or a plain TList<T*> fetched eagerly) has no column
//   of its own: with a mapped-by member the child's reference links the child to
//   its owner; otherwise a column in the child's table does (the ForeignJoinColumn
//   attribute, else LIST_<ClassNoT>_<FieldNoF>_ID).
//
// Values are stored as: texts NOT NULL DEFAULT '' (declared width kept but never
// enforced), whole numbers, Booleans (0/1), enumerations (ordinals) and currency
// (scaled by 10000) as INTEGER, doubles and date-times (days) as REAL, GUIDs as
// their 38-character braced upper-case text, byte arrays as BLOB. Nullable members
// get nullable columns; the others are NOT NULL with a default, so that columns can
// be added to tables that already hold rows.

#include "platform/meta/Registry.h"
#include "platform/orm/MappingAttributes.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace orm {

// Store-wide settings, set before the database is opened.
struct GlobalConfiguration {
    // Eagerly fetched members of an eagerly fetched object are loaded with their own
    // query (through the identity map), so every depth loads completely.
    int maxEagerFetchDepth = 1;
    // Declared width of text columns without an explicit length.
    int defaultStringLength = 100;
};
GlobalConfiguration& Configuration();

// How a value column stores its member.
enum class ColumnKind : uint8_t {
    String, Char, Int32, Int64, Double, Currency, Boolean, DateTime, Guid, EnumOrdinal, EnumName, Bytes,
};

enum class MemberKind : uint8_t { Id, Value, Reference, List };

class TAssociation;
class TClassMapping;

// A mapped member of one class (a field of the class or of an ancestor).
class TRttiOptimization {
public:
    // The field name as mapped ("FName"; the identifier "ID").
    const QString& MemberName() const { return m_field->Name(); }
    const meta::FieldInfo* Field() const { return m_field; }
    // The declared type (Nullable<...>, Proxy<...>, a class, a list class ...).
    const meta::TypeInfo* MemberType() const { return m_field->FieldType(); }
    // The type with any Nullable or lazy holder removed.
    const meta::TypeInfo* RealType() const { return m_realType; }
    bool IsProxy() const { return MemberType()->IsProxy(); }
    bool IsNullable() const { return MemberType()->IsNullable(); }
    // Whether the member's column takes NULL: references and nullable values.
    bool IsNullableColumn() const { return m_nullableColumn; }
    // A value member whose field a new object holds empty (null when nullable): see
    // meta::FieldInfo::IsConstructedEmpty.
    bool IsConstructedEmpty() const { return m_constructedEmpty; }
    // How many state members from this one on are constructed empty and nullable: a
    // run of nulls in a row read into a new object passes over that many at once.
    int ConstructedNullRun() const { return m_constructedNullRun; }
    // Dynamic-property containers do not occur in this model.
    bool IsDynamic() const { return false; }
    MemberKind Kind() const { return m_kind; }
    bool IsId() const { return m_kind == MemberKind::Id; }
    bool IsList() const { return m_kind == MemberKind::List; }
    // Value and identifier members.
    ColumnKind GetColumnKind() const { return m_columnKind; }
    // The column of the identifier, a value or a reference; empty for lists.
    const QString& ColumnName() const { return m_column; }
    // Declared text width: 0 for the store's default, -1 unlimited.
    int Length() const { return m_length; }
    bool IsRequired() const { return m_required; }
    // References and lists.
    const TAssociation* Association() const { return m_association; }
    // Position in the row state (identifier, values and references); -1 for lists.
    int StateIndex() const { return m_stateIndex; }
    const TClassMapping* Owner() const { return m_owner; }

private:
    friend class TMapping;
    const meta::FieldInfo* m_field = nullptr;
    const meta::TypeInfo* m_realType = nullptr;
    MemberKind m_kind = MemberKind::Value;
    ColumnKind m_columnKind = ColumnKind::String;
    QString m_column;
    int m_length = 0;
    bool m_required = false;
    bool m_nullableColumn = false;
    bool m_constructedEmpty = false;
    int m_constructedNullRun = 0;
    const TAssociation* m_association = nullptr;
    int m_stateIndex = -1;
    const TClassMapping* m_owner = nullptr;
};

class TAssociation {
public:
    enum class Kind : uint8_t { ManyToOne, OneToMany };

    Kind GetKind() const { return m_kind; }
    bool IsList() const { return m_kind == Kind::OneToMany; }
    const TRttiOptimization* Member() const { return m_member; }
    // The class holding the member.
    const TClassMapping* Owner() const { return m_owner; }
    // The referenced class, or the class of the list's elements.
    const TClassMapping* Target() const { return m_target; }
    FetchMode Fetch() const { return m_fetch; }
    bool IsLazy() const { return m_member->IsProxy(); }
    CascadeSet Cascade() const { return m_cascade; }
    // Lists: the child's reference to the owner, or null.
    const TRttiOptimization* MappedBy() const { return m_mappedBy; }
    // Lists without mapped-by: the column in the child's table.
    const QString& ForeignColumn() const { return m_foreignColumn; }
    // Lists without mapped-by: position of that column among the child table's foreign columns.
    int ForeignColumnIndex() const { return m_foreignIndex; }
    // Lists without mapped-by: position among the owner's such lists.
    int UnidirectionalIndex() const { return m_unidirectionalIndex; }
    // Position among all associations of the mapping.
    int Index() const { return m_index; }

private:
    friend class TMapping;
    Kind m_kind = Kind::ManyToOne;
    const TRttiOptimization* m_member = nullptr;
    const TClassMapping* m_owner = nullptr;
    const TClassMapping* m_target = nullptr;
    FetchMode m_fetch = FetchMode::Lazy;
    CascadeSet m_cascade;
    const TRttiOptimization* m_mappedBy = nullptr;
    QString m_foreignColumn;
    int m_foreignIndex = -1;
    int m_unidirectionalIndex = -1;
    int m_index = -1;
};

class TClassMapping {
public:
    // A column of this table that links rows to the owner of a list of another class.
    struct ForeignColumn {
        QString name;
        const TAssociation* association;  // the first list stored in it
        bool constrained;                 // False when lists of several owner classes share it
    };

    const meta::ClassInfo* Class() const { return m_class; }
    const QString& Table() const { return m_table; }
    const TRttiOptimization* IdMember() const { return m_members.front(); }
    // Every mapped member: the identifier first, then the fields from the root
    // ancestor down to the class, each class's in declaration order.
    const std::vector<const TRttiOptimization*>& Members() const { return m_members; }
    // The members declared by this class itself (the identifier where it declares it).
    const std::vector<const TRttiOptimization*>& OwnMembers() const { return m_ownMembers; }
    // The columns of the row, in state order (identifier, values, references).
    const std::vector<const TRttiOptimization*>& StateMembers() const { return m_stateMembers; }
    const std::vector<const TAssociation*>& Associations() const { return m_associations; }
    // Lists of this class linked by a column in the child's table.
    const std::vector<const TAssociation*>& UnidirectionalLists() const { return m_unidirectional; }
    const std::vector<ForeignColumn>& ForeignColumns() const { return m_foreignColumns; }
    // The member of that field name (ASCII case ignored), or null.
    const TRttiOptimization* FindMember(QStringView memberName) const;
    // Position in the mapping's class list.
    int Index() const { return m_index; }

private:
    friend class TMapping;
    const meta::ClassInfo* m_class = nullptr;
    QString m_table;
    std::vector<const TRttiOptimization*> m_members, m_ownMembers, m_stateMembers;
    std::vector<const TAssociation*> m_associations, m_unidirectional;
    std::vector<ForeignColumn> m_foreignColumns;
    meta::NameMap<const TRttiOptimization*> m_byName;
    int m_index = -1;
};

class TMapping {
public:
    // The mapping of the registry as it is now. Built on first use and again after
    // further classes were registered; a mapping once handed out never changes.
    // Raises EMappingError when an entity class cannot be mapped.
    static std::shared_ptr<const TMapping> Current();
    // A new mapping of the registry's entity classes.
    static std::shared_ptr<const TMapping> Build();

    // Mapped classes in registration order.
    const std::vector<const TClassMapping*>& Classes() const { return m_classList; }
    // The mapping of exactly this class, or null.
    const TClassMapping* Find(const meta::ClassInfo* cls) const { return m_byClass.value(cls, nullptr); }
    // The mapping of an object's class, or null (also for a null object).
    const TClassMapping* FindOf(const rtl::TObject* obj) const;
    // The mapping of the class, raising EUnmappedError when there is none.
    const TClassMapping& Get(const meta::ClassInfo* cls) const;
    const TClassMapping& GetOf(const rtl::TObject* obj) const;
    const std::vector<const TAssociation*>& Associations() const { return m_associationList; }

    TMapping(const TMapping&) = delete;
    TMapping& operator=(const TMapping&) = delete;
    ~TMapping();

private:
    TMapping() = default;
    void BuildClasses();
    void ResolveAssociations();
    void CheckColumns() const;
    std::vector<std::unique_ptr<TClassMapping>> m_classes;
    std::vector<std::unique_ptr<TRttiOptimization>> m_members;
    std::vector<std::unique_ptr<TAssociation>> m_associations;
    std::vector<const TClassMapping*> m_classList;
    std::vector<const TAssociation*> m_associationList;
    QHash<const meta::ClassInfo*, const TClassMapping*> m_byClass;
};

// Reads the identifier of an object of a mapped class (no loading, no conversion).
inline const rtl::TGUID& IdOf(const TClassMapping& mapping, const rtl::TObject* obj) {
    return *static_cast<const rtl::TGUID*>(mapping.IdMember()->Field()->UnreportedAddress(const_cast<rtl::TObject*>(obj)));
}

}  // namespace orm
