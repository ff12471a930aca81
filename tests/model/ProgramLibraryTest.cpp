// Programs, the class-mapping and value-list libraries, the user links of a file, the
// library download state, organisation counters and the user and organisation
// extensions: classes, tables and columns, associations, setters and attributes as
// the registry shows them.

#include "model/BusinessObjectAttributes.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/ReflectionHelpers.h"
#include "platform/meta/Registry.h"
#include "platform/orm/MappingAttributes.h"
#include "tests/model/support/EntityTranscript.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

#include <set>

using entitytest::Expand;
using entitytest::Std;

namespace {

// Returns a reference to the registry's own object rather than a copy, so the tests below may
// compare classes by address, as in `id->Parent()` against `&c`.
const meta::ClassInfo& LibraryClass(const char* name) { return entitytest::ClassNamed(name); }

// SetUp runs before each test, so RegisterModelTypes is called many times in one process and has
// to tolerate repeated calls. The tests look classes up by name and therefore depend on this
// registration having happened.
class LibraryEntitiesTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelTypes(); }
};

// ---- classes and tables -------------------------------------------------------------

struct LibraryClassRow {
    // Class name without its unit. The first test puts "PortalKF.BuildingFoundation." in front of
    // it to get the qualified name, and cuts the leading T to get the identifier column.
    const char* name;
    // Direct parent class. Its value also decides which identifier rules apply to the row, see
    // IsExtension.
    const char* parent;
    const char* table;
    const char* displayName;  // null: none
    // An empty string is not the same as null here: the two user link rows use "" to demand that
    // the attribute is present with an empty text, while null demands that the attribute is
    // absent.
    const char* groupOrder;   // null: none
};

// Besides the class test, this table drives the completeness sweeps over associations and
// attributes and the check of new objects. A class added here is therefore also held to the
// association and attribute tables further down, and any association or attribute it has needs a
// row there.
const LibraryClassRow kClasses[] = {
    {"TIBF_Program", "TBOBaseObject", "IBF_PROGRAM", "Program", "General"},
    {"TIBF_AreaItemClassMappingModule", "TBOBaseObject", "IBF_AREA_ITEM_CLASS_MAPPING_MODULE", nullptr, nullptr},
    {"TIBF_AreaItemClassMapping", "TBOBaseObject", "IBF_AREA_ITEM_CLASS_MAPPING", nullptr, nullptr},
    {"TIBF_MappingProperty", "TBOBaseObject", "IBF_MAPPING_PROPERTY", nullptr, nullptr},
    {"TIBF_ValueListMapping", "TBOBaseObject", "IBF_VALUE_LIST_MAPPING", nullptr, nullptr},
    {"TIBF_ValueList", "TBOBaseObject", "IBF_VALUE_LIST", nullptr, nullptr},
    {"TIBF_UserLinkAssignedToUsers", "TBOBaseObject", "IBF_USER_LINK_ASSIGNED_TO_USERS", "Link User", ""},
    {"TIBF_UserLinkVisibleToUsers", "TBOBaseObject", "IBF_USER_LINK_VISIBLE_TO_USERS", "Link User", ""},
    {"TIBF_LibrarySyncClassState", "TBOBaseObject", "IBF_LIBRARY_SYNC_CLASS_STATE", "Library Sync State", "General"},
    {"TIBF_LibrarySyncUserState", "TBOBaseObject", "IBF_LIBRARY_SYNC_USER_STATE", "Library Sync User State",
     "General"},
    {"TIBF_OrganizationStateStore", "TBOBaseObject", "IBF_ORGANIZATION_STATE_STORE", "Organization State Store",
     nullptr},
    {"TIBF_UserExtension", "TIKF_UserExtension", "IBF_USER_EXTENSION", "User Extension", "General"},
    {"TIBF_OrganizationExtensionForBuildings", "TIKF_OrganizationExtension",
     "IBF_ORGANIZATION_EXTENSION_FOR_BUILDINGS", "Organization Extension Building", nullptr},
};

// Wrapping the parent in QByteArray makes the comparison one of text; comparing the two char
// pointers directly would compare addresses. Any parent other than TBOBaseObject counts as an
// extension, which holds for the last two rows of kClasses.
bool IsExtension(const LibraryClassRow& row) { return QByteArray(row.parent) != "TBOBaseObject"; }

