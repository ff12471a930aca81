// What the description gives the mapping layer: entity and identifier attributes,
// column names (explicit or by rule), associations, and lazy holders that load on
// the first read.

#include "platform/meta/Registry.h"
#include "platform/orm/MappingAttributes.h"
#include "platform/orm/Proxy.h"
#include "tests_meta/MetaTest.h"
#include "tests_meta/MetaTestRegistration.h"

#include <gtest/gtest.h>

namespace {

// Every lookup in these tests goes through the one process-wide registry, so the test types are
// registered before each test body runs. SetUp runs once per test, which means
// RegisterMetaTestTypes has to cope with being called again in the same process.
class EntityMappingTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaTestTypes(); }
    // Takes the bare class name, without its unit. The lookup result is dereferenced at once, so
    // pass only the name of a registered type.
    static const meta::ClassInfo* Class(const char16_t* name) {
        return meta::Registry::Instance().FindTypeBySimpleName(QString::fromUtf16(name))->AsClass();
    }
};

// A plain TEST without the fixture, because NameByRule works on strings alone and needs no
// registered types. The prefix letter is dropped, an underscore goes between a lower-case letter
// and a following capital or digit, and the result is upper-cased: FAreaItemHashID gives
// AREA_ITEM_HASH_ID.
TEST(NamingRuleTest, NamesTablesAndColumnsAsTheStoreExpects) {
    struct Case {
        const char16_t* name;
        QChar prefix;
        const char* expected;
    };
    // The rows pin the edge cases. A run of capitals is not split from the word after it, so
    // FDynamicUIConfiguration gives DYNAMIC_UICONFIGURATION. An underscore already in the name is
    // not doubled, and a digit right after a capital gets none, as in S100_12. A name that lacks
    // the prefix, such as ID, is kept whole.
    const Case cases[] = {
        {u"TIBF_AreaItem", u'T', "IBF_AREA_ITEM"},
        {u"TIBF_UserLinkAssignedToUsers", u'T', "IBF_USER_LINK_ASSIGNED_TO_USERS"},
        {u"TIBF_ToDo", u'T', "IBF_TO_DO"},
        {u"TKORecentlyUsedAreaItem", u'T', "KORECENTLY_USED_AREA_ITEM"},
        {u"TBOTableHash", u'T', "BOTABLE_HASH"},
        {u"TKOSettings", u'T', "KOSETTINGS"},
        {u"FAreaItemHashID", u'F', "AREA_ITEM_HASH_ID"},
        {u"FSExpressions1", u'F', "SEXPRESSIONS_1"},
        {u"FS100_12", u'F', "S100_12"},
        {u"FDefault_Operating_ScheduleInPeak", u'F', "DEFAULT_OPERATING_SCHEDULE_IN_PEAK"},
        {u"FIBLITE_Password", u'F', "IBLITE_PASSWORD"},
        {u"FIsLODownloadCompleted", u'F', "IS_LODOWNLOAD_COMPLETED"},
        {u"FIsVKAutoShowModeEnabledOnWindows", u'F', "IS_VKAUTO_SHOW_MODE_ENABLED_ON_WINDOWS"},
        {u"Fphone2", u'F', "PHONE_2"},
        {u"FDynamicUIConfiguration", u'F', "DYNAMIC_UICONFIGURATION"},
        {u"FJSONDatd", u'F', "JSONDATD"},
        {u"FAuditScriptDatas", u'F', "AUDIT_SCRIPT_DATAS"},
        {u"ID", u'F', "ID"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orm::NameByRule(c.name, c.prefix), QString::fromLatin1(c.expected))
            << QString::fromUtf16(c.name).toStdString();
    }
}

