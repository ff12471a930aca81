// The area-item catalogue search: reading searchIndex.csv, the load on its worker
// thread with pause, resume, restart and stop, the program stage and the text stages.
// Thread tests hold the load at its seam and have it pause before its first line,
// never with sleeps.

#include "casefile/AreaItemLookup.h"

#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/log/WorkerThread.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "casefile/AreaItemPermissions.h"
#include "casefile/ItemLookup.h"
#include "documents/DocumentsRegistration.h"
#include "tests/model/support/ClassMappingFixture.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/BoundedWait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace {

// One row of the index. The caption defaults to the text; the GUID comes from `n`.
struct Row {
    QString text;
    QString cls = QStringLiteral("Kit");
    const char* recommended = "false";
    const char* both = "false";
    QString caption = QString();
    QString filterProperty = QString();
    const char* allFunding = "false";
    int n = 0;
};

QString Line(const Row& row) {
    const QString id = QStringLiteral("{00000000-0000-0000-0000-%1}").arg(row.n, 12, 10, QLatin1Char('0'));
    return QStringLiteral("%1,%2,%3,false,%4,hash%5,%6,%7,%8,%9,false")
        .arg(row.text, row.cls, id, row.caption.isEmpty() ? row.text : row.caption, QString::number(row.n),
             QLatin1String(row.recommended), row.filterProperty, QLatin1String(row.allFunding),
             QLatin1String(row.both));
}

void WriteIndex(const QStringList& lines) {
    const QString folder = rtl::DocumentsPath() + QStringLiteral("/TAVO/CSV");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/searchIndex.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

void WriteRows(const std::vector<Row>& rows) {
    QStringList lines;
    int n = 0;
    for (Row row : rows) {
        row.n = ++n;
        lines << Line(row);
    }
    WriteIndex(lines);
}

// Runs the main thread's queue until the load's completion has run.
bool WaitIdle(const TAreaItemLookup& lookup) {
    return testsupport::PumpUntil([&] { return !lookup.IsThreadRunning(); });
}

QStringList Captions(const std::vector<const TBOSearchItem*>& items) {
    QStringList captions;
    for (const TBOSearchItem* item : items) captions << item->objectCaption;
    return captions;
}

QStringList Captions(const std::vector<TBOSearchItem>& items) {
    QStringList captions;
    for (const TBOSearchItem& item : items) captions << item.objectCaption;
    return captions;
}

void ExpectNotAvailable(TAreaItemLookup& lookup) {
    try {
        lookup.Filter(QString(), nullptr, QString(), true, true, QString(), nullptr, {}, false, false);
        ADD_FAILURE() << "Filter did not raise";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("AreaItem lookup list is not yet available. PLease try again later."));
    }
    try {
        lookup.FilteredList();
        ADD_FAILURE() << "FilteredList did not raise";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), TAreaItemLookup::kNotAvailableMessage);
    }
}

// ---- reading lines ---------------------------------------------------------------------------

