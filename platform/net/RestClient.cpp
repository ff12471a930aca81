/*
 * Sends HTTP requests through libcurl, one at a time per client, and returns the reply or raises
 * an ERestError. Execute builds and checks the address, sets up the client's reused transfer
 * handle, then drives it in a loop of its own so that it can notice both silence and abandonment.
 * During that loop libcurl's callbacks fill a Transfer on Execute's stack with the body, the
 * content type and the time of the last activity. Abandon may come from another thread: it sets a
 * flag and wakes the loop, which checks the flag on each turn.
 */
#include "platform/net/RestClient.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init must run before the first handle is made; call_once also makes threads that
// create clients at the same time wait for it.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasLineBreakOrNul(const QByteArray& text) {
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

// The state of one transfer, seen by libcurl's callbacks.
struct Transfer {
    RestResponse response;
    // Upper bound of the body in bytes; OnBody refuses the chunk that would pass it, so the buffer
    // never grows beyond it.
    qint64 maxBytes = 0;
    bool tooLarge = false;
    // Starts at construction, so the time spent on connecting counts as idle until something
    // moves.
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastUp = 0;
    curl_off_t lastDown = 0;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Checked before the append: with a limit of 10 and 8 bytes held, a chunk of 2 is taken and a
    // chunk of 3 ends the transfer.
    if (t->response.raw.size() + qint64(n) > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->response.raw.append(data, qsizetype(n));
    t->lastActivity = Clock::now();
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivity = Clock::now();
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    // A status line ("HTTP/1.1 500 Internal Server Error") starts every reply,
    // interim ones (100 Continue) included: the last one wins.
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        // For "HTTP/1.1 500 Internal Server Error" the text starts at 8 + 3 + 2 = 13. Cutting by
        // position keeps the spaces inside the reason; a line without a reason gives an empty
        // text.
        t->response.statusText = parts.size() > 2 ? line.mid(parts[0].size() + parts[1].size() + 2) : QByteArray();
        // Each reply starts afresh, so the type of an interim reply cannot stick to the final one.
        t->response.contentType.clear();
    } else {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-type")
            t->response.contentType = line.mid(colon + 1).trimmed();
    }
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    // libcurl also calls this when nothing has moved, so only a changed counter counts as
    // activity. This is what keeps a long upload alive, as OnBody and OnHeader see only what is
    // received.
    if (dlnow != t->lastDown || ulnow != t->lastUp) {
        t->lastDown = dlnow;
        t->lastUp = ulnow;
        t->lastActivity = Clock::now();
    }
    return 0;
}

QByteArray ProxyExceptions() {
    // Loopback never goes through a proxy; the environment's exceptions still hold.
    QByteArray list = "localhost,127.0.0.1,::1";
    // Setting CURLOPT_NOPROXY replaces curl's own look at these variables, so their values are
    // appended here: with NO_PROXY=example.org the list ends in "::1,example.org".
    for (const char* name : {"NO_PROXY", "no_proxy"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) list += ',' + value;
    }
    return list;
}

// Owns a parsed curl URL. Copying is disabled because two owners would free the same handle.
class CurlUrl {
public:
    CurlUrl() : m_url(curl_url()) {}
    ~CurlUrl() { curl_url_cleanup(m_url); }
    CurlUrl(const CurlUrl&) = delete;
    CurlUrl& operator=(const CurlUrl&) = delete;
    CURLU* Get() const { return m_url; }
    // Returns an empty string when the URL has no such part; the text curl allocates is copied and
    // freed here.
    QString Part(CURLUPart part) const {
        char* text = nullptr;
        if (curl_url_get(m_url, part, &text, 0) != CURLUE_OK) return {};
        const QString result = QString::fromUtf8(text);
        curl_free(text);
        return result;
    }

private:
    CURLU* m_url;
};

}  // namespace

// The handles of the client: the transfer handle and the multi handle that drives
// it (and keeps the connections for reuse).
struct RestClient::Session {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    // Separate from m_sessionGuard, which Execute holds only while creating the session, so
    // Abandon need not wait for a running request to end.
    std::mutex busy;  // one request at a time
    Session() {
        GlobalInit();
        easy = curl_easy_init();
        multi = curl_multi_init();
        if (!easy || !multi) throw ERestError(QStringLiteral("The HTTP client could not be created"));
    }
    ~Session() {
        if (multi) curl_multi_cleanup(multi);
        if (easy) curl_easy_cleanup(easy);
    }
};

