/*
 * Runs an Xvfb child process and points Qt at it. The constructor forks the server, reads its
 * display number from a pipe and leaves either a name or an error; Stop ends and reaps the child,
 * from the destructor or after a failed start. StartTestDisplay turns the outcome into "go on" or
 * an exit status, and must run before the application object, which reads the environment set
 * here. KeepGlDriversLoaded is separate and belongs at the other end of the run.
 */
#include "tests/support/XvfbDisplay.h"

#include "tests/support/RunStatus.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace testsupport {

namespace {

// What a wait status says, for a message.
QString Ending(int status) {
    if (WIFEXITED(status)) return QStringLiteral("ended with status %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return QStringLiteral("was killed by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("stopped");
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed (scripts/setup installs it, Debian package xvfb)");
        return;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        m_error = QStringLiteral("no pipe for Xvfb: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // The server writes its display number to the pipe's write end, which it inherits.
    fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> args = {path,
                                    "-displayfd",
                                    QByteArray::number(pipeFds[1]),
                                    "-screen",
                                    "0",
                                    QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24",
                                    "-nolisten",
                                    "tcp",
                                    "-noreset"};
    std::vector<char*> argv;
    // The pointers lead into the buffers of args, so args must stay alive and unchanged until
    // execv. Both are built before the fork, which leaves the child little to do.
    for (QByteArray& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // The server ends with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would ever come; the
        // changed parent id shows it.
        if (getppid() != parent) _exit(127);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied
        // from the test program.
        _exit(127);
    }
    // While the parent held this end open, a server that died would never give an end of file, and
    // the read loop would sit out its timeout.
    close(pipeFds[1]);
    if (m_pid < 0) {
        m_error = QStringLiteral("Xvfb could not be started: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        close(pipeFds[0]);
        return;
    }
    // The number, then a line end; nothing when the server gives up.
    QByteArray number;
    pollfd ready{pipeFds[0], POLLIN, 0};
    while (!number.endsWith('\n') && poll(&ready, 1, 20000) > 0) {
        char c;
        if (read(pipeFds[0], &c, 1) != 1) break;
        number += c;
    }
    close(pipeFds[0]);
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    // The line end proves the number is whole: "12" and a line end give ":12", while a "1" cut
    // short would name a wrong display.
    if (ok && number.endsWith('\n')) {
        m_name = QStringLiteral(":%1").arg(display);
        return;
    }
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_error = QStringLiteral("Xvfb %1 before it named its display").arg(Ending(status));
        // The child is reaped here, so its id may be reused; -1 keeps Stop from signalling a
        // stranger.
        m_pid = -1;
    } else {
        m_error = QStringLiteral("Xvfb named no display within 20 s");
        Stop();
    }
}

XvfbDisplay::~XvfbDisplay() { Stop(); }

void XvfbDisplay::UseForQt() const {
    qputenv("DISPLAY", m_name.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
}

void XvfbDisplay::Stop() {
    // Covers both no child and a failed fork. kill with -1 would signal every process this user
    // may signal.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    // It removes its lock file and socket as it ends; a server that hangs is killed.
    for (int waited = 0; waited < 100; ++waited) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        usleep(50000);
    }
    kill(m_pid, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie stays behind.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::optional<int> StartTestDisplay(std::unique_ptr<XvfbDisplay>& display, int width, int height) {
    // An empty result means the program goes on, here on whatever display it already has.
    if (qEnvironmentVariable("KELVANE_TEST_DISPLAY") != QLatin1String("xvfb")) return std::nullopt;
    display = std::make_unique<XvfbDisplay>(width, height);
    if (display->Started()) {
        display->UseForQt();
        return std::nullopt;
    }
    const QByteArray why = display->Error().toLocal8Bit();
    if (InContinuousIntegration()) {
        std::fprintf(stderr, "No X display for the tests: %s\n", why.constData());
        std::fflush(stderr);
        return 1;
    }
    std::printf("[  SKIPPED ] No X display for the tests: %s\n", why.constData());
    std::fflush(stdout);
    return kSkippedRunStatus;
}

void KeepGlDriversLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD loads nothing new and RTLD_NODELETE pins what is there, so the handles can be
    // dropped. The names are collected first so that dlopen runs after the walk over the loader's
    // list, not inside it.
    for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace testsupport
