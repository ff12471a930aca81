// The measures engine bound to a file: reading and writing its documents, measures
// and proposal clones, dependency order, equalising, cost items and incentives,
// identifier rules, recommendation notes and conflict texts.

#include "engine/proposal/MeasuresEngine.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TimerService.h"
#include "tests/engine/proposal/support/GoldenProposalFixture.h"
#include "tests/engine/proposal/support/MeasuresFixture.h"
#include "tests/engine/proposal/support/ServerForm.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace {

// Runs TMeasuresEngine against a file that stores its measures and proposals as JSON texts. A test
// fills the fixture's lists, calls Bind so that the engine reads them, and from then on works with
// objects fetched from the engine; UpdateFile carries changes back into the file's texts.
// Dependency order is checked against a plain recursive walk of the engine's list, the reference
// for the indexed look-ups. Proposals list clones of collector measures, tied to them by
// collectorMeasureID, and the equalising tests follow values from collector to clone. Ids made by
// the engine differ from run to run, so tests check their form, as the helper here does, or
// normalise them.
bool IsFreshID(const QString& id) {
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    return form.match(id).hasMatch();
}

// Both documents have the same outer form, so this one text serves as the empty measures and the
// empty proposals document.
const QString kEmptyMeasures = QStringLiteral(R"({"items":[]})");

// The order a walk of the list gives: every measure after the measures it depends on,
// each once, a measure found as the first of the list whose id matches ignoring case.
std::vector<Measure*> WalkOfTheList(const TMeasures& measures, const QStringList& ids) {
    // A plain scan with no index, slow but plainly right: the first match in list order wins and
    // an unknown id gives null.
    const auto find = [&](const QString& id) -> Measure* {
        for (Measure* m : measures.items)
            if (m && rtl::SameText(m->id, id)) return m;
        return nullptr;
    };
    std::vector<Measure*> order;
    QSet<const Measure*> done;
    // A std::function because the lambda calls itself through the captured name.
    std::function<void(Measure*)> visit = [&](Measure* m) {
        // An id without a measure arrives here as null and adds nothing, so missing dependencies
        // are passed over silently.
        if (!m || done.contains(m)) return;
        for (const QString& dependency : m->scopeMeasureIDs.Items()) visit(find(dependency));
        // A measure is marked only after its dependencies have been visited. A cycle would
        // therefore recurse without end, so this helper must be given lists without cycles; the
        // cycle test spells out its expected order instead.
        done.insert(m);
        order.push_back(m);
    };
    for (const QString& id : ids) visit(find(id));
    return order;
}

// Two walks in a row, of a proposal and of one measure's dependencies, each as a walk
// of the engine's list orders them.
void ExpectTwoWalksAsTheList(TMeasuresEngine& engine, const QString& proposalID, const QStringList& listed,
                             const QString& measureID) {
    // The second round asks the same questions of an unchanged list. It catches an engine that
    // answers rightly while building its look-ups but wrongly when it uses them again.
    for (int walk = 0; walk < 2; ++walk) {
        EXPECT_EQ(IDs(engine.GetMeasuresForProposal(proposalID)), IDs(WalkOfTheList(*engine.GetMeasures(), listed)))
            << walk;
        EXPECT_EQ(IDs(engine.GetMeasureDependencyList(measureID)),
                  IDs(WalkOfTheList(*engine.GetMeasures(), {measureID})))
            << walk;
    }
}

// ---- binding and writing back ---------------------------------------------------------------

class MeasuresEngineBinding : public MeasuresFixture {
protected:
    // A measure m1 and a proposal p1 bound and written, then their texts in the
    // server's form (measures, proposals).
    std::pair<QString, QString> ServerFormsOfAMeasureAndAProposal() {
        // Whole numbers are chosen here and for the proposal because the server's form writes them
        // without a fraction, which makes its text differ from the engine's.
        NewMeasure(measures, QStringLiteral("m1"))->lifeTimeInYears = 15;
        NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")})->fundingSourceIncentivePercentage = 30;
        Bind();
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(engine.UpdateFile());
        // The converted texts are only returned. The file still holds the engine's own writing,
        // which lets the caller check that the two forms really differ.
        return {ServerForm(File()->FileMeasures().ValueOrDefault()), ServerForm(File()->FileProposals().ValueOrDefault())};
    }
};

TEST_F(MeasuresEngineBinding, NoDocumentReadsEmptyAndIsWrittenBackAsAnEmptyDocument) {
    // Three ways of having no document: a null field, an empty text and the JSON word null. All
    // are good reads of an empty document, unlike the unreadable texts of a later test.
    for (const rtl::Nullable<QString>& stored :
         {rtl::Nullable<QString>(), rtl::Nullable<QString>(QString()), rtl::Nullable<QString>(QStringLiteral("null"))}) {
        File()->SetFileMeasures(stored);
        File()->SetFileProposals(stored);
        ASSERT_TRUE(engine.SetFile(File()));
        EXPECT_TRUE(engine.IsFileRead());
        EXPECT_EQ(engine.GetMeasures()->items.Count(), 0);
        EXPECT_EQ(engine.GetProposals()->items.Count(), 0);
        ASSERT_TRUE(engine.UpdateFile());
        // The comparison is with a Nullable, so a field left null would fail here instead of
        // passing as an empty text.
        EXPECT_EQ(File()->FileMeasures(), rtl::Nullable<QString>(kEmptyMeasures));
        EXPECT_EQ(File()->FileProposals(), rtl::Nullable<QString>(kEmptyMeasures));
    }
}

TEST_F(MeasuresEngineBinding, MeasuresReadWithoutHandlingRecordsGetTheDefaults) {
    // m1 has neither handling record. The values of m2 are the opposite of the defaults, so a
    // default written over a record that was read would show.
    File()->SetFileMeasures(QStringLiteral(R"({"items":[{"id":"m1"},)"
                                           R"({"id":"m2","scopeHandling":{"allowExistingItems":false,)"
                                           R"("allowItemsFromMultipleMeasures":true}}]})"));
    ASSERT_TRUE(engine.SetFile(File()));
    const Measure* m1 = engine.GetMeasure(QStringLiteral("m1"));
    // Both pointers are asserted before use, because a record that reading did not supply would be
    // null.
    ASSERT_TRUE(m1->scopeHandling && m1->areaItemClassHandling);
    EXPECT_TRUE(m1->scopeHandling->allowExistingItems);
    EXPECT_FALSE(m1->scopeHandling->allowItemsFromMultipleMeasures);
    EXPECT_TRUE(m1->areaItemClassHandling->allowAreaItems);
    EXPECT_FALSE(m1->areaItemClassHandling->allowControls);
    const Measure* m2 = engine.GetMeasure(QStringLiteral("m2"));
    EXPECT_FALSE(m2->scopeHandling->allowExistingItems);  // a record read stays as read
    EXPECT_TRUE(m2->scopeHandling->allowItemsFromMultipleMeasures);
    const auto stored = StoredMeasures();
    ASSERT_TRUE(stored->items[0]->areaItemClassHandling);  // the next write stores them
}

TEST_F(MeasuresEngineBinding, ChangesLiveInTheEngineUntilUpdateFile) {
    NewMeasure(measures, QStringLiteral("m1"));
    Bind();
    const QString before = File()->FileMeasures().ValueOrDefault();
    // The source may be a measure of the engine's own list; the copy is appended beside it, giving
    // two.
    engine.AddMeasure(engine.GetMeasure(QStringLiteral("m1")), false);
    EXPECT_EQ(File()->FileMeasures().ValueOrDefault(), before);
    // StoredMeasures has the engine write first: the file's text was still the old one on the line
    // before, and here the second measure is found in it.
    EXPECT_EQ(StoredMeasures()->items.Count(), 2);

    // Binding again drops the unwritten changes of the earlier binding.
    engine.AddMeasure(engine.GetMeasure(QStringLiteral("m1")), false);
    // The list held three measures at this point, one of them unwritten. Reading the file again
    // brings back the two that were stored, and pointers fetched before this call must no longer
    // be used.
    ASSERT_TRUE(engine.SetFile(File()));
    EXPECT_EQ(engine.GetMeasures()->items.Count(), 2);
}

// Each write goes into the text an earlier write replaced: texts a caller still holds
// stay as they were, and every stored text is what a fresh engine writes, as the
// documents shrink and grow between the writes.
TEST_F(MeasuresEngineBinding, RepeatedWritesLeaveHeldTextsAloneAndStoreWhatAFreshEngineWrites) {
    // None of these has a usage, so all twenty are collectors and each AddProposal below appends
    // twenty clones.
    for (int i = 0; i < 20; ++i) NewMeasure(measures, QStringLiteral("m%1").arg(i));
    Bind();
    const auto freshWrite = [&] {
        // The reference writing happens on a separate file with an engine that has no earlier
        // write behind it. The file is declared before the engine bound to it, so it is destroyed
        // after it.
        TIBF_File copy;
        copy.SetFileMeasures(File()->FileMeasures());
        copy.SetFileProposals(File()->FileProposals());
        TMeasuresEngine fresh;
        EXPECT_TRUE(fresh.SetFile(&copy));
        EXPECT_TRUE(fresh.UpdateFile());
        return std::make_pair(copy.FileMeasures().ValueOrDefault(), copy.FileProposals().ValueOrDefault());
    };
    std::vector<std::pair<QString, QString>> held;
    // Steps 0, 1, 3 and 4 grow the documents, steps 2 and 5 shrink them. The measures count 20 at
    // first, then 40, 60, 52, 72, 92 and 84, so a shorter text follows a longer one and the other
    // way round.
    for (int step = 0; step < 6; ++step) {
        if (step % 3 == 2) {
            // The last measures are clones of the newest proposal, and deleting a measure also
            // takes its id out of the proposals. Both documents become shorter, not just the
            // measures.
            for (int i = 0; i < 8; ++i) engine.DeleteMeasure(engine.GetMeasures()->items.Last()->id);
        } else {
            engine.AddProposal(QStringLiteral("P%1").arg(step), QString());
        }
        ASSERT_TRUE(engine.UpdateFile());
        const QString measuresText = File()->FileMeasures().ValueOrDefault();
        const QString proposalsText = File()->FileProposals().ValueOrDefault();
        EXPECT_EQ(freshWrite(), std::make_pair(measuresText, proposalsText)) << step;
        // Every other step's texts stay held (a deep copy to compare with), the others
        // are left for the engine to write over.
        if (step % 2 == 0) continue;
        // Building a QString from pointer and size copies the characters, while the second member
        // shares its buffer with the file's text. Only the shared one would change if the engine
        // wrote into a buffer that somebody else still holds.
        held.emplace_back(QString(measuresText.constData(), measuresText.size()), measuresText);
        held.emplace_back(QString(proposalsText.constData(), proposalsText.size()), proposalsText);
    }
    // Compared after the last step, so that each held text has seen the later writes go by.
    for (const auto& [deep, shared] : held) EXPECT_EQ(shared, deep);
}

