/*
 * Builds the object-relational mapping from the reflection registry in three passes: BuildClasses
 * creates a class mapping with its members for each storable entity, ResolveAssociations links
 * references and lists to their target classes, and CheckColumns rejects clashing names. Each pass
 * reads what the earlier ones filled in, so their order is fixed. The TMapping owns its class
 * mappings, members and associations through unique_ptr, and the raw pointers among them stay
 * valid while it lives. Current caches the latest build under a lock and hands out shared pointers
 * to const, so a rebuild leaves a mapping still in use intact.
 */
#include "platform/orm/Mapping.h"

#include "platform/orm/Exceptions.h"

#include <QSet>
#include <mutex>

namespace orm {

// The one instance is created on the first call and returned by mutable reference, so a setting
// changed through it is seen by later callers.
GlobalConfiguration& Configuration() {
    static GlobalConfiguration configuration;
    return configuration;
}

namespace {

// Drops at most one character and compares case-sensitively: with prefix T, "TTree" becomes "Tree"
// and "tree" stays as it is.
QString WithoutPrefix(const QString& name, QChar prefix) {
    return name.startsWith(prefix) ? name.mid(1) : name;
}

// The storage of a value type; false for types that have no column form.
bool ColumnKindOf(const meta::TypeInfo* type, ColumnKind& kind) {
    switch (type->Kind()) {
        case meta::TypeKind::String: kind = ColumnKind::String; return true;
        case meta::TypeKind::Char: kind = ColumnKind::Char; return true;
        case meta::TypeKind::Int32: kind = ColumnKind::Int32; return true;
        // Unsigned 32-bit values go up to 4294967295, beyond the signed 32-bit maximum of
        // 2147483647, so they take the 64-bit kind.
        case meta::TypeKind::UInt32:
        case meta::TypeKind::Int64: kind = ColumnKind::Int64; return true;
        case meta::TypeKind::Double: kind = ColumnKind::Double; return true;
        case meta::TypeKind::Currency: kind = ColumnKind::Currency; return true;
        case meta::TypeKind::Boolean: kind = ColumnKind::Boolean; return true;
        case meta::TypeKind::DateTime:
        case meta::TypeKind::Date:
        case meta::TypeKind::Time: kind = ColumnKind::DateTime; return true;
        case meta::TypeKind::Guid: kind = ColumnKind::Guid; return true;
        case meta::TypeKind::ByteArray: kind = ColumnKind::Bytes; return true;
        case meta::TypeKind::Enum: {
            // The attribute is looked up on the enumeration type, not on the field, so one
            // enumeration is stored the same way in each member that uses it. Without the
            // attribute the ordinal is stored.
            const auto* e = type->GetAttribute<EnumerationAttribute>();
            kind = (e && e->mapping == EnumMappingType::String) ? ColumnKind::EnumName : ColumnKind::EnumOrdinal;
            return true;
        }
        // `kind` stays unassigned here, so a caller must test the result before reading it.
        default: return false;
    }
}

// The class and its ancestors, root first.
std::vector<const meta::ClassInfo*> Chain(const meta::ClassInfo* cls) {
    std::vector<const meta::ClassInfo*> chain;
    // Inserting at the front while walking up to the parents leaves the root ancestor first and
    // `cls` itself last.
    for (const meta::ClassInfo* c = cls; c; c = c->ParentClass()) chain.insert(chain.begin(), c);
    return chain;
}

// Being noreturn, it lets callers go on to use a pointer right after the check that reports it
// missing.
[[noreturn]] void MappingError(const meta::ClassInfo* cls, const meta::FieldInfo* field, const QString& text) {
    throw EMappingError(QStringLiteral("%1.%2: %3").arg(cls->Name(), field->Name(), text));
}

}  // namespace

const TRttiOptimization* TClassMapping::FindMember(QStringView memberName) const {
    auto it = m_byName.find(memberName.toString());
    return it == m_byName.end() ? nullptr : it->second;
}

TMapping::~TMapping() = default;

const TClassMapping* TMapping::FindOf(const rtl::TObject* obj) const {
    if (!obj) return nullptr;
    // An object whose class has no entry yields null rather than an error; GetOf is the raising
    // counterpart.
    return Find(meta::Registry::Instance().ClassOf(obj));
}

const TClassMapping& TMapping::Get(const meta::ClassInfo* cls) const {
    const TClassMapping* m = Find(cls);
    if (!m)
        throw EUnmappedError(QStringLiteral("Class %1 is not a mapped entity")
                                 .arg(cls ? cls->Name() : QStringLiteral("<none>")));
    return *m;
}

const TClassMapping& TMapping::GetOf(const rtl::TObject* obj) const {
    // A null object, an unregistered class and a registered but unmapped class each get their own
    // message, the last one from Get.
    if (!obj) throw EUnmappedError(QStringLiteral("No object given"));
    const meta::ClassInfo* cls = meta::Registry::Instance().ClassOf(obj);
    if (!cls) throw EUnmappedError(QStringLiteral("The object's class is not registered"));
    return Get(cls);
}

std::shared_ptr<const TMapping> TMapping::Build() {
    // The constructor is private, which rules out make_shared. If a pass throws, this pointer
    // frees the partly built mapping and the caller never sees it.
    std::shared_ptr<TMapping> mapping(new TMapping());
    mapping->BuildClasses();
    mapping->ResolveAssociations();
    mapping->CheckColumns();
    return mapping;
}

std::shared_ptr<const TMapping> TMapping::Current() {
    static std::mutex mutex;
    static std::shared_ptr<const TMapping> current;
    static size_t classCount = 0;
    // Held during the whole build, so concurrent first callers share one result. The mutex is not
    // recursive: nothing reached from Build may call Current.
    std::lock_guard lock(mutex);
    const size_t count = meta::Registry::Instance().Classes().size();
    // A changed number of registered classes is what triggers a rebuild. Both statics are assigned
    // only after Build returns, so when it throws the former state stays and the next call tries
    // again.
    if (!current || count != classCount) {
        current = Build();
        classCount = count;
    }
    return current;
}

void TMapping::BuildClasses() {
    for (const meta::ClassInfo* cls : meta::Registry::Instance().Classes()) {
        // Classes that cannot be instantiated get no table of their own; their fields are still
        // stored through the descendants, which map inherited fields too.
        if (!cls->HasAttribute<EntityAttribute>() || !cls->CanCreate()) continue;
        const auto* idAttribute = meta::FirstAttributeOf<IdAttribute>(cls->AllAttributes());
        if (!idAttribute) continue;  // no identifier: not storable
        const meta::FieldInfo* idField = cls->FindField(idAttribute->memberName);
        // Only GUID identifiers are supported. Other entities are passed over without an error
        // here, but a reference or list that targets one fails later in ResolveAssociations.
        if (!idField || idField->FieldType()->Kind() != meta::TypeKind::Guid) continue;

        auto mapping = std::make_unique<TClassMapping>();
        TClassMapping* m = mapping.get();
        m->m_class = cls;
        m->m_table = TableName(*cls);
        // Equals the position in m_classList, because the skips above happen before this point and
        // the class is appended at the end of the same pass.
        m->m_index = int(m_classList.size());

        // Creates a member, hands its ownership to the mapping and enters it in the class's lists.
        // Only the raw pointer goes into those lists; it survives growth of m_members because the
        // object itself does not move.
        auto add = [&](const meta::FieldInfo* field, MemberKind kind, const meta::TypeInfo* realType) {
            auto member = std::make_unique<TRttiOptimization>();
            member->m_field = field;
            member->m_kind = kind;
            member->m_realType = realType;
            member->m_nullableColumn =
                kind == MemberKind::Reference || (kind == MemberKind::Value && field->FieldType()->IsNullable());
            member->m_constructedEmpty = kind == MemberKind::Value && field->IsConstructedEmpty();
            member->m_owner = m;
            TRttiOptimization* raw = member.get();
            m_members.push_back(std::move(member));
            m->m_members.push_back(raw);
            if (field->Parent() == cls) m->m_ownMembers.push_back(raw);
            // Lists have no column in this table, so they keep state index -1 and leave no gap in
            // the numbering of the others.
            if (kind != MemberKind::List) {
                raw->m_stateIndex = int(m->m_stateMembers.size());
                m->m_stateMembers.push_back(raw);
            }
            m->m_byName.emplace(field->Name(), raw);
            return raw;
        };

        // The identifier must be added before the other fields: IdMember() returns the front of
        // m_members, and the identifier thereby gets state index 0.
        TRttiOptimization* id = add(idField, MemberKind::Id, idField->FieldType());
        id->m_columnKind = ColumnKind::Guid;
        id->m_column = ColumnName(*idField);
        id->m_required = true;

        for (const meta::ClassInfo* c : Chain(cls)) {
            for (const meta::FieldInfo* field : c->OwnFields()) {
                if (field == idField || field->HasAttribute<TransientAttribute>()) continue;
                const meta::TypeInfo* type = field->FieldType();
                // Tested before IsClass so that a lazy holder is classified by what it holds. The
                // element becomes the real type, while IsProxy() still sees the holder through the
                // declared type.
                if (type->IsProxy()) {
                    const meta::TypeInfo* element = type->ElementType();
                    add(field, element->IsList() ? MemberKind::List : MemberKind::Reference, element);
                } else if (type->IsClass()) {
                    add(field, type->IsList() ? MemberKind::List : MemberKind::Reference, type);
                } else {
                    // A nullable member takes its column kind from the type inside; that the
                    // column accepts NULL is recorded separately by `add`.
                    const meta::TypeInfo* real = type->IsNullable() ? type->ElementType() : type;
                    ColumnKind kind;
                    if (!ColumnKindOf(real, kind))
                        MappingError(cls, field, QStringLiteral("members of type %1 cannot be stored").arg(type->Name()));
                    TRttiOptimization* member = add(field, MemberKind::Value, real);
                    member->m_columnKind = kind;
                    member->m_column = ColumnName(*field);
                    if (const auto* column = field->GetAttribute<ColumnAttribute>()) {
                        member->m_length = column->length;
                        member->m_required = (column->props & Required) != 0;
                    }
                }
            }
        }
        int run = 0;
        // Walks backwards so that each member can extend the run of the one after it. For ID, A,
        // B, C, D where only A, B and D are nullable and constructed empty, the runs are 0, 2, 1,
        // 0, 1. References end a run, since only value members count as constructed empty.
        for (auto it = m->m_stateMembers.rbegin(); it != m->m_stateMembers.rend(); ++it) {
            auto* member = const_cast<TRttiOptimization*>(*it);
            run = member->m_constructedEmpty && member->m_nullableColumn ? run + 1 : 0;
            member->m_constructedNullRun = run;
        }
        m_byClass.insert(cls, m);
        m_classList.push_back(m);
        m_classes.push_back(std::move(mapping));
    }
}

// Runs after BuildClasses has finished, so a class may refer to itself or to one registered later,
// and a target's members are already there to be searched.
void TMapping::ResolveAssociations() {
    for (const auto& mapping : m_classes) {
        TClassMapping* m = mapping.get();
        const meta::ClassInfo* cls = m->m_class;
        for (const TRttiOptimization* constMember : m->m_members) {
            auto* member = const_cast<TRttiOptimization*>(constMember);
            if (member->m_kind != MemberKind::Reference && member->m_kind != MemberKind::List) continue;
            const meta::FieldInfo* field = member->m_field;
            // The declaring class gives the default name, not the class being mapped, so an
            // inherited member has the same column name for each descendant. A field FParent
            // declared in TNode gives Node_Parent_ID as a reference and LIST_Node_Parent_ID as a
            // list.
            const QString declaring = WithoutPrefix(field->Parent()->Name(), QLatin1Char('T'));
            const QString fieldName = WithoutPrefix(field->Name(), QLatin1Char('F'));

            auto association = std::make_unique<TAssociation>();
            TAssociation* a = association.get();
            a->m_member = member;
            a->m_owner = m;
            a->m_index = int(m_associationList.size());
            member->m_association = a;

            if (member->m_kind == MemberKind::Reference) {
                const meta::ClassInfo* target = member->m_realType->AsClass();
                a->m_kind = TAssociation::Kind::ManyToOne;
                a->m_target = target ? Find(target) : nullptr;
                if (!a->m_target)
                    MappingError(cls, field, QStringLiteral("refers to %1, which is not a mapped entity")
                                                 .arg(member->m_realType->Name()));
                if (const auto* attr = field->GetAttribute<AssociationAttribute>()) {
                    a->m_fetch = attr->fetch;
                    a->m_cascade = attr->cascade;
                } else {
                    a->m_fetch = member->IsProxy() ? FetchMode::Lazy : FetchMode::Eager;
                }
                // A plain pointer has no holder that could load later, so it is fetched eagerly
                // whatever its attribute says. A proxy keeps the mode of its attribute.
                if (!member->IsProxy()) a->m_fetch = FetchMode::Eager;
                const auto* join = field->GetAttribute<JoinColumnAttribute>();
                member->m_column = join ? join->name : declaring + QLatin1Char('_') + fieldName + QStringLiteral("_ID");
                member->m_columnKind = ColumnKind::Guid;
                member->m_required = join && (join->props & Required) != 0;
            } else {
                const meta::TypeInfo* element = member->m_realType->ElementType();
                const meta::ClassInfo* target = element ? element->AsClass() : nullptr;
                a->m_kind = TAssociation::Kind::OneToMany;
                a->m_target = target ? Find(target) : nullptr;
                if (!a->m_target)
                    MappingError(cls, field, QStringLiteral("lists %1, which is not a mapped entity")
                                                 .arg(element ? element->Name() : member->m_realType->Name()));
                const auto* attr = field->GetAttribute<ManyValuedAssociationAttribute>();
                // For lists the member's type alone decides the fetch mode; the attribute
                // contributes the cascades and the mapped-by name.
                a->m_fetch = member->IsProxy() ? FetchMode::Lazy : FetchMode::Eager;
                if (attr) a->m_cascade = attr->cascade;
                if (attr && !attr->mappedBy.isEmpty()) {
                    const TRttiOptimization* back = a->m_target->FindMember(attr->mappedBy);
                    if (!back || back->m_kind != MemberKind::Reference)
                        MappingError(cls, field, QStringLiteral("mapped-by member %1 is not a reference of %2")
                                                     .arg(attr->mappedBy, a->m_target->m_class->Name()));
                    const meta::ClassInfo* backTarget = back->m_realType->AsClass();
                    // The back reference must be able to hold an owner of this class, so its type
                    // has to be this class or an ancestor. A list in a descendant may therefore be
                    // mapped by a reference to the base class.
                    if (!cls->InheritsFrom(backTarget))
                        MappingError(cls, field, QStringLiteral("mapped-by member %1 refers to %2, not to this class")
                                                     .arg(attr->mappedBy, backTarget->Name()));
                    a->m_mappedBy = back;
                } else {
                    const auto* foreign = field->GetAttribute<ForeignJoinColumnAttribute>();
                    a->m_foreignColumn = foreign ? foreign->name
                                                 : QStringLiteral("LIST_") + declaring + QLatin1Char('_') + fieldName +
                                                       QStringLiteral("_ID");
                    // The target is reachable only as const, but the object is owned as non-const
                    // by m_classes, so adding a column to it here is valid.
                    auto* child = const_cast<TClassMapping*>(a->m_target);
                    int index = -1;
                    for (int i = 0; i < int(child->m_foreignColumns.size()); ++i) {
                        auto& existing = child->m_foreignColumns[size_t(i)];
                        // Names are compared without case, as SQLite does. At most one entry can
                        // match, because a column is appended only when the search found none.
                        if (existing.name.compare(a->m_foreignColumn, Qt::CaseInsensitive) != 0) continue;
                        // An inherited list of several owner classes may share its column.
                        if (existing.association->m_member->m_field != field)
                            MappingError(cls, field, QStringLiteral("column %1 of %2 is already used by %3.%4")
                                                         .arg(a->m_foreignColumn, child->m_table,
                                                              existing.association->m_owner->m_class->Name(),
                                                              existing.association->m_member->MemberName()));
                        // The column now holds identifiers from more than one owner table, which a
                        // foreign key to a single table cannot express. If a base and its
                        // descendant are both entities, a list declared in the base reaches this
                        // point for the second of them.
                        existing.constrained = false;
                        index = i;
                    }
                    if (index < 0) {
                        index = int(child->m_foreignColumns.size());
                        // The first list to use the column stays its recorded association; later
                        // sharers only take over its index.
                        child->m_foreignColumns.push_back({a->m_foreignColumn, a, true});
                    }
                    a->m_foreignIndex = index;
                    a->m_unidirectionalIndex = int(m->m_unidirectional.size());
                    m->m_unidirectional.push_back(a);
                }
            }
            m->m_associations.push_back(a);
            m_associationList.push_back(a);
            m_associations.push_back(std::move(association));
        }
    }
}

// Must come last, since join columns and foreign columns get their names in ResolveAssociations.
void TMapping::CheckColumns() const {
    QHash<QString, const TClassMapping*> tables;
    for (const TClassMapping* m : m_classList) {
        // Upper-cased because SQLite ignores case in table names: "Item" and "ITEM" would be one
        // table.
        const QString table = m->m_table.toUpper();
        if (const TClassMapping* other = tables.value(table, nullptr))
            throw EMappingError(QStringLiteral("%1 and %2 are both mapped to table %3")
                                    .arg(other->m_class->Name(), m->m_class->Name(), m->m_table));
        tables.insert(table, m);
    }
    for (const TClassMapping* m : m_classList) {
        // Starts empty for each class, as a column name only has to be unique within its own
        // table.
        QSet<QString> seen;
        auto check = [&](const QString& column, const QString& what) {
            const QString key = column.toUpper();
            if (seen.contains(key))
                throw EMappingError(QStringLiteral("%1: column %2 of table %3 is mapped twice (%4)")
                                        .arg(m->m_class->Name(), column, m->m_table, what));
            seen.insert(key);
        };
        for (const TRttiOptimization* member : m->m_stateMembers) check(member->m_column, member->MemberName());
        // Columns that other classes' lists placed in this table share the name space of its own
        // columns. A column shared by several owners has a single entry here, so it does not count
        // as a duplicate.
        for (const auto& foreign : m->m_foreignColumns)
            check(foreign.name, foreign.association->m_owner->m_class->Name() + QLatin1Char('.') +
                                    foreign.association->m_member->MemberName());
    }
}

}  // namespace orm
