#include "platform/net/HttpServer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace net {

namespace {

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }
std::string Std(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

bool Named(const QByteArray& name, const char* wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; }

// The request without its body from its method, target and headers: the path
// percent-decoded as the library decodes it, the query in the order sent (the library
// keeps its parameters sorted by name).
HttpServerRequest RequestOf(const QByteArray& method, const QByteArray& target, HeaderList headers) {
    HttpServerRequest out;
    out.method = method;
    out.target = target;
    const qsizetype mark = target.indexOf('?');
    out.path = QString::fromStdString(httplib::detail::decode_url(Std(mark < 0 ? target : target.left(mark)), false));
    if (mark >= 0) {
        for (const QByteArray& pair : target.mid(mark + 1).split('&')) {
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
    out.headers = std::move(headers);
    return out;
}

// The request as the library parsed it (a server with TLS), without its body.
HttpServerRequest ToRequest(const httplib::Request& in) {
    HeaderList headers;
    for (const auto& [name, value] : in.headers) headers.append({Bytes(name), Bytes(value)});
    HttpServerRequest out = RequestOf(Bytes(in.method), Bytes(in.target), std::move(headers));
    out.path = QString::fromStdString(in.path);
    return out;
}

using SteadyClock = std::chrono::steady_clock;

constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr int kMaxLineBytes = 16 * 1024;
// The longest line, with its CR LF, that the HTTP library parses (its request line and
// header lines alike).
constexpr qsizetype kLibraryLineBytes = 8192;
// How long a closing connection still takes in what the client sends, so that the
// client reads the answer instead of a reset.
constexpr auto kLingerTime = std::chrono::milliseconds(500);
// Waits are cut into slices of this length to notice a stopping server.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);
// The most the reader takes from one connection before it turns to the others, so that
// one fast client keeps nobody waiting.
constexpr qsizetype kBytesPerTurn = 4 * 1024 * 1024;
// A body without a cap of its request or the server is given room for this much at
// once; beyond it, it grows as it arrives.
constexpr qsizetype kUncappedRoom = 16 * 1024 * 1024;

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

const char* ReasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return status < 400 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    }
}

HttpServerReply PlainReply(int status, const HeaderList& headers = {}) {
    HttpServerReply reply;
    reply.status = status;
    reply.body = ReasonPhrase(status);
    reply.headers = headers;
    return reply;
}

// An answer the server writes itself, before the request reaches a handler; the
// connection closes after it.
QByteArray ClosingAnswer(const HttpServerReply& reply, bool withBody) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + ReasonPhrase(reply.status) + "\r\n";
    bool typed = false;
    for (const auto& [name, value] : reply.headers) {
        if (Named(name, "Connection") || Named(name, "Content-Length") || Named(name, "Transfer-Encoding")) continue;
        typed = typed || Named(name, "Content-Type");
        out += name + ": " + value + "\r\n";
    }
    if (!typed && !reply.contentType.isEmpty()) out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (withBody) out += reply.body;
    return out;
}

// ---- the memory bound of bodies ---------------------------------------------------

// The memory that requests with a body take at once, shared by all connections.
class BodyBudget {
public:
    explicit BodyBudget(qint64 limit) : m_limit(limit) {}
    // Takes `bytes` when they fit (always without a limit).
    bool Take(qint64 bytes) {
        if (m_limit <= 0) return true;
        qint64 used = m_used.load();
        do {
            if (bytes > m_limit - used) return false;
        } while (!m_used.compare_exchange_weak(used, used + bytes));
        return true;
    }
    void Give(qint64 bytes) {
        if (m_limit > 0) m_used -= bytes;
    }

private:
    const qint64 m_limit;
    std::atomic<qint64> m_used{0};
};

// A request's share of the budget, given back when it goes.
class BodyShare {
public:
    BodyShare() = default;
    explicit BodyShare(std::shared_ptr<BodyBudget> budget) : m_budget(std::move(budget)) {}
    BodyShare(const BodyShare&) = delete;
    BodyShare& operator=(const BodyShare&) = delete;
    BodyShare& operator=(BodyShare&& other) noexcept {
        if (this != &other) {
            ShrinkTo(0);
            m_budget = std::move(other.m_budget);
            m_bytes = std::exchange(other.m_bytes, 0);
        }
        return *this;
    }
    ~BodyShare() { ShrinkTo(0); }

    bool Grow(qint64 bytes) {
        if (bytes <= 0) return true;
        if (m_budget && !m_budget->Take(bytes)) return false;
        m_bytes += bytes;
        return true;
    }
    void ShrinkTo(qint64 bytes) {
        if (bytes >= m_bytes) return;
        if (m_budget) m_budget->Give(m_bytes - bytes);
        m_bytes = bytes;
    }
    qint64 Bytes() const { return m_bytes; }

private:
    std::shared_ptr<BodyBudget> m_budget;
    qint64 m_bytes = 0;
};

// A chunked body's share of the memory bound grows in steps of this many body bytes.
constexpr qint64 kChunkedShareStep = 64 * 1024;

// The body bytes a chunked body of `size` bytes so far takes from the memory bound: the
// next whole step, but not beyond its cap.
qint64 ChunkedShare(qint64 size, qint64 cap) {
    const qint64 stepped = (size / kChunkedShareStep + 1) * kChunkedShareStep;
    return cap > 0 ? std::min(stepped, cap) : stepped;
}