TEST(SearchIndexLine, ReadsTheColumnsOfALine) {
    TBOSearchItem item;
    TSearchIndexKind kind = TSearchIndexKind::NotListed;
    QString problem;
    const QString line = QStringLiteral(
        R"(" LED 4ft, ""T8"" tube ",Lamp,{0A1B2C3D-0000-0000-0000-00000000000F},1,Cap>><<x,h1,false,Zone >><<A<<,1,,TRUE)");
    ASSERT_TRUE(ReadSearchIndexLine(line, item, kind, problem)) << problem.toStdString();
    EXPECT_EQ(kind, TSearchIndexKind::ExistingOnly);
    EXPECT_EQ(item.filterString, QStringLiteral(R"( LED 4ft, "T8" tube )"));
    EXPECT_EQ(item._classIdentifier, QStringLiteral("Lamp"));
    EXPECT_EQ(item.itemID, rtl::TGUID::FromString(QStringLiteral("{0A1B2C3D-0000-0000-0000-00000000000F}")));
    EXPECT_TRUE(item.isControl);
    EXPECT_EQ(item.objectCaption, QStringLiteral(R"(Cap"x)"));
    EXPECT_EQ(item.itemHash, QStringLiteral("h1"));
    EXPECT_EQ(item.FilterProperty, QStringLiteral(R"(Zone "A<<)"));
    EXPECT_TRUE(item.isAllFundingSources);
    EXPECT_TRUE(item.mustBeChanged);
    EXPECT_TRUE(item.isExistingItem);
    EXPECT_FALSE(item.isRecommendedItem);
    EXPECT_TRUE(item.tag.isEmpty() && item.detail1.isEmpty() && item.detail2.isEmpty());
}

TEST(SearchIndexLine, KindsAndOptionalBooleans) {
    const QString head = QStringLiteral("t,Kit,{00000000-0000-0000-0000-000000000001},0,c,h,");
    const struct {
        QString tail;  // columns 6 onwards
        TSearchIndexKind kind;
        bool existing;
        bool recommended;
        bool allFunding;
        bool mustBeChanged;
    } cases[] = {
        {QStringLiteral(",p"), TSearchIndexKind::ExistingOnly, true, false, false, false},  // 8 columns
        {QStringLiteral("false,p,false,false,false"), TSearchIndexKind::ExistingOnly, true, false, false, false},
        {QStringLiteral("TRUE,p,,,"), TSearchIndexKind::RecommendedOnly, false, true, false, false},
        {QStringLiteral("0,p,-1,1"), TSearchIndexKind::Both, true, true, true, false},
        {QStringLiteral(",p,,true,7"), TSearchIndexKind::Both, true, true, false, true},
        {QStringLiteral("true,p,,true"), TSearchIndexKind::NotListed, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail.toStdString());
        TBOSearchItem item;
        TSearchIndexKind kind = TSearchIndexKind::NotListed;
        QString problem;
        ASSERT_TRUE(ReadSearchIndexLine(head + c.tail, item, kind, problem)) << problem.toStdString();
        EXPECT_EQ(kind, c.kind);
        if (kind == TSearchIndexKind::NotListed) continue;
        EXPECT_EQ(item.isExistingItem, c.existing);
        EXPECT_EQ(item.isRecommendedItem, c.recommended);
        EXPECT_EQ(item.isAllFundingSources, c.allFunding);
        EXPECT_EQ(item.mustBeChanged, c.mustBeChanged);
    }
}

TEST(SearchIndexLine, RefusesLinesThatBreakTheRules) {
    const QString id = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    const struct {
        QString line;
        const char* problem;
    } cases[] = {
        {QStringLiteral("t,Kit,%1,0,c,h,false").arg(id), "columns"},
        {QString(), "columns"},
        {QStringLiteral("t,Kit,00000000-0000-0000-0000-000000000001,0,c,h,,p"), "column 2"},
        {QStringLiteral("t,Kit,{00000000-0000-0000-0000-00000000000G},0,c,h,,p"), "column 2"},
        {QStringLiteral("t,Kit,%1,yes,c,h,,p").arg(id), "column 3"},
        {QStringLiteral("t,Kit,%1,,c,h,,p").arg(id), "column 3"},
        {QStringLiteral("t,Kit,%1,0,c,h,maybe,p").arg(id), "column 6"},
        {QStringLiteral("t,Kit,%1,0,c,h,,p,x").arg(id), "column 8"},
        {QStringLiteral("t,Kit,%1,0,c,h,,p,,x").arg(id), "column 9"},
        {QStringLiteral("t,Kit,%1,0,c,h,,p,,,x").arg(id), "column 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TBOSearchItem item;
        TSearchIndexKind kind = TSearchIndexKind::NotListed;
        QString problem;
        EXPECT_FALSE(ReadSearchIndexLine(c.line, item, kind, problem));
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
    }
    // A line listed nowhere is not checked further.
    TBOSearchItem item;
    TSearchIndexKind kind = TSearchIndexKind::ExistingOnly;
    QString problem;
    EXPECT_TRUE(ReadSearchIndexLine(QStringLiteral("t,Kit,bad,bad,c,h,true,p,,true"), item, kind, problem));
    EXPECT_EQ(kind, TSearchIndexKind::NotListed);
}

// ---- the load ------------------------------------------------------------------------------

class AreaItemLookupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
    void TearDown() override {
        // Every worker of the test has run its completion and freed itself.
        EXPECT_TRUE(testsupport::PumpUntil([] { return TWorkerThread::RunningCount() == 0; }));
    }

    void Load() {
        lookup.Initialize();
        ASSERT_TRUE(WaitIdle(lookup));
        ASSERT_TRUE(lookup.IsListAvailable());
    }
    // Starts a load that pauses before it reads its first line, however soon the
    // worker runs: the load is held at its seam until the pause is asked for.
    static void StartPausedLoad(TAreaItemLookup& target) {
        rtl::TSeamHold hold(TAreaItemLookup::LoadSeam);
        target.Initialize();
        ASSERT_TRUE(hold.WaitForArrival());
        target.Pause();
    }
    // Everything the lookup lists with the text and no other narrowing.
    QStringList All(const QString& text = QString()) {
        lookup.Filter(text, nullptr, QString(), true, true, QString(), nullptr, {}, false, false);
        return Captions(lookup.FilteredList());
    }

    testsupport::TempDocuments docs;
    testsupport::LogCapture log;
    TAreaItemLookup lookup;
};

const std::vector<Row> kMixedRows = {
    {QStringLiteral("E1")},
    {QStringLiteral("R1"), QStringLiteral("Kit"), "true"},
    {QStringLiteral("B1"), QStringLiteral("Kit"), "false", "true"},
    {QStringLiteral("N1"), QStringLiteral("Kit"), "true", "true"},
    {QStringLiteral("E2")},
    {QStringLiteral("B2"), QStringLiteral("Kit"), "0", "1"},
    {QStringLiteral("R2"), QStringLiteral("Kit"), "1", "0"},
};

TEST_F(AreaItemLookupTest, LoadsExistingThenBothThenRecommendedRows) {
    WriteRows(kMixedRows);
    ExpectNotAvailable(lookup);
    Load();
    EXPECT_EQ(Captions(lookup.UnfilteredItems()), (QStringList{"E1", "E2", "B1", "B2", "R1", "R2"}));
    for (const TBOSearchItem& item : lookup.UnfilteredItems()) {
        SCOPED_TRACE(item.objectCaption.toStdString());
        EXPECT_EQ(item.isExistingItem, !item.objectCaption.startsWith(QLatin1Char('R')));
        EXPECT_EQ(item.isRecommendedItem, !item.objectCaption.startsWith(QLatin1Char('E')));
    }
    EXPECT_EQ(lookup.TotalCount(), 6);
    EXPECT_EQ(log.InfoMessages(), (QStringList{"TAreaItemLookup.Initialize: start", "TAreaItemLookup.Initialize: end"}));
    bool loading = true;
    int current = 0;
    int total = 0;
    lookup.GetThreadProgressInfo(loading, current, total);
    EXPECT_FALSE(loading);
    EXPECT_EQ(current, 7);
    EXPECT_EQ(total, 7);
}

TEST_F(AreaItemLookupTest, MalformedLinesAreSkippedLoggedAndCounted) {
    WriteIndex({Line({QStringLiteral("E1"), QStringLiteral("Kit"), "false", "false", {}, {}, "false", 1}),
                QStringLiteral("E2,Kit,{not a guid},false,E2,h,,"),
                Line({QStringLiteral("R1"), QStringLiteral("Kit"), "true", "false", {}, {}, "false", 3}),
                QStringLiteral("just text"),
                Line({QStringLiteral("E3"), QStringLiteral("Kit"), "false", "false", {}, {}, "false", 5})});
    Load();
    EXPECT_EQ(Captions(lookup.UnfilteredItems()), (QStringList{"E1", "E3", "R1"}));
    EXPECT_EQ(log.InfoMessages(),
              (QStringList{"TAreaItemLookup.Initialize: start",
                           "TAreaItemLookup.Initialize: line 2 of searchIndex.csv skipped: column 2 is not a GUID",
                           "TAreaItemLookup.Initialize: line 4 of searchIndex.csv skipped: it has 1 columns, at least "
                           "8 are needed",
                           "TAreaItemLookup.Initialize: 2 lines of searchIndex.csv skipped",
                           "TAreaItemLookup.Initialize: end"}));
}

TEST_F(AreaItemLookupTest, AMissingIndexGivesAnEmptyCatalogue) {
    Load();
    EXPECT_EQ(lookup.TotalCount(), 0);
    EXPECT_TRUE(All().isEmpty());
    EXPECT_EQ(lookup.FilterCount(), 0);
}

// The list is there once a load has completed: not before, not while one runs, not
// after a stop, and not while a new one runs.
TEST_F(AreaItemLookupTest, TheListIsNotAvailableUntilALoadHasCompleted) {
    WriteRows(kMixedRows);
    {
        SCOPED_TRACE("created");
        ExpectNotAvailable(lookup);
    }
    StartPausedLoad(lookup);
    ASSERT_TRUE(lookup.WaitForPause());
    {
        SCOPED_TRACE("loading");
        ExpectNotAvailable(lookup);
    }
    lookup.TerminateThread();
    {
        SCOPED_TRACE("stopped");
        ExpectNotAvailable(lookup);
    }
    ASSERT_TRUE(WaitIdle(lookup));
    {
        SCOPED_TRACE("stopped, completion run");
        ExpectNotAvailable(lookup);
    }
    Load();
    EXPECT_EQ(All().size(), 6);
    StartPausedLoad(lookup);
    {
        SCOPED_TRACE("loading again");
        ExpectNotAvailable(lookup);
    }
    lookup.Resume();
    ASSERT_TRUE(WaitIdle(lookup));
    EXPECT_EQ(All().size(), 6);
}

TEST_F(AreaItemLookupTest, TerminateThread) {
    WriteRows(kMixedRows);
    // No load: returns at once and leaves the list as it is.
    lookup.TerminateThread();
    Load();
    lookup.TerminateThread();
    EXPECT_TRUE(lookup.IsListAvailable());
    EXPECT_FALSE(lookup.IsThreadRunning());

    // A running load: stopped before it read a line, and the catalogue is gone.
    StartPausedLoad(lookup);
    ASSERT_TRUE(lookup.WaitForPause());
    lookup.TerminateThread();
    EXPECT_FALSE(lookup.IsPaused());
    EXPECT_FALSE(lookup.IsListAvailable());
    ASSERT_TRUE(WaitIdle(lookup));
    EXPECT_FALSE(lookup.IsListAvailable());
    EXPECT_EQ(lookup.TotalCount(), 0);
    EXPECT_EQ(log.InfoMessages().count(QStringLiteral("TAreaItemLookup.Initialize: end")), 2);

    // The next Initialize loads again.
    Load();
    EXPECT_EQ(All().size(), 6);
}

// A load that has read its last line but whose completion has not run yet: stopping it
// drops the rows it published.
TEST_F(AreaItemLookupTest, TerminateThreadAfterTheLastLineDropsTheRows) {
    WriteRows(kMixedRows);
    lookup.Initialize();
    // Not pumping the main thread's queue keeps the completion waiting.
    ASSERT_TRUE(testsupport::HoldsWithin([&] { return lookup.IsListAvailable(); }, "the load to publish its rows"));
    ASSERT_TRUE(lookup.IsThreadRunning());
    lookup.TerminateThread();
    EXPECT_FALSE(lookup.IsListAvailable());
    ExpectNotAvailable(lookup);
    ASSERT_TRUE(WaitIdle(lookup));
    EXPECT_FALSE(lookup.IsListAvailable());
    EXPECT_EQ(lookup.TotalCount(), 0);
}

// The synchronisation job saves on its own thread with the shell's handshake: pause,
// wait until the load has paused, save, resume, wait until it runs again. The load
// reads no line while the save runs, and loses none.
TEST_F(AreaItemLookupTest, PausesAroundASaveOnAnotherThread) {
    std::vector<Row> rows;
    for (int i = 0; i < 200; ++i) rows.push_back({QStringLiteral("row%1").arg(i)});
    WriteRows(rows);
    lookup.Initialize();
    bool pausedBeforeTheEnd = false;
    bool heldDuringTheSave = true;
    testsupport::TestThread saver("the saver", [&] {
        lookup.Pause();
        while (lookup.IsThreadRunning() && !lookup.IsPaused() && !lookup.IsListAvailable()) std::this_thread::yield();
        pausedBeforeTheEnd = lookup.IsPaused();
        bool loading = false;
        int before = 0;
        int total = 0;
        lookup.GetThreadProgressInfo(loading, before, total);
        // The save: slow enough for a running load to read many lines.
        QFile scratch(rtl::DocumentsPath() + QStringLiteral("/save.tmp"));
        for (int i = 0; i < 50 && scratch.open(QIODevice::WriteOnly | QIODevice::Truncate); ++i) {
            scratch.write(QByteArray(64 * 1024, 'x'));
            scratch.close();
        }
        int after = 0;
        lookup.GetThreadProgressInfo(loading, after, total);
        heldDuringTheSave = !pausedBeforeTheEnd || after == before;
        lookup.Resume();
        while (lookup.IsPaused()) std::this_thread::yield();
    });
    ASSERT_TRUE(WaitIdle(lookup));
    saver.Join();
    EXPECT_TRUE(heldDuringTheSave);
    ASSERT_TRUE(lookup.IsListAvailable());
    EXPECT_EQ(lookup.TotalCount(), 200);
    EXPECT_EQ(All(QStringLiteral("row199")), QStringList{QStringLiteral("row199")});
}

// A save pauses a load that has not completed: the load waits between two lines until
// the save is done and then reads the rest.
TEST_F(AreaItemLookupTest, PausesAroundASave) {
    WriteRows(kMixedRows);
    StartPausedLoad(lookup);
    {
        TAreaItemLookupPause save(&lookup);
        EXPECT_TRUE(lookup.IsPaused());
        EXPECT_TRUE(lookup.IsThreadRunning());
        bool loading = false;
        int current = -1;
        int total = 0;
        lookup.GetThreadProgressInfo(loading, current, total);
        EXPECT_TRUE(loading);
        EXPECT_EQ(current, 0);
        EXPECT_EQ(total, 7);
        ExpectNotAvailable(lookup);
        // Nested pauses (a save inside a rehash) wait at once.
        EXPECT_TRUE(lookup.WaitForPause());
    }
    ASSERT_TRUE(WaitIdle(lookup));
    EXPECT_FALSE(lookup.IsPaused());
    EXPECT_EQ(All(), (QStringList{"E1", "E2", "B1", "B2", "R1", "R2"}));

    // Once the list is there, a save does not touch the lookup; without one, nothing.
    {
        TAreaItemLookupPause save(&lookup);
        EXPECT_FALSE(lookup.IsPaused());
        TAreaItemLookupPause none(nullptr);
    }
    EXPECT_TRUE(lookup.IsListAvailable());
}

// Pausing and resuming again and again lands between lines anywhere in the file; the
// rows come out complete and in order all the same. The first pause lands before the
// first line however soon the worker runs; where the others land, timing decides.
TEST_F(AreaItemLookupTest, RepeatedPausesLoseNoRow) {
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({QStringLiteral("row%1").arg(i), QStringLiteral("Kit"), i % 3 == 1 ? "true" : "false",
                        i % 3 == 2 ? "true" : "false"});
    WriteRows(rows);
    StartPausedLoad(lookup);
    ASSERT_TRUE(lookup.WaitForPause());
    int pauses = 1;
    lookup.Resume();
    while (lookup.IsThreadRunning() && !lookup.IsListAvailable() && pauses < 100) {
        lookup.Pause();
        if (lookup.WaitForPause()) ++pauses;
        lookup.Resume();
    }
    ASSERT_TRUE(WaitIdle(lookup));
    ASSERT_TRUE(lookup.IsListAvailable());
    // Existing-only rows (i % 3 == 0), then rows that are both (2), then recommended-only rows (1).
    QStringList expected;
    for (int group : {0, 2, 1})
        for (int i = group; i < 300; i += 3) expected << QStringLiteral("row%1").arg(i);
    EXPECT_EQ(Captions(lookup.UnfilteredItems()), expected);
}

// Initialize while a load runs: the running load's rows are dropped when it ends and
// a new load reads the file as it is then.
TEST_F(AreaItemLookupTest, InitializeDuringALoadStartsOverWhenItEnds) {
    WriteRows(kMixedRows);
    StartPausedLoad(lookup);
    ASSERT_TRUE(lookup.WaitForPause());
    WriteRows({{QStringLiteral("New1")}, {QStringLiteral("New2"), QStringLiteral("Kit"), "true"}});
    EXPECT_TRUE(lookup.Initialize());
    EXPECT_TRUE(lookup.IsInitializing());
    lookup.Resume();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return lookup.IsListAvailable() && !lookup.IsThreadRunning(); }));
    EXPECT_EQ(All(), (QStringList{"New1", "New2"}));
    EXPECT_EQ(log.InfoMessages().count(QStringLiteral("TAreaItemLookup.Initialize: start")), 2);
}

