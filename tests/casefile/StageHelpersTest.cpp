// Stage, count and look-up helpers: deletion, stage membership and results, the
// histories of new areas and items, the reset before an upload, counts and look-ups.

#include "model/ModelRegistration.h"
#include "documents/HistoryDocuments.h"
#include "documents/DocumentsRegistration.h"
#include "casefile/StageHelpers.h"
#include "tests/documents/support/DocumentTestSupport.h"
#include "tests/casefile/support/ProjectFileBuilder.h"
#include "tests/support/HeldRead.h"
#include "tests/support/StoreFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using FT = TEnumFileType;

// The application's current file is the builder's file; its last stage is set apart.
class StageTestApplication : public FakeApplication {
public:
    // The pointer is borrowed from a test's builder. It stays null until a test sets it, which
    // stands for an application without a current file.
    TIBF_File* CurrentFile() const override { return current; }
    TIBF_File* current = nullptr;
};

class StageHelpers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    DocumentTestClock clock;
    StageTestApplication app;
    ApplicationScope scope{&app};
};

TEST_F(StageHelpers, AreaDeletion) {
    ProjectFileBuilder b;
    TIBF_Area* area = b.AddArea();
    const struct {
        rtl::Nullable<QString> history;
        bool notDeleted;
    } cases[] = {{{}, true},
                 {QString(), true},
                 {QStringLiteral("null"), true},
                 {AreaHistoryText("iosActive"), true},
                 {AreaHistoryText("iosNewlyCreated"), true},
                 {AreaHistoryText("iosDeleted"), false}};
    // Twice over, the second time in turn with texts read before: each answer follows
    // the text the area holds now.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            area->SetHistory(c.history);
            EXPECT_EQ(IsAreaNotDeleted(area), c.notDeleted) << c.history.ValueOrDefault().toStdString();
        }
    }
    // The text is valid JSON but an array, not a history object. Asking twice shows that a failed
    // read is not remembered as an answer.
    area->SetHistory(QStringLiteral("[1]"));
    EXPECT_ANY_THROW(IsAreaNotDeleted(area));
    EXPECT_ANY_THROW(IsAreaNotDeleted(area));
}

// A deleted item is in no stage, whatever entries it has. For the site assessment and proposal
// types listed, an item that is not deleted belongs without any entry. The installation,
// verification and callback types without transformations need an entry with the asked stage's ID,
// in whatever state: "2:hisInstallFailed" counts for stage 2, while "1:hisInstalled" does not.
TEST_F(StageHelpers, ItemInStage) {
    ProjectFileBuilder b;
    TIBF_AreaItem* item = b.AddItem(b.AddArea(), QStringLiteral("h"));
    const QString withStage2 = HistoryText("iosActive", {QStringLiteral("2:hisInstallFailed")});
    const QString deleted = HistoryText("iosDeleted", {QStringLiteral("2:hisInstalled")});
    const struct {
        QString history;
        FT type;
        bool inStage;
    } cases[] = {
        {QString(), FT::SiteAssessmentDataNoTransformations, true},
        {QString(), FT::InstallationDataNoTransformations, false},
        {QStringLiteral("null"), FT::SiteAssessmentData, true},
        {QStringLiteral("null"), FT::CallbackNoTransformations, false},
        {withStage2, FT::InstallationDataNoTransformations, true},
        {withStage2, FT::VerificationDataNoTransformations, true},
        {withStage2, FT::CallbackNoTransformations, true},
        {HistoryText("iosActive", {QStringLiteral("1:hisInstalled")}), FT::VerificationDataNoTransformations, false},
        {HistoryText("iosActive", {QStringLiteral("1:hisInstalled")}), FT::ProposalData, true},
        {deleted, FT::SiteAssessmentData, false},
        {deleted, FT::InstallationDataNoTransformations, false},
    };
    for (const auto& c : cases) {
        item->SetHistory(c.history);
        EXPECT_EQ(IsAreaItemInStage(item, c.type, 2), c.inStage) << c.history.toStdString() << " type " << int(c.type);
        // The test over many items answers the same, for a text it read before too.
        TAreaItemStageTest test(c.type, 2);
        // The second round puts the same text to the same test object, so an answer kept from the
        // first round has to agree with a fresh one.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(test.Contains(item), c.inStage) << c.history.toStdString() << " round " << round;
    }
    // A null item is in no stage, even for the type where an item with an empty history would be.
    EXPECT_FALSE(IsAreaItemInStage(nullptr, FT::SiteAssessmentData, 0));
    EXPECT_FALSE(TAreaItemStageTest(FT::SiteAssessmentData, 0).Contains(nullptr));

    // One test over items whose texts alternate keeps each text's own answer.
    TIBF_AreaItem* other = b.AddItem(b.AddArea(), QStringLiteral("h2"));
    item->SetHistory(withStage2);
    other->SetHistory(HistoryText("iosActive", {QStringLiteral("1:hisInstalled")}));
    TAreaItemStageTest test(FT::InstallationDataNoTransformations, 2);
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(test.Contains(item));
        EXPECT_FALSE(test.Contains(other));
    }
    // An unreadable text raises on every test, as the single test does.
    other->SetHistory(QStringLiteral("{\"stages\": [oops"));
    // The same test object has already answered for this item with its former text. Raising now
    // shows that answers belong to the text and not to the item.
    EXPECT_ANY_THROW(IsAreaItemInStage(other, FT::InstallationDataNoTransformations, 2));
    EXPECT_ANY_THROW(test.Contains(other));
    EXPECT_ANY_THROW(test.Contains(other));
}

