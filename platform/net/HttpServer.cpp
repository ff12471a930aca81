#include "platform/net/HttpServer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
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

// The plain-http connection as the library reads and writes it: buffered reads (the
// bytes read ahead while the head arrived come first) that fail once the request's
// deadline has passed and nothing more has arrived, once the head grows beyond its
// bound, or once a line read byte by byte (the library reads request, header,
// chunk-size and trailer lines so) grows beyond its bound.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int fd, const HttpServerLimits& limits, std::function<bool()> stopping, QByteArray readAhead)
        : m_fd(fd), m_limits(limits), m_stopping(std::move(stopping)), m_buffer(std::move(readAhead)) {}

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
    bool HasBuffered() const { return m_offset < m_buffer.size(); }
    // The bytes read but not yet taken (the start of the next request).
    QByteArray TakeBuffered() {
        QByteArray rest = m_buffer.mid(m_offset);
        m_buffer.clear();
        m_offset = 0;
        return rest;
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
            m_buffer.resize(kReadBytes);
            ssize_t received;
            do {
                received = ::recv(m_fd, m_buffer.data(), size_t(m_buffer.size()), 0);
            } while (received < 0 && errno == EINTR);
            m_buffer.resize(std::max<qsizetype>(received, 0));
            m_offset = 0;
            if (received < 0) return Fail();
            if (received == 0) return 0;  // the client closed its side
        }
        const qsizetype n = std::min<qsizetype>(qsizetype(size), m_buffer.size() - m_offset);
        std::memcpy(ptr, m_buffer.constData() + m_offset, size_t(n));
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
    static constexpr qsizetype kReadBytes = 16384;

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
    QByteArray m_buffer;
    qsizetype m_offset = 0;
};

// What the handlers of a plain-http connection tell its loop, on the connection's thread.
struct ConnectionState {
    ConnectionStream* stream = nullptr;
    bool handled = false;     // a handler took the request
    bool closeAfter = false;  // the connection ends after this answer
    bool unread = false;      // bytes of the request were left unread
    // When the handler got the request whole (its body read): the reading ends there.
    std::optional<SteadyClock::time_point> bodyRead;
};
thread_local ConnectionState* t_connection = nullptr;

// A plain-http connection between its requests. It waits for the head of its next
// request without a connection thread; the times are those its bounds count from.
struct Connection {
    explicit Connection(int socket, SteadyClock::time_point now)
        : fd(socket), acceptedAt(now), waitSince(now), lastByteAt(now), requestStart(now) {}
    ~Connection() {
        if (fd < 0) return;
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd;
    QByteArray pending;  // read, not yet taken by a request
    SteadyClock::time_point acceptedAt;
    SteadyClock::time_point waitSince;   // the wait for the next request began
    SteadyClock::time_point lastByteAt;  // the last byte of the head arrived
    // The request's deadline counts from here: the acceptance for the first request,
    // the first byte for later ones (none yet: the connection is idle).
    std::optional<SteadyClock::time_point> requestStart;
    SteadyClock::duration readTime{};  // spent waiting for and reading its requests so far
    size_t served = 0;
    qsizetype scanned = 0;  // `pending` was searched for the head's end up to here
    int lineBytes = 0;      // of the line being read
};

enum class HeadState { Complete, Partial, Refused };

// Searches what arrived since the last search for the empty line that ends the head,
// keeping the bounds of the head and of each of its lines.
HeadState ScanHead(Connection& c) {
    const char* bytes = c.pending.constData();
    for (qsizetype i = c.scanned; i < c.pending.size(); ++i) {
        if (bytes[i] != '\n') {
            ++c.lineBytes;
            continue;
        }
        // A line of nothing or of a CR alone ends the head.
        if (c.lineBytes == 0 || (c.lineBytes == 1 && bytes[i - 1] == '\r')) {
            c.scanned = i + 1;
            return HeadState::Complete;
        }
        c.lineBytes = 0;
    }
    c.scanned = c.pending.size();
    if (c.lineBytes > kMaxLineBytes || c.pending.size() > kMaxHeadBytes) return HeadState::Refused;
    return HeadState::Partial;
}

// Reads what the connection has sent, without waiting.
HeadState ReadAhead(Connection& c, SteadyClock::time_point now) {
    for (;;) {
        char chunk[16384];
        const ssize_t received = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (received < 0 && errno == EINTR) continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return HeadState::Partial;
        if (received <= 0) return HeadState::Refused;  // closed or failed
        if (!c.requestStart) c.requestStart = now;
        c.lastByteAt = now;
        c.pending.append(chunk, qsizetype(received));
        const HeadState state = ScanHead(c);
        if (state != HeadState::Partial) return state;
    }
}

// The time by which the connection's next head must be complete (or begun, while it is
// idle), whichever bound comes first.
SteadyClock::time_point HeadLimit(const Connection& c, const HttpServerLimits& limits) {
    SteadyClock::time_point limit = SteadyClock::time_point::max();
    if (c.pending.isEmpty())  // idle: its first byte within the keep-alive time
        limit = std::min(limit, c.waitSince + std::chrono::seconds(std::max(limits.keepAliveTimeoutSec, 0)));
    else  // no read waits longer than the read time-out
        limit = std::min(limit, c.lastByteAt + std::chrono::milliseconds(limits.readTimeoutMs));
    if (limits.requestTimeoutMs > 0 && c.requestStart)
        limit = std::min(limit, *c.requestStart + std::chrono::milliseconds(limits.requestTimeoutMs));
    if (limits.connectionReadTimeMs > 0)
        limit = std::min(limit, c.waitSince + std::chrono::milliseconds(limits.connectionReadTimeMs) - c.readTime);
    return limit;
}

class BoundedServer;
class ConnectionPool;
// The pool whose accept loop is handing over a new connection (on that loop's thread).
thread_local ConnectionPool* t_acceptingPool = nullptr;

// The connection threads, and for a bounded server the thread that reads the heads of
// all connections waiting for their next request: only a connection whose head is
// complete is given to a connection thread, so a client that sends slowly or keeps its
// connection idle holds no thread. At most kMaxWaitingConnections wait at once; beyond
// that the one waiting longest ends.
//
// A job goes to the thread that has been idle the shortest time: each thread allocates
// from an arena of its own, and that thread's has already grown to the answers it
// built, where another's would have to grow again page by page (a browser reconnects
// every few requests, and each answer of the report server is megabytes of text).
// Stopping ends the waiting connections and runs the jobs still queued (a bounded
// server's close their connections unanswered), then ends.
class ConnectionPool final : public httplib::TaskQueue {
public:
    static constexpr size_t kMaxWaitingConnections = 256;

