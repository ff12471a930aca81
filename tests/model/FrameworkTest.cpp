// Framework entities (organisation, information item, extension bases, error log
// entry) and the two stand-alone tables (recently used items, table hashes): their
// registration, mapping, attributes and setters, checked against tables transcribed
// from their definitions.

#include "model/Framework.h"
#include "model/ModelRegistration.h"
#include "model/RecentlyUsedAreaItem.h"
#include "model/TableHash.h"
#include "tests/model/support/StandAloneEntityChecks.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

namespace {

using namespace standalonechecks;

// Registers the model first, so a test can call this without any setup of its own. Registration
// runs again on each call and must therefore tolerate repeats. The lookup needs the unit-qualified
// name; an unknown name, or a type that is no class, comes back as null for the caller to assert
// on.
const meta::ClassInfo* FrameworkClass(const char* qualifiedName) {
    RegisterModelTypes();
    const meta::TypeInfo* t = meta::Registry::Instance().FindType(QString::fromLatin1(qualifiedName));
    return t ? t->AsClass() : nullptr;
}

// The tables of these classes as stored databases hold them: identifier column
// (mixed case, required), then the columns in declared order with the join columns
// of references in place.
const std::vector<TableSpec>& FrameworkTables() {
    // Built once on first use and then shared, so the returned reference stays valid for the whole
    // run. The metadata test and the database test both read these rows, so a column changed here
    // changes both expectations. TIKF_UserExtension has an empty list: its table holds no columns
    // of its own beyond the identifier.
    static const std::vector<TableSpec> tables = {
        {"TIKF_Organization", "IKF_ORGANIZATION", "IKF_Organization_ID",
         {"NAME", "DESCRIPTION", "IKF_Organization_IsSubOrganizationOf_ID", "NUMBER_OF_ALLOWABLE_SUB_ORGANIZATIONS",
          "ALLOW_CREATE_ORGANIZATIONS", "IS_UTILITY_ORGANIZATION", "ORGANIZATION_UTILITY_ID", "ORGANIZATION_CODE",
          "CONTACT_NAME", "UNIQUE_ID", "EMAIL", "AGENCY_TYPE_ID", "STREET_NUMBER", "STREET_PREFIX", "STREET_NAME",
          "STREET_SUFFIX", "CITY_NAME", "ZIP", "APARTMENT", "PHONE", "DETAIL_PRICE_COST_CAN_SHOW_PRICE", "FED_TAX_ID",
          "STATE_TAX_ID"}},
        {"TIKF_OrganizationInformationItem", "IKF_ORGANIZATION_INFORMATION_ITEM", "IKF_OrganizationInformationItem_ID",
         {"IKF_OrganizationInformationItem_Organization_ID"}},
        {"TIKF_UserExtension", "IKF_USER_EXTENSION", "IKF_UserExtension_ID", {}},
        {"TIKF_OrganizationExtension", "IKF_ORGANIZATION_EXTENSION", "IKF_OrganizationExtension_ID",
         {"IKF_OrganizationExtension_OrganizationLink_ID"}},
        {"TIKF_ErrorLogEntry", "IKF_ERROR_LOG_ENTRY", "IKF_ErrorLogEntry_ID", {"DATE", "ERROR_SUMMARY", "ERROR_DETAILS"}},
        {"TKORecentlyUsedAreaItem", "KORECENTLY_USED_AREA_ITEM", "KORecentlyUsedAreaItem_ID",
         {"TITLE", "DETAIL_1", "DETAIL_2", "TAG", "IS_CONTROL_ITEM", "LAST_USED", "HASH_ID", "JSONCONTENT",
          "ITEM_CLASS_NAME"}},
        {"TBOTableHash", "BOTABLE_HASH", "BOTableHash_ID", {"TYPE_NAME", "HASH"}},
    };
    return tables;
}

// One expected row per class. The two flags are compared for equality with the presence of an
// attribute, so false means the attribute must be absent, not that it goes unchecked.
struct ClassCase {
    const char* qualifiedName;
    const char* parent;
    const char* displayName;       // null: none
    const char* displayGroupOrder;  // null: none
    bool standAlone;
    bool joinedTables;
};

// Uses unit-qualified names, unlike the other tests here, which look classes up by simple name. A
// class registered under another unit therefore fails in this test even if its own definition is
// right.
TEST(FrameworkEntitiesTest, ClassesUnitsAndClassAttributes) {
    const ClassCase cases[] = {
        {"PortalKF.KelvaneFramework.TIKF_Organization", "TBOBaseObject", "Organization", "General", false, false},
        {"PortalKF.KelvaneFramework.TIKF_OrganizationInformationItem", "TBOBaseObject",
         "Organization Information Item", nullptr, false, false},
        {"PortalKF.KelvaneFramework.TIKF_UserExtension", "TBOBaseObject", "User Extension", nullptr, false, false},
        {"PortalKF.KelvaneFramework.TIKF_OrganizationExtension", "TBOBaseObject", "Organization Extension", nullptr,
         false, false},
        {"PortalKF.KelvaneFramework.TIKF_ErrorLogEntry", "TBOBaseObject", "Error", "General", false, false},
        {"RecentlyUsedAreaItem.TKORecentlyUsedAreaItem", "TBOBaseObject", "Recently Used Items", "Content", true,
         false},
        {"BOTableHash.TBOTableHash", "TBOBaseObject", "Tabel Hashes", "Account~~##~~Connection", true, true},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.qualifiedName);
        const meta::ClassInfo* cls = FrameworkClass(c.qualifiedName);
        // The ASSERT checks leave the whole test, not just this round of the loop, so the first
        // missing class or parent hides the results of the rows after it. They come before the
        // pointers are dereferenced.
        ASSERT_NE(cls, nullptr);
        ASSERT_NE(cls->ParentClass(), nullptr);
        EXPECT_EQ(cls->ParentClass()->Name(), QLatin1String(c.parent));
        EXPECT_EQ(cls->GetClassKind(), meta::ClassKind::Entity);
        EXPECT_TRUE(cls->CanCreate());
        EXPECT_TRUE(cls->HasAttribute<orm::EntityAttribute>());
        EXPECT_TRUE(cls->HasAttribute<orm::AutomappingAttribute>());
        // The identifier is described on the class by member name, not on a field. The Guid
        // generator is what lets the store tests below read an ID they never assigned.
        const auto* id = cls->GetAttribute<orm::IdAttribute>();
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->memberName, QLatin1String("ID"));
        EXPECT_EQ(id->generator, orm::IdGenerator::Guid);
        const auto* name = cls->GetAttribute<DisplayNameAttribute>();
        // A missing attribute is turned into a null QString, which equals a null QLatin1String.
        // One comparison thus covers both a row with a name and a row with none.
        EXPECT_EQ(name ? name->name : QString(), QLatin1String(c.displayName));
        const auto* order = cls->GetAttribute<DisplayGroupOrderAttribute>();
        // Presence is compared first, the text only when both sides have one. EXPECT does not stop
        // the test, so without the guard below a class lacking the attribute would lead to a null
        // dereference. For TIKF_UserExtension the expected order is null, so the attribute itself
        // must be missing.
        EXPECT_EQ(order != nullptr, c.displayGroupOrder != nullptr);
        if (order && c.displayGroupOrder) {
            EXPECT_EQ(order->order, QLatin1String(c.displayGroupOrder));
        }
        EXPECT_EQ(cls->HasAttribute<StandAlonePersistenceAttribute>(), c.standAlone);
        const auto* inheritance = cls->GetAttribute<orm::InheritanceAttribute>();
        // Joined tables and stand-alone persistence are independent: TBOTableHash has both, while
        // TKORecentlyUsedAreaItem is stand-alone without an inheritance attribute.
        EXPECT_EQ(inheritance != nullptr, c.joinedTables);
        if (inheritance) {
            EXPECT_EQ(inheritance->strategy, orm::InheritanceStrategy::JoinedTables);
        }
        EXPECT_FALSE(cls->HasAttribute<AnchorAttribute>());
    }
}

