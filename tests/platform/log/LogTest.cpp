/*
 * Checks the log through what it leaves behind: the lines of its file, the lines given to the
 * debug output and the files in its folder. The first tests log through a fixture that opens a log
 * in a temporary folder and collects debug lines in memory; they read the file back while the log
 * is still open. The later ones lay out a folder of earlier logs, start and end logging at a fixed
 * time, and compare the files left and the text of the new log with a table of cases.
 */
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/TimerService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/BoundedWait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Opens a log in a temporary documents folder and captures the debug output.
class LogFixture : public ::testing::Test {
protected:
    testsupport::TempFolder docs;
    // Guards debugLines: the sink appends under this lock, and a test that reads the list must
    // take it too.
    std::mutex mutex;
    QStringList debugLines;
    QString path;

    // The sink holds a pointer to this fixture, so it must be taken off before the fixture goes;
    // TearDown does that before it ends the log.
    void SetUp() override {
        path = logging::InitializeLogging(docs.Path());
        logging::SetDebugOutputSink([this](const QString& line) {
            std::lock_guard lock(mutex);
            debugLines.append(line);
        });
    }
    void TearDown() override {
        logging::SetDebugOutputSink(nullptr);
        logging::FinalizeLogging();
    }
    // Opens the file anew on each call, so it returns what has reached the disk so far; the tests
    // count on an entry being there once its logging call has returned. The failed open is an
    // EXPECT because ASSERT needs a function that returns void.
    QStringList FileLines() const {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static bool AnyContains(const QStringList& lines, const QString& text) {
        for (const QString& l : lines)
            if (l.contains(text)) return true;
        return false;
    }
};

}  // namespace

TEST_F(LogFixture, FileIsNamedAfterTheStartTimeUnderTavoLogs) {
    rtl::FakeClock clock(rtl::EncodeDateTime(2025, 3, 3, 14, 5, 9, 0));
    rtl::ClockScope scope(clock);
    // SetUp has already opened a log named after the real time; this second start under the fake
    // clock gives the name to check, 250303_140509 for 2025-03-03 14:05:09.
    const QString named = logging::InitializeLogging(docs.Path());
    path = named;
    EXPECT_EQ(named, docs.Path() + QStringLiteral("/TAVO/Logs/250303_140509.log"));
    EXPECT_TRUE(QFile::exists(named));
}

TEST_F(LogFixture, TypesGoToFileAndDebugOutputByTheirMasks) {
    struct Case {
        TLogType type;
        QString name;
        bool toDebug;
    };
    // Script code and debug entries are the two that must reach the file but not the debug output.
    const Case cases[] = {
        {ltScriptInfo, QStringLiteral("SCRIPT INFO"), true},  {ltScriptError, QStringLiteral("SCRIPT ERROR"), true},
        {ltScriptLog, QStringLiteral("SCRIPT LOG"), true},    {ltScriptState, QStringLiteral("SCRIPT STATE"), true},
        {ltScriptCode, QStringLiteral("SCRIPT CODE"), false}, {ltInfo, QStringLiteral("INFO"), true},
        {ltExcept, QStringLiteral("EXCEPT"), true},           {ltDebug, QStringLiteral("TAVO DEBUG"), false},
    };
    for (const Case& c : cases) {
        // No message is part of another: "message of INFO" does not occur in "message of SCRIPT
        // INFO", so a match belongs to this case.
        const QString message = QStringLiteral("message of ") + c.name;
        LogMessage(c.type, message);
        const QStringList file = FileLines();
        EXPECT_TRUE(AnyContains(file, QStringLiteral("[") + c.name + QStringLiteral("] ") + message)) << qPrintable(c.name);
        // Held to the end of this pass and no longer: the sink locks the same mutex, which is not
        // recursive, when the next message is logged.
        std::lock_guard lock(mutex);
        EXPECT_EQ(AnyContains(debugLines, message), c.toDebug) << qPrintable(c.name);
    }
}

