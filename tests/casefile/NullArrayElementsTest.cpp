// Stored documents whose arrays hold null where an object was expected: the
// reader keeps the null, and the documents' own operations pass over it instead
// of following it.

#include "model/DynamicVisibility.h"
#include "platform/json/JsonBinding.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/AuditStepState.h"
#include "documents/ExpressionDocuments.h"
#include "documents/HistoryDocuments.h"
#include "documents/DocumentsRegistration.h"
#include "tests/documents/support/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Loads documents from JSON whose arrays contain null, then runs lookups, additions, changes and
// deletions on them. A null must be passed over while the real entries beside it are still found
// at their original positions. The one test walks a table of named checks; each builds its own
// document, so they share only the clock and the application that the fixture sets up. SetUp opens
// an installation-data file before the checks run.
class NullArrayElements : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
    void SetUp() override { app.OpenFile(TEnumFileType::InstallationData); }

    DocumentTestClock clock;
    DocumentTestApplication app;
    // Declared after app because it holds a pointer to it: members are destroyed in reverse order,
    // so the scope ends while app still exists.
    ApplicationScope scope{&app};
};

// Reports a failed read with ADD_FAILURE because the fatal ASSERT macros can only be used in
// functions that return void.
template <class T>
std::unique_ptr<T> Read(const char16_t* text) {
    std::unique_ptr<T> document = json::JsonToObject<T>(QStringView(text));
    if (!document) ADD_FAILURE() << "no document";
    return document;
}

TEST_F(NullArrayElements, DocumentOperationsPassOverNullEntries) {
    const struct {
        const char* name;
        // Returning void lets a check use ASSERT macros. A failed ASSERT leaves only that lambda,
        // and the loop goes on with the next case.
        std::function<void()> check;
    } cases[] = {
        {"area item stages",
         [] {
             auto doc = JSONModel_AreaItemHistoryItems::FromString(
                 QStringLiteral(R"({"stages":[null,{"stageID":2,"propertyChangeItems":[null]}]})"));
             EXPECT_FALSE(doc->IsStageAvailable(1));
             // The same pointer shows that the existing stage 2 was found at index 1, behind the
             // null, and that no second one was made.
             EXPECT_EQ(doc->GetEnsuredStage(2), doc->stages[1]);
             doc->AddPropertyChange(2, QStringLiteral("Watts"), QStringLiteral("60"), QStringLiteral("40"));
             // The null keeps its slot and counts: one null plus the added change makes 2, with
             // the new change at index 1.
             ASSERT_EQ(doc->stages[1]->propertyChangeItems.Count(), 2);
             EXPECT_EQ(doc->stages[1]->propertyChangeItems[1]->newPropertyValue, QStringLiteral("40"));
             // No entry has stage 3, so one is created with the requested number.
             EXPECT_EQ(doc->GetEnsuredStage(3)->stageID, 3);
         }},
        {"file, area and configuration stages",
         [] {
             EXPECT_EQ(JSONModel_FileHistoryItems::FromString(QStringLiteral(R"({"stages":[null]})"))->GetEnsuredStage(4)->stageID, 4);
             // With nothing but a null in the list there is no last stage, and the answer is 0.
             EXPECT_EQ(JSONModel_FileConfigItems::FromString(QStringLiteral(R"({"stages":[null]})"))->GetLastStageID(), 0);
             EXPECT_EQ(JSONModel_AreaHistoryItems::FromString(QStringLiteral(R"({"stages":[null]})"))->GetEnsuredStage(4)->stageID, 4);
             EXPECT_EQ(JSONModel_AreaConfigItems::FromString(QStringLiteral(R"({"stages":[null]})"))->GetEnsuredStage(4)->stageID, 4);
         }},
        {"notes",
         [] {
             TAreaItemNoteHelper helper;
             helper.FromJson(QStringLiteral(R"({"photoNotes":[null,{"id":"p","hash":"h"}],"textNotes":[null,{"id":"t","hash":"h"}]})"));
             EXPECT_EQ(helper.GetTextNoteByID(QStringLiteral("t")), helper.Notes()->textNotes[1]);
             EXPECT_EQ(helper.GetPhotoNoteByID(QStringLiteral("x")), nullptr);
             EXPECT_EQ(helper.GetTextNotesForHash(QStringLiteral("h")).size(), 1);
             EXPECT_EQ(helper.GetPhotoNotesForHash(QStringLiteral("h")).size(), 1);
             EXPECT_TRUE(helper.GetPhotoNotesForRecommendation({}, {}, {}).isEmpty());
             helper.ChangeNotesHash(QStringLiteral("h"), QStringLiteral("k"));
             EXPECT_EQ(helper.GetTextNotesForHash(QStringLiteral("k")).size(), 1);
             // Each array still has two slots, but the returned lists leave out the null, hence 1.
             EXPECT_EQ(helper.GetTextNotes().size(), 1);
             EXPECT_EQ(helper.GetPhotoNotes().size(), 1);
             helper.DeleteTextNote(QStringLiteral("t"));
             helper.DeletePhotoNote(QStringLiteral("p"));
             EXPECT_TRUE(helper.GetTextNotes().isEmpty() && helper.GetPhotoNotes().isEmpty());
         }},
        {"audit step data",
         [] {
             auto doc = JSONAuditScriptDataArray::FromJSONString(QStringLiteral(R"({"items":[null,{"scriptID":"s"}]})"));
             // The entry is matched by its script identifier and has no order of its own. For the
             // unknown "t" below, a new entry takes the order passed in, 2.
             EXPECT_EQ(doc->GetEnsuredData(QStringLiteral("s"), 1), doc->items[1]);
             EXPECT_EQ(doc->GetEnsuredData(QStringLiteral("t"), 2)->order, 2);
         }},
        {"global properties",
         [] {
             auto doc = GlobalProperties::CreateFromString(QStringLiteral(R"({"items":[null,{"name":"Color","value":"red"}]})"));
             // The stored name is "Color", so the lookup ignores case. ASSERT stops the check
             // here, before the next line would follow a null pointer.
             ASSERT_NE(doc->FindGlobalProperty(QStringLiteral("color")), nullptr);
             EXPECT_EQ(doc->FindGlobalProperty(QStringLiteral("color"))->value, QStringLiteral("red"));
             EXPECT_EQ(doc->FindGlobalProperty(QStringLiteral("size")), nullptr);
         }},
        {"dynamic visibility",
         [] {
             auto doc = Read<JSONDynamicVisibilities>(u"{\"items\":[null,{\"mappedPropertyName\":\"watts\",\"isVisible\":false}]}");
             EXPECT_FALSE(doc->IsVisible(QStringLiteral("Watts")));
             // A property without an entry counts as visible, and asking about it adds none, as
             // the HasItem check shows.
             EXPECT_TRUE(doc->IsVisible(QStringLiteral("Volts")));
             EXPECT_FALSE(doc->HasItem(QStringLiteral("Volts")));
             EXPECT_EQ(doc->GetBackgroundColor(QStringLiteral("Volts")), 0u);
             doc->AddOrModify(QStringLiteral("Volts"), false);
             doc->AddOrModifyColor(QStringLiteral("Amps"), 7);
             // The null, watts, Volts and Amps make 4: both calls append, and neither reuses the
             // slot of the null.
             EXPECT_EQ(doc->items.Count(), 4);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

}  // namespace
