#include "tests/reportserver/support/RawHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

QByteArray RawHttpAnswer::Header(const QByteArray& name) const {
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
    std::sort(lines.begin(), lines.end());
    return lines;
}

QByteArray BuildRequest(int port, const QByteArray& method, const QByteArray& target, const QList<QByteArray>& headers,
                        const QByteArray& body, bool withHost) {
    QByteArray request = method + " " + target + " HTTP/1.1\r\n";
    if (withHost) request += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    request += "Connection: close\r\n";
    for (const QByteArray& header : headers) request += header + "\r\n";
    if (!body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    return request;
}

namespace {

bool SendAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

RawHttpAnswer Parse(const QByteArray& bytes) {
    RawHttpAnswer answer;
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
    if (!length.isEmpty()) answer.body.truncate(length.toLongLong());
    return answer;
}

}  // namespace

RawHttpAnswer SendRaw(int port, const QByteArray& request, int timeoutMs, int pauseAfterBytes, int pauseMs) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    bool sent = true;
    if (pauseAfterBytes > 0 && pauseAfterBytes < request.size()) {
        sent = SendAll(fd, request.constData(), pauseAfterBytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        sent = sent && SendAll(fd, request.constData() + pauseAfterBytes, request.size() - pauseAfterBytes);
    } else {
        sent = SendAll(fd, request.constData(), request.size());
    }
    Q_UNUSED(sent);  // a refused body still has its answer to read
    QByteArray received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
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
        if (headerEnd >= 0 && !length.isEmpty() && received.size() - headerEnd - 4 >= length.toLongLong()) break;
    }
    ::close(fd);
    return Parse(received);
}
