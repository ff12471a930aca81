/*
 * Sends hand-written requests to a loopback port at various paces and parses what comes back. Each
 * sender opens its own connection with Connect, writes, collects bytes with ReadAnswer, closes the
 * socket and returns the result of Parse; if connecting fails it returns a default answer with
 * status 0. ReadAnswer also runs Parse on the bytes so far to find the end of an answer, and the
 * streaming senders ask ServerSpoke between writes so that they stop once the server reacts.
 */
#include "tests/reportserver/support/RawHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

QByteArray RawHttpAnswer::Header(const QByteArray& name) const {
    // The first of several headers with the same name wins; an absent header and an empty one both
    // give an empty result.
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QStringList RawHttpAnswer::RouteHeaders() const {
    QStringList lines;
    for (const auto& [n, v] : headers) {
        const QByteArray lower = n.toLower();
        if (lower == "content-type" || lower == "cache-control" || lower.startsWith("access-control-"))
            lines << QString::fromLatin1(n + ": " + v);
    }
    // Sorting makes the list independent of the order sent. Names keep their case, so
    // "Content-Type" sorts before "access-control-allow-origin".
    std::sort(lines.begin(), lines.end());
    return lines;
}

QByteArray BuildRequest(int port, const QByteArray& method, const QByteArray& target, const QList<QByteArray>& headers,
                        const QByteArray& body, bool withHost) {
    QByteArray request = method + " " + target + " HTTP/1.1\r\n";
    if (withHost) request += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    request += "Connection: close\r\n";
    for (const QByteArray& header : headers) request += header + "\r\n";
    // An empty POST, PUT or PATCH still states "Content-Length: 0"; a GET without a body gets no
    // such line.
    if (!body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    return request;
}

namespace {

bool SendAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        // This send can block while the server is not reading, which is why the streaming senders
        // use MSG_DONTWAIT for their bodies. MSG_NOSIGNAL turns a closed connection into an error
        // return instead of a SIGPIPE.
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

RawHttpAnswer Parse(const QByteArray& bytes) {
    RawHttpAnswer answer;
    answer.raw = bytes;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0) return answer;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    answer.status = status.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) answer.headers.append(qMakePair(line.left(colon), line.mid(colon + 1).trimmed()));
    }
    answer.body = bytes.mid(end + 4);
    const QByteArray length = answer.Header("Content-Length");
    // With Content-Length 5 and 8 bytes after the head, the body keeps the first 5; a shorter body
    // stays as it is. Without the header, the body is everything after the head, chunk framing
    // included.
    if (!length.isEmpty()) answer.body.truncate(length.toLongLong());
    return answer;
}

}  // namespace

namespace {

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads the answer until it is complete, the server closes or `timeoutMs` passes.
QByteArray ReadAnswer(int fd, int timeoutMs) {
    QByteArray received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // The deadline covers the whole read, so each wait gets only what is left; a timeout of 0
        // reads nothing.
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, qsizetype(n));
        // A complete answer ends the read even if the server keeps the connection.
        const RawHttpAnswer partial = Parse(received);
        const QByteArray length = partial.Header("Content-Length");
        const qsizetype headerEnd = received.indexOf("\r\n\r\n");
        // With the blank line at offset 60 and Content-Length 10, the answer is complete at 60 + 4
        // + 10 = 74 bytes. An answer without that header ends only at the close or the deadline.
        if (headerEnd >= 0 && !length.isEmpty() && received.size() - headerEnd - 4 >= length.toLongLong()) break;
    }
    return received;
}

// True when an answer has started to arrive or the server has closed the connection.
bool ServerSpoke(int fd) {
    // A zero timeout only looks: nothing is consumed, so the answer is still there for ReadAnswer.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

}  // namespace

