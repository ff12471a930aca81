#include "platform/ui/QuitSignals.h"

#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Host.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace ui {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, for the handler (-1 while no watch exists).
volatile sig_atomic_t g_writeEnd = -1;

void OnQuitSignal(int signal) {
    const int saved = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        // The signal's number, for the log.
        const char byte = char(signal);
        // Non-blocking: a full pipe already tells the event loop.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

}  // namespace

struct QuitSignals::Watch {
    WindowHost& host;
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction earlier[std::size(kSignals)] = {};

    explicit Watch(WindowHost& host) : host(host) {}

    // The signals held from the end on: nothing more is told to the window.
    bool held = false;
    // Which of kSignals have our handler (the others were ignored from the start).
    bool watched[std::size(kSignals)] = {};

    void Drained() {
        char bytes[64];
        int first = 0;
        for (ssize_t n; (n = ::read(fds[0], bytes, sizeof bytes)) > 0;)
            if (first == 0) first = bytes[0];
        QWidget* window = host.Widget();
        if (held || !window || !window->isVisible()) return;
        LogMessage(ltInfo, QStringLiteral("The program was asked to quit by %1: its window closes").arg(QLatin1String(SignalName(first))));
        window->close();
    }
};

QuitSignals::QuitSignals(WindowHost& host) : m_watch(std::make_unique<Watch>(host)) {
    if (g_writeEnd >= 0) throw rtl::EInvalidOp(QStringLiteral("QuitSignals: one exists already"));
    Watch& w = *m_watch;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, w.fds) != 0)
        throw rtl::Exception(QStringLiteral("QuitSignals: no pipe for the signals: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    w.notifier = std::make_unique<QSocketNotifier>(w.fds[0], QSocketNotifier::Read);
    QObject::connect(w.notifier.get(), &QSocketNotifier::activated, w.notifier.get(), [&w] { w.Drained(); });
    g_writeEnd = w.fds[1];
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        // A signal the program was started ignoring (nohup ignores SIGHUP, a shell's
        // background job SIGINT) stays ignored: whoever started it asked for that.
        if (::sigaction(kSignals[i], nullptr, &w.earlier[i]) == 0 && w.earlier[i].sa_handler == SIG_IGN) {
            LogMessage(ltInfo, QStringLiteral("%1 is ignored, as it was when the program started")
                                   .arg(QLatin1String(SignalName(kSignals[i]))));
            continue;
        }
        if (::sigaction(kSignals[i], &action, &w.earlier[i]) != 0)
            LogMessage(ltExcept, QStringLiteral("QuitSignals: %1 cannot be watched: %2")
                                     .arg(QLatin1String(SignalName(kSignals[i])),
                                          QString::fromLocal8Bit(std::strerror(errno))));
        else
            w.watched[i] = true;
    }
}

void QuitSignals::HoldToTheEnd() { m_watch->held = true; }

QuitSignals::~QuitSignals() {
    Watch& w = *m_watch;
    // Held: the handler stays and, with no pipe, drops what comes until the process ends.
    if (!w.held)
        for (size_t i = 0; i < std::size(kSignals); ++i)
            if (w.watched[i]) ::sigaction(kSignals[i], &w.earlier[i], nullptr);
    g_writeEnd = -1;
    w.notifier.reset();
    ::close(w.fds[0]);
    ::close(w.fds[1]);
}

}  // namespace ui
