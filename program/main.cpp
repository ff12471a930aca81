// Application entry. The start, in order: the documents folder and the log file of
// this start; one application per documents folder; the secure store; the reflection
// warm-up ("RTTI warm-up: ..."); the application object; the main form, whose creation
// opens (builds, validates, updates, checks) the local database; the window (768 by
// 1024, at most the screen's available area: a screen higher than the window scrolls;
// on the offscreen platform when there is no display) with the splash; one
// second later the start-up presents the first screen; then the event loop. Closing
// the window, or a SIGTERM, SIGINT or SIGHUP, ends the program: the screen in front
// stores what it holds, the screens stop their jobs (waited for) before the
// application object goes. A signal the program was started ignoring stays ignored;
// signals during the end change nothing. A lost X display ends it with status 1 after
// the same store.
//
// Options: --documents DIR (the documents folder, which then also holds the per-user
// data and cache folders the libraries write into), --quit-when-ready (end as soon as
// the first screen is in front, for scripts and measurements).
//
// Exit status: 0 after a normal end, also when the store check found rows that refer
// to missing rows (reported in one line); 1 when the store cannot be read or opened,
// when it cannot take changes (a read-only file, a table that refuses rows), when the
// start-up fails, for an empty --documents folder name, and when the connection to
// the X display is lost; 3 when another instance runs on the same documents folder.

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/PresentationController.h"
#include "app/RttiWarmUp.h"
#include "app/ScreenRegistry.h"
#include "app/UnhandledException.h"
#include "model/LocalDatabase.h"
#include "platform/device/SecureStore.h"
#include "platform/log/Log.h"
#include "platform/log/Version.h"
#include "platform/log/WorkerThread.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Host.h"
#include "platform/ui/QuitSignals.h"
#include "platform/webview/WebEngineView.h"
#include "program/ProgramEnd.h"
#include "program/ProgramScreens.h"
#include "reportserver/ReportServerRegistration.h"
#include "screens/proposal/ReportServerLink.h"
#include "sync/SyncRegistration.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLockFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// An exception that a handler lets out is reported where the event loop would meet it:
// logged and shown, and the application goes on.
class KelvaneApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ReportUnhandledException(QStringLiteral("an event handler"), e);
        } catch (...) {
            ReportUnhandledException(QStringLiteral("an event handler"), std::runtime_error("unknown exception"));
        }
        return false;
    }
};

// The main form while the event loop runs (for the end on a lost display).
TViewMain* g_shownForm = nullptr;

// The connection to the X display broke (the X server or the desktop session ended
// without closing the window): Qt says so through the message handler and then ends
// the process with status 1 at once, so nothing after the event loop runs. The screen
// in front stores what a close would store and the log is ended here.
void EndOnLostDisplay() {
    static bool ended = false;
    if (ended || !g_shownForm) return;
    ended = true;
    StoreOnLostDisplay(*g_shownForm);
    LogMessage(ltInfo, QStringLiteral("End"));
    logging::FinalizeLogging();
}

// Qt's own messages (the platform plugins' notes) go to the log, not to the user.
void QtMessageToLog(QtMsgType type, const QMessageLogContext&, const QString& message) {
    LogMessage(type == QtDebugMsg || type == QtInfoMsg ? ltDebug : ltInfo, QStringLiteral("Qt: ") + message);
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) EndOnLostDisplay();
}

