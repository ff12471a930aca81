// Client, building and project information; utilities, tiered costs, operating
// schedules, to-dos and time records: their classes, tables and columns, associations,
// setters and attributes as the registry shows them, and their operations.

#include "model/BusinessObjectAttributes.h"
#include "model/DynamicVisibility.h"
#include "model/FileInfo.h"
#include "model/FuelConsumption.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/meta/Registry.h"
#include "platform/orm/MappingAttributes.h"
#include "platform/rtl/Exception.h"
#include "tests/model/support/EntityTranscript.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

#include <set>

using entitytest::Expand;
using entitytest::Std;

namespace {

// Checks eight information entities against tables written out here by hand. Class, column,
// association, setter and attribute tables are compared with the metadata registry, and the column
// table also with a database built from the mapping; loops over the remaining members then catch
// whatever has no row. Later tests create objects, send some through a temporary store and read
// them back with a second manager, and call the entities' own operations. Every test on the
// fixture needs the model types registered first, because class lookups go through the registry.
const meta::ClassInfo& InfoClass(const char* name) { return entitytest::ClassNamed(name); }

class InfoEntitiesTest : public ::testing::Test {
protected:
    // This runs before each test, so registration is called many times in one process and has to
    // tolerate being repeated.
    void SetUp() override { RegisterModelTypes(); }
};

// ---- classes and tables -------------------------------------------------------------

struct InfoClassRow {
    // The name must start with one letter before "IBF", because the identifier column is derived
    // by skipping the first character.
    const char* name;
    const char* table;
    const char* displayName;  // null: none
    const char* groupOrder;   // null: none
};

// An empty group order differs from null: "" expects the attribute to be present with empty text,
// null expects no attribute at all. Later tests loop over this table too, so a class added here
// also comes under the checks for unlisted associations, unlisted attributes and empty new
// objects.
const InfoClassRow kClasses[] = {
    {"TIBF_ClientInfo", "IBF_CLIENT_INFO", "Client Info", ""},
    {"TIBF_BuildingInfo", "IBF_BUILDING_INFO", "Building Info", "General"},
    {"TIBF_ProjectInfo", "IBF_PROJECT_INFO", "Project", ""},
    {"TIBF_Utility", "IBF_UTILITY", "Utility", "General"},
    {"TIBF_TieredCost", "IBF_TIERED_COST", "Tiered Cost", "General"},
    {"TIBF_OperatingSchedule", "IBF_OPERATING_SCHEDULE", "Operating Schedule", "General"},
    {"TIBF_ToDo", "IBF_TO_DO", "To Do", ""},
    {"TIBF_TimeRecord", "IBF_TIME_RECORD", "Time Record", "General"},
};

TEST_F(InfoEntitiesTest, ClassesAreEntitiesWithTheirTablesAndDisplayAttributes) {
    for (const InfoClassRow& row : kClasses) {
        // The checks below do not name the class themselves; the trace adds it to each failure
        // message.
        SCOPED_TRACE(row.name);
        const meta::ClassInfo& c = InfoClass(row.name);
        EXPECT_EQ(c.UnitName(), QStringLiteral("PortalKF.BuildingFoundation"));
        EXPECT_EQ(c.QualifiedName(), QStringLiteral("PortalKF.BuildingFoundation.") + QString::fromUtf8(row.name));
        ASSERT_NE(c.ParentClass(), nullptr);
        EXPECT_EQ(c.ParentClass()->Name(), QStringLiteral("TBOBaseObject"));
        EXPECT_TRUE(c.HasAttribute<orm::EntityAttribute>());
        EXPECT_TRUE(c.HasAttribute<orm::AutomappingAttribute>());
        const auto* id = c.GetAttribute<orm::IdAttribute>();
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->memberName, QStringLiteral("ID"));
        EXPECT_EQ(id->generator, orm::IdGenerator::Guid);
        EXPECT_EQ(orm::TableName(c), QString::fromUtf8(row.table));
        EXPECT_TRUE(c.CanCreate());

        const auto* display = c.GetAttribute<DisplayNameAttribute>();
        // Presence is compared on both sides, so a missing attribute and an unexpected one both
        // fail. Past this line, a non-null attribute implies a non-null expected text, which the
        // conversion below relies on.
        ASSERT_EQ(display != nullptr, row.displayName != nullptr);
        if (display) {
            EXPECT_EQ(display->name, QString::fromUtf8(row.displayName));
        }
        const auto* order = c.GetAttribute<DisplayGroupOrderAttribute>();
        ASSERT_EQ(order != nullptr, row.groupOrder != nullptr);
        if (order) {
            EXPECT_EQ(order->order, QString::fromUtf8(row.groupOrder));
        }

        // The identifier column: the class name without T, then "_ID", required.
        const meta::FieldInfo* idField = c.FindField(u"ID");
        ASSERT_NE(idField, nullptr);
        const auto* column = idField->GetAttribute<orm::ColumnAttribute>();
        ASSERT_NE(column, nullptr);
        // Adding 1 to the pointer skips the leading T: "TIBF_ToDo" gives "IBF_ToDo" and so the
        // column "IBF_ToDo_ID".
        EXPECT_EQ(column->name, QString::fromUtf8(row.name + 1) + QStringLiteral("_ID"));
        // The properties are a set of bits, so the test masks out Required and lets other bits be
        // set as well.
        EXPECT_TRUE(column->props & orm::Required);
    }
}

