#include "reportserver/ReportServer.h"

#include "platform/log/Log.h"
#include "platform/net/HttpServer.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guid.h"
#include "reportserver/PhotoRoutes.h"
#include "reportserver/ReportRoutes.h"

#include <QDir>
#include <QRandomGenerator>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

const QByteArray kJson = "application/json";
// The media type of answers whose handler sets none (every method but GET).
const QByteArray kDefaultMediaType = "text/plain";

QByteArray MediaTypeOf(const QByteArray& contentType) {
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed();
}

bool Accepts(const QByteArray& accept, const QByteArray& mediaType) {
    return accept.contains(mediaType) || accept.contains("*/*");
}

// The path of the request's target as sent (without the query), and its segments, each
// percent-decoded once; false when the target is no path.
bool PathOf(const QByteArray& target, QByteArray& path, QStringList& segments) {
    path = target;
    const qsizetype query = path.indexOf('?');
    if (query >= 0) path.truncate(query);
    if (!path.startsWith('/')) return false;
    segments.clear();
    for (const QByteArray& segment : path.mid(1).split('/'))
        segments << QString::fromUtf8(QByteArray::fromPercentEncoding(segment));
    return true;
}

// How many times the request carries the header (its name compared ignoring case).
int CountOf(const net::HttpServerRequest& request, const QByteArray& name) {
    int count = 0;
    for (const auto& header : request.headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) ++count;
    return count;
}

// What the browser marks the request as coming from another site with: the value of
// its Sec-Fetch-Site, "cross-site" (another site, or a page from a file) or
// "same-site" (another port of this host); empty when it is not so marked (this
// device's tools send no such header, a page of this server "same-origin", an address
// the user typed "none").
QByteArray OtherSiteMark(const net::HttpServerRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (name.compare("Sec-Fetch-Site", Qt::CaseInsensitive) != 0) continue;
        const QByteArray mark = value.trimmed().toLower();
        if (mark == "cross-site" || mark == "same-site") return mark;
    }
    return {};
}

// Whether the request announces a body: a Content-Length other than 0, or any
// Transfer-Encoding.
bool AnnouncesBody(const net::HttpServerRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) return true;
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
        bool number = false;
        if (value.trimmed().toLongLong(&number) != 0 || !number) return true;
    }
    return false;
}

void PlainAnswer(net::HttpServerReply& reply, int status, const QByteArray& text) {
    reply = net::HttpServerReply{};
    reply.status = status;
    reply.contentType = kDefaultMediaType;
    reply.body = text;
}

}  // namespace

// ---- answers ---------------------------------------------------------------------------

void TReportAnswer::SetCors(const QByteArray& methods, bool allowHeaders) {
    ClearCors();
    AddHeader("Access-Control-Allow-Credentials", "true");
    AddHeader("Access-Control-Allow-Origin", "*");
    AddHeader("Access-Control-Allow-Methods", methods);
    if (allowHeaders) AddHeader("Access-Control-Allow-Headers", "Content-Type");
}

void TReportAnswer::SetPreflightCors(const QByteArray& methods) {
    SetCors(methods, false);
    AddHeader("Access-Control-Allow-Headers", "Content-Type, " + TReportRESTServer::kPageSecretHeader);
}

void TReportAnswer::ClearCors() {
    headers.removeIf([](const QPair<QByteArray, QByteArray>& h) { return h.first.startsWith("Access-Control-"); });
}

// ---- routing -----------------------------------------------------------------------------

void TReportRouter::Add(TReportRoute route) { m_routes.push_back(std::move(route)); }

TReportRouter::TMatch TReportRouter::Find(const QByteArray& method, const QStringList& segments,
                                          const QByteArray& contentType, const QByteArray& accept,
                                          const TReportRoute*& route, QHash<QString, QString>& params) const {
    route = nullptr;
    bool otherMethod = false;
    const QByteArray mediaType = MediaTypeOf(contentType);
    for (const TReportRoute& candidate : m_routes) {
        const QStringList pattern = candidate.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pattern.size() != segments.size()) continue;
        QHash<QString, QString> found;
        bool matches = true;
        for (qsizetype i = 0; i < pattern.size() && matches; ++i) {
            const QString& part = pattern[i];
            if (part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}')))
                found.insert(part.mid(1, part.size() - 2), segments[i]);
            else
                matches = part == segments[i];
        }
        if (!matches) continue;
        if (candidate.consumesJson && mediaType != kJson) continue;
        if (candidate.producesJson && !Accepts(accept, kJson)) continue;
        if (candidate.method != method) {
            otherMethod = true;
            continue;
        }
        route = &candidate;
        params = std::move(found);
        return TMatch::Found;
    }
    return otherMethod ? TMatch::MethodNotAllowed : TMatch::NotFound;
}

