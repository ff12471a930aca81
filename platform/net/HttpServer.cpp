#include "platform/net/HttpServer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace net {

namespace {

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }
std::string Std(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

// The request without its body, which the handlers read themselves.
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
    return out;
}

using SteadyClock = std::chrono::steady_clock;

constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr int kMaxLineBytes = 16 * 1024;
// How long a closing connection still takes in what the client sends after a refused
// body, so that the client reads the refusal instead of a reset.
constexpr auto kLingerTime = std::chrono::milliseconds(500);
// Waits are cut into slices of this length to notice a stopping server.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

int Milliseconds(SteadyClock::duration d) {
    return int(std::clamp<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count(), 0, 1 << 30));
}

// Waits until the socket has `events` or `limit` passes, in slices that end early when
// `stopping` turns true. True when the socket is ready (or failed: the next call tells).
bool WaitFor(int fd, short events, SteadyClock::time_point limit, const std::function<bool()>& stopping) {
    for (;;) {
        if (stopping && stopping()) return false;
        const SteadyClock::time_point now = SteadyClock::now();
        const int wait = now >= limit ? 0 : Milliseconds(std::min<SteadyClock::duration>(limit - now, kWaitSlice));
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        if (ready == 0 && SteadyClock::now() >= limit) return false;
    }
}

void AddressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                            : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (result != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

// The plain-http connection as the library reads and writes it: buffered reads that
// fail once the request's deadline has passed and nothing more has arrived, once the
// head grows beyond its bound, or once a line read byte by byte (the library reads
// request, header, chunk-size and trailer lines so) grows beyond its bound.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int fd, const HttpServerLimits& limits, std::function<bool()> stopping)
        : m_fd(fd), m_limits(limits), m_stopping(std::move(stopping)) {}

    // A new request starts: its head is counted afresh and must arrive by `deadline`.
    void BeginRequest(std::optional<SteadyClock::time_point> deadline) {
        m_deadline = deadline;
        m_inHead = true;
        m_headBytes = 0;
        m_lineBytes = 0;
    }
    // The head is complete; what follows is the body.
    void EndOfHead() { m_inHead = false; }
    bool Failed() const { return m_failed; }
    bool DeadlinePassed() const { return m_deadline && SteadyClock::now() >= *m_deadline; }
    bool HasBuffered() const { return m_offset < m_length; }

    // Waits up to `limit` for the first byte of a request (or takes one already there).
    bool WaitForRequest(SteadyClock::time_point limit) {
        return HasBuffered() || WaitFor(m_fd, POLLIN, limit, m_stopping);
    }

    bool is_readable() const override {
        if (HasBuffered()) return true;
        return WaitFor(m_fd, POLLIN, ReadLimit(), m_stopping);
    }
    // An answer still goes out while the server stops (a released request's 503).
    bool is_writable() const override {
        return WaitFor(m_fd, POLLOUT, SteadyClock::now() + std::chrono::milliseconds(m_limits.writeTimeoutMs), {});
    }

    ssize_t read(char* ptr, size_t size) override {
        if (m_failed) return -1;
        if (size == 0) return 0;
        if (!HasBuffered()) {
            if (!is_readable()) return Fail();
            ssize_t received;
            do {
                received = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
            } while (received < 0 && errno == EINTR);
            if (received < 0) return Fail();
            if (received == 0) return 0;  // the client closed its side
            m_offset = 0;
            m_length = qsizetype(received);
        }
        const qsizetype n = std::min<qsizetype>(qsizetype(size), m_length - m_offset);
        std::memcpy(ptr, m_buffer + m_offset, size_t(n));
        m_offset += n;
        if (m_inHead && (m_headBytes += n) > kMaxHeadBytes) return Fail();
        if (size == 1) {
            m_lineBytes = *ptr == '\n' ? 0 : m_lineBytes + 1;
            if (m_lineBytes > kMaxLineBytes) return Fail();
        } else {
            m_lineBytes = 0;
        }
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t sent;
        do {
            sent = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(m_fd, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(m_fd, false, ip, port); }
    socket_t socket() const override { return m_fd; }

    // Closes the connection. `linger`: the request was not read to its end, so the
    // answer goes out first and what the client still sends is read and dropped for a
    // short while; closing on unread bytes would reset the connection and the client
    // could lose the answer.
    void Close(bool linger) {
        if (linger) {
            ::shutdown(m_fd, SHUT_WR);
            const SteadyClock::time_point until = SteadyClock::now() + kLingerTime;
            char scratch[16384];
            while (WaitFor(m_fd, POLLIN, until, m_stopping) && ::recv(m_fd, scratch, sizeof scratch, 0) > 0) {
            }
        }
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
    }

private:
    ssize_t Fail() {
        m_failed = true;
        return -1;
    }
    // One read waits at most the read time-out, and not past the deadline: once that has
    // passed, only bytes already there are taken.
    SteadyClock::time_point ReadLimit() const {
        SteadyClock::time_point limit = SteadyClock::now() + std::chrono::milliseconds(m_limits.readTimeoutMs);
        if (m_deadline) limit = std::min(limit, *m_deadline);
        return limit;
    }

    int m_fd;
    HttpServerLimits m_limits;
    std::function<bool()> m_stopping;
    std::optional<SteadyClock::time_point> m_deadline;
    bool m_inHead = true;
    bool m_failed = false;
    qsizetype m_headBytes = 0;
    int m_lineBytes = 0;
    char m_buffer[16384];
    qsizetype m_offset = 0;
    qsizetype m_length = 0;
};

// What the handlers of a plain-http connection tell its loop, on the connection's thread.
struct ConnectionState {
    ConnectionStream* stream = nullptr;
    bool handled = false;     // a handler took the request
    bool closeAfter = false;  // the connection ends after this answer
    bool unread = false;      // bytes of the request were left unread
};
thread_local ConnectionState* t_connection = nullptr;
// When the connection that the thread is about to serve was accepted.
thread_local std::optional<SteadyClock::time_point> t_acceptedAt;

// The connection threads. A new connection goes to the thread that has been idle the
// shortest time: each thread allocates from an arena of its own, and that thread's has
// already grown to the answers it built, where another's would have to grow again page
// by page (a browser reconnects every few requests, and each answer of the report server
// is megabytes of text). Each connection learns when it was accepted: one that waited
// for a thread has used up that part of its deadline. Stopping runs the connections
// still queued, then ends.
class ConnectionPool final : public httplib::TaskQueue {
public:
    explicit ConnectionPool(size_t threads) {
        for (size_t i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
    }
    ~ConnectionPool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(fn), SteadyClock::now()});
        WakeOne();
    }

    void shutdown() override {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            m_stopping = true;
            while (!m_idle.empty()) WakeOne();
        }
        for (std::thread& thread : m_threads) thread.join();
    }

