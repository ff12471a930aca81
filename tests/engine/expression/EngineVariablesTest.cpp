// The engine's variables: the catalogue of a file (file, information parts,
// utilities, user, areas, items), values by declared type, duplicates, and which
// objects get sets in the complete and the specific set-up.

#include "platform/device/SecureStore.h"
#include "platform/rtl/DateTime.h"
#include "tests/engine/expression/support/EngineTestSupport.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::L;

QStringList SortedKeys(const TVariableSet& set) {
    QStringList keys = set.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A file with client, building and project information, three utilities (two of
// them electricity), a signed-in user, an area holding a lamp, a deleted lamp, a fan
// and an item of a class without mapping.
class EngineVariables : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        file = NewFile();
        file->SetLastModifiedDate(rtl::EncodeDateTime(2024, 3, 5, 14, 30, 15, 0));
        client = pool.Make<TIBF_ClientInfo>();
        client->SetClassIdentifier(L("ClientMap"));
        client->SetZip(L("10115"));
        client->SetMailingSameAsProperty(true);
        file->SetClientInfo(client);
        auto* building = pool.Make<TIBF_BuildingInfo>();
        building->SetClassIdentifier(L("BuildingMap"));
        building->SetBuildingType(L("Office"));
        building->SetF1(250.0);
        file->SetBuildingInfo(building);
        auto* project = pool.Make<TIBF_ProjectInfo>();
        project->SetClassIdentifier(L("ProjectMap"));
        file->SetProjectInfo(project);
        AddUtility(L("Electricity"), L("Grid"), 1200.0);
        AddUtility(L("Gas"), L("Gas Co"), {});
        AddUtility(L("Electricity"), L("Second grid"), 7.0);

        area = AddArea(file);
        area->SetName(L("Hall"));
        area->SetAreaCount(2);
        lamp = AddItem(area);
        lamp->SetF1(12.0);
        deleted = AddItem(area);
        deleted->SetHistory(L(R"({"stages":[],"itemState":"iosDeleted"})"));
        fan = AddItem(area, L("Fan"));
        unmapped = AddItem(area, L("Unknown"));

        settings = pool.Make<TKOSettings>();
        settings->SetUsername(L("jo"));
        auto* user = pool.Make<TKOUserData>();
        user->SetFullName(L("Jo Müller"));
        user->Setrole(L("Auditor"));
        user->Setzip(L("80331"));
        user->SetexternalSystemUserID(L("ext-1"));
        user->SetexternalSystemUserPWD(L("secret"));
        settings->SetUserData(user);
        app.settings = settings;
    }

    void AddUtility(const QString& fuel, const QString& name, const rtl::Nullable<double>& usage) {
        auto* utility = pool.Make<TIBF_Utility>();
        utility->SetFuelType(fuel);
        utility->SetName(name);
        utility->SetUsage(usage);
        utility->Set_File(file);
        file->Utilities()->Add(utility);
    }

    device::MemorySecureStore store;
    device::SecureStoreScope storeScope{&store};
    TExpressionEngine engine;
    TIBF_File* file = nullptr;
    TIBF_ClientInfo* client = nullptr;
    TIBF_Area* area = nullptr;
    TIBF_AreaItem *lamp = nullptr, *deleted = nullptr, *fan = nullptr, *unmapped = nullptr;
    TKOSettings* settings = nullptr;
};

