// Class mappings: the tables rebuilt from the stored library (built-in mappings,
// target filter, column merge rule, data type texts, duplicates, modules), the
// accessor's target check and lookups, typed reading and the two converting writes,
// the tables replaced while readers hold them; the value-list mappings and the temporary
// value-list overrides that scripts install.

#include "model/ClassMappings.h"
#include "model/ContentHash.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/rtl/StrUtils.h"
#include "tests/model/support/ClassMappingFixture.h"
#include "tests/support/BoundedWait.h"

#include <QSet>
#include <atomic>
#include <thread>

namespace {

using ClassMappingTest = ClassMappingLibraryTest;

// Turns a list into a set so that a comparison ignores order. A set also drops repeats, so a key
// handed out twice would go unnoticed in the tests that compare this way.
QSet<QString> AsSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

// ---- built-in mappings and the target check ----------------------------------------------

TEST_F(ClassMappingTest, AnEmptyLibraryHasTheTwoBuiltInMappings) {
    // The list holds the lookup keys, which are in lower case. The mapping itself keeps the
    // spelling it was declared with, as the ClassIdentifier() check below shows.
    EXPECT_EQ(AsSet(AreaItemClassMappings().GetMappings()),
              (QSet<QString>{QStringLiteral("defaultclientinfomapping"), QStringLiteral("defaultbuildinginfomapping")}));
    const auto client = AreaItemClassMappings().GetMapping(QStringLiteral("DefaultClientInfoMapping"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->ClassIdentifier(), QStringLiteral("DefaultClientInfoMapping"));
    EXPECT_EQ(client->TargetType(), QStringLiteral("IBF_ClientInfo"));
    EXPECT_EQ(client->MappingModul(), QStringLiteral("Default"));
    EXPECT_FALSE(client->IsControl());
    EXPECT_TRUE(client->DisplayGroups().isEmpty());
    EXPECT_TRUE(client->Properties().empty());

    // Client and building information without a class identifier of their own.
    TIBF_ClientInfo clientInfo;
    TIBF_BuildingInfo buildingInfo;
    // The casts give both elements one pointer type, which the braced list needs. Neither object
    // has its class identifier set, and both still get a valid mapping. An area item without an
    // identifier gets none, as the next test shows.
    for (const TBOBaseObject* info : {static_cast<const TBOBaseObject*>(&clientInfo),
                                      static_cast<const TBOBaseObject*>(&buildingInfo)}) {
        const TAreaItemClassMappingAccessor accessor(info);
        EXPECT_TRUE(accessor.IsValidMapping());
        EXPECT_EQ(accessor.PropertyCount(), 0);
    }
    // The module lists know area-item modules only.
    EXPECT_TRUE(AreaItemClassMappings().GetModuleNames().isEmpty());
}

// An accessor made from an object compares the mapping's target with the object, while one made
// from an identifier has no object to compare. A mapping that fails the comparison stays visible
// through Mapping(), but the accessor then answers as if it had no properties.
TEST_F(ClassMappingTest, TheAccessorChecksTheTargetEntityOfAnObjectButNotOfAnIdentifier) {
    SaveModule(QStringLiteral("Lighting"),
               {{QStringLiteral("LampLED"), {}, {{QStringLiteral("Wattage"), QStringLiteral("F1"), QStringLiteral("double")}}},
                {QStringLiteral("ClientA"), QStringLiteral("IBF_ClientInfo"),
                 {{QStringLiteral("City"), QStringLiteral("MailingCity"), QString()}}}});
    Rebuild();

    TIBF_AreaItem lamp;
    lamp.SetClassIdentifier(QStringLiteral("LampLED"));
    const TAreaItemClassMappingAccessor lampAccessor(&lamp);
    EXPECT_TRUE(lampAccessor.IsValidMapping());
    EXPECT_EQ(lampAccessor.PropertyCount(), 1);
    EXPECT_EQ(lampAccessor.Mapping()->TargetType(), QStringLiteral("IBF_AreaItem"));  // null target

    // An area item whose class identifier names a client-information mapping.
    TIBF_AreaItem misfiled;
    // The lower-case spelling still finds the entry "ClientA", so the accessor is not turned down
    // for want of a mapping. It is turned down because the target is client information and the
    // object is an area item.
    misfiled.SetClassIdentifier(QStringLiteral("clienta"));
    const TAreaItemClassMappingAccessor rejected(&misfiled);
    EXPECT_FALSE(rejected.IsValidMapping());
    // Mapping() is set even though the mapping was rejected. Code that tests it for null cannot
    // tell a rejected mapping from an accepted one and has to ask IsValidMapping().
    ASSERT_NE(rejected.Mapping(), nullptr);
    EXPECT_EQ(rejected.Mapping()->ClassIdentifier(), QStringLiteral("ClientA"));
    // The mapping does have one property, but the rejected accessor counts 0. Index 0 then gives
    // null, whereas a valid accessor raises EListError for an index out of range.
    EXPECT_EQ(rejected.PropertyCount(), 0);
    EXPECT_EQ(rejected.GetPropertyAccessor(0), nullptr);
    EXPECT_EQ(rejected.GetPropertyAccessorByString(QStringLiteral("City")), nullptr);
    EXPECT_EQ(rejected.GetPropertyNameByColumnName(QStringLiteral("MailingCity")), QString());
    // The descriptor is taken from the rejected mapping itself, so a matching property exists. The
    // null result therefore shows that the failed target check blocks the lookup.
    EXPECT_EQ(rejected.GetPropertyAccessorByRTTIProperty(rejected.Mapping()->Properties()[0]->RTTIProperty()), nullptr);

    TIBF_ClientInfo client;
    client.SetClassIdentifier(QStringLiteral("CLIENTA"));
    EXPECT_TRUE(TAreaItemClassMappingAccessor(&client).IsValidMapping());
    // By identifier the target plays no part.
    const TAreaItemClassMappingAccessor byIdentifier(QStringLiteral("ClientA"));
    EXPECT_TRUE(byIdentifier.IsValidMapping());

    // Its columns are the client information's: they are read and written there, and
    // refused on an area item instead of reaching into an object of another layout.
    const TAreaItemPropertyMappingAccessor* city = byIdentifier.GetPropertyAccessor(0);
    client.SetMailingCity(QStringLiteral("Springfield"));
    EXPECT_EQ(city->GetValue(&client).AsString(), QStringLiteral("Springfield"));
    QString errorText;
    EXPECT_THROW(city->GetValue(&misfiled), meta::EInvalidCast);
    EXPECT_THROW(city->SetValue(&misfiled, meta::TValue(QStringLiteral("x"))), meta::EInvalidCast);
    EXPECT_THROW(city->SetValue(&misfiled, rtl::Variant(QStringLiteral("x"))), meta::EInvalidCast);
    // TrySetValue does not turn an object of the wrong class into an error text. It raises like
    // the other calls, so a caller cannot rely on the return value alone.
    EXPECT_THROW(city->TrySetValue(&misfiled, rtl::Variant(QStringLiteral("x")), errorText), meta::EInvalidCast);
    EXPECT_TRUE(city->TrySetValue(&client, rtl::Variant(QStringLiteral("Shelbyville")), errorText));
    EXPECT_EQ(client.MailingCity(), QStringLiteral("Shelbyville"));

    // The cast selects the constructor that takes an object, since the class has another one that
    // takes a class identifier. A null object is accepted and gives an accessor without a mapping.
    const TAreaItemClassMappingAccessor none(static_cast<const TBOBaseObject*>(nullptr));
    EXPECT_FALSE(none.IsValidMapping());
    EXPECT_EQ(none.Mapping(), nullptr);
    TIBF_AreaItem unmapped;
    EXPECT_EQ(TAreaItemClassMappingAccessor(&unmapped).Mapping(), nullptr);  // empty identifier
    EXPECT_FALSE(TAreaItemClassMappingAccessor(QStringLiteral("Unknown")).IsValidMapping());

    // An object without a class identifier finds nothing, also when the library
    // holds an entry stored under empty text.
    SaveModule(QStringLiteral("Blank"), {{QString(), {}, {{QStringLiteral("Wattage"), QStringLiteral("F1"), QString()}}}});
    Rebuild();
    // This proves that the entry under empty text really is in the table. The null mapping below
    // then comes from the accessor's treatment of an object without an identifier, not from a
    // missing entry.
    ASSERT_NE(AreaItemClassMappings().GetMapping(QString()), nullptr);
    const TAreaItemClassMappingAccessor blank(&unmapped);
    EXPECT_EQ(blank.Mapping(), nullptr);
    EXPECT_FALSE(blank.IsValidMapping());
}

TEST_F(ClassMappingTest, LookupsOfAClassIdentifierIgnoreCase) {
    SaveModule(QStringLiteral("Lighting"), {{QStringLiteral("LampLED"), {}, {}}});
    Rebuild();
    // Three spellings reach the same entry, and each time the mapping reports the identifier as
    // the library spells it, not as the caller wrote it.
    for (const char* id : {"LampLED", "lampled", "LAMPLED"}) {
        const auto mapping = AreaItemClassMappings().GetMapping(QString::fromLatin1(id));
        ASSERT_NE(mapping, nullptr) << id;
        EXPECT_EQ(mapping->ClassIdentifier(), QStringLiteral("LampLED")) << id;
    }
    // No entry is stored under empty text in this library, so the lookup gives null. With such an
    // entry present, the same call would find it, as the preceding test shows.
    EXPECT_EQ(AreaItemClassMappings().GetMapping(QString()), nullptr);
    EXPECT_TRUE(AreaItemClassMappings().GetMappings().contains(QStringLiteral("lampled")));
}

// ---- rebuilding ----------------------------------------------------------------------------

TEST_F(ClassMappingTest, OnlyTheFourTargetEntitiesAreMappedWithTheirOwnColumns) {
    struct Case {
        const char* identifier;
        // Null and empty text are separate cases here: {} leaves the target null, QString() stores
        // empty text. Both entries are expected to be mapped.
        rtl::Nullable<QString> target;
        QString column;
        // Says whether the table has the entry at all. The next field counts the properties that
        // found their column, which can be 0 for a mapped entry.
        bool mapped;
        int properties;
    };
    const Case cases[] = {
        {"NullTarget", {}, QStringLiteral("F1"), true, 1},
        {"EmptyTarget", QString(), QStringLiteral("F1"), true, 1},
        {"Item", QStringLiteral("IBF_AreaItem"), QStringLiteral("S100_3"), true, 1},
        {"Client", QStringLiteral("IBF_ClientInfo"), QStringLiteral("MailingCity"), true, 1},
        {"Building", QStringLiteral("IBF_BuildingInfo"), QStringLiteral("F1"), true, 1},
        {"Project", QStringLiteral("IBF_ProjectInfo"), QStringLiteral("F1"), true, 1},
        // Area-item columns that client and project information do not have.
        {"ClientWithItemColumn", QStringLiteral("IBF_ClientInfo"), QStringLiteral("F40"), true, 0},
        {"ProjectWithItemColumn", QStringLiteral("IBF_ProjectInfo"), QStringLiteral("S100_40"), true, 0},
        {"LowerCaseTarget", QStringLiteral("ibf_areaitem"), QStringLiteral("F1"), false, 0},
        {"OtherTarget", QStringLiteral("IBF_Area"), QStringLiteral("F1"), false, 0},
    };
    std::vector<MappingSpec> specs;
    // Each case becomes an entry of its own with a single property "P", so a property count of 0
    // or 1 tells directly whether that one column was found.
    for (const Case& c : cases)
        specs.push_back({QString::fromLatin1(c.identifier), c.target, {{QStringLiteral("P"), c.column, QString()}}});
    SaveModule(QStringLiteral("M"), specs);
    Rebuild();
    for (const Case& c : cases) {
        const auto mapping = AreaItemClassMappings().GetMapping(QString::fromLatin1(c.identifier));
        ASSERT_EQ(mapping != nullptr, c.mapped) << c.identifier;
        // An unmapped case ends here, after its null result was confirmed, because the checks
        // below dereference the mapping.
        if (!mapping) continue;
        ASSERT_EQ(int(mapping->Properties().size()), c.properties) << c.identifier;
        // The first property may be read only when one is expected; the size was asserted just
        // before, so the index is in range.
        if (c.properties) {
            EXPECT_EQ(mapping->Properties()[0]->RTTIProperty()->Name(), c.column) << c.identifier;
        }
    }
}

// A supported data type text gives the column's short type name, and an unsupported one the
// qualified name. For a nullable column the two differ by the "Rtl." prefix: F1 with "double"
// gives "Nullable<System.Double>", while S100_3 with "money" gives "Rtl.Nullable<System.string>".
// The case of the text does not matter, as "BOOLEAN" shows.
TEST_F(ClassMappingTest, TheAccessorsDataTypeIsTheColumnsTypeNameOrItsQualifiedNameForForeignDataTypes) {
    struct Case {
        QString column;
        QString dataType;
        QString expected;
    };
    const Case cases[] = {
        // Supported data types: the column's type name.
        {QStringLiteral("S100_1"), QStringLiteral("string"), QStringLiteral("Nullable<System.string>")},
        {QStringLiteral("F1"), QStringLiteral("double"), QStringLiteral("Nullable<System.Double>")},
        {QStringLiteral("I1"), QStringLiteral("Int32"), QStringLiteral("Nullable<System.Integer>")},
        {QStringLiteral("B1"), QStringLiteral("BOOLEAN"), QStringLiteral("Nullable<System.Boolean>")},
        {QStringLiteral("S100_2"), QStringLiteral("date"), QStringLiteral("Nullable<System.string>")},
        {QStringLiteral("F2"), QStringLiteral("operatingschedule"), QStringLiteral("Nullable<System.Double>")},
        {QStringLiteral("Name"), QString(), QStringLiteral("string")},
        {QStringLiteral("LastModifiedDate"), QString(), QStringLiteral("TDateTime")},
        // Data types the system does not know: the qualified name.
        {QStringLiteral("S100_3"), QStringLiteral("money"), QStringLiteral("Rtl.Nullable<System.string>")},
        {QStringLiteral("ClassIdentifier"), QStringLiteral("text"), QStringLiteral("System.string")},
        {QStringLiteral("Area"), QString(), QStringLiteral("TIBF_Area")},
    };
    std::vector<MappingRow> rows;
    // The property names are derived from the columns, for example "F1Prop" on F1. The cases must
    // name different columns: two rows on one column would merge into one accessor, and the
    // indexes below would no longer line up with the cases.
    for (const Case& c : cases) rows.push_back({c.column + QStringLiteral("Prop"), c.column, c.dataType});
    SaveModule(QStringLiteral("M"), {{QStringLiteral("Types"), {}, rows}});
    Rebuild();
    const TAreaItemClassMappingAccessor accessor(QStringLiteral("Types"));
    // The count is asserted first because the loop uses one index for both the accessors and the
    // cases.
    ASSERT_EQ(accessor.PropertyCount(), int(std::size(cases)));
    for (int i = 0; i < accessor.PropertyCount(); ++i)
        EXPECT_EQ(accessor.GetPropertyAccessor(i)->DataType(), cases[i].expected) << cases[i].column.toStdString();
}

// The rebuild works out a type name for each accessor from the stored text. That result has to
// stay in the table, and the library rows must keep their own text, including its case.
TEST_F(ClassMappingTest, ARebuildReadsTheLibraryWithoutWritingIt) {
    TIBF_AreaItemClassMappingModule* module = SaveModule(
        QStringLiteral("M"), {{QStringLiteral("LampLED"), {},
                               {{QStringLiteral("Wattage"), QStringLiteral("F1"), QStringLiteral("double")},
                                {QStringLiteral("Type"), QStringLiteral("S100_1"), QStringLiteral("String")}}}});
    // Flushing before the rebuild keeps changes from the setup out of the picture, so a row
    // reported as changed below would have been changed by the rebuild.
    Manager().Flush();
    Rebuild();
    TIBF_AreaItemClassMapping* mapping = module->ClassMappings()->First();
    EXPECT_EQ(mapping->Properties()->GetItem(0)->DataType(), QStringLiteral("double"));
    EXPECT_EQ(mapping->Properties()->GetItem(1)->DataType(), QStringLiteral("String"));
    // Comparing the text alone would miss a rebuild that wrote the same value back. The change
    // flag covers that case too.
    EXPECT_FALSE(db->ObjectManager()->IsObjectChanged(mapping->Properties()->GetItem(0)));
    EXPECT_FALSE(db->ObjectManager()->IsObjectChanged(mapping->Properties()->GetItem(1)));
}

// The rows A and B name the same column, since "F3" and "f3" differ only in case. The first row
// fixes the position and the data type. The later one replaces the name, value list, flags and
// display group.
TEST_F(ClassMappingTest, TwoRowsOnOneColumnMergeIntoOneAccessorAndUnknownColumnsAreSkipped) {
    SaveModule(QStringLiteral("M"),
               {{QStringLiteral("Merge"),
                 {},
                 {{QStringLiteral("A"), QStringLiteral("F3"), QStringLiteral("money"), QStringLiteral("ListA"), false,
                   false, false, QStringLiteral("GroupA")},
                  {QStringLiteral("Before"), QStringLiteral("S100_1"), QStringLiteral("string")},
                  {QStringLiteral("Missing"), QStringLiteral("NoSuchColumn"), QStringLiteral("string")},
                  {QStringLiteral("B"), QStringLiteral("f3"), QStringLiteral("double"), QStringLiteral("ListB"), true,
                   true, true, QStringLiteral("GroupB")}}}});
    SaveValueListMapping(QStringLiteral("ListB"), QStringLiteral("StringValue"), QStringLiteral("string"));
    Rebuild();
    const TAreaItemClassMappingAccessor accessor(QStringLiteral("Merge"));
    ASSERT_EQ(accessor.PropertyCount(), 2);  // four rows, one merged, one skipped
    const TAreaItemPropertyMappingAccessor* merged = accessor.GetPropertyAccessor(0);
    EXPECT_EQ(merged->Name(), QStringLiteral("B"));
    EXPECT_EQ(merged->RTTIProperty()->Name(), QStringLiteral("F3"));
    // The type text tells which row supplied it. "money" from row A is unsupported and gives the
    // qualified name; "double" from row B would have given "Nullable<System.Double>" without the
    // prefix.
    EXPECT_EQ(merged->DataType(), QStringLiteral("Rtl.Nullable<System.Double>"));  // the first row's
    EXPECT_EQ(merged->ValueListClassIdentifier(), QStringLiteral("ListB"));
    EXPECT_TRUE(merged->HasValueList());
    EXPECT_TRUE(merged->IsValueListManualEntry());
    EXPECT_TRUE(merged->IsReadOnly());
    EXPECT_TRUE(merged->IsExcludeFromHash());
    EXPECT_EQ(merged->DisplayGroup(), QStringLiteral("GroupB"));
    // The merged accessor stays at index 0, where row A stood, so "Before" keeps index 1 although
    // row B comes last.
    EXPECT_EQ(accessor.GetPropertyAccessor(1)->Name(), QStringLiteral("Before"));
    EXPECT_FALSE(accessor.GetPropertyAccessor(1)->IsReadOnly());  // null in the library
    EXPECT_FALSE(accessor.GetPropertyAccessor(1)->IsExcludeFromHash());
    // Merging leaves no trace of the first row's name. A caller that still asks for "A" gets null,
    // not the accessor now called "B".
    EXPECT_EQ(accessor.GetPropertyAccessorByString(QStringLiteral("A")), nullptr);
}

// The entry that is in the table first wins, and the comparison ignores case. "lampled" therefore
// loses to "LampLED" from the module saved before it, and a library entry cannot replace a
// built-in mapping.
TEST_F(ClassMappingTest, ADuplicateClassIdentifierIsLoggedAndSkippedAndTheRestIsBuilt) {
    SaveModule(QStringLiteral("First"),
               {{QStringLiteral("LampLED"), {}, {{QStringLiteral("Wattage"), QStringLiteral("F1"), QString()}}}});
    SaveModule(QStringLiteral("Second"),
               {{QStringLiteral("lampled"), {}, {{QStringLiteral("Other"), QStringLiteral("F2"), QString()}}},
                {QStringLiteral("DEFAULTCLIENTINFOMAPPING"), QStringLiteral("IBF_ClientInfo"),
                 {{QStringLiteral("City"), QStringLiteral("MailingCity"), QString()}}},
                {QStringLiteral("After"), {}, {}}});
    Rebuild();
    const auto lamp = AreaItemClassMappings().GetMapping(QStringLiteral("LampLED"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->MappingModul(), QStringLiteral("First"));
    // The surviving mapping has the property of its own entry. The duplicate's property on F2 does
    // not replace it.
    EXPECT_EQ(lamp->Properties()[0]->Name(), QStringLiteral("Wattage"));
    EXPECT_EQ(AreaItemClassMappings().GetMapping(QStringLiteral("DefaultClientInfoMapping"))->MappingModul(),
              QStringLiteral("Default"));
    // This entry follows both duplicates in the same module, so finding it shows that a duplicate
    // ends neither its module nor the rebuild.
    EXPECT_NE(AreaItemClassMappings().GetMapping(QStringLiteral("After")), nullptr);
    // The message quotes the skipped entry's own spelling, "lampled", not the spelling of the
    // entry that was kept.
    EXPECT_EQ(LogLinesWith(QStringLiteral("Duplicate class identifier lampled in the class mappings skipped")).size(),
              1);
    EXPECT_EQ(LogLinesWith(QStringLiteral("Duplicate class identifier DEFAULTCLIENTINFOMAPPING")).size(), 1);
}

// The display group text is split at commas and also at blanks, so "Two Words" gives two groups.
// Double quotes keep a group with a comma or blank together, and a doubled quote inside them
// stands for one quote. Blanks around an entry are dropped, and a trailing comma adds an empty
// last group.
TEST_F(ClassMappingTest, MappingFieldsComeFromTheEntryAndItsModule) {
    struct Case {
        QString displayGroups;
        QStringList expected;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("General"), {QStringLiteral("General")}},
        {QStringLiteral("General,Financial"), {QStringLiteral("General"), QStringLiteral("Financial")}},
        {QStringLiteral("  General , \"Deemed, Savings\",Financial,"),
         {QStringLiteral("General"), QStringLiteral("Deemed, Savings"), QStringLiteral("Financial"), QString()}},
        {QStringLiteral("\"Say \"\"hi\"\"\""), {QStringLiteral("Say \"hi\"")}},
        {QStringLiteral("Two Words"), {QStringLiteral("Two"), QStringLiteral("Words")}},
    };
    std::vector<MappingSpec> specs;
    // The entries are named C0, C1 and so on after their index, which lets the loop below find
    // each case again. Just C1 is marked as a control.
    for (size_t i = 0; i < std::size(cases); ++i)
        specs.push_back({QStringLiteral("C%1").arg(i), {}, {}, i == 1, cases[i].displayGroups});
    TIBF_AreaItemClassMappingModule* module = SaveModule(QStringLiteral("Lighting"), specs);
    // This is set on the stored entry once the module exists, and it has to happen before Rebuild,
    // because the mappings are read from the table that the rebuild creates. The entry reached by
    // First() is C0, as the check at the end confirms.
    module->ClassMappings()->First()->SetControllableClassIdentifiers(QStringLiteral("LampLED,LampCFL"));
    Rebuild();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto mapping = AreaItemClassMappings().GetMapping(QStringLiteral("C%1").arg(i));
        ASSERT_NE(mapping, nullptr);
        // The lists are compared in order, so the groups must come out in the sequence in which
        // the text names them.
        EXPECT_EQ(mapping->DisplayGroups(), cases[i].expected) << cases[i].displayGroups.toStdString();
        EXPECT_EQ(mapping->IsControl(), i == 1);
        EXPECT_EQ(mapping->MappingModul(), QStringLiteral("Lighting"));
    }
    EXPECT_EQ(AreaItemClassMappings().GetMapping(QStringLiteral("C0"))->ControllableClassIdentifiers(),
              QStringLiteral("LampLED,LampCFL"));
    // The controllable identifiers belong to one entry and not to its module: C1 is in the same
    // module as C0 and still has none.
    EXPECT_EQ(AreaItemClassMappings().GetMapping(QStringLiteral("C1"))->ControllableClassIdentifiers(), QString());
}

TEST_F(ClassMappingTest, ModuleListsIgnoreCaseAndKnowAreaItemModulesOnly) {
    SaveModule(QStringLiteral("Lighting"), {{QStringLiteral("LampLED"), {}, {}}, {QStringLiteral("LampCFL"), {}, {}}});
    // This module's name differs from the first one only in case, so the two count as one module.
    // Its entry names IBF_AreaItem outright, while the others leave the target null; both forms
    // make an area-item module.
    SaveModule(QStringLiteral("lighting"), {{QStringLiteral("Fixture"), QStringLiteral("IBF_AreaItem"), {}}});
    SaveModule(QStringLiteral("HVAC"), {{QStringLiteral("Boiler"), {}, {}}});
    SaveModule(QStringLiteral("ClientModule"), {{QStringLiteral("ClientA"), QStringLiteral("IBF_ClientInfo"), {}}});
    Rebuild();

    const QStringList modules = AreaItemClassMappings().GetModuleNames();
    // Four modules are saved and two names come back: "Lighting" and "lighting" are one, and the
    // client module is left out.
    ASSERT_EQ(modules.size(), 2);
    EXPECT_EQ(modules[0], QStringLiteral("HVAC"));
    // The comparison ignores case because the test leaves open which of the two spellings
    // represents the joined module.
    EXPECT_TRUE(rtl::SameText(modules[1], QStringLiteral("lighting")));

    const QSet<QString> lighting{QStringLiteral("lampled"), QStringLiteral("lampcfl"), QStringLiteral("fixture")};
    // The identifier passed in belongs to the result as well. Entries of both spellings of the
    // module are listed, so "fixture" appears next to the two lamps.
    EXPECT_EQ(AsSet(AreaItemClassMappings().GetListOfClassIdentifiersInSameModule(QStringLiteral("LAMPCFL"))), lighting);
    EXPECT_EQ(AsSet(AreaItemClassMappings().GetListOfClassIdentifiersInModule(QStringLiteral("LIGHTING"))), lighting);
    // A module that is missing from the name list can still be queried directly: the client module
    // gives its one entry, in lower case like the other keys.
    EXPECT_EQ(AreaItemClassMappings().GetListOfClassIdentifiersInModule(QStringLiteral("ClientModule")),
              QStringList{QStringLiteral("clienta")});
    EXPECT_TRUE(AreaItemClassMappings().GetListOfClassIdentifiersInSameModule(QStringLiteral("Unknown")).isEmpty());
    EXPECT_TRUE(AreaItemClassMappings().GetListOfClassIdentifiersInModule(QStringLiteral("Unknown")).isEmpty());
}

// ---- accessor lookups --------------------------------------------------------------------

class ClassMappingAccessTest : public ClassMappingLibraryTest {
protected:
    // The order matters. The library rows are saved, the rebuild turns them into a table, and then
    // the accessor is created, because an accessor goes on using the table it found at its
    // creation.
    void SetUp() override {
        ClassMappingLibraryTest::SetUp();
        SaveModule(QStringLiteral("Lighting"),
                   {{QStringLiteral("LampLED"),
                     {},
                     {{QStringLiteral("Wattage"), QStringLiteral("F1"), QStringLiteral("double")},
                      {QStringLiteral("Type"), QStringLiteral("S100_1"), QStringLiteral("string"),
                       QStringLiteral("LampTypes"), true},
                      {QStringLiteral("Dimmable"), QStringLiteral("B1"), QStringLiteral("boolean")},
                      {QStringLiteral("Lamps"), QStringLiteral("I1"), QStringLiteral("int32")},
                      {QStringLiteral("Id"), QStringLiteral("AreaItemID"), QString()},
                      {QStringLiteral("Links"), QStringLiteral("ControlledItems"), QString()},
                      {QStringLiteral("AreaLink"), QStringLiteral("Area"), QString()},
                      {QStringLiteral("Label"), QStringLiteral("Name"), QString()},
                      {QStringLiteral("Odd"), QStringLiteral("F3"), QStringLiteral("money")}},
                     true},
                    {QStringLiteral("ClientA"), QStringLiteral("IBF_ClientInfo"),
                     {{QStringLiteral("City"), QStringLiteral("MailingCity"), QString()}}}});
        // The row "Type" refers to this value list by name. It is saved before the rebuild, which
        // builds the class mappings and the value-list mappings alike.
        SaveValueListMapping(QStringLiteral("LampTypes"), QStringLiteral("StringValue"), QStringLiteral("string"));
        Rebuild();
        // The identifier must be set before the accessor is created from the item, since it
        // decides which mapping the accessor gets.
        item.SetClassIdentifier(QStringLiteral("LampLED"));
        accessor = std::make_unique<TAreaItemClassMappingAccessor>(&item);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with an
        // accessor that lacks its mapping.
        ASSERT_TRUE(accessor->IsValidMapping());
    }
    // Finds a property by its mapped name, not by its column. An unknown name raises an exception
    // that carries the name, so a typing error in a test fails that test instead of dereferencing
    // null. The reference points into the accessor's table and must not outlive the accessor.
    const TAreaItemPropertyMappingAccessor& Property(const char* name) {
        const TAreaItemPropertyMappingAccessor* property =
            accessor->GetPropertyAccessorByString(QString::fromLatin1(name));
        if (!property) throw std::runtime_error(name);
        return *property;
    }