// The result follows the application's current file (type and last stage), not the
// item's own file.
TEST_F(StageHelpers, StageResultByTheCurrentFile) {
    // Two files are built so that their types differ. The item's own file is of type
    // SiteAssessmentData, for which the last case expects 0 even with a failed state, so a result
    // of 1 or 2 can come only from the current file's type.
    ProjectFileBuilder current;
    app.current = current.file;
    app.lastFileStageID = 4;
    ProjectFileBuilder own(FT::SiteAssessmentData);
    TIBF_AreaItem* item = own.AddItem(own.AddArea(), QStringLiteral("h"));
    // A result of 1 means done, 2 means failed and 0 means neither. Which states count depends on
    // the type: hisInspected gives 1 for verification but 0 for installation. The two types with
    // transformations in the list give 0 even for hisInstalled and hisInstallFailed.
    const struct {
        FT type;
        const char* state;
        int result;
    } cases[] = {
        {FT::SiteAssessmentDataNoTransformations, "hisAssessed", 0},
        {FT::SiteAssessmentDataNoTransformations, "hisInstalled", 1},
        {FT::SiteAssessmentDataNoTransformations, "hisInstallFailed", 2},
        {FT::InstallationDataNoTransformations, "hisNotInstalled", 0},
        {FT::InstallationDataNoTransformations, "hisInstalled", 1},
        {FT::InstallationDataNoTransformations, "hisInstallFailed", 2},
        {FT::InstallationDataNoTransformations, "hisInspected", 0},
        {FT::InstallationDataNoTransformations, "hisCreated", 0},
        {FT::VerificationDataNoTransformations, "hisNotInspected", 0},
        {FT::VerificationDataNoTransformations, "hisInspected", 1},
        {FT::VerificationDataNoTransformations, "hisInspectFailed", 2},
        {FT::CallbackNoTransformations, "hisNotInstalledCallback", 0},
        {FT::CallbackNoTransformations, "hisInstalledCallback", 1},
        {FT::CallbackNoTransformations, "hisInstallCallbackFailed", 2},
        {FT::InstallationData, "hisInstalled", 0},
        {FT::SiteAssessmentData, "hisInstallFailed", 0},
    };
    for (const auto& c : cases) {
        current.file->SetFileType(c.type);
        // The entry's stage 4 equals lastFileStageID set above; with any other number the state
        // would not be looked at and the result would be 0.
        item->SetHistory(HistoryText("iosActive", {QStringLiteral("4:") + QLatin1String(c.state)}));
        EXPECT_EQ(GetAreaItemStageResult(item), c.result) << int(c.type) << " " << c.state;
    }
    // No entry for the current stage, no item, no current file.
    current.file->SetFileType(FT::InstallationDataNoTransformations);
    item->SetHistory(HistoryText("iosActive", {QStringLiteral("3:hisInstalled")}));
    EXPECT_EQ(GetAreaItemStageResult(item), 0);
    EXPECT_EQ(GetAreaItemStageResult(nullptr), 0);
    // The matching entry is put back first, so that the missing current file alone explains the 0
    // below.
    item->SetHistory(HistoryText("iosActive", {QStringLiteral("4:hisInstalled")}));
    app.current = nullptr;
    EXPECT_EQ(GetAreaItemStageResult(item), 0);
}