private:
    struct Job {
        std::function<void()> fn;
        SteadyClock::time_point acceptedAt;
    };
    struct Idle {
        std::condition_variable wake;
        bool woken = false;
    };

    // The most recently idle thread takes the next job.
    void WakeOne() {
        if (m_idle.empty()) return;
        Idle* idle = m_idle.back();
        m_idle.pop_back();
        idle->woken = true;
        idle->wake.notify_one();
    }

    void Work() {
        Idle self;
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_jobs.empty()) {
                Job job = std::move(m_jobs.front());
                m_jobs.pop_front();
                lock.unlock();
                t_acceptedAt = job.acceptedAt;
                job.fn();
                t_acceptedAt.reset();
                lock.lock();
                continue;
            }
            if (m_stopping) return;
            self.woken = false;
            m_idle.push_back(&self);
            self.wake.wait(lock, [&] { return self.woken; });
        }
    }

    std::mutex m_mutex;
    std::deque<Job> m_jobs;
    std::vector<Idle*> m_idle;  // the most recently idle last
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// The plain-http server: the library parses and routes, this class runs each connection
// (its requests one after the other, within their deadlines and bounds) and closes it.
class BoundedServer final : public httplib::Server {
public:
    explicit BoundedServer(const HttpServerLimits& limits) : m_limits(limits) {}
    // A backlog for a burst of connections (the library listens with 5).
    void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

private:
    bool process_and_close_socket(socket_t sock) override {
        const SteadyClock::time_point acceptedAt = t_acceptedAt.value_or(SteadyClock::now());
        ConnectionStream stream(sock, m_limits, [this] { return svr_sock_ == INVALID_SOCKET; });
        ConnectionState state;
        state.stream = &stream;
        t_connection = &state;
        const auto keepAlive = std::chrono::seconds(std::max(m_limits.keepAliveTimeoutSec, 0));
        const auto timeout = std::chrono::milliseconds(m_limits.requestTimeoutMs);
        bool ok = false;
        for (size_t left = keep_alive_max_count_, served = 0; left > 0 && svr_sock_ != INVALID_SOCKET;
             --left, ++served) {
            // The first request counts its deadline from the acceptance, later ones from
            // their first byte, which must come within the keep-alive time-out.
            std::optional<SteadyClock::time_point> deadline;
            if (served == 0) {
                if (m_limits.requestTimeoutMs > 0) deadline = acceptedAt + timeout;
                const SteadyClock::time_point idleLimit = SteadyClock::now() + keepAlive;
                if (!stream.WaitForRequest(deadline ? std::min(idleLimit, *deadline) : idleLimit)) break;
            } else {
                if (!stream.WaitForRequest(SteadyClock::now() + keepAlive)) break;
                if (m_limits.requestTimeoutMs > 0) deadline = SteadyClock::now() + timeout;
            }
            stream.BeginRequest(deadline);
            state.handled = false;
            bool closed = false;
            ok = process_request(stream, left == 1, closed, nullptr);
            // A request no handler took (it could not be read or parsed) ends the connection.
            if (!ok || closed || !state.handled || state.closeAfter || stream.Failed()) break;
        }
        t_connection = nullptr;
        stream.Close(state.unread);
        return ok;
    }