TEST_F(LibraryEntitiesTest, ClassesAreEntitiesWithTheirTablesAndDisplayAttributes) {
    for (const LibraryClassRow& row : kClasses) {
        // Adds the class name to every failure message inside the loop. The ASSERT checks below
        // leave the whole test, so after one of them fails the remaining rows are not examined.
        SCOPED_TRACE(row.name);
        const meta::ClassInfo& c = LibraryClass(row.name);
        EXPECT_EQ(c.QualifiedName().toStdString(), std::string("PortalKF.BuildingFoundation.") + row.name);
        ASSERT_NE(c.ParentClass(), nullptr);
        EXPECT_EQ(c.ParentClass()->Name().toStdString(), row.parent);
        EXPECT_TRUE(c.HasAttribute<orm::EntityAttribute>());
        EXPECT_TRUE(c.HasAttribute<orm::AutomappingAttribute>());
        EXPECT_EQ(orm::TableName(c).toStdString(), row.table);
        EXPECT_TRUE(c.CanCreate());

        // Own class attributes only: the parents' display names do not count.
        const auto display = c.GetAttributes<DisplayNameAttribute>();
        // The expected count follows from whether the row's pointer is null. This has to be an
        // ASSERT, because the next lines read element 0 and an empty result would be indexed out
        // of range.
        ASSERT_EQ(display.size(), row.displayName ? 1u : 0u);
        if (row.displayName) {
            EXPECT_EQ(display[0]->name.toStdString(), row.displayName);
        }
        const auto order = c.GetAttributes<DisplayGroupOrderAttribute>();
        ASSERT_EQ(order.size(), row.groupOrder ? 1u : 0u);
        // Tests the pointer, not the text, so the user link rows with "" come in here and have
        // their empty order text compared.
        if (row.groupOrder) {
            EXPECT_EQ(order[0]->order.toStdString(), row.groupOrder);
        }

        // The extensions declare no identifier: they inherit ID and its column.
        const meta::FieldInfo* id = c.FindField(u"ID");
        ASSERT_NE(id, nullptr);
        const auto* column = id->GetAttribute<orm::ColumnAttribute>();
        ASSERT_NE(column, nullptr);
        // `props` is a set of bit flags; the mask picks out Required and leaves other flags
        // unjudged.
        EXPECT_TRUE(column->props & orm::Required);
        if (IsExtension(row)) {
            // The extension itself must not repeat the identifier attribute, and the found field
            // must belong to the parent. Declaring ID a second time would fail both this check and
            // the one on the field's parent.
            EXPECT_FALSE(c.HasAttribute<orm::IdAttribute>());
            EXPECT_EQ(id->Parent(), c.ParentClass());
            // Adding 1 to the pointer skips the leading T. For TIBF_UserExtension the parent is
            // TIKF_UserExtension, which gives IKF_UserExtension_ID: the column keeps the parent's
            // name although it lies in the extension's own table.
            EXPECT_EQ(column->name.toStdString(), std::string(row.parent + 1) + "_ID");
            EXPECT_EQ(c.GetAttribute<orm::InheritanceAttribute>(), nullptr);
        } else {
            const auto* idAttr = c.GetAttribute<orm::IdAttribute>();
            ASSERT_NE(idAttr, nullptr);
            EXPECT_EQ(idAttr->memberName, QStringLiteral("ID"));
            EXPECT_EQ(idAttr->generator, orm::IdGenerator::Guid);
            EXPECT_EQ(id->Parent(), &c);
            // The same rule applied to the class's own name: TIBF_Program becomes IBF_Program_ID.
            EXPECT_EQ(column->name.toStdString(), std::string(row.name + 1) + "_ID");
        }
    }
}

TEST_F(LibraryEntitiesTest, TheUserExtensionIsTheAnchor) {
    // Test packages may register anchors of their own (and the lookup takes the last one), so
    // the model's anchor is checked among the model's own entity classes.
    std::vector<QString> anchors;
    for (const meta::ClassInfo* cls : meta::Registry::Instance().Classes()) {
        // The unit name's ending is what separates classes registered by test packages from the
        // model's own. A model class placed in a unit ending in ".Units" would be skipped here and
        // its anchor attribute would go unnoticed.
        if (cls->UnitName().endsWith(QStringLiteral(".Units"))) continue;
        if (meta::HasAttribute<AnchorAttribute>(cls->AllAttributes()) &&
            meta::HasAttribute<orm::EntityAttribute>(cls->AllAttributes()))
            anchors.push_back(cls->Name());
    }
    // Comparing the whole vector demands exactly one anchor: a second one fails the test just as a
    // missing one does.
    EXPECT_EQ(anchors, std::vector<QString>{QStringLiteral("TIBF_UserExtension")});
    const meta::ClassInfo& ext = LibraryClass("TIBF_UserExtension");
    // Class attributes in order: the mapping's, the anchor, then the display attributes.
    std::vector<std::string> kinds;
    // The attributes are turned into words in registration order, so the comparison below checks
    // order and number together. An attribute of an unexpected kind becomes "other" instead of
    // being dropped, which makes it fail too.
    for (const meta::TCustomAttribute* a : ext.Attributes()) {
        if (dynamic_cast<const orm::EntityAttribute*>(a)) kinds.push_back("Entity");
        else if (dynamic_cast<const orm::AutomappingAttribute*>(a)) kinds.push_back("Automapping");
        else if (dynamic_cast<const AnchorAttribute*>(a)) kinds.push_back("Anchor");
        else if (dynamic_cast<const DisplayNameAttribute*>(a)) kinds.push_back("DisplayName");
        else if (dynamic_cast<const DisplayGroupOrderAttribute*>(a)) kinds.push_back("DisplayGroupOrder");
        else kinds.push_back("other");
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"Entity", "Automapping", "Anchor", "DisplayName", "DisplayGroupOrder"}));
}

// ---- the tables' columns ----------------------------------------------------------------

// The tables of these entities with their columns in field order (own fields, then
// inherited ones), then the link columns that owner lists put into them. The join
// column of the value list's organisation and the link columns of the class mappings
// and mapping properties are named by the store's own rule. A database built from
// the mapping must have exactly these; the two extensions hold their parents' columns
// in their own tables (one table per concrete class).
using entitytest::TableRow;