TEST_F(StageHelpers, NewItemHistoryPutsTheItemInTheStage) {
    ProjectFileBuilder b(FT::InstallationDataNoTransformations);
    app.current = b.file;
    // The user and the last stage are set before the history is made, because the new stage entry
    // takes its userID from the application and the result check below reads the stage from there.
    app.userID = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    app.lastFileStageID = 7;
    TIBF_AreaItem* item = b.AddItem(b.AddArea(), QStringLiteral("h"));
    // The item starts out deleted and so in no stage. The checks below pass only if the call
    // replaces this history instead of adding an entry to it.
    item->SetHistory(HistoryText("iosDeleted"));
    InitializeNewAreaItemHistory(item, 7);

    EXPECT_TRUE(IsAreaItemInStage(item, FT::InstallationDataNoTransformations, 7));
    // The new entry's state is hisCreated, which is neither done nor failed, so the result is 0
    // although the item is in the stage.
    EXPECT_EQ(GetAreaItemStageResult(item), 0);
    const auto history = JSONModel_AreaItemHistoryItems::FromString(item->History().Value());
    EXPECT_EQ(history->itemState, JSONModel_AreaItemObjectState::iosNewlyCreated);
    ASSERT_EQ(history->stages.Count(), 1);
    EXPECT_EQ(history->stages[0]->stageID, 7);
    EXPECT_EQ(history->stages[0]->state, JSONModel_AreaItemHistoryItemState::hisCreated);
    EXPECT_TRUE(history->stages[0]->isCreated);
    EXPECT_EQ(history->stages[0]->userID, app.userID);
    const auto config = JSONModel_AreaItemConfigItems::FromString(item->Configuration().Value());
    ASSERT_EQ(config->stages.Count(), 1);
    EXPECT_EQ(config->stages[0]->stageID, 7);
    // A GUID written as text in braces has 32 hexadecimal digits, 4 hyphens and 2 braces, which
    // makes 38 characters.
    EXPECT_EQ(config->stages[0]->id.size(), 38);
}

TEST_F(StageHelpers, NewAreaHistory) {
    ProjectFileBuilder b;
    TIBF_Area* area = b.AddArea();
    // The configuration begins with stages 1 and 2. After the call a single entry for stage 3 is
    // left, so the old list is replaced and not extended.
    area->SetConfiguration(QStringLiteral(R"({"stages":[{"stageID":1},{"stageID":2}]})"));
    InitializeNewAreaHistory(area, 3);
    const auto history = JSONModel_AreaHistoryItems::FromString(area->History().Value());
    EXPECT_EQ(history->itemState, JSONModel_AreaItemObjectState::iosNewlyCreated);
    ASSERT_EQ(history->stages.Count(), 1);
    EXPECT_EQ(history->stages[0]->state, JSONModel_AreaHistoryItemState::hisCreatedArea);
    EXPECT_TRUE(history->stages[0]->isCreated);
    const auto config = JSONModel_AreaConfigItems::FromString(area->Configuration().Value());
    ASSERT_EQ(config->stages.Count(), 1);
    EXPECT_EQ(config->stages[0]->stageID, 3);
    // A newly created area counts as not deleted, just like an active one.
    EXPECT_TRUE(IsAreaNotDeleted(area));
}

