// The application program as a user starts it: the build text, the refused empty
// documents folder, the start on files whose histories cannot be read, which skips
// them and reaches the first screen, a start-up that fails, which ends with an error,
// and the start on a damaged store, which says what is wrong in one line, ends with an
// error when nothing can be saved, and loses no row it could read.

#include "app/RttiWarmUp.h"
#include "documents/DocumentsRegistration.h"
#include "engine/expression/ExpressionRegistration.h"
#include "model/ModelRegistration.h"
#include "model/LocalDatabase.h"
#include "platform/meta/Registry.h"
#include "platform/orm/SQLite.h"
#include "reportserver/ReportServerRegistration.h"
#include "sync/SyncRegistration.h"
#include "tests/support/StoredFileBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDisplay.h"

#include <QDir>
#include <QDateTime>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <linux/capability.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with the arguments until its first screen is in front; `asUser`
// takes from it the capability that lets root write to read-only files. The program
// gets the test's environment, or `environment`.
ProgramRun Start(const QStringList& arguments, bool asUser = false,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (asUser) process.setChildProcessModifier([] { prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0); });
    process.start(QStringLiteral(KELVANE_APP_PROGRAM), arguments + QStringList{QStringLiteral("--quit-when-ready")});
    ProgramRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "the program did not end normally";
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The lines the program wrote for the user on its error output (the log's entries,
// which go there as well, left out).
QStringList UserLines(const ProgramRun& run) {
    static const QRegularExpression logEntry(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:"));
    QStringList lines;
    for (const QString& line : run.err.split(u'\n', Qt::SkipEmptyParts))
        if (!logEntry.match(line).hasMatch()) lines << line;
    return lines;
}

TEST(Main, ShowsTheBuildNumberAndRefusesAnEmptyDocumentsFolder) {
    testsupport::TempFolder folder;
    const ProgramRun run = Start({QStringLiteral("--documents"), folder.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The build number is the version's last part, not "???" nor "Undetermined".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KelvaneOne Build: \\d+\\n")).match(run.out).hasMatch())
        << run.out.toStdString();
    EXPECT_TRUE(QFile::exists(folder.Path() + QStringLiteral("/TAVO/KelvaneOne.sdb")));

    // An empty folder name, and the next option where the folder belongs (Start gives
    // --quit-when-ready last): refused, and no folder is made where the program runs.
    struct Refused {
        QStringList arguments;
        const char* line;
    };
    const QString optionFolder = QDir::current().filePath(QStringLiteral("--quit-when-ready"));
    for (const Refused& r : {Refused{{QStringLiteral("--documents"), QString()},
                                     "The --documents option needs a folder; an empty name is refused."},
                             Refused{{QStringLiteral("--documents")}, "KelvaneOne: Missing value after '--documents'."}}) {
        SCOPED_TRACE(r.arguments.join(u' ').toStdString());
        const ProgramRun refused = Start(r.arguments);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(UserLines(refused), QStringList{QString::fromUtf8(r.line)});
        EXPECT_TRUE(refused.out.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(optionFolder));
        QDir(optionFolder).removeRecursively();
    }
}

// ---- the start ------------------------------------------------------------------------

// The messages of the information lines of the one log file in the folder, in order.
QStringList LogMessages(const QString& documents) {
    const QStringList logs = QDir(documents + QStringLiteral("/TAVO/Logs")).entryList({QStringLiteral("*.log")});
    if (logs.size() != 1) return {};
    QFile file(documents + QStringLiteral("/TAVO/Logs/") + logs.first());
    if (!file.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression entry(QStringLiteral("^\\S+ \\S+ \\[INFO\\] (.*) \\[ThreadId: \\d+\\]$"));
    QStringList messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch()) messages << m.captured(1);
    }
    return messages;
}

TEST(Main, LogsTheStartUpStepsInOrderUpToTheFirstScreen) {
    testsupport::TempFolder folder;
    const ProgramRun run = Start({QStringLiteral("--documents"), folder.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\nFirst screen: Welcome after \\d+ ms \\(start-up \\d+ ms\\)\\n"))
                    .match(run.out)
                    .hasMatch())
        << run.out.toStdString();
    const QStringList expected = {
        QStringLiteral("^Start Build: \\d+, documents folder "),
        QStringLiteral("^RTTI warm-up: [1-9]\\d* classes in \\d+ ms$"),
        QStringLiteral("^Create Database$"),
        QStringLiteral("^TViewMain.FormResize : Start$"),
        QStringLiteral("^Appname: KelvaneOne$"),
        QStringLiteral("^Config file: .*/config.xml$"),
        QStringLiteral("^Config file does not exist!$"),
        QStringLiteral("^First screen: Welcome after \\d+ ms"),
        QStringLiteral("^End$"),
    };
    const QStringList messages = LogMessages(folder.Path());
    qsizetype at = 0;
    for (const QString& pattern : expected) {
        const QRegularExpression re(pattern);
        while (at < messages.size() && !re.match(messages[at]).hasMatch()) ++at;
        EXPECT_LT(at, messages.size()) << "missing or out of order: " << pattern.toStdString() << "\n"
                                       << messages.join(u'\n').toStdString();
    }
    EXPECT_TRUE(QDir(folder.Path() + QStringLiteral("/TAVO/Photos")).exists());
}

// The start registers the classes of every package the program carries: the count
// its warm-up logs is that of all the packages' classes together (a package left out
// answers "the object's class is not registered" once its first object is converted).
TEST(Main, RegistersTheClassesOfEveryPackageAtStartUp) {
    testsupport::TempFolder folder;
    const ProgramRun run = Start({QStringLiteral("--documents"), folder.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList warmUp = LogMessages(folder.Path()).filter(QRegularExpression(QStringLiteral("^RTTI warm-up: ")));
    ASSERT_EQ(warmUp.size(), 1);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^RTTI warm-up: (\\d+) classes in \\d+ ms$")).match(warmUp.first());
    ASSERT_TRUE(m.hasMatch()) << warmUp.first().toStdString();

    // Every generated package of the product, registered here as well.
    RegisterModelTypes();
    RegisterDocumentsTypes();
    RegisterExpressionTypes();
    RegisterSyncTypes();
    const int withoutReportServer = int(meta::Registry::Instance().Classes().size());
    RegisterReportServerTypes();
    const int all = int(meta::Registry::Instance().Classes().size());
    ASSERT_GT(all, withoutReportServer);
    EXPECT_EQ(m.captured(1).toInt(), all);
}

// The console carries the lines the README describes and the log's warnings and
// errors; the information entries stay in the log file.
TEST(Main, TheConsoleShowsItsOwnLinesAndTheLogsWarningsAndErrorsAlone) {
    testsupport::TempFolder folder;
    const ProgramRun run = Start({QStringLiteral("--documents"), folder.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList out = run.out.split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        QStringLiteral("^KelvaneOne Build: \\d+$"),
        QStringLiteral("^Documents folder: ") + QRegularExpression::escape(folder.Path()) + u'$',
        QStringLiteral("^Log file: ") + QRegularExpression::escape(folder.Path()) + QStringLiteral("/TAVO/Logs/\\d{6}_\\d{6}\\.log$"),
        QStringLiteral("^First screen: Welcome after \\d+ ms"),
    };
    ASSERT_EQ(out.size(), expected.size()) << run.out.toStdString();
    for (qsizetype i = 0; i < out.size(); ++i)
        EXPECT_TRUE(QRegularExpression(expected[i]).match(out[i]).hasMatch()) << out[i].toStdString();
    static const QRegularExpression logEntry(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\S+ \\[([A-Z ]+)\\] "));
    for (const QString& line : run.err.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = logEntry.match(line);
        if (m.hasMatch()) {
            EXPECT_TRUE(m.captured(1) == u"EXCEPT" || m.captured(1) == u"SCRIPT ERROR") << line.toStdString();
        }
    }
    EXPECT_TRUE(LogMessages(folder.Path()).contains(QStringLiteral("Create Database")));
}

// The lines of the program's standard output until `line` (at most a minute).
QString ReadUntil(QProcess& program, const QString& line) {
    QString out;
    for (int waited = 0; waited < 60000 && !out.contains(line); waited += 100) {
        program.waitForReadyRead(100);
        out += QString::fromUtf8(program.readAllStandardOutput());
    }
    return out;
}

// Starts the program on the documents folder and waits for its first screen; what it
// printed until then.
QString StartUntilTheFirstScreen(QProcess& program, const QString& documents) {
    program.start(QStringLiteral(KELVANE_APP_PROGRAM), {QStringLiteral("--documents"), documents});
    return ReadUntil(program, QStringLiteral("First screen:"));
}

TEST(Main, ASecondStartOnTheSameDocumentsFolderEndsWithAnError) {
    testsupport::TempFolder folder;
    QProcess first;
    const QString out = StartUntilTheFirstScreen(first, folder.Path());
    ASSERT_TRUE(out.contains(QStringLiteral("First screen:"))) << out.toStdString();

    const ProgramRun second = Start({QStringLiteral("--documents"), folder.Path()});
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_EQ(UserLines(second),
              QStringList{QStringLiteral("KelvaneOne is already running on the documents folder %1; this start ends.")
                              .arg(folder.Path())});
    first.terminate();
    first.waitForFinished(10000);
    // Once the first has ended, the folder is free again.
    EXPECT_EQ(Start({QStringLiteral("--documents"), folder.Path()}).exitCode, 0);
}

// A SIGTERM (as the end of the desktop session sends), a SIGINT (Ctrl+C in the
// terminal) and a SIGHUP (the terminal hung up) end the program as closing its window
// does: the log names the signal, and the program ends normally, with status 0. Signals
// that come while it ends (here: all three, twice, while the end is held before its
// last line) change nothing: the same status, the log ending with "End".
TEST(Main, AQuitSignalEndsTheProgramAsClosingItsWindowDoesAndFurtherSignalsChangeNothing) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        testsupport::TempFolder folder;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELVANE_TEST_HOLD_THE_END"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        const QString out = StartUntilTheFirstScreen(program, folder.Path());
        ASSERT_TRUE(out.contains(QStringLiteral("First screen:"))) << out.toStdString();
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        const QString held = ReadUntil(program, QStringLiteral("Holding the end\n"));
        ASSERT_TRUE(held.contains(QStringLiteral("Holding the end\n"))) << "the end was not reached: " << held.toStdString();
        for (int round = 0; round < 2; ++round)
            for (const int further : {SIGTERM, SIGINT, SIGHUP}) ASSERT_EQ(::kill(pid_t(program.processId()), further), 0);
        program.closeWriteChannel();  // the end goes on
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        const QStringList messages = LogMessages(folder.Path());
        EXPECT_EQ(messages.filter(QStringLiteral("asked to quit")),
                  QStringList{QStringLiteral("The program was asked to quit by %1: its window closes")
                                  .arg(QLatin1String(signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP"))})
            << messages.join(u'\n').toStdString();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.last(), QStringLiteral("End"));
    }
}

// The signals the process ignores, as the system shows them (/proc/<pid>/status).
quint64 IgnoredSignals(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

// Started under nohup (SIGHUP ignored), the program keeps ignoring SIGHUP once its
// window shows: a SIGHUP then a SIGTERM end it by the SIGTERM alone.
TEST(Main, ASignalIgnoredFromTheStartStaysIgnored) {
    testsupport::TempFolder folder;
    QProcess program;
    program.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    const QString out = StartUntilTheFirstScreen(program, folder.Path());
    ASSERT_TRUE(out.contains(QStringLiteral("First screen:"))) << out.toStdString();
    EXPECT_TRUE(IgnoredSignals(program.processId()) & (quint64(1) << (SIGHUP - 1))) << "SIGHUP is no longer ignored";
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGHUP), 0);
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QStringList messages = LogMessages(folder.Path());
    EXPECT_TRUE(messages.contains(QStringLiteral("SIGHUP is ignored, as it was when the program started")))
        << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages.filter(QStringLiteral("asked to quit")),
              QStringList{QStringLiteral("The program was asked to quit by SIGTERM: its window closes")})
        << messages.join(u'\n').toStdString();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("End"));
}

// The log folder of a season's use: at the start the logs last written more than 30
// days ago go, then the oldest until the rest take at most 200 MB; the newest and the
// current log stay, and so does what is not a log.
TEST(Main, AStartRemovesTheOldLogsThenTheOldestBeyondTheBound) {
    testsupport::TempFolder folder;
    const QString logs = folder.Path() + QStringLiteral("/TAVO/Logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    struct Earlier {
        int ageDays;
        qint64 bytes;
        bool kept;
    };
    constexpr qint64 kMB = 1024 * 1024;
    const QDateTime now = QDateTime::currentDateTime();
    QStringList expected;
    for (const Earlier& e : {Earlier{40, 5000, false}, Earlier{35, 120 * kMB, false}, Earlier{20, 120 * kMB, false},
                             Earlier{10, 100 * kMB, true}, Earlier{1, 5000, true}}) {
        // Named after the start that wrote it, its last entry on the file (sparse).
        const QDateTime at = now.addDays(-e.ageDays);
        QFile log(logs + u'/' + at.toString(QStringLiteral("yyMMdd_hhmmss")) + QStringLiteral(".log"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        ASSERT_TRUE(log.resize(e.bytes));
        ASSERT_TRUE(log.setFileTime(at, QFileDevice::FileModificationTime));
        if (e.kept) expected << QFileInfo(log).fileName();
    }
    QFile other(logs + QStringLiteral("/readme.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    ASSERT_TRUE(other.setFileTime(now.addDays(-100), QFileDevice::FileModificationTime));
    other.close();
    expected << QStringLiteral("readme.txt");

    const ProgramRun run = Start({QStringLiteral("--documents"), folder.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QRegularExpressionMatch current = QRegularExpression(QStringLiteral("\nLog file: .*/(\\d{6}_\\d{6}\\.log)\n")).match(run.out);
    ASSERT_TRUE(current.hasMatch()) << run.out.toStdString();
    expected << current.captured(1);
    expected.sort();
    QStringList left = QDir(logs).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, expected);
}

// The connection to the X display lost under the program (its X server ended, as when
// the desktop session ends without closing the window): Qt reports it and ends the
// program with status 1, after the screen in front stored what a close would store and
// the log was ended ("End"). The documents folder is free again and the store sound:
// the next start reaches its first screen.
TEST(Main, ALostDisplayEndsTheProgramAfterTheStoreAClosingWouldMake) {
    auto display = std::make_unique<testsupport::XvfbDisplay>(1024, 1280);
    if (!display->Started()) GTEST_SKIP() << display->Error().toStdString();
    testsupport::TempFolder folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display->Name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(environment);
    const QString out = StartUntilTheFirstScreen(program, folder.Path());
    ASSERT_TRUE(out.contains(QStringLiteral("First screen:"))) << out.toStdString();
    display.reset();  // the X server ends
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1) << program.readAllStandardError().toStdString();
    const QStringList messages = LogMessages(folder.Path());
    const qsizetype broke = messages.indexOf(QRegularExpression(QStringLiteral("Qt: The X11 connection broke.*")));
    const qsizetype lost = messages.indexOf(QStringLiteral("The connection to the display is lost: the program ends"));
    EXPECT_GE(broke, 0) << messages.join(u'\n').toStdString();
    EXPECT_GT(lost, broke);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("End"));
    const ProgramRun next = Start({QStringLiteral("--documents"), folder.Path()});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
}

// The first window on screens of fewer points than the form's 768 by 1024: 2560 by
// 1600 pixels at scale 2 are 1280 by 800 points, 1600 by 1100 pixels at 1.5 are 1067 by
// 733. The window takes at most the screen's available area (what does not fit then
// scrolls); on a screen that holds it, it keeps the form's size.
TEST(Main, TheFirstWindowTakesAtMostTheScreensArea) {
    struct Case {
        int width, height;
        const char* scale;
        const char* window;
    };
    for (const Case& c : {Case{2560, 1600, "2", "Window: 768 by 800 points"},
                          Case{1600, 1100, "1.5", "Window: 768 by 733 points"},
                          Case{1024, 1280, "1", "Window: 768 by 1024 points"}}) {
        SCOPED_TRACE(c.window);
        testsupport::XvfbDisplay display(c.width, c.height);
        if (!display.Started()) GTEST_SKIP() << display.Error().toStdString();
        testsupport::TempFolder folder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.Name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.scale));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const ProgramRun run = Start({QStringLiteral("--documents"), folder.Path()}, false, environment);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList messages = LogMessages(folder.Path());
        EXPECT_TRUE(messages.contains(QLatin1String(c.window))) << messages.join(u'\n').toStdString();
    }
}

// A documents folder the user names holds everything the program writes: its own
// files and the per-user folders the libraries under it write into (the web engine's
// profiles and preferences, the shader and font caches), which are the documents
// folder's own for that run. The home folder of a new user stays empty. Without a
// named folder the documents folder is the user's data folder, which the libraries
// share.
TEST(Main, ANamedDocumentsFolderHoldsWhatTheProgramWrites) {
    struct Case {
        const char* name;
        bool option;  // --documents, else KELVANE_DOCUMENTS
    };
    for (const Case& c : {Case{"--documents", true}, Case{"KELVANE_DOCUMENTS", false}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder home;
        testsupport::TempFolder folder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "KELVANE_DOCUMENTS"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home.Path());
        if (!c.option) environment.insert(QStringLiteral("KELVANE_DOCUMENTS"), folder.Path());
        const ProgramRun run =
            Start(c.option ? QStringList{QStringLiteral("--documents"), folder.Path()} : QStringList(), false, environment);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("Documents folder: ") + folder.Path() + u'\n')) << run.out.toStdString();
        EXPECT_EQ(QDir(home.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
        for (const char* user : {"data", "cache"})
            EXPECT_TRUE(QDir(folder.Path() + QStringLiteral("/TAVO/UserFolders/") + QLatin1String(user)).exists()) << user;
    }

    testsupport::TempFolder home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "KELVANE_DOCUMENTS"}) environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.Path());
    const ProgramRun run = Start({}, false, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString documents = home.Path() + QStringLiteral("/.local/share/KelvaneOne");
    EXPECT_TRUE(run.out.contains(QStringLiteral("Documents folder: ") + documents + u'\n')) << run.out.toStdString();
    EXPECT_FALSE(QDir(documents + QStringLiteral("/TAVO/UserFolders")).exists());
}

// ---- project files that cannot be read, a start-up that fails --------------------------------

// The identifiers of a stored file, of its areas and of its items, in order.
struct StoredIDs {
    QString file;
    QStringList areas;
    QStringList items;
};

// The store of `documents` as a synchronisation leaves it: a signed-in account with a
// file of two areas of two items for each company.
QList<StoredIDs> StoreSignedInFiles(const QString& documents, const QStringList& companies) {
    WarmUpRtti();
    const testsupport::DocumentsStore store(documents);
    TKOApplication& app = store.Application();
    testsupport::StoreSignedInUser(app);
    testsupport::StoredFileBuilder files(app);
    QList<StoredIDs> stored;
    for (const QString& company : companies) {
        const testsupport::StoredFile file =
            files.File(company).Stage(1, rtl::NowUtc()).Area(QStringLiteral("Hall"), 2).Area(QStringLiteral("Shop"), 2).Save();
        StoredIDs ids{file.file->ID.ToString(), {}, {}};
        for (const TIBF_Area* area : file.areas) ids.areas << area->ID.ToString();
        for (const TIBF_AreaItem* item : file.items) ids.items << item->ID.ToString();
        stored << ids;
    }
    return stored;
}

QString StoreOf(const QString& documents) { return documents + QStringLiteral("/TAVO/KelvaneOne.sdb"); }

// Every column of the rows of the files, of their areas and of their items, read
// through a connection of its own.
QStringList FileRows(const QString& documents, const QStringList& fileIDs) {
    orm::TSQLiteConnection db(StoreOf(documents));
    const QString files = QStringLiteral("('") + fileIDs.join(QStringLiteral("', '")) + QStringLiteral("')");
    const QString areas = QStringLiteral("(SELECT IBF_Area_ID FROM IBF_AREA WHERE IBF_Area_File_ID IN %1)").arg(files);
    QStringList rows;
    for (const QString& sql : {QStringLiteral("SELECT * FROM IBF_FILE WHERE IBF_File_ID IN ") + files,
                               QStringLiteral("SELECT * FROM IBF_AREA WHERE IBF_Area_File_ID IN ") + files,
                               QStringLiteral("SELECT * FROM IBF_AREA_ITEM WHERE IBF_AreaItem_Area_ID IN ") + areas}) {
        orm::Statement statement(db, sql);
        while (statement.Step()) {
            QStringList row;
            for (int c = 0; c < statement.ColumnCount(); ++c)
                row << (statement.IsNull(c) ? QStringLiteral("NULL") : statement.ColumnText(c));
            rows << row.join(u'|');
        }
    }
    return rows;
}

// The text of the one log file in the folder.
QString LogText(const QString& documents) {
    const QStringList logs = QDir(documents + QStringLiteral("/TAVO/Logs")).entryList({QStringLiteral("*.log")});
    if (logs.size() != 1) return {};
    QFile file(documents + QStringLiteral("/TAVO/Logs/") + logs.first());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A file whose area history and one whose item history cannot be read (written straight
// into the store) do not stop the start: the rehash skips each (one line in the log
// naming the file and the history) and the first screen comes; they stay in the store as
// they were.
TEST(Main, FilesWhoseHistoriesCannotBeReadAreSkippedAndTheStartGoesOn) {
    testsupport::TempFolder folder;
    const QList<StoredIDs> files = StoreSignedInFiles(
        folder.Path(), {QStringLiteral("Area broken"), QStringLiteral("Item broken"), QStringLiteral("Readable")});
    {
        orm::TSQLiteConnection db(StoreOf(folder.Path()));
        db.Execute(QStringLiteral(R"(UPDATE IBF_AREA SET HISTORY = '{"stages":[' WHERE IBF_Area_ID = '%1')").arg(files[0].areas[1]));
        db.Execute(QStringLiteral("UPDATE IBF_AREA_ITEM SET HISTORY = '%1' WHERE IBF_AreaItem_ID = '%2'")
                       .arg(QString(100000, u'['), files[1].items[2]));
    }
    const QStringList before = FileRows(folder.Path(), {files[0].file, files[1].file});
    ASSERT_EQ(before.size(), 2 + 4 + 8);
    ASSERT_TRUE(before.join(u'\n').contains(QStringLiteral(R"({"stages":[)"))) << before.join(u'\n').toStdString();

    const ProgramRun run = Start({QStringLiteral("--documents"), folder.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\nFirst screen: \\w+ after \\d+ ms")).match(run.out).hasMatch())
        << run.out.toStdString();
    const QString log = LogText(folder.Path());
    EXPECT_EQ(log.count(QStringLiteral("[EXCEPT] Rehash Files: file %1 is skipped, its history of area %2 [")
                            .arg(files[0].file, files[0].areas[1])),
              1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("[EXCEPT] Rehash Files: file %1 is skipped, its history of item %2 [")
                            .arg(files[1].file, files[1].items[2])),
              1)
        << log.toStdString();
    EXPECT_FALSE(log.contains(files[2].file + QStringLiteral(" is skipped")));
    EXPECT_TRUE(LogMessages(folder.Path()).contains(QStringLiteral("Rehash Files - Done")));
    EXPECT_EQ(FileRows(folder.Path(), {files[0].file, files[1].file}), before);
}

// Any other failure of the start-up (here a row the store cannot read into its object)
// ends the program with an error, saying why on the console; nothing is written.
TEST(Main, AStartUpThatFailsEndsWithAnErrorAndSaysWhy) {
    testsupport::TempFolder folder;
    const QList<StoredIDs> files = StoreSignedInFiles(folder.Path(), {QStringLiteral("Acme")});
    orm::TSQLiteConnection(StoreOf(folder.Path()))
        .Execute(QStringLiteral("UPDATE IBF_AREA SET COMPARE_ID = 'no guid' WHERE IBF_Area_ID = '%1'").arg(files[0].areas[0]));
    const QStringList before = FileRows(folder.Path(), {files[0].file});

    const ProgramRun run = Start({QStringLiteral("--documents"), folder.Path()});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("First screen:"))) << run.out.toStdString();
    EXPECT_EQ(UserLines(run), QStringList{QStringLiteral("Start-up failed: Column IBF_AREA.COMPARE_ID holds 'no guid', which "
                                                         "is not a valid value of TIBF_Area.FCompareID")});
    EXPECT_EQ(FileRows(folder.Path(), {files[0].file}), before);
}

// ---- damaged stores ---------------------------------------------------------------------

struct Damage {
    const char* name;
    std::function<void(orm::TSQLiteConnection& db, const QString& file)> apply;
    bool asUser;      // the file is read-only and the program runs without root's override
    int exitCode;
    QString message;  // the start of the one line for the user ("" for none)
    bool unreadable;  // the rows cannot be read before the start either
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const Damage kDamages[] = {
    {"ExtraNotNullColumnWithoutDefault",
     [](orm::TSQLiteConnection& db, const QString&) {
         const QString ddl = db.QueryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'IBF_AREA'"));
         orm::ForeignKeysOffGuard off(db);
         // The items' foreign keys keep naming IBF_AREA.
         db.Execute(QStringLiteral("PRAGMA legacy_alter_table = ON"));
         db.Execute(QStringLiteral("ALTER TABLE IBF_AREA RENAME TO OLD_AREA"));
         db.Execute(ddl.left(ddl.lastIndexOf(u')')) + QStringLiteral(", EXTRA TEXT NOT NULL)"));
         db.Execute(QStringLiteral("INSERT INTO IBF_AREA SELECT *, 'kept' FROM OLD_AREA"));
         db.Execute(QStringLiteral("DROP TABLE OLD_AREA"));
     },
     false, 1,
     QStringLiteral("The local database cannot take changes: table IBF_AREA cannot take rows: Column IBF_AREA.EXTRA "
                    "is not mapped and requires a value: rows cannot be inserted."),
     false},
    {"DroppedParentTableWithChildren",
     [](orm::TSQLiteConnection& db, const QString&) {
         orm::ForeignKeysOffGuard off(db);
         db.Execute(QStringLiteral("DROP TABLE IBF_FILE"));
     },
     false, 0,
     QStringLiteral("The local database needs attention: 3 rows of IBF_AREA refer to rows of IBF_FILE that do not exist."),
     false},
    {"ReadOnlyFile",
     [](orm::TSQLiteConnection&, const QString& file) {
         QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
     },
     true, 1,
     QStringLiteral("The local database cannot take changes: the database file cannot be written: attempt to write a "
                    "readonly database."),
     false},
    {"TruncatedFile",
     [](orm::TSQLiteConnection&, const QString& file) {
         QFile f(file);
         ASSERT_TRUE(f.resize(f.size() / 2));
     },
     false, 1, QStringLiteral("Start-up failed: The local database %1 cannot be read: database disk image is malformed"),
     true},
    {"RandomBytes",
     [](orm::TSQLiteConnection&, const QString& file) {
         QFile f(file);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         uint32_t x = 88172645u;
         for (int i = 0; i < 64 * 1024; ++i) {
             x ^= x << 13, x ^= x >> 17, x ^= x << 5;
             f.putChar(char(x));
         }
     },
     false, 1, QStringLiteral("Start-up failed: The local database %1 cannot be read: file is not a database"), true},
    {"EmptyFile",
     [](orm::TSQLiteConnection&, const QString& file) {
         QFile f(file);
         ASSERT_TRUE(f.resize(0));
     },
     false, 0, QString(), false},
};

class DamagedStore : public ::testing::TestWithParam<Damage> {
protected:
    // Rows of the project-file tables, by table; empty when the file cannot be read.
    QMap<QString, int64_t> Counts() {
        QMap<QString, int64_t> counts;
        try {
            orm::TSQLiteConnection db(File());
            for (const char* table : {"IBF_FILE", "IBF_AREA", "IBF_AREA_ITEM"}) {
                const QString name = QString::fromLatin1(table);
                if (db.QueryText(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = '%1'").arg(name)) == u"1")
                    counts[name] = db.QueryText(QStringLiteral("SELECT COUNT(*) FROM ") + name).toLongLong();
            }
        } catch (const orm::ESQLiteError&) {
            counts.clear();
        }
        return counts;
    }
    QString File() const { return folder.Path() + QStringLiteral("/TAVO/KelvaneOne.sdb"); }
    QByteArray Bytes() const {
        QFile f(File());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testsupport::TempFolder folder;
};

TEST_P(DamagedStore, SaysWhatIsWrongInOneLineAndKeepsTheRows) {
    const Damage& d = GetParam();
    // A store built by the program, holding a file with three areas of two items each.
    ASSERT_EQ(Start({QStringLiteral("--documents"), folder.Path()}).exitCode, 0);
    {
        orm::TSQLiteConnection db(File());
        db.Execute(QStringLiteral("INSERT INTO IBF_FILE (IBF_File_ID) VALUES ('{00000000-0000-0000-0000-0000000000F1}')"));
        for (int a = 1; a <= 3; ++a) {
            db.Execute(QStringLiteral("INSERT INTO IBF_AREA (IBF_Area_ID, IBF_Area_File_ID) VALUES "
                                      "('{00000000-0000-0000-0000-00000000000%1}', '{00000000-0000-0000-0000-0000000000F1}')")
                           .arg(a));
            for (int i = 1; i <= 2; ++i)
                db.Execute(QStringLiteral("INSERT INTO IBF_AREA_ITEM (IBF_AreaItem_ID, IBF_AreaItem_Area_ID) VALUES "
                                          "('{00000000-0000-0000-0000-0000000000%1%2}', '{00000000-0000-0000-0000-00000000000%1}')")
                               .arg(a)
                               .arg(i));
        }
        d.apply(db, File());
    }
    const QMap<QString, int64_t> before = Counts();
    EXPECT_TRUE(!d.unreadable || before.isEmpty());
    const QByteArray bytes = Bytes();

    const ProgramRun run = Start({QStringLiteral("--documents"), folder.Path()}, d.asUser);
    EXPECT_EQ(run.exitCode, d.exitCode) << run.err.toStdString();
    const QStringList lines = UserLines(run);
    if (d.message.isEmpty()) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    } else {
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(d.message.contains(u"%1") ? d.message.arg(File()) : d.message))
            << lines[0].toStdString();
    }
    if (d.unreadable || d.asUser) {
        EXPECT_EQ(Bytes(), bytes);  // not written to
    } else {
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            EXPECT_EQ(Counts().value(it.key()), it.value()) << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedStore, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