// Built once, on the first call, and then shared by reference between the mapping test and the
// database test, so a changed column is edited in one place. A list adds nothing to its owner's
// row but a column to the row of its items: the ClassMappings list of
// TIBF_AreaItemClassMappingModule appears as LIST_IBF_AreaItemClassMappingModule_ClassMappings_ID
// at the end of IBF_AREA_ITEM_CLASS_MAPPING. An entry such as "..._{1..5}" stands for five
// numbered columns.
const std::vector<TableRow>& LibrarySchema() {
    static const std::vector<TableRow> schema = {
        {"TIBF_Program", "IBF_PROGRAM",
         Expand({"IBF_Program_ID", "MODULE_PERMISSIONS", "VALUE_LIST_VALUES", "IBF_Program_Owner_ID",
                 "IS_MULTI_FAMILY", "MEASURE_LIBRARY", "TITLE", "VALUE_LIST_OVERRIDE_MANUAL_ENTRIES", "DESCRIPTION",
                 "FUNDING_SOURCES", "REPORTS", "CLASS_IDENTIFIERS", "SIGNABLE_DOCUMENTS",
                 "USE_FUNDING_SOURCE_FILTERING_FOR_EXISTING_ITEMS", "IS_MULTI_INSTALLER_MODE",
                 "USES_RECOMMENDATIONS", "CLIENT_INFO_CLASS_IDFOR_NEW_FILES", "BUILDING_INFO_CLASS_IDFOR_NEW_FILES",
                 "FILTER_COLUMN", "TAX_INSTALLATION", "TAX_MATERIAL", "TAX_INSTALLATION_EXPRESSION",
                 "TAX_MATERIAL_EXPRESSION", "ALLOWED_ACTION_LIST", "PROGRAM_OPTIONS", "ENERGY_SAVING_PARAMETERS",
                 "BUILDING_INFO_FLAGS", "PROGRAM_LOOKUP_TABLES", "IS_HIDE_OPERATING_SCHEDULE_FUNCTIONALITY", "LOGOS",
                 "SEXPRESSIONS_CLIENT_INFO_FOR_NEW_FILES_{1..5}", "SEXPRESSIONS_BUILDING_INFO_FOR_NEW_FILES_{1..5}",
                 "BUILDING_INFO_SCRIPTS", "AUDIT_SCRIPT_ITEMS", "CLIENT_INFO_SCRIPTS", "AREA_ITEM_SCRIPTS",
                 "PROJECT_INFO_SCRIPTS"})},
        {"TIBF_AreaItemClassMappingModule", "IBF_AREA_ITEM_CLASS_MAPPING_MODULE",
         Expand({"IBF_AreaItemClassMappingModule_ID", "MAPPING_MODULE"})},
        {"TIBF_AreaItemClassMapping", "IBF_AREA_ITEM_CLASS_MAPPING",
         Expand({"IBF_AreaItemClassMapping_ID", "DISPLAY_GROUPS", "CLASS_IDENTIFIER", "IS_CONTROL", "TARGET_TYPE",
                 "CONTROLLABLE_CLASS_IDENTIFIERS", "LIST_IBF_AreaItemClassMappingModule_ClassMappings_ID"})},
        {"TIBF_MappingProperty", "IBF_MAPPING_PROPERTY",
         Expand({"IBF_MappingProperty_ID", "ALLOW_MANUAL_VLENTRIES", "Name", "VALUE_LIST_CLASS_TYPE", "DATA_TYPE",
                 "COLUMN_NAME", "DISPLAY_GROUP", "IS_READ_ONLY", "IS_EXCLUDE_FROM_HASH",
                 "LIST_IBF_AreaItemClassMapping_Properties_ID"})},
        {"TIBF_ValueListMapping", "IBF_VALUE_LIST_MAPPING",
         Expand({"IBF_ValueListMapping_ID", "DATA_TYPE", "CLASS_IDENTIFIER", "COLUMN_NAME"})},
        {"TIBF_ValueList", "IBF_VALUE_LIST",
         Expand({"IBF_ValueList_ID", "FLOAT_VALUE", "STRING_VALUE", "INTEGER_VALUE", "CLASS_IDENTIFIER",
                 "IBF_ValueList_Organization_ID"})},
        {"TIBF_UserLinkAssignedToUsers", "IBF_USER_LINK_ASSIGNED_TO_USERS",
         Expand({"IBF_UserLinkAssignedToUsers_ID", "IBF_UserLinkAssignedToUsers_FileBacklink_ID"})},
        {"TIBF_UserLinkVisibleToUsers", "IBF_USER_LINK_VISIBLE_TO_USERS",
         Expand({"IBF_UserLinkVisibleToUsers_ID", "IBF_UserLinkVisibleToUsers_FileBacklink_ID"})},
        {"TIBF_LibrarySyncClassState", "IBF_LIBRARY_SYNC_CLASS_STATE",
         Expand({"IBF_LibrarySyncClassState_ID", "STATE", "CLASS_NAME", "LIST_IBF_LibrarySyncUserState_ClassStates_ID"})},
        {"TIBF_LibrarySyncUserState", "IBF_LIBRARY_SYNC_USER_STATE",
         Expand({"IBF_LibrarySyncUserState_ID", "LAST_SYNC_DATE"})},
        {"TIBF_OrganizationStateStore", "IBF_ORGANIZATION_STATE_STORE",
         Expand({"IBF_OrganizationStateStore_ID", "PROJECT_IDCOUNTER", "FILE_IDCOUNTER",
                 "IBF_OrganizationStateStore_Organization_ID", "IDPREFIX"})},
        {"TIBF_UserExtension", "IBF_USER_EXTENSION",
         Expand({"MOBILE_APP_ID", "MOBILE_DEVICE_NAME", "IBF_UserExtension_SyncUserState_ID", "IKF_UserExtension_ID"})},
        {"TIBF_OrganizationExtensionForBuildings", "IBF_ORGANIZATION_EXTENSION_FOR_BUILDINGS",
         Expand({"BUSINESS_TYPE", "BUSINESS_FUNCTION", "IKF_OrganizationExtension_ID",
                 "IKF_OrganizationExtension_OrganizationLink_ID"})},
    };
    return schema;
}

