/*
 * Turns the metadata of registered classes into short texts and lists that tests can compare with
 * expected rows, and probes property setters by calling them. The three Expect functions take such
 * rows and find each class by name, so the classes must be registered first. Expected columns are
 * worked out from the mapping attributes in one check and read from a freshly built store in
 * another. Setter checks create a new object for each property, set the same value twice and
 * compare what was reported each time.
 */
#include "tests/model/support/EntityTranscript.h"

#include "model/BusinessObject.h"
#include "model/BusinessObjectAttributes.h"
#include "platform/meta/Registry.h"
#include "platform/orm/MappingAttributes.h"
#include "platform/rtl/Guid.h"
#include "tests/support/FakeApplication.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>
#include <typeinfo>

namespace entitytest {

namespace {

// The class a reference or list field points to, or null for value fields.
const meta::ClassInfo* TargetClass(const meta::TypeInfo* type) {
    // The proxy is unwrapped before the list, so a proxy of a list of items leads through the list
    // to the item class. The next line also catches a proxy without an element type.
    if (type->IsProxy()) type = type->ElementType();
    if (!type || !type->IsClass()) return nullptr;
    if (type->IsList()) type = type->ElementType();
    return type ? type->AsClass() : nullptr;
}

// TargetClass answers for lists as well as for single references, so callers that must tell the
// two apart ask this first.
bool IsListType(const meta::TypeInfo* type) {
    if (type->IsProxy()) type = type->ElementType();
    return type && type->IsList();
}

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// An editor adapter that records every property name it is asked for and keeps one
// editor item per name.
class RecordingAdapter : public TDetailViewBOEditorAdapterBase {
public:
    TDetailViewEditorItemBase* FindByPropertyName(const QString& propertyName) override {
        asked.append(propertyName);
        // The first request for a name creates its item. Map entries stay where they are as others
        // are added, so the pointer holds until items is cleared.
        return &items[propertyName];
    }
    QStringList asked;
    std::map<QString, TDetailViewEditorItemBase> items;
};

// A value of the type that differs from a new object's (referenced objects are kept in `keep`).
meta::TValue SampleValue(const meta::TypeInfo* type, std::vector<std::unique_ptr<rtl::TObject>>& keep) {
    // A nullable type is sampled as its element type. Each sample has to differ from a new
    // object's value, otherwise setting it would not count as a change; an enum, for instance,
    // gets ordinal 1 because new objects start at 0.
    if (type->IsNullable()) type = type->ElementType();
    switch (type->Kind()) {
        case meta::TypeKind::String: return meta::TValue(QStringLiteral("sample text"));
        case meta::TypeKind::Int32: return meta::TValue(int32_t(7));
        case meta::TypeKind::Int64: return meta::TValue(int64_t(7));
        case meta::TypeKind::Double: return meta::TValue(2.5);
        case meta::TypeKind::Boolean: return meta::TValue(true);
        case meta::TypeKind::DateTime:
        case meta::TypeKind::Date:
        case meta::TypeKind::Time: return meta::TValue::FromDateTime(45000.25);
        case meta::TypeKind::Enum: return meta::TValue(int32_t(1));
        case meta::TypeKind::Guid:
            return meta::TValue(rtl::TGUID::FromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")));
        case meta::TypeKind::Class:
        case meta::TypeKind::Proxy: {
            const meta::ClassInfo* target = TargetClass(type);
            if (!target || !target->CanCreate()) return meta::TValue();
            // The value holds only a raw pointer, so the caller's vector owns the object and must
            // outlive every use of the value. Growth of the vector moves the owners, not the
            // objects.
            keep.emplace_back(target->CreateInstance());
            return meta::TValue(keep.back().get());
        }
        default: return meta::TValue();
    }
}

// The values of every non-list field of the object.
std::vector<meta::TValue> FieldValues(const meta::ClassInfo& cls, const rtl::TObject* obj) {
    std::vector<meta::TValue> values;
    for (const meta::FieldInfo* f : cls.Fields()) {
        // Lists are not compared, but they still take a place with an empty value. That keeps each
        // index equal to the field's index in Fields(), on which ProbeSetter relies.
        values.push_back(IsListType(f->FieldType()) ? meta::TValue() : f->GetValue(obj));
    }
    return values;
}

}  // namespace

// The order of the words is fixed here, so equal sets give equal text: SaveUpdate with Merge is
// "save,merge". A set without any of these gives an empty string.
QString CascadeText(orm::CascadeSet set) {
    QStringList parts;
    if (set.Has(orm::CascadeType::SaveUpdate)) parts << QStringLiteral("save");
    if (set.Has(orm::CascadeType::Merge)) parts << QStringLiteral("merge");
    if (set.Has(orm::CascadeType::Remove)) parts << QStringLiteral("remove");
    if (set.Has(orm::CascadeType::RemoveOrphan)) parts << QStringLiteral("orphans");
    if (set.Has(orm::CascadeType::Refresh)) parts << QStringLiteral("refresh");
    return parts.join(QLatin1Char(','));
}

// Writes out a numbered range inside a name: "Text{1..3}" becomes Text1, Text2 and Text3, and
// anything after the brace is kept. Only the first range of a name is expanded, and one whose
// start is above its end yields nothing.
QStringList Expand(std::initializer_list<const char*> names) {
    static const QRegularExpression range(QStringLiteral("\\{(\\d+)\\.\\.(\\d+)\\}"));
    QStringList out;
    for (const char* n : names) {
        const QString name = QString::fromUtf8(n);
        const QRegularExpressionMatch m = range.match(name);
        if (!m.hasMatch()) {
            out << name;
            continue;
        }
        for (int i = m.captured(1).toInt(); i <= m.captured(2).toInt(); ++i) {
            // replace works in place, so each number needs a fresh copy of the name that still has
            // its braces.
            QString one = name;
            out << one.replace(m.capturedStart(), m.capturedLength(), QString::number(i));
        }
    }
    return out;
}

// Collects columns in two passes: those from the class's own and inherited fields, then the
// foreign keys that lists in other entities place in this table. The result keeps that order, and
// ExpectMappedTables compares it in order.
QStringList MappedColumns(const meta::ClassInfo& cls) {
    QStringList columns;
    for (const meta::FieldInfo* f : cls.Fields()) {
        if (f->HasAttribute<orm::TransientAttribute>()) continue;
        const meta::TypeInfo* type = f->FieldType();
        if (IsListType(type)) continue;
        if (TargetClass(type)) {
            const auto* join = f->GetAttribute<orm::JoinColumnAttribute>();
            // Without an explicit join column the name is built from class and field, each less
            // its first letter: field FBar of class TFoo gives Foo_Bar_ID.
            columns << (join ? join->name : QStringLiteral("%1_%2_ID").arg(cls.Name().mid(1), f->Name().mid(1)));
        } else {
            columns << orm::ColumnName(*f);
        }
    }
    for (const meta::ClassInfo* owner : EntityClasses()) {
        // OwnFields keeps a list declared in a base entity from being counted again for each
        // entity derived from it.
        for (const meta::FieldInfo* f : owner->OwnFields()) {
            if (!IsListType(f->FieldType()) || TargetClass(f->FieldType()) != &cls) continue;
            const auto* list = f->GetAttribute<orm::ManyValuedAssociationAttribute>();
            // A list with mappedBy uses a reference field of the element class, whose column the
            // first pass has already added.
            if (!list || !list->mappedBy.isEmpty()) continue;
            const auto* foreign = f->GetAttribute<orm::ForeignJoinColumnAttribute>();
            // The default follows the same pattern with a prefix: list FItems of class TFoo gives
            // LIST_Foo_Items_ID.
            columns << (foreign ? foreign->name
                                : QStringLiteral("LIST_%1_%2_ID").arg(owner->Name().mid(1), f->Name().mid(1)));
        }
    }
    return columns;
}

// Describes a reference or list in one line, such as "ref TFoo lazy join=X cascade=save,merge". A
// value field gives an empty string. Column names appear only when an attribute states them; the
// defaults worked out in MappedColumns are not repeated here.
QString AssociationText(const meta::FieldInfo& field) {
    const meta::ClassInfo* target = TargetClass(field.FieldType());
    if (!target) return QString();
    if (const auto* a = field.GetAttribute<orm::AssociationAttribute>()) {
        QString text = QStringLiteral("ref %1 %2").arg(target->Name(),
                                                        a->fetch == orm::FetchMode::Lazy ? u"lazy" : u"eager");
        if (const auto* join = field.GetAttribute<orm::JoinColumnAttribute>()) text += QStringLiteral(" join=") + join->name;
        return text + QStringLiteral(" cascade=") + CascadeText(a->cascade);
    }
    if (const auto* l = field.GetAttribute<orm::ManyValuedAssociationAttribute>()) {
        QString text = QStringLiteral("list %1 %2").arg(target->Name(),
                                                         l->fetch == orm::FetchMode::Lazy ? u"lazy" : u"eager");
        if (!l->mappedBy.isEmpty()) text += QStringLiteral(" mappedby=") + l->mappedBy;
        if (const auto* foreign = field.GetAttribute<orm::ForeignJoinColumnAttribute>()) {
            text += QStringLiteral(" foreign=") + foreign->name;
        }
        return text + QStringLiteral(" cascade=") + CascadeText(l->cascade);
    }
    // The field points to a class but carries neither association attribute. Saying so keeps it
    // from looking like a value field.
    return QStringLiteral("unmapped %1").arg(target->Name());
}

// The words follow the order in which the property holds its attributes, so expected texts must
// use that order too.
QString AttributeText(const meta::PropertyInfo& property) {
    QStringList words;
    for (const meta::TCustomAttribute* a : property.Attributes()) {
        if (const auto* d = dynamic_cast<const DisplayNameAttribute*>(a)) {
            words << QStringLiteral("display=") + Quoted(d->name);
        } else if (const auto* v = dynamic_cast<const VisibleInDetailViewAttribute*>(a)) {
            words << (v->visible ? QStringLiteral("detail") : QStringLiteral("!detail"));
        } else if (const auto* l = dynamic_cast<const VisibleInListViewAttribute*>(a)) {
            words << (l->visible ? QStringLiteral("list") : QStringLiteral("!list"));
        } else if (const auto* g = dynamic_cast<const DisplayGroupAttribute*>(a)) {
            words << QStringLiteral("group=") + Quoted(g->name) +
                         (g->image.isEmpty() ? QString() : QStringLiteral("+image=") + g->image);
        } else if (const auto* r = dynamic_cast<const RuleRequiredFieldAttribute*>(a)) {
            // The plain word stands only for a rule with all three arguments at their defaults.
            // Any other value changes the word, so it shows up in a comparison even though the
            // argument itself is not printed.
            const bool defaults = r->customMessageTemplate.isEmpty() && r->resultType == rrtError &&
                                  r->analysisFunctionName.isEmpty();
            words << (defaults ? QStringLiteral("required") : QStringLiteral("required(other arguments)"));
        } else if (const auto* s = dynamic_cast<const StringSizeAttribute*>(a)) {
            words << QStringLiteral("size=%1").arg(s->size);
        } else if (dynamic_cast<const ExcludeFromHashAttribute*>(a)) {
            words << QStringLiteral("nohash");
        } else if (const auto* vl = dynamic_cast<const ValueListAttribute*>(a)) {
            words << QStringLiteral("valuelist=") + Quoted(vl->typeName) +
                         (vl->allowManualEntries ? QStringLiteral("+manual") : QString());
        } else if (dynamic_cast<const PasswordAttribute*>(a)) {
            words << QStringLiteral("password");
        } else if (dynamic_cast<const PortalSyncInAttribute*>(a)) {
            words << QStringLiteral("portalsyncin");
        } else if (dynamic_cast<const PortalSyncoutAttribute*>(a)) {
            words << QStringLiteral("portalsyncout");
        } else {
            // An attribute not handled above still leaves a word with its type name, so adding a
            // new kind of attribute changes the text instead of passing unnoticed.
            words << QStringLiteral("unexpected:") + QString::fromUtf8(typeid(*a).name());
        }
    }
    // These two attributes sit on the field behind the property, so a computed property, which has
    // no field, cannot show them.
    if (const meta::FieldInfo* f = property.Field()) {
        if (f->HasAttribute<MobileNoSyncAttribute>()) words << QStringLiteral("nosync");
        if (f->HasAttribute<SyncOIDOnlyAttribute>()) words << QStringLiteral("idonly");
    }
    return words.join(QLatin1Char(' '));
}

// Sets the same sample twice on a new object. A reporting setter asks the adapter for its own name
// both times, but marks the application and the editor item only the first time, when the value
// really changes. A silent one does neither. Any other pattern is described in the message.
SetterProbe ProbeSetter(const meta::ClassInfo& cls, const meta::PropertyInfo& property) {
    SetterProbe probe;
    if (!property.IsWritable()) {
        probe.kind = SetterKind::ReadOnly;
        return probe;
    }
    // A new application for each probe starts the mark count at zero. The adapter and the kept
    // samples are declared before the object, so they are destroyed after it and its pointers to
    // them stay valid throughout its life.
    FakeApplication app;
    ApplicationScope scope(&app);
    RecordingAdapter adapter;
    std::vector<std::unique_ptr<rtl::TObject>> keep;
    std::unique_ptr<rtl::TObject> obj(cls.CreateInstance());
    auto* bo = dynamic_cast<TBOBaseObject*>(obj.get());
    if (!bo) {
        probe.message = QStringLiteral("not a business object");
        return probe;
    }
    bo->SetAdapter(&adapter);
    const meta::TValue sample = SampleValue(property.PropertyType(), keep);
    const std::vector<meta::TValue> before = FieldValues(cls, obj.get());

    property.SetValue(obj.get(), sample);

    // The value is read back through the property and lands in its own field only.
    if (property.GetValue(obj.get()) != sample) probe.message += QStringLiteral("value not read back; ");
    const std::vector<meta::TValue> after = FieldValues(cls, obj.get());
    // Both snapshots use the index of Fields(), so a setter that writes a neighbouring field is
    // caught here even when its own value reads back correctly.
    for (size_t i = 0; i < after.size(); ++i) {
        const meta::FieldInfo* f = cls.Fields()[i];
        const bool own = f == property.Field();
        if (own && after[i] != sample) probe.message += QStringLiteral("own field %1 not set; ").arg(f->Name());
        if (!own && after[i] != before[i]) probe.message += QStringLiteral("field %1 changed; ").arg(f->Name());
    }
    const QStringList firstAsked = adapter.asked;
    const bool firstMarked = app.markCalls == 1 && app.isModified;
    // Indexing the map directly does not add to asked. If the setter never requested this item, a
    // new unmarked one is created and the result is false.
    const bool itemChanged = adapter.items[property.Name()].isChanged;

    // The adapter's records start afresh for the second call, but app.markCalls runs on. A count
    // above 1 therefore means that setting an equal value marked the application again.
    adapter.asked.clear();
    adapter.items.clear();
    property.SetValue(obj.get(), sample);
    const QStringList secondAsked = adapter.asked;
    const bool secondMarked = app.markCalls > 1;
    const bool secondChanged = adapter.items[property.Name()].isChanged;

    // Wrong values take precedence: when something was stored badly, the reporting pattern is not
    // judged at all.
    if (!probe.message.isEmpty()) return probe;
    // All three signs must be absent. A setter that marks only on the second call has a count of 1
    // and fails this test, and it fails the reporting one too because firstMarked is false.
    if (firstAsked.isEmpty() && secondAsked.isEmpty() && app.markCalls == 0) {
        probe.kind = SetterKind::Silent;
    } else if (firstAsked == QStringList{property.Name()} && secondAsked == firstAsked && firstMarked &&
               itemChanged && !secondMarked && !secondChanged) {
        probe.kind = SetterKind::Reporting;
    } else {
        // The first arg call fills %1 and %2 together; the two flags then fill %3 and %4 as 0 or
        // 1.
        probe.message = QStringLiteral("reports %1 then %2, marked %3 then %4")
                            .arg(firstAsked.join(u','), secondAsked.join(u','))
                            .arg(firstMarked)
                            .arg(secondMarked);
    }
    return probe;
}

// Returns the names of properties that do not start out empty on a new object, so an empty result
// means that all of them do.
QStringList NonEmptyMembersOfNewObject(const meta::ClassInfo& cls) {
    QStringList wrong;
    std::unique_ptr<rtl::TObject> obj(cls.CreateInstance());
    for (const meta::PropertyInfo* p : cls.Properties()) {
        if (!p->Field()) continue;  // computed
        const meta::TValue v = p->GetValue(obj.get());
        const meta::TypeInfo* type = p->PropertyType();
        bool ok = false;
        // Lists come before references because TargetClass also answers for a list. The list
        // object itself must exist and hold nothing, so a null list is reported as well.
        if (IsListType(type)) {
            rtl::TObject* list = v.AsObject();
            const meta::TypeInfo* listType = type->IsProxy() ? type->ElementType() : type;
            ok = list && listType->ListOperations()->count(list) == 0;
        } else if (TargetClass(type)) {
            ok = v.IsEmpty();
        } else if (type->IsNullable()) {
            // A nullable has to be null, not merely zero. It must be handled before the switch,
            // which would accept 0.
            ok = v.IsNull() || v.IsEmptyOrNull();
        } else {
            switch (type->Kind()) {
                case meta::TypeKind::String: ok = v.AsString().isEmpty(); break;
                case meta::TypeKind::Guid: ok = v.AsGuid() == rtl::TGUID::Empty(); break;
                case meta::TypeKind::Boolean: ok = !v.AsBoolean(); break;
                case meta::TypeKind::Enum: ok = v.AsOrdinal() == 0; break;
                default: ok = v.AsDouble() == 0; break;
            }
        }
        if (!ok) wrong << p->Name();
    }
    return wrong;
}

const char* KindName(SetterKind kind) {
    switch (kind) {
        case SetterKind::Reporting: return "reporting";
        case SetterKind::Silent: return "silent";
        case SetterKind::ReadOnly: return "read-only";
        // Faulty leaves the switch, so the return below serves both it and a value outside the
        // enumeration.
        case SetterKind::Faulty: break;
    }
    return "faulty";
}

// Standard strings let GoogleTest print readable text when two lists differ.
std::vector<std::string> Std(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

// Keeps the registry's order, which also decides the order of the list columns in MappedColumns.
std::vector<const meta::ClassInfo*> EntityClasses() {
    std::vector<const meta::ClassInfo*> out;
    for (const meta::ClassInfo* c : meta::Registry::Instance().Classes()) {
        if (c->HasAttribute<orm::EntityAttribute>()) out.push_back(c);
    }
    return out;
}

const meta::ClassInfo& ClassNamed(const char* name) {
    const meta::TypeInfo* t = meta::Registry::Instance().FindTypeBySimpleName(QString::fromUtf8(name));
    // An unknown name raises with the class named, so callers can use the reference without a null
    // check.
    if (!t || !t->AsClass()) throw std::runtime_error(std::string("class not registered: ") + name);
    return *t->AsClass();
}

// Columns are compared in order, so a row must list them as MappedColumns produces them.
void ExpectMappedTables(const std::vector<TableRow>& rows) {
    for (const TableRow& row : rows) {
        SCOPED_TRACE(row.cls);
        const meta::ClassInfo& c = ClassNamed(row.cls);
        EXPECT_EQ(orm::TableName(c).toStdString(), row.table);
        EXPECT_EQ(Std(MappedColumns(c)), Std(row.columns));
    }
}

// Checks the tables that really exist in a new store against the same kind of rows. One store
// serves all rows.
void ExpectBuiltTables(const std::vector<TableRow>& rows) {
    testsupport::TempStore store;
    for (const TableRow& row : rows) {
        SCOPED_TRACE(row.table);
        QStringList stored = store.StoredColumns(QString::fromUtf8(row.table));
        QStringList expected = row.columns;
        // Both sides are sorted because the order of columns in the stored table is not part of
        // the expectation.
        stored.sort();
        expected.sort();
        EXPECT_EQ(Std(stored), Std(expected));
        const meta::FieldInfo* id = ClassNamed(row.cls).FindField(u"ID");
        // A failed ASSERT returns from this function, so the remaining rows go unchecked.
        ASSERT_NE(id, nullptr);
        const auto* column = id->GetAttribute<orm::ColumnAttribute>();
        ASSERT_NE(column, nullptr);
        // In SQLite's table info, pk is a column's position within the primary key, counted from
        // 1, and 0 for other columns. The query thus returns the first key column.
        EXPECT_EQ(store.Sql(QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk = 1").arg(row.table)),
                  column->name);
    }
}

void ExpectSetterKinds(const std::vector<SetterRow>& rows) {
    for (const SetterRow& row : rows) {
        const meta::ClassInfo& c = ClassNamed(row.cls);
        // A single "*" makes every property that is not a list expected silent. The set is then
        // emptied, so the star itself is not reported as a missing member.
        const bool allSilent = row.silent == QStringList{QStringLiteral("*")};
        std::set<QString> silent(row.silent.begin(), row.silent.end());
        if (allSilent) silent.clear();
        // Only properties declared by the class itself are probed; inherited ones need a row for
        // the class that declares them.
        for (const meta::PropertyInfo* p : c.OwnProperties()) {
            const SetterProbe probe = ProbeSetter(c, *p);
            // Reporting is the default. Lists are decided first, then erase both looks up a silent
            // name and removes it, so a name that belongs to a list property stays in the set.
            SetterKind expected = SetterKind::Reporting;
            if (p->PropertyType()->IsList())
                expected = SetterKind::ReadOnly;
            else if (allSilent || silent.erase(p->Name()))
                expected = SetterKind::Silent;
            // Comparing the names of the kinds makes a failure read as words and not as numbers.
            EXPECT_STREQ(KindName(probe.kind), KindName(expected))
                << row.cls << "." << p->Name().toStdString() << ": " << probe.message.toStdString();
        }
        // Names still in the set matched no property that could be silent. This catches misspelled
        // or outdated entries in a row.
        EXPECT_TRUE(silent.empty()) << row.cls << ": silent members not found: "
                                    << QStringList(silent.begin(), silent.end()).join(u',').toStdString();
    }
}

}  // namespace entitytest