// ---- the tables' columns ----------------------------------------------------------------

// The tables of these entities with their columns in declared field order: the
// identifier column, value columns named by the rule (or explicitly), join columns of
// references. A database built from the mapping must have exactly these.
using entitytest::TableRow;

const std::vector<TableRow>& InfoSchema() {
    static const std::vector<TableRow> schema = {
        {"TIBF_ClientInfo", "IBF_CLIENT_INFO",
         Expand({"IBF_ClientInfo_ID", "PHONE_BUSINESS", "MAILING_CITY", "PHONE_CELL", "PREFERRED_NAME",
                 "MAILING_SUITE_OR_UNIT", "MAILING_STATE", "TITLE", "SUITE_OR_UNIT", "EMAIL_PRIMARY", "STATE",
                 "COMPANY", "MAILING_SAME_AS_PROPERTY", "CITY", "STREET_ADDRESS_2", "ZIP", "FIRST_NAME",
                 "LAST_NAME", "PHONE_HOME", "EMAIL_SECONDARY", "STREET_ADDRESS_1", "MAILING_STREET_ADDRESS_1",
                 "WEB_ADDRESS", "MAILING_STREET_ADDRESS_2", "MAILING_ZIP", "PHONE_FAX", "CLASS_IDENTIFIER",
                 "DYNAMIC_VISIBILITY", "NOTES", "S100_{1..50}", "S8000_1", "SUNLIMITED_1", "F{1..30}", "I{1..30}",
                 "B{1..30}", "SEXPRESSIONS_{1..5}"})},
        {"TIBF_BuildingInfo", "IBF_BUILDING_INFO",
         Expand({"IBF_BuildingInfo_ID", "FACILITY_LABEL", "PROPOSED_POWER_DENSITY", "TOTAL_AREA", "BUILDING_TYPE",
                 "YEAR_BUILT", "BUILDING_STATUS", "CLASS_IDENTIFIER", "DYNAMIC_VISIBILITY", "NOTES", "S100_{1..50}",
                 "S8000_1", "SUNLIMITED_1", "F{1..70}", "I{1..20}", "B{1..50}", "SEXPRESSIONS_{1..5}"})},
        {"TIBF_ProjectInfo", "IBF_PROJECT_INFO",
         Expand({"IBF_ProjectInfo_ID", "CLASS_IDENTIFIER", "DYNAMIC_VISIBILITY", "NOTES", "S100_{1..30}", "S8000_1",
                 "SUNLIMITED_1", "F{1..30}", "I{1..30}", "B{1..30}", "SEXPRESSIONS_{1..5}"})},
        {"TIBF_Utility", "IBF_UTILITY",
         Expand({"IBF_Utility_ID", "COST", "IBF_Utility_File_ID", "USAGE", "NAME", "FUEL_TYPE", "USAGE_PEAK",
                 "COST_PEAK", "ACCOUNT_NUMBER", "JSONDATD", "UNIT_COST", "UNIT_COST_PEAK", "FUEL_UNIT"})},
        {"TIBF_TieredCost", "IBF_TIERED_COST",
         Expand({"IBF_TieredCost_ID", "COST_PER_UNIT", "MAX_UNIT", "NAME", "IBF_TieredCost_Utility_ID"})},
        {"TIBF_OperatingSchedule", "IBF_OPERATING_SCHEDULE",
         Expand({"IBF_OperatingSchedule_ID", "NAME", "IBF_OperatingSchedule_File_ID", "HOURS_PER_YEAR",
                 "HOURS_PER_YEAR_IN_PEAK"})},
        {"TIBF_ToDo", "IBF_TO_DO",
         Expand({"IBF_ToDo_ID", "COMPLETED", "IBF_ToDo_Backlink_ID", "TASK", "IS_AUDIT_STEP", "AUDIT_STEP_DETAIL_TEXT",
                 "AUDIT_STEP_SCRIPT", "AUDIT_STEP_TITLE", "AUDIT_STEP_STATE_DATA", "AUDIT_STEP_HTMLTEXT"})},
        {"TIBF_TimeRecord", "IBF_TIME_RECORD",
         Expand({"IBF_TimeRecord_ID", "SYNC_DATE", "SOURCE", "USAGE_TIME", "IBF_TimeRecord_Backlink_ID"})},
    };
    return schema;
}

TEST_F(InfoEntitiesTest, TablesHaveTheTranscribedColumnsInDeclaredOrder) {
    entitytest::ExpectMappedTables(InfoSchema());
    // Only the identifier has an explicit column: every other name comes from the rule.
    for (const TableRow& row : InfoSchema()) {
        for (const meta::FieldInfo* f : InfoClass(row.cls).OwnFields()) {
            if (f->Name() == QStringLiteral("ID")) continue;
            // An explicit column name equal to the one the rule gives would pass the table check
            // above, so its absence has to be checked separately.
            EXPECT_EQ(f->GetAttribute<orm::ColumnAttribute>(), nullptr) << row.cls << "." << f->Name().toStdString();
        }
    }
}

TEST_F(InfoEntitiesTest, BuiltDatabaseHasExactlyTheTranscribedColumns) {
    entitytest::ExpectBuiltTables(InfoSchema());
}