TEST_F(LibraryEntitiesTest, TablesHaveTheTranscribedColumnsInDeclaredOrder) {
    // Compares the table with the mapping held in memory; the next test compares the same rows
    // with a database built from it, so a difference between the two tests' results points at the
    // step that creates the tables.
    entitytest::ExpectMappedTables(LibrarySchema());
    // The one explicit value column besides the identifiers: the mapping property's name, 500 wide.
    const auto* name = LibraryClass("TIBF_MappingProperty").FindField(u"FName")->GetAttribute<orm::ColumnAttribute>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->name, QStringLiteral("Name"));
    // The width is part of the mapping only. Later tests set and store longer names and expect
    // them back uncut.
    EXPECT_EQ(name->length, 500);
    EXPECT_FALSE(name->props & orm::Required);
    for (const TableRow& row : LibrarySchema()) {
        for (const meta::FieldInfo* f : LibraryClass(row.cls).OwnFields()) {
            // All remaining own fields must have no explicit column attribute, so their column
            // names come from the naming rule alone. The comparison by address works because
            // FindField hands back the registry's field object, the same one that OwnFields lists.
            if (f->Name() == QStringLiteral("ID") || f == LibraryClass("TIBF_MappingProperty").FindField(u"FName")) continue;
            EXPECT_EQ(f->GetAttribute<orm::ColumnAttribute>(), nullptr) << row.cls << "." << f->Name().toStdString();
        }
    }
}

TEST_F(LibraryEntitiesTest, BuiltDatabaseHasExactlyTheTranscribedColumns) {
    entitytest::ExpectBuiltTables(LibrarySchema());
}

// ---- associations -----------------------------------------------------------------------

TEST_F(LibraryEntitiesTest, ReferencesAndListsWithTheirColumnsAndCascades) {
    struct Row {
        const char* cls;
        const char* field;
        // A compact form of the association: "ref" or "list", the target class, lazy or eager
        // loading, then the join column, foreign column or mapped-by field where one is named
        // explicitly, and the cascades. The text is compared as a whole, so the order of its parts
        // matters. The value list's organisation shows no join part, since its column name is
        // derived; the schema table has it as IBF_ValueList_Organization_ID.
        const char* text;
    };
    const Row rows[] = {
        {"TIBF_Program", "FOwner", "ref TIKF_Organization lazy join=IBF_Program_Owner_ID cascade=save,merge"},
        {"TIBF_AreaItemClassMappingModule", "FClassMappings",
         "list TIBF_AreaItemClassMapping lazy cascade=save,merge,remove"},
        {"TIBF_AreaItemClassMapping", "FProperties", "list TIBF_MappingProperty lazy cascade=save,merge,remove"},
        {"TIBF_ValueList", "FOrganization", "ref TIKF_Organization eager cascade=save,merge"},
        {"TIBF_UserLinkAssignedToUsers", "FFileBacklink",
         "ref TIBF_File lazy join=IBF_UserLinkAssignedToUsers_FileBacklink_ID cascade=save,merge"},
        {"TIBF_UserLinkVisibleToUsers", "FFileBacklink",
         "ref TIBF_File lazy join=IBF_UserLinkVisibleToUsers_FileBacklink_ID cascade=save,merge"},
        {"TIBF_LibrarySyncUserState", "FClassStates",
         "list TIBF_LibrarySyncClassState lazy foreign=LIST_IBF_LibrarySyncUserState_ClassStates_ID "
         "cascade=save,merge,remove"},
        {"TIBF_OrganizationStateStore", "FOrganization",
         "ref TIKF_Organization lazy join=IBF_OrganizationStateStore_Organization_ID cascade=save,merge"},
        {"TIBF_UserExtension", "FUsageRecords", "list TIBF_TimeRecord lazy mappedby=FBacklink cascade=save,merge,remove"},
        {"TIBF_UserExtension", "FSyncUserState",
         "ref TIBF_LibrarySyncUserState lazy join=IBF_UserExtension_SyncUserState_ID cascade=save,merge,remove"},
        {"TIBF_UserExtension", "FTransferFiles",
         "list TIBF_File lazy foreign=LIST_IBF_UserExtension_TransferFiles_ID cascade=save,merge,remove"},
        {"TIBF_UserExtension", "FUserRequests", "list TIBF_UserRequest lazy cascade=save,merge,remove"},
    };
    // Collects keys such as "TIBF_Program.FOwner" for the sweep that follows, so that listed
    // fields are not tested again.
    std::set<std::string> listed;
    for (const Row& r : rows) {
        const meta::FieldInfo* f = LibraryClass(r.cls).FindField(QString::fromUtf8(r.field));
        ASSERT_NE(f, nullptr) << r.cls << "." << r.field;
        EXPECT_EQ(entitytest::AssociationText(*f).toStdString(), r.text) << r.cls << "." << r.field;
        listed.insert(std::string(r.cls) + "." + r.field);
    }
    // The reverse check: every own field without a row above must describe itself as no
    // association. A new reference or list in one of these classes fails here until it gets a row.
    for (const LibraryClassRow& c : kClasses) {
        for (const meta::FieldInfo* f : LibraryClass(c.name).OwnFields()) {
            if (listed.count(std::string(c.name) + "." + f->Name().toStdString())) continue;
            EXPECT_EQ(entitytest::AssociationText(*f).toStdString(), "") << c.name << "." << f->Name().toStdString();
        }
    }
    // The mapped-by member of the usage records is the time record's back link to the extension.
    const meta::FieldInfo* back = LibraryClass("TIBF_TimeRecord").FindField(u"FBacklink");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(entitytest::AssociationText(*back).toStdString(),
              "ref TIBF_UserExtension lazy join=IBF_TimeRecord_Backlink_ID cascade=save,merge");
    // The transfer files put their link column into the file's table.
    EXPECT_TRUE(entitytest::MappedColumns(LibraryClass("TIBF_File")).contains(QStringLiteral("LIST_IBF_UserExtension_TransferFiles_ID")));
    // This list names no foreign column in its row above, so the check confirms the derived name:
    // LIST_, the owner without its T, the member without its F, then _ID.
    EXPECT_TRUE(entitytest::MappedColumns(LibraryClass("TIBF_UserRequest"))
                    .contains(QStringLiteral("LIST_IBF_UserExtension_UserRequests_ID")));
}

