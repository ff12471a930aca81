// History and configuration stage documents of files, areas and area items.

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/Guid.h"
#include "documents/HistoryDocuments.h"
#include "documents/InstallationDocuments.h"
#include "documents/DocumentsRegistration.h"
#include "tests/platform/json/support/JsonModelRoundTrip.h"
#include "tests/documents/support/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Passes for text in exactly the form TGUID itself writes. The braced form is 38 characters long:
// 32 hex digits, 4 hyphens and 2 braces. Comparing the parsed value's ToString with the input also
// turns down text that parses but is spelled differently from what ToString gives.
bool IsGuidText(const QString& text) {
    rtl::TGUID guid;
    return text.size() == 38 && rtl::TGUID::TryParse(text, guid) && guid.ToString() == text;
}

// GoogleTest builds a new fixture object for each test, so a changed user, an opened file or a
// closed file in one test doesn't reach the next. The type registration is shared by the whole
// suite.
class HistoryDocuments : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the document types are registered by the
    // time a test calls FromString or ToString.
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    DocumentTestClock clock;
    DocumentTestApplication app;
    // Has to stay below app: members are built in the order they are declared and destroyed in
    // reverse, so the scope ends while the application it points to still exists.
    ApplicationScope scope{&app};
};

// Each collection class through its own FromString and ToString.
std::vector<Codec> Codecs() {
    // The text expected for a document without stages. The two history collections of areas and
    // area items also write itemState, which stands at iosActive when nothing was stored, so they
    // need the longer text below.
    const QString stagesOnly = QStringLiteral(R"({"stages":[]})");
    const QString withState = QStringLiteral(R"({"stages":[],"itemState":"iosActive"})");
    return {CodecOf<JSONModel_FileHistoryItems>("FileHistory", stagesOnly),
            CodecOf<JSONModel_FileConfigItems>("FileConfig", stagesOnly),
            CodecOf<JSONModel_AreaHistoryItems>("AreaHistory", withState),
            CodecOf<JSONModel_AreaConfigItems>("AreaConfig", stagesOnly),
            CodecOf<JSONModel_AreaItemHistoryItems>("AreaItemHistory", withState),
            CodecOf<JSONModel_AreaItemConfigItems>("AreaItemConfig", stagesOnly)};
}

TEST_F(HistoryDocuments, StoredTextsOfEveryCollection) {
    for (const Codec& codec : Codecs()) {
        SCOPED_TRACE(codec.name);
        // Three kinds of "nothing" are told apart here. An empty string and {} give a document
        // that is written in its empty form, while null and blank text give no document at all,
        // seen as nullopt.
        EXPECT_EQ(codec.readWrite(QString()), codec.emptyDocument);
        EXPECT_EQ(codec.readWrite(QStringLiteral("{}")), codec.emptyDocument);
        for (const char* none : {"null", "  ", " null\n"}) EXPECT_EQ(codec.readWrite(QString::fromLatin1(none)), std::nullopt) << none;
        // These texts are valid JSON of the wrong shape: no object at the top, stages that is no
        // array, or a stageID that is no number. They must fail with the conversion error, not the
        // parse error expected further down.
        for (const char* bad : {"[]", "\"text\"", "42", "{\"stages\":{}}", "{\"stages\":[{\"stageID\":\"two\"}]}"})
            EXPECT_THROW(codec.readWrite(QString::fromLatin1(bad)), json::EConversionError) << bad;
        // These texts are no JSON at all: an object left open, a key without quotation marks and a
        // cut-off literal.
        for (const char* bad : {"{", "{stages:[]}", "nul"})
            EXPECT_THROW(codec.readWrite(QString::fromLatin1(bad)), json::EJsonParseError) << bad;
    }
}