// ---- associations -----------------------------------------------------------------------

TEST_F(InfoEntitiesTest, ReferencesAndListsWithTheirColumnsAndCascades) {
    struct Row {
        const char* cls;
        const char* field;
        // The whole association as one text: kind, target class, loading, then the join column or
        // the mapped-by member, then the cascades. A field that refers to no entity gives an empty
        // text.
        const char* text;
    };
    // Only the list of tiered costs cascades removal, so a utility takes its tiers with it. The
    // references cascade just save and merge, so removing a child leaves what it points to; the
    // store test further down relies on both.
    const Row rows[] = {
        {"TIBF_Utility", "FFile", "ref TIBF_File lazy join=IBF_Utility_File_ID cascade=save,merge"},
        {"TIBF_Utility", "FTieredCosts", "list TIBF_TieredCost lazy mappedby=FUtility cascade=save,merge,remove"},
        {"TIBF_TieredCost", "FUtility", "ref TIBF_Utility lazy join=IBF_TieredCost_Utility_ID cascade=save,merge"},
        {"TIBF_OperatingSchedule", "FFile", "ref TIBF_File lazy join=IBF_OperatingSchedule_File_ID cascade=save,merge"},
        {"TIBF_ToDo", "FBacklink", "ref TIBF_File lazy join=IBF_ToDo_Backlink_ID cascade=save,merge"},
        {"TIBF_TimeRecord", "FBacklink",
         "ref TIBF_UserExtension lazy join=IBF_TimeRecord_Backlink_ID cascade=save,merge"},
    };
    // Keys are "class.field", because FFile and FBacklink each occur in two classes and a bare
    // field name would excuse the wrong one.
    std::set<QString> listed;
    for (const Row& r : rows) {
        const meta::FieldInfo* f = InfoClass(r.cls).FindField(QString::fromUtf8(r.field));
        ASSERT_NE(f, nullptr) << r.cls << "." << r.field;
        EXPECT_EQ(entitytest::AssociationText(*f).toStdString(), r.text) << r.cls << "." << r.field;
        listed.insert(QString::fromUtf8(r.cls) + u'.' + QString::fromUtf8(r.field));
    }
    // No other member of these classes refers to an entity.
    for (const InfoClassRow& c : kClasses) {
        for (const meta::FieldInfo* f : InfoClass(c.name).OwnFields()) {
            // Fields with a row were compared above. Any other field must give an empty text, so a
            // new reference fails here until it gets its row.
            if (listed.count(QString::fromUtf8(c.name) + u'.' + f->Name())) continue;
            EXPECT_EQ(entitytest::AssociationText(*f).toStdString(), "") << c.name << "." << f->Name().toStdString();
        }
    }
    // The mapped-by members exist on the child with the owner's class.
    const meta::FieldInfo* back = InfoClass("TIBF_TieredCost").FindField(u"FUtility");
    ASSERT_NE(back, nullptr);
    // Comparing addresses shows that the field is declared in TIBF_TieredCost itself and not
    // inherited from its parent class.
    EXPECT_EQ(back->Parent(), &InfoClass("TIBF_TieredCost"));
}

// ---- setters ----------------------------------------------------------------------------

// The members whose setters report nothing (silent ones and the Boolean slot banks
// written directly); every other writable property reports, lists are read-only.
using entitytest::SetterRow;

// An empty list means that every writable property of the class reports its change. The three
// information entities differ: SExpressions are silent for client and project but report for
// building, and SUnlimited_1 is silent for project alone. Changing a setter from silent to
// reporting, or back, needs a change in its row.
const std::vector<SetterRow>& InfoSetters() {
    static const std::vector<SetterRow> rows = {
        {"TIBF_ClientInfo", Expand({"Notes", "SExpressions{1..5}", "B{1..30}"})},
        {"TIBF_BuildingInfo", Expand({"Notes", "B{1..50}"})},
        {"TIBF_ProjectInfo", Expand({"Notes", "SUnlimited_1", "SExpressions{1..5}", "B{1..30}"})},
        {"TIBF_Utility", {}},
        {"TIBF_TieredCost", {}},
        {"TIBF_OperatingSchedule", {}},
        {"TIBF_ToDo", Expand({"IsAuditStep", "AuditStepDetailText", "AuditStepScript", "AuditStepTitle",
                              "AuditStepStateData", "AuditStepHTMLText"})},
        {"TIBF_TimeRecord", Expand({"SyncDate", "Source", "UsageTime", "Backlink"})},
    };
    return rows;
}

TEST_F(InfoEntitiesTest, SettersReportTheirOwnNameOrStaySilent) {
    entitytest::ExpectSetterKinds(InfoSetters());
}