    HttpServerLimits m_limits;
};

// The connection's socket, for the handler's question whether the client is still there.
int SocketOf(const httplib::Request& req) {
    if (t_connection) return t_connection->stream->socket();
    if (req.ssl) return SSL_get_fd(req.ssl);
    return -1;
}

// The handler has the request: its head is complete, what follows is its body.
void TakeRequest() {
    if (!t_connection) return;
    t_connection->handled = true;
    t_connection->stream->EndOfHead();
}

void WriteReply(const HttpServerReply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        res.set_header(Std(name), Std(value));
        if (t_connection && name.compare("Connection", Qt::CaseInsensitive) == 0 && value.toLower().contains("close"))
            t_connection->closeAfter = true;
    }
    res.set_content(Std(reply.body), Std(reply.contentType));
}

void Answer(const HttpHandler& handler, const HttpServerRequest& request, httplib::Response& res) {
    HttpServerReply reply;
    try {
        handler(request, reply);
    } catch (...) {
        reply = HttpServerReply{};
        reply.status = 500;
    }
    WriteReply(reply, res);
}

// A request whose body was not taken: answered, and its connection closed, since the
// rest of the body would otherwise be read as the next request.
void RefuseBody(int status, const char* text, httplib::Response& res) {
    HttpServerReply reply;
    reply.status = status;
    reply.body = text;
    reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    WriteReply(reply, res);
    if (t_connection) t_connection->unread = true;
}

