/*
 * Drives one blocking loopback socket with plain system calls, polling before each read so that a
 * silent server cannot hang a test. A failed connect leaves the descriptor at -1, and the sending
 * and reading loops then do nothing. Bytes read while waiting for an answer or for the close
 * gather in a shared buffer, which ReadAnswer hands over and empties. SendUntilAnswered only
 * notices that an answer has come and leaves it in the socket for a later ReadAnswer.
 */
#include "tests/platform/net/support/RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever".
int MsLeft(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// True when `received` holds a whole answer: its head and as much body as it announces.
bool Complete(const QByteArray& received) {
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) return false;
    const QByteArray head = received.left(end).toLower();
    // The leading line feed ties the match to the start of a line; with it the pattern is 16
    // characters long, hence the offset below. Without this header the answer counts as complete
    // once its head has ended.
    const qsizetype at = head.indexOf("\ncontent-length:");
    if (at < 0) return true;
    // If this is the last head line, no carriage return follows; lineEnd is -1, and the negative
    // length makes mid take the rest.
    const qsizetype lineEnd = head.indexOf('\r', at + 1);
    const qint64 length = head.mid(at + 16, lineEnd - at - 16).trimmed().toLongLong();
    return received.size() - end - 4 >= length;
}

}  // namespace

RawConnection::RawConnection(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Close();
}

RawConnection::~RawConnection() { Close(); }

void RawConnection::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool RawConnection::Send(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (m_fd >= 0 && left > 0) {
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
        // an error instead of a SIGPIPE that would end the test process.
        const ssize_t sent = ::send(m_fd, data, size_t(left), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        left -= sent;
    }
    return m_fd >= 0;
}

qint64 RawConnection::SendUntilAnswered(const std::function<QByteArray()>& next, int stallMs) {
    qint64 total = 0;
    QByteArray piece = next();
    qsizetype offset = 0;
    while (m_fd >= 0 && !piece.isEmpty()) {
        pollfd p{m_fd, short(POLLIN | POLLOUT), 0};
        if (::poll(&p, 1, stallMs) <= 0) break;  // the server takes nothing more
        // Tested before sending, so an answer stops the flow even while the socket still takes
        // bytes.
        if (p.revents & (POLLIN | POLLERR | POLLHUP)) break;  // an answer (or the end) came
        const ssize_t sent =
            ::send(m_fd, piece.constData() + offset, size_t(piece.size() - offset), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (sent <= 0) break;
        total += sent;
        offset += sent;
        if (offset == piece.size()) {
            piece = next();
            offset = 0;
        }
    }
    return total;
}

QByteArray RawConnection::ReadAnswer(int timeoutMs) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (m_fd >= 0 && !Complete(m_received)) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, MsLeft(until)) <= 0) break;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        m_received.append(buffer, qsizetype(n));
    }
    // Also returns a partial answer after a timeout or close.
    return std::exchange(m_received, {});
}

bool RawConnection::WaitClosed(int timeoutMs) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, MsLeft(until)) <= 0) return false;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        // A reset counts as closed, just like an orderly end.
        if (n <= 0) return true;
        m_received.append(buffer, qsizetype(n));
    }
    return true;
}

int StatusOf(const QByteArray& answer) {
    if (!answer.startsWith("HTTP/1.")) return 0;
    // In "HTTP/1.1 200 OK" the status starts at index 9; text that is no number gives 0.
    return answer.mid(9, 3).toInt();
}

}  // namespace testsupport