// Checks the mapping metadata only, with no database. BuiltTablesHoldTheTranscribedColumns
// compares the same rows with the tables really created.
TEST(FrameworkEntitiesTest, SchemaTranscribedFromTheDefinitions) {
    const std::vector<TableSpec>& expected = FrameworkTables();
    RegisterModelTypes();
    // Runs parallel to the expected tables: classes[i] is the class of expected[i]. The assertion
    // in the loop keeps it that way, since a class that is not found ends the test instead of
    // leaving a gap that shifts the later entries.
    std::vector<const meta::ClassInfo*> classes;
    for (const TableSpec& t : expected) {
        const meta::TypeInfo* type = meta::FindTypeBySimpleName(QString::fromLatin1(t.className));
        ASSERT_NE(type, nullptr) << t.className;
        classes.push_back(type->AsClass());
    }
    ExpectMappedSchema(expected, classes);
}

TEST(FrameworkEntitiesTest, AssociationsAndCascades) {
    // The list flag selects which association attribute is expected. mappedBy is read for lists
    // only, so the null in the single references is never compared.
    struct Case {
        const char* cls;
        const char* field;
        bool list;
        orm::CascadeSet cascade;
        const char* mappedBy;
    };
    // Only the organisation's item list cascades Remove. The single references stop at save and
    // merge, so deleting an item or a sub-organisation must leave the organisation it points to in
    // place.
    const orm::CascadeSet saveMerge{orm::CascadeType::SaveUpdate, orm::CascadeType::Merge};
    const orm::CascadeSet saveMergeRemove{orm::CascadeType::SaveUpdate, orm::CascadeType::Merge,
                                          orm::CascadeType::Remove};
    const Case cases[] = {
        {"TIKF_Organization", "FOrganizationInformationItems", true, saveMergeRemove, "FOrganization"},
        {"TIKF_Organization", "FIsSubOrganizationOf", false, saveMerge, nullptr},
        {"TIKF_OrganizationInformationItem", "FOrganization", false, saveMerge, nullptr},
        {"TIKF_OrganizationExtension", "FOrganizationLink", false, saveMerge, nullptr},
    };
    RegisterModelTypes();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.field);
        const meta::ClassInfo* cls = meta::FindTypeBySimpleName(QString::fromLatin1(c.cls))->AsClass();
        const meta::FieldInfo* f = cls->FindField(QString::fromLatin1(c.field));
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->FieldType()->IsProxy());  // lazy, loaded on first read
        // The two kinds of association carry different attributes, so each branch asks for its
        // own. The list branch also derives the property name by dropping the leading F, as
        // FOrganizationInformationItems becomes OrganizationInformationItems.
        if (c.list) {
            const auto* a = f->GetAttribute<orm::ManyValuedAssociationAttribute>();
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->fetch, orm::FetchMode::Lazy);
            EXPECT_EQ(a->cascade, c.cascade);
            // mappedBy names the field in the item class that points back. The link is stored
            // there, in IKF_OrganizationInformationItem_Organization_ID, which is why the list has
            // no column in the transcribed IKF_ORGANIZATION table.
            EXPECT_EQ(a->mappedBy, QLatin1String(c.mappedBy));
            // The list is read-only: its content is filled, never replaced.
            EXPECT_FALSE(cls->FindProperty(QString(f->Name()).mid(1))->IsWritable());
        } else {
            const auto* a = f->GetAttribute<orm::AssociationAttribute>();
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->fetch, orm::FetchMode::Lazy);
            EXPECT_EQ(a->cascade, c.cascade);
            const auto* join = f->GetAttribute<orm::JoinColumnAttribute>();
            ASSERT_NE(join, nullptr);
            // props is a set of bits, so the test masks out Required alone and lets other column
            // properties pass.
            EXPECT_EQ(join->props & orm::Required, 0);  // references are optional
        }
    }
}

