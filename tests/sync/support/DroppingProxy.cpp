/*
 * Relays HTTP requests one at a time between a client and a server on the loopback interface, and
 * spoils the ones that a rule selects. The acceptor thread opens and closes the port and starts a
 * thread for each connection, which loops over reading a request, looking up its fault and then
 * failing or relaying it. Rules, client sockets and the thread list share one mutex, while the
 * stop and refusal flags are atomics that the loops poll. The listening socket belongs to the
 * acceptor while it runs, so other threads ask for a change through a flag and wait.
 */
#include "tests/sync/support/DroppingProxy.h"
#include "tests/support/BoundedWait.h"

#include <QUrl>

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

// Reads more bytes into `buffer`; false at the end of the stream, on an error or
// when the proxy stops.
bool ReadMore(int fd, QByteArray& buffer, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        pollfd pfd{fd, POLLIN, 0};
        // The 50 ms limit bounds how long a silent peer can hide the stop flag, since the
        // destructor joins threads that may be waiting here.
        const int ready = poll(&pfd, 1, 50);
        if (ready < 0) return false;
        if (ready == 0) continue;
        char chunk[16384];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, int(n));
        return true;
    }
    return false;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
        // to a closed peer into an error return; the default SIGPIPE would end the whole test
        // process.
        const ssize_t n = send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

// One message (head and body, framed by Content-Length) from the stream; the bytes
// after it stay in `buffer`. Returns the head's lines in `head`.
bool ReadMessage(int fd, QByteArray& buffer, QByteArray& message, QList<QByteArray>& head, const std::atomic<bool>& stop) {
    qsizetype end;
    while ((end = buffer.indexOf("\r\n\r\n")) < 0)
        if (!ReadMore(fd, buffer, stop)) return false;
    head = buffer.left(end).split('\n');
    // Without a Content-Length header the length stays 0 and the message ends at the blank line.
    qsizetype length = 0;
    for (QByteArray line : head) {
        line = line.trimmed();
        if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank-line separator: with it at offset 100 and a length of 20, the message is
    // 124 bytes.
    const qsizetype total = end + 4 + length;
    while (buffer.size() < total)
        if (!ReadMore(fd, buffer, stop)) return false;
    message = buffer.left(total);
    buffer.remove(0, total);
    return true;
}

}  // namespace

// Port 0 lets the system choose; the number is read back because a later reopening must bind the
// same one. The thread starts last, once the socket and port it uses are set.
DroppingProxy::DroppingProxy(int upstreamPort) : m_upstreamPort(upstreamPort) {
    if (!Listen(0)) throw std::runtime_error("the proxy cannot listen");
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

DroppingProxy::~DroppingProxy() {
    m_stop.store(true);
    // The acceptor goes first, so no client or thread can be added during the steps below.
    m_acceptor.join();
    {
        // The lock ends before the joins, because each serving thread takes it on its way out and
        // would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        for (int fd : m_clients) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : m_threads) t.join();
    if (m_listen >= 0) close(m_listen);
}

bool DroppingProxy::Listen(int port) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets the same port be bound again while closed connections still linger on it.
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listen, 16) != 0) {
        close(m_listen);
        m_listen = -1;
        return false;
    }
    m_listening.store(true);
    return true;
}

QString DroppingProxy::Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void DroppingProxy::Drop(const QByteArray& method, const QString& route, int count) { Fail(method, route, ProxyFault::Drop, count); }

void DroppingProxy::Fail(const QByteArray& method, const QString& route, ProxyFault fault, int count) {
    std::lock_guard lock(m_mutex);
    // A second rule for the same method and route replaces the first, including its remaining
    // count.
    m_drops[QString::fromLatin1(method) + QLatin1Char(' ') + route] = {fault, count};
}

void DroppingProxy::FailWhereQueryHolds(const QByteArray& method, const QString& route, const QString& queryHolds,
                                        ProxyFault fault, int count) {
    std::lock_guard lock(m_mutex);
    m_queryFaults.push_back({QString::fromLatin1(method) + QLatin1Char(' ') + route, queryHolds, fault, count});
}

void DroppingProxy::SetRefusing(bool refusing) {
    m_refusing.store(refusing);
    if (refusing) {
        // Connections the client keeps open would carry its next request past the refusal.
        std::lock_guard lock(m_mutex);
        // Shutdown only wakes the serving threads; each closes its own descriptor.
        for (int fd : m_clients) shutdown(fd, SHUT_RDWR);
    }
    // The acceptor closes or opens the port; wait until it has.
    EXPECT_TRUE(testsupport::HoldsWithin([&] { return m_listening.load() != refusing; },
                                         refusing ? "the proxy to close its port" : "the proxy to open its port"));
}