TEST_F(InfoEntitiesTest, UtilitySettersCompareWithTheirOwnMember) {
    FakeApplication app;
    // The scope is declared after the application, so it ends first and the application outlives
    // its use by the setters.
    ApplicationScope scope(&app);
    TIBF_Utility utility;
    utility.SetUnitCost(5.0);
    // The first setter has already marked the application as modified. Without this reset the
    // check below would pass whatever SetUnitCostPeak does.
    app.isModified = false;
    // UnitCost already holds 5: UnitCostPeak still changes from null.
    utility.SetUnitCostPeak(5.0);
    EXPECT_TRUE(app.isModified);
    EXPECT_EQ(utility.UnitCostPeak(), rtl::Nullable<double>(5.0));
    EXPECT_EQ(utility.UnitCost(), rtl::Nullable<double>(5.0));
    app.isModified = false;
    // Writing 5 over 5 is no change, so the flag has to stay false.
    utility.SetUnitCostPeak(5.0);
    EXPECT_FALSE(app.isModified);

    // JSONData is kept in the field FJSONDatd (column JSONDATD) and reports "JSONData".
    const meta::ClassInfo& c = InfoClass("TIBF_Utility");
    const meta::PropertyInfo* json = c.FindProperty(u"JSONData");
    ASSERT_NE(json, nullptr);
    ASSERT_NE(json->Field(), nullptr);
    EXPECT_EQ(json->Field()->Name(), QStringLiteral("FJSONDatd"));
    EXPECT_EQ(orm::ColumnName(*json->Field()), QStringLiteral("JSONDATD"));
    // A field under the property's own name would be a second member with a second column, so its
    // absence is checked as well.
    EXPECT_EQ(c.FindField(u"FJSONData"), nullptr);
    // The value is written through the setter and read back through the field, which shows that
    // the property and the oddly named field share one member.
    utility.SetJSONData(QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(json->Field()->GetValue(&utility).AsString(), QStringLiteral("{\"a\":1}"));
}

// ---- attributes ---------------------------------------------------------------------------

struct AttributeRow {
    const char* cls;
    const char* property;
    // All attributes as one text, compared whole, so the parts must stand in a fixed order:
    // display, detail, list, group, required, valuelist, size. An empty text expects no
    // attributes.
    const char* text;
};

// For the classes whose names do not end in "Info", every property needs a row, even one without
// attributes such as JSONData. For the information entities only the members particular to a class
// are listed; InfoMemberAttributes answers for the others.
const AttributeRow kAttributes[] = {
    {"TIBF_ClientInfo", "PhoneBusiness", "display=\"Business Phone\" detail list size=100"},
    {"TIBF_ClientInfo", "MailingCity", "display=\"Mailing City\" detail size=100"},
    {"TIBF_ClientInfo", "PhoneCell", "display=\"Cell Phone\" detail list size=100"},
    {"TIBF_ClientInfo", "PreferredName", "display=\"Preferred Name\" detail list size=100"},
    {"TIBF_ClientInfo", "MailingSuiteOrUnit", "display=\"Mailing Suite or Unit\" detail size=100"},
    {"TIBF_ClientInfo", "MailingState", "display=\"Mailing State\" detail size=100"},
    {"TIBF_ClientInfo", "Title", "display=\"Title\" detail size=100"},
    {"TIBF_ClientInfo", "SuiteOrUnit", "display=\"Suite or Unit\" detail size=100"},
    {"TIBF_ClientInfo", "EmailPrimary", "display=\"Primary Email\" detail list size=100"},
    {"TIBF_ClientInfo", "State", "display=\"State\" detail size=100"},
    {"TIBF_ClientInfo", "Company", "display=\"Company\" detail list size=100"},
    {"TIBF_ClientInfo", "MailingSameAsProperty", "display=\"Mailing Same As Property\" detail"},
    {"TIBF_ClientInfo", "City", "display=\"City\" detail size=100"},
    {"TIBF_ClientInfo", "StreetAddress2", "display=\"Street Address 2\" detail size=200"},
    {"TIBF_ClientInfo", "Zip", "display=\"Zip\" detail size=100"},
    {"TIBF_ClientInfo", "FirstName", "display=\"First Name\" detail list size=100"},
    {"TIBF_ClientInfo", "LastName", "display=\"Last Name\" detail list size=100"},
    {"TIBF_ClientInfo", "PhoneHome", "display=\"Home Phone\" detail size=100"},
    {"TIBF_ClientInfo", "EmailSecondary", "display=\"Secondary Email\" detail size=100"},
    {"TIBF_ClientInfo", "StreetAddress1", "display=\"Street Address 1\" detail size=200"},
    {"TIBF_ClientInfo", "MailingStreetAddress1", "display=\"Mailing Street Address 1\" detail size=200"},
    {"TIBF_ClientInfo", "WebAddress", "display=\"Web Address\" detail size=200"},
    {"TIBF_ClientInfo", "MailingStreetAddress2", "display=\"Mailing Street Address 2\" detail size=100"},
    {"TIBF_ClientInfo", "MailingZip", "display=\"Mailing Zip\" detail size=100"},
    {"TIBF_ClientInfo", "PhoneFax", "display=\"Fax\" detail list size=100"},
    {"TIBF_BuildingInfo", "FacilityLabel", "display=\"Facility Label\" detail list group=\"General\" size=100"},
    {"TIBF_BuildingInfo", "ProposedPowerDensity", "display=\"Proposed Power Density\""},
    {"TIBF_BuildingInfo", "TotalArea", "display=\"Total Area\" detail list group=\"General\""},
    {"TIBF_BuildingInfo", "BuildingType",
     "display=\"Building Type\" detail list group=\"General\" valuelist=\"IBF_VL_BuildingType\"+manual size=100"},
    {"TIBF_BuildingInfo", "YearBuilt", "display=\"Year Built\" detail list group=\"General\""},
    {"TIBF_BuildingInfo", "BuildingStatus",
     "display=\"Building Status\" detail list group=\"General\" valuelist=\"IBF_VL_BuildingStatus\"+manual size=100"},
    {"TIBF_Utility", "Cost", "display=\"Cost\" detail list"},
    {"TIBF_Utility", "_File", "display=\"File\""},
    {"TIBF_Utility", "Usage", "display=\"Usage\" detail list"},
    {"TIBF_Utility", "TieredCosts", "display=\"Tiered Costs\" detail group=\"General\""},
    {"TIBF_Utility", "Name", "display=\"Name\" detail list group=\"General\" required"},
    {"TIBF_Utility", "FuelType", "display=\"Fuel Type\" detail list group=\"General\" required valuelist=\"IBF_FuelType\""},
    {"TIBF_Utility", "UsagePeak", "display=\"Usage Peak\" detail list"},
    {"TIBF_Utility", "CostPeak", "display=\"Cost Peak\" detail list"},
    {"TIBF_Utility", "AccountNumber", "display=\"Account Number\" detail list group=\"General\""},
    {"TIBF_Utility", "JSONData", ""},
    {"TIBF_Utility", "UnitCost", ""},
    {"TIBF_Utility", "UnitCostPeak", ""},
    {"TIBF_Utility", "FuelUnit", ""},
    {"TIBF_TieredCost", "CostPerUnit", "display=\"Cost per unit\" detail list group=\"General\" required"},
    {"TIBF_TieredCost", "MaxUnit", "display=\"Max Units\" detail list group=\"General\" required"},
    {"TIBF_TieredCost", "Name", "display=\"Name\" detail list group=\"General\" required"},
    {"TIBF_TieredCost", "Utility", "display=\"Backlink\""},
    {"TIBF_OperatingSchedule", "Name", "display=\"Name\" detail list group=\"General\" required"},
    {"TIBF_OperatingSchedule", "_File", "display=\"Backlink\""},
    {"TIBF_OperatingSchedule", "HoursPerYear", "display=\"Hours Per Year\" detail list group=\"General\""},
    {"TIBF_OperatingSchedule", "HoursPerYearInPeak",
     "display=\"Hours Per Year in peak demand\" detail list group=\"General\""},
    {"TIBF_ToDo", "Completed", "display=\"Completed\" detail list"},
    {"TIBF_ToDo", "Backlink", "display=\"Backlink\""},
    {"TIBF_ToDo", "Task", "display=\"Task\" detail list size=300"},
    {"TIBF_ToDo", "IsAuditStep", ""},
    {"TIBF_ToDo", "AuditStepDetailText", ""},
    {"TIBF_ToDo", "AuditStepScript", ""},
    {"TIBF_ToDo", "AuditStepTitle", ""},
    {"TIBF_ToDo", "AuditStepStateData", ""},
    {"TIBF_ToDo", "AuditStepHTMLText", ""},
    {"TIBF_TimeRecord", "SyncDate", "display=\"Sync Date\" detail list group=\"General\""},
    {"TIBF_TimeRecord", "Source", "display=\"Source\" detail list group=\"General\""},
    {"TIBF_TimeRecord", "UsageTime", "display=\"Usage Time\" detail list group=\"General\""},
    {"TIBF_TimeRecord", "Backlink", "display=\"Backlink\""},
};

// The attributes of a slot or of a member common to the three information entities.
QString InfoMemberAttributes(const QString& name) {
    // The negated words are part of the expected text; they differ from leaving the words out, as
    // the row of ProposedPowerDensity does.
    if (name == QStringLiteral("ClassIdentifier")) return QStringLiteral("display=\"Class Identifier\" !detail !list");
    if (name == QStringLiteral("DynamicVisibility") || name == QStringLiteral("Notes")) return QStringLiteral("nohash");
    if (name.startsWith(QStringLiteral("S100_"))) return QStringLiteral("size=100");
    if (name == QStringLiteral("S8000_1")) return QStringLiteral("size=8000");
    // A name not known here also ends on this line, so a new member of an information entity that
    // carries attributes fails until it is listed in kAttributes or handled above.
    return QString();  // SUnlimited_1, F, I, B and SExpressions carry none
}

TEST_F(InfoEntitiesTest, PropertiesCarryTheTablesAttributes) {
    // Remembers which properties had a row, so that the second loop looks only at the rest.
    std::set<QString> checked;
    for (const AttributeRow& row : kAttributes) {
        const meta::PropertyInfo* p = InfoClass(row.cls).FindProperty(QString::fromUtf8(row.property));
        ASSERT_NE(p, nullptr) << row.cls << "." << row.property;
        EXPECT_EQ(entitytest::AttributeText(*p).toStdString(), row.text) << row.cls << "." << row.property;
        checked.insert(QString::fromUtf8(row.cls) + u'.' + QString::fromUtf8(row.property));
    }
    // Every other property is a common member or a slot of the information entities.
    for (const InfoClassRow& c : kClasses) {
        const bool info = QByteArray(c.name).endsWith("Info");
        for (const meta::PropertyInfo* p : InfoClass(c.name).OwnProperties()) {
            if (checked.count(QString::fromUtf8(c.name) + u'.' + p->Name())) continue;
            // This is an expectation and not an assertion, so one run reports every property
            // without a row.
            EXPECT_TRUE(info) << c.name << "." << p->Name().toStdString() << " is not in the table";
            EXPECT_EQ(entitytest::AttributeText(*p).toStdString(), InfoMemberAttributes(p->Name()).toStdString())
                << c.name << "." << p->Name().toStdString();
        }
    }
}

TEST_F(InfoEntitiesTest, NewObjectsHoldEmptyListsAndNoValues) {
    for (const InfoClassRow& row : kClasses) {
        // The names of members that hold something are compared with an empty list, so a failure
        // prints the offending members and not just a false condition.
        EXPECT_EQ(Std(entitytest::NonEmptyMembersOfNewObject(InfoClass(row.name))), std::vector<std::string>()) << row.name;
    }
    TIBF_Utility utility;
    ASSERT_NE(utility.TieredCosts(), nullptr);
    EXPECT_EQ(utility.TieredCosts(), utility.TieredCosts());  // the same container on every read
}

TEST_F(InfoEntitiesTest, TimeRecordSourceIsStoredAsItsOrdinal) {
    const meta::TypeInfo* t = meta::Registry::Instance().FindType(u"PortalKF.BuildingFoundation.TEnumTimeRecordSource");
    ASSERT_NE(t, nullptr);
    // The order of the names fixes the ordinals, TAVO 0 and Portal 1. As the mapping stores the
    // number, putting a name in front or swapping the two would change the meaning of rows already
    // stored.
    EXPECT_EQ(t->EnumNames(), (QStringList{QStringLiteral("TAVO"), QStringLiteral("Portal")}));
    const auto* mapping = t->GetAttribute<orm::EnumerationAttribute>();
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->mapping, orm::EnumMappingType::Integer);
    TIBF_TimeRecord record;
    // Portal is used because its ordinal 1 cannot be confused with a member left at zero.
    record.SetSource(TEnumTimeRecordSource::Portal);
    EXPECT_EQ(InfoClass("TIBF_TimeRecord").FindField(u"FSource")->GetValue(&record).AsOrdinal(), 1);
    EXPECT_EQ(InfoClass("TIBF_TimeRecord").FindField(u"FUsageTime")->FieldType()->Kind(), meta::TypeKind::Time);
}