// Without a sink the debug output is the console, which shows warnings and errors
// alone; the file keeps every entry.
TEST_F(LogFixture, TheConsoleShowsOnlyWarningsAndErrors) {
    testsupport::TempFolder folder;
    const QString consolePath = folder.Path() + QStringLiteral("/console.txt");
    // Sends out what is already buffered, so that it goes to the real console and not into the
    // captured file.
    std::fflush(stderr);
    // Keeps a second descriptor of the real stderr, since dup2 below closes the original; it is
    // put back after the messages are logged.
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    const int console = ::open(QFile::encodeName(consolePath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(console, 0);
    ::dup2(console, STDERR_FILENO);
    ::close(console);
    logging::SetDebugOutputSink(nullptr);
    const TLogType types[] = {ltScriptInfo, ltScriptError, ltScriptLog, ltScriptState,
                              ltScriptCode, ltInfo,        ltExcept,    ltDebug};
    for (const TLogType type : types) LogMessage(type, QStringLiteral("console case %1").arg(int(type)));
    // Must come before stderr is put back, or buffered text would end up on the real console and
    // be absent from the file.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    QFile file(consolePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList shown = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // An ASSERT, because the two lines are indexed next. The numbers 1 and 6 in them are the
    // enumeration values of ltScriptError and ltExcept.
    ASSERT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("[SCRIPT ERROR] console case 1"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("[EXCEPT] console case 6"))) << shown[1].toStdString();
    const QStringList inFile = FileLines();
    for (const TLogType type : types)
        EXPECT_TRUE(AnyContains(inFile, QStringLiteral("console case %1").arg(int(type)))) << int(type);
}

TEST_F(LogFixture, LogFormatFillsPlaceholdersAndSurvivesABadFormat) {
    LogFormat(ltInfo, QStringLiteral("Loaded %s in %d ms"), {QStringLiteral("catalogue"), 42});
    // A text given for %d must not raise out of the call: the entry is still written, with the
    // format left unfilled and followed by " [".
    LogFormat(ltInfo, QStringLiteral("Count %d"), {QStringLiteral("not a number")});
    const QStringList lines = FileLines();
    EXPECT_TRUE(AnyContains(lines, QStringLiteral("Loaded catalogue in 42 ms")));
    EXPECT_TRUE(AnyContains(lines, QStringLiteral("Count %d [")));
}

TEST_F(LogFixture, ManyThreadsLoseNoLineAndInterleaveNone) {
    constexpr int kThreads = 8, kLines = 10000;
    // Replaces the fixture's capturing sink, so that 80,000 lines are neither gathered in memory
    // nor sent to the console.
    logging::SetDebugOutputSink([](const QString&) {});
    std::vector<testsupport::TestThread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back("a logging thread", [t] {
            for (int i = 0; i < kLines; ++i)
                LogMessage(ltDebug, QStringLiteral("worker %1 line %2 end").arg(t).arg(i));
        });
    // The file is read after every writer has ended, so the count below is final.
    for (auto& th : threads) th.Join();

    QSet<QString> seen;
    int entries = 0;
    for (const QString& line : FileLines()) {
        if (!line.contains(QStringLiteral("[TAVO DEBUG]"))) continue;
        ++entries;
        const int at = line.indexOf(QStringLiteral("worker "));
        ASSERT_GE(at, 0) << qPrintable(line);
        // Searched from the worker text onwards: a line cut short or broken into by another lacks
        // this ending after its own start.
        const int end = line.indexOf(QStringLiteral(" end [ThreadId: "), at);
        ASSERT_GT(end, at) << qPrintable(line);
        seen.insert(line.mid(at, end - at));
    }
    EXPECT_EQ(entries, kThreads * kLines);
    // The set catches what the count cannot: one line written twice and another lost still make
    // 80,000 entries, but fewer distinct texts.
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

// ---- the log folder's upkeep at the start ----------------------------------------------

namespace {

// The start's time, which names the current log.
const QDateTime kStart(QDate(2025, 3, 3), QTime(14, 5, 9), Qt::UTC);
const QString kCurrent = QStringLiteral("250303_140509.log");
constexpr qint64 kMB = 1024 * 1024;

// A log of an earlier start: named after the time it was written at, that time on the
// file, its bytes (sparse: the size is what counts).
struct EarlierLog {
    // Days before kStart, fractions allowed: 0.5 is 43,200 seconds earlier, which gives the name
    // 250303_020509.log.
    double ageDays;
    qint64 bytes;
    QString Name() const { return WrittenAt().toString(QStringLiteral("yyMMdd_hhmmss")) + QStringLiteral(".log"); }
    QDateTime WrittenAt() const { return kStart.addSecs(qint64(-ageDays * 86400)); }
};

struct FolderCase {
    const char* name;
    std::vector<EarlierLog> logs;
    qint64 currentBytes;  // > 0: the current log exists already (a start in the same second)
    bool readOnly;        // the folder takes no removal
    std::vector<int> kept;  // indexes into logs
};

// In the first case the logs of 61 and 31 days go by age. The rest take a little over 270 MB, so
// the 29-day log goes, which frees just 4 KB, then the 21-day one, which leaves 180 MB and 1 KB;
// there removal stops. The second case stays just under the bound with 199 MB and 10 bytes. In the
// third the current log's 201 MB count towards the bound, so even a 10-byte log of yesterday goes.
const FolderCase kFolderCases[] = {
    // Older than 30 days; then, oldest first, until the rest take at most 200 MB.
    {"OldOnesThenTheOldestBeyondTheBound",
     {{61, 1024}, {31, 2048}, {29, 4096}, {21, 90 * kMB}, {11, 90 * kMB}, {2, 90 * kMB}, {0.2, 1024}},
     0, false, {4, 5, 6}},
    // Within the bound and the days: nothing goes.
    {"RecentAndWithinTheBound", {{29.5, 100 * kMB}, {3, 99 * kMB}, {0.5, 10}}, 0, false, {0, 1, 2}},
    // The current log alone beyond the bound: every other goes, it stays.
    {"TheCurrentLogIsNeverRemoved", {{40, 10}, {1, 10}}, 201 * kMB, false, {}},
    // A log that cannot be removed stays; the log says so.
    {"ALogThatCannotBeRemovedStays", {{45, 10}, {1, 10}}, 10, true, {0, 1}},
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// The calling thread without root's override of folder permissions (capabilities are
// per thread), for the scope.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        // If the capabilities cannot be read, m_set stays false and the destructor leaves the
        // thread as it was.
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Clears the effective bit alone. The permitted set keeps the capability, which is what
        // lets the destructor raise it again.
        reduced[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        m_set = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutPermissionOverride() {
        if (m_set) ::syscall(SYS_capset, &m_header, m_saved);
    }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface spreads the capabilities over two 32-bit words, so the kernel
    // reads and writes two of these structs.
    __user_cap_data_struct m_saved[2] = {};
    bool m_set = false;
};

class LogFolderUpkeep : public ::testing::TestWithParam<FolderCase> {};

TEST_P(LogFolderUpkeep, AtTheStartOldLogsGoThenTheOldestBeyondTheBound) {
    const FolderCase& c = GetParam();
    testsupport::TempFolder docs;
    const QString folder = docs.Path() + QStringLiteral("/TAVO/Logs");
    ASSERT_TRUE(QDir().mkpath(folder));
    // ASSERT inside a lambda leaves just the lambda; the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    auto make = [&](const QString& name, qint64 bytes, const QDateTime& at) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(bytes));
        // Set after the resize, which would otherwise put the present time on the file.
        ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
    };
    for (const EarlierLog& log : c.logs) ASSERT_NO_FATAL_FAILURE(make(log.Name(), log.bytes, log.WrittenAt()));
    // Dated 40 days back, so a current log judged by its file time would be removed as too old.
    if (c.currentBytes > 0) ASSERT_NO_FATAL_FAILURE(make(kCurrent, c.currentBytes, kStart.addDays(-40)));
    // Not a log of the program's: never touched.
    ASSERT_NO_FATAL_FAILURE(make(QStringLiteral("notes.txt"), 10, kStart.addDays(-400)));
    // Begins like a log's name but ends in .txt, so a match on the beginning alone would wrongly
    // remove it.
    ASSERT_NO_FATAL_FAILURE(make(QStringLiteral("250101_000000.log.txt"), 10, kStart.addDays(-400)));
    // On Linux, removing a file needs write permission on its folder, not on the file. Creating
    // one needs it too, which is why this case has its current log in place beforehand.
    if (c.readOnly) ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    QStringList expected = {kCurrent, QStringLiteral("notes.txt"), QStringLiteral("250101_000000.log.txt")};
    for (const int i : c.kept) expected << c.logs[size_t(i)].Name();
    expected.sort();
    QString path;
    {
        rtl::FakeClock clock(rtl::EncodeDateTime(2025, 3, 3, 14, 5, 9, 0));
        rtl::ClockScope scope(clock);
        // Without this a test run as root could remove the files in spite of the folder's
        // permissions.
        const WithoutPermissionOverride asUser;
        path = logging::InitializeLogging(docs.Path());
        logging::FinalizeLogging();
    }
    // Gives write permission back, so that the temporary folder can be emptied when it goes.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(path, folder + u'/' + kCurrent);
    QStringList left = QDir(folder).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, expected);

    QFile current(path);
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    // A log that existed already is appended to; this skips its old bytes, up to 201 MB, and reads
    // what this start wrote.
    current.seek(std::max<qint64>(0, c.currentBytes));
    const QString text = QString::fromUtf8(current.readAll());
    for (size_t i = 0; i < c.logs.size(); ++i) {
        const bool old = c.logs[i].ageDays > 30;
        // A log kept only because it could not be removed is named, once.
        EXPECT_EQ(text.count(QStringLiteral("[EXCEPT] The old log %1 cannot be removed: ").arg(c.logs[i].Name())),
                  c.readOnly && old ? 1 : 0)
            << c.logs[i].Name().toStdString() << "\n" << text.toStdString();
    }
    // The first case removes 7 - 3 = 4 logs and expects "Old logs removed: 4 of "; where nothing
    // goes, no such entry with 0 may appear.
    const qsizetype removed = qsizetype(c.logs.size() - c.kept.size());
    EXPECT_EQ(text.contains(QStringLiteral("[INFO] Old logs removed: %1 of ").arg(removed)), removed > 0) << text.toStdString();
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Folders, LogFolderUpkeep, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

}  // namespace