// A lookup freed while its load waits: the load stops, its completion finds nothing.
TEST_F(AreaItemLookupTest, FreeingTheLookupStopsItsLoad) {
    WriteRows(kMixedRows);
    auto other = std::make_unique<TAreaItemLookup>();
    StartPausedLoad(*other);
    ASSERT_TRUE(other->WaitForPause());
    other.reset();
    EXPECT_TRUE(testsupport::PumpUntil([] { return TWorkerThread::RunningCount() == 0; }));
}

// ---- text stages -------------------------------------------------------------------------------

// The first stage holds six rows, five of them with an "l".
const std::vector<Row> kKitRows = {
    {QStringLiteral("LED tube 4ft")},  {QStringLiteral("LED bulb")},   {QStringLiteral("Linear fluorescent")},
    {QStringLiteral("Boiler gas")},    {QStringLiteral("Ballast T8")}, {QStringLiteral("Pump motor")},
};

TEST_F(AreaItemLookupTest, TextStagesFollowTypingDeletingAndRetyping) {
    WriteRows(kKitRows);
    Load();
    struct Step {
        const char* typed;
        QStringList stages;
        int scanned;  // rows compared: the source the stage was built from
        QStringList shown;
    };
    const Step steps[] = {
        {"L", {"l"}, 6, {"LED tube 4ft", "LED bulb", "Linear fluorescent", "Boiler gas", "Ballast T8"}},
        {"Le", {"l", "le"}, 5, {"LED tube 4ft", "LED bulb", "Boiler gas"}},
        {"led", {"l", "le", "led"}, 3, {"LED tube 4ft", "LED bulb"}},
        {"le", {"l", "le"}, 0, {"LED tube 4ft", "LED bulb", "Boiler gas"}},  // deleted: no scan
        {"li", {"l", "li"}, 5, {"Linear fluorescent"}},                      // from the first stage
        {"b", {"b"}, 6, {"LED tube 4ft", "LED bulb", "Boiler gas", "Ballast T8"}},  // from the first-stage list
        {"b t8", {"b", "b t8"}, 4, {"Ballast T8"}},
        {"b  t8 ", {"b", "b t8"}, 0, {"Ballast T8"}},  // the same words: nothing changes
        {"kit motor", {"kit motor"}, 6, {"Pump motor"}},  // the class identifier is searchable
        {"", {}, 0, {"LED tube 4ft", "LED bulb", "Linear fluorescent", "Boiler gas", "Ballast T8", "Pump motor"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        const QStringList shown = All(QString::fromLatin1(step.typed));
        QStringList stages;
        for (const auto& stage : lookup.Stages()) stages << stage->filter;
        EXPECT_EQ(stages, step.stages);
        EXPECT_EQ(lookup.ScannedCount(), step.scanned);
        EXPECT_EQ(shown, step.shown);
        EXPECT_EQ(lookup.FilterCount(), shown.size());
    }
}

// Letters and digits, punctuation and characters beyond ASCII, alone and inside words;
// only A to Z fold.
TEST_F(AreaItemLookupTest, WordsMatchAsSubstringsOfAnyCharacters) {
    WriteRows({{QStringLiteral("Émile fan")},
               {QStringLiteral("café 2-way")},
               {QStringLiteral("ab 12")},
               {QStringLiteral("a-b 21")},
               {QStringLiteral("Zone \"A\"")}});
    Load();
    const struct {
        const char* typed;
        QStringList shown;
    } cases[] = {
        {"É", {"Émile fan"}},
        {"é", {"café 2-way"}},
        {"-", {"café 2-way", "a-b 21"}},
        {"2", {"café 2-way", "ab 12", "a-b 21"}},
        {"12", {"ab 12"}},
        {"b-", {}},
        {"a-", {"a-b 21"}},
        {"\"", {"Zone \"A\""}},
        {"z", {"Zone \"A\""}},
        {"x", {}},
        {"mile kit", {"Émile fan"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        All(QString());
        EXPECT_EQ(All(QString::fromUtf8(c.typed)), c.shown);
    }
}

// Typing, deleting and retyping at random over rows of letters, digits, punctuation
// and characters beyond ASCII: every answer equals a plain scan of all rows.
TEST_F(AreaItemLookupTest, AnswersEqualAPlainScan) {
    const QString alphabet = QStringLiteral("abcAB12-. \u00e9\u00c9\u4e2d\u00fc");
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    auto randomText = [&](int maxLength) {
        QString text;
        const int length = 1 + next(maxLength);
        for (int i = 0; i < length; ++i) text += alphabet[next(int(alphabet.size()))];
        return text;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 400; ++i) {
        Row row{randomText(12)};
        row.caption = QStringLiteral("row%1").arg(i);
        rows.push_back(row);
    }
    WriteRows(rows);
    Load();
    auto plainScan = [&](const QString& typed) {
        const QStringList words = SearchWords(rtl::AsciiLowerCase(typed));
        QStringList found;
        for (const TBOSearchItem& row : lookup.UnfilteredItems()) {
            const QString text = rtl::AsciiLowerCase(row.filterString + QLatin1Char(' ') + row._classIdentifier);
            if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); }))
                found << row.objectCaption;
        }
        return found;
    };
    QString typed;
    for (int step = 0; step < 300; ++step) {
        const int action = next(10);
        if (action < 6) typed += alphabet[next(int(alphabet.size()))];
        else if (action < 9) typed.chop(1 + next(2));
        else typed = randomText(4);
        SCOPED_TRACE(typed.toStdString());
        ASSERT_EQ(All(typed), plainScan(typed));
    }
}