// A seam for the tests of the end (in the builds with the tests' seams): with
// KELVANE_TEST_HOLD_THE_END set, the end stops before its last line, says "Holding the
// end" on the standard output and goes on once the standard input gives a byte or
// ends, so that a test sends signals at a known point.
void HoldTheEndForTests() {
#ifdef KELVANE_TEST_SEAMS
    if (qEnvironmentVariableIsEmpty("KELVANE_TEST_HOLD_THE_END")) return;
    std::printf("Holding the end\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
#endif
}

// The one line that tells the user what the store check found.
QString StoreCheckLine(const TStoreCheck& check, const QString& logFile) {
    QString line = check.Writable ? QStringLiteral("The local database needs attention: ")
                                  : QStringLiteral("The local database cannot take changes: ");
    line += check.Problems.first();
    if (check.Problems.size() > 1) line += QStringLiteral(" (and %1 more)").arg(check.Problems.size() - 1);
    return line + QStringLiteral(". Nothing was deleted or rebuilt; see the log %1").arg(logFile);
}

// The folder of the per-user data and cache folders of a run on the documents folder.
QString UserFoldersOf(const QString& documents) {
    return rtl::PathCombine(rtl::PathCombine(documents, QStringLiteral("TAVO")), QStringLiteral("UserFolders"));
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Without a display the window is drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Field application for energy-efficiency programs"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption documents(QStringLiteral("documents"), QStringLiteral("Documents folder."), QStringLiteral("DIR"));
    QCommandLineOption quitWhenReady(QStringLiteral("quit-when-ready"),
                                     QStringLiteral("End as soon as the first screen is in front."));
    parser.addOption(documents);
    parser.addOption(quitWhenReady);
    // The web views (QtWebEngine) need their settings before the application object.
    // A documents folder the user names keeps everything the run writes: the per-user
    // folders that the web engine and the graphics libraries write into lie in it too
    // (by default they are the user's, the default documents folder among them). Read
    // before the application object; process() below reports a wrong command line.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    // The parser takes whatever follows --documents as its folder, the next option too
    // (--documents --quit-when-ready): a value that begins with "--" is a missing one.
    const bool documentsMissing = parser.isSet(documents) && parser.value(documents).startsWith(QStringLiteral("--"));
    const QString namedDocuments = documentsMissing        ? QString()
                                   : parser.isSet(documents) ? parser.value(documents)
                                                             : qEnvironmentVariable("KELVANE_DOCUMENTS");
    webview::PrepareWebEngine(namedDocuments.trimmed().isEmpty() ? QString() : UserFoldersOf(namedDocuments));
    KelvaneApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KelvaneOne"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVANE_VERSION));

    parser.process(app);
    if (documentsMissing) {
        std::fprintf(stderr, "%s: Missing value after '--documents'.\n", qPrintable(QCoreApplication::applicationName()));
        return 1;
    }
    if (parser.isSet(documents)) {
        // An empty folder name would silently mean the default folder.
        if (parser.value(documents).trimmed().isEmpty()) {
            std::fprintf(stderr, "The --documents option needs a folder; an empty name is refused.\n");
            return 1;
        }
        rtl::SetDocumentsPath(parser.value(documents));
    }

    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());

    QString logFile;
    try {
        logFile = logging::InitializeLogging(rtl::DocumentsPath());
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "Cannot start: %s\n", qPrintable(e.Message()));
        return 1;
    }
    qInstallMessageHandler(QtMessageToLog);
    LogMessage(ltInfo, QStringLiteral("Start ") + GetBuildText() + QStringLiteral(", documents folder ") + rtl::DocumentsPath());
    std::printf("KelvaneOne %s\n", qPrintable(GetBuildText()));
    std::printf("Documents folder: %s\n", qPrintable(rtl::DocumentsPath()));
    std::printf("Log file: %s\n", qPrintable(logFile));
    std::fflush(stdout);

    // One application per documents folder: two would share one store.
    QLockFile instanceLock(rtl::PathCombine(rtl::PathCombine(rtl::DocumentsPath(), QStringLiteral("TAVO")),
                                            QStringLiteral("KelvaneOne.lock")));
    if (!instanceLock.tryLock(0)) {
        const QString line = QStringLiteral("KelvaneOne is already running on the documents folder %1; this start ends.")
                                 .arg(rtl::DocumentsPath());
        LogMessage(ltInfo, line);
        std::fprintf(stderr, "%s\n", qPrintable(line));
        logging::FinalizeLogging();
        return 3;
    }

    std::unique_ptr<device::ISecureStore> secureStore = device::CreateSystemSecureStore(
        QStringLiteral("KelvaneOne"), [](const QString& message) { LogMessage(ltExcept, message); });
    device::SecureStoreScope secureStoreScope(secureStore.get());
    rtl::MainThread::SetExceptionHandler(
        [](const std::exception& e) { ReportUnhandledException(QStringLiteral("a queued call"), e); });

    int rc = 0;
    {
        // Every package the program carries, the report server's included: a class
        // missing here fails only when its first object is converted.
        WarmUpRtti({RegisterSyncTypes, RegisterReportServerTypes});
        TKOApplication application;
        // The application's life-cycle events from Qt's application state.
        ui::QtApplicationEvents applicationEvents;
        ui::ApplicationEventServiceScope applicationEventScope(&applicationEvents);
        // The local report server is the proposal workspace's: it starts it when the
        // screens are prepared and stops it when it is left (through this link). The web
        // views add the running server's secret to every request they send it.
        TReportServerLink reportServers(application);
        webview::WebEngineViewFactory webViews(
            webview::LocalServerAccess{TReportServerLink::SecretHeader(),
                                       [&reportServers] { return reportServers.RunningPort(); },
                                       [&reportServers] { return reportServers.RunningSecret(); }},
            rtl::PathCombine(rtl::PathCombine(rtl::DocumentsPath(), QStringLiteral("TAVO")), QStringLiteral("WebCache")));
        ui::WebViewFactoryScope webViewScope(&webViews);
        const TScreenRegistry screens = ProgramScreens(application, reportServers);
        std::unique_ptr<TViewMain> form;
        try {
            form = std::make_unique<TViewMain>(application, screens);
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("Start-up failed: ") + QString::fromUtf8(e.what()));
            std::fprintf(stderr, "Start-up failed: %s\n", e.what());
            rc = 1;
        }
        if (form) {
            const TStoreCheck& check = application.Database()->StoreCheck();
            if (!check.IsSound()) std::fprintf(stderr, "%s\n", qPrintable(StoreCheckLine(check, logFile)));
            // Nothing can be saved: the start ends with an error once the store is reported.
            if (!check.Writable) rc = 1;
        }
        if (form && rc == 0) {
            ui::FormDialogs dialogs(*form);
            ui::DialogServiceScope dialogScope(dialogs);
            ui::WindowHost host(*form);
            // SIGTERM (the end of the desktop session), SIGINT and SIGHUP close the
            // window as the window manager's close does: the screen in front stores
            // its work.
            ui::QuitSignals quitSignals(host);
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                             [&form] { form->ApplicationIdle(); });
            const bool quit = parser.isSet(quitWhenReady);
            form->OnStartupDone = [&](rtl::TObject*) {
                const QString line =
                    QStringLiteral("First screen: %1 after %2 ms (start-up %3 ms)")
                        .arg(ViewName(application.PresentationController().GetCurrentView()))
                        .arg(sinceStart.elapsed())
                        .arg(form->StartupDurationMs());
                LogMessage(ltInfo, line);
                std::printf("%s\n", qPrintable(line));
                std::fflush(stdout);
                if (quit) rtl::MainThread::ForceQueue([] { QCoreApplication::quit(); });
            };
            // A failed start-up leaves nothing to work with: the program ends with an
            // error once its message is answered (at once for --quit-when-ready).
            bool startupFailed = false;
            form->OnStartupFailed = [&](const QString& message) {
                startupFailed = true;
                LogMessage(ltExcept, QStringLiteral("Start-up failed: ") + message);
                std::fprintf(stderr, "Start-up failed: %s\n", qPrintable(message));
                if (quit) rtl::MainThread::ForceQueue([] { QCoreApplication::exit(1); });
            };
            form->OnStartupFailureAnswered = [](rtl::TObject*) { QCoreApplication::exit(1); };
            // The window takes at most the screen's available area (a dense screen may
            // hold fewer points than the form's 768 by 1024): cut before it shows, and
            // again once the window system has framed it.
            host.FitToScreen();
            host.Show();
            const QSize window = host.FitToScreen();
            LogMessage(ltInfo, QStringLiteral("Window: %1 by %2 points").arg(window.width()).arg(window.height()));
            g_shownForm = form.get();
            rc = app.exec();
            // The end has begun: a further signal changes nothing.
            quitSignals.HoldToTheEnd();
            g_shownForm = nullptr;
            if (startupFailed) rc = 1;
            QObject::disconnect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, nullptr,
                                nullptr);
            // However the loop ended (the window closed, --quit-when-ready), the screens
            // stop their work while the application object is still there.
            form->FormClose();
        }
        // The screens go with the form (the workspace stops its report server).
        form.reset();
        // A job a screen cancelled as it went stops before the application object it
        // works through goes.
        AbandonTheSynchronisation();
    }
    // Worker threads whose completion waits for the main thread are let finish.
    QElapsedTimer draining;
    draining.start();
    while (TWorkerThread::RunningCount() > 0 && draining.elapsed() < 10000) rtl::MainThread::CheckSynchronize(10);
    // The main thread takes no more calls: a worker still waiting for it, or coming to
    // wait later, is released with an error it logs, instead of holding up the exit.
    rtl::MainThread::Stop();
    draining.restart();
    while (TWorkerThread::RunningCount() > 0 && draining.elapsed() < 1000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    HoldTheEndForTests();
    LogMessage(ltInfo, QStringLiteral("End"));
    qInstallMessageHandler(nullptr);
    logging::FinalizeLogging();
    return rc;
}
