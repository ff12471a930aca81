// The stored fixture files: programs with switches and funding sources in the store
// and the caches, files of every kind with everything the screens count, in the store
// with their state rows, under identifiers that are the same in every run.

#include "app/ProgramCaches.h"
#include "casefile/CaseCounters.h"
#include "casefile/FileStates.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/HistoryDocuments.h"
#include "model/FileInfo.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/Settings.h"
#include "platform/orm/SQLite.h"
#include "tests/support/MeasureBuilders.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/StoredFileBuilder.h"

namespace {

using testsupport::FixtureGuids;
using testsupport::StoredFile;
using testsupport::StoredFileBuilder;

// Each test starts signed in with a fresh builder over the fixture's application. The builder
// makes programs and files and saves them. The checks then look at the result from several sides:
// the returned objects, the application's caches and counters, and the rows themselves through
// Sql. Identifiers are numbered from 1 again in each test, so the order of builder calls decides
// which GUID an object gets.
class StoredFiles : public screentest::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        SignIn();
        // The builder is constructed from the fixture's application, so it comes after the base
        // SetUp and the sign-in.
        files = std::make_unique<StoredFileBuilder>(*app);
    }
    void TearDown() override {
        // Taken down in reverse order: the builder was given a reference to the application and
        // goes before the base class ends the test.
        files.reset();
        ScreenFixture::TearDown();
    }
    // Reads the database directly instead of the objects in memory, so a value that was set but
    // not written shows up as a difference. The answer is text, which is why the counts below are
    // compared with strings such as "13".
    QString Sql(const QString& sql) const { return app->Database()->SQLiteAdapter()->QueryText(sql); }

    std::unique_ptr<StoredFileBuilder> files;
};