    TIBF_AreaItem item;
    std::unique_ptr<TAreaItemClassMappingAccessor> accessor;
};

TEST_F(ClassMappingAccessTest, LookupsByIndexNameColumnAndDescriptor) {
    EXPECT_EQ(accessor->PropertyCount(), 9);
    EXPECT_EQ(accessor->GetPropertyAccessor(0)->Name(), QStringLiteral("Wattage"));
    EXPECT_EQ(accessor->GetPropertyAccessor(8)->Name(), QStringLiteral("Odd"));
    // With nine properties the valid indexes are 0 to 8, so 9 is the first one past the end.
    // Lookups by name or descriptor give null when nothing matches, but a bad index raises.
    EXPECT_THROW(accessor->GetPropertyAccessor(9), rtl::EListError);
    EXPECT_THROW(accessor->GetPropertyAccessor(-1), rtl::EListError);

    // The pointers are compared, so both lookups must lead to the same accessor object and not
    // merely to one with the same name.
    EXPECT_EQ(accessor->GetPropertyAccessorByString(QStringLiteral("wATTAGE")), accessor->GetPropertyAccessor(0));
    EXPECT_EQ(accessor->GetPropertyAccessorByString(QStringLiteral("Unknown")), nullptr);
    // This goes from the column back to the property name and ignores case as well. A column that
    // no row uses gives empty text instead of an error.
    EXPECT_EQ(accessor->GetPropertyNameByColumnName(QStringLiteral("s100_1")), QStringLiteral("Type"));
    EXPECT_EQ(accessor->GetPropertyNameByColumnName(QStringLiteral("S100_2")), QString());
    const meta::PropertyInfo* b1 = meta::ClassOf(&item)->FindProperty(u"B1");
    EXPECT_EQ(accessor->GetPropertyAccessorByRTTIProperty(b1), &Property("Dimmable"));
    // B2 is a column of the item's class, but no row maps it, so its descriptor finds nothing.
    EXPECT_EQ(accessor->GetPropertyAccessorByRTTIProperty(meta::ClassOf(&item)->FindProperty(u"B2")), nullptr);

    EXPECT_TRUE(TAreaItemClassMappingHelper::IsControl(&item));
    EXPECT_TRUE(TAreaItemClassMappingHelper::IsControl(QStringLiteral("lampled")));
    // An unknown identifier and a mapping without the control flag both give false, so the
    // helper's answer does not tell whether a mapping exists.
    EXPECT_FALSE(TAreaItemClassMappingHelper::IsControl(QStringLiteral("ClientA")));
    EXPECT_FALSE(TAreaItemClassMappingHelper::IsControl(QStringLiteral("Unknown")));
    EXPECT_FALSE(TAreaItemClassMappingHelper::IsControl(static_cast<const TIBF_AreaItem*>(nullptr)));
}

TEST_F(ClassMappingAccessTest, ValuesAreReadAndWrittenTypedThroughTheColumn) {
    item.SetF1(12.5);
    const meta::TValue value = Property("Wattage").GetValue(&item);
    // The value carries the column's nullable type, although it holds a number and can be read as
    // a plain double.
    EXPECT_EQ(value.Type()->Name(), QStringLiteral("Nullable<System.Double>"));
    EXPECT_EQ(value.AsDouble(), 12.5);
    Property("Type").SetValue(&item, meta::TValue(QStringLiteral("T8")));
    EXPECT_EQ(item.S100_1(), rtl::Nullable<QString>(QStringLiteral("T8")));
    // Writing a null value clears the nullable column; it does not store empty text.
    Property("Type").SetValue(&item, meta::TValue::Null());
    EXPECT_TRUE(item.S100_1().IsNull());
}

// TrySetValue has three outcomes: true with an empty error text, false with an explanation and
// nothing written, or an exception when the value cannot be converted. The cases here cover the
// first two.
TEST_F(ClassMappingAccessTest, TrySetValueConvertsByDataTypeOrExplainsWhyNot) {
    struct Case {
        const char* property;
        rtl::Variant value;
        bool result;
        QString errorText;
        // May be empty, as for "Links", where just the result and the text are checked. The loop
        // therefore tests it before calling it.
        std::function<bool(const TIBF_AreaItem&)> check;
    };
    // Each of these helpers takes the expected value of one column and returns a check for it. The
    // value is captured by copy because the check runs long after the helper's parameter is gone.
    const auto f1 = [](rtl::Nullable<double> v) { return [v](const TIBF_AreaItem& i) { return i.F1() == v; }; };
    const auto i1 = [](rtl::Nullable<int> v) { return [v](const TIBF_AreaItem& i) { return i.I1() == v; }; };
    const auto s1 = [](rtl::Nullable<QString> v) { return [v](const TIBF_AreaItem& i) { return i.S100_1() == v; }; };
    const auto b1 = [](rtl::Nullable<bool> v) { return [v](const TIBF_AreaItem& i) { return i.B1() == v; }; };
    const auto f3 = [](rtl::Nullable<double> v) { return [v](const TIBF_AreaItem& i) { return i.F3() == v; }; };
    const Case cases[] = {
        {"Wattage", rtl::Variant(7.25), true, QString(), f1(7.25)},
        {"Wattage", rtl::Variant(QStringLiteral("12.5")), true, QString(), f1(12.5)},
        {"Wattage", rtl::Variant(), true, QString(), f1({})},  // empty counts as null
        {"Wattage", rtl::Variant::Null(), true, QString(), f1({})},
        {"Lamps", rtl::Variant(2.5), true, QString(), i1(2)},  // rounds half to even
        {"Lamps", rtl::Variant(QStringLiteral("4")), true, QString(), i1(4)},
        {"Type", rtl::Variant(42), true, QString(), s1(QStringLiteral("42"))},
        {"Type", rtl::Variant(), true, QString(), s1({})},
        {"Dimmable", rtl::Variant(QStringLiteral("true")), true, QString(), b1(true)},
        {"Dimmable", rtl::Variant(0), true, QString(), b1(false)},
        {"Label", rtl::Variant::Null(), true, QString(), [](const TIBF_AreaItem& i) { return i.Name().isEmpty(); }},
        // A data type the library names and this system does not support: the
        // column's qualified name, which is none of the accepted spellings.
        {"Odd", rtl::Variant(1.5), false,
         QStringLiteral("datatype Rtl.Nullable<System.Double> of property Odd is not supported for value assignment"),
         f3(99.0)},
        {"Id", rtl::Variant(QStringLiteral("x")), false, QStringLiteral("property Id is not writable"),
         [](const TIBF_AreaItem& i) { return i.AreaItemID().isEmpty(); }},
        {"Links", rtl::Variant(), false, QStringLiteral("property Links is not writable"), nullptr},
        {"AreaLink", rtl::Variant(), false,
         QStringLiteral("datatype TIBF_Area of property AreaLink is not supported for value assignment"),
         [](const TIBF_AreaItem& i) { return i.Area() == nullptr; }},
    };
    for (const Case& c : cases) {
        // The fields are set anew for each case, to values that differ from what a successful
        // write should leave. Otherwise the result of an earlier case could pass for that of the
        // current one. F3 at 99.0 also shows that the refused write to "Odd" left the column
        // alone.
        item.SetF1(99.0);
        item.SetF3(99.0);
        item.SetI1(99);
        item.SetS100_1(QStringLiteral("before"));
        // B1 starts as null because the cases expect both true and false, and null differs from
        // either.
        item.SetB1(rtl::Nullable<bool>());
        item.SetName(QStringLiteral("before"));
        // The text starts with a leftover message, so a successful call passes only if it empties
        // the text itself.
        QString errorText = QStringLiteral("stale");
        EXPECT_EQ(Property(c.property).TrySetValue(&item, c.value, errorText), c.result) << c.property;
        EXPECT_EQ(errorText, c.errorText) << c.property;
        if (c.check) {
            EXPECT_TRUE(c.check(item)) << c.property;
        }
    }
    QString errorText;
    // A missing item is reported through the text, unlike an item of the wrong class, which
    // raises.
    EXPECT_FALSE(Property("Wattage").TrySetValue(nullptr, rtl::Variant(1.0), errorText));
    EXPECT_EQ(errorText, QStringLiteral("no item"));
    // An accessor without a column (never built by a rebuild) writes nothing either.
    const TAreaItemPropertyMappingAccessor unbound;
    EXPECT_FALSE(unbound.TrySetValue(&item, rtl::Variant(1.0), errorText));
    // The two blanks in a row are where the property name would stand; this accessor has none.
    EXPECT_EQ(errorText, QStringLiteral("property  has no rtti accessor"));
}

// A value that cannot be converted raises even from TrySetValue. Its false result covers a missing
// item, a missing or unwritable column and an unsupported data type, so a caller that passes on
// free text must handle the exception as well.
TEST_F(ClassMappingAccessTest, ConversionErrorsRaiseFromBothWrites) {
    struct Case {
        const char* property;
        rtl::Variant value;
    };
    const Case cases[] = {
        {"Wattage", rtl::Variant(QStringLiteral("twelve"))},
        {"Lamps", rtl::Variant(QStringLiteral("1.x"))},
        {"Dimmable", rtl::Variant(QStringLiteral("maybe"))},
    };
    for (const Case& c : cases) {
        QString errorText;
        EXPECT_THROW(Property(c.property).TrySetValue(&item, c.value, errorText), rtl::Exception) << c.property;
        EXPECT_THROW(Property(c.property).SetValue(&item, c.value), rtl::Exception) << c.property;
    }
}

// This overload skips the checks of TrySetValue, and the two differ in what they store. An empty
// variant written to "Wattage" gives 0 here and null there. For "Odd", this one replaces 99.0 by
// null, while TrySetValue refuses and leaves 99.0 in place.
TEST_F(ClassMappingAccessTest, SetValueWithAVariantConvertsByDataTypeWithoutChecks) {
    struct Case {
        const char* property;
        rtl::Variant value;
        std::function<bool(const TIBF_AreaItem&)> check;
    };
    const Case cases[] = {
        // An empty variant is not null here: it converts to 0.
        {"Wattage", rtl::Variant(), [](const TIBF_AreaItem& i) { return i.F1() == rtl::Nullable<double>(0.0); }},
        {"Wattage", rtl::Variant::Null(), [](const TIBF_AreaItem& i) { return i.F1().IsNull(); }},
        {"Wattage", rtl::Variant(QStringLiteral("0.5")),
         [](const TIBF_AreaItem& i) { return i.F1() == rtl::Nullable<double>(0.5); }},
        {"Lamps", rtl::Variant(), [](const TIBF_AreaItem& i) { return i.I1() == rtl::Nullable<int>(0); }},
        {"Type", rtl::Variant::Null(), [](const TIBF_AreaItem& i) { return i.S100_1().IsNull(); }},
        {"Dimmable", rtl::Variant(true), [](const TIBF_AreaItem& i) { return i.B1() == rtl::Nullable<bool>(true); }},
        {"Label", rtl::Variant::Null(), [](const TIBF_AreaItem& i) { return i.Name().isEmpty(); }},
        {"Label", rtl::Variant(3.5), [](const TIBF_AreaItem& i) { return i.Name() == QStringLiteral("3.5"); }},
        // A data type outside the table writes the column type's empty value.
        {"Odd", rtl::Variant(1.5), [](const TIBF_AreaItem& i) { return i.F3().IsNull(); }},
    };
    for (const Case& c : cases) {
        // The starting values make both a 0 and a null visible as changes. Without them, a write
        // that did nothing could look like a written null.
        item.SetF1(99.0);
        item.SetF3(99.0);
        item.SetI1(99);
        item.SetS100_1(QStringLiteral("before"));
        item.SetName(QStringLiteral("before"));
        Property(c.property).SetValue(&item, c.value);
        EXPECT_TRUE(c.check(item)) << c.property;
    }
    // An unwritable column raises here, where TrySetValue would return false with a text.
    EXPECT_THROW(Property("Id").SetValue(&item, rtl::Variant(QStringLiteral("x"))), meta::EPropertyError);
}

TEST_F(ClassMappingAccessTest, ADateMappedOnATextSlotIsWrittenAsText) {
    // The library's "date" is cleared to the column's own type, a nullable text.
    SaveModule(QStringLiteral("Dates"),
               {{QStringLiteral("Dated"), {}, {{QStringLiteral("Installed"), QStringLiteral("S100_4"), QStringLiteral("date")}}}});
    // The accessor from SetUp still uses the earlier table and does not know "Dated". After this
    // rebuild a new accessor is needed to see the added entry.
    Rebuild();
    const TAreaItemClassMappingAccessor dated(QStringLiteral("Dated"));
    const TAreaItemPropertyMappingAccessor* installed = dated.GetPropertyAccessor(0);
    EXPECT_EQ(installed->DataType(), QStringLiteral("Nullable<System.string>"));
    const rtl::TDateTime when = rtl::EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
    QString errorText;
    ASSERT_TRUE(installed->TrySetValue(&item, rtl::Variant::FromDateTime(when), errorText));
    // The expected text is produced by the same conversion instead of being spelled out, so the
    // test does not fix a date format.
    EXPECT_EQ(item.S100_4(), rtl::Nullable<QString>(rtl::VarToStr(rtl::Variant::FromDateTime(when))));
    // Without this check, the comparison above would also pass if the conversion gave empty text
    // on both sides.
    EXPECT_FALSE(item.S100_4().Value().isEmpty());
}

TEST_F(ClassMappingAccessTest, ValueListEntriesComeFromTheProgramsValueLists) {
    TIBF_Program program;
    // "Other" stands first in the list, so a lookup that took the first entry instead of matching
    // the name would return "x".
    program.SetValueListValues(QStringLiteral(
        R"({"items":[{"ValueListTypeName":"Other","Values":["x"]},{"ValueListTypeName":"LampTypes","Values":["T8","T12"]}]})"));
    // The mapping row allows manual entry and the program forbids it. A false result can therefore
    // come only from the program's setting.
    program.SetValueListOverrideManualEntries(
        QStringLiteral(R"({"items":[{"ValueListTypeName":"LampTypes","value":false}]})"));
    // The flag starts with the opposite of the expected value, so the check fails if the call
    // leaves it untouched.
    bool manual = true;
    EXPECT_EQ(Property("Type").GetValueListStrings(&program, manual),
              (QStringList{QStringLiteral("T8"), QStringLiteral("T12")}));
    EXPECT_FALSE(manual);  // the program's say

    // Without a value list: no entries, the flag from the mapping.
    manual = true;
    EXPECT_TRUE(Property("Wattage").GetValueListStrings(&program, manual).isEmpty());
    EXPECT_FALSE(manual);
    EXPECT_TRUE(Property("Type").HasValueList());
    EXPECT_FALSE(Property("Wattage").HasValueList());

    // A temporary override wins over the program's list.
    TemporaryValueListOverrides().AddOverride(QStringLiteral("LampTypes"), {QStringLiteral("LED")});
    EXPECT_EQ(Property("Type").GetValueListStrings(&program, manual), QStringList{QStringLiteral("LED")});
    // The store is not part of the fixture and outlives this test. An override left behind could
    // still hide a program's "LampTypes" list in a later test.
    TemporaryValueListOverrides().Clear();
}

// ---- tables replaced while in use --------------------------------------------------------

TEST_F(ClassMappingAccessTest, AnAccessorKeepsItsTableThroughARebuild) {
    // The pointer is taken before the library is emptied. It refers to an object in the accessor's
    // table, and whether it stays usable after the rebuild is the point of this test.
    const TAreaItemPropertyMappingAccessor* wattage = &Property("Wattage");
    db->ClearLibrary();
    Rebuild();
    // The table is gone for new readers; the accessor still reads its own.
    EXPECT_EQ(AreaItemClassMappings().GetMapping(QStringLiteral("LampLED")), nullptr);
    EXPECT_FALSE(TAreaItemClassMappingAccessor(&item).IsValidMapping());
    // The existing accessor still counts its nine properties, since it keeps the table it was
    // created with alive. For the same reason a long-lived accessor does not notice library
    // changes and must be created again to see them.
    EXPECT_EQ(accessor->PropertyCount(), 9);
    EXPECT_EQ(wattage->Name(), QStringLiteral("Wattage"));
    item.SetF1(3.0);
    EXPECT_EQ(wattage->GetValue(&item).AsDouble(), 3.0);
}

// The library stays the same during the test, so the reader must find the same content before,
// during and after each exchange of the tables. A half-built table would show up as a property
// without name or column, or as a wrong module list.
TEST_F(ClassMappingAccessTest, ReadersOnOneThreadWhileAnotherRebuilds) {
    // Both variables are shared between the threads and therefore atomic. The reader's lambda
    // holds them by reference, so the thread must be joined before they go out of scope.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    testsupport::TestThread reader("the reader of the class mappings", [&] {
        TIBF_AreaItem lamp;
        lamp.SetClassIdentifier(QStringLiteral("LampLED"));
        while (!stop.load()) {
            // A new accessor is created in each round, so the reader moves on to newer tables.
            // Within a round, the count and the properties come from one table, even if a rebuild
            // replaces it in between.
            const TAreaItemClassMappingAccessor view(&lamp);
            for (int i = 0; i < view.PropertyCount(); ++i) {
                const TAreaItemPropertyMappingAccessor* property = view.GetPropertyAccessor(i);
                // ADD_FAILURE records the problem without leaving the loop, so the thread goes on
                // until it is told to stop.
                if (property->Name().isEmpty() || !property->RTTIProperty()) ADD_FAILURE();
            }
            // The content hash and the table-wide lists read their own snapshot too.
            if (GetObjectHashInput(lamp) != QByteArray("LampLED")) ADD_FAILURE();
            if (AreaItemClassMappings().GetModuleNames() != QStringList{QStringLiteral("Lighting")}) ADD_FAILURE();
            ++reads;
        }
    });
    for (int i = 0; i < 20; ++i) Rebuild();
    // Twenty rebuilds may be over before the reader has done much, so the test waits for 100
    // rounds as proof that it really ran. This is an EXPECT and not an ASSERT, because leaving the
    // test here would skip the stop signal and the join below.
    EXPECT_TRUE(testsupport::HoldsWithin([&] { return reads.load() >= 100; }, "a hundred reads"));
    // The signal has to come before the join, since the reader's loop ends on nothing else.
    stop = true;
    reader.Join();
    EXPECT_EQ(TAreaItemClassMappingAccessor(&item).PropertyCount(), 9);
}