// ---- the server ----------------------------------------------------------------------------

TReportRESTServer::TReportRESTServer(IReportServerHost* host, int port)
    : TReportRESTServer(host, port, TLimits{}) {}

TReportRESTServer::TReportRESTServer(IReportServerHost* host, int port, const TLimits& limits)
    : m_host(host),
      m_port(port),
      m_limits(limits),
      m_handOff(TMainThreadHandOff::TLimits{limits.handOffTimeoutMs, limits.maxMainThreadWaiters}),
      m_refusals(limits.refusalLogLines, limits.refusalLogWindowMs) {
    TRestfulReportComponent(*this).Init(m_router);
    TRestPhotoServices(*this).Init(m_router);
}

TReportRESTServer::~TReportRESTServer() { StopServer(); }

void TReportRESTServer::StartServer() {
    if (m_running) return;
    // A fresh secret for each start, from the system's secure random source, before any
    // connection thread runs.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    m_secret = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    m_handOff.Restart();
    auto server = std::make_unique<net::HttpServer>(
        [this](const net::HttpServerRequest& request, net::HttpServerReply& reply) { Handle(request, reply); });
    net::HttpServerLimits limits;
    limits.maxBodyBytes = m_limits.maxBodyBytes;
    limits.requestTimeoutMs = m_limits.requestTimeoutMs;
    limits.readTimeoutMs = m_limits.requestTimeoutMs;
    limits.writeTimeoutMs = m_limits.writeTimeoutMs;
    limits.threadCount = m_limits.threadCount;
    limits.connectionReadTimeMs = m_limits.connectionReadTimeMs;
    limits.maxBodyMemoryBytes = m_limits.maxBodyMemoryBytes;
    limits.bodyMemoryFactor = kBodyMemoryFactor;
    server->SetLimits(limits);
    server->SetHeadRule([this](const net::HttpServerRequest& head) { return HeadDecision(head); });
    const int port = server->Listen(QStringLiteral("127.0.0.1"), m_port);  // raises when the port is taken
    if (m_port == 0) m_port = port;
    m_listenPort = port;
    m_server = std::move(server);
    m_running = true;
}

void TReportRESTServer::StopServer() {
    if (!m_running) return;
    // Handlers waiting for the main thread answer 503 and let their threads go first.
    m_handOff.Stop();
    m_server->Stop();
    m_server.reset();
    m_listenPort = 0;
    m_running = false;
    m_refusals.Flush();
}

int TReportRESTServer::Port() const { return m_running ? m_listenPort.load() : m_port; }

void TReportRESTServer::OnMainThread(const TReportRequest& request, const std::function<void()>& fn) {
    using TResult = TMainThreadHandOff::TResult;
    const TResult result = m_handOff.Run(fn, request.clientGone);
    if (result == TResult::Done) return;
    if (result == TResult::Busy || result == TResult::TimedOut)
        LogFormat(ltInfo, QStringLiteral("Report server: %s %s refused, the main thread is busy"),
                  {QString::fromLatin1(request.method), reportserver::LogSafe(request.path)});
    throw EServiceUnavailable{};
}

// The web view's own header (the page secret) makes the engine ask first also for
// routes that declare no preflight: such a preflight is answered for a method a route
// of the path takes. Routes with a preflight of their own answer it themselves.
bool TReportRESTServer::AnswerPreflight(const net::HttpServerRequest& request, const QStringList& segments,
                                        net::HttpServerReply& reply) const {
    if (request.method != "OPTIONS") return false;
    const QByteArray asked = request.Header("Access-Control-Request-Method").trimmed();
    if (asked != "GET" && asked != "POST" && asked != "PUT" && asked != "DELETE") return false;
    const TReportRoute* route = nullptr;
    QHash<QString, QString> params;
    if (m_router.Find("OPTIONS", segments, request.Header("Content-Type"), request.Header("Accept"), route, params) ==
        TReportRouter::TMatch::Found)
        return false;
    if (m_router.Find(asked, segments, kJson, "*/*", route, params) != TReportRouter::TMatch::Found) return false;
    TReportAnswer preflight;
    preflight.SetPreflightCors(asked + ", OPTIONS");
    reply = net::HttpServerReply{};
    reply.status = preflight.status;
    reply.contentType = kDefaultMediaType;
    reply.headers = preflight.headers;
    return true;
}