TEST_F(StoredFiles, AProgramIsStoredWithItsSwitchesAndFundingSourcesAndCached) {
    testsupport::ProgramSwitches switches;
    switches.IsMultiFamily = true;
    switches.UsesRecommendations = false;
    TIBF_Program* program = files->AddProgram(QStringLiteral("Residential"), {QStringLiteral("A B"), QStringLiteral("C")}, switches);
    // The program is the first object built here, so it takes number 1. The next line pins the
    // written form as well: the number fills the last group of the GUID.
    EXPECT_EQ(program->ID, FixtureGuids::Nth(1));
    EXPECT_EQ(program->ID.ToString(), QStringLiteral("{F1C70000-0000-4000-8000-000000000001}"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT TITLE FROM IBF_PROGRAM")), QStringLiteral("Residential"));
    EXPECT_TRUE(program->IsMultiFamily().ValueOrDefault());
    // The fallback is true, so a switch left null would fail here; a stored false is needed to
    // pass.
    EXPECT_FALSE(program->UsesRecommendations().ValueOrDefault(true));
    TFundingSources* cached = app->Caches().FindProgramFundingSources(program->ID);
    // Stops the test before the null pointer is used; the count on the next line guards the index
    // in the same way.
    ASSERT_NE(cached, nullptr);
    ASSERT_EQ(cached->fundingSources.Count(), 2);
    EXPECT_EQ(cached->fundingSources[0]->name, QStringLiteral("A B"));

    // With no funding sources there is no cache entry at all: the lookup below gives null, not an
    // empty list.
    TIBF_Program* bare = files->AddProgram(QStringLiteral("Commercial"));
    EXPECT_FALSE(bare->FundingSources().HasValue()) << "no funding sources: the text stays null";
    EXPECT_EQ(app->Caches().FindProgramFundingSources(bare->ID), nullptr);
}

TEST_F(StoredFiles, AFileCarriesEverythingTheScreensCount) {
    TIBF_Program* program = files->AddProgram(QStringLiteral("Residential"), {QStringLiteral("A B")});
    // The whole part counts days and the fraction is the time of day, so .5 is noon. With no odd
    // seconds to round, the time can be compared exactly after its trip through the
    // configuration's JSON text.
    const rtl::TDateTime assessed = 46001.5;
    StoredFile stored = files->File(QStringLiteral("Acme"))
                            .Kind(TEnumFileType::SiteAssessmentData)
                            .State(TEnumFileState::InProgress)
                            .Program(program)
                            .SelectedFundingSources(QStringLiteral("\"A B\""))
                            .Address(QStringLiteral("1 Main St"), QStringLiteral("Springfield"), QStringLiteral("12345"),
                                     QStringLiteral("IL"))
                            .ProjectSlot(1, QStringLiteral("P-17"))
                            .ProjectSlot(20, QStringLiteral("X"))
                            .Building(QStringLiteral("1 Main St, Springfield"), 39.8, -89.6)
                            .Stage(2, assessed)
                            .Area(QStringLiteral("Kitchen"), 2)
                            .Area(QStringLiteral("Hall"), 1)
                            .AuditSteps(2, 1)
                            .ItemNotes(2, 1)
                            .FileNotes(1, 0)
                            .SignableDocuments(1)
                            .CollectorMeasure()
                            .NewAndLocal()
                            .DynamicUI([](JSONDynamicUIConfiguration& c) { c.isDirectionsDisabled = true; })
                            .Save();
    TIBF_File* file = stored.file;
    ASSERT_NE(file, nullptr);
    // The program took number 1, so the file gets number 2.
    EXPECT_EQ(file->ID, FixtureGuids::Nth(2));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_FILE")), QStringLiteral("1"));
    // Two items in the kitchen and one in the hall.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA_ITEM")), QStringLiteral("3"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT COMPANY FROM IBF_CLIENT_INFO")), QStringLiteral("Acme"));
    // Compares pointers: the file must lead to the very program object the builder returned, not
    // to an equal copy.
    EXPECT_EQ(file->_Program(), program);
    // The quotes belong to the stored text; they hold together a name that contains a space.
    EXPECT_EQ(file->SelectedFundingSources().ValueOrDefault(), QStringLiteral("\"A B\""));
    EXPECT_EQ(file->ClientInfo()->City(), QStringLiteral("Springfield"));
    // ProjectSlot's number picks the field: slot 1 lands in S100_1 and slot 20 in S100_20.
    EXPECT_EQ(file->ProjectInfo()->S100_1().ValueOrDefault(), QStringLiteral("P-17"));
    EXPECT_EQ(file->ProjectInfo()->S100_20().ValueOrDefault(), QStringLiteral("X"));
    EXPECT_EQ(file->Building()->Latitude().ValueOrDefault(), 39.8);

    // The configuration is kept on the file as JSON text, so it is parsed again here to see what a
    // reader of the file would get.
    const std::unique_ptr<JSONModel_FileConfigItems> configuration =
        JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault());
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->GetLastStageID(), 2);
    EXPECT_EQ(configuration->GetLast()->assessmentDateTime, assessed);
    const std::unique_ptr<JSONModel_FileHistoryItems> history =
        JSONModel_FileHistoryItems::FromString(file->History().ValueOrDefault());
    // The order matters: the history itself is tested first, so that GetLast is not called on a
    // null pointer.
    ASSERT_TRUE(history && history->GetLast());
    EXPECT_EQ(history->GetLast()->fullName, QString::fromLatin1(testsupport::FakeServer::FullName));

    // The pairs given to the builder are unequal, (2, 1) for the audit steps and the item notes
    // and (1, 0) for the file notes, so two counts taken for one another would fail.
    EXPECT_EQ(GetVisibleAuditStepCount(file), 2);
    EXPECT_EQ(GetCompletedAuditStepCount(file), 1);
    EXPECT_EQ(app->GetAreaItemExistingCount(file), 3);
    EXPECT_EQ(GetAreaItemPhotoNoteCount(file), 2);
    EXPECT_EQ(GetAreaItemTextNoteCount(file), 1);
    EXPECT_EQ(GetFilePhotoNoteCount(file), 1);
    EXPECT_EQ(GetFileSignableDocumentCount(file), 1);
    EXPECT_EQ(app->GetAreaItemRecommendationCount(file), 2) << "one live target per area";

    ASSERT_NE(stored.state, nullptr);
    // The state handed back by the builder and the one found through the file must be the same
    // object.
    EXPECT_EQ(GetFileState(file), stored.state);
    EXPECT_TRUE(stored.state->IsNewAndLocal().ValueOrDefault());
    EXPECT_FALSE(IsFileMarkedAsDone(file));
    // The change made in the DynamicUI callback has to survive being written as JSON into the
    // state and parsed back.
    EXPECT_TRUE(JSONDynamicUIConfiguration::FromJSONString(stored.state->DynamicUIConfiguration().ValueOrDefault())
                    ->isDirectionsDisabled);
    EXPECT_EQ(Sql(QStringLiteral("SELECT IS_NEW_AND_LOCAL FROM KOFILE_STATE")), QStringLiteral("1"));
}

// The counters have to return 0, not fail, on a file without areas, configuration or state. What
// was not asked for stays null: the configuration has no value, and there is no project
// information object.
TEST_F(StoredFiles, AFileWithNothingCountsNothing) {
    StoredFile stored = files->File(QStringLiteral("Empty")).WithoutFileState().Save();
    EXPECT_EQ(stored.state, nullptr);
    EXPECT_EQ(GetFileState(stored.file), nullptr);
    EXPECT_EQ(GetVisibleAuditStepCount(stored.file), 0);
    EXPECT_EQ(app->GetAreaItemExistingCount(stored.file), 0);
    EXPECT_EQ(GetFileSignableDocumentCount(stored.file), 0);
    EXPECT_FALSE(stored.file->Configuration().HasValue());
    EXPECT_FALSE(stored.file->ProjectInfo());
}