// A document whose stored text holds what the engine writes in another form (the
// server's: whole numbers without a fraction, members in another order) keeps that
// text, write after write, also on an engine bound anew; a change of its content
// stores the engine's text, and only for the document that changed.
TEST_F(MeasuresEngineBinding, AStoredTextInAnotherFormStaysUntilItsDocumentChanges) {
    const auto [sentMeasures, sentProposals] = ServerFormsOfAMeasureAndAProposal();
    // If the two forms were equal, keeping the stored text and replacing it could not be told
    // apart and the test would prove nothing.
    ASSERT_NE(sentMeasures, File()->FileMeasures().ValueOrDefault());
    ASSERT_NE(sentProposals, File()->FileProposals().ValueOrDefault());
    File()->SetFileMeasures(sentMeasures);
    File()->SetFileProposals(sentProposals);
    ASSERT_TRUE(engine.SetFile(File()));
    // The first write follows a read, the second follows a write that stored nothing new. Both
    // must recognise the content as unchanged.
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write);
        ASSERT_TRUE(engine.UpdateFile());
        EXPECT_EQ(File()->FileMeasures().ValueOrDefault(), sentMeasures);
        EXPECT_EQ(File()->FileProposals().ValueOrDefault(), sentProposals);
    }

    // Each change looks up its object when it is run. Every case binds the engine again, so a
    // pointer taken while the table is built would belong to an earlier reading.
    const struct {
        const char* what;
        std::function<void()> change;
        bool measuresChanged, proposalsChanged;
    } cases[] = {
        {"a measure's lifetime", [&] { engine.GetMeasure(QStringLiteral("m1"))->lifeTimeInYears = 20; }, true, false},
        {"a proposal's incentive",
         [&] { engine.GetProposal(QStringLiteral("p1"))->fundingSourceIncentivePercentage = 40; }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the server's texts, as the case before it left one of them
        // in the engine's form.
        File()->SetFileMeasures(sentMeasures);
        File()->SetFileProposals(sentProposals);
        ASSERT_TRUE(engine.SetFile(File()));
        c.change();
        ASSERT_TRUE(engine.UpdateFile());
        const QString measuresText = File()->FileMeasures().ValueOrDefault();
        const QString proposalsText = File()->FileProposals().ValueOrDefault();
        // Inequality is compared with the flag, so one line checks both directions: the changed
        // document must have a new text and the other must keep the one that was sent.
        EXPECT_EQ(measuresText != sentMeasures, c.measuresChanged);
        EXPECT_EQ(proposalsText != sentProposals, c.proposalsChanged);
        // What changed is stored as the engine writes it, and a write of the same
        // content again leaves it.
        TMeasuresEngine fresh;
        TIBF_File copy;
        copy.SetFileMeasures(measuresText);
        copy.SetFileProposals(proposalsText);
        ASSERT_TRUE(fresh.SetFile(&copy));
        // The stored text is read by a fresh engine and written out directly, without the rule
        // that keeps stored texts. The result matches only where the file already holds the
        // engine's own form, that is, for the document that changed.
        EXPECT_EQ(WriteMeasuresDocument(fresh.GetMeasures()) == measuresText, c.measuresChanged);
        EXPECT_EQ(WriteProposalsDocument(fresh.GetProposals()) == proposalsText, c.proposalsChanged);
        ASSERT_TRUE(engine.UpdateFile());
        EXPECT_EQ(File()->FileMeasures().ValueOrDefault(), measuresText);
        EXPECT_EQ(File()->FileProposals().ValueOrDefault(), proposalsText);
    }
}

// Whether the documents hold other content than the file stores, asked without
// writing: a text in the server's form, a text without the handling records reading
// supplies and no text at all hold the documents as read; any change of either
// document, or a document that did not read, is content to store.
TEST_F(MeasuresEngineBinding, TheDocumentsDifferFromTheStoredTextsOnlyWhenTheirContentDoes) {
    const auto [sentMeasures, sentProposals] = ServerFormsOfAMeasureAndAProposal();
    // Reading this text adds the default handling records, so writing the document would give a
    // longer text. The cases using it make sure that such additions alone do not count as a
    // change.
    const QString withoutHandling = QStringLiteral(R"({"items":[{"id":"m1","lifeTimeInYears":15}]})");
    const std::function<void()> nothing = [] {};
    // The change runs after the binding of its case and fetches the measure then, since each
    // binding replaces the objects.
    const std::function<void()> lifetime = [&] { engine.GetMeasure(QStringLiteral("m1"))->lifeTimeInYears = 20; };
    const std::function<void()> proposal = [&] { engine.AddProposal(QStringLiteral("P"), QString()); };
    // The last row differs without any change made. For the others the answer follows from whether
    // the change touches a document, whatever form the stored text has.
    const struct {
        const char* name;
        rtl::Nullable<QString> measures, proposals;
        std::function<void()> change;
        bool differs;
    } cases[] = {
        {"the server's form", sentMeasures, sentProposals, nothing, false},
        {"the server's form, a measure changed", sentMeasures, sentProposals, lifetime, true},
        {"the server's form, a proposal added", sentMeasures, sentProposals, proposal, true},
        {"no handling records", withoutHandling, rtl::Nullable<QString>(), nothing, false},
        {"no handling records, a measure changed", withoutHandling, rtl::Nullable<QString>(), lifetime, true},
        {"no documents", rtl::Nullable<QString>(), QStringLiteral("null"), nothing, false},
        {"no documents, a proposal added", rtl::Nullable<QString>(), QString(), proposal, true},
        {"measures that do not read", QStringLiteral("[]"), sentProposals, nothing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        File()->SetFileMeasures(c.measures);
        File()->SetFileProposals(c.proposals);
        // The result is not asserted, because the row with unreadable measures makes SetFile
        // answer false and must still reach the question below.
        engine.SetFile(File());
        c.change();
        EXPECT_EQ(engine.DocumentsDifferFromStored(), c.differs);
        // Asking writes nothing.
        EXPECT_EQ(File()->FileMeasures(), c.measures);
        EXPECT_EQ(File()->FileProposals(), c.proposals);
        // Stored, the documents are what the file holds.
        if (engine.UpdateFile()) {
            EXPECT_FALSE(engine.DocumentsDifferFromStored());
        }
    }
    // The stored text changed under a document still as read.
    File()->SetFileMeasures(withoutHandling);
    ASSERT_TRUE(engine.SetFile(File()));
    // The engine still holds m1 as it read it while the file now names m2. The answer is true, so
    // the comparison uses the file's present text and not one remembered from the binding.
    File()->SetFileMeasures(QStringLiteral(R"({"items":[{"id":"m2"}]})"));
    EXPECT_TRUE(engine.DocumentsDifferFromStored());
    // Without a file there is nothing to differ from, and the answer is false.
    EXPECT_FALSE(TMeasuresEngine().DocumentsDifferFromStored());
}

TEST_F(MeasuresEngineBinding, AnUnboundEngineAnswersNothingAndWritesNothing) {
    TMeasuresEngine unbound;
    // A real source measure is passed below, so the empty id that comes back is due to the absent
    // file and not to a missing argument.
    Measure source;
    EXPECT_EQ(unbound.GetMeasure(QStringLiteral("m1")), nullptr);
    EXPECT_EQ(unbound.GetProposals(), nullptr);
    EXPECT_TRUE(unbound.AddMeasure(&source, false).isEmpty());
    EXPECT_TRUE(unbound.AddProposal(QStringLiteral("t"), QString()).isEmpty());
    EXPECT_TRUE(unbound.GetCollectorMeasures().empty());
    EXPECT_EQ(unbound.GetRecommendedNoteCount(), 0);
    EXPECT_FALSE(unbound.UpdateFile());
    // Binding to no file is reported as a failure, with the same false that UpdateFile gives on an
    // unbound engine.
    EXPECT_FALSE(unbound.SetFile(nullptr));
}

// A text that is no JSON object: the engine says so, works on an empty document in
// its place, and writes neither document back.
TEST_F(MeasuresEngineBinding, AnUnreadableDocumentIsReportedAndNeverWrittenBack) {
    // In each row one text is unreadable and the other is empty, which alone would be a good
    // document. The readable one must not be written back either, so a file is never half updated.
    const struct {
        const char* name;
        QString measures;
        QString proposals;
        const char* logged;
    } cases[] = {
        {"measures an array", QStringLiteral("[]"), QString(), "the measures of file"},
        {"measures a number", QStringLiteral("42"), QString(), "the measures of file"},
        {"proposals cut off", QString(), QStringLiteral(R"({"items":[)"), "the proposals of file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so the counts of one below belong to this binding and
        // this write alone.
        log.Clear();
        File()->SetFileMeasures(c.measures);
        File()->SetFileProposals(c.proposals);
        EXPECT_FALSE(engine.SetFile(File()));
        EXPECT_FALSE(engine.IsFileRead());
        EXPECT_EQ(log.LinesWith(QString::fromLatin1(c.logged)).size(), 1);

        // The engine stays usable; what is done with it is not stored over the texts.
        EXPECT_EQ(engine.GetMeasures()->items.Count(), 0);
        // Adding works and returns an id, but the proposal lives on the substitute document only.
        // It is lost with the next binding, as the refused UpdateFile shows.
        EXPECT_FALSE(engine.AddProposal(QStringLiteral("P"), QString()).isEmpty());
        EXPECT_FALSE(engine.UpdateFile());
        EXPECT_EQ(File()->FileMeasures().ValueOrDefault(), c.measures);
        EXPECT_EQ(File()->FileProposals().ValueOrDefault(), c.proposals);
        // The refusal leaves a log line of its own, besides the one written when the text failed
        // to read.
        EXPECT_EQ(log.LinesWith(QStringLiteral("were not readable and are left as stored")).size(), 1);
    }
}

TEST_F(MeasuresEngineBinding, AnUnreadableConfigurationIsLoggedAndReadAsEmpty) {
    // A broken configuration is treated more mildly than a broken document: the binding succeeds,
    // the stage reads as 0 and a configuration item exists, so callers need not check it for null.
    File()->SetConfiguration(QStringLiteral("{oops"));
    EXPECT_TRUE(engine.SetFile(File()));
    EXPECT_EQ(engine.LastFileStageID(), 0);
    ASSERT_NE(engine.ConfigItem(), nullptr);
    EXPECT_EQ(log.LinesWith(QStringLiteral("the configuration of file")).size(), 1);

    builder.SetStage(3);
    // The same engine is bound again, so the stage must come from the new reading and replace the
    // empty configuration kept from the first one.
    EXPECT_TRUE(engine.SetFile(File()));
    EXPECT_EQ(engine.LastFileStageID(), 3);
    EXPECT_EQ(engine.ConfigItem()->stageID, 3);
}

// ---- measures --------------------------------------------------------------------------------

class MeasuresEngineMeasures : public MeasuresFixture {};

TEST_F(MeasuresEngineMeasures, AddMeasureCopiesWithFreshIdsAndKeepsTransformationIds) {
    Bind();
    // The template lives in a list of its own that the engine does not know. Its id can therefore
    // not be looked up, and AddMeasure works from the pointer it is given.
    TMeasures library;
    Measure* templ = NewMeasure(library, QStringLiteral("tpl"));
    templ->scopeMeasureIDs.Add(QStringLiteral("other"));
    NewTransformation(*templ, QStringLiteral("t1"), QStringLiteral("add"), QString(), {{kKitchen, 2}});
    // Two incentives, so that the copies can be checked for ids that differ from each other and
    // not just from the source.
    for (const char* id : {"i1", "i2"}) {
        auto* incentive = new ManualIncentive();
        incentive->id = QString::fromLatin1(id);
        incentive->amount = 50;
        templ->manualIncentives.Add(incentive);
    }
    auto* calculated = new CalculatedIncentive();
    calculated->id = QStringLiteral("c1");
    templ->calculatedIncentives.Add(calculated);

    // The flag decides the usage and also which link remembers the source: templateMeasureID for a
    // measure of the collection, collectorMeasureID for a clone in a proposal. The other link
    // stays empty.
    const struct {
        bool forProposal;
        const char* usage;
    } cases[] = {{false, "Collection"}, {true, "Proposal"}};
    for (const auto& c : cases) {
        const QString id = engine.AddMeasure(templ, c.forProposal);
        const Measure* copy = engine.GetMeasure(id);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(IsFreshID(id)) << id.toStdString();
        EXPECT_EQ(copy->usage, QString::fromLatin1(c.usage));
        EXPECT_EQ(copy->templateMeasureID, c.forProposal ? QString() : QStringLiteral("tpl"));
        EXPECT_EQ(copy->collectorMeasureID, c.forProposal ? QStringLiteral("tpl") : QString());
        ASSERT_EQ(copy->manualIncentives.Count(), 2);
        EXPECT_TRUE(IsFreshID(copy->manualIncentives[0]->id));
        EXPECT_NE(copy->manualIncentives[0]->id, copy->manualIncentives[1]->id);
        EXPECT_EQ(copy->manualIncentives[1]->amount, 50);
        EXPECT_TRUE(IsFreshID(copy->calculatedIncentives[0]->id));
        // The transformation keeps its id, while measure and incentives get new ones. Equalising
        // pairs the transformations of clone and collector by this id, and a fresh one would part
        // them.
        EXPECT_EQ(copy->transformations[0]->id, QStringLiteral("t1"));
        EXPECT_EQ(copy->transformations[0]->actionV1->targets[0]->count, 2);
        // Dependencies are carried over as texts even though no measure "other" exists here; they
        // are not checked or renamed on the way.
        EXPECT_EQ(copy->scopeMeasureIDs.Items(), std::vector<QString>{QStringLiteral("other")});
    }
    // The source is not changed.
    EXPECT_EQ(templ->id, QStringLiteral("tpl"));
    // Checked after two copies, because giving ids to a copy that shared its incentives with the
    // template would have changed them here.
    EXPECT_EQ(templ->manualIncentives[0]->id, QStringLiteral("i1"));
    EXPECT_TRUE(templ->usage.isEmpty());
}

TEST_F(MeasuresEngineMeasures, DeleteMeasureComparesExactlyAndCleansTheReferences) {
    NewMeasure(measures, QStringLiteral("mA"));
    // mA is referred to from a measure's dependencies and from a proposal, the two places that
    // deleting has to clean.
    NewMeasure(measures, QStringLiteral("mB"))->scopeMeasureIDs.Add(QStringLiteral("mA"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("mA"), QStringLiteral("mB")});
    Bind();

    engine.DeleteMeasure(QStringLiteral("MA"));  // another case deletes nothing ...
    EXPECT_EQ(engine.GetMeasures()->items.Count(), 2);
    EXPECT_EQ(engine.GetProposal(QStringLiteral("p1"))->measureIDs.Count(), 2);
    EXPECT_NE(engine.GetMeasure(QStringLiteral("MA")), nullptr);  // ... while the look-up finds it
    engine.DeleteMeasure(QStringLiteral("nothing"));
    // Neither of the deletions that found nothing may touch a reference, even though "MA" would
    // match mA in a comparison ignoring case.
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("mB"))->scopeMeasureIDs.Count(), 1);

    engine.DeleteMeasure(QStringLiteral("mA"));
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("mA")), nullptr);
    // The dependency goes along with the measure. Left in place it would name a missing measure,
    // or later attach itself to another one with the same id.
    EXPECT_TRUE(engine.GetMeasure(QStringLiteral("mB"))->scopeMeasureIDs.IsEmpty());
    EXPECT_EQ(engine.GetProposal(QStringLiteral("p1"))->measureIDs.Items(), std::vector<QString>{QStringLiteral("mB")});
}

