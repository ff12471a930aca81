#pragma once
// A forward proxy on loopback for the browser test. The browser sends its requests to
// the report server through it, and it adds a header line to each before passing it on,
// below the page, as the application's web view adds the secret to every request it
// sends (preflights excepted, which the web engine makes by itself). It keeps a record
// of each exchange: method, path and the status that came back.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class HeaderAddingProxy {
public:
    struct Exchange {
        QByteArray method;
        QByteArray path;
        int status = 0;
    };

    // Passes requests for 127.0.0.1:serverPort on, with `headerLine` ("Name: value")
    // added unless it is empty; refuses requests for anywhere else (502).
    HeaderAddingProxy(int serverPort, QByteArray headerLine);
    ~HeaderAddingProxy();
    HeaderAddingProxy(const HeaderAddingProxy&) = delete;
    HeaderAddingProxy& operator=(const HeaderAddingProxy&) = delete;

    int Port() const { return m_port; }
    QList<Exchange> Exchanges() const;
    // True once a request of that method and path came back with that status.
    bool Saw(const QByteArray& method, const QByteArray& path, int status) const;

private:
    void Accept();
    void Serve(int client);

    int m_serverPort;
    QByteArray m_headerLine;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;  // the acceptor's alone until it has ended
    mutable std::mutex m_mutex;
    QList<Exchange> m_exchanges;
};