QString RestResponse::Text() const {
    // Lowercasing keeps the length, so the position also fits the original text. From `text/plain;
    // charset="UTF-16"; x=1` the steps below leave UTF-16. A missing or unknown charset falls back
    // to UTF-8.
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at < 0) return QString::fromUtf8(raw);
    QByteArray charset = contentType.mid(at + 8);
    const qsizetype end = charset.indexOf(';');
    if (end >= 0) charset.truncate(end);
    charset = charset.trimmed();
    if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2) charset = charset.mid(1, charset.size() - 2);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) return QString::fromUtf8(raw);
    return decoder.decode(raw);
}

RestClient::RestClient(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

// Defined here because destroying m_session needs the complete Session type.
RestClient::~RestClient() = default;

void RestClient::Abandon() {
    // The flag is set before the wake-up, so the woken loop finds it. If no session exists yet,
    // Execute meets the flag right after taking its lock.
    m_abandoned.store(true, std::memory_order_release);
    std::lock_guard guard(m_sessionGuard);
    if (m_session) curl_multi_wakeup(m_session->multi);
}

RestResponse RestClient::Execute(const RestRequest& request) {
    {
        std::lock_guard guard(m_sessionGuard);
        if (!m_session) m_session = std::make_unique<Session>();
    }
    Session& s = *m_session;
    std::lock_guard lock(s.busy);
    // Checked once the lock is held, so a request that waited behind another one does not start
    // after an Abandon.
    if (Abandoned()) throw ERestError(QString::fromLatin1(kAbandonedText));

    // The address: base, resource, then the query parameters.
    QByteArray address = (m_baseUrl + request.resource).toUtf8();
    bool hasQuery = address.contains('?');
    for (const auto& [name, value] : request.query) {
        address += hasQuery ? '&' : '?';
        hasQuery = true;
        address += EncodeUrlComponent(name) + '=' + EncodeUrlComponent(value);
    }
    // Parsed by curl itself, so the host checked is the host curl connects to.
    CurlUrl url;
    if (curl_url_set(url.Get(), CURLUPART_URL, address.constData(), 0) != CURLUE_OK)
        throw ERestError(QStringLiteral("The server address is not a valid URL"));
    const QString scheme = url.Part(CURLUPART_SCHEME).toLower();
    const QString host = url.Part(CURLUPART_HOST);
    if (scheme == QLatin1String("http")) {
        if (!IsLoopbackHost(host))
            throw ERestError(QStringLiteral("Plain http is refused for %1: the server address must start with https://").arg(host));
    } else if (scheme != QLatin1String("https")) {
        throw ERestError(QStringLiteral("Unsupported address scheme \"%1\": the server address must start with https://").arg(scheme));
    }

    // A line break would start a further header line, a NUL would cut the C string given to curl,
    // and a colon in the name would move the border between name and value.
    for (const auto& [name, value] : request.headers)
        if (name.isEmpty() || HasLineBreakOrNul(name) || HasLineBreakOrNul(value) || name.contains(':'))
            throw ERestError(QStringLiteral("Refused a request header holding a line break or an invalid name"));

    CURL* easy = s.easy;
    // The handle still points at locals of the previous call, such as its Transfer and error
    // buffer; the reset drops them and all old options but keeps open connections.
    curl_easy_reset(easy);
    char errorText[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    // A request can only lower the client's limit: with 1000 for the client, 200 gives 200, while
    // 5000 or 0 gives 1000.
    const qint64 maxReplyBytes =
        request.maxReplyBytes > 0 ? std::min(request.maxReplyBytes, m_maxReplyBytes) : m_maxReplyBytes;
    transfer.maxBytes = maxReplyBytes;

    curl_easy_setopt(easy, CURLOPT_CURLU, url.Get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The scheme and host checks above cover this address only, so a redirect is handed to the
    // caller as an ordinary reply.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeoutMs));
    // Refuses a reply whose announced length is too large before its body is read; OnBody covers
    // replies that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxReplyBytes));
    const QByteArray noProxy = ProxyExceptions();
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.constData());
    curl_blob trusted{};
    if (!m_trustedPem.isEmpty()) {
        trusted.data = const_cast<char*>(m_trustedPem.constData());
        trusted.len = size_t(m_trustedPem.size());
        trusted.flags = CURL_BLOB_COPY;
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &trusted);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    // Progress calls are off by default, and without them uploads would look idle.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);

    // Headers: the caller's, and no "Expect: 100-continue" wait before large bodies.
    curl_slist* headers = nullptr;
    QByteArrayList headerLines;
    for (const auto& [name, value] : request.headers) headerLines << name + ": " + value;
    // For a file part curl writes the multipart Content-Type itself, since only it knows the
    // boundary.
    if (request.body && !request.filePart) headerLines << "Content-Type: " + request.contentType;
    headerLines << "Expect:";
    // curl copies each line, but the list itself must live until the handle is detached below.
    for (const QByteArray& line : headerLines) headers = curl_slist_append(headers, line.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    curl_mime* mime = nullptr;
    switch (request.method) {
    case HttpMethod::Get: curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); break;
    case HttpMethod::Post: curl_easy_setopt(easy, CURLOPT_POST, 1L); break;
    case HttpMethod::Put: curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT"); break;
    case HttpMethod::Delete: curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
    }
    const QByteArray fileName = request.filePart ? QFileInfo(request.filePart->filePath).fileName().toUtf8() : QByteArray();
    const QByteArray filePath = request.filePart ? QFile::encodeName(request.filePart->filePath) : QByteArray();
    if (request.filePart) {
        mime = curl_mime_init(easy);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, request.filePart->fieldName.constData());
        curl_mime_filedata(part, filePath.constData());
        // Must follow curl_mime_filedata, which sets a remote name of its own. Only the bare file
        // name is sent, not the local directory.
        curl_mime_filename(part, fileName.constData());
        curl_mime_type(part, request.filePart->contentType.constData());
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
        if (request.method == HttpMethod::Put) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
    } else if (request.body || request.method == HttpMethod::Post || request.method == HttpMethod::Put) {
        const QByteArray& body = request.body ? *request.body : QByteArray();
        // The explicit size lets a body contain NUL bytes. curl does not copy POSTFIELDS; the
        // pointer stays valid because the local copy shares its buffer with request.body, which
        // outlives the transfer.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.constData());
    }

    // Drive the transfer, failing it when no byte moved for the time-out.
    curl_multi_add_handle(s.multi, easy);
    bool timedOut = false;
    bool abandoned = false;
    CURLcode result = CURLE_OK;
    for (;;) {
        if (Abandoned()) {
            abandoned = true;
            break;
        }
        int running = 0;
        if (curl_multi_perform(s.multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int pending = 0;
            while (CURLMsg* msg = curl_multi_info_read(s.multi, &pending))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
            break;
        }
        // The limit is on silence, not on the whole transfer: a slow reply may take longer as long
        // as bytes keep coming. With a time-out of 5000 ms and the last activity 1200 ms ago, the
        // poll waits at most 3800 ms.
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer.lastActivity).count();
        if (idle >= m_timeoutMs) {
            timedOut = true;
            break;
        }
        curl_multi_poll(s.multi, nullptr, 0, int(m_timeoutMs - idle), nullptr);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Detach first, then free: the handle uses the headers and the mime data until it is removed.
    // The errors are raised only after this, so every way out of the loop frees them.
    curl_multi_remove_handle(s.multi, easy);
    curl_slist_free_all(headers);
    if (mime) curl_mime_free(mime);

    if (abandoned) throw ERestError(QString::fromLatin1(kAbandonedText));
    if (timedOut || result == CURLE_OPERATION_TIMEDOUT)
        throw ERestError(QStringLiteral("The request timed out: no reply within %1 ms").arg(m_timeoutMs));
    // Tested before the general result, because an abort by OnBody reaches curl as a mere write
    // error.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) throw ERestReplyTooLarge(maxReplyBytes);
    if (result != CURLE_OK) {
        const QString detail = errorText[0] ? QString::fromUtf8(errorText).trimmed() : QString::fromUtf8(curl_easy_strerror(result));
        throw ERestError(detail);
    }
    // An HTTP error status such as 500 is no exception here; the caller must look at the status.
    transfer.response.status = int(status);
    return std::move(transfer.response);
}

QByteArray EncodeUrlComponent(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        // char may be signed; without the cast a byte such as 0xC3 could give a negative index. As
        // unsigned it yields 12 and 3, hence "%C3".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            out += char(b);
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

bool IsLoopbackHost(const QString& host) {
    QString h = host;
    // curl returns an IPv6 host with its brackets, as in [::1].
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (h == QLatin1String("::1") || h == QLatin1String("0:0:0:0:0:0:0:1")) return true;
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        // The digit test refuses parts such as "+1", which toInt alone would accept.
        if (!ok || part.isEmpty() || n < 0 || n > 255 || !part.front().isDigit()) return false;
    }
    return true;
}

}  // namespace net
