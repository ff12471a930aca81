#pragma once
// A raw loopback connection for the HTTP server tests: bytes go out exactly as written
// and at the pace the test chooses (a head line by line, a body that never comes, an
// endless chunked body), and the answer is read as it arrives.

#include <QByteArray>
#include <functional>

namespace testsupport {

class RawConnection {
public:
    explicit RawConnection(int port);  // connects to 127.0.0.1:port
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Sends all bytes; false when the server has closed the connection meanwhile.
    bool Send(const QByteArray& bytes);
    // Sends what `next` gives (an empty piece ends) until an answer starts to arrive or
    // the server stops taking bytes for `stallMs`. Returns the bytes sent.
    qint64 SendUntilAnswered(const std::function<QByteArray()>& next, int stallMs = 5000);
    // Reads until a whole answer (head and Content-Length body) has arrived, the server
    // closes or `timeoutMs` passes; returns what arrived.
    QByteArray ReadAnswer(int timeoutMs);
    // True when the server closes the connection within `timeoutMs` (what it still
    // sends is read and dropped).
    bool WaitClosed(int timeoutMs);
    void Close();

private:
    int m_fd = -1;
    QByteArray m_received;
};

// The status of an answer's first line; 0 when there is none.
int StatusOf(const QByteArray& answer);

}  // namespace testsupport