// `bytes` times `factor`, or the largest value where that would not fit.
qint64 Times(qint64 bytes, int factor) {
    return bytes > std::numeric_limits<qint64>::max() / factor ? std::numeric_limits<qint64>::max() : bytes * factor;
}

// ---- requests as the reader reads them -------------------------------------------

// A chunked body taken as its bytes arrive: the chunks' data go to the body, the sizes,
// line ends and trailers are checked and dropped.
class ChunkedBody {
public:
    enum class Result { More, Done, Malformed, TooLarge };

    // Takes what it can of `size` bytes; `used` tells how many it took (the rest, after
    // the body's end, belongs to the next request). At most `cap` data bytes in all
    // (0: no cap): a chunk that would pass it is TooLarge as soon as its size is read.
    Result Take(const char* data, qsizetype size, QByteArray& body, qint64 cap, qsizetype& used) {
        qsizetype i = 0;
        while (i < size) {
            if (m_state == State::Data) {
                const qsizetype n = qsizetype(std::min<qint64>(m_left, size - i));
                body.append(data + i, n);
                i += n;
                m_left -= n;
                if (m_left == 0) m_state = State::DataEnd;
                continue;
            }
            const char c = data[i++];
            if (m_state == State::DataEnd) {
                if (c == '\r' && !m_sawCr) {
                    m_sawCr = true;
                    continue;
                }
                if (c != '\n') return Result::Malformed;
                m_sawCr = false;
                m_state = State::Size;
                continue;
            }
            // A size line or a trailer line.
            if (c != '\n') {
                m_line += c;
                // One byte more than a line may hold: its CR before the LF.
                if (m_line.size() > kMaxLineBytes + 1) return Result::Malformed;
                continue;
            }
            if (m_line.endsWith('\r')) m_line.chop(1);
            const QByteArray line = std::exchange(m_line, {});
            if (line.size() > kMaxLineBytes) return Result::Malformed;
            if (m_state == State::Trailer) {
                if (line.isEmpty()) {
                    used = i;
                    return Result::Done;
                }
                if ((m_trailerBytes += line.size()) > kMaxHeadBytes) return Result::Malformed;
                continue;
            }
            const qsizetype semicolon = line.indexOf(';');  // chunk extensions are dropped
            const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            bool valid = !digits.isEmpty() && digits.size() <= 15;
            for (const char d : digits) valid = valid && std::isxdigit(uchar(d));
            if (!valid) return Result::Malformed;
            const qint64 chunk = digits.toLongLong(nullptr, 16);
            if (chunk == 0) {
                m_state = State::Trailer;
                continue;
            }
            if (cap > 0 && chunk > cap - body.size()) return Result::TooLarge;
            m_left = chunk;
            m_state = State::Data;
        }
        used = size;
        return Result::More;
    }

private:
    enum class State { Size, Data, DataEnd, Trailer };
    State m_state = State::Size;
    QByteArray m_line;
    qint64 m_left = 0;
    bool m_sawCr = false;
    qsizetype m_trailerBytes = 0;
};

// How a request's body is framed, from its head.
struct Framing {
    bool valid = true;
    bool chunked = false;
    qint64 length = 0;  // of a body with a Content-Length
    bool HasBody() const { return chunked || length > 0; }
};

Framing FramingOf(const HttpServerRequest& request) {
    Framing framing;
    QByteArray encoding;
    QByteArray length;
    int encodings = 0;
    int lengths = 0;
    for (const auto& [name, value] : request.headers) {
        if (Named(name, "Transfer-Encoding")) {
            ++encodings;
            encoding = value;
        } else if (Named(name, "Content-Length")) {
            // Repeated, every value must be the same.
            if (lengths++ > 0 && value != length) framing.valid = false;
            length = value;
        }
    }
    if (encodings > 0) {
        // Chunks are the only framing besides a length. Both at once frame the body twice
        // (what one reader takes for the body another may take for the next request):
        // refused.
        framing.chunked = encodings == 1 && encoding.compare("chunked", Qt::CaseInsensitive) == 0;
        framing.valid = framing.valid && framing.chunked && lengths == 0;
        return framing;
    }
    if (lengths > 0) {
        bool digits = !length.isEmpty() && length.size() <= 18;
        for (const char d : length) digits = digits && d >= '0' && d <= '9';
        framing.valid = framing.valid && digits;
        if (framing.valid) framing.length = length.toLongLong();
    }
    return framing;
}

// Whether the library parses the body into parts (it tells so from the same prefix).
bool IsMultipart(const HttpServerRequest& request) {
    return request.Header("Content-Type").startsWith("multipart/form-data");
}

// A request whose head has arrived: its body as it arrives, then the request whole
// until its answer has gone.
struct IncomingRequest {
    HttpServerRequest request;  // its head, and its body as it arrives
    QByteArray requestLine;     // as sent
    bool chunked = false;
    qint64 length = 0;          // of a body with a Content-Length
    qint64 received = 0;        // of it
    bool inPlace = false;       // the body has room for all of it and is read straight into it
    qint64 cap = 0;             // 0: none
    HeaderList refusalHeaders;  // of a body beyond the cap
    int factor = 1;             // of its body's bytes, taken from the memory bound
    ChunkedBody chunks;
    BodyShare share;