TEST_F(AreaItemLookupTest, KeptStagesAreTheSameObjects) {
    WriteRows(kKitRows);
    Load();
    All(QStringLiteral("l"));
    All(QStringLiteral("le"));
    const auto* first = lookup.Stages()[0].get();
    const auto* second = lookup.Stages()[1].get();
    All(QStringLiteral("led"));
    All(QStringLiteral("le"));
    ASSERT_EQ(lookup.Stages().size(), 2u);
    EXPECT_EQ(lookup.Stages()[0].get(), first);
    EXPECT_EQ(lookup.Stages()[1].get(), second);
}

// A reload forgets the stages: the same arguments find the new rows.
TEST_F(AreaItemLookupTest, AReloadRebuildsTheStagesForTheSameArguments) {
    WriteRows(kKitRows);
    Load();
    EXPECT_EQ(All(QStringLiteral("led")).size(), 2);
    WriteRows({{QStringLiteral("LED panel")}});
    Load();
    EXPECT_EQ(All(QStringLiteral("led")), QStringList{QStringLiteral("LED panel")});
    EXPECT_EQ(All(), QStringList{QStringLiteral("LED panel")});
}

// ---- the program stage ------------------------------------------------------------------------------

// The current file whose building type or zip the program's filter column names.
class CatalogueApplication : public FakeApplication {
public:
    TIBF_File* CurrentFile() const override { return file; }
    TIBF_File* file = nullptr;
};