TEST_F(EngineVariables, CatalogueOfTheFile) {
    engine.SetupFileData(file);
    engine.SetupMinimalFileData(file);

    const TVariableSet& fileData = engine.FileData();
    EXPECT_EQ(SortedKeys(fileData),
              (QStringList{L("File.BuildingType"), L("File.LastModifiedDate"), L("File.SelectedFundingSources"),
                           L("File.ZIP"), L("User.Address"), L("User.AppContainer"), L("User.City"), L("User.CoreRole"),
                           L("User.Email"), L("User.ExternalSystemUserID"), L("User.Fax"), L("User.FullName"),
                           L("User.Organization"), L("User.Phone1"), L("User.Phone2"), L("User.State"),
                           L("User.UserName"), L("User.Zip"), L("Utility.Electricity.Name"),
                           L("Utility.Electricity.Usage"), L("Utility.Gas.Name"), L("Utility.Gas.Usage")}));
    EXPECT_TRUE(fileData[L("File.SelectedFundingSources")].isNull);
    EXPECT_EQ(fileData[L("File.SelectedFundingSources")].dataType, TResultDatatype::rdtString);
    EXPECT_EQ(fileData[L("File.BuildingType")].valueString, L("Office"));
    EXPECT_EQ(fileData[L("File.ZIP")].valueString, L("10115"));
    EXPECT_EQ(fileData[L("File.LastModifiedDate")].valueString, L("3/5/2024 14:30:15"));
    EXPECT_EQ(fileData[L("User.UserName")].valueString, L("jo"));
    EXPECT_EQ(fileData[L("User.FullName")].valueString, L("Jo Müller"));
    EXPECT_EQ(fileData[L("User.CoreRole")].valueString, L("Auditor"));
    EXPECT_EQ(fileData[L("User.Zip")].valueString, L("80331"));
    EXPECT_EQ(fileData[L("User.ExternalSystemUserID")].valueString, L("ext-1"));
    // The first electricity utility's values stay; the second is reported.
    EXPECT_EQ(fileData[L("Utility.Electricity.Name")].valueString, L("Grid"));
    EXPECT_EQ(fileData[L("Utility.Electricity.Usage")].valueDouble, 1200.0);
    EXPECT_EQ(fileData[L("Utility.Gas.Usage")].dataType, TResultDatatype::rdtDouble);
    EXPECT_EQ(fileData[L("Utility.Gas.Usage")].valueDouble, 0.0);
    EXPECT_EQ(app.messages, (QStringList{L("Duplicates not allowed for property Utility.Electricity.Name in File"),
                                         L("Duplicates not allowed for property Utility.Electricity.Usage in File")}));
    // The external system's password reaches no variable.
    for (const TResult& value : fileData) EXPECT_NE(value.valueString, L("secret"));

    EXPECT_EQ(SortedKeys(engine.ClientInfoData()),
              (QStringList{L("File.ClientInfo.Mailing"), L("File.ClientInfo.Rebate"), L("File.ClientInfo.Zip")}));
    const TResult rebate = engine.ClientInfoData()[L("File.ClientInfo.Rebate")];
    EXPECT_TRUE(rebate.dataType == TResultDatatype::rdtDouble && rebate.isNull && rebate.valueDouble == 0.0);
    const TResult mailing = engine.ClientInfoData()[L("File.ClientInfo.Mailing")];
    EXPECT_TRUE(mailing.dataType == TResultDatatype::rdtBoolean && mailing.valueBoolean && !mailing.isNull);
    EXPECT_EQ(engine.BuildingInfoData()[L("File.BuildingInfo.Size")].valueDouble, 250.0);
    EXPECT_EQ(SortedKeys(engine.ProjectInfoData()), QStringList{L("File.ProjectInfo.Budget")});
    EXPECT_TRUE(engine.UserData().isEmpty());

    // A second set-up keeps the user's variables (the user object is made once).
    engine.SetupFileData(file);
    EXPECT_EQ(engine.FileData()[L("User.UserName")].valueString, L("jo"));
    EXPECT_FALSE(engine.FileData().contains(L("File.ZIP")));
}

TEST_F(EngineVariables, FileWithoutInformationParts) {
    TIBF_File* bare = NewFile();
    engine.SetupFileData(bare);
    engine.SetupMinimalFileData(bare);
    EXPECT_TRUE(engine.ClientInfoData().isEmpty());
    EXPECT_EQ(engine.FileData()[L("File.ZIP")].valueString, QString());
    EXPECT_EQ(engine.FileData()[L("File.BuildingType")].valueString, QString());
    // Without settings row the user stays empty, its variables too.
    TExpressionEngine other;
    app.settings = nullptr;
    other.SetupFileData(bare);
    EXPECT_EQ(other.FileData()[L("User.UserName")].valueString, QString());
    EXPECT_EQ(other.FileData().size(), 15);
}