TEST_F(StageHelpers, ResetOfNewlyCreatedStates) {
    ProjectFileBuilder b;
    TIBF_Area* area = b.AddArea();
    area->SetHistory(AreaHistoryText("iosNewlyCreated"));
    TIBF_AreaItem* created = b.AddItem(area, QStringLiteral("n"));
    created->SetHistory(HistoryText("iosNewlyCreated", {QStringLiteral("1:hisCreated")}));
    TIBF_AreaItem* active = b.AddItem(area, QStringLiteral("a"));
    // The two spaces before "stages" are there on purpose: writing the parsed history back would
    // probably lose them, so the exact comparison below shows that a text which needs no reset is
    // left alone.
    const QString activeText = QStringLiteral(R"({"itemState":"iosActive",  "stages":[]})");
    active->SetHistory(activeText);
    TIBF_Area* untouched = b.AddArea();

    // A text that is no history leaves every text as it was.
    untouched->SetHistory(QStringLiteral("{\"stages\":5}"));
    // The unreadable text sits on the second area. Comparing the first area's text before and
    // after shows that the reset does not change an area and then fail on a later one.
    const rtl::Nullable<QString> areaBefore = area->History();
    EXPECT_ANY_THROW(ResetNewlyCreatedItemStates(b.file));
    EXPECT_EQ(area->History(), areaBefore);

    // A null history is accepted, unlike the unreadable one, and the reset leaves it null instead
    // of giving the area a new text.
    untouched->SetHistory(rtl::Nullable<QString>());
    ResetNewlyCreatedItemStates(b.file);
    EXPECT_EQ(JSONModel_AreaHistoryItems::FromString(area->History().Value())->itemState,
              JSONModel_AreaItemObjectState::iosActive);
    const auto history = JSONModel_AreaItemHistoryItems::FromString(created->History().Value());
    EXPECT_EQ(history->itemState, JSONModel_AreaItemObjectState::iosActive);
    // Only itemState changes from iosNewlyCreated to iosActive; the item keeps its stage entry.
    EXPECT_EQ(history->stages.Count(), 1);
    EXPECT_EQ(active->History().Value(), activeText);
    EXPECT_TRUE(untouched->History().IsNull());
    ResetNewlyCreatedItemStates(nullptr);
}