    ConnectionPool(size_t threads, BoundedServer* server, const HttpServerLimits& limits);
    ~ConnectionPool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // The connection waits for the head of its next request (a new one, or one a
    // thread has answered and keeps open).
    void Wait(std::shared_ptr<Connection> connection);

private:
    struct Idle {
        std::condition_variable wake;
        bool woken = false;
    };

    void Run(std::function<void()> fn);
    // The most recently idle thread takes the next job.
    void WakeOne();
    void Work();
    void ReadHeads();
    void Serve(std::shared_ptr<Connection> connection);

    BoundedServer* m_server;
    HttpServerLimits m_limits;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    std::vector<Idle*> m_idle;  // the most recently idle last
    bool m_stopping = false;
    std::vector<std::thread> m_threads;

    // The head reader's: connections handed to it, and its wake-up.
    std::mutex m_waitMutex;
    std::vector<std::shared_ptr<Connection>> m_arriving;
    bool m_readerStopping = false;
    int m_wake = -1;
    std::thread m_reader;
};

// The plain-http server: the library parses and routes, this class serves each request
// whose head has arrived (within its deadline and bounds) and closes or keeps its
// connection.
class BoundedServer final : public httplib::Server {
public:
    explicit BoundedServer(const HttpServerLimits& limits) : m_limits(limits) {
        set_keep_alive_max_count(size_t(std::max(limits.maxRequestsPerConnection, 1)));
    }
    // A backlog for a burst of connections (the library listens with 5).
    void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
    bool Stopping() const { return svr_sock_ == INVALID_SOCKET; }

