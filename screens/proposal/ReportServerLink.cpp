/*
 * Makes report servers over the application object and remembers, under one mutex, the server last
 * reported as started. Its port and secret are copied at that moment, so the web views' threads
 * read the copies and do not touch the server object.
 */
#include "screens/proposal/ReportServerLink.h"

TReportServerLink::TReportServerLink(TKOApplication& application, int port) : m_host(application), m_port(port) {}

std::unique_ptr<TReportRESTServer> TReportServerLink::CreateServer() {
    ++m_made;
    return std::make_unique<TReportRESTServer>(&m_host, m_port);
}

void TReportServerLink::Started(const TReportRESTServer& server) {
    std::lock_guard lock(m_mutex);
    m_running = &server;
    m_runningPort = server.Port();
    m_runningSecret = ReportServerSecret(server);
}

void TReportServerLink::Stopped(const TReportRESTServer& server) {
    std::lock_guard lock(m_mutex);
    // A late stop from an earlier server leaves the newer server's port and secret in place.
    if (m_running != &server) return;
    m_running = nullptr;
    m_runningPort = 0;
    m_runningSecret.clear();
}

int TReportServerLink::RunningPort() const {
    std::lock_guard lock(m_mutex);
    return m_runningPort;
}

QByteArray TReportServerLink::RunningSecret() const {
    std::lock_guard lock(m_mutex);
    return m_runningSecret;
}
