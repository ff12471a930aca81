#pragma once
// The local report server as the proposal workspace runs it. The workspace owns the
// server object: it makes one through this link when it is prepared at start-up, when
// it is entered and when the application becomes active while it is shown (each time
// only when it holds none), and stops and frees it when it is left. The link makes the
// servers over the application object (the published model, the documents the report
// page sends back) on the configured port (31500; tests use 0, a free port), and tells
// the web views the port and secret of the server running now.

#include "app/ApplicationObject.h"
#include "reportserver/ReportServer.h"

#include <QByteArray>
#include <memory>
#include <mutex>

// The application object as the report server's host.
class TApplicationReportHost : public IReportServerHost {
public:
    explicit TApplicationReportHost(TKOApplication& application) : m_application(application) {}

    std::shared_ptr<TRESTServiceModel> currentRESTData() const override { return m_application.currentRESTData(); }
    void SendSignableDocumentReceived(const QString& documentJson) override {
        m_application.SendSignableDocumentReceived(documentJson);
    }

private:
    TKOApplication& m_application;
};

// The secret of the server's start and the header that carries it (empty before the
// first start).
inline QByteArray ReportServerSecret(const TReportRESTServer& server) { return server.PageSecret(); }
template <class Server = TReportRESTServer>
QByteArray ReportServerSecretHeader() {
    return Server::kPageSecretHeader;
}

class TReportServerLink {
public:
    explicit TReportServerLink(TKOApplication& application, int port = TReportRESTServer::kDefaultPort);
    TReportServerLink(const TReportServerLink&) = delete;
    TReportServerLink& operator=(const TReportServerLink&) = delete;

    // A new server on the configured port, not started.
    std::unique_ptr<TReportRESTServer> CreateServer();
    // The configured port (0: a free one at each start).
    int Port() const { return m_port; }
    // How many servers were made (for the tests of when the workspace starts one).
    int ServersMade() const { return m_made; }

    // The workspace reports its server started, and stopping or going (main thread).
    void Started(const TReportRESTServer& server);
    void Stopped(const TReportRESTServer& server);

    // For the web views, on any thread: the port of the server running now (0: none)
    // and its secret, and the header that carries the secret.
    int RunningPort() const;
    QByteArray RunningSecret() const;
    static QByteArray SecretHeader() { return ReportServerSecretHeader<TReportRESTServer>(); }

private:
    TApplicationReportHost m_host;
    int m_port;
    int m_made = 0;
    mutable std::mutex m_mutex;
    const TReportRESTServer* m_running = nullptr;
    int m_runningPort = 0;
    QByteArray m_runningSecret;
};