// The look-up by id ignoring case answers the first measure in list order, as a walk
// of the list would, through additions, deletions and a list grown past the first
// table size; a list changed behind the engine is followed as well.
TEST_F(MeasuresEngineMeasures, LookUpFollowsTheListThroughEveryChange) {
    // Two ids that are equal when case is ignored. The one added first must win every look-up
    // until it is deleted.
    NewMeasure(measures, QStringLiteral("dup"));
    NewMeasure(measures, QStringLiteral("DUP"));
    for (int i = 0; i < 300; ++i) NewMeasure(measures, QStringLiteral("m%1").arg(i));
    Bind();
    // Reads the engine's list anew on each call, so the expected answer always reflects the latest
    // change.
    const auto walk = [&](const QString& id) -> Measure* {
        for (Measure* m : engine.GetMeasures()->items)
            if (m && rtl::SameText(m->id, id)) return m;
        return nullptr;
    };
    // The ids asked for cover the pair, the first, a middle and the last of the numbered measures,
    // and one that does not exist, in mixed letter case.
    const auto expectAsTheWalk = [&](const char* step) {
        for (const QString& id : {QStringLiteral("dup"), QStringLiteral("Dup"), QStringLiteral("m0"),
                                  QStringLiteral("M150"), QStringLiteral("m299"), QStringLiteral("none")})
            EXPECT_EQ(engine.GetMeasure(id), walk(id)) << step << " " << id.toStdString();
    };
    Measure* lower = engine.GetMeasures()->items[0];
    Measure* upper = engine.GetMeasures()->items[1];
    // The second measure has exactly this id, yet the first one is returned: position in the list
    // counts, not the better match in case.
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("DUP")), lower);
    expectAsTheWalk("bound");

    engine.DeleteMeasure(QStringLiteral("dup"));
    // The index must promote the second holder of the id; dropping the entry together with the
    // deleted measure would lose it.
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("dup")), upper);
    expectAsTheWalk("first of two deleted");

    std::vector<QString> added;
    for (int i = 0; i < 300; ++i) added.push_back(engine.AddMeasure(upper, false));
    // From 301 measures the list grows to 601, then loses 150 numbered ones here and 100 of the
    // added ones on the next line, leaving 351. Entries thus vanish from the middle of the index
    // and not only from its end.
    for (int i = 0; i < 300; i += 2) engine.DeleteMeasure(QStringLiteral("m%1").arg(i));
    for (size_t i = 0; i < added.size(); i += 3) engine.DeleteMeasure(added[i]);
    expectAsTheWalk("added and deleted");
    // Goes over deleted and remaining ids alike. For a deleted one the walk gives null, and so
    // must the look-up.
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(engine.GetMeasure(added[i].toLower()), walk(added[i])) << i;
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("m2")), nullptr);
    EXPECT_NE(engine.GetMeasure(QStringLiteral("m3")), nullptr);

    // Added straight to the list, so the engine is not told and has to notice on the next look-up.
    NewMeasure(*engine.GetMeasures(), QStringLiteral("late"));
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("LATE")), engine.GetMeasures()->items.Last());
    // Extract takes the measure out without destroying it, which is why it is deleted here. An
    // index still trusting its old entry would return a dangling pointer on the next line.
    delete engine.GetMeasures()->items.Extract(upper);
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("dup")), nullptr);
}

TEST_F(MeasuresEngineMeasures, CollectorMeasuresByUsage) {
    NewMeasure(measures, QStringLiteral("empty"));
    NewMeasure(measures, QStringLiteral("collection"), QStringLiteral("Collection"));
    NewMeasure(measures, QStringLiteral("lower"), QStringLiteral("collection"));
    NewMeasure(measures, QStringLiteral("clone"), QStringLiteral("Proposal"), QStringLiteral("empty"));
    Bind();
    // A measure without a usage counts as a collector just as one marked "Collection" does. The
    // usage is compared with its case, so "collection" does not qualify, and neither does a clone.
    EXPECT_EQ(IDs(engine.GetCollectorMeasures()),
              (std::vector<QString>{QStringLiteral("empty"), QStringLiteral("collection")}));
}