    // Serves the request whose head the connection holds; the connection back when it
    // stays open for another request.
    std::shared_ptr<Connection> Serve(std::shared_ptr<Connection> c) {
        if (Stopping()) return nullptr;
        ConnectionStream stream(c->fd, m_limits, [this] { return Stopping(); }, std::exchange(c->pending, {}));
        ConnectionState state;
        state.stream = &stream;
        t_connection = &state;
        // The request's deadline, and what is left of the connection's reading time.
        const SteadyClock::time_point began = SteadyClock::now();
        std::optional<SteadyClock::time_point> deadline;
        if (m_limits.requestTimeoutMs > 0 && c->requestStart)
            deadline = *c->requestStart + std::chrono::milliseconds(m_limits.requestTimeoutMs);
        if (m_limits.connectionReadTimeMs > 0) {
            const SteadyClock::time_point left =
                began + std::chrono::milliseconds(m_limits.connectionReadTimeMs) - c->readTime;
            deadline = deadline ? std::min(*deadline, left) : left;
        }
        stream.BeginRequest(deadline);
        const bool last = c->served + 1 >= keep_alive_max_count_;
        bool closed = false;
        const bool ok = process_request(stream, last, closed, nullptr);
        t_connection = nullptr;
        const SteadyClock::time_point now = SteadyClock::now();
        c->readTime += state.bodyRead.value_or(now) - began;
        // A request no handler took (it could not be read or parsed) ends the connection.
        if (!ok || closed || last || !state.handled || state.closeAfter || stream.Failed() || Stopping()) {
            stream.Close(state.unread);
            c->fd = -1;
            return nullptr;
        }
        c->pending = stream.TakeBuffered();
        c->scanned = 0;
        c->lineBytes = 0;
        ++c->served;
        c->waitSince = now;
        c->lastByteAt = now;
        c->requestStart.reset();
        if (!c->pending.isEmpty()) c->requestStart = now;
        return c;
    }

private:
    // Called by the library's accept loop for each new connection, on its thread,
    // through the pool's enqueue: the connection waits for its first head.
    bool process_and_close_socket(socket_t sock) override {
        if (ConnectionPool* pool = t_acceptingPool) {
            pool->Wait(std::make_shared<Connection>(sock, SteadyClock::now()));
            return true;
        }
        ::close(sock);
        return false;
    }

    HttpServerLimits m_limits;
};

ConnectionPool::ConnectionPool(size_t threads, BoundedServer* server, const HttpServerLimits& limits)
    : m_server(server), m_limits(limits) {
    for (size_t i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
    if (m_server) {
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_reader = std::thread([this] { ReadHeads(); });
    }
}

void ConnectionPool::enqueue(std::function<void()> fn) {
    if (!m_server) return Run(std::move(fn));
    // The library's job serves the new connection (BoundedServer::process_and_close_socket):
    // run here, it hands the connection to the head reader at once.
    t_acceptingPool = this;
    fn();
    t_acceptingPool = nullptr;
}

void ConnectionPool::Run(std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(fn));
    WakeOne();
}

void ConnectionPool::shutdown() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_stopping = true;
        while (!m_idle.empty()) WakeOne();
    }
    if (m_reader.joinable()) {
        {
            std::lock_guard lock(m_waitMutex);
            m_readerStopping = true;
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
        m_reader.join();
    }
    for (std::thread& thread : m_threads) thread.join();
    if (m_wake >= 0) ::close(m_wake);
    m_wake = -1;
}

void ConnectionPool::Wait(std::shared_ptr<Connection> connection) {
    // A head already there (sent right behind the last request) is served at once.
    if (!connection->pending.isEmpty()) {
        const HeadState state = ScanHead(*connection);
        if (state == HeadState::Refused) return;
        if (state == HeadState::Complete) return Run([this, connection] { Serve(connection); });
    }
    {
        std::lock_guard lock(m_waitMutex);
        if (m_readerStopping) return;  // the connection closes
        m_arriving.push_back(std::move(connection));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

void ConnectionPool::Serve(std::shared_ptr<Connection> connection) {
    if (std::shared_ptr<Connection> next = m_server->Serve(std::move(connection))) Wait(std::move(next));
}

void ConnectionPool::WakeOne() {
    if (m_idle.empty()) return;
    Idle* idle = m_idle.back();
    m_idle.pop_back();
    idle->woken = true;
    idle->wake.notify_one();
}

void ConnectionPool::Work() {
    Idle self;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_jobs.empty()) {
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // a connection it held closes here, outside the lock
            lock.lock();
            continue;
        }
        if (m_stopping) return;
        self.woken = false;
        m_idle.push_back(&self);
        self.wake.wait(lock, [&] { return self.woken; });
    }
}