class AreaItemLookupProgramStage : public ClassMappingLibraryTest {
protected:
    void SetUp() override {
        ClassMappingLibraryTest::SetUp();
        RegisterDocumentsTypes();
        SaveModule(QStringLiteral("Lighting"), {{QStringLiteral("Lamp"), QStringLiteral("IBF_AreaItem"), {}},
                                                {QStringLiteral("Fixture"), QStringLiteral("IBF_AreaItem"), {}}});
        SaveModule(QStringLiteral("HVAC"), {{QStringLiteral("Boiler"), QStringLiteral("IBF_AreaItem"), {}}});
        Rebuild();
        file.SetBuildingInfo(&building);
        file.SetClientInfo(&client);
        app.file = &file;
        WriteRows({
            {QStringLiteral("lamp one"), QStringLiteral("Lamp"), "false", "false", QStringLiteral("CAT-L1")},
            {QStringLiteral("lamp two"), QStringLiteral("Lamp"), "true", "false", QStringLiteral("CAT-L2"),
             QStringLiteral("Office")},
            {QStringLiteral("fixture"), QStringLiteral("Fixture"), "false", "true", QStringLiteral("CAT-F1"),
             QStringLiteral("Retail"), "true"},
            {QStringLiteral("boiler"), QStringLiteral("Boiler"), "false", "false", QStringLiteral("CAT-B1"),
             QStringLiteral("office")},
            {QStringLiteral("widget"), QStringLiteral("Widget"), "false", "false", QStringLiteral("CAT-X1")},
        });
        lookup.Initialize();
        ASSERT_TRUE(WaitIdle(lookup));
    }
    void TearDown() override {
        EXPECT_TRUE(testsupport::PumpUntil([] { return TWorkerThread::RunningCount() == 0; }));
        ClassMappingLibraryTest::TearDown();
    }