TEST_F(MeasuresEngineMeasures, DependenciesComeFirstAndEachMeasureOnce) {
    // A depends on B and C, B on C; D on nothing. X names a measure that is not there.
    NewMeasure(measures, QStringLiteral("A"))->scopeMeasureIDs = meta::TList<QString>{
        QStringLiteral("b"), QStringLiteral("X"), QStringLiteral("C")};
    NewMeasure(measures, QStringLiteral("B"))->scopeMeasureIDs.Add(QStringLiteral("C"));
    NewMeasure(measures, QStringLiteral("C"));
    NewMeasure(measures, QStringLiteral("D"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")});
    NewProposal(proposals, QStringLiteral("p2"), {QStringLiteral("D"), QStringLiteral("B")});
    Bind();
    const auto list = [](std::initializer_list<const char*> ids) {
        std::vector<QString> result;
        for (const char* id : ids) result.push_back(QString::fromLatin1(id));
        return result;
    };
    // Starting at A, its first dependency B pulls in C, so C and B come out; X is skipped, C is
    // already done and A closes the list.
    EXPECT_EQ(IDs(engine.GetMeasureDependencyList(QStringLiteral("a"))), list({"C", "B", "A"}));
    EXPECT_EQ(IDs(engine.GetMeasuresForProposal(QStringLiteral("P1"))), list({"C", "B", "A", "D"}));
    // The order of the proposal is kept wherever dependencies allow it: D stays in front, and C
    // moves only just before B, which needs it.
    EXPECT_EQ(IDs(engine.GetMeasuresForProposal(QStringLiteral("p2"))), list({"D", "C", "B"}));
    EXPECT_TRUE(engine.GetMeasuresForProposal(QStringLiteral("none")).empty());
    // A dependency without a measure is an ordinary state and leaves no line in the log, unlike a
    // cycle.
    EXPECT_TRUE(log.Lines().isEmpty());
}

// A proposal longer than the look-ahead of the batched look-ups: ids of several
// lengths named in another case, pairs of ids that differ only in case (the first
// one counts), ids of no measure, a measure listed twice, and an id changed in
// place after binding; the order is what a walk of the list would give.
TEST_F(MeasuresEngineMeasures, ALongProposalIsOrderedAsAWalkOfTheListOrdersIt) {
    // Every third id is a long GUID text, the others are short and padded with the letter a: 1
    // gives "ma1", 2 gives "maa2" and 10 gives "m10". The lengths vary, and each id has letters
    // whose case can be changed.
    const auto idOf = [](int i) {
        return i % 3 == 0 ? QStringLiteral("{6f9619ff-8b86-d011-b42d-%1}").arg(i, 12, 10, QLatin1Char('0'))
                          : QStringLiteral("m%1").arg(i, i % 3 + 1, 10, QLatin1Char('a'));
    };
    // Odd numbers turn the id into capitals, so references and list entries often differ from the
    // stored id in case.
    const auto otherCase = [](const QString& id, int i) { return i % 2 ? id.toUpper() : id; };
    const int count = 240;
    QStringList listed;
    for (int i = 0; i < count; ++i) {
        // The dependencies are i/2, i-7 and i/3-1 where these exist: measure 10 depends on 5, 3
        // and 2, measure 1 on 0 alone.
        Measure* m = NewMeasure(measures, idOf(i));
        // Dependencies on measures before it only: no cycle.
        for (int j : {i / 2, i - 7, i / 3 - 1})
            if (j >= 0 && j < i) m->scopeMeasureIDs.Add(otherCase(idOf(j), i + j));
        if (i % 11 == 0) m->scopeMeasureIDs.Add(QStringLiteral("missing-%1").arg(i));
        if (i % 5 == 0) NewMeasure(measures, idOf(i).toUpper());  // found second, never first
        // The proposal lists the measures from the last to the first. Dependents therefore come
        // before what they depend on, and the walk has to reorder nearly everything.
        listed << otherCase(idOf(count - 1 - i), i);
        // Every thirteenth step also lists an id without a measure and repeats a measure in the
        // opposite letter case, which must not make it appear twice.
        if (i % 13 == 0) listed << QStringLiteral("none-%1").arg(i) << otherCase(idOf(i), i + 1);
    }
    NewProposal(proposals, QStringLiteral("long"), listed);
    Bind();

    const auto walk = [&](const QString& id) -> Measure* {
        for (Measure* m : engine.GetMeasures()->items)
            if (m && rtl::SameText(m->id, id)) return m;
        return nullptr;
    };
    const auto expectedOrder = [&] { return WalkOfTheList(*engine.GetMeasures(), listed); };
    // Whole vectors of pointers are compared, so a twin that differs only in case would be noticed
    // even where its id looks alike.
    EXPECT_EQ(engine.GetMeasuresForProposal(QStringLiteral("LONG")), expectedOrder());

    // Renamed in place: the measure is found by its new id only.
    Measure* renamed = walk(idOf(120));
    renamed->id = QStringLiteral("renamed");
    // The expected order reads this list through a reference, so the new entry has to go both here
    // and into the engine's proposal.
    listed << QStringLiteral("RENAMED");
    engine.GetProposal(QStringLiteral("long"))->measureIDs.Add(QStringLiteral("RENAMED"));
    EXPECT_EQ(engine.GetMeasuresForProposal(QStringLiteral("long")), expectedOrder());
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("Renamed")), renamed);
    EXPECT_TRUE(log.Lines().isEmpty());
}

// Measures deleted and added through the engine leave their look-ups numbered apart
// from the list, so that an index built again numbers them otherwise; a measure
// renamed in place, reached only as a dependency, has the index built again in the
// middle of a walk. Each walk, and each one after it, is the walk of the list.
TEST_F(MeasuresEngineMeasures, WalksFollowTheListWhileTheIndexIsBuiltAgain) {
    const int count = 60;
    // These stand in front of the others and are deleted after binding. Every later measure then
    // moves up four places in the list, away from the position it had when the look-ups were first
    // built.
    for (int i = 0; i < 4; ++i) NewMeasure(measures, QStringLiteral("spare%1").arg(i));
    QStringList listed;
    for (int i = 0; i < count; ++i) {
        Measure* m = NewMeasure(measures, QStringLiteral("m%1").arg(i));
        // Each measure depends on the one before it and on the one at half its number, so m9 needs
        // m8 and m4. Measures 1 and 2 name the same dependency twice, which must not double it.
        for (int j : {i - 1, i / 2})
            if (j >= 0 && j < i) m->scopeMeasureIDs.Add(QStringLiteral("M%1").arg(j));
        // Only m3, m7 and so on up to m59 are listed. The others enter the walk as dependencies,
        // which is what lets a stale id be met in the middle of it.
        if (i % 4 == 3) listed << QStringLiteral("m%1").arg(i);
    }
    NewProposal(proposals, QStringLiteral("p"), listed);
    Bind();
    for (int i = 0; i < 4; ++i) engine.DeleteMeasure(QStringLiteral("spare%1").arg(i));
    // The copy of m1 takes over its dependencies and is appended at the end, so it is a listed
    // measure whose number in the index comes after the deletions.
    const QString added = engine.AddMeasure(engine.GetMeasure(QStringLiteral("m1")), false);
    listed << added;
    engine.AddMeasureToProposal(QStringLiteral("p"), added);
    EXPECT_EQ(IDs(engine.GetMeasuresForProposal(QStringLiteral("p"))),
              IDs(WalkOfTheList(*engine.GetMeasures(), listed)));

    // m4 is nobody's listed measure: its old id is met among the dependencies only.
    Measure* renamed = engine.GetMeasure(QStringLiteral("m4"));
    // m5, m8 and m9 still name the old id and now find nothing there, as the id is changed without
    // telling the engine.
    renamed->id = QStringLiteral("renamed");
    // m58 is reached through the listed m59, so the renamed measure comes back into the walk late
    // and under its new id.
    engine.GetMeasure(QStringLiteral("m58"))->scopeMeasureIDs.Add(QStringLiteral("RENAMED"));
    ExpectTwoWalksAsTheList(engine, QStringLiteral("p"), listed, QStringLiteral("m9"));
    EXPECT_TRUE(log.Lines().isEmpty());
}

