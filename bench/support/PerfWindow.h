#pragma once
// Profiling one tap of a benchmark with perf, not the set-up around it: with
// KELVANE_PERF_CTL naming perf's control FIFO, a PerfWindow enables perf's counting
// for its lifetime (and with KELVANE_PERF_ACK naming the acknowledgement FIFO, waits
// until perf has taken each command). Without the variable it does nothing.
//
//   mkfifo /tmp/ctl /tmp/ack
//   KELVANE_PERF_CTL=/tmp/ctl KELVANE_PERF_ACK=/tmp/ack perf record -D -1
//     --control=fifo:/tmp/ctl,/tmp/ack -g -- bench_item_list --measure=enter --documents=DIR

#include <QByteArray>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

namespace benchsupport {

class PerfWindow {
public:
    // `active` false: nothing (a tap left out of the profile).
    explicit PerfWindow(bool active = true) : m_active(active) {
        if (m_active) Send("enable\n");
    }
    ~PerfWindow() {
        if (m_active) Send("disable\n");
    }
    PerfWindow(const PerfWindow&) = delete;
    PerfWindow& operator=(const PerfWindow&) = delete;

private:
    const bool m_active;

    static void Send(const char* command) {
        static const QByteArray path = qgetenv("KELVANE_PERF_CTL");
        if (path.isEmpty()) return;
        const int fd = open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        const ssize_t n = write(fd, command, qstrlen(command));
        (void)n;
        close(fd);
        static const QByteArray ack = qgetenv("KELVANE_PERF_ACK");
        if (ack.isEmpty()) return;
        const int in = open(ack.constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return;
        char answer[8];
        const ssize_t got = read(in, answer, sizeof answer);
        (void)got;
        close(in);
    }
};

}  // namespace benchsupport