    // The head as the library parses it on the connection thread: the body is whole by
    // then, so its length is all its framing, and an expected "100 Continue" has gone.
    // The library takes no line longer than kLibraryLineBytes, where the head may hold
    // lines up to kMaxLineBytes; the handler reads the request as the reader parsed it,
    // so the library is given a shorter target and no header whose line it would refuse
    // (it routes every target alike, and acts on no such header).
    QByteArray LibraryHead() const {
        QByteArray head = requestLine.size() + 2 > kLibraryLineBytes
                              ? request.method + " / " + requestLine.mid(requestLine.lastIndexOf(' ') + 1) + "\r\n"
                              : requestLine + "\r\n";
        for (const auto& [name, value] : request.headers) {
            if (Named(name, "Content-Length") || Named(name, "Transfer-Encoding") || Named(name, "Expect")) continue;
            if (name.size() + 2 + value.size() + 2 > kLibraryLineBytes) continue;
            head += name + ": " + value + "\r\n";
        }
        if (!request.body.isEmpty()) head += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
        return head + "\r\n";
    }
};

// The head of a request: "METHOD target HTTP/1.x", then header lines "Name: value"
// (line ends CR LF or LF). False when it is not one.
bool ParseHead(const QByteArray& head, IncomingRequest& in) {
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    in.requestLine = lines.value(0);
    const QList<QByteArray> parts = in.requestLine.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty()) return false;
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") return false;
    for (const char c : in.requestLine)
        if (uchar(c) < 0x20 || c == 0x7f) return false;
    HeaderList headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty()) break;  // the end of the head
        // A line folded onto the one before is obsolete; a name has no white space.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).contains(' ') || line.left(colon).contains('\t')) return false;
        headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    in.request = RequestOf(parts[0], parts[1], std::move(headers));
    return true;
}

// The stream the library reads a plain-http request from on its connection thread: the
// head as the library is to see it, then the body, both read already; then nothing. Its
// answer goes to the socket.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(int fd, int writeTimeoutMs, QByteArray head, QByteArray body)
        : m_fd(fd), m_writeTimeoutMs(writeTimeoutMs), m_head(std::move(head)), m_body(std::move(body)) {}

    bool is_readable() const override { return m_offset < m_head.size() + m_body.size(); }
    // Nothing more is read once the request is handled.
    void DropBody() {
        m_body = {};
        m_offset = std::max(m_offset, m_head.size());
    }
    bool is_writable() const override {
        return WaitFor(m_fd, POLLOUT, SteadyClock::now() + std::chrono::milliseconds(m_writeTimeoutMs), {});
    }

    ssize_t read(char* ptr, size_t size) override {
        size_t done = 0;
        while (done < size && is_readable()) {
            const bool inHead = m_offset < m_head.size();
            const QByteArray& part = inHead ? m_head : m_body;
            const qsizetype at = inHead ? m_offset : m_offset - m_head.size();
            const size_t n = std::min(size - done, size_t(part.size() - at));
            std::memcpy(ptr + done, part.constData() + at, n);
            done += n;
            m_offset += qsizetype(n);
        }
        return ssize_t(done);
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

private:
    int m_fd;
    int m_writeTimeoutMs;
    QByteArray m_head;
    QByteArray m_body;  // shares the request's bytes
    qsizetype m_offset = 0;
};

// What the handlers of a plain-http request tell its connection thread, and the request
// as the reader read it.
struct ConnectionState {
    IncomingRequest* incoming = nullptr;  // the request as the reader read it
    RequestStream* stream = nullptr;      // what the library reads it from
    bool handled = false;                 // a handler took the request
    bool closeAfter = false;              // the connection ends after this answer

    HttpServerRequest& Request() { return incoming->request; }
    // The handler has answered: the body goes, and its share of the memory bound, before
    // the answer is written (which a slow client may take long to read).
    void Release() {
        incoming->request.body = {};
        incoming->request.files.clear();
        stream->DropBody();
        incoming->share.ShrinkTo(0);
    }
};
thread_local ConnectionState* t_connection = nullptr;

// A plain-http connection while the reader reads its requests. The times are those its
// bounds count from.
struct Connection {
    enum class Phase {
        Head,     // the head of the next request is awaited
        Body,     // the head is decided, the body arrives
        Closing,  // an answer of the server's own goes out, then what arrives is dropped
    };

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
    Phase phase = Phase::Head;
    QByteArray pending;  // read, not yet taken by a request
    SteadyClock::time_point acceptedAt;
    SteadyClock::time_point waitSince;   // the wait for the next request began
    SteadyClock::time_point lastByteAt;  // the last byte of the request arrived
    // The request's deadline counts from here: the acceptance for the first request,
    // the first byte for later ones (none yet: the connection is idle).
    std::optional<SteadyClock::time_point> requestStart;
    SteadyClock::duration readTime{};  // spent waiting for and reading its requests so far
    size_t served = 0;
    qsizetype scanned = 0;  // `pending` was searched for the head's end up to here
    int lineBytes = 0;      // of the head line being read
    std::unique_ptr<IncomingRequest> incoming;  // the request being read, then handled
    QByteArray out;                             // the server's own bytes still to send
    bool writeShut = false;                     // all is sent: the client has seen the end
    SteadyClock::time_point closeBy{};          // a closing connection ends then
};

enum class HeadState { Complete, Partial, Refused };

