#include "platform/net/HttpServer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <thread>

namespace net {

namespace {

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }
std::string Std(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

HttpServerRequest ToRequest(const httplib::Request& in) {
    HttpServerRequest out;
    out.method = Bytes(in.method);
    out.path = QString::fromStdString(in.path);
    out.target = Bytes(in.target);
    // The query in the order sent (httplib keeps its parameters sorted by name).
    const qsizetype mark = out.target.indexOf('?');
    if (mark >= 0) {
        for (const QByteArray& pair : out.target.mid(mark + 1).split('&')) {
            if (pair.isEmpty()) continue;
            const qsizetype eq = pair.indexOf('=');
            const QByteArray name = eq < 0 ? pair : pair.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
            auto decode = [](QByteArray text) {
                text.replace('+', ' ');
                return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
            };
            out.query.append({decode(name), decode(value)});
        }
    }
    for (const auto& [name, value] : in.headers) out.headers.append({Bytes(name), Bytes(value)});
    out.body = Bytes(in.body);
    for (const auto& [name, file] : in.files)
        out.files.append({Bytes(file.name), Bytes(file.filename), Bytes(file.content_type), Bytes(file.content)});
    return out;
}

struct PemKeys {
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    ~PemKeys() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

}  // namespace

QByteArray HttpServerRequest::Header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

bool HttpServerRequest::HasHeader(const QByteArray& name) const {
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString HttpServerRequest::QueryValue(const QString& name) const {
    for (const auto& [n, v] : query)
        if (n == name) return v;
    return {};
}

bool HttpServerRequest::HasQuery(const QString& name) const {
    for (const auto& pair : query)
        if (pair.first == name) return true;
    return false;
}

struct HttpServer::Impl {
    HttpHandler handler;
    PemKeys tls;
    HttpServerLimits limits;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
};

HttpServer::HttpServer(HttpHandler handler) : m_impl(std::make_unique<Impl>()) {
    m_impl->handler = std::move(handler);
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::SetLimits(const HttpServerLimits& limits) { m_impl->limits = limits; }

void HttpServer::UseTls(const QByteArray& certificatePem, const QByteArray& privateKeyPem) {
    BIO* certBio = BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(privateKeyPem.constData(), int(privateKeyPem.size()));
    X509* certificate = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO_free(keyBio);
    if (!certificate || !key || X509_check_private_key(certificate, key) != 1) {
        X509_free(certificate);
        EVP_PKEY_free(key);
        throw EHttpServerError(QStringLiteral("The server certificate or its private key is not valid"));
    }
    X509_free(m_impl->tls.certificate);
    EVP_PKEY_free(m_impl->tls.key);
    m_impl->tls.certificate = certificate;
    m_impl->tls.key = key;
}

int HttpServer::Listen(const QString& host, int port) {
    Stop();
    Impl& d = *m_impl;
    if (d.tls.certificate)
        d.server = std::make_unique<httplib::SSLServer>(d.tls.certificate, d.tls.key);
    else
        d.server = std::make_unique<httplib::Server>();
    if (!d.server->is_valid()) throw EHttpServerError(QStringLiteral("The HTTP server could not be set up"));

    auto dispatch = [handler = d.handler](const httplib::Request& req, httplib::Response& res) {
        HttpServerReply reply;
        try {
            handler(ToRequest(req), reply);
        } catch (...) {
            reply = HttpServerReply{};
            reply.status = 500;
        }
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.set_header(Std(name), Std(value));
        res.set_content(Std(reply.body), Std(reply.contentType));
    };
    const std::string everything = ".*";
    d.server->Get(everything, dispatch);
    d.server->Post(everything, dispatch);
    d.server->Put(everything, dispatch);
    d.server->Delete(everything, dispatch);
    d.server->Patch(everything, dispatch);
    d.server->Options(everything, dispatch);
    // A closed keep-alive connection lets Stop return soon; headers and body go out
    // without waiting for the peer's acknowledgement.
    const HttpServerLimits& limits = d.limits;
    d.server->set_keep_alive_timeout(limits.keepAliveTimeoutSec);
    d.server->set_tcp_nodelay(true);
    // The port is ours alone: without the library's SO_REUSEPORT a second listener on
    // it fails to bind instead of sharing the connections.
    d.server->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (limits.maxBodyBytes > 0) d.server->set_payload_max_length(size_t(limits.maxBodyBytes));
    d.server->set_read_timeout(std::chrono::milliseconds(limits.readTimeoutMs));
    d.server->set_write_timeout(std::chrono::milliseconds(limits.writeTimeoutMs));
    if (limits.threadCount > 0) {
        const size_t threads = size_t(limits.threadCount);
        d.server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }

    const std::string address = host.toStdString();
    m_port = port == 0 ? d.server->bind_to_any_port(address) : (d.server->bind_to_port(address, port) ? port : -1);
    if (m_port <= 0) {
        d.server.reset();
        m_port = 0;
        throw EHttpServerError(QStringLiteral("Cannot listen on %1:%2").arg(host).arg(port));
    }
    d.thread = std::thread([server = d.server.get()] { server->listen_after_bind(); });
    // Stop has no effect before the accept loop runs: wait for it.
    while (!d.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void HttpServer::Stop() {
    Impl& d = *m_impl;
    if (!d.server) return;
    d.server->stop();
    if (d.thread.joinable()) d.thread.join();
    d.server.reset();
    m_port = 0;
}

}  // namespace net