// Stored documents read and written back unchanged: keys, key order, enumeration
// names, date-times with their "Z", numbers, absent objects.
TEST_F(HistoryDocuments, StoredDocumentsComeBackUnchanged) {
    // Pairs the read-and-write function of a class with a stored text. The codecs get an empty
    // name and an empty document because only their readWrite is used.
    const struct {
        std::function<std::optional<QString>(const QString&)> readWrite;
        QString text;
    } cases[] = {
        {CodecOf<JSONModel_FileHistoryItems>("", {}).readWrite,
         QStringLiteral(R"({"stages":[{"id":"{0A1B2C3D-0000-4000-8000-000000000001}","stageID":4,)"
                        R"("lastChanged":"2023-11-02T16:45:09.120Z","userID":"u-7","fullName":"Ann \"A\" Lee",)"
                        R"("lostMaterial":null}]})")},
        {CodecOf<JSONModel_FileConfigItems>("", {}).readWrite,
         QStringLiteral(R"({"stages":[{"id":"c1","stageID":2,"isFlattenedFile":true,"isMultiInstallerMode":false,)"
                        R"("isForceInstallerMode":true,"useInstallerTimes":true,"installerIDs":null,)"
                        R"("assessmentDateTime":"2023-11-02T08:15:00.000Z","additionalMaterials":null,)"
                        R"("fileType":"CallbackNoTransformations"}]})")},
        {CodecOf<JSONModel_AreaHistoryItems>("", {}).readWrite,
         QStringLiteral(R"({"stages":[{"id":"a1","stageID":1,"state":"hisDeletedArea","reason":"gone",)"
                        R"("lastChanged":"2024-01-31T23:59:59.999Z","userID":"u","fullName":"F","isCreated":false,)"
                        R"("isDeleted":true,"isRecovered":false}],"itemState":"iosDeleted"})")},
        {CodecOf<JSONModel_AreaConfigItems>("", {}).readWrite,
         QStringLiteral(R"({"stages":[{"id":"x","stageID":-3},{"id":"y","stageID":2147483647}]})")},
        {CodecOf<JSONModel_AreaItemHistoryItems>("", {}).readWrite,
         QStringLiteral(R"({"stages":[{"id":"s1","stageID":1,"state":"hisInstallCallbackFailed","reason":"no access",)"
                        R"("lastChanged":"2024-01-02T03:04:05.006Z","userID":"u1","fullName":"A","isCreated":true,)"
                        R"("isDeleted":false,"isRecovered":true,"propertyChangeItems":[{"id":"p1","userID":"u1",)"
                        R"("lastChange":"2024-01-02T03:04:05.006Z","propertyName":"Watts","oldPropertyValue":"60",)"
                        R"("newPropertyValue":"40"}],"timeRecords":[{"id":"t1","userID":"u1","duration":1.5,)"
                        R"("durationMinutes":90.0,"date":"2024-01-02T00:00:00.000Z"}]}],"itemState":"iosNewlyCreated"})")},
        {CodecOf<JSONModel_AreaItemConfigItems>("", {}).readWrite,
         QStringLiteral(R"({"stages":[{"id":"i","stageID":9}]})")},
    };
    // The comparison is of the whole text, so a sample must already have the form ToString gives:
    // every key present, in the written order, and a whole floating-point number with its decimal,
    // as in 90.0. A new field in one of these classes has to be added to its sample too.
    for (const auto& c : cases) EXPECT_EQ(c.readWrite(c.text), c.text);
}

// Keys the classes don't know, "unknown" in a stage and "extra" at the top, are passed over
// without an error, and a stage that stores little more than its stageID is completed with
// defaults.
TEST_F(HistoryDocuments, MissingKeysLeaveDefaultsAndStagesReadAsStored) {
    const auto doc = JSONModel_AreaItemHistoryItems::FromString(QStringLiteral(
        R"({"stages":[{"stageID":5,"unknown":1},{"stageID":5,"reason":"second"}],"extra":[1,2]})"));
    ASSERT_TRUE(doc);
    // Reading does not merge the two entries with stageID 5; both stay, in stored order.
    ASSERT_EQ(doc->stages.Count(), 2);
    const JSONModel_AreaItemHistoryStage* first = doc->stages[0];
    EXPECT_EQ(first->state, JSONModel_AreaItemHistoryItemState::hisUnchanged);
    EXPECT_EQ(first->lastChanged, 0.0);
    EXPECT_TRUE(first->id.isEmpty() && first->propertyChangeItems.IsEmpty() && first->timeRecords.IsEmpty());
    EXPECT_EQ(doc->itemState, JSONModel_AreaItemObjectState::iosActive);
    // Two stored entries of one stage: the first wins.
    EXPECT_EQ(doc->GetEnsuredStage(5), first);
    // Asking for stage 5 found an entry, so nothing was appended and the duplicate was not removed
    // either.
    EXPECT_EQ(doc->stages.Count(), 2);
}

