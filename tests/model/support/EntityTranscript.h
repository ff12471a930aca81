#pragma once
// Readings of entity classes from the reflection registry in the notation of the
// entity tables, so that tests compare them with tables transcribed by hand: the
// columns of a class's table, the association of a member, the attributes of a
// property, and what a property's setter does when it is assigned.

#include "platform/meta/Types.h"
#include "platform/meta/Value.h"
#include "platform/orm/MappingAttributes.h"
#include "platform/rtl/Object.h"
#include "tests/support/StoreFixture.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace entitytest {

// Expands "S100_{1..3}" to S100_1, S100_2, S100_3 (one range per text); other texts stay.
QStringList Expand(std::initializer_list<const char*> names);

// The columns of the class's table as the registry's attributes give them, in field
// order (own fields, then inherited ones): identifier and value columns, join columns
// of references, then the columns that lists of entity classes put into this table.
// A list mapped by a member of this class adds nothing: that member's join column is
// the link. Where no attribute names a join or list column, the store's rule does:
// <ClassNoT>_<FieldNoF>_ID for a reference, LIST_<OwnerNoT>_<FieldNoF>_ID for a list.
QStringList MappedColumns(const meta::ClassInfo& cls);

// The cascades of an association as "save,merge,remove,orphans,refresh" (those it has).
QString CascadeText(orm::CascadeSet set);

// A reference or list member as "ref <Class> lazy join=<column> cascade=save,merge" or
// "list <Class> lazy mappedby=<FField>|foreign=<column> cascade=save,merge,remove";
// empty for value members.
QString AssociationText(const meta::FieldInfo& field);

// The attributes of a property (and the sync attributes of its field) in declaration
// order: display="…" detail !detail list !list group="…" required size=N nohash
// valuelist="…" valuelist="…"+manual password portalsyncin portalsyncout nosync idonly.
QString AttributeText(const meta::PropertyInfo& property);

// What assigning the property does.
enum class SetterKind {
    Reporting,  // reports its own name, changed for a new value, unchanged for the same one
    Silent,     // stores and reports nothing
    ReadOnly,   // not writable
    Faulty,     // anything else (see the message)
};

struct SetterProbe {
    SetterKind kind = SetterKind::Faulty;
    QString message;  // why Faulty
};

// Assigns a sample value of the property's type to a new object of `cls` twice, with
// an editor adapter that records every report and the application services double
// installed, and checks that the value lands in the property's own field only.
SetterProbe ProbeSetter(const meta::ClassInfo& cls, const meta::PropertyInfo& property);

// Checks that a new object holds empty lists, no references, null nullables, empty
// texts and zero values; returns the names of the members that do not.
QStringList NonEmptyMembersOfNewObject(const meta::ClassInfo& cls);

// A registered class by its name; raises when there is none.
const meta::ClassInfo& ClassNamed(const char* name);

// A table transcribed from the definitions: the class, its table and its columns in
// the order MappedColumns gives them.
struct TableRow {
    const char* cls;
    const char* table;
    QStringList columns;
};
// Each class maps to its table with exactly these columns, in order.
void ExpectMappedTables(const std::vector<TableRow>& rows);
// A database built from the whole mapping has exactly these columns in each table,
// the identifier's column being the primary key.
void ExpectBuiltTables(const std::vector<TableRow>& rows);

// The properties of a class whose setters report nothing ("*": every own setter);
// lists are read-only and every other writable property reports.
struct SetterRow {
    const char* cls;
    QStringList silent;
};
void ExpectSetterKinds(const std::vector<SetterRow>& rows);

// Names for test messages (GoogleTest prints std::string and its vectors readably).
const char* KindName(SetterKind kind);
std::vector<std::string> Std(const QStringList& list);

// The entity classes of the registry, in context order.
std::vector<const meta::ClassInfo*> EntityClasses();

}  // namespace entitytest