// ---- setters ----------------------------------------------------------------------------

using entitytest::SetterRow;

// The names listed for a class are setters that store their value without marking the application
// as modified. The next two tests show this by hand for AreaItemScripts and for the value list's
// Organization, while Title, which is not listed, does report.
const std::vector<SetterRow>& LibrarySetters() {
    static const std::vector<SetterRow> rows = {
        {"TIBF_Program", Expand({"SExpressionsClientInfoForNewFiles{1..5}", "SExpressionsBuildingInfoForNewFiles{1..5}",
                                 "BuildingInfoScripts", "AuditScriptItems", "ClientInfoScripts", "AreaItemScripts",
                                 "ProjectInfoScripts"})},
        {"TIBF_AreaItemClassMappingModule", {}},
        {"TIBF_AreaItemClassMapping", {}},
        {"TIBF_MappingProperty", {}},
        {"TIBF_ValueListMapping", {}},
        {"TIBF_ValueList", {QStringLiteral("Organization")}},
        {"TIBF_UserLinkAssignedToUsers", {}},
        {"TIBF_UserLinkVisibleToUsers", {}},
        {"TIBF_LibrarySyncClassState", {QStringLiteral("*")}},
        {"TIBF_LibrarySyncUserState", {QStringLiteral("*")}},
        {"TIBF_OrganizationStateStore", {}},
        {"TIBF_UserExtension", {QStringLiteral("*")}},
        {"TIBF_OrganizationExtensionForBuildings", {QStringLiteral("*")}},
    };
    return rows;
}

TEST_F(LibraryEntitiesTest, SettersReportTheirOwnNameOrStaySilent) {
    entitytest::ExpectSetterKinds(LibrarySetters());
}

TEST_F(LibraryEntitiesTest, ProgramScriptsAreSilentAndTheTitleReports) {
    FakeApplication app;
    // Makes the fake the current application, to which setters report. It is declared after `app`
    // and so destroyed before it, which keeps the scope from outliving the object it points to.
    ApplicationScope scope(&app);
    TIBF_Program program;
    program.SetAreaItemScripts(QStringLiteral("[]"));
    program.SetSExpressionsBuildingInfoForNewFiles3(QStringLiteral("{}"));
    // Has to come before SetTitle, which does report; afterwards the counter could no longer prove
    // that the two script setters were silent.
    EXPECT_EQ(app.markCalls, 0);
    program.SetTitle(QStringLiteral("Residential"));
    EXPECT_TRUE(app.isModified);
    EXPECT_EQ(program.Title(), QStringLiteral("Residential"));
    // The getter returns a nullable value, so the expected text is wrapped to compare both
    // presence and content.
    EXPECT_EQ(program.SExpressionsBuildingInfoForNewFiles3(), rtl::Nullable<QString>(QStringLiteral("{}")));
}

TEST_F(LibraryEntitiesTest, ValueListOrganizationIsStoredWithoutReport) {
    FakeApplication app;
    ApplicationScope scope(&app);
    TIBF_ValueList entry;
    TIKF_Organization organization;
    entry.SetOrganization(&organization);
    EXPECT_EQ(entry.Organization(), &organization);
    // Covers the direct setter only, as the write through reflection comes later.
    EXPECT_EQ(app.markCalls, 0);
    const meta::PropertyInfo* p = LibraryClass("TIBF_ValueList").FindProperty(u"Organization");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsWritable());
    // The cast gives the null a type, so the TValue is made from an object pointer and not from a
    // bare nullptr. The write must clear the reference, which shows that null is accepted on the
    // reflected path too.
    p->SetValue(&entry, meta::TValue(static_cast<rtl::TObject*>(nullptr)));
    EXPECT_EQ(entry.Organization(), nullptr);
}

// ---- attributes ---------------------------------------------------------------------------

struct AttributeRow {
    const char* cls;
    const char* property;
    // The attributes as one line of text, compared exactly: texts in quotes, flags such as detail,
    // list, required or nosync as bare words, and "+manual" after a value list that has that
    // option. The parts have a fixed order.
    const char* text;
};

