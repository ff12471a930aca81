#pragma once
// A loopback proxy in front of the fake server that relays HTTP/1.1 requests and
// replies (framed by Content-Length) and, for the requests it is told to fail, reads
// the request and then closes the connection without an answer (the server dropping
// it), resets it, holds it without an answer until the client gives up, or relays
// only the first half of the server's reply. It can also refuse connections for a
// while, as a server that is down.

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace testsupport {

// How a request the proxy is told to fail fails, as the client sees it.
enum class ProxyFault {
    Drop,   // the connection closes without an answer ("empty reply")
    Reset,  // the connection is reset
    Stall,  // no answer ever comes (the client's time-out ends the request)
    CutOff,  // the reply's head and half its body, then the connection closes
};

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
    // Requests of the method to the route fail with `fault`, `count` times (-1: always).
    void Fail(const QByteArray& method, const QString& route, ProxyFault fault, int count = -1);
    // The same for the requests of the route whose query holds `queryHolds` (compared
    // without regard to case, after percent-decoding): one file of Files/File.
    void FailWhereQueryHolds(const QByteArray& method, const QString& route, const QString& queryHolds, ProxyFault fault,
                             int count = -1);
    int DroppedCount() const { return m_dropped.load(); }
    // While refusing, a connection to the proxy's port is refused and the open ones
    // are closed; the port stays the same when it accepts again.
    void SetRefusing(bool refusing);

private:
    void AcceptLoop();
    void Serve(int client);
    // The fault for this request, if it is to fail.
    std::optional<ProxyFault> FaultFor(const QByteArray& method, const QString& route, const QString& query);
    // Opens the listening socket on the port (0: any); false when it cannot.
    bool Listen(int port);

    int m_upstreamPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_dropped{0};
    std::atomic<bool> m_refusing{false};
    std::atomic<bool> m_listening{false};  // the acceptor's state, following m_refusing
    std::mutex m_mutex;
    QMap<QString, QPair<ProxyFault, int>> m_drops;  // "METHOD route" -> (fault, times left; -1 always)
    struct QueryFault {
        QString key;  // "METHOD route"
        QString holds;
        ProxyFault fault;
        int left;  // -1: always
    };
    std::vector<QueryFault> m_queryFaults;
    std::vector<int> m_clients;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

}  // namespace testsupport