// Property attributes as the entity definitions give them, in declared order.
TEST(FrameworkEntitiesTest, PropertiesAndTheirAttributes) {
    // Each pair holds a property name and the exact text DescribeAttributes gives for it. The
    // whole text is compared, so the order of the words and the quotes around the display name
    // matter too.
    struct Case {
        const char* cls;
        std::vector<std::pair<const char*, const char*>> properties;
    };
    const Case cases[] = {
        {"TIKF_Organization",
         {{"Name", "\"Name\" detail list required"},
          {"Description", "\"Description\" detail list"},
          {"OrganizationInformationItems", "\"Organization Information Items\" detail list"},
          {"IsSubOrganizationOf", "\"Is Suborganization of\""},
          {"NumberOfAllowableSubOrganizations", "\"Number of Allowable Sub Organizations\""},
          {"AllowCreateOrganizations", "\"Allow Create Organizations\""},
          {"IsUtilityOrganization", "\"Is Utility Organization\""},
          {"OrganizationUtilityID", "\"Organization Utility ID\""},
          {"OrganizationCode", "\"Organization Code\""},
          {"ContactName", "\"Contact Name\""},
          {"UniqueID", "\"Unique ID\""},
          {"Email", "\"Email\""},
          {"AgencyTypeID", "\"Agency Type ID\""},
          {"StreetNumber", "\"Street Number\""},
          {"StreetPrefix", "\"Street Prefix\""},
          {"StreetName", "\"Street Name\""},
          {"StreetSuffix", "\"Street Suffix\""},
          {"CityName", "\"City Name\""},
          {"ZIP", "\"ZIP\""},
          {"Apartment", "\"Apartment\""},
          {"Phone", "\"Phone\""},
          {"DetailPriceCostCanShowPrice", "\"Detail Price Cost Can Show Price\""},
          {"FedTaxID", "\"Fed Tax ID\" detail list group=General"},
          {"StateTaxID", "\"State Tax ID\" detail list group=General"}}},
        {"TIKF_OrganizationInformationItem", {{"Organization", "\"Organization\""}}},
        {"TIKF_UserExtension", {}},
        {"TIKF_OrganizationExtension", {{"OrganizationLink", "\"Organization\" detail"}}},
        {"TIKF_ErrorLogEntry",
         {{"Date", "\"Date\" detail list group=General"},
          {"ErrorSummary", "\"Summary\" detail list group=General"},
          {"ErrorDetails", "\"Details\" detail group=General"}}},
        {"TKORecentlyUsedAreaItem",
         {{"Title", "\"Title\" detail group=Content/64_0042_icon"},
          {"Detail1", "\"Detail 1\" detail group=Content/64_0042_icon"},
          {"Detail2", "\"Detail 2\" detail group=Content/64_0042_icon"},
          {"Tag", "\"Tag\" password detail group=Content/64_0042_icon"},
          {"IsControlItem", "\"Is Control Item\" !detail group=Content/64_0015_icon"},
          {"LastUsed", "\"Last Used\" !detail group=Content/64_0015_icon"},
          {"HashID", "\"Hash ID\" !detail group=Content/64_0015_icon"},
          {"JSONContent", "\"JSON Content\" !detail group=Content/64_0042_icon"},
          {"ItemClassName", "\"Item Class Name\" !detail group=Content/64_0015_icon"}}},
        {"TBOTableHash", {{"TypeName", ""}, {"Hash", ""}}},
    };
    RegisterModelTypes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const meta::ClassInfo* cls = meta::FindTypeBySimpleName(QString::fromLatin1(c.cls))->AsClass();
        // Must be an assertion, because the loop below indexes both lists with the same i. It also
        // makes a property added to a class fail until it gets a row here.
        ASSERT_EQ(cls->Properties().size(), c.properties.size());
        for (size_t i = 0; i < c.properties.size(); ++i) {
            // Compared by position, so moving a declaration fails even when the set of properties
            // is unchanged.
            const meta::PropertyInfo* p = cls->Properties()[i];
            EXPECT_EQ(p->Name(), QLatin1String(c.properties[i].first));
            EXPECT_EQ(DescribeAttributes(p->Attributes()), QString::fromUtf8(c.properties[i].second))
                << p->Name().toStdString();
            // Each property reads and writes the field of its own name.
            ASSERT_NE(p->Field(), nullptr);
            // For example, the property ZIP has to be backed by FZIP. This catches a registration
            // copied from a neighbour that still points at the neighbour's field.
            EXPECT_EQ(p->Field()->Name(), QStringLiteral("F") + p->Name());
        }
    }
}