// ---- value-list mappings and temporary value-list overrides --------------------------------

using ValueListMappingTest = ClassMappingLibraryTest;

// Unlike a class mapping, a value-list mapping keeps a supported data type text exactly as stored:
// "INT32" stays "INT32". The column name is matched without regard to case and reported in its
// declared spelling, so "floatvalue" becomes "FloatValue".
TEST_F(ValueListMappingTest, RowsMapAValueListToAValueColumnWithItsDataType) {
    struct Case {
        QString name, column, dataType;
        bool mapped;
        QString expectedColumn, expectedDataType;
    };
    const Case cases[] = {
        {QStringLiteral("Types"), QStringLiteral("StringValue"), QStringLiteral("string"), true,
         QStringLiteral("StringValue"), QStringLiteral("string")},
        {QStringLiteral("Sizes"), QStringLiteral("floatvalue"), QStringLiteral("Double"), true,
         QStringLiteral("FloatValue"), QStringLiteral("Double")},
        {QStringLiteral("Counts"), QStringLiteral("IntegerValue"), QStringLiteral("INT32"), true,
         QStringLiteral("IntegerValue"), QStringLiteral("INT32")},
        // Empty or unknown data types: the column's qualified type name.
        {QStringLiteral("NoType"), QStringLiteral("FloatValue"), QString(), true, QStringLiteral("FloatValue"),
         QStringLiteral("Rtl.Nullable<System.Double>")},
        {QStringLiteral("Odd"), QStringLiteral("StringValue"), QStringLiteral("boolean"), true,
         QStringLiteral("StringValue"), QStringLiteral("System.string")},
        {QStringLiteral("NoColumn"), QStringLiteral("Missing"), QStringLiteral("string"), false, QString(), QString()},
    };
    for (const Case& c : cases) SaveValueListMapping(c.name, c.column, c.dataType);
    Rebuild();
    for (const Case& c : cases) {
        const auto mapping = ValueListClassMappings().GetMapping(c.name);
        ASSERT_EQ(mapping != nullptr, c.mapped) << c.name.toStdString();
        EXPECT_EQ(ValueListClassMappings().GetHasMapping(c.name), c.mapped) << c.name.toStdString();
        // The row with an unknown column has no mapping, so there is nothing more to check for it.
        // Here the whole entry is dropped, while a class mapping loses just the one property.
        if (!mapping) continue;
        EXPECT_EQ(mapping->ClassIdentifier(), c.name);
        EXPECT_EQ(mapping->RTTIProperty()->Name(), c.expectedColumn);
        EXPECT_EQ(mapping->DataType(), c.expectedDataType) << c.name.toStdString();
    }
    // Six rows are saved and one of them names no existing column. The exact count also shows that
    // this table has no built-in entries.
    EXPECT_EQ(ValueListClassMappings().GetMappings().size(), 5);
}

