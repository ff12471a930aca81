// Entry of the web view tests: what QtWebEngine needs before the application object
// (shared GL contexts, no sandbox as root), a widget application, the main thread and a
// private documents folder.
//
// The run is a new user's and writes only under the build tree: in a folder of its own
// (test-runs/<program>-<process id>) lie an empty home folder, the documents folder, the folders of
// the web views' profiles (WebEngineTestRun.h), and the per-user data and cache
// folders, which the program too moves into a documents folder the user names
// (PrepareWebEngine); the web engine keeps its profiles' preferences there.
//
// The platform is offscreen, or, with KELVANE_TEST_DISPLAY=xvfb, the X display a user
// has (xcb) on an Xvfb of the run's own (XvfbDisplay.h). Without Xvfb that run is
// skipped, and in continuous integration it fails.

#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/webview/WebEngineView.h"
#include "tests/platform/webview/support/WebEngineTestRun.h"
#include "tests/support/RunStatus.h"
#include "tests/support/XvfbDisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KELVANE_LEAK_CHECK 1
#endif
#endif
#if !defined(KELVANE_LEAK_CHECK) && defined(__SANITIZE_ADDRESS__)
#define KELVANE_LEAK_CHECK 1
#endif
#if KELVANE_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

QString g_runFolder;

}  // namespace

QString webviewtest::NewProfileFolder() {
    static int made = 0;
    const QString folder = QDir(g_runFolder).filePath(QStringLiteral("profiles/%1").arg(++made));
    QDir().mkpath(folder);
    return folder;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The run's folder is kept after the run: the web engine writes its last preferences
    // and caches as the process ends. The folders of runs that have ended go as a run
    // begins.
    const QDir runs(QStringLiteral(KELVANE_TEST_RUNS_DIR));
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    for (const QFileInfo& old : runs.entryInfoList({program + QStringLiteral("-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(old.fileName().mid(program.size() + 1).toLongLong(&number));
        if (number && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH) QDir(old.filePath()).removeRecursively();
    }
    const QDir run(runs.filePath(program + QStringLiteral("-%1").arg(getpid())));
    QDir(run.path()).removeRecursively();
    g_runFolder = run.path();
    QDir().mkpath(run.filePath(QStringLiteral("home")));
    QDir().mkpath(run.filePath(QStringLiteral("documents")));
    qputenv("HOME", QFile::encodeName(run.filePath(QStringLiteral("home"))));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_STATE_HOME");

    std::unique_ptr<testsupport::XvfbDisplay> display;
    if (const std::optional<int> status = testsupport::StartTestDisplay(display)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    webview::PrepareWebEngine(run.filePath(QStringLiteral("documents/TAVO/UserFolders")));
    QApplication app(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    rtl::SetDocumentsPath(run.filePath(QStringLiteral("documents")));
    const int failed = RUN_ALL_TESTS();
    testsupport::KeepGlDriversLoaded();
#if KELVANE_LEAK_CHECK
    // The leak check runs now, while the web engine's threads are idle, instead of at
    // exit, when they end as it stops them to read their stacks: the checker crashed
    // there now and then on a loaded machine. What a test left unreachable is found
    // either way.
    __lsan_do_leak_check();
#endif
    return testsupport::RunStatus(failed);
}