// ---- new stages ------------------------------------------------------------------------

TEST_F(HistoryDocuments, GetEnsuredStageAppendsOnceAndReturnsTheEntry) {
    // Each function runs the same steps on a different collection class that starts with stages 1
    // and 2. It returns the stageID of the entry and the number of stages afterwards; a stageID of
    // -1 reports that one of the checks inside failed.
    const std::function<std::pair<int, int>(int32_t)> ensure[] = {
        [](int32_t id) {
            auto d = JSONModel_FileHistoryItems::FromString(QStringLiteral(R"({"stages":[{"stageID":1},{"stageID":2}]})"));
            auto* e = d->GetEnsuredStage(id);
            // The second call must return the very same pointer, which shows that the first call
            // stored its entry. The GetLast check holds for both ids the loop passes: 3 is
            // appended at the end, and 2 is already the last stored stage.
            const bool same = d->GetEnsuredStage(id) == e && d->GetLast() == e;
            return std::pair(same ? e->stageID : -1, d->stages.Count());
        },
        [](int32_t id) {
            auto d = JSONModel_FileConfigItems::FromString(QStringLiteral(R"({"stages":[{"stageID":1},{"stageID":2}]})"));
            auto* e = d->GetEnsuredStage(id);
            // GetLastStageID has to agree with the entry GetLast returns, here the requested id.
            const bool same = d->GetEnsuredStage(id) == e && d->GetLast() == e && d->GetLastStageID() == id;
            return std::pair(same ? e->stageID : -1, d->stages.Count());
        },
        [](int32_t id) {
            auto d = JSONModel_AreaHistoryItems::FromString(QStringLiteral(R"({"stages":[{"stageID":1},{"stageID":2}]})"));
            auto* e = d->GetEnsuredStage(id);
            return std::pair(d->GetEnsuredStage(id) == e ? e->stageID : -1, d->stages.Count());
        },
        [](int32_t id) {
            auto d = JSONModel_AreaConfigItems::FromString(QStringLiteral(R"({"stages":[{"stageID":1},{"stageID":2}]})"));
            auto* e = d->GetEnsuredStage(id);
            return std::pair(d->GetEnsuredStage(id) == e && d->GetLast() == e ? e->stageID : -1, d->stages.Count());
        },
        [](int32_t id) {
            auto d = JSONModel_AreaItemHistoryItems::FromString(QStringLiteral(R"({"stages":[{"stageID":1},{"stageID":2}]})"));
            auto* e = d->GetEnsuredStage(id);
            // For item stages the position is checked through GetLastStageID, and IsStageAvailable
            // must know the stage once it has been ensured.
            const bool same = d->GetEnsuredStage(id) == e && d->GetLastStageID() == id && d->IsStageAvailable(id);
            return std::pair(same ? e->stageID : -1, d->stages.Count());
        },
    };
    // A new area item stage takes its state from the type of the open file, and GetEnsuredStage
    // throws when no file is open. The type itself does not matter for these checks.
    app.OpenFile(TEnumFileType::ProposalData);
    for (size_t i = 0; i < std::size(ensure); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ensure[i](3), std::pair(3, 3));  // appended at the end, once
        // Each call parses a document of its own, so the stage 3 added one line up is gone and the
        // count is back at the two stored stages.
        EXPECT_EQ(ensure[i](2), std::pair(2, 2));  // found
    }
}

