// Installation documents: installers, additional and lost materials, additional
// notes and the material check states.

#include "platform/json/JsonBinding.h"
#include "platform/rtl/Guid.h"
#include "documents/InstallationDocuments.h"
#include "documents/DocumentsRegistration.h"
#include "tests/documents/support/DocumentTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Needs the type registration and nothing else: the tests build their documents directly or parse
// them, with no application or clock set up.
class InstallationJSONClasses : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
};

TEST_F(InstallationJSONClasses, EveryClassRoundTrips) {
    ExpectUnitRoundTrips(u"UInstallationJSONClasses.",
                         {"JSONModel_InstallerIDs", "JSONModel_AdditionalMaterial", "JSONModel_LostMaterials",
                          "JSONModel_AdditionalNote", "TMaterialCheckStates"});
}

TEST_F(InstallationJSONClasses, KeysInOrderWithTheUnitOfAnAdditionalMaterial) {
    JSONModel_AdditionalMaterials materials;
    auto* material = new JSONModel_AdditionalMaterial();
    // The list takes over the object made with new, so the test must not delete it. The pointer
    // stays usable for filling in the fields afterwards.
    materials.items.Add(material);
    material->name = QStringLiteral("Wire");
    material->quantity = 2.5;
    material->funit = QStringLiteral("m");
    // The member funit is stored under the key "unit". The fields that were not set are still
    // written, as empty strings.
    EXPECT_EQ(json::ObjectToJsonString(&materials),
              QStringLiteral(R"({"items":[{"name":"Wire","quantity":2.5,"unit":"m","binLocation":"","sku":"","location":""}]})"));

    const auto read = json::JsonToObject<JSONModel_AdditionalMaterials>(
        QStringView(u"{\"items\":[{\"unit\":\"pcs\",\"funit\":\"ignored\",\"quantity\":3}]}"));
    ASSERT_EQ(read->items.Count(), 1);
    // In the other direction "unit" fills the member, and a key spelled like the member, "funit",
    // is passed over as unknown. With both present the value is therefore "pcs".
    EXPECT_EQ(read->items[0]->funit, QStringLiteral("pcs"));
    EXPECT_EQ(read->items[0]->quantity, 3.0);
    EXPECT_EQ(read->items[0]->name, QString());

    // An object with nothing set shows the complete key order of its class and its defaults: empty
    // strings, false, and 0.0 for quantities.
    JSONModel_LostMaterial lost;
    EXPECT_EQ(json::ObjectToJsonString(&lost),
              QStringLiteral(R"({"id":"","name":"","quantity":0.0,"reason":"","usedQuantity":0.0})"));
    JSONModel_InstallerID installer;
    EXPECT_EQ(json::ObjectToJsonString(&installer), QStringLiteral(R"({"fullName":"","name":"","id":""})"));
    JSONModel_AdditionalNote note;
    EXPECT_EQ(json::ObjectToJsonString(&note), QStringLiteral(R"({"name":"","originalItem":"","originalNote":""})"));
    TMaterialCheckState state;
    EXPECT_EQ(json::ObjectToJsonString(&state), QStringLiteral(R"({"isChecked":false,"materialName":""})"));
}

TEST_F(InstallationJSONClasses, LostMaterialsAreKeptPerNameWithTheFirstId) {
    JSONModel_LostMaterials lost;
    // A plain lookup: it answers null for an unknown name and adds nothing, unlike GetOrAddState
    // of the check states.
    EXPECT_EQ(lost.GetLostMaterial(QStringLiteral("Lamp")), nullptr);

    lost.SetOrAddMaterial(QStringLiteral("Lamp"), QStringLiteral("broken"), 2, 1);
    ASSERT_EQ(lost.items.Count(), 1);
    // Copied so that the id can be compared after the entry has been changed, and used for
    // deleting at the end.
    const QString id = lost.items[0]->id;
    rtl::TGUID parsed;
    EXPECT_EQ(id.size(), 38);
    EXPECT_TRUE(id.startsWith(QLatin1Char('{')) && rtl::TGUID::TryParse(id, parsed) && parsed.ToString() == id);

    // The second call replaces reason and both quantities and does not add them up: quantity goes
    // from 2 to 5, used quantity from 1 to 3. The id stays, so references to the entry remain
    // valid.
    lost.SetOrAddMaterial(QStringLiteral("Lamp"), QStringLiteral("stolen"), 5, 3);
    ASSERT_EQ(lost.items.Count(), 1);
    const JSONModel_LostMaterial* lamp = lost.GetLostMaterial(QStringLiteral("Lamp"));
    ASSERT_EQ(lamp, lost.items[0]);
    EXPECT_EQ(lamp->id, id);
    EXPECT_EQ(lamp->reason, QStringLiteral("stolen"));
    EXPECT_EQ(lamp->quantity, 5.0);
    EXPECT_EQ(lamp->usedQuantity, 3.0);

    // Letter case makes another material.
    lost.SetOrAddMaterial(QStringLiteral("lamp"), QStringLiteral("lost"), 1, 0);
    ASSERT_EQ(lost.items.Count(), 2);
    EXPECT_NE(lost.items[1]->id, id);
    EXPECT_EQ(lost.GetLostMaterial(QStringLiteral("lamp")), lost.items[1]);
    // Neither "Lamp" nor "lamp" answers for "LAMP"; the lookup has no fallback that ignores letter
    // case.
    EXPECT_EQ(lost.GetLostMaterial(QStringLiteral("LAMP")), nullptr);

    // Deleting goes by id and removes only the first entry with it.
    lost.DeleteMaterial(QStringLiteral("Lamp"));
    // "Lamp" is a name, and no entry has it as its id, so both entries stay.
    EXPECT_EQ(lost.items.Count(), 2);
    lost.DeleteMaterial(id);
    ASSERT_EQ(lost.items.Count(), 1);
    EXPECT_EQ(lost.items[0]->name, QStringLiteral("lamp"));
}

