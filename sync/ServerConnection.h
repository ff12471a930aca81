#pragma once
// TKVEToken: the connection to the server's REST API under <server address> +
// "/kve/v1/". It requests and keeps the access token, the signed-in user's id and
// name and the bearer token, reads and writes the user's profile and deletes the
// token again. Every resource client is created on a connection and sends its
// requests through it, one at a time, on the calling thread.
//
// The request convention of every client:
//  - "accessToken" = the token on every request but the token request: GET requests
//    carry it as a query parameter; POST and PUT requests in the resource path
//    ("Photos/Photo?accessToken=<token>"), percent-encoded like every value put into
//    a path (a URL-safe token is sent unchanged);
//  - the header "Authorization" = "Bearer " + the bearer token (also when empty) on
//    every request but the token request and its deletion;
//  - JSON bodies with content type "application/json";
//  - a result flag and an error text, never an exception: 401 "Kelvane Cloud
//    Authentication Failed!", 500 "WARNING: Kelvane Cloud API Error: " + the status
//    text, a failure of the transport or of reading the reply "CRITICAL: TAVO to
//    Kelvane Cloud Issue: " + its message. Tokens and bearer values are blanked out
//    of every error text and log line.
// A reply body that declares no character set is read as UTF-8 (JSON's encoding),
// never by a guessed character set.

#include "platform/json/Json.h"
#include "platform/net/RestClient.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>

class IConnectionServices;
class TKVEModel_User;

class TKVEToken {
public:
    // baseURL := url; serviceURL := url + "/kve/v1/" (a trailing "/" of url stays, so
    // the path then holds "//"). `services` (not owned) may be null: the calls that
    // need the settings or the store then fail with an error text.
    explicit TKVEToken(const QString& url, IConnectionServices* services = nullptr);
    ~TKVEToken();
    TKVEToken(const TKVEToken&) = delete;
    TKVEToken& operator=(const TKVEToken&) = delete;

    // POST "Tokens/Token" with the credentials; keeps token, user id, full name and
    // bearer token on success. The password goes into this body only.
    bool GetToken(const QString& username, const QString& password, int& responseCode, QString& errorString);
    // GET "Users/User" (id = UserOID): keeps the profile as User(). 400 counts as
    // success and keeps the profile held (none on a first call).
    bool GetUser(int& responseCode, QString& errorString);
    // GetUser, then POST "Users/User" with the profile and the device's external-system
    // user id; on 200 clears the user data's "updated" mark and saves it. Without a
    // profile from the server (a 400 on the first call) nothing is sent: false with an
    // error text.
    bool UpdateUser(int& responseCode, QString& errorString);
    // DELETE "Tokens/Token"; false without a token (nothing sent) or on any failure.
    bool DeleteToken();

    const QString& Token() const { return fToken; }
    const QString& BearerToken() const { return fBearerToken; }
    const QString& UserOID() const { return fUserID; }
    const QString& FullName() const { return fFullName; }
    TKVEModel_User* User() const { return fUser.get(); }
    const QString& BaseURL() const { return baseURL; }
    const QString& ServiceURL() const { return serviceURL; }
    IConnectionServices* Services() const { return fServices; }

    // The transport: time-out (30000 ms by default), reply limit, trusted issuers.
    net::RestClient& Client() { return *restClient; }

    // ---- the request convention, for the resource clients ---------------------

    // A GET request of the resource with "accessToken" and "Authorization".
    net::RestRequest NewGetRequest(const QString& resource) const;
    // A request of the resource format with each "%s" replaced by the next value,
    // percent-encoded, the token first ("Photos/Photo?accessToken=%s"), with the
    // "Authorization" header and, when given, a JSON body.
    net::RestRequest NewPathRequest(net::HttpMethod method, const QString& resourceFormat,
                                    std::initializer_list<QString> moreValues = {}) const;
    // Sends the request; the reply becomes Response(). Raises net::ERestError.
    const net::RestResponse& Execute(const net::RestRequest& request);
    const net::RestResponse& Response() const { return restResponse; }
    // The reply's body as JSON; null for an empty (or blank) body. Raises
    // json::EJsonParseError for a body that is not JSON.
    std::unique_ptr<json::Node> ParseResponse() const;
    // The convention's texts for 401 and 500 (with the reply's status text); empty for
    // any other status.
    QString StatusErrorText(int status) const;
    // "CRITICAL: TAVO to Kelvane Cloud Issue: " + the message of the exception in
    // flight; call inside a catch block.
    QString CriticalText() const;
    // The text with the token and bearer values blanked out.
    QString Redact(const QString& text) const;

    // Why the last reply cannot be read although it arrived whole (status 200, its
    // body as long as announced): what its reader found. Empty when the last request
    // failed otherwise (the transport, another status) or not at all; each request
    // clears it. Asking again would bring the same reply.
    const QString& UnreadableReply() const { return fUnreadableReply; }
    void SetUnreadableReply(const QString& why) { fUnreadableReply = Redact(why); }
    // Inside a catch block: when the exception came after a reply with status 200 had
    // arrived (from reading it, not from the transport), keeps its message as
    // UnreadableReply().
    void KeepUnreadableReply();

private:
    QString fToken;
    QString fUserID;
    QString fFullName;
    QString fBearerToken;
    std::unique_ptr<TKVEModel_User> fUser;
    std::unique_ptr<net::RestClient> restClient;
    net::RestResponse restResponse;
    QString fUnreadableReply;
    QString baseURL;
    QString serviceURL;
    IConnectionServices* fServices;
};

// The array-reply convention: sends the request; on 200 with a JSON array hands
// each element to addElement in order (an element that is not an object raises, so
// the elements before it stay) and answers true; 200 with another reply answers
// false with no text; 401 and 500 as the convention; any exception gives the
// "CRITICAL" text. A 200 reply that does not read leaves why in the session's
// UnreadableReply().
bool KVEGetArray(TKVEToken& session, const net::RestRequest& request, int& responseCode, QString& errorString,
                 const std::function<void(const json::Node& element)>& addElement);

// "<short date> <long time>" of now in the device's format profile: the time stamp
// of the connection's trace lines.
QString KVENowText();
// Writes one of the clients' trace lines (script-information level).
void KVETrace(const QString& text);
// The message of the exception in flight (inside a catch block).
QString CurrentExceptionMessage();