// Reads the body into the request, counting it as it arrives: at most `maxBody` bytes
// (0: any number), announced or sent in chunks. False when the request was refused
// (the answer is set).
bool ReadBody(const httplib::Request& req, const httplib::ContentReader& reader, qint64 maxBody,
              HttpServerRequest& request, httplib::Response& res) {
    const QByteArray encoding = Bytes(req.get_header_value("Transfer-Encoding")).trimmed();
    const bool chunked = encoding.compare("chunked", Qt::CaseInsensitive) == 0;
    if (!encoding.isEmpty() && !chunked) {
        RefuseBody(400, "Bad Request", res);  // a framing the library cannot read
        return false;
    }
    qint64 length = 0;
    if (!chunked) {
        // Without a length or chunks a request has no body.
        if (!req.has_header("Content-Length")) return true;
        bool valid = false;
        length = Bytes(req.get_header_value("Content-Length")).trimmed().toLongLong(&valid);
        if (!valid || length < 0) {
            RefuseBody(400, "Bad Request", res);
            return false;
        }
        if (maxBody > 0 && length > maxBody) {
            RefuseBody(413, "Payload Too Large", res);
            return false;
        }
        if (length == 0) return true;
    }
    qint64 total = 0;
    bool tooLarge = false;
    auto fits = [&](size_t n) {
        total += qint64(n);
        tooLarge = maxBody > 0 && total > maxBody;
        return !tooLarge;
    };
    bool read = false;
    if (req.is_multipart_form_data()) {
        read = reader(
            [&](const httplib::MultipartFormData& part) {
                request.files.append({Bytes(part.name), Bytes(part.filename), Bytes(part.content_type), {}});
                return true;
            },
            [&](const char* data, size_t n) {
                if (!fits(n) || request.files.isEmpty()) return false;
                request.files.last().content.append(data, qsizetype(n));
                return true;
            });
    } else {
        // Room for the whole body at once, so that it is never copied while it grows: an
        // announced length within the cap, or the cap itself for a chunked body (pages
        // are only taken as bytes arrive).
        if (maxBody > 0)
            request.body.reserve(qsizetype(chunked ? maxBody : length));
        else if (length > 0)
            request.body.reserve(qsizetype(std::min<qint64>(length, 16 * 1024 * 1024)));
        read = reader([&](const char* data, size_t n) {
            if (!fits(n)) return false;
            request.body.append(data, qsizetype(n));
            return true;
        });
    }
    if (read) return true;
    if (tooLarge)
        RefuseBody(413, "Payload Too Large", res);
    else if (t_connection && t_connection->stream->DeadlinePassed())
        RefuseBody(408, "Request Timeout", res);
    else
        RefuseBody(400, "Bad Request", res);
    return false;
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

bool HttpServerRequest::ClientGone() const {
    if (socketDescriptor < 0) return false;
    pollfd p{socketDescriptor, short(POLLIN | POLLRDHUP), 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) return true;
    // Readable: a closed side reads as the end of the stream; more request bytes do not.
    char byte;
    const ssize_t n = ::recv(socketDescriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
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
    const HttpServerLimits& limits = d.limits;
    if (d.tls.certificate)
        d.server = std::make_unique<httplib::SSLServer>(d.tls.certificate, d.tls.key);
    else
        d.server = std::make_unique<BoundedServer>(limits);
    if (!d.server->is_valid()) throw EHttpServerError(QStringLiteral("The HTTP server could not be set up"));

    // Methods without a body answer at once; the others read their body first, counted
    // as it arrives (the library's own payload cap bounds only announced lengths).
    httplib::Server::Handler withoutBody = [handler = d.handler](const httplib::Request& req, httplib::Response& res) {
        TakeRequest();
        HttpServerRequest request = ToRequest(req);
        request.socketDescriptor = SocketOf(req);
        Answer(handler, request, res);
    };
    httplib::Server::HandlerWithContentReader withBody =
        [handler = d.handler, maxBody = limits.maxBodyBytes](const httplib::Request& req, httplib::Response& res,
                                                             const httplib::ContentReader& reader) {
            TakeRequest();
            HttpServerRequest request = ToRequest(req);
            request.socketDescriptor = SocketOf(req);
            if (ReadBody(req, reader, maxBody, request, res)) Answer(handler, request, res);
        };
    const std::string everything = ".*";
    d.server->Get(everything, withoutBody);
    d.server->Options(everything, withoutBody);
    d.server->Post(everything, withBody);
    d.server->Put(everything, withBody);
    d.server->Delete(everything, withBody);
    d.server->Patch(everything, withBody);
    // A closed keep-alive connection lets Stop return soon; headers and body go out
    // without waiting for the peer's acknowledgement.
    d.server->set_keep_alive_timeout(limits.keepAliveTimeoutSec);
    d.server->set_tcp_nodelay(true);
    // The port is ours alone: without the library's SO_REUSEPORT a second listener on
    // it fails to bind instead of sharing the connections.
    d.server->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    d.server->set_read_timeout(std::chrono::milliseconds(limits.readTimeoutMs));
    d.server->set_write_timeout(std::chrono::milliseconds(limits.writeTimeoutMs));
    const size_t threads = limits.threadCount > 0 ? size_t(limits.threadCount) : size_t(CPPHTTPLIB_THREAD_POOL_COUNT);
    d.server->new_task_queue = [threads] { return new ConnectionPool(threads); };

    const std::string address = host.toStdString();
    m_port = port == 0 ? d.server->bind_to_any_port(address) : (d.server->bind_to_port(address, port) ? port : -1);
    if (m_port <= 0) {
        d.server.reset();
        m_port = 0;
        throw EHttpServerError(QStringLiteral("Cannot listen on %1:%2").arg(host).arg(port));
    }
    if (auto* bounded = dynamic_cast<BoundedServer*>(d.server.get())) bounded->WidenBacklog();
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