bool TReportRESTServer::IsOwnHost(const QByteArray& host) const {
    const QByteArray port = ":" + QByteArray::number(m_listenPort.load());
    const QByteArray lower = host.trimmed().toLower();
    return lower == "127.0.0.1" + port || lower == "localhost" + port || lower == "[::1]" + port;
}

// A request with an Origin comes from a web page: this server's own, or the report page
// of the application's web view, whose requests carry this start's secret (its
// preflights, which no route acts on, cannot).
bool TReportRESTServer::IsAllowedOrigin(const net::HttpServerRequest& request) const {
    const QByteArray value = request.Header("Origin").trimmed();
    // A page loaded from a file sends "null", or "file://" where the web view lets local
    // pages reach remote addresses.
    if (value == "null" || value == "file://") return request.method == "OPTIONS" || CarriesSecret(request);
    const QByteArray lower = value.toLower();
    return lower.startsWith("http://") && IsOwnHost(lower.mid(7));
}

bool TReportRESTServer::CarriesSecret(const net::HttpServerRequest& request) const {
    if (!request.HasHeader(kPageSecretHeader) || m_secret.isEmpty()) return false;
    // Compared in constant time: the time of a refusal tells nothing about the secret.
    const QByteArray sent = request.Header(kPageSecretHeader).trimmed();
    if (sent.size() != m_secret.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < sent.size(); ++i) difference |= uchar(sent[i]) ^ uchar(m_secret[i]);
    return difference == 0;
}

TReportRESTServer::TAdmission TReportRESTServer::Admit(const net::HttpServerRequest& request,
                                                       net::HttpServerReply& reply) const {
    TAdmission admission;
    // One Host and one Origin: of two, another reader might take the one not checked.
    if (CountOf(request, "Host") > 1 || CountOf(request, "Origin") > 1) {
        m_refusals.Add([] { return QStringLiteral("Report server refused a request with more than one Host or Origin header"); });
        PlainAnswer(reply, 400, "Bad Request");
        return admission;
    }
    if (!IsOwnHost(request.Header("Host"))) {
        m_refusals.Add([&] {
            return QStringLiteral("Report server refused a request for host %1")
                .arg(reportserver::LogSafe(QString::fromUtf8(request.Header("Host"))));
        });
        PlainAnswer(reply, 403, "Forbidden");
        return admission;
    }
    if (request.HasHeader("Origin") && !IsAllowedOrigin(request)) {
        m_refusals.Add([&] {
            return QStringLiteral("Report server refused a request from origin %1")
                .arg(reportserver::LogSafe(QString::fromUtf8(request.Header("Origin"))));
        });
        PlainAnswer(reply, 403, "Forbidden");
        return admission;
    }
    // A preflight, which passes without the secret, carries no body to be read and
    // counted.
    const bool preflight = request.method == "OPTIONS";
    if (preflight && AnnouncesBody(request)) {
        m_refusals.Add([] { return QStringLiteral("Report server refused a preflight with a body"); });
        PlainAnswer(reply, 400, "Bad Request");
        return admission;
    }
    // A request a browser sends for another site's page (an image or a script it
    // refers to, sent without Origin) would have the server do a route's work for
    // nobody who may read the answer: it must carry the secret, as the report page's
    // requests do (its page from a file is another site to the server). A preflight
    // from an origin allowed above passes as before.
    const QByteArray otherSite = OtherSiteMark(request);
    if (!otherSite.isEmpty() && !CarriesSecret(request) && !(preflight && request.HasHeader("Origin"))) {
        m_refusals.Add([&] {
            return QStringLiteral("Report server refused a %1 request without the secret for %2")
                .arg(QString::fromLatin1(otherSite), reportserver::LogSafe(QString::fromUtf8(request.target.split('?').first())));
        });
        PlainAnswer(reply, 403, "Forbidden");
        return admission;
    }

    // The path as sent, each segment percent-decoded once.
    QStringList segments;
    if (!PathOf(request.target, admission.path, segments)) {
        PlainAnswer(reply, 404, "Not Found");
        return admission;
    }
    if (AnswerPreflight(request, segments, reply)) {
        admission.kind = TAdmission::TKind::Preflight;
        return admission;
    }
    switch (m_router.Find(request.method, segments, request.Header("Content-Type"), request.Header("Accept"),
                          admission.route, admission.params)) {
    case TReportRouter::TMatch::NotFound:
        PlainAnswer(reply, 404, "Not Found");
        return admission;
    case TReportRouter::TMatch::MethodNotAllowed:
        PlainAnswer(reply, 405, "Method " + request.method + " not allowed");
        return admission;
    case TReportRouter::TMatch::Found:
        break;
    }
    admission.kind = TAdmission::TKind::Routed;
    return admission;
}