// Value list names are compared with case, unlike class identifiers: "lamptypes" does not find
// "LampTypes". For two rows of the same name the first one stays in force.
TEST_F(ValueListMappingTest, NamesAreExactAndADuplicateIsLoggedAndSkipped) {
    SaveValueListMapping(QStringLiteral("LampTypes"), QStringLiteral("StringValue"), QStringLiteral("string"));
    SaveValueListMapping(QStringLiteral("LampTypes"), QStringLiteral("FloatValue"), QStringLiteral("double"));
    SaveValueListMapping(QStringLiteral("Later"), QStringLiteral("FloatValue"), QStringLiteral("double"));
    Rebuild();
    EXPECT_TRUE(ValueListClassMappings().GetHasMapping(QStringLiteral("LampTypes")));
    EXPECT_FALSE(ValueListClassMappings().GetHasMapping(QStringLiteral("lamptypes")));
    EXPECT_FALSE(ValueListClassMappings().GetHasMapping(QString()));
    EXPECT_EQ(ValueListClassMappings().GetMapping(QStringLiteral("lamptypes")), nullptr);
    // The column tells which row was kept: StringValue comes from the first one, FloatValue would
    // mean that the second had replaced it.
    EXPECT_EQ(ValueListClassMappings().GetMapping(QStringLiteral("LampTypes"))->RTTIProperty()->Name(),
              QStringLiteral("StringValue"));
    // This row was saved after the duplicate, so finding it shows that the rebuild went on.
    EXPECT_TRUE(ValueListClassMappings().GetHasMapping(QStringLiteral("Later")));
    EXPECT_EQ(LogLinesWith(QStringLiteral("Duplicate value list LampTypes in the value list mappings skipped")).size(),
              1);
}