// Every setter of these classes reports but the table hash's, which are plain
// stores; an unchanged value never marks the current file.
TEST(FrameworkEntitiesTest, SetterKinds) {
    // Lists the properties whose setters report a change. TIKF_Organization has 24 properties but
    // 23 entries here: OrganizationInformationItems is read-only and has no setter to try.
    struct Case {
        const char* cls;
        QStringList reporting;
    };
    const Case cases[] = {
        {"TIKF_Organization",
         {"Name", "Description", "IsSubOrganizationOf", "NumberOfAllowableSubOrganizations",
          "AllowCreateOrganizations", "IsUtilityOrganization", "OrganizationUtilityID", "OrganizationCode",
          "ContactName", "UniqueID", "Email", "AgencyTypeID", "StreetNumber", "StreetPrefix", "StreetName",
          "StreetSuffix", "CityName", "ZIP", "Apartment", "Phone", "DetailPriceCostCanShowPrice", "FedTaxID",
          "StateTaxID"}},
        {"TIKF_OrganizationInformationItem", {"Organization"}},
        {"TIKF_UserExtension", {}},
        {"TIKF_OrganizationExtension", {"OrganizationLink"}},
        {"TIKF_ErrorLogEntry", {"Date", "ErrorSummary", "ErrorDetails"}},
        {"TKORecentlyUsedAreaItem",
         {"Title", "Detail1", "Detail2", "Tag", "IsControlItem", "LastUsed", "HashID", "JSONContent",
          "ItemClassName"}},
        {"TBOTableHash", {}},
    };
    RegisterModelTypes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        // A new application for each class keeps a modified mark left by one class from showing up
        // in the next. The scope is declared after the application, so it ends before the object
        // it points to is destroyed.
        FakeApplication app;
        ApplicationScope scope(&app);
        const meta::ClassInfo* cls = meta::FindTypeBySimpleName(QString::fromLatin1(c.cls))->AsClass();
        std::unique_ptr<rtl::TObject> obj(cls->CreateInstance());
        // Filled by the helper with objects that must outlive its call, such as the targets of
        // references, so the instance does not point at a destroyed object while the checks below
        // still use it.
        std::vector<std::unique_ptr<rtl::TObject>> keep;
        QStringList unchangedMarks;
        // Both sides are lists, so the order counts as well: the names must come in the order of
        // the table. TBOTableHash expects an empty list.
        EXPECT_EQ(ReportingProperties(obj.get(), app, keep, unchangedMarks), c.reporting);
        EXPECT_TRUE(unchangedMarks.isEmpty()) << unchangedMarks.join(QLatin1Char(' ')).toStdString();
        // Table hashes have plain stores that are still writable through reflection.
        if (QLatin1String(c.cls) == QLatin1String("TBOTableHash")) {
            auto* hash = static_cast<TBOTableHash*>(obj.get());
            // Nothing but the helper has touched this new object, so the trailing x is the value
            // it wrote. That proves the empty report comes from a silent setter and not from one
            // that was never reached.
            EXPECT_TRUE(hash->TypeName().endsWith(QLatin1Char('x')));
            hash->SetHash(QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
            EXPECT_EQ(hash->Hash(), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
            // Covers the direct SetHash call above together with the helper's writes: none of them
            // may leave the application marked as modified.
            EXPECT_FALSE(app.isModified);
        }
    }
}

TEST(FrameworkEntitiesTest, SubOrganizationReferenceReportsByIdentity) {
    RegisterModelTypes();
    FakeApplication app;
    ApplicationScope scope(&app);
    FakeEditorAdapter adapter;
    // org is declared last and so destroyed first, while the organisations it refers to and its
    // adapter are still alive.
    TIKF_Organization parent, other, org;
    org.SetAdapter(&adapter);
    // The subscript alone creates the entry under the property's name, so the adapter already has
    // an item when the setter runs.
    adapter.items[QStringLiteral("IsSubOrganizationOf")];

    org.SetIsSubOrganizationOf(nullptr);  // none to none: unchanged
    EXPECT_FALSE(app.isModified);
    org.SetIsSubOrganizationOf(&parent);
    EXPECT_TRUE(app.isModified);
    EXPECT_TRUE(adapter.items[QStringLiteral("IsSubOrganizationOf")].isChanged);
    EXPECT_EQ(org.IsSubOrganizationOf(), &parent);

    // Both marks are cleared by hand, since they stay set once raised. Without this the checks
    // after the repeated assignment would still see the first change.
    app.isModified = false;
    adapter.items[QStringLiteral("IsSubOrganizationOf")].isChanged = false;
    org.SetIsSubOrganizationOf(&parent);  // the organisation it already refers to
    EXPECT_FALSE(app.isModified);
    EXPECT_FALSE(adapter.items[QStringLiteral("IsSubOrganizationOf")].isChanged);

    // Another organisation with the same identifier is still another object.
    other.ID = parent.ID;
    // The mark is still clear from the unchanged assignment above, so a true value after this call
    // can only come from it. If the setter compared identifiers instead of pointers, it would see
    // no change here.
    org.SetIsSubOrganizationOf(&other);
    EXPECT_TRUE(app.isModified);
    org.SetIsSubOrganizationOf(nullptr);
    EXPECT_EQ(org.IsSubOrganizationOf(), nullptr);
}

TEST(FrameworkEntitiesTest, NewObjectsStartEmpty) {
    RegisterModelTypes();
    TIKF_Organization org;
    EXPECT_EQ(org.ID, rtl::TGUID());
    // The list exists from construction, so callers can add to it without a null check. This is an
    // assertion because the next line dereferences it.
    ASSERT_NE(org.OrganizationInformationItems(), nullptr);
    EXPECT_EQ(org.OrganizationInformationItems()->Count(), 0);
    EXPECT_EQ(org.IsSubOrganizationOf(), nullptr);
    // The number can be unset, which is distinct from a stored 0. The Boolean below has no such
    // state and starts as false.
    EXPECT_FALSE(org.NumberOfAllowableSubOrganizations().HasValue());
    EXPECT_FALSE(org.OrganizationUtilityID());
    EXPECT_TRUE(org.Name().isEmpty());

    TIKF_ErrorLogEntry entry;
    EXPECT_EQ(entry.Date(), 0.0);
    TKORecentlyUsedAreaItem recent;
    EXPECT_FALSE(recent.IsControlItem());
    EXPECT_EQ(recent.LastUsed(), 0.0);
    TIKF_OrganizationExtension extension;
    EXPECT_EQ(extension.OrganizationLink(), nullptr);

    // The list container belongs to the organisation, its items do not.
    TIKF_OrganizationInformationItem item;
    {
        // The inner block ends the owner's life while item, declared outside it, lives on. A list
        // that freed its items would here try to delete an object on the stack.
        TIKF_Organization owner;
        owner.OrganizationInformationItems()->Add(&item);
        EXPECT_EQ(owner.OrganizationInformationItems()->Count(), 1);
    }
    item.SetOrganization(nullptr);  // still alive after its owner
    EXPECT_EQ(item.Organization(), nullptr);
}

// ---- in a database built from the whole mapping ----------------------------------

using FrameworkStoreTest = ModelStoreFixture;

// Compares names read back from the created tables, so it also covers the step from mapping to
// table creation. EXPECT in the loop reports each table that differs, not just the first.
TEST_F(FrameworkStoreTest, BuiltTablesHoldTheTranscribedColumns) {
    for (const TableSpec& t : FrameworkTables())
        EXPECT_EQ(StoredColumns(QString::fromLatin1(t.table)), ExpectedColumns(t)) << t.table;
}

// Removing an organisation removes its information items; removing an item leaves
// its organisation; a sub-organisation link saves the parent but never removes it.
TEST_F(FrameworkStoreTest, OrganisationCascades) {
    auto manager = NewManager();
    auto* org = new TIKF_Organization;
    org->SetName(QStringLiteral("Utility Co"));
    org->SetOrganizationUtilityID(true);
    for (int i = 0; i < 2; ++i) {
        auto* item = new TIKF_OrganizationInformationItem;
        // Both ends are set by hand. The reference is the side that fills the join column, and the
        // list is the side the save and remove cascades follow from the organisation to its items.
        item->SetOrganization(org);
        org->OrganizationInformationItems()->Add(item);
    }
    auto* sub = new TIKF_Organization;
    sub->SetName(QStringLiteral("Branch"));
    sub->SetIsSubOrganizationOf(org);
    manager->Save(sub);  // saves the parent and, through it, its items
    // The counts below query the database directly, so pending work has to be written first. Each
    // later removal is followed by a flush for the same reason.
    manager->Flush();
    // These are absolute counts, so they rely on the test starting with empty tables. Only sub was
    // saved explicitly: the second organisation and both items got there by cascade, from sub to
    // org and from org to its items.
    EXPECT_EQ(Count(QStringLiteral("IKF_ORGANIZATION")), 2);
    EXPECT_EQ(Count(QStringLiteral("IKF_ORGANIZATION_INFORMATION_ITEM")), 2);
    EXPECT_EQ(Sql(QStringLiteral("SELECT IKF_Organization_IsSubOrganizationOf_ID FROM IKF_ORGANIZATION WHERE NAME = "
                                 "'Branch'")),
              org->ID.ToString());
    // The identifiers are all that passes to the second manager, which has to load objects of its
    // own instead of being handed the ones built above.
    const rtl::TGUID orgId = org->ID;
    const rtl::TGUID subId = sub->ID;

    // Loaded by another manager: the Boolean stays a Boolean, the items come lazily.
    {
        auto reader = NewManager();
        auto* loaded = reader->Find<TIKF_Organization>(orgId);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->OrganizationUtilityID());
        EXPECT_EQ(loaded->OrganizationInformationItems()->Count(), 2);
        // Pointers are compared, not identifiers: within one manager the parent reached through
        // the reference must be the very object that Find returned before.
        EXPECT_EQ(reader->Find<TIKF_Organization>(subId)->IsSubOrganizationOf(), loaded);
    }

    // One of two items goes, so the item count drops to 1 while both organisations stay. A Remove
    // cascade on the item's reference would have taken the organisation along.
    manager->Remove(org->OrganizationInformationItems()->First());
    manager->Flush();
    EXPECT_EQ(Count(QStringLiteral("IKF_ORGANIZATION")), 2);
    EXPECT_EQ(Count(QStringLiteral("IKF_ORGANIZATION_INFORMATION_ITEM")), 1);

    // The sub-organisation goes before its parent, so the parent is no longer referenced by a
    // stored row when its own turn comes below. The count of 1 is the parent left behind.
    manager->Remove(sub);  // the parent is referenced without remove cascade: it stays
    manager->Flush();
    EXPECT_EQ(Count(QStringLiteral("IKF_ORGANIZATION")), 1);

    // Nothing removes the remaining item directly. It disappears because the organisation's list
    // cascades Remove, taking the item count from 1 to 0.
    manager->Remove(org);
    manager->Flush();
    EXPECT_EQ(Count(QStringLiteral("IKF_ORGANIZATION")), 0);
    EXPECT_EQ(Count(QStringLiteral("IKF_ORGANIZATION_INFORMATION_ITEM")), 0);
}