// Areas offer the properties shown in their detail view, less the names never
// offered; each becomes "Area." plus its name.
TEST_F(EngineVariables, AreaAndItemSets) {
    engine.SetupCompleteData(file);
    const TVariableSet* areaSet = engine.AreaSetOf(area);
    ASSERT_NE(areaSet, nullptr);
    EXPECT_EQ(SortedKeys(*areaSet),
              (QStringList{L("Area.AreaCount"), L("Area.AreaType"), L("Area.Default_Operating_Schedule"),
                           L("Area.Depth"), L("Area.Description"), L("Area.ExistingWatts"), L("Area.Height"),
                           L("Area.Location"), L("Area.Name"), L("Area.SquareFeet"), L("Area.Width")}));
    EXPECT_EQ(areaSet->value(L("Area.AreaCount")).valueDouble, 2.0);
    EXPECT_EQ(areaSet->value(L("Area.Name")).valueString, L("Hall"));
    EXPECT_TRUE(areaSet->value(L("Area.Width")).isNull);

    const TVariableSet* lampSet = engine.ItemSetOf(lamp);
    ASSERT_NE(lampSet, nullptr);
    EXPECT_EQ(lampSet->size(), 12);  // ten mapped properties and two internal ones
    EXPECT_EQ(lampSet->value(L("Watts")).valueDouble, 12.0);
    EXPECT_EQ(lampSet->value(L("Internal.ClassIdentifier")).valueString, L("Lamp"));
    EXPECT_EQ(lampSet->value(L("Internal.AreaItemID")).valueString, lamp->ID.ToString());
    const TResult count = lampSet->value(L("Count"));
    EXPECT_TRUE(count.dataType == TResultDatatype::rdtDouble && count.isNull);
    EXPECT_EQ(engine.ItemSetOf(deleted), nullptr);
    ASSERT_NE(engine.ItemSetOf(fan), nullptr);
    EXPECT_EQ(engine.ItemSetOf(fan)->value(L("Internal.ClassIdentifier")).valueString, L("Fan"));
    // An item of a class without mapping gets an empty set and a log line.
    ASSERT_NE(engine.ItemSetOf(unmapped), nullptr);
    EXPECT_TRUE(engine.ItemSetOf(unmapped)->isEmpty());
    EXPECT_EQ(Logged(L("Expression Engine: invalid class mapping for Unknown")).size(), 1);

    // The specific set-up holds the one area and item, deleted or not.
    engine.SetupSpecificBOItemData(file, deleted, area);
    EXPECT_NE(engine.ItemSetOf(deleted), nullptr);
    EXPECT_EQ(engine.ItemSetOf(lamp), nullptr);
    EXPECT_NE(engine.AreaSetOf(area), nullptr);
    // Information objects are copied by their own mapping.
    engine.SetupSpecificBOItemData(file, client, nullptr);
    EXPECT_EQ(engine.ItemSetOf(client)->value(L("Zip")).valueString, L("10115"));
    EXPECT_EQ(engine.AreaSetOf(area), nullptr);
}

// The text of a set, variable by variable in name order, for comparing two sets.
QString SetText(const TVariableSet* set) {
    if (!set) return L("none");
    QStringList lines;
    for (const QString& name : SortedKeys(*set)) {
        const TResult r = set->value(name);
        lines << QStringLiteral("%1=%2/%3/%4/%5/%6")
                     .arg(name)
                     .arg(int(r.dataType))
                     .arg(r.valueDouble)
                     .arg(r.valueBoolean)
                     .arg(r.valueString)
                     .arg(r.isNull);
    }
    return lines.join(QLatin1Char('\n'));
}