// Holds just the properties that carry attributes; the test requires every other own property to
// have none. TIBF_ValueListMapping, for example, has no row, so all its properties must be bare.
const AttributeRow kAttributes[] = {
    {"TIBF_Program", "ModulePermissions", "display=\"ModulePermissions\""},
    {"TIBF_Program", "ValueListValues", "display=\"ValueListValues\""},
    {"TIBF_Program", "Owner", "display=\"Owner\" nosync"},
    {"TIBF_Program", "IsMultiFamily", "display=\"Is Multi Family\" detail"},
    {"TIBF_Program", "MeasureLibrary", "display=\"Measure Library\""},
    {"TIBF_Program", "Title", "display=\"Title\" detail list required"},
    {"TIBF_Program", "ValueListOverrideManualEntries", "display=\"Value List Override Manual Entries\" group=\"General\""},
    {"TIBF_Program", "Description", "display=\"Description\" detail list"},
    {"TIBF_Program", "FundingSources", "display=\"Funding Source Library\""},
    {"TIBF_Program", "Reports", "display=\"Reports\""},
    {"TIBF_Program", "ClassIdentifiers", "display=\"ClassIdentifiers\""},
    {"TIBF_Program", "SignableDocuments", "display=\"SignableDocuments\""},
    {"TIBF_Program", "UseFundingSourceFilteringForExistingItems", "display=\"UseFundingSourceFilteringForExistingItems\""},
    {"TIBF_Program", "IsMultiInstallerMode", "display=\"IsMultiInstallerMode\""},
    {"TIBF_Program", "UsesRecommendations", "display=\"UsesRecommendations\""},
    {"TIBF_ValueList", "Organization", "nosync"},
    {"TIBF_UserLinkAssignedToUsers", "FileBacklink", "display=\"File\" detail list"},
    {"TIBF_UserLinkVisibleToUsers", "FileBacklink", "display=\"Backlink\" detail list"},
    {"TIBF_LibrarySyncClassState", "State", "display=\"State\" detail list"},
    {"TIBF_LibrarySyncClassState", "ClassName", "display=\"Class Name\" detail list group=\"General\""},
    {"TIBF_LibrarySyncUserState", "ClassStates", "display=\"Class States\" detail list group=\"General\""},
    {"TIBF_LibrarySyncUserState", "LastSyncDate", "display=\"Last Sync Date\" detail list group=\"General\""},
    {"TIBF_OrganizationStateStore", "ProjectIDCounter", "display=\"Project ID Counter\" detail list"},
    {"TIBF_OrganizationStateStore", "FileIDCounter", "display=\"File ID COunter\" detail list"},
    {"TIBF_OrganizationStateStore", "Organization", "display=\"Organization\" detail list required"},
    {"TIBF_OrganizationStateStore", "IDPrefix", "display=\"ID Prefix\" detail list required"},
    {"TIBF_UserExtension", "MobileAppID", "display=\"Mobile App ID\" nosync"},
    {"TIBF_UserExtension", "UsageRecords", "display=\"Usage Records\" detail list group=\"General\" nosync"},
    {"TIBF_UserExtension", "MobileDeviceName", "display=\"Mobile Device Name\" nosync"},
    {"TIBF_UserExtension", "SyncUserState", "display=\"Sync User State\" detail list group=\"General\" nosync"},
    {"TIBF_UserExtension", "TransferFiles", "display=\"Transfer Files\" detail list portalsyncin portalsyncout"},
    {"TIBF_UserExtension", "UserRequests", "nosync"},
    {"TIBF_OrganizationExtensionForBuildings", "BusinessType",
     "display=\"Business Type\" detail list valuelist=\"IBF_VL_OrganizationBusinessType\"+manual"},
    {"TIBF_OrganizationExtensionForBuildings", "BusinessFunction",
     "display=\"Business Function\" detail list valuelist=\"IBF_VL_OrganizationBusinessFunction\"+manual"},
};

TEST_F(LibraryEntitiesTest, PropertiesCarryTheTablesAttributes) {
    std::set<std::string> checked;
    for (const AttributeRow& row : kAttributes) {
        const meta::PropertyInfo* p = LibraryClass(row.cls).FindProperty(QString::fromUtf8(row.property));
        ASSERT_NE(p, nullptr) << row.cls << "." << row.property;
        // FindProperty could also answer with a property of a parent class. This check makes sure
        // that the class in the row declares it itself, as the sweep below visits own properties
        // only and would never match an inherited key.
        EXPECT_EQ(p->Parent(), &LibraryClass(row.cls)) << row.cls << "." << row.property;
        EXPECT_EQ(entitytest::AttributeText(*p).toStdString(), row.text) << row.cls << "." << row.property;
        checked.insert(std::string(row.cls) + "." + row.property);
    }
    // Every other property carries no attribute at all.
    for (const LibraryClassRow& c : kClasses) {
        for (const meta::PropertyInfo* p : LibraryClass(c.name).OwnProperties()) {
            if (checked.count(std::string(c.name) + "." + p->Name().toStdString())) continue;
            EXPECT_EQ(entitytest::AttributeText(*p).toStdString(), "") << c.name << "." << p->Name().toStdString();
        }
    }
    // Exactly the sync attributes the object-graph writer reads, on the fields.
    int noSync = 0;
    for (const LibraryClassRow& c : kClasses) {
        // HasAttribute yields a bool, which counts as 0 or 1 in the sum. The rows above test
        // properties, whereas this looks at fields, so an attribute put on the property alone
        // passes there and is missing from this count.
        for (const meta::FieldInfo* f : LibraryClass(c.name).OwnFields()) noSync += f->HasAttribute<MobileNoSyncAttribute>();
    }
    // 1 for the program's owner, 1 for the value list's organisation and 5 for the user extension:
    // MobileAppID, UsageRecords, MobileDeviceName, SyncUserState and UserRequests. TransferFiles
    // is left out, as it carries the portal sync attributes instead.
    EXPECT_EQ(noSync, 7);  // FOwner, FOrganization of the value list, five of the user extension
}

