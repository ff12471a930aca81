/*
 * Forwards HTTP requests from a loopback port to the server and logs what came back. The
 * constructor opens the listener and starts Accept, which gives each connection to Serve on a new
 * thread; Serve reads a request, rewrites it, relays the reply and appends a record. The threads
 * share m_stop, which ends their wait loops, and m_exchanges, which m_mutex guards.
 */
#include "tests/reportserver/support/HeaderAddingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace {

constexpr int kProxyWaitMs = 10000;

// Reads from `fd` into `buffer` until `done` holds (or, without `done`, until the peer
// closes); false when the peer went silent, closed first or the proxy stops.
bool ReceiveUntil(int fd, QByteArray& buffer, const std::function<bool()>& done, const std::atomic<bool>& stop) {
    char chunk[65536];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProxyWaitMs);
    // `done` is tested before the first read, so a body that came in with the head needs no
    // further recv.
    while (!done || !done()) {
        if (stop || std::chrono::steady_clock::now() >= until) return false;
        pollfd p{fd, POLLIN, 0};
        // Short waits let the loop notice `stop` within about 50 ms.
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // Without `done` the peer's close is the expected end and gives true; with it, the close
        // came too early.
        if (n <= 0) return !done;
        buffer.append(chunk, qsizetype(n));
    }
    return true;
}

bool SendWhole(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t sent = ::send(fd, data, size_t(left), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        left -= sent;
    }
    return true;
}

int ConnectToServer(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

HeaderAddingProxy::HeaderAddingProxy(int serverPort, QByteArray headerLine)
    : m_serverPort(serverPort), m_headerLine(std::move(headerLine)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is 0, so bind lets the system choose a free one and getsockname reads
    // it back; m_port stays 0 if a step fails.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_listener, 64) == 0 &&
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

HeaderAddingProxy::~HeaderAddingProxy() {
    m_stop = true;
    // The acceptor ends first, as it appends to m_connections; the listener closes last, because
    // the acceptor polls it.
    m_acceptor.join();
    for (std::thread& connection : m_connections) connection.join();
    ::close(m_listener);
}

void HeaderAddingProxy::Accept() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client >= 0) m_connections.emplace_back([this, client] { Serve(client); });
    }
}

// One exchange per connection: the request in absolute form becomes one in origin form
// for the server, with "Connection: close" and the added header line; the answer goes
// back as it came, and both connections close.
void HeaderAddingProxy::Serve(int client) {
    QByteArray request;
    if (ReceiveUntil(client, request, [&] { return request.contains("\r\n\r\n"); }, m_stop)) {
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        QList<QByteArray> lines = request.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        const QByteArray ours = "http://127.0.0.1:" + QByteArray::number(m_serverPort);
        QByteArray target = requestLine.value(1);
        qint64 length = 0;
        QByteArray head;
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            if (name == "content-length") length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            // The browser's own connection headers are dropped because the forwarded head ends
            // with "Connection: close"; the reply is read until the server closes, so a kept-alive
            // connection would run into the time limit.
            if (name == "connection" || name == "proxy-connection") continue;
            head += line + "\r\n";
        }
        QByteArray body = request.mid(headEnd + 4);
        // The target is checked first, so a request for anywhere else is refused without waiting
        // for its body.
        const bool ok = target.startsWith(ours + "/") &&
                        ReceiveUntil(client, body, [&] { return body.size() >= length; }, m_stop);
        int status = 502;
        QByteArray answer = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        const int server = ok ? ConnectToServer(m_serverPort) : -1;
        if (server >= 0) {
            if (!m_headerLine.isEmpty() && method != "OPTIONS") head += m_headerLine + "\r\n";
            const QByteArray forwarded =
                method + " " + target.mid(ours.size()) + " HTTP/1.1\r\n" + head + "Connection: close\r\n\r\n" + body;
            QByteArray reply;
            if (SendWhole(server, forwarded) && ReceiveUntil(server, reply, {}, m_stop) && reply.startsWith("HTTP/1.")) {
                answer = reply;
                // In "HTTP/1.1 200 OK" the status starts at index 9.
                status = reply.mid(9, 3).toInt();
            }
            ::close(server);
        }
        SendWhole(client, answer);
        // The record follows the send, so a client can hold its answer shortly before Saw finds
        // the exchange.
        std::lock_guard lock(m_mutex);
        m_exchanges.append({method, target.mid(ours.size()), status});
    }
    ::close(client);
}

QList<HeaderAddingProxy::Exchange> HeaderAddingProxy::Exchanges() const {
    std::lock_guard lock(m_mutex);
    return m_exchanges;
}

bool HeaderAddingProxy::Saw(const QByteArray& method, const QByteArray& path, int status) const {
    std::lock_guard lock(m_mutex);
    // The path must match exactly, query string included.
    for (const Exchange& exchange : m_exchanges)
        if (exchange.method == method && exchange.path == path && exchange.status == status) return true;
    return false;
}