    CatalogueApplication app;
    ApplicationScope scope{&app};
    TIBF_BuildingInfo building;
    TIBF_ClientInfo client;
    TIBF_File file;
    TIBF_Program program;
    TAreaItemLookup lookup;
};

TEST_F(AreaItemLookupProgramStage, ArgumentsNarrowTheRows) {
    const QStringList all{"CAT-L1", "CAT-B1", "CAT-X1", "CAT-F1", "CAT-L2"};
    const struct {
        const char* name;
        QString classIdentifier;
        QString module;
        bool existing;
        bool recommended;
        bool strict;
        bool exclude;
        QStringList excluded;
        TCatalogueFundingFilter funding;
        QString filterColumn;
        QStringList expected;
    } cases[] = {
        {"everything", {}, {}, true, true, false, false, {}, {}, {}, all},
        {"existing", {}, {}, true, false, false, false, {}, {}, {}, {"CAT-L1", "CAT-B1", "CAT-X1", "CAT-F1"}},
        {"recommended", {}, {}, false, true, false, false, {}, {}, {}, {"CAT-F1", "CAT-L2"}},
        {"neither", {}, {}, false, false, false, false, {}, {}, {}, {}},
        {"class and its module", "LAMP", {}, true, true, false, false, {}, {}, {}, {"CAT-L1", "CAT-F1", "CAT-L2"}},
        {"strict class", "lamp", {}, true, true, true, false, {}, {}, {}, {"CAT-L1", "CAT-L2"}},
        {"module without the class", "Lamp", {}, true, true, false, true, {}, {}, {}, {"CAT-F1"}},
        {"strict class excluded", "Lamp", {}, true, true, true, true, {}, {}, {}, {}},
        {"module", {}, "LIGHTING", true, true, false, false, {}, {}, {}, {"CAT-L1", "CAT-F1", "CAT-L2"}},
        {"strict unknown class", "widget", {}, true, true, true, false, {}, {}, {}, {"CAT-X1"}},
        {"strict without class", {}, {}, true, true, true, false, {}, {}, {}, {}},
        {"excluded entries", {}, {}, true, true, false, false, {"cat-l1", "CAT-B1"}, {}, {}, {"CAT-X1", "CAT-F1", "CAT-L2"}},
        {"funding", {}, {}, true, true, false, false, {}, {true, {"cat-l2", "CAT-B9"}}, {}, {"CAT-F1", "CAT-L2"}},
        {"funding of nothing", {}, {}, true, true, false, false, {}, {true, {}}, {}, {"CAT-F1"}},
        {"inactive funding", {}, {}, true, true, false, false, {}, {false, {"CAT-L1"}}, {}, all},
        {"building type", {}, {}, true, true, false, false, {}, {}, "buildinginfo.buildingtype",
         {"CAT-L1", "CAT-B1", "CAT-X1", "CAT-L2"}},
        {"zip", {}, {}, true, true, false, false, {}, {}, "ClientInfo.Zip", {"CAT-L1", "CAT-X1", "CAT-F1"}},
        {"other column", {}, {}, true, true, false, false, {}, {}, "ClientInfo.City", all},
    };
    building.SetBuildingType(QStringLiteral("OFFICE"));
    client.SetZip(QStringLiteral("retail"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program.SetFilterColumn(c.filterColumn.isEmpty() ? rtl::Nullable<QString>() : c.filterColumn);
        lookup.ClearFilter();
        lookup.Filter(QString(), &program, c.module, c.existing, c.recommended, c.classIdentifier, &c.excluded,
                      c.funding, c.strict, c.exclude);
        EXPECT_EQ(Captions(lookup.FilteredList()), c.expected);
        EXPECT_EQ(lookup.TotalTagAndProgramFilteredCount(), c.expected.size());
    }
}

TEST_F(AreaItemLookupProgramStage, OnlyPermittedClassesPass) {
    TIBF_Program permitted;
    permitted.SetClassIdentifiers(QStringLiteral(R"({"items":["LAMP","Boiler"]})"));
    TAreaItemPermissions permissions;
    permissions.SetPermissionsForProgram(&permitted);
    app.permissions = &permissions;
    lookup.Filter(QString(), &program, QString(), true, true, QString(), nullptr, {}, false, false);
    EXPECT_EQ(Captions(lookup.FilteredList()), (QStringList{"CAT-L1", "CAT-B1", "CAT-L2"}));
    app.permissions = nullptr;
}

// ClearFilter drops the stages at once and forgets their program (the program may be
// freed meanwhile, as on a change of user): the next Filter builds the stage anew.
TEST_F(AreaItemLookupProgramStage, ClearFilterDropsTheStagesAndTheirProgram) {
    lookup.Filter(QStringLiteral("lamp"), &program, QString(), true, true, QString(), nullptr, {}, false, false);
    ASSERT_GT(lookup.TotalTagAndProgramFilteredCount(), 0);
    ASSERT_FALSE(lookup.Stages().empty());
    lookup.ClearFilter();
    EXPECT_EQ(lookup.TotalTagAndProgramFilteredCount(), 0);
    EXPECT_TRUE(lookup.Stages().empty());
    EXPECT_TRUE(lookup.FilteredList().empty());
    lookup.Filter(QString(), &program, QString(), true, true, QString(), nullptr, {}, false, false);
    EXPECT_EQ(lookup.TotalTagAndProgramFilteredCount(), 5);
}

// The first stage is kept while its arguments stay; ClearFilter rebuilds it and applies
// the search text to the new rows.
TEST_F(AreaItemLookupProgramStage, ClearFilterRebuildsTheProgramStage) {
    program.SetFilterColumn(QStringLiteral("BuildingInfo.BuildingType"));
    building.SetBuildingType(QStringLiteral("Retail"));
    const QStringList excluded{QStringLiteral("CAT-X1")};
    auto filter = [&](const QString& text, const QStringList& excludedNow) {
        lookup.Filter(text, &program, QString(), true, true, QString(), &excludedNow, {}, false, false);
        return Captions(lookup.FilteredList());
    };
    EXPECT_EQ(filter(QStringLiteral("e"), excluded), (QStringList{"CAT-L1", "CAT-F1"}));
    // The building type changes: the kept stage does not see it...
    building.SetBuildingType(QStringLiteral("Office"));
    EXPECT_EQ(filter(QStringLiteral("e"), QStringList{QStringLiteral("CAT-X1")}), (QStringList{"CAT-L1", "CAT-F1"}));
    EXPECT_EQ(lookup.ScannedCount(), 0);
    // ...until ClearFilter, after which the same text runs over the new stage.
    lookup.ClearFilter();
    EXPECT_EQ(filter(QStringLiteral("e"), excluded), (QStringList{"CAT-L1", "CAT-B1"}));
    EXPECT_EQ(lookup.ScannedCount(), 3);
    // Other excluded entries rebuild it too; a missing list equals an empty one.
    EXPECT_EQ(filter(QString(), QStringList{QStringLiteral("cat-l2")}), (QStringList{"CAT-L1", "CAT-B1", "CAT-X1"}));
    lookup.Filter(QString(), &program, QString(), true, true, QString(), nullptr, {}, false, false);
    EXPECT_EQ(lookup.TotalTagAndProgramFilteredCount(), 4);
    const auto* stageRows = &lookup.FilteredList();
    const QStringList none;
    lookup.Filter(QStringLiteral("lamp"), &program, QString(), true, true, QString(), &none, {}, false, false);
    EXPECT_EQ(lookup.ScannedCount(), 4);  // the kept first stage
    lookup.Filter(QString(), &program, QString(), true, true, QString(), &none, {}, false, false);
    EXPECT_EQ(&lookup.FilteredList(), stageRows);
}

}  // namespace