TEST_F(StoredFiles, EveryKindFromZeroToTwelve) {
    // Attach only adds the file to the builder; the thirteen are written together by SaveAll
    // below.
    for (int kind = 0; kind <= 12; ++kind) files->File(QStringLiteral("Kind %1").arg(kind)).Kind(kind).Attach();
    const std::vector<StoredFile> stored = files->SaveAll();
    ASSERT_EQ(stored.size(), 13u);
    // SaveAll returns the files in the order they were attached, so the index is also the kind.
    for (int kind = 0; kind <= 12; ++kind) EXPECT_EQ(int(stored[size_t(kind)].file->FileType()), kind);
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_FILE")), QStringLiteral("13"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT MAX(FILE_TYPE) FROM IBF_FILE")), QStringLiteral("12"));
    // A state row comes with a file unless WithoutFileState is asked for, hence thirteen here too.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM KOFILE_STATE")), QStringLiteral("13"));
    // 12 is the highest kind; 13 is refused with an exception while the file is still being
    // described, before any save.
    EXPECT_THROW(files->File(QStringLiteral("None")).Kind(13), rtl::Exception);
}

TEST_F(StoredFiles, ADoneFileAndAFileWithoutClient) {
    // Being marked as done and the file's own state are separate: the mark is set while the state
    // stays New.
    StoredFile done = files->File(QStringLiteral("Done")).State(TEnumFileState::New).MarkedAsDone().Save();
    EXPECT_TRUE(IsFileMarkedAsDone(done.file));
    EXPECT_EQ(done.file->FileState(), TEnumFileState::New) << "marked on the device only";
    StoredFile bare = files->File(QStringLiteral("Nobody")).WithoutClient().Save();
    EXPECT_EQ(bare.file->ClientInfo(), nullptr);
}

TEST_F(StoredFiles, MeasuresAreBuiltOnTheFilesAreas) {
    StoredFile stored = files->File(QStringLiteral("Acme"))
                            .Area(QStringLiteral("Kitchen"), 1)
                            .Measures([](TMeasures& measures, Proposals& proposals, const std::vector<TIBF_Area*>& areas) {
                                // The callback receives the areas already built, because a target
                                // names its area by the compare id that the area was given.
                                Measure* measure = NewMeasure(measures, QStringLiteral("LED"), QStringLiteral("Collection"));
                                // Both targets point at the kitchen, and the true in the second
                                // makes it a deleted one. The expected count below is 1: targets
                                // are counted, and the 3 of the live target is not added up.
                                NewTransformation(*measure, QStringLiteral("T1"), QStringLiteral("add"), QString(),
                                                  {TargetSpec{areas[0]->CompareID().Value().ToString(), 3},
                                                   TargetSpec{areas[0]->CompareID().Value().ToString(), 1, true}});
                                // The proposal refers to its measure by name, so "LED" must match
                                // the name given to NewMeasure.
                                NewProposal(proposals, QStringLiteral("P1"), {QStringLiteral("LED")});
                            })
                            .Save();
    EXPECT_EQ(app->GetAreaItemRecommendationCount(stored.file), 1) << "the deleted target does not count";
    // The proposals are stored as text; searching with the quotes matches the whole name and not
    // part of a longer one.
    EXPECT_TRUE(stored.file->FileProposals().ValueOrDefault().contains(QStringLiteral("\"P1\"")));
}

TEST_F(StoredFiles, TheSameBuildGivesTheSameIdentifiers) {
    const StoredFile first = files->File(QStringLiteral("Acme")).Area(QStringLiteral("Kitchen"), 1).Stage(1).Save();
    // A file's objects take the next GUIDs in a fixed order: file, client, area, its
    // compare id, item.
    EXPECT_EQ(first.file->ID, FixtureGuids::Nth(1));
    // The client follows the file with 2. The area has 5, as two more GUIDs are taken in between;
    // its compare id takes 6 and the item 7. A builder step that takes one more GUID shifts all
    // numbers after it.
    EXPECT_EQ(first.file->ClientInfo()->ID, FixtureGuids::Nth(2));
    EXPECT_EQ(first.areas[0]->ID, FixtureGuids::Nth(5));
    EXPECT_EQ(first.items[0]->ID, FixtureGuids::Nth(7));
    EXPECT_EQ(first.file->LastModifiedDate(), clock.NowUtc()) << "the clock's time";
}

}  // namespace