// ---- in the store ---------------------------------------------------------------------------

TEST_F(InfoEntitiesTest, UtilityKeepsItsTieredCostsAndItsJsonDataInTheStore) {
    testsupport::TempStore store;
    auto* utility = new TIBF_Utility();
    utility->SetName(QStringLiteral("Gas account"));
    utility->SetJSONData(QStringLiteral("{\"tariff\":\"A\"}"));
    for (int i = 0; i < 3; ++i) {
        auto* cost = new TIBF_TieredCost();
        cost->SetName(QStringLiteral("tier %1").arg(i));
        cost->SetMaxUnit(100.0 * (i + 1));
        // Both sides are linked by hand. The reference holds the join column, since the list is
        // mapped by FUtility, and adding the cost to the list puts it where the save of the
        // utility cascades.
        cost->SetUtility(utility);
        utility->TieredCosts()->Add(cost);
    }
    store.manager->Save(utility);
    const rtl::TGUID id = utility->ID;
    // Only the utility was passed to Save, so the three rows show that the cascade reached its
    // tiered costs.
    EXPECT_EQ(store.Count(QStringLiteral("IBF_TIERED_COST")), 3);
    // Plain SQL bypasses the mapping and shows that the text really lies in the column JSONDATD.
    EXPECT_EQ(store.Sql(QStringLiteral("SELECT JSONDATD FROM IBF_UTILITY")), QStringLiteral("{\"tariff\":\"A\"}"));

    // The first manager still knows the objects it saved. A second one has to read them from the
    // database, so the checks below see stored values.
    auto manager = store.NewManager();
    auto* loaded = manager->Find<TIBF_Utility>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->JSONData(), rtl::Nullable<QString>(QStringLiteral("{\"tariff\":\"A\"}")));
    ASSERT_EQ(loaded->TieredCosts()->Count(), 3);
    // The reference leads back to the very object that was loaded, not to a second copy of the
    // same row.
    EXPECT_EQ(loaded->TieredCosts()->GetItem(2)->Utility(), loaded);

    // Removing a tiered cost leaves its utility; removing the utility removes the others.
    TIBF_TieredCost* first = loaded->TieredCosts()->GetItem(0);
    // The cost leaves the list before the manager removes it, so that the later cascade from the
    // utility does not meet an object already removed. The pointer is fetched first because the
    // list no longer gives it afterwards.
    loaded->TieredCosts()->Remove(first);
    manager->Remove(first);
    EXPECT_EQ(store.Count(QStringLiteral("IBF_UTILITY")), 1);
    // One of three tiers is gone. The utility stays, as the reference to it does not cascade
    // removal.
    EXPECT_EQ(store.Count(QStringLiteral("IBF_TIERED_COST")), 2);
    // The list cascades removal, so this one call also deletes the two tiers that are left.
    manager->Remove(loaded);
    EXPECT_EQ(store.Count(QStringLiteral("IBF_UTILITY")), 0);
    EXPECT_EQ(store.Count(QStringLiteral("IBF_TIERED_COST")), 0);
}

