#pragma once
// The report server in a child process of the test program, so that the memory it takes
// is its own and not the clients'. The child is this program again, running the
// fixture's server (ReportServerTest.DISABLED_ServesAParentProcess) until its input
// closes; under AddressSanitizer it keeps no quarantine of freed memory, which would
// otherwise count as resident.

#include <QByteArray>
#include <QProcess>

class ReportServerProcess {
public:
    // Starts the child and waits until its server listens (IsRunning() false when it did
    // not within a minute). `requestTimeoutMs` > 0 gives the server that request deadline
    // and connection read time instead of its own.
    explicit ReportServerProcess(int requestTimeoutMs = 0);
    ~ReportServerProcess();  // closes the child's input and waits for it to end
    ReportServerProcess(const ReportServerProcess&) = delete;
    ReportServerProcess& operator=(const ReportServerProcess&) = delete;

    bool IsRunning() const { return m_port > 0; }
    int Port() const { return m_port; }
    // The header line of the application's web view: "X-Report-Secret: ...".
    QByteArray SecretHeader() const { return m_secretHeader; }
    // The child's resident memory now, and the most it has held since ResetPeak, in
    // bytes (its VmRSS and VmHWM); -1 when unknown.
    qint64 ResidentBytes() const;
    qint64 PeakResidentBytes() const;
    void ResetPeak();

private:
    qint64 StatusValue(const char* name) const;

    QProcess m_process;
    int m_port = 0;
    QByteArray m_secretHeader;
};

// The line the child prints once its server listens: this, the port and the secret's
// header line.
inline constexpr const char* kReportServerChildReady = "report server child listening:";
// The environment variable that gives the child's server its request deadline.
inline constexpr const char* kReportServerChildTimeout = "KELVANE_REPORT_SERVER_CHILD_TIMEOUT_MS";
