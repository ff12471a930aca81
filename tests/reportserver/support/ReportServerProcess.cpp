/*
 * Runs this same test executable again as a child and watches it through its pipes and /proc. The
 * constructor reads the child's standard output until the ready line gives the port and secret
 * header; if that never comes, the port stays 0. Memory queries go by the child's process id, and
 * the destructor ends it.
 */
#include "tests/reportserver/support/ReportServerProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <chrono>

ReportServerProcess::ReportServerProcess(int requestTimeoutMs) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVANE_REPORT_SERVER_CHILD"), QStringLiteral("1"));
    if (requestTimeoutMs > 0)
        environment.insert(QString::fromLatin1(kReportServerChildTimeout), QString::number(requestTimeoutMs));
    // Inherited options go first: when a flag is given twice, the last value wins.
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty()) asan += QLatin1Char(':');
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + QStringLiteral("quarantine_size_mb=0:thread_local_quarantine_size_kb=0"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ReportServerTest.DISABLED_ServesAParentProcess"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
    if (!m_process.waitForStarted(10000)) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until && m_process.state() == QProcess::Running) {
        // Buffered lines are taken first, since waitForReadyRead waits for new data; its
        // one-second limit lets the loop recheck the deadline and the child's state.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(1000)) continue;
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (!line.startsWith(kReportServerChildReady)) continue;
            // With "4711 X-Report-Secret: abc" after the prefix, word 0 is the port; the rest is
            // joined again because the header itself holds a space.
            const QList<QByteArray> words = line.mid(qsizetype(qstrlen(kReportServerChildReady))).trimmed().split(' ');
            m_secretHeader = words.mid(1).join(' ');
            m_port = words.value(0).toInt();
            return;
        }
    }
}

ReportServerProcess::~ReportServerProcess() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();
    // A child that ignores the end of its input for a minute is killed, then waited for again so
    // that it is reaped.
    if (!m_process.waitForFinished(60000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

qint64 ReportServerProcess::StatusValue(const char* name) const {
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // Read whole, because /proc files report size 0 and atEnd() would stop a line loop at once.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(name)) continue;
        const QList<QByteArray> words = line.simplified().split(' ');  // "VmRSS: 1234 kB"
        return words.value(1).toLongLong() * 1024;
    }
    return -1;
}

qint64 ReportServerProcess::ResidentBytes() const { return StatusValue("VmRSS:"); }

qint64 ReportServerProcess::PeakResidentBytes() const { return StatusValue("VmHWM:"); }

void ReportServerProcess::ResetPeak() {
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(m_process.processId()));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");  // the peak starts again from what is resident
}