TEST_F(HistoryDocuments, NewStageEntriesOfEachKind) {
    // The fixture's clock stands still, so times can be compared for equality, without a
    // tolerance. This value is 2024-03-05 14:30:15.250, as the written text further down shows.
    const rtl::TDateTime now = TestLocalNow();

    auto fileHistory = JSONModel_FileHistoryItems::FromString(QString());
    // The document keeps the entry and hands out a plain pointer to it. That pointer is read again
    // at the end of the test, after stage 8 has been appended, so appending must not move or
    // replace existing entries.
    const JSONModel_FileHistoryItem* fh = fileHistory->GetEnsuredStage(7);
    EXPECT_TRUE(IsGuidText(fh->id)) << fh->id.toStdString();
    EXPECT_EQ(fh->stageID, 7);
    EXPECT_EQ(fh->lastChanged, now);  // the local clock
    EXPECT_EQ(fh->userID, app.userID);
    EXPECT_EQ(fh->fullName, app.userFullname);
    // A new file history stage starts with an empty list object, whereas the stored null in
    // StoredDocumentsComeBackUnchanged stays null. Code that reads lostMaterial has to expect
    // both.
    ASSERT_TRUE(fh->lostMaterial);
    EXPECT_TRUE(fh->lostMaterial->items.IsEmpty());
    // Local clock time written with the "Z" of the stored form, without conversion.
    EXPECT_TRUE(JSONModel_FileHistoryItems::ToString(fileHistory.get()).contains(u"\"lastChanged\":\"2024-03-05T14:30:15.250Z\""));

    auto fileConfig = JSONModel_FileConfigItems::FromString(QString());
    const JSONModel_FileConfigItem* fc = fileConfig->GetEnsuredStage(7);
    EXPECT_TRUE(IsGuidText(fc->id));
    // The two object members of a new file configuration stage start differently: installerIDs is
    // absent, while additionalMaterials is an object with an empty list.
    EXPECT_FALSE(fc->installerIDs);
    ASSERT_TRUE(fc->additionalMaterials);
    EXPECT_TRUE(fc->additionalMaterials->items.IsEmpty());
    EXPECT_FALSE(fc->isFlattenedFile || fc->isMultiInstallerMode || fc->isForceInstallerMode || fc->useInstallerTimes);
    // This is the enumeration's value 0, the same one a stored null file type leaves in place.
    EXPECT_EQ(fc->fileType, TEnumFileType::SiteAssessmentData);
    EXPECT_EQ(fc->assessmentDateTime, 0.0);
    // An absent object is written as an explicit null; the key is not left out.
    EXPECT_TRUE(JSONModel_FileConfigItems::ToString(fileConfig.get()).contains(u"\"installerIDs\":null"));

    auto areaHistory = JSONModel_AreaHistoryItems::FromString(QString());
    const JSONModel_AreaHistoryItem* ah = areaHistory->GetEnsuredStage(7);
    EXPECT_TRUE(IsGuidText(ah->id));
    EXPECT_EQ(ah->lastChanged, now);
    EXPECT_EQ(ah->userID, app.userID);
    EXPECT_EQ(ah->fullName, app.userFullname);
    EXPECT_EQ(ah->state, JSONModel_AreaHistoryItemState::hisNoChangeArea);
    EXPECT_FALSE(ah->isCreated || ah->isDeleted || ah->isRecovered);

    auto areaConfig = JSONModel_AreaConfigItems::FromString(QString());
    EXPECT_TRUE(IsGuidText(areaConfig->GetEnsuredStage(7)->id));

    // Needed from here on only, because of the item stage below. The file and area stages above
    // are made without the test opening a file.
    app.OpenFile(TEnumFileType::InstallationData);
    auto itemHistory = JSONModel_AreaItemHistoryItems::FromString(QString());
    const JSONModel_AreaItemHistoryStage* ih = itemHistory->GetEnsuredStage(7);
    EXPECT_TRUE(IsGuidText(ih->id));
    EXPECT_EQ(ih->lastChanged, 0.0);  // not set for item stages
    EXPECT_EQ(ih->userID, app.userID);
    EXPECT_EQ(ih->fullName, app.userFullname);
    // This state follows from the InstallationData file opened above; the next test lists the
    // state for the other types.
    EXPECT_EQ(ih->state, JSONModel_AreaItemHistoryItemState::hisNotInstalled);

    // Identifiers are new for every entry.
    EXPECT_NE(fileHistory->GetEnsuredStage(8)->id, fh->id);
}