TEST_F(InstallationJSONClasses, FirstEntryOfANameWins) {
    // Reading keeps duplicates: two entries named Pipe, and two with the id b, one of them Tap.
    // The steps below depend on this overlap.
    const auto lost = json::JsonToObject<JSONModel_LostMaterials>(QStringView(
        u"{\"items\":[{\"id\":\"a\",\"name\":\"Pipe\"},{\"id\":\"b\",\"name\":\"Pipe\"},{\"id\":\"b\",\"name\":\"Tap\"}]}"));
    EXPECT_EQ(lost->GetLostMaterial(QStringLiteral("Pipe"))->id, QStringLiteral("a"));
    // Changes the first Pipe, with id a, and leaves the second one's reason empty.
    lost->SetOrAddMaterial(QStringLiteral("Pipe"), QStringLiteral("r"), 1, 1);
    EXPECT_EQ(lost->items[0]->reason, QStringLiteral("r"));
    EXPECT_EQ(lost->items[1]->reason, QString());
    // Two entries carry the id b, but one call removes just the first of them, the second Pipe.
    // Tap, with the same id, moves up to index 1.
    lost->DeleteMaterial(QStringLiteral("b"));
    ASSERT_EQ(lost->items.Count(), 2);
    EXPECT_EQ(lost->items[1]->name, QStringLiteral("Tap"));

    const auto states = json::JsonToObject<TMaterialCheckStates>(QStringView(
        u"{\"items\":[{\"isChecked\":true,\"materialName\":\"A\"},{\"isChecked\":false,\"materialName\":\"A\"}]}"));
    // The answer is true, from the first of the two entries named A; the second holds false.
    EXPECT_TRUE(states->GetOrAddState(QStringLiteral("A")));
    states->SetOrAddState(QStringLiteral("A"), false);
    EXPECT_FALSE(states->items[0]->isChecked);
    EXPECT_EQ(states->items.Count(), 2);
}

TEST_F(InstallationJSONClasses, CheckStatesAreAddedOnFirstAsk) {
    TMaterialCheckStates states;
    // Asking is not free of side effects: an unknown material is added as unchecked, and that is
    // why the count is 1 right after a question.
    EXPECT_FALSE(states.GetOrAddState(QStringLiteral("Bulb")));
    ASSERT_EQ(states.items.Count(), 1);
    EXPECT_EQ(states.items[0]->materialName, QStringLiteral("Bulb"));
    EXPECT_FALSE(states.items[0]->isChecked);

    states.SetOrAddState(QStringLiteral("Bulb"), true);
    EXPECT_TRUE(states.GetOrAddState(QStringLiteral("Bulb")));
    EXPECT_EQ(states.items.Count(), 1);

    states.SetOrAddState(QStringLiteral("bulb"), true);  // another material
    ASSERT_EQ(states.items.Count(), 2);
    EXPECT_TRUE(states.items[1]->isChecked);
    EXPECT_FALSE(states.GetOrAddState(QStringLiteral("BULB")));
    // The question about "BULB" added a third entry, since names are compared with letter case
    // here as well.
    EXPECT_EQ(states.items.Count(), 3);

    // Entries are written in the order they were added, including the one that came from a mere
    // question.
    EXPECT_EQ(json::ObjectToJsonString(&states),
              QStringLiteral(R"({"items":[{"isChecked":true,"materialName":"Bulb"},)"
                             R"({"isChecked":true,"materialName":"bulb"},{"isChecked":false,"materialName":"BULB"}]})"));
}

}  // namespace