// The head reader: waits on every waiting connection at once, reads what arrives,
// gives each connection whose head is complete to a connection thread, and ends the
// connections whose bounds have passed.
void ConnectionPool::ReadHeads() {
    std::deque<std::shared_ptr<Connection>> waiting;  // the longest waiting first
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard lock(m_waitMutex);
            if (m_readerStopping) break;
            for (std::shared_ptr<Connection>& c : m_arriving) waiting.push_back(std::move(c));
            m_arriving.clear();
        }
        while (waiting.size() > kMaxWaitingConnections) waiting.pop_front();
        SteadyClock::time_point now = SteadyClock::now();
        SteadyClock::time_point next = now + kWaitSlice;
        fds.assign(1, pollfd{m_wake, POLLIN, 0});
        for (const std::shared_ptr<Connection>& c : waiting) {
            next = std::min(next, HeadLimit(*c, m_limits));
            fds.push_back(pollfd{c->fd, short(POLLIN), 0});
        }
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), now >= next ? 0 : Milliseconds(next - now));
        if (ready < 0 && errno != EINTR) std::this_thread::sleep_for(kWaitSlice);  // the bounds still pass
        if (fds[0].revents) {
            uint64_t count;
            [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
        }
        now = SteadyClock::now();
        std::deque<std::shared_ptr<Connection>> still;
        for (size_t i = 0; i < waiting.size(); ++i) {
            std::shared_ptr<Connection>& c = waiting[i];
            if (ready > 0 && fds[i + 1].revents) {
                const HeadState state = ReadAhead(*c, now);
                if (state == HeadState::Refused) continue;  // it closes
                if (state == HeadState::Complete) {
                    c->readTime += now - c->waitSince;
                    Run([this, c] { Serve(c); });
                    continue;
                }
            }
            if (now >= HeadLimit(*c, m_limits)) continue;  // too slow: it closes
            still.push_back(std::move(c));
        }
        waiting.swap(still);
    }
    // The waiting connections close; none arrives any more.
    std::lock_guard lock(m_waitMutex);
    m_arriving.clear();
}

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
    if (t_connection) t_connection->bodyRead = SteadyClock::now();
    HttpServerReply reply;
    try {
        handler(request, reply);
    } catch (...) {
        reply = HttpServerReply{};
        reply.status = 500;
    }
    WriteReply(reply, res);
}

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// A request whose body was not taken: answered, with `headers` besides, and its
// connection closed, since the rest of the body would otherwise be read as the next
// request.
void RefuseBody(int status, const char* text, const HeaderList& headers, httplib::Response& res) {
    HttpServerReply reply;
    reply.status = status;
    reply.body = text;
    reply.headers = headers;
    reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    WriteReply(reply, res);
    if (t_connection) t_connection->unread = true;
}

// Reads the body into the request, counting it as it arrives: at most `maxBody` bytes
// (0: any number), announced or sent in chunks; a body beyond it is refused with
// `tooLargeHeaders`. False when the request was refused (the answer is set).
bool ReadBody(const httplib::Request& req, const httplib::ContentReader& reader, qint64 maxBody,
              const HeaderList& tooLargeHeaders, HttpServerRequest& request, httplib::Response& res) {
    const QByteArray encoding = Bytes(req.get_header_value("Transfer-Encoding")).trimmed();
    const bool chunked = encoding.compare("chunked", Qt::CaseInsensitive) == 0;
    if (!encoding.isEmpty() && !chunked) {
        RefuseBody(400, "Bad Request", {}, res);  // a framing the library cannot read
        return false;
    }
    qint64 length = 0;
    if (!chunked) {
        // Without a length or chunks a request has no body.
        if (!req.has_header("Content-Length")) return true;
        bool valid = false;
        length = Bytes(req.get_header_value("Content-Length")).trimmed().toLongLong(&valid);
        if (!valid || length < 0) {
            RefuseBody(400, "Bad Request", {}, res);
            return false;
        }
        if (maxBody > 0 && length > maxBody) {
            RefuseBody(413, "Payload Too Large", tooLargeHeaders, res);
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
        RefuseBody(413, "Payload Too Large", tooLargeHeaders, res);
    else if (t_connection && t_connection->stream->DeadlinePassed())
        RefuseBody(408, "Request Timeout", {}, res);
    else
        RefuseBody(400, "Bad Request", {}, res);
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
    HttpBodyRuleFor bodyRule;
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

void HttpServer::SetBodyRule(HttpBodyRuleFor rule) { m_impl->bodyRule = std::move(rule); }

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
        [handler = d.handler, bodyRule = d.bodyRule, maxBody = limits.maxBodyBytes](
            const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
            TakeRequest();
            HttpServerRequest request = ToRequest(req);
            request.socketDescriptor = SocketOf(req);
            // The request's own cap, chosen from its head, where it is below the server's.
            const HttpBodyRule rule = bodyRule ? bodyRule(request) : HttpBodyRule{};
            const bool own = rule.maxBytes > 0 && (maxBody <= 0 || rule.maxBytes < maxBody);
            const HeaderList refusal = own ? rule.refusalHeaders : HeaderList{};
            if (ReadBody(req, reader, own ? rule.maxBytes : maxBody, refusal, request, res)) Answer(handler, request, res);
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
    d.server->new_task_queue = [threads, bounded = dynamic_cast<BoundedServer*>(d.server.get()), limits] {
        return new ConnectionPool(threads, bounded, limits);
    };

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