// Searches what arrived since the last search for the empty line that ends the head,
// keeping the bounds of the head (its bytes up to and with the empty line) and of each
// of its lines (without the line end) byte by byte, so that they hold however the head
// arrives: in one piece with what follows it, or a byte at a time.
HeadState ScanHead(Connection& c) {
    const char* bytes = c.pending.constData();
    const qsizetype end = c.pending.size();
    for (qsizetype i = c.scanned; i < end; ++i) {
        if (i >= kMaxHeadBytes) return HeadState::Refused;
        if (bytes[i] != '\n') {
            // One byte more than a line may hold: its CR before the LF.
            if (++c.lineBytes > kMaxLineBytes + 1) return HeadState::Refused;
            continue;
        }
        const bool withCr = c.lineBytes > 0 && bytes[i - 1] == '\r';
        const int lineBytes = c.lineBytes - (withCr ? 1 : 0);
        c.lineBytes = 0;
        if (lineBytes > kMaxLineBytes) return HeadState::Refused;
        // A line of nothing (or of a CR alone) ends the head.
        if (lineBytes == 0) {
            c.scanned = i + 1;
            return HeadState::Complete;
        }
    }
    c.scanned = end;
    return HeadState::Partial;
}

// Reads what the connection has sent of its head, without waiting.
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

