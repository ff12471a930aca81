/*
 * Gives tests a temporary folder, a documents folder and time zone set for a scope, and waits that
 * keep the main thread served. The scoped objects save a process-wide setting when built and write
 * it back when destroyed, so nested ones must end in reverse order. The port wait probes by
 * binding and pumps the main thread between probes.
 */
#include "tests/support/TestSupport.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>

namespace testsupport {

TempFolder::TempFolder() : m_dir(std::make_unique<QTemporaryDir>()) {
    m_path = m_dir->path();
}

QString TempFolder::File(const QString& name) const {
    return m_path + QLatin1Char('/') + name;
}

TempDocuments::TempDocuments(const QString& subfolder)
    : m_path(subfolder.isEmpty() ? m_folder.Path() : m_folder.File(subfolder)), m_previous(rtl::DocumentsPath()) {
    // The old path was read in the initializer list, so it is saved before this call replaces it.
    rtl::SetDocumentsPath(m_path);
}

TempDocuments::~TempDocuments() { rtl::SetDocumentsPath(m_previous); }

// An unset TZ and an empty one both read as an empty array, so the flag keeps them apart for the
// destructor.
TimeZoneOverride::TimeZoneOverride() : m_hadTz(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ")) {}

TimeZoneOverride::~TimeZoneOverride() {
    if (m_hadTz)
        qputenv("TZ", m_previous);
    else
        qunsetenv("TZ");
    tzset();
}

void TimeZoneOverride::SetZone(const char* zone) {
    // A failed assertion returns from SetZone only, with TZ untouched; the calling test runs on
    // unless it checks for the failure.
    ASSERT_TRUE(QTimeZone(QByteArray(zone)).isValid()) << "time zone data for " << zone << " is missing";
    qputenv("TZ", zone);
    tzset();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        rtl::MainThread::CheckSynchronize(10);
        QCoreApplication::processEvents();
    }
    return true;
}

bool InContinuousIntegration() { return !qEnvironmentVariableIsEmpty("CI"); }

namespace {

// Nothing listens on the port of the loopback interface: a socket of this process can
// bind it (a connection of the last run still closing does not count).
bool LoopbackPortIsFree(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) return false;
    const int on = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return free;
}

}  // namespace

QString WaitForFreePort(int port, int waitMs, const QString& needs) {
    QElapsedTimer waited;
    waited.start();
    while (!LoopbackPortIsFree(port)) {
        if (waited.elapsed() >= waitMs)
            return QStringLiteral("port %1 of this machine is held by another program; %2 needs it free").arg(port).arg(needs);
        // The condition never holds, so this is a pause of about 100 ms that still runs queued
        // calls.
        PumpUntil([] { return false; }, 100);
    }
    return QString();
}

QString PortWait::Free(const QString& needs) {
    // With a wait of 0 the elapsed check succeeds after the first failed probe, so there is one
    // look and no pause.
    const QString held = WaitForFreePort(m_port, m_ranOut ? 0 : m_waitMs, needs);
    m_ranOut = !held.isEmpty();
    return held;
}

}  // namespace testsupport