// Sets made on demand hold what the complete set-up holds: the same variables for
// the area and each item, none for the deleted item, whatever order they are asked
// for in; evaluation makes the sets it reaches.
TEST_F(EngineVariables, SetsMadeOnDemandEqualTheCompleteSetUp) {
    TExpressionEngine complete;
    complete.SetupCompleteData(file);
    engine.SetupCompleteDataOnDemand(file);
    const std::unique_ptr<Expression> watts = Op(L(">"), Var(L("Watts")), Lit(L("10")));
    const TResult result = engine.CalculateExpression(watts.get(), area, lamp);
    EXPECT_EQ(result.dataType, TResultDatatype::rdtBoolean);
    EXPECT_TRUE(result.valueBoolean);
    const struct {
        const char* name;
        const rtl::TObject* object;
        bool isArea;
    } cases[] = {{"unmapped", unmapped, false}, {"fan", fan, false}, {"deleted", deleted, false},
                 {"lamp", lamp, false},         {"area", area, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TVariableSet* expected = c.isArea ? complete.AreaSetOf(c.object) : complete.ItemSetOf(c.object);
        const TVariableSet* made = c.isArea ? engine.AreaSetOf(c.object) : engine.ItemSetOf(c.object);
        EXPECT_EQ(SetText(made), SetText(expected));
    }
    EXPECT_EQ(engine.ItemSetOf(deleted), nullptr);
    // Another file's item was never prepared.
    TIBF_AreaItem* stranger = AddItem(AddArea(NewFile()));
    EXPECT_EQ(engine.ItemSetOf(stranger), nullptr);

    // Each set-up starts afresh: an item changed in between is evaluated as it is now,
    // one set up alone is found, one no longer prepared is not.
    const auto holds = [&](const rtl::TObject* item) {
        const TResult r = engine.CalculateExpression(watts.get(), area, item);
        return r.dataType == TResultDatatype::rdtBoolean && r.valueBoolean;
    };
    lamp->SetF1(5.0);
    engine.SetupCompleteDataOnDemand(file);
    EXPECT_FALSE(holds(lamp));
    stranger->SetF1(50.0);
    EXPECT_FALSE(holds(stranger));
    engine.SetupSpecificBOItemData(file, stranger, area);
    EXPECT_TRUE(holds(stranger));
    EXPECT_FALSE(holds(lamp));
    lamp->SetF1(20.0);
    engine.SetupCompleteData(file);
    EXPECT_TRUE(holds(lamp));
    EXPECT_FALSE(holds(stranger));
}

// Objects sharing an identifier (items here share the empty one, as objects without
// one do): the first item not deleted keeps its set, every later one not deleted is
// reported, a deleted one takes no part; an area met again is reported. On demand the
// reports come with the set-up, before any set is made (a condition may never reach
// the duplicates), as the complete set-up gives them, and not again when sets are made.
TEST_F(EngineVariables, ObjectsSharingAnIdentifierAreReportedWithTheSetUp) {
    for (const bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand ? "on demand" : "complete");
        app.messages.clear();
        TExpressionEngine prepared;
        TIBF_File* other = NewFile();
        TIBF_Area* a = AddArea(other);
        TIBF_Area* b = AddArea(other);
        b->ID = a->ID;
        TIBF_AreaItem* gone = AddItem(a);
        TIBF_AreaItem* first = AddItem(a);
        TIBF_AreaItem* second = AddItem(b);
        TIBF_AreaItem* goneLater = AddItem(b);
        TIBF_AreaItem* third = AddItem(b);
        gone->ID = first->ID = second->ID = goneLater->ID = third->ID = rtl::TGUID::Empty();
        for (TIBF_AreaItem* deleted : {gone, goneLater}) deleted->SetHistory(L(R"({"stages":[],"itemState":"iosDeleted"})"));
        gone->SetF1(0.5);
        first->SetF1(1.0);
        second->SetF1(2.0);
        third->SetF1(3.0);
        if (onDemand) prepared.SetupCompleteDataOnDemand(other);
        else prepared.SetupCompleteData(other);
        const QStringList reported{QStringLiteral("Duplicates not allowed for property %1 in Area").arg(a->ID.ToString()),
                                   L("Duplicates not allowed for property  in Lamp"),
                                   L("Duplicates not allowed for property  in Lamp")};
        EXPECT_EQ(app.messages, reported);
        EXPECT_EQ(prepared.ItemSetOf(third)->value(L("Watts")).valueDouble, 1.0);
        EXPECT_NE(prepared.AreaSetOf(b), nullptr);
        EXPECT_EQ(app.messages, reported);
    }
}

}  // namespace