TEST_F(LibraryEntitiesTest, NewObjectsHoldEmptyListsAndNoValues) {
    for (const LibraryClassRow& row : kClasses) {
        // The helper returns the members of a fresh object that already hold something. Comparing
        // with an empty vector, not just testing for emptiness, prints the offending names on
        // failure.
        EXPECT_EQ(Std(entitytest::NonEmptyMembersOfNewObject(LibraryClass(row.name))), std::vector<std::string>()) << row.name;
    }
    TIBF_UserExtension ext;
    ASSERT_NE(ext.TransferFiles(), nullptr);
    // Two calls must return the same list. If the getter made a new one each time, items added
    // through `TransferFiles()->Add` would be lost.
    EXPECT_EQ(ext.TransferFiles(), ext.TransferFiles());
    // A new object has no identifier yet; the store tests read ID after Save for this reason.
    EXPECT_EQ(ext.ID, rtl::TGUID::Empty());
}

TEST_F(LibraryEntitiesTest, MappingPropertyNameKeepsLongTexts) {
    TIBF_MappingProperty property;
    const QString text500(500, QLatin1Char('n'));
    // 500 + 8 = 508 characters, past the mapped width. The setter must neither cut the text nor
    // refuse it.
    const QString longer = text500 + QStringLiteral("and more");
    property.SetName(text500);
    EXPECT_EQ(property.Name(), text500);
    property.SetName(longer);
    EXPECT_EQ(property.Name(), longer);
}

// ---- in the store ---------------------------------------------------------------------------

TEST_F(LibraryEntitiesTest, RemovingAMappingModuleRemovesItsMappingsAndTheirProperties) {
    testsupport::TempStore store;
    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Lighting"));
    for (int m = 0; m < 2; ++m) {
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(QStringLiteral("Class%1").arg(m));
        for (int p = 0; p < 2; ++p) {
            auto* property = new TIBF_MappingProperty();
            property->SetName(QStringLiteral("Property%1").arg(p));
            property->SetColumnName(QStringLiteral("S100_%1").arg(p + 1));
            mapping->Properties()->Add(property);
        }
        module->ClassMappings()->Add(mapping);
    }
    // A single Save has to write seven objects: the module, 2 mappings and 2 x 2 properties. The
    // mappings and properties are never saved by themselves, so the counts below prove that the
    // save cascade goes down both levels.
    store.manager->Save(module);
    const rtl::TGUID id = module->ID;
    EXPECT_EQ(store.Count(QStringLiteral("IBF_AREA_ITEM_CLASS_MAPPING")), 2);
    EXPECT_EQ(store.Count(QStringLiteral("IBF_MAPPING_PROPERTY")), 4);
    // Looks at the link column directly, so both mappings must point at this module's identifier
    // and not merely exist.
    EXPECT_EQ(store.Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA_ITEM_CLASS_MAPPING WHERE "
                                       "LIST_IBF_AreaItemClassMappingModule_ClassMappings_ID = '%1'")
                            .arg(id.ToString())),
              QStringLiteral("2"));

    // A new manager holds none of the objects built above, so what follows is read from the
    // database and not taken from memory.
    auto manager = store.NewManager();
    auto* loaded = manager->Find<TIBF_AreaItemClassMappingModule>(id);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->ClassMappings()->Count(), 2);
    TIBF_AreaItemClassMapping* second = loaded->ClassMappings()->GetItem(1);
    // Item 1 must be the mapping added second, so the list's order has to survive storing and
    // loading.
    EXPECT_EQ(second->ClassIdentifier(), QStringLiteral("Class1"));
    ASSERT_EQ(second->Properties()->Count(), 2);
    EXPECT_EQ(second->Properties()->GetItem(1)->ColumnName(), QStringLiteral("S100_2"));
    // The first mapping's properties were never read through this manager. Since the list is lazy,
    // the remove has to reach entries that are not loaded yet, or two of the four property rows
    // would stay behind.
    manager->Remove(loaded);
    EXPECT_EQ(store.Count(QStringLiteral("IBF_AREA_ITEM_CLASS_MAPPING_MODULE")), 0);
    EXPECT_EQ(store.Count(QStringLiteral("IBF_AREA_ITEM_CLASS_MAPPING")), 0);
    EXPECT_EQ(store.Count(QStringLiteral("IBF_MAPPING_PROPERTY")), 0);
}