// The time by which the connection must have made its next step, whichever bound comes
// first: its head complete (or begun, while it is idle), its body complete, or, closing,
// its end.
SteadyClock::time_point ReadLimit(const Connection& c, const HttpServerLimits& limits) {
    if (c.phase == Connection::Phase::Closing) return c.closeBy;
    SteadyClock::time_point limit;
    if (c.phase == Connection::Phase::Head && c.pending.isEmpty())  // idle: its first byte within the keep-alive time
        limit = c.waitSince + std::chrono::seconds(std::max(limits.keepAliveTimeoutSec, 0));
    else  // no read waits longer than the read time-out
        limit = c.lastByteAt + std::chrono::milliseconds(limits.readTimeoutMs);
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

// The connection threads, and for a bounded server the reader: one thread that reads
// the requests of all connections, head and body, as their bytes arrive, decides each
// from its head, answers the refused ones itself and closes them, and gives each
// complete request to a connection thread, so a client that sends slowly or keeps its
// connection idle holds no thread. At most kMaxWaitingConnections are read at once;
// beyond that one ends (the closing ones first, then those waiting for a head, the
// longest waiting first).
//
// A job goes to the thread that has been idle the shortest time: each thread allocates
// from an arena of its own, and that thread's has already grown to the answers it
// built, where another's would have to grow again page by page (a browser reconnects
// every few requests, and each answer of the report server is megabytes of text).
// Stopping ends the connections being read and runs the jobs still queued (a bounded
// server's close their connections unanswered), then ends.
class ConnectionPool final : public httplib::TaskQueue {
public:
    static constexpr size_t kMaxWaitingConnections = 256;

    ConnectionPool(size_t threads, BoundedServer* server, const HttpServerLimits& limits);
    ~ConnectionPool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // The connection goes to the reader: a new one, one a thread has answered and keeps
    // open, or one that closes.
    void Wait(std::shared_ptr<Connection> connection);

private:
    struct Idle {
        std::condition_variable wake;
        bool woken = false;
    };
    // What a step of the reader leaves a connection in.
    enum class Step { Keep, Ready, End };

    void Run(std::function<void()> fn);
    // The most recently idle thread takes the next job.
    void WakeOne();
    void Work();
    void Serve(std::shared_ptr<Connection> connection);

    // The reader and its steps, on its thread.
    void ReadRequests();
    Step Advance(Connection& c, short events, SteadyClock::time_point now);
    Step TakeHead(Connection& c, SteadyClock::time_point now);
    Step Feed(Connection& c, const char* data, qsizetype size, SteadyClock::time_point now);
    Step ReadBody(Connection& c, SteadyClock::time_point now);
    Step Refuse(Connection& c, const HttpServerReply& reply, bool withBody, SteadyClock::time_point now);
    bool Flush(Connection& c, SteadyClock::time_point now);
    Step Linger(Connection& c, short events, SteadyClock::time_point now);
    Step Expire(Connection& c, SteadyClock::time_point now);

    BoundedServer* m_server;
    HttpServerLimits m_limits;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    std::vector<Idle*> m_idle;  // the most recently idle last
    bool m_stopping = false;
    std::vector<std::thread> m_threads;

    // The reader's: connections handed to it, its wake-up, and room for what it drops
    // or decodes.
    std::mutex m_waitMutex;
    std::vector<std::shared_ptr<Connection>> m_arriving;
    bool m_readerStopping = false;
    int m_wake = -1;
    std::thread m_reader;
    std::vector<char> m_scratch = std::vector<char>(64 * 1024);
};

// The plain-http server: the reader decides and reads each request, the library parses
// the complete one again on a connection thread, routes it and writes its answer, and
// this class closes or keeps its connection.
class BoundedServer final : public httplib::Server {
public:
    BoundedServer(const HttpServerLimits& limits, HttpHeadRule rule)
        : m_limits(limits),
          m_rule(std::move(rule)),
          m_budget(std::make_shared<BodyBudget>(limits.maxBodyMemoryBytes)) {
        set_keep_alive_max_count(size_t(std::max(limits.maxRequestsPerConnection, 1)));
    }
    // A backlog for a burst of connections (the library listens with 5).
    void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
    bool Stopping() const { return svr_sock_ == INVALID_SOCKET; }
    const HttpHeadRule& Rule() const { return m_rule; }
    const std::shared_ptr<BodyBudget>& Budget() const { return m_budget; }

    // Serves the complete request the connection holds; the connection back when it
    // stays open for another request or lingers before it closes.
    std::shared_ptr<Connection> Serve(std::shared_ptr<Connection> c) {
        if (Stopping()) return nullptr;
        ConnectionState state;
        bool ok = false;
        bool closed = false;
        const bool last = c->served + 1 >= keep_alive_max_count_;
        {
            std::unique_ptr<IncomingRequest> in = std::move(c->incoming);
            in->request.socketDescriptor = c->fd;
            RequestStream stream(c->fd, m_limits.writeTimeoutMs, in->LibraryHead(), in->request.body);
            // A "100 Continue" the socket did not take at once goes out before the answer.
            for (qsizetype sent = 0; sent < c->out.size();) {
                const ssize_t n = stream.write(c->out.constData() + sent, size_t(c->out.size() - sent));
                if (n <= 0) return nullptr;
                sent += n;
            }
            c->out.clear();
            state.incoming = in.get();
            state.stream = &stream;
            t_connection = &state;
            ok = process_request(stream, last, closed, nullptr);
            t_connection = nullptr;
        }  // what the handler left of the request goes, with its share of the memory bound
        if (Stopping()) return nullptr;
        const SteadyClock::time_point now = SteadyClock::now();
        // A request no handler took (it could not be parsed) ends the connection.
        if (!ok || closed || last || !state.handled || state.closeAfter) {
            ::shutdown(c->fd, SHUT_WR);
            c->writeShut = true;
            c->phase = Connection::Phase::Closing;
            c->closeBy = now + kLingerTime;
            c->pending.clear();
            return c;
        }
        c->phase = Connection::Phase::Head;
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
    HttpHeadRule m_rule;
    std::shared_ptr<BodyBudget> m_budget;
};

ConnectionPool::ConnectionPool(size_t threads, BoundedServer* server, const HttpServerLimits& limits)
    : m_server(server), m_limits(limits) {
    for (size_t i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
    if (m_server) {
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_reader = std::thread([this] { ReadRequests(); });
    }
}

void ConnectionPool::enqueue(std::function<void()> fn) {
    if (!m_server) return Run(std::move(fn));
    // The library's job serves the new connection (BoundedServer::process_and_close_socket):
    // run here, it hands the connection to the reader at once.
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

// The reader: waits on every connection at once, reads what arrives, gives each
// connection whose request is complete to a connection thread, answers and closes the
// refused ones, and ends the connections whose bounds have passed.
void ConnectionPool::ReadRequests() {
    std::vector<std::shared_ptr<Connection>> waiting;  // the longest waiting first
    std::vector<std::shared_ptr<Connection>> still;
    std::vector<std::shared_ptr<Connection>> arrived;
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard lock(m_waitMutex);
            if (m_readerStopping) break;
            arrived.swap(m_arriving);
        }
        SteadyClock::time_point now = SteadyClock::now();
        for (std::shared_ptr<Connection>& c : arrived) {
            // A connection back from a thread may hold the next request already.
            const Step step = Advance(*c, 0, now);
            if (step == Step::Ready) {
                c->readTime += now - c->waitSince;
                Run([this, c] { Serve(c); });
            } else if (step == Step::Keep) {
                waiting.push_back(std::move(c));
            }
        }
        arrived.clear();
        while (waiting.size() > kMaxWaitingConnections) {
            // The closing ones go first, then those waiting for a head, the longest waiting first.
            auto victim = std::find_if(waiting.begin(), waiting.end(), [](const std::shared_ptr<Connection>& c) {
                return c->phase == Connection::Phase::Closing;
            });
            if (victim == waiting.end())
                victim = std::find_if(waiting.begin(), waiting.end(), [](const std::shared_ptr<Connection>& c) {
                    return c->phase == Connection::Phase::Head;
                });
            if (victim == waiting.end()) victim = waiting.begin();
            waiting.erase(victim);
        }
        SteadyClock::time_point next = now + kWaitSlice;
        fds.assign(1, pollfd{m_wake, POLLIN, 0});
        for (const std::shared_ptr<Connection>& c : waiting) {
            next = std::min(next, ReadLimit(*c, m_limits));
            const bool sending = !c->out.isEmpty();
            fds.push_back(pollfd{c->fd, short(POLLIN | (sending ? POLLOUT : 0)), 0});
        }
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), now >= next ? 0 : Milliseconds(next - now));
        if (ready < 0 && errno != EINTR) std::this_thread::sleep_for(kWaitSlice);  // the bounds still pass
        if (fds[0].revents) {
            uint64_t count;
            [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
        }
        now = SteadyClock::now();
        still.clear();
        for (size_t i = 0; i < waiting.size(); ++i) {
            std::shared_ptr<Connection>& c = waiting[i];
            Step step = Step::Keep;
            if (ready > 0 && fds[i + 1].revents) step = Advance(*c, fds[i + 1].revents, now);
            if (step == Step::Keep && now >= ReadLimit(*c, m_limits)) step = Expire(*c, now);
            if (step == Step::Ready) {
                c->readTime += now - c->waitSince;
                Run([this, c] { Serve(c); });
            } else if (step == Step::Keep) {
                still.push_back(std::move(c));
            }
        }
        waiting.swap(still);
    }
    // The connections being read close; none arrives any more.
    std::lock_guard lock(m_waitMutex);
    m_arriving.clear();
}

// One step of the connection: what arrived is read (`events` 0: what is buffered
// already is looked at), what is due is sent.
ConnectionPool::Step ConnectionPool::Advance(Connection& c, short events, SteadyClock::time_point now) {
    switch (c.phase) {
    case Connection::Phase::Head: {
        HeadState state = HeadState::Partial;
        if (events == 0) {
            if (!c.pending.isEmpty()) state = ScanHead(c);
        } else {
            state = ReadAhead(c, now);
        }
        if (state == HeadState::Refused) return Step::End;  // too long, or the client has gone
        if (state == HeadState::Partial) return Step::Keep;
        return TakeHead(c, now);
    }
    case Connection::Phase::Body:
        if ((events & POLLOUT) && !Flush(c, now)) return Step::End;
        if (events & (POLLIN | POLLHUP | POLLERR)) return ReadBody(c, now);
        return Step::Keep;
    case Connection::Phase::Closing:
        return Linger(c, events, now);
    }
    return Step::End;
}

// The head is complete: the request is decided from it (the head rule, the framing,
// the caps, the memory bound) and refused at once, or its body is awaited.
ConnectionPool::Step ConnectionPool::TakeHead(Connection& c, SteadyClock::time_point now) {
    const QByteArray head = c.pending.left(c.scanned);
    const QByteArray rest = c.pending.mid(c.scanned);
    c.pending.clear();
    c.scanned = 0;
    auto in = std::make_unique<IncomingRequest>();
    if (!ParseHead(head, *in)) return Refuse(c, PlainReply(400), true, now);
    const bool withBody = in->request.method != "HEAD";
    HttpHeadDecision decision;
    if (const HttpHeadRule& rule = m_server->Rule()) {
        try {
            decision = rule(in->request);
        } catch (...) {
            return Refuse(c, PlainReply(500), withBody, now);
        }
    }
    if (decision.answer) return Refuse(c, *decision.answer, withBody, now);

    const Framing framing = FramingOf(in->request);
    if (!framing.valid) return Refuse(c, PlainReply(400), withBody, now);
    const QByteArray coding = in->request.Header("Content-Encoding").trimmed();
    if (framing.HasBody() && !coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0)
        return Refuse(c, PlainReply(415), withBody, now);
    // The request's own cap, where below the server's.
    const qint64 serverCap = m_limits.maxBodyBytes;
    const bool own = decision.maxBodyBytes > 0 && (serverCap <= 0 || decision.maxBodyBytes < serverCap);
    in->cap = own ? decision.maxBodyBytes : std::max<qint64>(serverCap, 0);
    in->refusalHeaders = own ? decision.refusalHeaders : HeaderList{};
    if (!framing.chunked && in->cap > 0 && framing.length > in->cap)
        return Refuse(c, PlainReply(413, in->refusalHeaders), withBody, now);
    // The library copies the parts of a multipart body once more.
    in->factor = std::max(m_limits.bodyMemoryFactor, 1) + (IsMultipart(in->request) ? 1 : 0);
    in->share = BodyShare(m_server->Budget());
    // A body of announced length takes its share at once; a chunked one takes its share
    // as it arrives, its first step now.
    if (framing.HasBody() && !in->share.Grow(Times(framing.chunked ? ChunkedShare(0, in->cap) : framing.length, in->factor)))
        return Refuse(c, PlainReply(503), withBody, now);

    in->chunked = framing.chunked;
    in->length = framing.length;
    // Room for the whole body at once, so that it is never copied while it grows; its
    // pages are only taken as bytes arrive.
    if (in->chunked) {
        in->request.body.reserve(qsizetype(in->cap > 0 ? in->cap : kUncappedRoom));
    } else if (in->length > 0) {
        in->inPlace = in->cap > 0 || in->length <= kUncappedRoom;
        if (in->inPlace)
            in->request.body.resize(qsizetype(in->length));
        else
            in->request.body.reserve(kUncappedRoom);
    }
    if (framing.HasBody() && in->request.Header("Expect").trimmed().compare("100-continue", Qt::CaseInsensitive) == 0)
        c.out += "HTTP/1.1 100 Continue\r\n\r\n";
    c.incoming = std::move(in);
    c.phase = Connection::Phase::Body;
    if (!c.out.isEmpty() && !Flush(c, now)) return Step::End;
    return Feed(c, rest.constData(), rest.size(), now);
}

// Bytes of the connection's body; what follows its end is the next request's.
ConnectionPool::Step ConnectionPool::Feed(Connection& c, const char* data, qsizetype size, SteadyClock::time_point now) {
    IncomingRequest& in = *c.incoming;
    QByteArray& body = in.request.body;
    if (!in.chunked) {
        const qsizetype n = qsizetype(std::min<qint64>(size, in.length - in.received));
        if (in.inPlace)
            std::memcpy(body.data() + in.received, data, size_t(n));
        else
            body.append(data, n);
        in.received += n;
        if (in.received < in.length) return Step::Keep;
        c.pending.append(data + n, size - n);
        return Step::Ready;
    }
    qsizetype used = 0;
    switch (in.chunks.Take(data, size, body, in.cap, used)) {
    case ChunkedBody::Result::Malformed:
        return Refuse(c, PlainReply(400), true, now);
    case ChunkedBody::Result::TooLarge:
        return Refuse(c, PlainReply(413, in.refusalHeaders), true, now);
    case ChunkedBody::Result::More:
        if (!in.share.Grow(Times(ChunkedShare(body.size(), in.cap), in.factor) - in.share.Bytes()))
            return Refuse(c, PlainReply(503), true, now);
        return Step::Keep;
    case ChunkedBody::Result::Done:
        in.share.ShrinkTo(Times(body.size(), in.factor));
        c.pending.append(data + used, size - used);
        return Step::Ready;
    }
    return Step::End;
}

// Reads what has arrived of the body, straight into its place where it has room.
ConnectionPool::Step ConnectionPool::ReadBody(Connection& c, SteadyClock::time_point now) {
    IncomingRequest& in = *c.incoming;
    for (qsizetype turn = 0; turn < kBytesPerTurn;) {
        const bool direct = !in.chunked && in.inPlace;
        char* into = direct ? in.request.body.data() + in.received : m_scratch.data();
        size_t room = direct ? size_t(in.length - in.received) : m_scratch.size();
        if (!in.chunked) room = size_t(std::min<qint64>(qint64(room), in.length - in.received));
        room = std::min(room, size_t(kBytesPerTurn - turn));
        const ssize_t received = ::recv(c.fd, into, room, MSG_DONTWAIT);
        if (received < 0 && errno == EINTR) continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::Keep;
        if (received <= 0) return Step::End;  // the client has gone
        c.lastByteAt = now;
        turn += received;
        if (direct) {
            in.received += received;
            if (in.received == in.length) return Step::Ready;
            continue;
        }
        const Step step = Feed(c, m_scratch.data(), received, now);
        if (step != Step::Keep || c.phase != Connection::Phase::Body) return step;  // complete, or refused
    }
    return Step::Keep;
}

// Answers the request with `reply` at once, its body unread, and closes the connection
// after it.
ConnectionPool::Step ConnectionPool::Refuse(Connection& c, const HttpServerReply& reply, bool withBody,
                                            SteadyClock::time_point now) {
    c.out += ClosingAnswer(reply, withBody);
    c.incoming.reset();  // with its share of the memory bound
    c.pending.clear();
    c.phase = Connection::Phase::Closing;
    c.closeBy = now + std::chrono::milliseconds(m_limits.writeTimeoutMs);
    return Flush(c, now) ? Step::Keep : Step::End;
}

// Sends what the server has to say itself, as far as the socket takes it; once a
// closing connection's answer has gone, the client sees the end. False when the
// connection failed.
bool ConnectionPool::Flush(Connection& c, SteadyClock::time_point now) {
    while (!c.out.isEmpty()) {
        const ssize_t sent = ::send(c.fd, c.out.constData(), size_t(c.out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (sent <= 0) return false;
        c.out.remove(0, sent);
    }
    if (c.phase == Connection::Phase::Closing && !c.writeShut) {
        ::shutdown(c.fd, SHUT_WR);
        c.writeShut = true;
        c.closeBy = now + kLingerTime;
    }
    return true;
}

// A closing connection: its answer goes out, then what the client still sends is
// dropped until it closes its side or the linger time has passed.
ConnectionPool::Step ConnectionPool::Linger(Connection& c, short events, SteadyClock::time_point now) {
    if ((events & POLLOUT) && !Flush(c, now)) return Step::End;
    if (!(events & (POLLIN | POLLHUP | POLLERR))) return Step::Keep;
    for (qsizetype dropped = 0; dropped < kBytesPerTurn;) {
        const ssize_t received = ::recv(c.fd, m_scratch.data(), m_scratch.size(), MSG_DONTWAIT);
        if (received < 0 && errno == EINTR) continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::Keep;
        if (received <= 0) return Step::End;
        dropped += received;
    }
    return Step::Keep;
}

// A bound has passed: a head that has not arrived ends the connection, a body is
// answered 408, a closing connection ends.
ConnectionPool::Step ConnectionPool::Expire(Connection& c, SteadyClock::time_point now) {
    if (c.phase != Connection::Phase::Body) return Step::End;
    const bool withBody = c.incoming && c.incoming->request.method != "HEAD";
    return Refuse(c, PlainReply(408), withBody, now);
}

// The connection's socket, for the handler's question whether the client is still there.
int SocketOf(const httplib::Request& req) {
    if (req.ssl) return SSL_get_fd(req.ssl);
    return -1;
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

// A request that is not handled: answered, with "Connection: close", since the rest of
// its body would otherwise be read as the next request.
void RefuseRequest(HttpServerReply reply, httplib::Response& res) {
    reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    WriteReply(reply, res);
}

// A server with TLS decides the request from its head on its connection thread: true
// when it was answered so (`decision` holds the cap of its body otherwise).
bool AnsweredFromHead(const HttpHeadRule& rule, const HttpServerRequest& request, HttpHeadDecision& decision,
                      httplib::Response& res) {
    if (!rule) return false;
    try {
        decision = rule(request);
    } catch (...) {
        RefuseRequest(PlainReply(500), res);
        return true;
    }
    if (!decision.answer) return false;
    RefuseRequest(*decision.answer, res);
    return true;
}

// Reads the body into the request, counting it as it arrives: at most `maxBody` bytes
// (0: any number), announced or sent in chunks; a body beyond it is refused with
// `tooLargeHeaders`. A multipart body is read into its parts. False when the request
// was refused (the answer is set). A plain-http request's body is read already: the
// library reads it from memory here only to part it.
bool ReadBody(const httplib::Request& req, const httplib::ContentReader& reader, qint64 maxBody,
              const HeaderList& tooLargeHeaders, HttpServerRequest& request, httplib::Response& res) {
    const QByteArray encoding = Bytes(req.get_header_value("Transfer-Encoding")).trimmed();
    const bool chunked = encoding.compare("chunked", Qt::CaseInsensitive) == 0;
    // A framing the library cannot read, or a length besides chunks.
    if ((!encoding.isEmpty() && !chunked) || (chunked && req.has_header("Content-Length"))) {
        RefuseRequest(PlainReply(400), res);
        return false;
    }
    qint64 length = 0;
    if (!chunked) {
        // Without a length or chunks a request has no body.
        if (!req.has_header("Content-Length")) return true;
        bool valid = false;
        length = Bytes(req.get_header_value("Content-Length")).trimmed().toLongLong(&valid);
        if (!valid || length < 0) {
            RefuseRequest(PlainReply(400), res);
            return false;
        }
        if (maxBody > 0 && length > maxBody) {
            RefuseRequest(PlainReply(413, tooLargeHeaders), res);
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
            request.body.reserve(qsizetype(std::min<qint64>(length, kUncappedRoom)));
        read = reader([&](const char* data, size_t n) {
            if (!fits(n)) return false;
            request.body.append(data, qsizetype(n));
            return true;
        });
    }
    if (read) return true;
    RefuseRequest(PlainReply(tooLarge ? 413 : 400, tooLarge ? tooLargeHeaders : HeaderList{}), res);
    return false;
}

// Whether binding the address and port fails because another socket holds them: the
// library does not tell why its bind failed, so the bind is tried once more here, as
// the library makes it.
bool AddressInUse(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool inUse = false;
    for (addrinfo* at = found; at && !inUse; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) continue;
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        inUse = ::bind(fd, at->ai_addr, at->ai_addrlen) != 0 && errno == EADDRINUSE;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return inUse;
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
    HttpHeadRule headRule;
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

void HttpServer::SetHeadRule(HttpHeadRule rule) { m_impl->headRule = std::move(rule); }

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
    // The library would take a number beyond the port range modulo 65536.
    if (port < 0 || port > 65535) throw EHttpServerError(QStringLiteral("Cannot listen on %1:%2: no such port").arg(host).arg(port));
    Impl& d = *m_impl;
    const HttpServerLimits& limits = d.limits;
    if (d.tls.certificate)
        d.server = std::make_unique<httplib::SSLServer>(d.tls.certificate, d.tls.key);
    else
        d.server = std::make_unique<BoundedServer>(limits, d.headRule);
    if (!d.server->is_valid()) throw EHttpServerError(QStringLiteral("The HTTP server could not be set up"));

    // A plain-http request comes whole: the reader has decided it from its head and read
    // its body. A server with TLS decides it here from its head, then reads its body,
    // counted as it arrives (the library's own payload cap bounds only announced lengths).
    httplib::Server::Handler withoutBody = [handler = d.handler, rule = d.headRule](const httplib::Request& req,
                                                                                   httplib::Response& res) {
        if (ConnectionState* state = t_connection) {
            state->handled = true;
            Answer(handler, state->Request(), res);
            return state->Release();
        }
        HttpServerRequest request = ToRequest(req);
        request.socketDescriptor = SocketOf(req);
        HttpHeadDecision decision;
        if (!AnsweredFromHead(rule, request, decision, res)) Answer(handler, request, res);
    };
    httplib::Server::HandlerWithContentReader withBody =
        [handler = d.handler, rule = d.headRule, maxBody = limits.maxBodyBytes](
            const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
            if (ConnectionState* state = t_connection) {
                state->handled = true;
                HttpServerRequest& request = state->Request();
                if (req.is_multipart_form_data()) {
                    request.body.clear();  // the stream holds it until it is parted
                    if (!ReadBody(req, reader, 0, {}, request, res)) return state->Release();
                }
                Answer(handler, request, res);
                return state->Release();
            }
            HttpServerRequest request = ToRequest(req);
            request.socketDescriptor = SocketOf(req);
            HttpHeadDecision decision;
            if (AnsweredFromHead(rule, request, decision, res)) return;
            // The request's own cap, chosen from its head, where it is below the server's.
            const bool own = decision.maxBodyBytes > 0 && (maxBody <= 0 || decision.maxBodyBytes < maxBody);
            const HeaderList refusal = own ? decision.refusalHeaders : HeaderList{};
            if (ReadBody(req, reader, own ? decision.maxBodyBytes : maxBody, refusal, request, res))
                Answer(handler, request, res);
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
        const QString message = QStringLiteral("Cannot listen on %1:%2").arg(host).arg(port);
        if (port != 0 && AddressInUse(address, port)) throw EHttpServerAddressInUse(message);
        throw EHttpServerError(message);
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
