#include "tests/support/TestSupport.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>
#include <gtest/gtest.h>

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
    rtl::SetDocumentsPath(m_path);
}

TempDocuments::~TempDocuments() { rtl::SetDocumentsPath(m_previous); }

TimeZoneOverride::TimeZoneOverride() : m_hadTz(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ")) {}

TimeZoneOverride::~TimeZoneOverride() {
    if (m_hadTz)
        qputenv("TZ", m_previous);
    else
        qunsetenv("TZ");
    tzset();
}

void TimeZoneOverride::SetZone(const char* zone) {
    ASSERT_TRUE(QTimeZone(QByteArray(zone)).isValid()) << "time zone data for " << zone << " is missing";
    qputenv("TZ", zone);
    tzset();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        rtl::MainThread::CheckSynchronize(10);
        QCoreApplication::processEvents();
    }
    return true;
}

}  // namespace testsupport