TEST_F(FrameworkStoreTest, StandAloneRowsRoundTrip) {
    // Days are the whole part and the time of day is the fraction, so .5 is noon. A half is exact
    // in binary, which lets the checks below use plain equality and still notice a lost time part.
    const rtl::TDateTime lastUsed = 45000.5;
    const QString json = QString(300000, QLatin1Char('j'));  // far wider than the declared 100
    // Declared outside the block because they are the only things carried from the writing manager
    // to the reading one.
    rtl::TGUID recentId, hashId, errorId;
    {
        auto manager = NewManager();
        auto* recent = new TKORecentlyUsedAreaItem;
        recent->SetTitle(QStringLiteral("LED troffer"));
        recent->SetTag(QStringLiteral("tag"));
        recent->SetIsControlItem(true);
        recent->SetLastUsed(lastUsed);
        recent->SetJSONContent(json);
        auto* hash = new TBOTableHash;
        hash->SetTypeName(QStringLiteral("TIBF_Program"));
        hash->SetHash(QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
        auto* error = new TIKF_ErrorLogEntry;
        error->SetDate(lastUsed);
        error->SetErrorSummary(QStringLiteral("Summary"));
        // No association links these three objects, so no cascade would reach one from another and
        // each needs its own Save.
        manager->Save(recent);
        manager->Save(hash);
        manager->Save(error);
        manager->Flush();
        // Read after the flush and before the block ends: the identifiers are generated, not set
        // by the test, and the objects are not used once their manager is gone.
        recentId = recent->ID;
        hashId = hash->ID;
        errorId = error->ID;
    }
    // A second manager has none of the written objects at hand, so the values checked below must
    // come from the stored rows.
    auto reader = NewManager();
    auto* recent = reader->Find<TKORecentlyUsedAreaItem>(recentId);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->Title(), QStringLiteral("LED troffer"));
    EXPECT_EQ(recent->Tag(), QStringLiteral("tag"));
    EXPECT_TRUE(recent->IsControlItem());
    EXPECT_EQ(recent->LastUsed(), lastUsed);
    // Compares all 300000 characters, so content cut to the declared width, or anywhere else,
    // fails.
    EXPECT_EQ(recent->JSONContent(), json);
    auto* hash = reader->Find<TBOTableHash>(hashId);
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(hash->TypeName(), QStringLiteral("TIBF_Program"));
    EXPECT_EQ(hash->Hash(), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    auto* error = reader->Find<TIKF_ErrorLogEntry>(errorId);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Date(), lastUsed);
    EXPECT_EQ(error->ErrorSummary(), QStringLiteral("Summary"));
}

}  // namespace