TEST_F(InfoEntitiesTest, SlotsAndEnumerationsRoundTripThroughTheStore) {
    testsupport::TempStore store;
    auto* building = new TIBF_BuildingInfo();
    const QString longText(20000, QLatin1Char('x'));  // declared 100 wide, never cut
    // The last slot of each bank is used, S100_50, F70, I20, B50 and SExpressions5, because a bank
    // declared or mapped one slot short would show there first.
    building->SetS100_50(longText);
    building->SetF70(1.25);
    building->SetI20(-3);
    building->SetB50(false);  // written directly, stored all the same
    building->SetSExpressions5(QStringLiteral("{}"));
    auto* record = new TIBF_TimeRecord();
    record->SetSource(TEnumTimeRecordSource::Portal);
    record->SetUsageTime(0.5);
    store.manager->Save(building);
    store.manager->Save(record);
    // The helper gives the result as text, so Portal's ordinal 1 is compared as "1".
    EXPECT_EQ(store.Sql(QStringLiteral("SELECT SOURCE FROM IBF_TIME_RECORD")), QStringLiteral("1"));
    EXPECT_EQ(store.Sql(QStringLiteral("SELECT length(S100_50) FROM IBF_BUILDING_INFO")), QStringLiteral("20000"));
    // B49 was not set while its neighbour B50 was set to false: a slot without a value must be
    // stored as null and stay distinct from false.
    EXPECT_EQ(store.Sql(QStringLiteral("SELECT B49 IS NULL FROM IBF_BUILDING_INFO")), QStringLiteral("1"));

    auto manager = store.NewManager();
    auto* b = manager->Find<TIBF_BuildingInfo>(building->ID);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->S100_50(), rtl::Nullable<QString>(longText));
    EXPECT_EQ(b->F70(), rtl::Nullable<double>(1.25));
    EXPECT_EQ(b->I20(), rtl::Nullable<int32_t>(-3));
    EXPECT_EQ(b->B50(), rtl::Nullable<bool>(false));
    EXPECT_FALSE(b->B49().HasValue());
    EXPECT_EQ(b->SExpressions5(), rtl::Nullable<QString>(QStringLiteral("{}")));
    auto* r = manager->Find<TIBF_TimeRecord>(record->ID);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Source(), TEnumTimeRecordSource::Portal);
    // Both 0.5 and the 1.25 above are exact in binary, so they can be compared for equality
    // without a tolerance.
    EXPECT_EQ(r->UsageTime(), 0.5);
}

