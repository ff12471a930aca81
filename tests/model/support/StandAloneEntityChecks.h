#pragma once
// Checks of generated entity classes against tables transcribed from their
// definitions: the mapping (tables and columns) the registry gives, the attributes
// of each property as a short text, and which setters report a change.

#include "model/BusinessObjectAttributes.h"
#include "model/ModelRegistration.h"
#include "platform/meta/Registry.h"
#include "platform/orm/MappingAttributes.h"
#include "tests/model/support/ModelStoreFixture.h"
#include "tests/support/FakeApplication.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace standalonechecks {

// The attributes of a property in declaration order, e.g.
// `"Name" detail list required group=Content/64_0042_icon size=100 password nohash`.
inline QString DescribeAttributes(const meta::AttributeList& attributes) {
    QStringList parts;
    for (const meta::TCustomAttribute* a : attributes) {
        if (auto* d = dynamic_cast<const DisplayNameAttribute*>(a)) parts << QLatin1Char('"') + d->name + QLatin1Char('"');
        else if (auto* v = dynamic_cast<const VisibleInDetailViewAttribute*>(a))
            parts << (v->visible ? QStringLiteral("detail") : QStringLiteral("!detail"));
        else if (auto* l = dynamic_cast<const VisibleInListViewAttribute*>(a))
            parts << (l->visible ? QStringLiteral("list") : QStringLiteral("!list"));
        else if (auto* g = dynamic_cast<const DisplayGroupAttribute*>(a))
            parts << QStringLiteral("group=") + g->name + (g->image.isEmpty() ? QString() : QLatin1Char('/') + g->image);
        else if (auto* r = dynamic_cast<const RuleRequiredFieldAttribute*>(a))
            parts << ((r->customMessageTemplate.isEmpty() && r->resultType == rrtError && r->analysisFunctionName.isEmpty())
                          ? QStringLiteral("required")
                          : QStringLiteral("required(non-default)"));
        else if (auto* s = dynamic_cast<const StringSizeAttribute*>(a)) parts << QStringLiteral("size=%1").arg(s->size);
        else if (dynamic_cast<const PasswordAttribute*>(a)) parts << QStringLiteral("password");
        else if (dynamic_cast<const ExcludeFromHashAttribute*>(a)) parts << QStringLiteral("nohash");
        else parts << QStringLiteral("?") + QString::fromLatin1(typeid(*a).name());
    }
    return parts.join(QLatin1Char(' '));
}

// Expected table of an entity class: its name, identifier column and other columns
// in declared field order (join columns of references in place), then the columns
// that lists of other classes put into it.
struct TableSpec {
    const char* className;
    const char* table;
    const char* idColumn;
    QStringList columns;
};

// The columns of a built table: the identifier column, then the others.
inline QStringList ExpectedColumns(const TableSpec& spec) {
    return QStringList{QString::fromLatin1(spec.idColumn)} + spec.columns;
}

// The tables the registry's mapping gives for `classes`, in the TableSpec form.
inline std::map<QString, QStringList> MappedTables(const std::vector<const meta::ClassInfo*>& classes) {
    std::map<QString, QStringList> tables;
    std::vector<std::pair<const meta::ClassInfo*, QString>> listColumns;
    for (const meta::ClassInfo* cls : classes) {
        QStringList& columns = tables[orm::TableName(*cls)];
        for (const meta::FieldInfo* f : cls->OwnFields()) {
            const meta::TypeInfo* t = f->FieldType();
            if (f->Name() == QLatin1String("ID")) {
                const auto* col = f->GetAttribute<orm::ColumnAttribute>();
                columns.prepend(col ? QStringLiteral("ID:") + col->name + (col->props & orm::Required ? "!" : "")
                                    : QStringLiteral("ID:?"));
            } else if (t->IsProxy() && !t->ElementType()->IsList()) {
                const auto* join = f->GetAttribute<orm::JoinColumnAttribute>();
                columns << (join ? join->name : QStringLiteral("?join ") + f->Name());
            } else if (t->IsList() || (t->IsProxy() && t->ElementType()->IsList())) {
                const meta::TypeInfo* list = t->IsProxy() ? t->ElementType() : t;
                if (const auto* fj = f->GetAttribute<orm::ForeignJoinColumnAttribute>())
                    listColumns.emplace_back(list->ElementType()->AsClass(), fj->name);
            } else if (!f->HasAttribute<orm::TransientAttribute>()) {
                columns << orm::ColumnName(*f);
            }
        }
    }
    for (const auto& [child, column] : listColumns) tables[orm::TableName(*child)] << column;
    return tables;
}

// The registry's mapping of `classes` gives exactly the tables of `expected`: each
// with its identifier column (required) first, then the spec's columns.
inline void ExpectMappedSchema(const std::vector<TableSpec>& expected, const std::vector<const meta::ClassInfo*>& classes) {
    const std::map<QString, QStringList> mapped = MappedTables(classes);
    ASSERT_EQ(mapped.size(), expected.size());
    for (const TableSpec& t : expected) {
        auto it = mapped.find(QString::fromLatin1(t.table));
        ASSERT_NE(it, mapped.end()) << t.table;
        QStringList columns = t.columns;
        columns.prepend(QStringLiteral("ID:") + QLatin1String(t.idColumn) + QLatin1Char('!'));
        EXPECT_EQ(it->second, columns) << t.table;
    }
}

// Sets each writable property of `obj` through the registry to another value and
// then to the same value again. Returns the properties whose change marked the
// current file modified; `unchangedMarks` receives those that marked it although
// the value stayed the same. Objects made for references go to `keep`.
inline QStringList ReportingProperties(rtl::TObject* obj, FakeApplication& app,
                                       std::vector<std::unique_ptr<rtl::TObject>>& keep, QStringList& unchangedMarks) {
    QStringList reported;
    const meta::ClassInfo* cls = meta::ClassOf(obj);
    for (const meta::PropertyInfo* p : cls->Properties()) {
        if (!p->IsWritable()) continue;
        const meta::TValue current = p->GetValue(obj);
        const meta::TypeInfo* t = p->PropertyType();
        const bool nullable = t->IsNullable();
        const meta::TypeInfo* base = nullable ? t->ElementType() : t;
        meta::TValue other;
        if (nullable && !current.IsNull()) {
            other = meta::TValue::Null();
        } else {
            switch (base->Kind()) {
            case meta::TypeKind::String: other = nullable ? QString() : current.AsString() + QStringLiteral("x"); break;
            case meta::TypeKind::Int32: other = nullable ? int32_t(0) : int32_t(current.AsInteger() + 1); break;
            case meta::TypeKind::Boolean: other = nullable ? false : !current.AsBoolean(); break;
            case meta::TypeKind::DateTime:
                other = meta::TValue::FromDateTime(nullable ? 0.0 : current.AsDateTime() + 1.5);
                break;
            case meta::TypeKind::Guid: other = nullable ? rtl::TGUID() : rtl::TGUID::NewGuid(); break;
            case meta::TypeKind::Class: {
                keep.emplace_back(base->AsClass()->CreateInstance());
                other = keep.back().get();
                break;
            }
            default: ADD_FAILURE() << "no test value for " << p->Name().toStdString(); continue;
            }
        }
        app.isModified = false;
        p->SetValue(obj, other);
        if (app.isModified) reported << p->Name();
        app.isModified = false;
        p->SetValue(obj, p->GetValue(obj));
        if (app.isModified) unchangedMarks << p->Name();
    }
    return reported;
}

}  // namespace standalonechecks
