#pragma once
// The report server's host over the application object: the model the screens publish
// in the application (currentRESTData) and the documents the report page sends back,
// handed to the application on the main thread by the server. The composition root
// owns it because the application sees nothing of the server.

#include "app/ApplicationObject.h"
#include "reportserver/ReportServer.h"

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
// server can tell them).
template <class Server>
QByteArray ReportServerSecret(const Server& server) {
    if constexpr (requires { server.PageSecret(); }) return server.PageSecret();
    else return QByteArray();
}
template <class Server>
QByteArray ReportServerSecretHeader() {
    if constexpr (requires { Server::kPageSecretHeader; }) return Server::kPageSecretHeader;
    else return QByteArrayLiteral("X-Report-Secret");
}