// ---- operations -----------------------------------------------------------------------------

TEST_F(InfoEntitiesTest, ClassIdentifierFallsBackToTheBuiltInMappings) {
    struct Case {
        const char* label;
        rtl::Nullable<QString> identifier;
        const char* client;
        const char* building;
        const char* project;
    };
    // The second case holds an empty text, the first holds no value, and both fall back. Client
    // and building have a built-in mapping name, while project has none and gives an empty text. A
    // single blank is not trimmed, so it counts as set and comes back unchanged.
    const Case cases[] = {
        {"null", rtl::Nullable<QString>(), "DefaultClientInfoMapping", "DefaultBuildingInfoMapping", ""},
        {"empty", QString(), "DefaultClientInfoMapping", "DefaultBuildingInfoMapping", ""},
        {"set", QStringLiteral("Lighting"), "Lighting", "Lighting", "Lighting"},
        {"blank is a text", QStringLiteral(" "), " ", " ", " "},
    };
    for (const Case& c : cases) {
        TIBF_ClientInfo client;
        TIBF_BuildingInfo building;
        TIBF_ProjectInfo project;
        client.SetClassIdentifier(c.identifier);
        building.SetClassIdentifier(c.identifier);
        project.SetClassIdentifier(c.identifier);
        EXPECT_EQ(client.GetClassIdentifier(), QString::fromUtf8(c.client)) << c.label;
        EXPECT_EQ(building.GetClassIdentifier(), QString::fromUtf8(c.building)) << c.label;
        EXPECT_EQ(project.GetClassIdentifier(), QString::fromUtf8(c.project)) << c.label;
        // Called through the base class, as the expression engine does.
        const TBOBaseObject& base = client;
        // The reference has the base type, so this check also fails if the call stops being
        // dispatched to the client's own version.
        EXPECT_EQ(base.GetClassIdentifier(), QString::fromUtf8(c.client)) << c.label;
    }
}

