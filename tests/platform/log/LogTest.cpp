#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/TimerService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/BoundedWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Opens a log in a temporary documents folder and captures the debug output.
class LogFixture : public ::testing::Test {
protected:
    testsupport::TempFolder docs;
    std::mutex mutex;
    QStringList debugLines;
    QString path;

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
    const Case cases[] = {
        {ltScriptInfo, QStringLiteral("SCRIPT INFO"), true},  {ltScriptError, QStringLiteral("SCRIPT ERROR"), true},
        {ltScriptLog, QStringLiteral("SCRIPT LOG"), true},    {ltScriptState, QStringLiteral("SCRIPT STATE"), true},
        {ltScriptCode, QStringLiteral("SCRIPT CODE"), false}, {ltInfo, QStringLiteral("INFO"), true},
        {ltExcept, QStringLiteral("EXCEPT"), true},           {ltDebug, QStringLiteral("TAVO DEBUG"), false},
    };
    for (const Case& c : cases) {
        const QString message = QStringLiteral("message of ") + c.name;
        LogMessage(c.type, message);
        const QStringList file = FileLines();
        EXPECT_TRUE(AnyContains(file, QStringLiteral("[") + c.name + QStringLiteral("] ") + message)) << qPrintable(c.name);
        std::lock_guard lock(mutex);
        EXPECT_EQ(AnyContains(debugLines, message), c.toDebug) << qPrintable(c.name);
    }
}

// Without a sink the debug output is the console, which shows warnings and errors
// alone; the file keeps every entry.
TEST_F(LogFixture, TheConsoleShowsOnlyWarningsAndErrors) {
    testsupport::TempFolder folder;
    const QString consolePath = folder.Path() + QStringLiteral("/console.txt");
    std::fflush(stderr);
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
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    QFile file(consolePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList shown = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("[SCRIPT ERROR] console case 1"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("[EXCEPT] console case 6"))) << shown[1].toStdString();
    const QStringList inFile = FileLines();
    for (const TLogType type : types)
        EXPECT_TRUE(AnyContains(inFile, QStringLiteral("console case %1").arg(int(type)))) << int(type);
}

TEST_F(LogFixture, LogFormatFillsPlaceholdersAndSurvivesABadFormat) {
    LogFormat(ltInfo, QStringLiteral("Loaded %s in %d ms"), {QStringLiteral("catalogue"), 42});
    LogFormat(ltInfo, QStringLiteral("Count %d"), {QStringLiteral("not a number")});
    const QStringList lines = FileLines();
    EXPECT_TRUE(AnyContains(lines, QStringLiteral("Loaded catalogue in 42 ms")));
    EXPECT_TRUE(AnyContains(lines, QStringLiteral("Count %d [")));
}

TEST_F(LogFixture, ManyThreadsLoseNoLineAndInterleaveNone) {
    constexpr int kThreads = 8, kLines = 10000;
    logging::SetDebugOutputSink([](const QString&) {});
    std::vector<testsupport::TestThread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back("a logging thread", [t] {
            for (int i = 0; i < kLines; ++i)
                LogMessage(ltDebug, QStringLiteral("worker %1 line %2 end").arg(t).arg(i));
        });
    for (auto& th : threads) th.Join();

    QSet<QString> seen;
    int entries = 0;
    for (const QString& line : FileLines()) {
        if (!line.contains(QStringLiteral("[TAVO DEBUG]"))) continue;
        ++entries;
        const int at = line.indexOf(QStringLiteral("worker "));
        ASSERT_GE(at, 0) << qPrintable(line);
        const int end = line.indexOf(QStringLiteral(" end [ThreadId: "), at);
        ASSERT_GT(end, at) << qPrintable(line);
        seen.insert(line.mid(at, end - at));
    }
    EXPECT_EQ(entries, kThreads * kLines);
    EXPECT_EQ(seen.size(), kThreads * kLines);
}