namespace {

// The headers of the refusal of a body beyond the route's cap.
QList<QPair<QByteArray, QByteArray>> RefusalHeaders(const TReportRoute& route) {
    if (route.refusalCorsMethods.isEmpty()) return {};
    TReportAnswer refusal;
    refusal.SetCors(route.refusalCorsMethods);
    return refusal.headers;
}

}  // namespace

void TReportRESTServer::Handle(const net::HttpServerRequest& request, net::HttpServerReply& reply) {
    // The checks of HeadDecision: the server has made them on the head before the body
    // came; they hold here for requests handed over whole.
    TAdmission admission = Admit(request, reply);
    if (admission.kind != TAdmission::TKind::Routed) return;
    const TReportRoute* route = admission.route;
    const QByteArray& path = admission.path;
    // A body beyond the route's cap (the connection refuses it from its head or as it
    // arrives; this holds for requests handed over whole).
    if (route->maxBodyBytes > 0 && request.body.size() > route->maxBodyBytes) {
        LogFormat(ltInfo, QStringLiteral("Report server: %s %s refused %s bytes, more than %s"),
                  {QString::fromLatin1(request.method), reportserver::LogSafe(QString::fromUtf8(path)),
                   QString::number(request.body.size()), QString::number(route->maxBodyBytes)});
        PlainAnswer(reply, 413, "Payload Too Large");
        reply.headers = RefusalHeaders(*route);
        return;
    }
    TReportRequest routed;
    routed.params = std::move(admission.params);
    routed.method = request.method;
    routed.path = QString::fromUtf8(path);
    routed.body = request.body;
    routed.clientGone = [&request] { return request.ClientGone(); };

    TReportAnswer answer;
    if (route->method == "GET" && route->producesJson) answer.mediaType = kJson;
    try {
        route->handler(routed, answer);
    } catch (const EServiceUnavailable&) {
        PlainAnswer(reply, 503, "Service Unavailable");
        reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
        return;
    } catch (const std::exception& e) {
        LogFormat(ltExcept, QStringLiteral("Report server: %s %s failed: %s"),
                  {QString::fromLatin1(request.method), reportserver::LogSafe(QString::fromUtf8(path)),
                   reportserver::LogSafe(QString::fromUtf8(e.what()))});
        return PlainAnswer(reply, 500, "Internal Server Error");
    } catch (...) {
        return PlainAnswer(reply, 500, "Internal Server Error");
    }

    reply = net::HttpServerReply{};
    reply.status = answer.status;
    reply.contentType = answer.mediaType.isEmpty() ? kDefaultMediaType : answer.mediaType;
    if (answer.charset) reply.contentType += "; charset=UTF-8";
    reply.body = answer.body;
    reply.headers = answer.headers;
}

net::HttpHeadDecision TReportRESTServer::HeadDecision(const net::HttpServerRequest& head) const {
    net::HttpHeadDecision decision;
    net::HttpServerReply reply;
    const TAdmission admission = Admit(head, reply);
    if (admission.kind == TAdmission::TKind::Refused) {
        decision.answer = reply;
    } else if (admission.route) {
        decision.maxBodyBytes = admission.route->maxBodyBytes;
        decision.refusalHeaders = RefusalHeaders(*admission.route);
    }
    return decision;
}

// ---- helpers --------------------------------------------------------------------------------