TEST_F(InfoEntitiesTest, SExpressionsAreTheNonEmptyDocumentsInSlotOrder) {
    struct Case {
        const char* label;
        // Slot numbers from 1 to 5 with their values, in the order in which the test writes them.
        std::vector<std::pair<int, rtl::Nullable<QString>>> slots;
        QStringList expected;
    };
    // In the "slot order" case slot 5 is written before slot 2, yet the result is "b", "e": the
    // slot number decides, not the order of writing. The empty slot 3 is left out and leaves no
    // gap in the list.
    const Case cases[] = {
        {"none", {}, {}},
        {"null and empty left out", {{1, rtl::Nullable<QString>()}, {2, QString()}}, {}},
        {"slot order", {{5, QStringLiteral("e")}, {2, QStringLiteral("b")}, {3, QString()}},
         {QStringLiteral("b"), QStringLiteral("e")}},
        {"all", {{1, QStringLiteral("1")}, {2, QStringLiteral("2")}, {3, QStringLiteral("3")},
                 {4, QStringLiteral("4")}, {5, QStringLiteral("5")}},
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}},
    };
    for (const Case& c : cases) {
        // New entities for each case, so slots filled by the case before cannot leak into the next
        // result.
        TIBF_ClientInfo client;
        TIBF_BuildingInfo building;
        TIBF_ProjectInfo project;
        // The casts give the three pointers one common type, without which the list in braces
        // could not be deduced.
        for (TBOBaseObject* obj : {static_cast<TBOBaseObject*>(&client), static_cast<TBOBaseObject*>(&building),
                                   static_cast<TBOBaseObject*>(&project)}) {
            // The pointer has the base type, but the slots belong to the derived classes, so the
            // lookup needs the object's actual class.
            const meta::ClassInfo* cls = meta::ClassOf(obj);
            for (const auto& [n, value] : c.slots) {
                // The slot number is known only at run time, so the property is found by its built
                // name, for example "SExpressions5", and set through the registry.
                cls->FindProperty(QStringLiteral("SExpressions%1").arg(n))->SetValue(obj, meta::TValue(value));
            }
            EXPECT_EQ(Std(obj->GetSExpressions()), Std(c.expected)) << c.label << " " << cls->Name().toStdString();
        }
    }
}

TEST_F(InfoEntitiesTest, DynamicVisibilitiesAreKeptAsDocumentText) {
    FakeApplication app;
    ApplicationScope scope(&app);
    TIBF_ClientInfo client;
    TIBF_BuildingInfo building;
    TIBF_ProjectInfo project;
    for (TBOBaseObject* obj : {static_cast<TBOBaseObject*>(&client), static_cast<TBOBaseObject*>(&building),
                               static_cast<TBOBaseObject*>(&project)}) {
        const meta::ClassInfo* cls = meta::ClassOf(obj);
        SCOPED_TRACE(cls->Name().toStdString());
        const meta::PropertyInfo* text = cls->FindProperty(u"DynamicVisibility");
        struct Case {
            rtl::Nullable<QString> stored;
            int entries;
        };
        const Case cases[] = {{rtl::Nullable<QString>(), 0},
                              {QString(), 0},
                              {QStringLiteral("{\"items\":[{\"mappedPropertyName\":\"watts\"}]}"), 1}};
        for (const Case& c : cases) {
            text->SetValue(obj, meta::TValue(c.stored));
            // The document returned belongs to the caller; the unique_ptr frees it at the end of
            // each round.
            std::unique_ptr<JSONDynamicVisibilities> document(obj->GetDynamicVisibilities());
            ASSERT_NE(document, nullptr);
            EXPECT_EQ(document->items.Count(), c.entries);
        }

        // Setting goes through the reporting setter; none stores an empty, non-null text.
        app.isModified = false;
        JSONDynamicVisibilities document;
        document.AddOrModifyColor(QStringLiteral("Watts"), 0xFF00FF00u);
        obj->SetDynamicVisibilities(&document);
        // The name is lowered to "watts", visibility defaults to true since only a colour was set,
        // and 0xFF00FF00 is written as the decimal 4278255360.
        EXPECT_EQ(text->GetValue(obj).AsString(),
                  QStringLiteral("{\"items\":[{\"mappedPropertyName\":\"watts\",\"isVisible\":true,"
                                 "\"backgroundColor\":4278255360}]}"));
        EXPECT_TRUE(app.isModified);
        // The text is set to null first, so the empty text found below can only come from the call
        // with a null document.
        text->SetValue(obj, meta::TValue::Null());
        obj->SetDynamicVisibilities(nullptr);
        // Reading as a nullable keeps null and empty text apart, which the two checks below depend
        // on.
        const rtl::Nullable<QString> stored = text->Field()->GetValue(obj).AsNullable<QString>();
        ASSERT_TRUE(stored.HasValue());
        EXPECT_EQ(stored.Value(), QString());
    }
}

// This test needs no fixture, as it works on a plain array and looks nothing up in the registry.
TEST(FuelConsumptionTest, PairsOfTheSixEnergyTypesStartAtZero) {
    TFuelConsumptionKeyValuePairs pairs = CreateFuelConsumptionKeyValuePairs();
    const struct {
        TFuelConsumptionKeyValuePairIndex index;
        const char* energyType;
    } expected[] = {{idxElectricity, "Electricity"}, {idxGas, "Gas"},         {idxOil, "Oil"},
                    {idxWater, "Water"},             {idxPropane, "Propane"}, {idxOther, "Other"}};
    // The size is asserted before the loop, because each index from 0 to 5 is then used to access
    // the array.
    ASSERT_EQ(pairs.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // The enumerators serve as array indexes, so their values must run from 0 without gaps in
        // the order listed.
        EXPECT_EQ(int(expected[i].index), i);
        EXPECT_EQ(pairs[expected[i].index].energyType, QString::fromUtf8(expected[i].energyType));
        EXPECT_EQ(pairs[expected[i].index].value, 0.0);
    }
    // Every call gives a fresh array.
    pairs[idxGas].value = 12.5;
    pairs[idxOther].energyType = QStringLiteral("changed");
    const TFuelConsumptionKeyValuePairs next = CreateFuelConsumptionKeyValuePairs();
    EXPECT_EQ(next[idxGas].value, 0.0);
    EXPECT_EQ(next[idxOther].energyType, QStringLiteral("Other"));
}

}  // namespace
