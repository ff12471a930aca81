#pragma once
// A loopback proxy in front of the fake server that relays HTTP/1.1 requests and
// replies (framed by Content-Length) and, for the requests it is told to drop, reads
// the request and closes the connection without an answer: the server dropping the
// connection, as the client sees it.

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class DroppingProxy {
public:
    explicit DroppingProxy(int upstreamPort);
    ~DroppingProxy();
    DroppingProxy(const DroppingProxy&) = delete;
    DroppingProxy& operator=(const DroppingProxy&) = delete;

    // The address to give the client ("http://127.0.0.1:<port>").
    QString Address() const;
    // Requests of the method to the route (the path after "/kve/v1/") are dropped,
    // `count` times (-1: always).
    void Drop(const QByteArray& method, const QString& route, int count = -1);
    int DroppedCount() const { return m_dropped.load(); }

private:
    void AcceptLoop();
    void Serve(int client);
    bool ShouldDrop(const QByteArray& method, const QString& route);

    int m_upstreamPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_dropped{0};
    std::mutex m_mutex;
    QMap<QString, int> m_drops;  // "METHOD route" -> times left (-1 always)
    std::vector<int> m_clients;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

}  // namespace testsupport