namespace reportserver {

void TRefusalLog::Add(const std::function<QString()>& text) {
    QString count;
    bool log = false;
    {
        std::lock_guard lock(m_mutex);
        count = TakeCount(std::chrono::steady_clock::now());
        log = m_logged < m_lines;
        if (log)
            ++m_logged;
        else
            ++m_counted;
    }
    // Written outside the lock: the log has a lock of its own.
    if (!count.isEmpty()) LogMessage(ltInfo, count);
    if (log) LogMessage(ltInfo, text());
}

void TRefusalLog::Flush() {
    QString count;
    {
        std::lock_guard lock(m_mutex);
        count = TakeCount(std::chrono::steady_clock::time_point::max());
    }
    if (!count.isEmpty()) LogMessage(ltInfo, count);
}

QString TRefusalLog::TakeCount(std::chrono::steady_clock::time_point now) {
    if (m_logged > 0 && now - m_windowStart < m_window) return {};
    QString count;
    if (m_counted > 0)
        count = QStringLiteral("Report server refused %1 more requests within %2 s, not logged one by one")
                    .arg(m_counted)
                    .arg(m_window.count() / 1000.0);
    m_windowStart = now == std::chrono::steady_clock::time_point::max() ? std::chrono::steady_clock::time_point{} : now;
    m_logged = 0;
    m_counted = 0;
    return count;
}

namespace {

char16_t UnitAt(const QString& text, qsizetype i) { return text.at(i).unicode(); }
char16_t UnitAt(const QByteArray& text, qsizetype i) { return uchar(text.at(i)); }
bool StartsAt(const QString& text, qsizetype i, const char* word) {
    return QStringView(text).mid(i).startsWith(QLatin1StringView(word));
}
bool StartsAt(const QByteArray& text, qsizetype i, const char* word) {
    const size_t length = std::strlen(word);
    return i + qsizetype(length) <= text.size() && std::memcmp(text.constData() + i, word, length) == 0;
}
void AppendNull(QString& out) { out += QLatin1StringView(":null"); }
void AppendNull(QByteArray& out) { out += ":null"; }

// Whether the text may hold a non-finite number: a colon followed by "N", "I" or "-I".
template <class Text>
bool MayHoldNonFinite(const Text& json) {
    const qsizetype n = json.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (UnitAt(json, i) != u':') continue;
        const char16_t next = UnitAt(json, i + 1);
        if (next == u'N' || next == u'I' || (next == u'-' && i + 2 < n && UnitAt(json, i + 2) == u'I')) return true;
    }
    return false;
}
// The UTF-8 form jumps from colon to colon.
bool MayHoldNonFinite(const QByteArray& json) {
    const char* at = json.constData();
    const char* end = at + json.size();
    while ((at = static_cast<const char*>(std::memchr(at, ':', size_t(end - at)))) && end - at > 1) {
        ++at;
        if (*at == 'N' || *at == 'I' || (*at == '-' && end - at > 1 && at[1] == 'I')) return true;
    }
    return false;
}

// Both forms: the tokens, quotes and backslashes are single units in UTF-16 and UTF-8
// alike, and no unit of a longer UTF-8 sequence looks like one.
template <class Text>
Text ReplaceNonFinite(const Text& json) {
    // The writers replace such numbers already: most answers hold none and go unchanged
    // after one scan for a colon followed by "N", "I" or "-I".
    if (!MayHoldNonFinite(json)) return json;
    const qsizetype n = json.size();
    Text out;
    out.reserve(n);
    bool inString = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = UnitAt(json, i);
        if (inString) {
            out += json.at(i);
            if (c == u'\\' && i + 1 < n) {
                out += json.at(++i);
            } else if (c == u'"') {
                inString = false;
            }
            continue;
        }
        if (c == u'"') {
            inString = true;
        } else if (c == u':') {
            for (const char* token : {"NAN", "INF", "-INF"}) {
                if (StartsAt(json, i + 1, token)) {
                    AppendNull(out);
                    i += qsizetype(std::strlen(token));
                    goto next;
                }
            }
        }
        out += json.at(i);
    next:;
    }
    return out;
}

}  // namespace

QString ReplaceNonFiniteNumbers(const QString& json) { return ReplaceNonFinite(json); }

QByteArray ReplaceNonFiniteNumbers(const QByteArray& json) { return ReplaceNonFinite(json); }

QString JsonStringLiteral(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 32 || u > 127) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString LogSafe(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return out;
}

QString PlainFilePath(const QString& folder, const QString& name) {
    QString plain = name;
    for (const QString& prefix : {QStringLiteral("mobile://"), QStringLiteral("portal://")}) {
        if (plain.startsWith(prefix)) {
            plain = plain.mid(prefix.size());
            break;
        }
    }
    if (plain.isEmpty() || plain == QLatin1String(".") || plain == QLatin1String("..")) return {};
    for (const QChar c : plain)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.isNull()) return {};
    if (!rtl::FileNameFits(plain)) return {};
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::weakly_canonical(fs::path(folder.toStdString()), error);
    if (error) return {};
    const fs::path target = fs::weakly_canonical(base / fs::path(plain.toStdString()), error);
    if (error || target.parent_path() != base) return {};
    return QString::fromStdString(target.string());
}

}  // namespace reportserver