TEST_F(ValueListMappingTest, TheMappedColumnIsReadAndWrittenTyped) {
    SaveValueListMapping(QStringLiteral("Sizes"), QStringLiteral("FloatValue"), QStringLiteral("double"));
    Rebuild();
    const auto mapping = ValueListClassMappings().GetMapping(QStringLiteral("Sizes"));
    TIBF_ValueList entry;
    entry.SetFloatValue(2.5);
    EXPECT_EQ(mapping->GetValue(&entry).AsDouble(), 2.5);
    mapping->SetValue(&entry, meta::TValue(4.0));
    EXPECT_EQ(entry.FloatValue(), rtl::Nullable<double>(4.0));
    // A null value clears the column, where writing 0 would leave an ordinary entry value.
    mapping->SetValue(&entry, meta::TValue::Null());
    EXPECT_TRUE(entry.FloatValue().IsNull());
}

// ---- temporary overrides -----------------------------------------------------------------

class TemporaryValueListOverridesTest : public ::testing::Test {
protected:
    // The store is shared by the tests, so each one leaves it empty. TearDown also runs when an
    // ASSERT has ended the test body early, which a call at the end of the body would not cover.
    void TearDown() override { TemporaryValueListOverrides().Clear(); }
};

TEST_F(TemporaryValueListOverridesTest, AnOverrideIsStoredByExactNameAndReplacedAsAWhole) {
    TTemporaryValueListOverrides& store = TemporaryValueListOverrides();
    store.AddOverride(QStringLiteral("LampTypes"), {QStringLiteral("T8"), QStringLiteral("T12")});
    // The second call for the same name replaces the list. "T8" and "T12" are gone afterwards;
    // nothing is appended.
    store.AddOverride(QStringLiteral("LampTypes"), {QStringLiteral("LED")});
    store.AddOverride(QStringLiteral("Empty"), {});
    EXPECT_EQ(store.GetOverride(QStringLiteral("LampTypes")), QStringList{QStringLiteral("LED")});
    // The result is optional, and one without a value does not compare equal to an empty list. So
    // this check tells an override without entries from a name that has no override.
    EXPECT_EQ(store.GetOverride(QStringLiteral("Empty")), QStringList());  // an override without entries
    EXPECT_FALSE(store.GetOverride(QStringLiteral("lamptypes")).has_value());
    EXPECT_FALSE(store.GetOverride(QStringLiteral("Unknown")).has_value());
    // The list is kept in a variable because both iterators for the set must come from the same
    // list object.
    const QStringList names = store.GetValueListNames();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{QStringLiteral("LampTypes"), QStringLiteral("Empty")}));

    store.Clear();
    EXPECT_TRUE(store.GetValueListNames().isEmpty());
    EXPECT_FALSE(store.GetOverride(QStringLiteral("LampTypes")).has_value());
}

TEST_F(TemporaryValueListOverridesTest, TheReturnedListAndTheAddedOneAreCopies) {
    TTemporaryValueListOverrides& store = TemporaryValueListOverrides();
    QStringList items{QStringLiteral("a"), QStringLiteral("b")};
    store.AddOverride(QStringLiteral("L"), items);
    // Changing the caller's list after the call must not reach the stored override.
    items.append(QStringLiteral("c"));
    std::optional<QStringList> got = store.GetOverride(QStringLiteral("L"));
    ASSERT_TRUE(got.has_value());
    // The same holds for the list handed out: emptying it leaves the store as it was. To change an
    // override, a caller has to pass the new list to AddOverride.
    got->clear();
    EXPECT_EQ(store.GetOverride(QStringLiteral("L")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

}  // namespace
