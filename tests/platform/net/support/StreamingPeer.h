#pragma once
// A peer on a plain loopback socket for the REST client's tests and benchmarks: it
// takes one connection, reads the request's head and answers with the bytes a
// generator makes as they are sent (so it holds none of a large answer), as fast as
// the client takes them, then closes. It counts the bytes that went out before the
// client closed the connection. Header only: the benchmarks, built without the
// tests' libraries, use it too.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

// A socket listening on a free loopback port, which goes into `port`.
inline int ListenOnLoopback(int& port) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 4);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

class StreamingPeer {
public:
    // `next` gives the answer piece by piece, its head first; an empty piece ends it
    // (one at once: the connection closes without an answer).
    explicit StreamingPeer(std::function<QByteArray()> next) {
        m_listener = ListenOnLoopback(m_port);
        m_thread = std::thread([this, next = std::move(next)] { Serve(next); });
    }
    ~StreamingPeer() { Finish(); }
    StreamingPeer(const StreamingPeer&) = delete;
    StreamingPeer& operator=(const StreamingPeer&) = delete;

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // The bytes that went out, head included, once the answer has ended (the client
    // took it all or closed the connection).
    qint64 Finish() {
        if (m_thread.joinable()) {
            shutdown(m_listener, SHUT_RDWR);
            close(m_listener);
            m_thread.join();
        }
        return m_sent.load();
    }

private:
    void Serve(const std::function<QByteArray()>& next) {
        const int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0) return;
        // A client that stops reading without closing ends the answer too, as does one
        // that sends no request: the peer's end (Finish) never waits on a client.
        timeval wait{10, 0};
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, n);
        }
        for (QByteArray piece = next(); !piece.isEmpty(); piece = next()) {
            qsizetype at = 0;
            while (at < piece.size()) {
                const ssize_t n = send(connection, piece.constData() + at, size_t(piece.size() - at), MSG_NOSIGNAL);
                if (n <= 0) {
                    close(connection);
                    return;
                }
                at += n;
                m_sent += n;
            }
        }
        close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};

}  // namespace testsupport