RawHttpAnswer SendRaw(int port, const QByteArray& request, int timeoutMs, int pauseAfterBytes, int pauseMs) {
    const int fd = Connect(port);
    if (fd < 0) return {};
    bool sent = true;
    if (pauseAfterBytes > 0 && pauseAfterBytes < request.size()) {
        sent = SendAll(fd, request.constData(), pauseAfterBytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        sent = sent && SendAll(fd, request.constData() + pauseAfterBytes, request.size() - pauseAfterBytes);
    } else {
        sent = SendAll(fd, request.constData(), request.size());
    }
    Q_UNUSED(sent);  // a refused body still has its answer to read
    const QByteArray received = ReadAnswer(fd, timeoutMs);
    ::close(fd);
    return Parse(received);
}

RawHttpAnswer SendDripping(int port, const QByteArray& head, const QByteArray& drip, int intervalMs, int totalMs) {
    const int fd = Connect(port);
    if (fd < 0) return {};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    bool open = SendAll(fd, head.constData(), head.size());
    while (open && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        // The interval is spent in poll, so an answer cuts it short.
        if (::poll(&p, 1, intervalMs) > 0) break;  // the server answered or closed
        open = SendAll(fd, drip.constData(), drip.size());
    }
    const QByteArray received = open ? ReadAnswer(fd, 1000) : ReadAnswer(fd, 0);
    ::close(fd);
    return Parse(received);
}

RawHttpAnswer SendChunksUntilAnswered(int port, const QByteArray& head, int chunkSize, qint64 maxBytes,
                                      const std::function<void()>& sample) {
    const int fd = Connect(port);
    if (fd < 0) return {};
    // A chunkSize of 4096 gives the size line "1000", then 4096 bytes and a line end. The size
    // must be above 0, since a zero-size chunk would end the body.
    const QByteArray chunk = QByteArray::number(chunkSize, 16) + "\r\n" + QByteArray(chunkSize, 'x') + "\r\n";
    bool open = SendAll(fd, head.constData(), head.size());
    // Only whole chunks are started: with maxBytes 10000 and chunkSize 4096, three go out, 12288
    // bytes without framing.
    for (qint64 sent = 0; open && sent < maxBytes && !ServerSpoke(fd); sent += chunkSize) {
        // Never blocks for long: a server that stops reading has answered, or will.
        qsizetype offset = 0;
        const auto stalled = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (open && offset < chunk.size() && !ServerSpoke(fd)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 100) <= 0) {
                open = std::chrono::steady_clock::now() < stalled;  // a server that neither reads nor answers
                continue;
            }
            // POLLOUT promises some room, not room for the whole rest, so the send must not wait;
            // `offset` carries a partial send into the next round.
            const ssize_t n = ::send(fd, chunk.constData() + offset, size_t(chunk.size() - offset), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            open = n > 0;
            offset += n > 0 ? n : 0;
        }
        if (sample) sample();
    }
    // The closing chunk goes out only while the server is silent; after an early answer the last
    // chunk may be incomplete.
    if (open && !ServerSpoke(fd)) SendAll(fd, "0\r\n\r\n", 5);
    const QByteArray received = ReadAnswer(fd, 10000);
    ::close(fd);
    return Parse(received);
}

RawHttpAnswer SendBodyUntilAnswered(int port, const QByteArray& head, const std::function<QByteArray()>& next,
                                    bool chunked, int timeoutMs) {
    const int fd = Connect(port);
    if (fd < 0) return {};
    bool open = SendAll(fd, head.constData(), head.size());
    for (bool last = false; open && !last && !ServerSpoke(fd);) {
        const QByteArray piece = next();
        last = piece.isEmpty();
        // A chunked piece of 255 bytes goes out under the size line "ff". Unchunked, the empty
        // last piece sends nothing, so `head` must state the body's length itself.
        const QByteArray bytes =
            !chunked ? piece : last ? QByteArray("0\r\n\r\n") : QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        // Never blocks for long: a server that stops reading has answered, or will.
        qsizetype offset = 0;
        const auto stalled = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (open && offset < bytes.size() && !ServerSpoke(fd)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 100) <= 0) {
                open = std::chrono::steady_clock::now() < stalled;
                continue;
            }
            const ssize_t n = ::send(fd, bytes.constData() + offset, size_t(bytes.size() - offset), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            open = n > 0;
            offset += n > 0 ? n : 0;
        }
    }
    // Read even after a failed send, as the server may have answered before it closed.
    const QByteArray received = ReadAnswer(fd, timeoutMs);
    ::close(fd);
    return Parse(received);
}

// The request must leave the connection open, so one from BuildRequest, which asks for a close,
// does not suit repeated sending.
RawHttpAnswer SendKeptAliveSlowly(int port, const QByteArray& request, int count, int spreadMs) {
    const int fd = Connect(port);
    if (fd < 0) return {};
    constexpr int kPieces = 8;
    QByteArray received;
    for (int i = 0; i < count; ++i) {
        bool open = true;
        for (int piece = 0; piece < kPieces && open; ++piece) {
            // Multiplying before dividing leaves no gaps: 100 bytes are cut at 0, 12, 25, 37, 50,
            // 62, 75, 87 and 100.
            const qsizetype from = request.size() * piece / kPieces;
            const qsizetype to = request.size() * (piece + 1) / kPieces;
            open = SendAll(fd, request.constData() + from, to - from);
            // No pause follows the last piece, so a spreadMs of 800 gives seven pauses of 100 ms.
            if (piece + 1 < kPieces) std::this_thread::sleep_for(std::chrono::milliseconds(spreadMs / kPieces));
        }
        const QByteArray answer = open ? ReadAnswer(fd, 10000) : QByteArray();
        if (answer.isEmpty()) break;
        received += answer;
    }
    ::close(fd);
    // Parse stops at the first blank line and cuts the body to its Content-Length, which keeps
    // later answers out of the first one's body.
    RawHttpAnswer first = Parse(received);
    first.raw = received;
    return first;
}