// An upload resets the states on its thread while the screens add areas and items:
// the reset, held at the seam as it walks a list, while a helper thread adds to the
// list (enough for it to move its entries). The test does not wait for the helper
// while the reset is held: only until the helper has added or waits for the reset.
// Once released, the reset walks no list that moved under it (the address sanitizer
// would say so) and resets what it read; the next reset resets what was added.
TEST_F(StageHelpers, AreasAndItemsAddedWhileTheResetWalksTheirListAreResetByTheNextReset) {
    const QString areaCreated = AreaHistoryText("iosNewlyCreated");
    const QString itemCreated = HistoryText("iosNewlyCreated", {QStringLiteral("1:hisCreated")});
    const auto areaActive = [](const TIBF_Area* area) {
        return JSONModel_AreaHistoryItems::FromString(area->History().Value())->itemState ==
               JSONModel_AreaItemObjectState::iosActive;
    };
    const auto itemActive = [](const TIBF_AreaItem* item) {
        return JSONModel_AreaItemHistoryItems::FromString(item->History().Value())->itemState ==
               JSONModel_AreaItemObjectState::iosActive;
    };
    const struct Case {
        const char* label;
        bool items;  // the area's items, else the file's areas
    } cases[] = {{"the file's areas", false}, {"an area's items", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProjectFileBuilder b;
        TIBF_Area* area = b.AddArea();
        area->SetHistory(areaCreated);
        TIBF_AreaItem* item = b.AddItem(area, QStringLiteral("n"));
        item->SetHistory(itemCreated);
        // The owner tells the seam which walk to hold: the area for its list of items, the file
        // for its list of areas. One branch is cast to the shared base because pointers to two
        // unrelated classes have no common type in a conditional expression.
        const meta::TChangeTracked* owner = c.items ? static_cast<const meta::TChangeTracked*>(area) : b.file;
        ASSERT_TRUE(testsupport::ReadHeldWhileReplaced(
            ResetWalkSeam, owner, owner, [&] { ResetNewlyCreatedItemStates(b.file); },
            [&] {
                for (int i = 0; i < 64; ++i) {
                    if (c.items) b.AddItem(area, QStringLiteral("m"))->SetHistory(itemCreated);
                    else b.AddArea()->SetHistory(areaCreated);
                }
            }))
            << "the reset did not walk the list";
        // After the first reset only the area and item that existed before it are checked. Whether
        // it also reached the added ones depends on when the helper thread got to add them, so
        // those are checked after the second reset.
        EXPECT_TRUE(areaActive(area));
        EXPECT_TRUE(itemActive(item));
        ResetNewlyCreatedItemStates(b.file);
        // The list under test grows from 1 to 1 + 64 = 65 entries, while the other keeps its
        // single entry. Areas added by the helper have no items, so the inner loop below finds
        // nothing in them.
        ASSERT_EQ(b.file->Areas()->Count(), c.items ? 1 : 65);
        ASSERT_EQ(area->AreaItems()->Count(), c.items ? 65 : 1);
        for (TIBF_Area* each : *b.file->Areas()) {
            EXPECT_TRUE(areaActive(each));
            for (TIBF_AreaItem* eachItem : *each->AreaItems()) EXPECT_TRUE(itemActive(eachItem));
        }
    }
}

// Installation file without transformations, stage 5: one area counted twice with an
// item installed three times and one not installed; a deleted area with a matching
// item; an item of another stage.
TEST_F(StageHelpers, StageAndHashCounts) {
    ProjectFileBuilder b(FT::InstallationDataNoTransformations);
    // The file's stage and the application's last stage are both 5, because a stage result is
    // judged by the application's current file and last stage, not by the file passed in.
    b.SetStage(5);
    app.current = b.file;
    app.lastFileStageID = 5;
    TIBF_Area* area = b.AddArea(2);
    b.AddItem(area, QStringLiteral("H"), 3)->SetHistory(HistoryText("iosActive", {QStringLiteral("5:hisInstalled")}));
    b.AddItem(area, QStringLiteral("H"))->SetHistory(HistoryText("iosActive", {QStringLiteral("5:hisNotInstalled")}));
    b.AddItem(area, QStringLiteral("H"), 10)->SetHistory(HistoryText("iosActive", {QStringLiteral("4:hisInstalled")}));
    TIBF_Area* deleted = b.AddArea(3);
    deleted->SetHistory(AreaHistoryText("iosDeleted"));
    b.AddItem(deleted, QStringLiteral("H"), 2)->SetHistory(HistoryText("iosActive", {QStringLiteral("5:hisInstalled")}));
    // The lower-case hash is a near miss: if case were ignored, this item would add 3 x 2 = 6 to
    // both counts for "H".
    b.AddItem(deleted, QStringLiteral("h"), 2)->SetHistory(HistoryText("iosActive", {QStringLiteral("5:hisInstalled")}));

    int32_t done = -1, total = -1;
    CountStageItems(b.file, done, total);
    // Each item counts its own number times its area's: 2 x 3 installed plus 2 x 1 not installed
    // makes 8, of which 2 x 3 = 6 are done. The stage 4 item and everything in the deleted area
    // are left out.
    EXPECT_EQ(total, 8);
    EXPECT_EQ(done, 6);
    // By hash: every item of the hash, the deleted area's and the other stage's too.
    CountItemsWithHash(b.file, QStringLiteral("H"), done, total);
    // The terms are 2 x 3, 2 x 1 and 2 x 10 from the first area and 3 x 2 from the deleted one, 34
    // in all.
    EXPECT_EQ(total, 6 + 2 + 20 + 6);
    // Done are 2 x 3 in the first area and 3 x 2 in the deleted one. The item installed in stage 4
    // has no entry for stage 5, so it adds to the total only.
    EXPECT_EQ(done, 6 + 6);
    CountStageItems(nullptr, done, total);
    EXPECT_EQ(done + total, 0);
    // Both outputs still hold values from the calls above unless a null file sets them, so a sum
    // of 0 shows that they are overwritten.
    CountItemsWithHash(nullptr, QStringLiteral("H"), done, total);
    EXPECT_EQ(done + total, 0);
}

// GetAreaCount and CountAreaItemsInStage keep negative counts; null and 0 give 1.
TEST_F(StageHelpers, AreaCountsKeepNegatives) {
    ProjectFileBuilder b(FT::InstallationDataNoTransformations);
    TIBF_Area* area = b.AddArea();
    const struct {
        rtl::Nullable<int32_t> count;
        int expected;
    } cases[] = {{{}, 1}, {0, 1}, {1, 1}, {3, 3}, {-2, -2}};
    for (const auto& c : cases) {
        area->SetAreaCount(c.count);
        EXPECT_EQ(GetAreaCount(b.file, area), c.expected);
    }
    // A missing area counts as 0, whereas an area whose count is null counts as 1.
    EXPECT_EQ(GetAreaCount(b.file, nullptr), 0);

    const QString inStage = HistoryText("iosActive", {QStringLiteral("1:hisNotInstalled")});
    b.AddItem(area, QStringLiteral("a"), -2)->SetHistory(inStage);
    b.AddItem(area, QStringLiteral("b"), 0)->SetHistory(inStage);
    b.AddItem(area, QStringLiteral("c"))->SetHistory(inStage);
    b.AddItem(area, QStringLiteral("d"), 4)->SetHistory(inStage);
    b.AddItem(area, QStringLiteral("e"), 50);  // not in stage 1
    // The count of 0 and the unset one each add 1, and -2 is kept, so the sum is 4. The area's own
    // count is still -2 from the loop above; it is not multiplied in, or the result would be -8.
    EXPECT_EQ(CountAreaItemsInStage(area, FT::InstallationDataNoTransformations, 1), -2 + 1 + 1 + 4);
    EXPECT_EQ(CountAreaItemsInStage(nullptr, FT::SiteAssessmentData, 1), 0);
}

TEST_F(StageHelpers, LookUps) {
    ProjectFileBuilder b;
    TIBF_Area* first = b.AddArea();
    TIBF_Area* deleted = b.AddArea();
    deleted->SetHistory(AreaHistoryText("iosDeleted"));
    deleted->SetCompareID(rtl::TGUID::FromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")));
    TIBF_AreaItem* a = b.AddItem(first, QStringLiteral("x"));
    b.AddItem(first, QStringLiteral("X"));
    TIBF_AreaItem* c = b.AddItem(deleted, QStringLiteral("x"));
    c->SetHistory(HistoryText("iosDeleted"));

    // The look-up does not skip deleted areas. It compares the ID as exact text in upper case, so
    // the same ID in lower case finds nothing on the next line.
    EXPECT_EQ(FindAreaByCompareID(b.file, QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")), deleted);
    EXPECT_EQ(FindAreaByCompareID(b.file, QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")), nullptr);
    // An area that was given no CompareID is found under the all-zero ID, here the first area of
    // the file.
    EXPECT_EQ(FindAreaByCompareID(b.file, QStringLiteral("{00000000-0000-0000-0000-000000000000}")), first);
    EXPECT_EQ(FindAreaByCompareID(nullptr, QString()), nullptr);

    EXPECT_EQ(FindAreaItemByHash(b.file, QStringLiteral("x")), a);
    EXPECT_EQ(FindAreaItemByHash(b.file, QStringLiteral("y")), nullptr);
    EXPECT_EQ(FindAreaItemByHash(nullptr, QStringLiteral("x")), nullptr);
    // Matches come in file order, area by area, and include the deleted item in the deleted area.
    // The item with hash "X" is missing because case counts.
    EXPECT_EQ(GetAreaItemsWithHash(b.file, QStringLiteral("x")), (std::vector<TIBF_AreaItem*>{a, c}));
    EXPECT_TRUE(GetAreaItemsWithHash(b.file, QStringLiteral("y")).empty());
    EXPECT_TRUE(GetAreaItemsWithHash(nullptr, QStringLiteral("x")).empty());
    // Counted up to a bound: every match below it, the bound once it is reached.
    const struct {
        // Two items have the hash "x": a bound of 5 gives 2, a bound of 1 stops at 1, and a bound
        // of 0 gives 0 although there are matches.
        const char* hash;
        int atMost, count;
    } counts[] = {{"x", 5, 2}, {"x", 2, 2}, {"x", 1, 1}, {"x", 0, 0}, {"X", 5, 1}, {"y", 5, 0}};
    for (const auto& t : counts)
        EXPECT_EQ(CountAreaItemsWithHash(b.file, QString::fromLatin1(t.hash), t.atMost), t.count) << t.hash << t.atMost;
    EXPECT_EQ(CountAreaItemsWithHash(nullptr, QStringLiteral("x"), 5), 0);
    // Two hashes in one pass: the items of the first, then those of the second.
    const QString x = QStringLiteral("x"), y = QStringLiteral("X"), none = QStringLiteral("y");
    TIBF_AreaItem* upper = (*first->AreaItems())[1];
    // The order follows the hashes and not the file: asking for "X" and then "x" puts the second
    // item of the first area ahead of the first. The same hash given twice returns each item once,
    // and a hash without matches adds nothing.
    const struct {
        QString hash, thenHash;
        std::vector<TIBF_AreaItem*> found;
    } twos[] = {
        {y, x, {upper, a, c}},
        {x, y, {a, c, upper}},
        {x, x, {a, c}},
        {none, y, {upper}},
        {x, none, {a, c}},
    };
    for (const auto& t : twos)
        EXPECT_EQ(GetAreaItemsWithHash(b.file, t.hash, t.thenHash), t.found) << t.hash.toStdString() << t.thenHash.toStdString();
}

// An item found through the local database's object manager: held, or loaded.
class StageHelpersStore : public testsupport::StoreFixture {
protected:
    static void SetUpTestSuite() {
        RegisterModelTypes();
        RegisterDocumentsTypes();
    }
    FakeApplication app;
    ApplicationScope scope{&app};
};

TEST_F(StageHelpersStore, ItemByIdentifier) {
    auto* area = new TIBF_Area();
    auto* item = new TIBF_AreaItem();
    item->SetName(QStringLiteral("Lamp"));
    // The link is made from both sides, the item's area and the area's list. Only the area is
    // saved below, and the look-up after the reopening relies on the item having been stored along
    // with it.
    item->SetArea(area);
    area->AreaItems()->Add(item);
    manager->Save(area);
    // The ID is copied because the look-ups after the reopening go by it alone; the old item
    // pointer is not used again from there on.
    const rtl::TGUID id = item->ID;

    EXPECT_EQ(FindAreaItemByID(id), nullptr);  // no database open
    app.objectManager = manager.get();
    // The same pointer comes back, so an object the manager already holds is returned as it is and
    // not loaded a second time.
    EXPECT_EQ(FindAreaItemByID(id), item);
    Reopen();
    // The application only borrows the manager, so the pointer is taken again after the reopening
    // and before the next look-up.
    app.objectManager = manager.get();
    TIBF_AreaItem* loaded = FindAreaItemByID(id);
    // An assertion that ends the test is needed here, since the next check reads through the
    // pointer.
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Name(), QStringLiteral("Lamp"));
    EXPECT_EQ(FindAreaItemByID(rtl::TGUID::NewGuid()), nullptr);
    // The borrowed pointer is dropped before the fixture's teardown, so the application does not
    // keep it beyond the manager's life.
    app.objectManager = nullptr;
}

}  // namespace