// A walk repeated on an unchanged file takes the answers noted for each dependency
// list; each change made after two walks, through the engine or behind it, gives the
// next walk and the look-ups after it what a walk of the list gives.
TEST_F(MeasuresEngineMeasures, RepeatedWalksFollowEveryChangeMadeBetweenThem) {
    struct Case {
        const char* name;
        std::function<void(TMeasuresEngine&)> change;
    };
    // Looks the measure up in the engine at the time of the change, as each case binds the engine
    // to new objects.
    const auto measureOf = [](TMeasuresEngine& e, const char* id) { return e.GetMeasure(QString::fromLatin1(id)); };
    // The changes include some that leave the length of a list or the object itself as it was,
    // such as one letter replaced inside an id or one dependency set in place. Noticing only
    // additions and removals would not be enough to keep the noted answers right.
    const std::vector<Case> cases = {
        {"an id renamed", [&](TMeasuresEngine& e) { measureOf(e, "c")->id = QStringLiteral("renamed"); }},
        {"a letter of an id changed in place",
         [&](TMeasuresEngine& e) { measureOf(e, "c")->id[0] = QLatin1Char('z'); }},
        {"a dependency replaced",
         [&](TMeasuresEngine& e) { measureOf(e, "a")->scopeMeasureIDs.SetItem(1, QStringLiteral("D")); }},
        {"a dependency appended",
         [&](TMeasuresEngine& e) { measureOf(e, "d")->scopeMeasureIDs.Add(QStringLiteral("C")); }},
        {"a dependency taken out", [&](TMeasuresEngine& e) { measureOf(e, "b")->scopeMeasureIDs.Delete(0); }},
        {"a list assigned the same texts in another order",
         [&](TMeasuresEngine& e) {
             meta::TList<QString>& list = measureOf(e, "a")->scopeMeasureIDs;
             // The braces copy both texts before the assignment replaces the list they come from.
             // The order of the walk stays c, b, a, because b itself needs c.
             list = meta::TList<QString>{list[1], list[0]};
         }},
        {"a missing measure added behind the engine",
         [&](TMeasuresEngine& e) { NewMeasure(*e.GetMeasures(), QStringLiteral("X")); }},
        {"a dependency's measure taken out behind the engine",
         [&](TMeasuresEngine& e) { delete e.GetMeasures()->items.Extract(measureOf(e, "c")); }},
        {"the first of two ids that differ in case deleted",
         [&](TMeasuresEngine& e) { e.DeleteMeasure(QStringLiteral("e")); }},
    };
    const QStringList listed{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("f")};
    // Holds the old and the new names that the changes bring about, so that each case asks for an
    // id that has just appeared, vanished or changed its owner.
    const QStringList looked{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("z"),
                             QStringLiteral("renamed"), QStringLiteral("x"), QStringLiteral("E")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's lists are emptied so that every case starts from the same seven measures,
        // whatever the one before it did.
        measures.items.Clear();
        proposals.items.Clear();
        // a -> b, c; b -> c; d -> a missing x; f -> E, the second of e and E.
        NewMeasure(measures, QStringLiteral("a"))->scopeMeasureIDs = meta::TList<QString>{QStringLiteral("B"),
                                                                                           QStringLiteral("c")};
        NewMeasure(measures, QStringLiteral("b"))->scopeMeasureIDs.Add(QStringLiteral("C"));
        NewMeasure(measures, QStringLiteral("c"));
        NewMeasure(measures, QStringLiteral("d"))->scopeMeasureIDs.Add(QStringLiteral("x"));
        NewMeasure(measures, QStringLiteral("e"));
        NewMeasure(measures, QStringLiteral("E"));
        NewMeasure(measures, QStringLiteral("f"))->scopeMeasureIDs.Add(QStringLiteral("E"));
        NewProposal(proposals, QStringLiteral("p"), listed);
        Bind();
        // Two walks before the change, so that the engine has had the chance to note its answers
        // and to use them once. With none noted, the change could not expose a stale one.
        for (int walk = 0; walk < 2; ++walk)
            ASSERT_EQ(engine.GetMeasuresForProposal(QStringLiteral("p")), WalkOfTheList(*engine.GetMeasures(), listed));

        c.change(engine);
        ExpectTwoWalksAsTheList(engine, QStringLiteral("p"), listed, QStringLiteral("a"));
        for (const QString& id : looked) {
            // A walk puts dependencies first, so the measure asked for is the last entry. An empty
            // walk means that no measure has the id.
            const std::vector<Measure*> walked = WalkOfTheList(*engine.GetMeasures(), {id});
            EXPECT_EQ(engine.GetMeasure(id), walked.empty() ? nullptr : walked.back()) << id.toStdString();
        }
    }
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(MeasuresEngineMeasures, ACycleOfDependenciesIsCutAndLoggedOnce) {
    // A -> B -> C -> A, and C -> C.
    NewMeasure(measures, QStringLiteral("A"))->scopeMeasureIDs.Add(QStringLiteral("B"));
    NewMeasure(measures, QStringLiteral("B"))->scopeMeasureIDs.Add(QStringLiteral("C"));
    NewMeasure(measures, QStringLiteral("C"))->scopeMeasureIDs = meta::TList<QString>{QStringLiteral("A"),
                                                                                       QStringLiteral("C")};
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("B"), QStringLiteral("A")});
    Bind();
    // From A the walk goes through B to C, where both A and C itself are still open; these two
    // links are cut and the measures close in the order C, B, A. The walk logs one line although
    // it cuts twice.
    EXPECT_EQ(IDs(engine.GetMeasureDependencyList(QStringLiteral("A"))),
              (std::vector<QString>{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(log.LinesWith(QStringLiteral("closes a cycle")).size(), 1);
    // The same cycle entered at B is cut at another link: A is reached last and closes first. The
    // result thus depends on where the walk starts, and this second walk logs its own line, making
    // two.
    EXPECT_EQ(IDs(engine.GetMeasuresForProposal(QStringLiteral("p1"))),
              (std::vector<QString>{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
    EXPECT_EQ(log.LinesWith(QStringLiteral("closes a cycle")).size(), 2);
}

TEST_F(MeasuresEngineMeasures, RecommendationNotesCountFromSixteenCharacters) {
    const QString note15 = QStringLiteral("fifteen chars..");
    const QString note16 = QStringLiteral("sixteen chars...");
    // The lengths decide the outcome, so the shorter text is checked here in case somebody rewords
    // it.
    ASSERT_EQ(note15.size(), 15);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    NewTransformation(*m, QStringLiteral("t15"), QStringLiteral("add"), QString(), {{kKitchen}})->actionV1->note = note15;
    TransformationV1* t16 = NewTransformation(*m, QStringLiteral("t16"), QStringLiteral("exchange"), QStringLiteral("h"),
                                              {{kKitchen}});
    t16->actionV1->note = note16;
    t16->actionV1->jsonObject = ItemText(QStringLiteral("LED Panel"));
    // The Kitchen target is deleted and the Hall target is not. This transformation is left out of
    // the count below but still appears in the list.
    NewTransformation(*m, QStringLiteral("tDel"), QStringLiteral("add"), QString(),
                      {{kKitchen, 1, true}, {kHall}})->actionV1->note = note16;
    NewTransformation(*m, QStringLiteral("tNoTarget"), QStringLiteral("add"))->actionV1->note = note16;
    NewTransformation(*m, QStringLiteral("tRemove"), QStringLiteral("remove"), QStringLiteral("h"),
                      {{kKitchen}})->actionV1->note = note16;
    // The clone carries a long note of its own under the same transformation id. Notes are taken
    // from collector measures, so it adds neither to the count nor to the list.
    Measure* clone = NewMeasure(measures, QStringLiteral("clone"), QStringLiteral("Proposal"), QStringLiteral("m1"));
    NewTransformation(*clone, QStringLiteral("t16"), QStringLiteral("add"), QString(), {{kKitchen}})->actionV1->note =
        note16;
    Bind();

    // The count is stricter than the list that follows. The short note, the deleted target and the
    // missing target each keep a transformation from being counted, yet all three are listed; the
    // removal is in neither.
    EXPECT_EQ(engine.GetRecommendedNoteCount(), 1);  // t16 only
    const std::vector<TRecommendedNoteInfo> notes = engine.GetRecommendedNotes();
    std::vector<QString> listed;
    for (const TRecommendedNoteInfo& info : notes) listed.push_back(info.transformationID);
    EXPECT_EQ(listed, (std::vector<QString>{QStringLiteral("t15"), QStringLiteral("t16"), QStringLiteral("tDel"),
                                            QStringLiteral("tNoTarget")}));
    EXPECT_EQ(notes[1].measureID, QStringLiteral("m1"));
    EXPECT_EQ(notes[1].note, note16);
    // The name is read from the item text stored with the action. Where no such text was set, as
    // for the first note, it is empty.
    EXPECT_EQ(notes[1].recommendedItemName, QStringLiteral("LED Panel"));
    EXPECT_TRUE(notes[0].recommendedItemName.isEmpty());
}

TEST_F(MeasuresEngineMeasures, IncentiveAndItemLookups) {
    Measure* m1 = NewMeasure(measures, QStringLiteral("m1"));
    // The target is deleted, so finding this transformation by its hash shows that deleted targets
    // do not hide it.
    NewTransformation(*m1, QStringLiteral("t1"), QStringLiteral("remove"), QStringLiteral("hashX"), {{kKitchen, 1, true}});
    Measure* m2 = NewMeasure(measures, QStringLiteral("m2"));
    NewTransformation(*m2, QStringLiteral("t2"), QStringLiteral("exchange"), QStringLiteral("hashX"));
    auto* shared = new CalculatedIncentive();
    shared->id = QStringLiteral("inc");
    m1->calculatedIncentives.Add(shared);
    auto* manual = new ManualIncentive();
    manual->id = QStringLiteral("inc");
    m2->manualIncentives.Add(manual);
    Bind();

    // Manual incentives are searched first, in all measures.
    EXPECT_EQ(engine.FindMeasureForIncentive(QStringLiteral("inc"))->id, QStringLiteral("m2"));
    EXPECT_EQ(engine.FindMeasureForIncentive(QStringLiteral("INC")), nullptr);

    QString transformationID;
    // The measure's id is given in another case and is found; the hash two lines on is given in
    // another case and is not. The two arguments follow different rules.
    EXPECT_TRUE(engine.TryGetTransformationForAreaItem(QStringLiteral("M1"), QStringLiteral("hashX"), transformationID));
    EXPECT_EQ(transformationID, QStringLiteral("t1"));  // deleted ones included
    EXPECT_FALSE(engine.TryGetTransformationForAreaItem(QStringLiteral("m1"), QStringLiteral("HASHX"), transformationID));
    QString measureID;
    int count = 0;
    // The measure returned is the first in the list with this hash, while the count takes in m1
    // and m2 together. A count above one thus tells the caller that the answer is not the sole
    // candidate.
    EXPECT_TRUE(engine.TryGetMeasureForAreaItem(QStringLiteral("hashX"), measureID, count));
    EXPECT_EQ(measureID, QStringLiteral("m1"));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(engine.TryGetMeasureForAreaItem(QStringLiteral("none"), measureID, count));
    // A search without a result sets the count back to 0, so the 2 of the call before does not
    // linger.
    EXPECT_EQ(count, 0);
}

// ---- proposals -------------------------------------------------------------------------------

class MeasuresEngineProposals : public MeasuresFixture {};

TEST_F(MeasuresEngineProposals, AddProposalClonesEveryCollectorInOrder) {
    // The clock is fixed to a local time seven hours behind UTC and stays in force while
    // clockScope lives, so the time stamp below can be compared as text.
    rtl::FakeClock clock(rtl::EncodeDateTime(2024, 3, 1, 9, 5, 3, 7), -7.0);
    rtl::ClockScope clockScope(clock);
    for (const char* id : {"c1", "c2", "c3"}) NewMeasure(measures, QString::fromLatin1(id));
    // This one is a clone already. If AddProposal took it for a collector, the new proposal would
    // get a fourth measure.
    NewMeasure(measures, QStringLiteral("old clone"), QStringLiteral("Proposal"), QStringLiteral("c1"));
    Bind();

    const QString id = engine.AddProposal(QStringLiteral("Lighting"), QStringLiteral("Assumed 10 h"));
    const Proposal* proposal = engine.GetProposal(id);
    ASSERT_NE(proposal, nullptr);
    EXPECT_TRUE(IsFreshID(id));
    EXPECT_EQ(proposal->title, QStringLiteral("Lighting"));
    EXPECT_EQ(proposal->assumptions, QStringLiteral("Assumed 10 h"));
    // The time is the local one, 9:05, and the offset of seven hours is not applied in spite of
    // the closing Z.
    EXPECT_EQ(proposal->lastChanged, QStringLiteral("2024-03-01T09:05:03.007Z"));
    EXPECT_EQ(proposal->lastChangedUserOID, kUserID);
    ASSERT_EQ(proposal->measureIDs.Count(), 3);
    const QStringList collectors{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};
    for (int i = 0; i < 3; ++i) {
        const Measure* clone = engine.GetMeasure(proposal->measureIDs[i]);
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(IsFreshID(clone->id));
        EXPECT_EQ(clone->usage, QStringLiteral("Proposal"));
        // Each clone remembers the collector it was made from, and the clones are listed in the
        // order of the collectors in the file.
        EXPECT_EQ(clone->collectorMeasureID, collectors[i]);
    }
    // Three collectors and the old clone were there before, and three new clones make seven. The
    // clones are stored among the file's measures and not inside the proposal.
    EXPECT_EQ(engine.GetMeasures()->items.Count(), 7);
    EXPECT_TRUE(engine.CheckProposalOnlyContainsProposalMeasures(id));
}

TEST_F(MeasuresEngineProposals, UpdateLastChangedWritesTheLocalClockWithZ) {
    NewProposal(proposals, QStringLiteral("p1"), {});
    Bind();
    // Three offsets, and the same text is expected for each: a change that began to convert to UTC
    // would show at -7 and 5.5 but not at 0.
    for (double offset : {-7.0, 0.0, 5.5}) {
        rtl::FakeClock clock(rtl::EncodeDateTime(2024, 3, 1, 9, 5, 3, 7), offset);
        rtl::ClockScope clockScope(clock);
        engine.UpdateLastChanged(QStringLiteral("P1"));
        EXPECT_EQ(engine.GetProposal(QStringLiteral("p1"))->lastChanged, QStringLiteral("2024-03-01T09:05:03.007Z"));
    }
    // The user comes from the settings. Without them the field is emptied and does not keep the id
    // written by the updates before.
    app.settings = nullptr;  // no settings row: no user
    engine.UpdateLastChanged(QStringLiteral("p1"));
    EXPECT_TRUE(engine.GetProposal(QStringLiteral("p1"))->lastChangedUserOID.isEmpty());
}

TEST_F(MeasuresEngineProposals, DeleteProposalTakesItsClonesAlong) {
    NewMeasure(measures, QStringLiteral("c1"));
    NewMeasure(measures, QStringLiteral("c2"));
    Bind();
    const QString first = engine.AddProposal(QStringLiteral("first"), QString());
    const QString second = engine.AddProposal(QStringLiteral("second"), QString());
    // The ids are copied before the deletion, so that the clones which must survive are known
    // independently of it.
    const std::vector<QString> secondClones = engine.GetProposal(second)->measureIDs.Items();

    engine.DeleteProposal(first.toLower());  // compared exactly: nothing
    EXPECT_EQ(engine.GetProposals()->items.Count(), 2);
    engine.DeleteProposal(first);
    ASSERT_EQ(engine.GetProposals()->items.Count(), 1);
    EXPECT_EQ(engine.GetProposals()->items[0]->id, second);
    std::vector<QString> left;
    for (const Measure* m : engine.GetMeasures()->items) left.push_back(m->id);
    std::vector<QString> expected{QStringLiteral("c1"), QStringLiteral("c2")};
    expected.insert(expected.end(), secondClones.begin(), secondClones.end());
    // The two collectors and the two clones of the second proposal remain out of six measures, in
    // their old order. Only clones listed by the deleted proposal go with it.
    EXPECT_EQ(left, expected);
}

TEST_F(MeasuresEngineProposals, ProposalsWithOtherThanCloneMeasures) {
    NewMeasure(measures, QStringLiteral("c1"));
    // k1 is itself a clone but depends on the collector c1. The proposal lists nothing except the
    // clone, so the check has to look through the dependencies to answer false.
    NewMeasure(measures, QStringLiteral("k1"), QStringLiteral("Proposal"), QStringLiteral("c1"))
        ->scopeMeasureIDs.Add(QStringLiteral("c1"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("k1")});
    NewProposal(proposals, QStringLiteral("empty"), {});
    Bind();
    EXPECT_FALSE(engine.CheckProposalOnlyContainsProposalMeasures(QStringLiteral("p1")));  // c1 comes in as dependency
    EXPECT_TRUE(engine.CheckProposalOnlyContainsProposalMeasures(QStringLiteral("empty")));
    // With no measures to object to, an empty proposal passes, and one that does not exist passes
    // as well. True is therefore no sign that the proposal is there.
    EXPECT_TRUE(engine.CheckProposalOnlyContainsProposalMeasures(QStringLiteral("none")));

    engine.AddMeasureToProposal(QStringLiteral("EMPTY"), QStringLiteral("k1"));
    engine.AddMeasureToProposal(QStringLiteral("empty"), QStringLiteral("k1"));  // listed twice: no check
    engine.AddMeasureToProposal(QStringLiteral("empty"), QStringLiteral("none"));
    // Four calls would be needed for more: of the three made, two append k1 and the third is
    // dropped, because no measure has its id.
    EXPECT_EQ(engine.GetProposal(QStringLiteral("empty"))->measureIDs.Count(), 2);
    engine.AddCollectorMeasureClonesToProposal(QStringLiteral("none"));  // no proposal: no clones either
    // Had the clones been made before looking for the proposal, c1 would have left one behind that
    // no proposal lists.
    EXPECT_EQ(engine.GetMeasures()->items.Count(), 2);
}

// The identifier rules: which operations find their proposal, item or incentive
// when the id is given in other letter case.
TEST_F(MeasuresEngineProposals, IdentifierRulesExactAndIgnoringCase) {
    NewProposal(proposals, QStringLiteral("Prop"), {QStringLiteral("Meas")});
    Measure* m = NewMeasure(measures, QStringLiteral("Meas"));
    Bind();
    Proposal* p = engine.GetProposal(QStringLiteral("Prop"));
    const QString costID = engine.AddAddtionalProposalItem(QStringLiteral("Prop"))->id;
    const QString incentiveID = engine.AddAdditionalProposalIncentive(QStringLiteral("Prop"))->id;
    // From here on m means the engine's measure. The one created above belongs to the fixture's
    // list, and changes to it would not reach the bound engine.
    m = engine.GetMeasure(QStringLiteral("Meas"));
    const QString manualID = engine.AddMeasureIncentive(QStringLiteral("Meas"))->id;
    auto* calculated = new CalculatedIncentive();
    calculated->id = QStringLiteral("Calc");
    m->calculatedIncentives.Add(calculated);
    ASSERT_TRUE(IsFreshID(costID) && IsFreshID(incentiveID) && IsFreshID(manualID));

    const QString lower = costID.toLower();
    // Every row asks with an id in another case or with the exact one, and states whether
    // something must be found. The rows run in order on the same objects, and an adding call that
    // succeeds leaves its new entry behind.
    const struct {
        const char* name;
        std::function<bool()> found;
        bool expected;
    } cases[] = {
        {"GetProposal ignores case", [&] { return engine.GetProposal(QStringLiteral("PROP")) == p; }, true},
        {"GetMeasure ignores case", [&] { return engine.GetMeasure(QStringLiteral("meas")) == m; }, true},
        {"AddAddtionalProposalItem: proposal exactly",
         [&] { return engine.AddAddtionalProposalItem(QStringLiteral("prop")) != nullptr; }, false},
        {"AddAdditionalProposalIncentive: proposal exactly",
         [&] { return engine.AddAdditionalProposalIncentive(QStringLiteral("PROP")) != nullptr; }, false},
        {"GetAddtionalProposalItem: proposal ignoring case",
         [&] { return engine.GetAddtionalProposalItem(QStringLiteral("prop"), costID) != nullptr; }, true},
        {"GetAddtionalProposalItem: item exactly",
         [&] { return engine.GetAddtionalProposalItem(QStringLiteral("Prop"), lower) != nullptr; }, false},
        {"GetAdditionalProposalIncentive: proposal ignoring case",
         [&] { return engine.GetAdditionalProposalIncentive(QStringLiteral("PROP"), incentiveID) != nullptr; }, true},
        {"GetAdditionalProposalIncentive: incentive exactly",
         [&] {
             return engine.GetAdditionalProposalIncentive(QStringLiteral("Prop"), incentiveID.toLower()) != nullptr;
         },
         false},
        {"AddMeasureIncentive: measure ignoring case",
         [&] { return engine.AddMeasureIncentive(QStringLiteral("MEAS")) != nullptr; }, true},
        {"GetMeasureIncentiveManual: both ignoring case",
         [&] { return engine.GetMeasureIncentiveManual(QStringLiteral("meas"), manualID.toLower()) != nullptr; }, true},
        {"GetMeasureIncentiveCalculated: both ignoring case",
         [&] { return engine.GetMeasureIncentiveCalculated(QStringLiteral("MEAS"), QStringLiteral("calc")) != nullptr; },
         true},
    };
    // A failed adding call must also add nothing, which the counts checked after the deletions
    // rely on.
    for (const auto& c : cases) EXPECT_EQ(c.found(), c.expected) << c.name;

    // Deleting: the proposal or measure ignoring case, the item or incentive exactly.
    engine.DeleteAddtionalProposalItem(QStringLiteral("PROP"), lower);
    // The proposal is found in any case, but the cost item is given in small letters and stays.
    // Deleting is stricter than it looks from the first argument.
    EXPECT_EQ(p->additionalCosts.Count(), 1);
    engine.DeleteAddtionalProposalItem(QStringLiteral("PROP"), costID);
    EXPECT_EQ(p->additionalCosts.Count(), 0);
    engine.DeleteAdditionalProposalIncentive(QStringLiteral("prop"), incentiveID);
    EXPECT_EQ(p->additionalProposalIncentives.Count(), 0);
    engine.DeleteMeasureIncentive(QStringLiteral("meas"), QStringLiteral("calc"));
    // GetMeasureIncentiveCalculated found this incentive by "calc" in the table; deleting with the
    // same text leaves it, so an id that works for reading need not work for deleting.
    EXPECT_EQ(m->calculatedIncentives.Count(), 1);
    engine.DeleteMeasureIncentive(QStringLiteral("meas"), manualID);
    EXPECT_EQ(m->manualIncentives.Count(), 1);  // the one added by the table stays
    EXPECT_EQ(m->calculatedIncentives.Count(), 1);
}

TEST_F(MeasuresEngineProposals, DeleteMeasureIncentivePrefersTheManualOne) {
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    // Both ids exist as a manual and as a calculated incentive, so deleting one of them has two
    // candidates.
    for (const char* id : {"x", "y"}) {
        auto* manual = new ManualIncentive();
        manual->id = QString::fromLatin1(id);
        m->manualIncentives.Add(manual);
        auto* calculated = new CalculatedIncentive();
        calculated->id = QString::fromLatin1(id);
        m->calculatedIncentives.Add(calculated);
    }
    NewProposal(proposals, QStringLiteral("p"), {QStringLiteral("m"), QStringLiteral("none"), QStringLiteral("m")});
    Bind();
    // The measure is listed twice and has two incentives of each kind, which gives four; the
    // unknown measure between them adds none. Repeated entries are not merged here, unlike in the
    // dependency walk.
    EXPECT_EQ(engine.GetMeasureIncentivesForProposalManual(QStringLiteral("p")).size(), 4u);  // listed twice
    EXPECT_EQ(engine.GetMeasureIncentivesForProposalCalculated(QStringLiteral("P")).size(), 4u);
    engine.DeleteMeasureIncentive(QStringLiteral("m"), QStringLiteral("x"));
    // The same call again: the first took the manual incentive, so now the calculated one with
    // this id is found and goes. One call removes one incentive, and y keeps both of its own.
    engine.DeleteMeasureIncentive(QStringLiteral("m"), QStringLiteral("x"));
    const Measure* bound = engine.GetMeasure(QStringLiteral("m"));
    EXPECT_EQ(bound->manualIncentives.Count(), 1);
    ASSERT_EQ(bound->calculatedIncentives.Count(), 1);
    EXPECT_EQ(bound->calculatedIncentives[0]->id, QStringLiteral("y"));
}

TEST_F(MeasuresEngineProposals, AMeasureNamingItselfAsItsCollectorIsLeftAsItIs) {
    Measure* self = NewMeasure(measures, QStringLiteral("self"));
    // The link matches the measure's own id when case is ignored, so clone and collector are the
    // same object.
    self->collectorMeasureID = QStringLiteral("SELF");
    TransformationV1* t = NewTransformation(*self, QStringLiteral("t"), QStringLiteral("add"), QString(), {{kKitchen, 2}});
    auto* record = new JSONModel_TimeRecord();
    record->id = QStringLiteral("r1");
    // Copying records onto their own source would empty or double this list. One record afterwards
    // shows that nothing was copied.
    t->actionV1->targets[0]->timeRecords.Add(record);
    NewProposal(proposals, QStringLiteral("p"), {QStringLiteral("self")});
    Bind();
    engine.EqualizeProposalMeasures(QStringLiteral("p"));
    const AreaTarget* target = engine.GetMeasure(QStringLiteral("self"))->transformations[0]->actionV1->targets[0];
    EXPECT_EQ(target->timeRecords.Count(), 1);
    // Equalising marks the targets of a clone as used in the proposal. The mark is absent, so the
    // measure was passed over before its targets were touched.
    EXPECT_FALSE(target->usedInProposal);
    EXPECT_EQ(engine.GetMeasures()->items.Count(), 1);
    EXPECT_EQ(engine.GetProposal(QStringLiteral("p"))->measureIDs.Count(), 1);
}

// ---- equalising clones with their collectors ----------------------------------------------------

class MeasuresEngineEqualize : public MeasuresFixture {
protected:
    // Collector c1 with transformation t1 (Kitchen x2, Hall x1) and its costs; a
    // proposal with its clone.
    void SetUp() override {
        // The base fixture comes first, as everything after it works with the lists and the engine
        // that the base supplies.
        MeasuresFixture::SetUp();
        Measure* c1 = NewMeasure(measures, QStringLiteral("c1"));
        NewTransformation(*c1, QStringLiteral("t1"), QStringLiteral("exchange"), QStringLiteral("h1"),
                          {{kKitchen, 2}, {kHall, 1}})
            ->actionV1->unitItemPrice = 40;
        // Binding comes before AddProposal, because the clone is made from the engine's collector
        // and an unbound engine adds nothing.
        Bind();
        proposalID = engine.AddProposal(QStringLiteral("P"), QString());
        // There is one collector, so the proposal's first measure is its clone.
        clone = engine.GetMeasure(engine.GetProposal(proposalID)->measureIDs[0]);
        cloneT1 = clone->transformations[0];
        // 55 differs from the collector's 40, so a price wrongly carried over by equalising would
        // be visible.
        cloneT1->actionV1->unitItemPrice = 55;  // the proposal's own price
        cloneT1->actionV1->unitInstallationPrice = 12;
        collector = engine.GetMeasure(QStringLiteral("c1"));
        t1 = collector->transformations[0];
    }

    QString proposalID;
    // These pointers lead into the engine's documents and are not owned here. They hold as long as
    // the engine is not bound again and the measures are not deleted.
    Measure* collector = nullptr;
    TransformationV1* t1 = nullptr;
    Measure* clone = nullptr;
    TransformationV1* cloneT1 = nullptr;
};

TEST_F(MeasuresEngineEqualize, CountsCostsAndNoteFollowTheCollectorPricesStay) {
    // Everything set through this reference belongs to the collector; the clone must learn of it
    // through equalising alone.
    TransformationActionV1& a = *t1->actionV1;
    a.targets[0]->count = 5;
    a.unitInstallationCost = 3;
    a.unitItemCost = 7;
    a.unitMaintenanceItemCost = 1.5;
    // A changed price in the collector, which must not reach the clone's 55.
    a.unitItemPrice = 99;
    a.note = QStringLiteral("replace with LED");
    a.jsonObject = ItemText(QStringLiteral("LED"));
    a.targets[0]->inspectionState = QStringLiteral("passed");
    a.targets[0]->isReadOnly = true;
    auto* record = new JSONModel_TimeRecord();
    record->id = QStringLiteral("r1");
    record->durationMinutes = 30;
    // The record is handed over to the target's list. The clone needs a record of its own, as
    // checked below by address, or two lists would hold one object.
    a.targets[0]->timeRecords.Add(record);
    auto* control = new ControlTarget();
    control->controlSavingsPercentage = 20;
    a.targets[0]->controlTargets.Add(control);

    engine.EqualizeProposalMeasures(proposalID);
    const TransformationActionV1& k = *cloneT1->actionV1;
    EXPECT_EQ(k.targets[0]->count, 5);
    // The mark is set on both targets, including Hall, in which the collector changed nothing.
    EXPECT_TRUE(k.targets[0]->usedInProposal);
    EXPECT_TRUE(k.targets[1]->usedInProposal);
    EXPECT_EQ(k.unitInstallationCost, 3);
    EXPECT_EQ(k.unitItemCost, 7);
    EXPECT_EQ(k.unitMaintenanceItemCost, 1.5);
    EXPECT_EQ(k.note, QStringLiteral("replace with LED"));
    EXPECT_EQ(k.jsonObject, a.jsonObject);
    EXPECT_EQ(k.unitItemPrice, 55);
    EXPECT_EQ(k.unitInstallationPrice, 12);
    EXPECT_EQ(k.targets[0]->inspectionState, QStringLiteral("passed"));
    EXPECT_FALSE(k.targets[0]->isReadOnly);  // not copied
    ASSERT_EQ(k.targets[0]->timeRecords.Count(), 1);
    EXPECT_NE(k.targets[0]->timeRecords[0], record);  // copies, not shared
    EXPECT_EQ(k.targets[0]->timeRecords[0]->durationMinutes, 30);
    ASSERT_EQ(k.targets[0]->controlTargets.Count(), 1);
    EXPECT_NE(k.targets[0]->controlTargets[0], control);
    EXPECT_EQ(k.targets[0]->controlTargets[0]->controlSavingsPercentage, 20);
    // Still the collector and its clone: equalising updates the clone that is there and does not
    // make another.
    EXPECT_EQ(engine.GetMeasures()->items.Count(), 2);
}

// A cost typed for one proposal goes into the file's measure, its action and its new
// item, and from there into every proposal at equalising; each proposal's prices stay.
TEST_F(MeasuresEngineEqualize, ACostTypedForAProposalReachesTheCollectorAndEveryProposal) {
    // The item text carries the same costs as the action, 6 for labour, 9.5 for material and 1 for
    // maintenance. The update has to change both places, so both start out in agreement.
    t1->actionV1->jsonObject = ItemText(QStringLiteral("LED"), QStringLiteral("Lamp"), 6, 9.5, 1);
    t1->actionV1->unitItemCost = 9.5;
    t1->actionV1->unitInstallationCost = 6;
    t1->actionV1->unitMaintenanceItemCost = 1;
    const QString otherID = engine.AddProposal(QStringLiteral("Q"), QString());
    TransformationV1* otherT1 = engine.GetMeasure(engine.GetProposal(otherID)->measureIDs[0])->transformations[0];
    otherT1->actionV1->unitItemPrice = 70;

    // Typed on the first proposal's clone (its id differently cased).
    EXPECT_TRUE(engine.UpdateCollectorItemCosts(QStringLiteral("T1"), 20, 8, clone->id.toLower()));
    const TransformationActionV1& a = *t1->actionV1;
    EXPECT_EQ(a.unitItemCost, 20);
    EXPECT_EQ(a.unitInstallationCost, 8);
    EXPECT_EQ(a.unitMaintenanceItemCost, 1);
    EXPECT_EQ(a.unitItemPrice, 40) << "the collector's price stays";
    // The item is read back from its text, to see that the text was written anew with the two
    // costs while name and maintenance cost came through unchanged.
    const auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(a.jsonObject);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), QStringLiteral("LED"));
    EXPECT_EQ(item->MaterialCost(), rtl::Nullable<double>(20));
    EXPECT_EQ(item->LaborCost(), rtl::Nullable<double>(8));
    EXPECT_EQ(item->MaintenanceCostPerYear(), rtl::Nullable<double>(1));

    // Both proposals are equalised in turn, since typing the cost changed the collector and each
    // clone takes it from there.
    for (const QString& id : {proposalID, otherID}) engine.EqualizeProposalMeasures(id);
    for (const TransformationV1* k : {cloneT1, otherT1}) {
        EXPECT_EQ(k->actionV1->unitItemCost, 20);
        EXPECT_EQ(k->actionV1->unitInstallationCost, 8);
        EXPECT_EQ(k->actionV1->jsonObject, a.jsonObject);
    }
    EXPECT_EQ(cloneT1->actionV1->unitItemPrice, 55);
    EXPECT_EQ(otherT1->actionV1->unitItemPrice, 70);

    // Typed on the collector itself; nothing for a transformation or measure not there.
    EXPECT_TRUE(engine.UpdateCollectorItemCosts(QStringLiteral("t1"), 21, 8, QStringLiteral("C1")));
    EXPECT_EQ(a.unitItemCost, 21);
    EXPECT_FALSE(engine.UpdateCollectorItemCosts(QStringLiteral("t9"), 1, 1, clone->id));
    EXPECT_FALSE(engine.UpdateCollectorItemCosts(QStringLiteral("t1"), 1, 1, QStringLiteral("none")));
    // A clone whose collector no longer exists has no place to put the cost. The call answers
    // false and does not fall back to the clone.
    clone->collectorMeasureID = QStringLiteral("gone");
    EXPECT_FALSE(engine.UpdateCollectorItemCosts(QStringLiteral("t1"), 1, 1, clone->id));
    // The three refused calls passed 1 as the cost; none of them has reached the action.
    EXPECT_EQ(a.unitItemCost, 21);
}

// The clone's new item keeps its text while it holds the collector's item: the text
// the server sent and the one this program writes of the same item differ in form
// only. An item of other content, or a text that does not read, is copied.
TEST_F(MeasuresEngineEqualize, TheClonesNewItemKeepsItsTextWhileItHoldsTheCollectorsItem) {
    const QString sent = ServerItemText();
    // Reading the text and writing it again gives the same item in this program's form, which
    // provides two texts for one content.
    const QString written = SerializeToBase64(TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(sent).get());
    ASSERT_NE(written, sent);
    // The same pair is tried both ways round, so that keeping the text depends on equal content
    // and not on which form the clone happens to have.
    const struct {
        const char* what;
        QString collector;
        QString clone;
        bool kept;
    } cases[] = {
        {"the same item", sent, written, true},
        {"the same item, the other way round", written, sent, true},
        {"another cost", ServerItemText(QStringLiteral("LED Tube"), 7), written, false},
        {"another item", ServerItemText(QStringLiteral("LED Panel")), sent, false},
        {"a text that does not read", QStringLiteral("%%%"), sent, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t1->actionV1->jsonObject = c.collector;
        cloneT1->actionV1->jsonObject = c.clone;
        // The second round must agree with the first. A text that was kept stays kept, and one
        // that was copied is now equal to the collector's.
        for (int round = 0; round < 2; ++round) engine.EqualizeProposalMeasures(proposalID);
        // When the texts are not interchangeable the collector's is taken over as it is, even the
        // one that cannot be read.
        EXPECT_EQ(cloneT1->actionV1->jsonObject, c.kept ? c.clone : c.collector);
    }
}

TEST_F(MeasuresEngineEqualize, NewTransformationsTargetsAndCollectorsAreAddedNothingRemoved) {
    // A user other than the fixture's, set before equalising, so that the transformation copied
    // into the clone can be seen to carry the present user.
    app.userID = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    NewTransformation(*collector, QStringLiteral("t2"), QStringLiteral("add"), QString(), {{kAttic, 4}});
    t1->actionV1->targets.Add(new AreaTarget());
    t1->actionV1->targets.Last()->areaCompareID = kAttic;
    t1->actionV1->targets.Last()->count = 6;
    t1->actionV1->targets[1]->isDeleted = true;  // Hall retired in the collector
    // Put into the engine's list directly, after the proposal was made. The proposal thus has a
    // collector without a clone, which equalising has to supply.
    NewMeasure(*engine.GetMeasures(), QStringLiteral("c2"));
    NewTransformation(*clone, QStringLiteral("own"), QStringLiteral("add"));  // the clone's own stays

    engine.EqualizeProposalMeasures(proposalID.toLower());
    ASSERT_EQ(clone->transformations.Count(), 3);
    // The clone's own transformation stands at index 1, so the copy of t2 is appended after it.
    // Only t1, which both have, is brought into step in place.
    const TransformationV1* copied = clone->transformations[2];
    EXPECT_EQ(copied->id, QStringLiteral("t2"));
    EXPECT_EQ(copied->userID, app.userID);
    EXPECT_EQ(copied->actionV1->targets[0]->count, 4);
    // The new area is appended after the two that the clone had, and Hall keeps its place although
    // it is retired. Targets are marked as deleted and not taken out.
    EXPECT_EQ(TargetAreas(cloneT1), (std::vector<QString>{kKitchen, kHall, kAttic}));
    EXPECT_TRUE(cloneT1->actionV1->targets[1]->isDeleted);
    EXPECT_EQ(cloneT1->actionV1->targets[2]->count, 6);
    EXPECT_TRUE(cloneT1->actionV1->targets[2]->usedInProposal);
    EXPECT_EQ(clone->transformations[1]->id, QStringLiteral("own"));

    const Proposal* proposal = engine.GetProposal(proposalID);
    ASSERT_EQ(proposal->measureIDs.Count(), 2);
    EXPECT_EQ(engine.GetMeasure(proposal->measureIDs[1])->collectorMeasureID, QStringLiteral("c2"));

    // A second run finds everything in step.
    engine.EqualizeProposalMeasures(proposalID);
    EXPECT_EQ(clone->transformations.Count(), 3);
    EXPECT_EQ(engine.GetProposal(proposalID)->measureIDs.Count(), 2);
    EXPECT_EQ(cloneT1->actionV1->targets.Count(), 3);
}

TEST_F(MeasuresEngineEqualize, ADeletedTargetIsRevivedWhenTheCollectorCountsItAgain) {
    cloneT1->actionV1->targets[1]->isDeleted = true;  // Hall retired in the clone only
    // The collector's Hall was not deleted, and now counts 3. It is the clone's deleted mark that
    // has to give way.
    t1->actionV1->targets[1]->count = 3;
    engine.EqualizeProposalMeasures(proposalID);
    ASSERT_EQ(cloneT1->actionV1->targets.Count(), 2);  // re-used, not appended
    EXPECT_FALSE(cloneT1->actionV1->targets[1]->isDeleted);
    EXPECT_EQ(cloneT1->actionV1->targets[1]->count, 3);
}

// The collector's targets are copied last to first; once the clone's first target is
// deleted on the way, its transformation is no longer the live one, and the targets
// that follow go to the live transformation of the same id (ignoring case), if any.
TEST_F(MeasuresEngineEqualize, TargetsAfterTheCloneLosesItsLiveTransformationGoToTheNextLiveOne) {
    auto& from = t1->actionV1->targets;
    // Extract takes Hall out of second place and Insert puts it first. Kitchen is now last in the
    // collector and so the first to be copied, which sets off the case tested here.
    from.Insert(0, from.Extract(from[1]));  // the collector's order: Hall, Kitchen
    from[1]->isDeleted = true;              // Kitchen retired: the clone's first target
    from[0]->inspectionState = QStringLiteral("passed");
    from[0]->count = 3;
    // This one has the same id apart from case and a Hall target of its own. It stands after t1 in
    // the clone, so it is used only once t1 no longer qualifies.
    TransformationV1* other = NewTransformation(*clone, QStringLiteral("T1"), QStringLiteral("exchange"),
                                                QStringLiteral("h1"), {{kHall, 1}});

    engine.EqualizeProposalMeasures(proposalID);
    const auto& own = cloneT1->actionV1->targets;
    ASSERT_EQ(TargetAreas(cloneT1), (std::vector<QString>{kKitchen, kHall}));
    EXPECT_TRUE(own[0]->isDeleted);
    EXPECT_EQ(own[1]->count, 3);                     // counted through the clone's own list
    EXPECT_TRUE(own[1]->inspectionState.isEmpty());  // but no longer the live one
    // The two halves of the Hall target part ways: the count of 3 went to the first
    // transformation, while the inspection state went to this one, whose count stays at 1.
    EXPECT_EQ(other->actionV1->targets[0]->inspectionState, QStringLiteral("passed"));
    EXPECT_EQ(other->actionV1->targets[0]->count, 1);
}

TEST_F(MeasuresEngineEqualize, CopyProposalCostAndPricingGoesByCollector) {
    // The second proposal has its own clone of c1. The two clones have different ids and can be
    // matched only through the collector they share.
    const QString second = engine.AddProposal(QStringLiteral("second"), QString());
    TransformationV1* secondT1 = engine.GetMeasure(engine.GetProposal(second)->measureIDs[0])->transformations[0];
    cloneT1->actionV1->unitInstallationCost = 8;
    cloneT1->actionV1->unitMaintenanceItemCost = 2;
    // The source comes first and the target second; the target's id is given in small letters and
    // is found nevertheless.
    engine.CopyProposalCostAndPricing(proposalID, second.toLower());
    EXPECT_EQ(secondT1->actionV1->unitItemPrice, 55);
    EXPECT_EQ(secondT1->actionV1->unitInstallationPrice, 12);
    EXPECT_EQ(secondT1->actionV1->unitInstallationCost, 8);
    EXPECT_EQ(secondT1->actionV1->unitMaintenanceItemCost, 0);  // not one of the four
    // A target that does not exist must simply end the call.
    engine.CopyProposalCostAndPricing(proposalID, QStringLiteral("none"));
}

// ---- conflicts --------------------------------------------------------------------------------

class MeasuresEngineConflicts : public MeasuresFixture {};

TEST_F(MeasuresEngineConflicts, ConflictLinesNameItemAreaAndMeasure) {
    Measure* listed = NewMeasure(measures, QStringLiteral("listed"));
    listed->title = QStringLiteral("Lighting Retrofit");
    // Kitchen is deleted in the listed measure, and the Hall id is stored in small letters. The
    // conflicts found below in Hall show that area ids are compared ignoring case.
    NewTransformation(*listed, QStringLiteral("p1"), QStringLiteral("exchange"), QStringLiteral("h1"),
                      {{kKitchen, 1, true}, {kHall.toLower()}});
    Measure* candidate = NewMeasure(measures, QStringLiteral("cand"));
    // The first and the last row are the conflicts. Each row between them departs from the first
    // in one respect that is enough to prevent one: operation, area, class or the case of the
    // hash.
    const struct {
        const char* id;
        const char* operation;
        const char* hash;
        const char* classIdentifier;
        TargetSpec target;
    } transformations[] = {
        {"conflict", "exchange", "h1", "Lamp", {kHall}},    // same item, same area
        {"added", "add", "h1", "Lamp", {kHall}},            // "add" never conflicts
        {"deleted", "remove", "h1", "Lamp", {kKitchen}},    // the listed Kitchen target is retired
        {"class", "remove", "h1", "Fan", {kHall}},          // another class
        {"hash", "remove", "H1", "Lamp", {kHall}},          // hashes compare exactly
        {"second", "changeCount", "h1", "Lamp", {kHall}},  // a second conflicting transformation
    };
    for (const auto& spec : transformations) {
        TransformationV1* t = NewTransformation(*candidate, QString::fromLatin1(spec.id), QString::fromLatin1(spec.operation),
                                                QString::fromLatin1(spec.hash), {spec.target});
        t->filter->classIdentifier = QString::fromLatin1(spec.classIdentifier);
        // The name of the item takes in the row's id, so the text of a conflict line tells which
        // transformation caused it.
        t->actionV1->jsonObject = ItemText(QStringLiteral("Panel ") + QString::fromLatin1(spec.id));
    }
    NewProposal(proposals, QStringLiteral("p"), {QStringLiteral("listed")});
    Bind();

    // A left-over line, to show that the call replaces the list it is given and does not append to
    // it.
    QStringList lines{QStringLiteral("stale")};
    EXPECT_TRUE(engine.IsMeasureConcurrentWithProposal(QStringLiteral("P"), QStringLiteral("CAND"), lines));
    // One line for each conflicting transformation, in the candidate's order. Item and area come
    // from the candidate, while the measure named is the one already in the proposal.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("\"Panel conflict\" in Area \"Hall\" (from Measure \"Lighting Retrofit\".)"),
                                  QStringLiteral("\"Panel second\" in Area \"Hall\" (from Measure \"Lighting Retrofit\".)")}));
    EXPECT_FALSE(engine.IsMeasureConcurrentWithProposal(QStringLiteral("none"), QStringLiteral("cand"), lines));
    // A proposal that is not found also clears the list, so the two lines of the call before do
    // not remain with the answer false.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(engine.GetAreaNameForGUID(kAttic.toLower()), QStringLiteral("Attic"));
    EXPECT_TRUE(engine.GetAreaNameForGUID(QStringLiteral("{00000000-0000-0000-0000-00000000000F}")).isEmpty());
}

// ---- golden documents ---------------------------------------------------------------------------

class MeasuresDocumentsGolden : public GoldenProposalFixture {
protected:
    QString Section(const QString& title, const QString& text, QHash<QString, QString>& names) const {
        // The title line separates the parts in the one golden text. The map of names is handed
        // through by reference, so all sections are normalised with the same one.
        return QStringLiteral("== ") + title + QLatin1Char('\n') + Normalized(text, names) + QLatin1Char('\n');
    }
    // Ids in walk order, joined by commas. This makes the dependency order part of the golden
    // text, where the documents alone would show just the stored lists.
    QString Order(const QString& proposalID) const {
        QStringList ids;
        for (const Measure* m : engine.GetMeasuresForProposal(proposalID)) ids << m->id;
        return ids.join(QLatin1Char(','));
    }
};

// The documents as written after binding, and after edits that add, look up and
// delete measures whose ids differ only in case, byte for byte as before.
TEST_F(MeasuresDocumentsGolden, TheDocumentsWrittenAreUnchanged) {
    QHash<QString, QString> names;
    QString text;
    for (const QString& p : {kProposal1, kProposal2, kProposal3}) text += Section(QStringLiteral("order of ") + p, Order(p), names);
    // Written before any edit, so the first two documents show what reading and writing alone make
    // of the stored texts.
    ASSERT_TRUE(engine.UpdateFile());
    text += Section(QStringLiteral("measures, bound"), File()->FileMeasures().ValueOrDefault(), names);
    text += Section(QStringLiteral("proposals, bound"), File()->FileProposals().ValueOrDefault(), names);

    engine.EqualizeProposalMeasures(kProposal1);
    const QString second = engine.AddProposal(QStringLiteral("Second"), QStringLiteral("Assumptions"));
    // A collection measure is added beside the clones, whose id differs from another one only in
    // case. The equalising and ordering after it must keep the two apart.
    engine.AddMeasureToProposal(second, kLowerA);
    engine.EqualizeProposalMeasures(second);
    text += Section(QStringLiteral("order of the second"), Order(second), names);
    // Deleting compares exactly, so of the pair just the one in capitals goes.
    engine.DeleteMeasure(kUpperA);
    // The look-up ignoring case now finds the second of the two.
    ASSERT_NE(engine.GetMeasure(kUpperA), nullptr);
    EXPECT_EQ(engine.GetMeasure(kUpperA)->id, kLowerA);
    // The id of the deleted measure is used on purpose: this call and the next look it up ignoring
    // case, and so work on the remaining one.
    engine.AddMeasureIncentive(kUpperA);
    engine.AppendChangeCountItem(kLampHash, kUpperA);
    // Deleted after the first proposal was equalised and before its costs are copied. The order of
    // these edits is part of the expected text, and moving one changes the golden file.
    engine.DeleteMeasure(kClone);
    engine.CopyProposalCostAndPricing(kProposal1, second);
    engine.UseAllFirstOptionsInProposal(kProposal1);
    engine.CalculateViewItemDataForProposal(kProposal1);
    // The second proposal takes the place of the third here, as the edits concern the first and
    // the new one.
    for (const QString& p : {kProposal1, kProposal2, second}) text += Section(QStringLiteral("order after the edits"), Order(p), names);
    ASSERT_TRUE(engine.UpdateFile());
    text += Section(QStringLiteral("measures, edited"), File()->FileMeasures().ValueOrDefault(), names);
    text += Section(QStringLiteral("proposals, edited"), File()->FileProposals().ValueOrDefault(), names);
    // Everything is compared at the end as one text, so a difference in an early section does not
    // keep the later ones from being produced.
    testsupport::ExpectGolden(GoldenFolder(), QStringLiteral("MeasuresDocuments.txt"), text);
}

}  // namespace