TEST_F(EntityMappingTest, EntitiesCarryTheirMappingAttributes) {
    const meta::ClassInfo* order = Class(u"TMetaOrder");
    EXPECT_EQ(order->GetClassKind(), meta::ClassKind::Entity);
    EXPECT_TRUE(order->HasAttribute<orm::EntityAttribute>());
    EXPECT_TRUE(order->HasAttribute<orm::AutomappingAttribute>());
    // The identifier attribute sits on the class and refers to its member by name; the ID field is
    // not where to look for it.
    const auto* id = order->GetAttribute<orm::IdAttribute>();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->memberName, QStringLiteral("ID"));
    EXPECT_EQ(id->generator, orm::IdGenerator::Guid);
    EXPECT_EQ(orm::TableName(*order), QStringLiteral("META_ORDER"));

    struct Case {
        const char16_t* cls;
        const char16_t* field;
        const char* column;
        uint8_t props;
        int length;
    };
    // The two ID columns must be given explicitly, since the rule would turn ID into plain ID. The
    // names from FAreaItemHashID on are what the rule yields.
    const Case cases[] = {
        {u"TMetaOrder", u"ID", "MetaOrder_ID", orm::Required, 0},
        {u"TMetaCustomer", u"ID", "MetaCustomer_Key", orm::Required, 0},
        {u"TMetaOrder", u"FS100_12", "S100_12", 0, 100},
        {u"TMetaOrder", u"FAreaItemHashID", "AREA_ITEM_HASH_ID", 0, 0},
        {u"TMetaOrder", u"FState", "STATE", 0, 0},
        {u"TMetaOrder", u"FLastModifiedDate", "LAST_MODIFIED_DATE", 0, 0},
    };
    for (const Case& c : cases) {
        const meta::FieldInfo* f = Class(c.cls)->FindField(c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(orm::ColumnName(*f), QString::fromLatin1(c.column));
        const auto* col = f->GetAttribute<orm::ColumnAttribute>();
        // A field without a ColumnAttribute counts as 0 here, so a row of zeros accepts both a
        // missing attribute and one that sets neither props nor length.
        EXPECT_EQ(col ? col->props : 0, c.props) << c.column;
        EXPECT_EQ(col ? col->length : 0, c.length) << c.column;
    }
    const meta::ClassInfo* customer = Class(u"TMetaCustomer");
    // The rule would make META_CUSTOMER of this class, so CUSTOMERS shows that an explicit table
    // name wins over the derived one.
    EXPECT_EQ(orm::TableName(*customer), QStringLiteral("CUSTOMERS"));
    ASSERT_NE(customer->GetAttribute<orm::InheritanceAttribute>(), nullptr);
    EXPECT_EQ(customer->GetAttribute<orm::InheritanceAttribute>()->strategy, orm::InheritanceStrategy::JoinedTables);
    EXPECT_TRUE(customer->FindField(u"FScratch")->HasAttribute<orm::TransientAttribute>());  // on the field
    // The attribute is not repeated on the property, so code that wants to skip transient members
    // has to ask the field.
    EXPECT_TRUE(customer->FindProperty(u"Scratch")->Attributes().empty());

    // The identifier is a field without property.
    EXPECT_EQ(order->FindProperty(u"ID"), nullptr);
    EXPECT_EQ(order->FindField(u"ID")->FieldType()->Name(), QStringLiteral("TGUID"));
}

TEST_F(EntityMappingTest, AssociationsCarryFetchCascadeAndColumns) {
    const meta::ClassInfo* order = Class(u"TMetaOrder");
    const meta::FieldInfo* customer = order->FindField(u"FCustomer");
    // A lazy association has a type of its own kind, Proxy, and the class it refers to is one step
    // further, in ElementType.
    EXPECT_EQ(customer->FieldType()->Kind(), meta::TypeKind::Proxy);
    EXPECT_EQ(customer->FieldType()->ElementType(), Class(u"TMetaCustomer"));
    const auto* assoc = customer->GetAttribute<orm::AssociationAttribute>();
    ASSERT_NE(assoc, nullptr);
    EXPECT_EQ(assoc->fetch, orm::FetchMode::Lazy);
    // The whole set is compared, so an additional cascade would fail here, whereas the check on
    // FLines below only asks whether Remove is among its cascades.
    EXPECT_EQ(assoc->cascade, (orm::CascadeSet{orm::CascadeType::SaveUpdate, orm::CascadeType::Merge}));
    EXPECT_EQ(customer->GetAttribute<orm::JoinColumnAttribute>()->name, QStringLiteral("MetaOrder_Customer_ID"));

    const auto* lines = order->FindField(u"FLines")->GetAttribute<orm::ManyValuedAssociationAttribute>();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->mappedBy, QStringLiteral("FOrder"));
    EXPECT_TRUE(lines->cascade.Has(orm::CascadeType::Remove));
    // The element type of a lazy list's proxy is the list class, not the class of the lines; its
    // type argument is written with the full unit name.
    EXPECT_EQ(order->FindField(u"FLines")->FieldType()->ElementType()->Name(),
              QStringLiteral("TList<MetaTest.Units.TMetaLine>"));
    EXPECT_EQ(order->FindField(u"FNotes")->GetAttribute<orm::ForeignJoinColumnAttribute>()->name,
              QStringLiteral("LIST_MetaOrder_Notes_ID"));

    const meta::FieldInfo* owner = order->FindField(u"FOwner");
    // The eager counterpart: the field has the class type directly, with no proxy between, so code
    // walking associations must handle both kinds.
    EXPECT_EQ(owner->FieldType()->Kind(), meta::TypeKind::Class);
    EXPECT_EQ(owner->GetAttribute<orm::AssociationAttribute>()->fetch, orm::FetchMode::Eager);
    EXPECT_EQ(owner->GetAttribute<orm::JoinColumnAttribute>(), nullptr);  // named by the mapping's own rule
}