TEST_F(HistoryDocuments, NewItemStageStateFollowsTheOpenFilesType) {
    using S = JSONModel_AreaItemHistoryItemState;
    using F = TEnumFileType;
    // Covers all 13 file types, numbers 0 to 12. Note the uneven treatment of the consolidated
    // types: ConsolidatedSiteAssessmentData gives hisAssessed like the plain type, but
    // ConsolidatedInstallationData gives hisUnchanged and not hisNotInstalled. A new file type
    // needs a row here.
    const std::pair<F, S> cases[] = {
        {F::SiteAssessmentData, S::hisAssessed},
        {F::ConsolidatedSiteAssessmentData, S::hisAssessed},
        {F::SiteAssessmentDataNoTransformations, S::hisAssessed},
        {F::InstallationData, S::hisNotInstalled},
        {F::InstallationDataNoTransformations, S::hisNotInstalled},
        {F::VerificationData, S::hisNotInspected},
        {F::VerificationDataNoTransformations, S::hisNotInspected},
        {F::CallbackNoTransformations, S::hisNotInstalledCallback},
        {F::ProposalData, S::hisUnchanged},
        {F::ConsolidatedProposalData, S::hisUnchanged},
        {F::AcceptedProposalData, S::hisUnchanged},
        {F::ConsolidatedInstallationData, S::hisUnchanged},
        {F::MonitorInspection, S::hisUnchanged},
    };
    for (const auto& [type, state] : cases) {
        app.OpenFile(type);
        // A new document for each type, because a stage that already exists is returned as it is
        // and would keep the state of the type before.
        auto doc = JSONModel_AreaItemHistoryItems::FromString(QString());
        EXPECT_EQ(doc->GetEnsuredStage(1)->state, state) << int(type);
    }
}

TEST_F(HistoryDocuments, NewItemStageWithoutAnOpenFileFailsAndAddsNothing) {
    auto doc = JSONModel_AreaItemHistoryItems::FromString(QStringLiteral(R"({"stages":[{"stageID":1}]})"));
    app.CloseFile();
    EXPECT_THROW(doc->GetEnsuredStage(2), rtl::Exception);
    // AddPropertyChange creates a missing stage in the same way, so it fails for the same reason
    // and leaves no stage without its change behind.
    EXPECT_THROW(doc->AddPropertyChange(2, QStringLiteral("Watts"), QStringLiteral("1"), QStringLiteral("2")),
                 rtl::Exception);
    // Still the one stored stage. The state must therefore be settled before the new entry joins
    // the list; appending first would leave an unfinished stage 2 behind and a count of 2.
    EXPECT_EQ(doc->stages.Count(), 1);
    // An existing stage needs no file.
    EXPECT_EQ(doc->GetEnsuredStage(1), doc->stages[0]);
}

TEST_F(HistoryDocuments, WithoutASignedInUserTheUserIsEmpty) {
    // Cleared before the stage is made, since user and name are copied into an entry when it is
    // created or changed.
    app.userID.clear();
    app.userFullname.clear();
    app.OpenFile(TEnumFileType::SiteAssessmentData);
    auto doc = JSONModel_AreaItemHistoryItems::FromString(QString());
    // One call fills both places where a user is kept, the new stage and the change inside it, so
    // both can be checked for an empty user.
    doc->AddPropertyChange(1, QStringLiteral("Watts"), QStringLiteral("60"), QStringLiteral("40"));
    const JSONModel_AreaItemHistoryStage* stage = doc->stages[0];
    EXPECT_TRUE(stage->userID.isEmpty() && stage->fullName.isEmpty());
    EXPECT_TRUE(stage->propertyChangeItems[0]->userID.isEmpty());

    // Goes one step further than an empty user: with no application at all, a new file history
    // stage still gets made and its user is empty. An item stage would not do here, as it needs an
    // open file.
    ApplicationScope noApplication(nullptr);
    auto fileHistory = JSONModel_FileHistoryItems::FromString(QString());
    EXPECT_TRUE(fileHistory->GetEnsuredStage(1)->userID.isEmpty());
}