TEST_F(LibraryEntitiesTest, RemovingTheUserExtensionRemovesWhatHangsFromIt) {
    testsupport::TempStore store;
    auto* ext = new TIBF_UserExtension();
    ext->SetMobileDeviceName(QStringLiteral("tablet"));
    auto* state = new TIBF_LibrarySyncUserState();
    for (int i = 0; i < 2; ++i) {
        auto* classState = new TIBF_LibrarySyncClassState();
        classState->SetClassName(QStringLiteral("IBF_Program"));
        state->ClassStates()->Add(classState);
    }
    ext->SetSyncUserState(state);
    for (int i = 0; i < 2; ++i) {
        auto* record = new TIBF_TimeRecord();
        // The usage records list is mapped by this back reference, so the stored link is the
        // record's own column. Both sides are set here to keep the graph in memory in agreement
        // with what is stored.
        record->SetBacklink(ext);
        ext->UsageRecords()->Add(record);
        auto* file = new TIBF_File();
        // Gives "100" and "101"; the request below takes the same text, linking it to the file by
        // value and not by reference.
        file->SetFileID(QStringLiteral("10%1").arg(i));
        auto* area = new TIBF_Area();
        area->Set_File(file);
        file->Areas()->Add(area);
        ext->TransferFiles()->Add(file);
        auto* request = new TIBF_UserRequest();
        request->SetFileID(file->FileID());
        ext->UserRequests()->Add(request);
    }
    store.manager->Save(ext);
    const rtl::TGUID id = ext->ID;
    // Save must have assigned an identifier; with an empty one the SQL comparisons below would
    // prove little.
    EXPECT_FALSE(id == rtl::TGUID::Empty());
    // One table per concrete class: the extension's row holds the inherited identifier.
    EXPECT_EQ(store.Count(QStringLiteral("IBF_USER_EXTENSION")), 1);
    // The parent's table exists but must stay empty: an extension is not split over two tables.
    EXPECT_EQ(store.Count(QStringLiteral("IKF_USER_EXTENSION")), 0);
    EXPECT_EQ(store.Sql(QStringLiteral("SELECT IKF_UserExtension_ID FROM IBF_USER_EXTENSION")), id.ToString());
    EXPECT_EQ(store.Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_FILE WHERE LIST_IBF_UserExtension_TransferFiles_ID = '%1'")
                            .arg(id.ToString())),
              QStringLiteral("2"));
    EXPECT_EQ(store.Count(QStringLiteral("IBF_LIBRARY_SYNC_CLASS_STATE")), 2);
    EXPECT_EQ(store.Count(QStringLiteral("IBF_TIME_RECORD")), 2);

    auto manager = store.NewManager();
    auto* loaded = manager->Find<TIBF_UserExtension>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->MobileDeviceName(), QStringLiteral("tablet"));
    // Needs to be an ASSERT, because the next line calls through the pointer.
    ASSERT_NE(loaded->SyncUserState(), nullptr);
    EXPECT_EQ(loaded->SyncUserState()->ClassStates()->Count(), 2);
    EXPECT_EQ(loaded->UsageRecords()->Count(), 2);
    EXPECT_EQ(loaded->UserRequests()->Count(), 2);
    // TransferFiles is deliberately the list that no line above has read through this manager, so
    // the remove has to find the files by itself. The areas go one level further down, through the
    // file, and are reached from the extension in no other way.
    manager->Remove(loaded);
    for (const char* table : {"IBF_USER_EXTENSION", "IBF_LIBRARY_SYNC_USER_STATE", "IBF_LIBRARY_SYNC_CLASS_STATE",
                              "IBF_TIME_RECORD", "IBF_FILE", "IBF_AREA", "IBF_USER_REQUEST"}) {
        // All seven tables must be empty: the extension, its sync state, and two rows each of
        // class states, time records, files, areas and requests, 12 rows in total.
        EXPECT_EQ(store.Count(QString::fromUtf8(table)), 0) << table;
    }
}

TEST_F(LibraryEntitiesTest, LibraryRowsRoundTripThroughTheStore) {
    testsupport::TempStore store;
    auto* property = new TIBF_MappingProperty();
    // 500 + 9 = 509 characters, counting the leading space; the length read back by SQL below must
    // be the same.
    const QString longName = QString(500, QLatin1Char('n')) + QStringLiteral(" and more");
    property->SetName(longName);
    property->SetIsExcludeFromHash(true);
    auto* organization = new TIKF_Organization();
    organization->SetName(QStringLiteral("Utility Co"));
    // Saved first and then named by both the value list entry and the program, whose references
    // cascade saves to it. The organisation is thus met again twice as an object that is already
    // stored.
    store.manager->Save(organization);
    auto* entry = new TIBF_ValueList();
    entry->SetClassIdentifier(QStringLiteral("IBF_FuelType"));
    entry->SetStringValue(QStringLiteral("Gas"));
    entry->SetOrganization(organization);
    auto* program = new TIBF_Program();
    program->SetTitle(QStringLiteral("Residential"));
    program->SetOwner(organization);
    program->SetAreaItemScripts(QStringLiteral("[]"));
    store.manager->Save(property);
    store.manager->Save(entry);
    store.manager->Save(program);
    // SQLite does not enforce a declared text width, so the column holds the full text even though
    // the mapping says 500.
    EXPECT_EQ(store.Sql(QStringLiteral("SELECT length(Name) FROM IBF_MAPPING_PROPERTY")), QStringLiteral("509"));
    EXPECT_EQ(store.Sql(QStringLiteral("SELECT IBF_ValueList_Organization_ID FROM IBF_VALUE_LIST")),
              organization->ID.ToString());

    auto manager = store.NewManager();
    auto* p = manager->Find<TIBF_MappingProperty>(property->ID);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name(), longName);
    EXPECT_EQ(p->IsExcludeFromHash(), rtl::Nullable<bool>(true));
    // This flag was never set. It must come back without a value, so that "not given" stays
    // distinct from false.
    EXPECT_FALSE(p->IsReadOnly().HasValue());
    auto* e = manager->Find<TIBF_ValueList>(entry->ID);
    ASSERT_NE(e, nullptr);
    // The reference is mapped as eager, unlike the program's owner, which is loaded lazily.
    ASSERT_NE(e->Organization(), nullptr);  // loaded with the row
    EXPECT_EQ(e->Organization()->Name(), QStringLiteral("Utility Co"));
    auto* pr = manager->Find<TIBF_Program>(program->ID);
    ASSERT_NE(pr, nullptr);
    // Compares addresses, which works because both references are resolved by the same manager:
    // the lazily loaded owner must turn out to be the object already loaded with the value list
    // entry.
    EXPECT_EQ(pr->Owner(), e->Organization());  // one object per identity
    EXPECT_EQ(pr->AreaItemScripts(), rtl::Nullable<QString>(QStringLiteral("[]")));
}

}  // namespace