// A controller standing in for the object manager: counts loads, hands out fixed content.
class FakeController : public orm::IProxyController {
public:
    // The object is only borrowed: nothing here deletes it, so the caller keeps it alive for as
    // long as the holder may load or hand it out. The tests pass objects on the stack.
    explicit FakeController(rtl::TObject* object) : m_object(object) {}
    // Fills the holder in one of two ways. A list holder already contains its list, which gets the
    // object added in place; a single reference has the object assigned. Both paths end by marking
    // the holder loaded.
    void Load(orm::ProxyBase& proxy) override {
        ++loads;
        if (proxy.IsList()) {
            // RawObject gives the content without starting a load, so it can be used from inside
            // one. The list's runtime class supplies the add operation, and the controller need
            // not know the element type.
            const meta::ClassInfo* listClass = meta::ClassOf(proxy.RawObject());
            listClass->ListOperations()->add(proxy.RawObject(), meta::TValue(m_object));
        } else {
            proxy.AssignObject(m_object);
        }
        proxy.MarkLoaded();
    }
    // Counts calls of Load, which lets a test tell a repeated load from a read of content already
    // there.
    int loads = 0;

private:
    rtl::TObject* m_object;
};

TEST_F(EntityMappingTest, LazyMembersLoadOnTheFirstReadOnly) {
    TMetaOrder order;
    TMetaCustomer customer;
    TMetaLine line;
    const meta::ClassInfo* cls = meta::ClassOf(&order);
    // Address gives the untyped location of the member inside the order. The cast is valid only
    // because both fields are declared as proxies; on FOwner, a plain reference, it would not be.
    auto* customerHolder = static_cast<orm::ProxyBase*>(cls->FindField(u"FCustomer")->Address(&order));
    auto* linesHolder = static_cast<orm::ProxyBase*>(cls->FindField(u"FLines")->Address(&order));
    auto customerLoader = std::make_shared<FakeController>(&customer);
    auto linesLoader = std::make_shared<FakeController>(&line);
    customerHolder->SetController(customerLoader);
    linesHolder->SetController(linesLoader);
    EXPECT_FALSE(customerHolder->IsLoaded());
    // Looking at the raw content must not load, otherwise the counts below would be off by one.
    EXPECT_EQ(customerHolder->RawObject(), nullptr);

    // Reading the field through the registry loads, as reading the property does.
    EXPECT_EQ(cls->FindField(u"FCustomer")->GetValue(&order).AsObject(), &customer);
    EXPECT_EQ(order.Customer(), &customer);
    // Two reads, one through the registry and one through the accessor, but a single load.
    EXPECT_EQ(customerLoader->loads, 1);
    EXPECT_TRUE(customerHolder->IsLoaded());

    ASSERT_EQ(order.Lines()->Count(), 1);
    EXPECT_EQ(order.Lines()->First(), &line);
    EXPECT_EQ(cls->FindProperty(u"Lines")->GetValue(&order).AsObject(), order.Lines());
    EXPECT_EQ(linesLoader->loads, 1);

    // A reporting setter compares with the loaded object.
    order.reports.clear();
    TMetaOrder other;
    auto again = std::make_shared<FakeController>(&customer);
    // A new controller makes the loaded holder load once more, which gives the setter below
    // something to load.
    customerHolder->SetController(again);
    order.SetCustomer(&customer);
    EXPECT_EQ(again->loads, 1);
    // The setter loads first and finds the very object being assigned, so it reports no change.
    EXPECT_EQ(order.reports, QStringList{"Customer=same"});
    // An order is not a customer: the holder checks the class of what it is given, even when the
    // caller is a controller.
    EXPECT_THROW(customerHolder->AssignObject(&other), meta::EInvalidCast);
}

// One member of the description gives the C++ accessors, the registered property and
// field, and the column; they cannot disagree.
TEST_F(EntityMappingTest, OneDescribedMemberDrivesClassRegistrationAndMapping) {
    TMetaLine line;
    line.SetAmount(2.5);
    const meta::PropertyInfo* amount = meta::ClassOf(&line)->FindProperty(u"Amount");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->PropertyType()->Name(), QStringLiteral("Double"));
    EXPECT_EQ(amount->GetValue(&line).AsDouble(), 2.5);
    EXPECT_EQ(amount->Field()->Name(), QStringLiteral("FAmount"));
    EXPECT_EQ(orm::ColumnName(*amount->Field()), QStringLiteral("AMOUNT"));
    // One entry only: the setter reported once, and the reads through the registry added nothing.
    EXPECT_EQ(line.reports, QStringList{"Amount=changed"});
}

}  // namespace