// ---- property changes ---------------------------------------------------------------------

TEST_F(HistoryDocuments, PropertyChangesKeepOneEntryPerExactName) {
    // The first AddPropertyChange below has to create stage 4, and that takes an open file.
    app.OpenFile(TEnumFileType::InstallationData);
    auto doc = JSONModel_AreaItemHistoryItems::FromString(QString());
    doc->AddPropertyChange(4, QStringLiteral("Watts"), QStringLiteral("60"), QStringLiteral("40"));
    ASSERT_EQ(doc->stages.Count(), 1);
    JSONModel_AreaItemHistoryStage* stage = doc->stages[0];
    EXPECT_EQ(stage->stageID, 4);
    ASSERT_EQ(stage->propertyChangeItems.Count(), 1);
    const JSONModel_PropertyChangeItem* change = stage->propertyChangeItems[0];
    // A copy, because change points to the live entry. That entry is updated in place later, and
    // the id must then still equal this one.
    const QString firstID = change->id;
    EXPECT_TRUE(IsGuidText(firstID));
    EXPECT_EQ(change->userID, app.userID);
    // The change gets the local clock time, although the stage around it is created with
    // lastChanged at 0.0.
    EXPECT_EQ(change->lastChange, TestLocalNow());

    // Same name, same stage: the whole entry takes the second change's values.
    app.userID = QStringLiteral("second-user");
    // Old and new value are both replaced, not joined: after 60 to 40 and then 40 to 25 the entry
    // says 40 to 25, and the 60 is lost. The id is all that stays from the first change's own
    // data.
    doc->AddPropertyChange(4, QStringLiteral("Watts"), QStringLiteral("40"), QStringLiteral("25"));
    ASSERT_EQ(stage->propertyChangeItems.Count(), 1);
    EXPECT_EQ(change->id, firstID);
    EXPECT_EQ(change->oldPropertyValue, u"40");
    EXPECT_EQ(change->newPropertyValue, u"25");
    EXPECT_EQ(change->userID, u"second-user");

    // Other letter case: another property.
    stage->AddPropertyChange(QStringLiteral("watts"), QStringLiteral("1"), QStringLiteral("2"));
    // Property names are compared with letter case, so "watts" gets its own entry next to "Watts".
    ASSERT_EQ(stage->propertyChangeItems.Count(), 2);
    EXPECT_EQ(stage->propertyChangeItems[1]->propertyName, u"watts");

    // Another stage keeps its own entries.
    doc->AddPropertyChange(5, QStringLiteral("Watts"), QStringLiteral("25"), QStringLiteral("20"));
    // Stage 5 did not exist, so the call added it. Its change from 25 to 20 goes there, and stage
    // 4 keeps 25 as the new value.
    EXPECT_EQ(doc->stages.Count(), 2);
    EXPECT_EQ(doc->stages[1]->propertyChangeItems.Count(), 1);
    EXPECT_EQ(stage->propertyChangeItems[0]->newPropertyValue, u"25");
}

TEST_F(HistoryDocuments, LastEntriesOfEmptyDocuments) {
    // On an empty list GetLastStageID answers 0 while GetLast answers null, so a caller of GetLast
    // has to check the pointer.
    EXPECT_EQ(JSONModel_FileConfigItems::FromString(QString())->GetLastStageID(), 0);
    EXPECT_EQ(JSONModel_FileConfigItems::FromString(QString())->GetLast(), nullptr);
    EXPECT_EQ(JSONModel_FileHistoryItems::FromString(QString())->GetLast(), nullptr);
    EXPECT_EQ(JSONModel_AreaConfigItems::FromString(QString())->GetLast(), nullptr);
    auto items = JSONModel_AreaItemHistoryItems::FromString(QString());
    EXPECT_EQ(items->GetLastStageID(), 0);
    // Since 0 is also the answer for "no stages", GetLastStageID alone can't tell an empty
    // document from one whose last stage is 0. IsStageAvailable can.
    EXPECT_FALSE(items->IsStageAvailable(0));
    // The stage of a file is that of the last entry, whatever the order of stage ids.
    EXPECT_EQ(JSONModel_FileConfigItems::FromString(QStringLiteral(R"({"stages":[{"stageID":9},{"stageID":3}]})"))
                  ->GetLastStageID(),
              3);
}