std::optional<ProxyFault> DroppingProxy::FaultFor(const QByteArray& method, const QString& route, const QString& query) {
    std::lock_guard lock(m_mutex);
    const QString key = QString::fromLatin1(method) + QLatin1Char(' ') + route;
    // Query rules come before plain ones, in the order they were added. A count of 2 goes to 1,
    // then 0, after which the rule is passed over and a later one may match; -1 is never
    // decremented.
    for (QueryFault& f : m_queryFaults) {
        if (f.key != key || f.left == 0 || !query.contains(f.holds, Qt::CaseInsensitive)) continue;
        if (f.left > 0) --f.left;
        ++m_dropped;
        return f.fault;
    }
    auto it = m_drops.find(key);
    if (it == m_drops.end() || it.value().second == 0) return std::nullopt;
    if (it.value().second > 0) --it.value().second;
    ++m_dropped;
    return it.value().first;
}

void DroppingProxy::AcceptLoop() {
    while (!m_stop.load()) {
        // The port follows the refusal: closed while refusing, the same one again after.
        if (m_refusing.load() && m_listen >= 0) {
            close(m_listen);
            m_listen = -1;
            m_listening.store(false);
        } else if (!m_refusing.load() && m_listen < 0) {
            Listen(m_port);  // tried again on the next turn when the port is not free yet
        }
        if (m_listen < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd pfd{m_listen, POLLIN, 0};
        // Waking every 20 ms lets the loop notice a stop or refusal without a new connection.
        if (poll(&pfd, 1, 20) <= 0) continue;
        const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Held across both insertions, so the new thread cannot remove its client before the
        // thread is recorded.
        std::lock_guard lock(m_mutex);
        m_clients.push_back(client);
        m_threads.emplace_back([this, client] { Serve(client); });
    }
}

void DroppingProxy::Serve(int client) {
    // Outlives the loop turns, because bytes of the next request may arrive with the current one.
    QByteArray fromClient;
    bool reset = false;
    for (;;) {
        QByteArray request, reply, fromServer;
        QList<QByteArray> head;
        if (!ReadMessage(client, fromClient, request, head, m_stop)) break;
        const QList<QByteArray> requestLine = head.value(0).trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        QByteArray path = requestLine.value(1);
        QString query;
        if (const qsizetype at = path.indexOf('?'); at >= 0) {
            query = QUrl::fromPercentEncoding(path.mid(at + 1));
            path.truncate(at);
        }
        const qsizetype at = path.indexOf("/kve/v1/");
        // Skips the 8 characters of the prefix, so "/kve/v1/Files/File" gives "Files/File".
        const QString route = QString::fromUtf8(at >= 0 ? path.mid(at + 8) : path);
        const std::optional<ProxyFault> fault = FaultFor(method, route, query);
        // CutOff needs a real reply to cut, so it goes on to the server; the other faults end here
        // and the server never sees the request.
        if (fault && *fault != ProxyFault::CutOff) {
            if (*fault == ProxyFault::Reset) {
                // Closed with a zero linger time: the peer gets a reset, not an end.
                const linger abort{1, 0};
                setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                reset = true;
            } else if (*fault == ProxyFault::Stall) {
                QByteArray ignored;
                while (ReadMore(client, ignored, m_stop)) ignored.clear();  // until the client gives up
            }
            break;
        }
        // A connection to the server per request: the server may close idle ones.
        const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(m_upstreamPort));
        const bool relayed = connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                             WriteAll(upstream, request) && ReadMessage(upstream, fromServer, reply, head, m_stop);
        close(upstream);
        if (relayed && fault) {
            // The head announces the whole body; half of it comes before the end.
            const qsizetype body = reply.indexOf("\r\n\r\n") + 4;
            // With a 200-byte head and a 1000-byte body, 700 bytes are sent.
            WriteAll(client, reply.left(body + (reply.size() - body) / 2));
            break;
        }
        if (!relayed || !WriteAll(client, reply)) break;
    }
    // A shutdown would send an orderly end first, so a reset is left to the close below.
    if (!reset) shutdown(client, SHUT_RDWR);
    // Removal and close happen under one lock, so no other thread can shut down a descriptor
    // number the system has already reused.
    std::lock_guard lock(m_mutex);
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (*it != client) continue;
        m_clients.erase(it);
        close(client);
        break;
    }
}

}  // namespace testsupport