// A stage's file type stored as the enumeration's number reads as that value and is
// written back by name; a number that is no value, and any other kind of value, is
// refused as any value that does not fit is.
TEST_F(HistoryDocuments, FileTypeReadByNameOrNumber) {
    // Puts the argument into the document as raw JSON, so a name has to bring its own quotation
    // marks: 7 is a number here, "7" in quotation marks a string.
    const auto stage = [](const char* fileType) {
        return QStringLiteral(R"({"stages":[{"stageID":2,"fileType":%1}]})").arg(QLatin1String(fileType));
    };
    const struct {
        const char* stored;
        TEnumFileType read;
    } readable[] = {
        {"\"InstallationData\"", TEnumFileType::InstallationData},
        {"\"installationdata\"", TEnumFileType::InstallationData},
        {"0", TEnumFileType::SiteAssessmentData},
        {"5", TEnumFileType::InstallationData},
        {"12", TEnumFileType::MonitorInspection},
        {"12.0", TEnumFileType::MonitorInspection},
        {"null", TEnumFileType::SiteAssessmentData},
    };
    // The table shows that names are matched without letter case, that 12.0 counts as the whole
    // number 12, and that null leaves the default, value 0. The stage around the file type must be
    // read normally in all of these cases.
    for (const auto& c : readable) {
        SCOPED_TRACE(c.stored);
        const auto doc = JSONModel_FileConfigItems::FromString(stage(c.stored));
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->stages.Count(), 1);
        EXPECT_EQ(doc->stages[0]->fileType, c.read);
        EXPECT_EQ(doc->GetLastStageID(), 2);
    }
    const QString written = JSONModel_FileConfigItems::ToString(JSONModel_FileConfigItems::FromString(stage("7")).get());
    // Comparing the end of the text is enough, because fileType is the last key of a stage. The
    // number 7 must have turned into its name.
    EXPECT_TRUE(written.endsWith(QStringLiteral(R"("fileType":"VerificationData"}]})"))) << written.toStdString();
    // Members other than the file type, and their order, read as stored.
    const auto many = JSONModel_FileConfigItems::FromString(QStringLiteral(
        R"({"extra":1,"stages":[{"stageID":1,"fileType":3,"isFlattenedFile":true},{"fileType":"ProposalData","stageID":4}]})"));
    ASSERT_EQ(many->stages.Count(), 2);
    // The number 3 in the first stage and the name in the second are read side by side. In the
    // second stage fileType stands before stageID, so the reading may not depend on the order of
    // the keys.
    EXPECT_EQ(many->stages[0]->fileType, TEnumFileType::ConsolidatedProposalData);
    EXPECT_TRUE(many->stages[0]->isFlattenedFile);
    EXPECT_EQ(many->stages[1]->fileType, TEnumFileType::ProposalData);
    EXPECT_EQ(many->GetLastStageID(), 4);

    // The limits are exact: 12 is read above, 13 and -1 are refused. Fractions and numbers far too
    // large are not rounded or cut to fit, and a number in quotation marks is treated as a name,
    // which "7" is not.
    for (const char* refused : {"13", "-1", "1.5", "1e300", "true", "\"7\"", "\"Nope\"", "{}", "[3]"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(JSONModel_FileConfigItems::FromString(stage(refused)), json::EConversionError);
    }
    // The loop above already shows that 13 throws, so this block is there for the wording: class
    // and field, the stored value, the enumeration and its permitted range.
    try {
        JSONModel_FileConfigItems::FromString(stage("13"));
    } catch (const json::EConversionError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("JSONModel_FileConfigItem.fileType: 13 is no value of TEnumFileType "
                                              "(a name, or a number from 0 to 12)"));
    }
}

TEST_F(HistoryDocuments, EveryDocumentClassRoundTrips) {
    // Names no class, just a unit prefix, so it depends on the registration done in
    // SetUpTestSuite.
    ExpectUnitsRoundTrip({u"JSONModelHistory."});
}

}  // namespace
