/*
 * Carries the REST conversation with the server: it builds requests, sends them over one client,
 * and turns replies into kept session state or an error text. GetToken comes first, since the
 * token, bearer value and user id it stores feed the requests built later. Each call runs through
 * Execute, which overwrites the single held response that ParseResponse, StatusErrorText and
 * KeepUnreadableReply then read, so a reply must be dealt with before the next request. Exceptions
 * are caught inside the public calls and become a redacted text or a plain false.
 */
#include "sync/ServerConnection.h"

#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/log/Log.h"
#include "platform/rtl/DateTime.h"
#include "documents/UserModel.h"
#include "sync/ConnectionServices.h"
#include "sync/ServerToken.h"
#include "sync/SyncStore.h"

#include <QRegularExpression>

namespace {

const QString AuthenticationFailed = QStringLiteral("Kelvane Cloud Authentication Failed!");

// A failure of the connection's own checks, reported like any other exception.
class EKVEConnectionError : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EKVEConnectionError"); }
};

}  // namespace

void KVETrace(const QString& text) { LogMessage(ltScriptInfo, text); }

// Date and time come from one reading of the clock, so a stamp taken around midnight cannot pair
// the old day with the new time.
QString KVENowText() {
    const rtl::TDateTime now = rtl::Now();
    return rtl::DateToStr(now) + QLatin1Char(' ') + rtl::TimeToStr(now);
}

// Rethrows the exception in flight to sort it by type. Outside a catch block the bare throw would
// end the program through std::terminate.
QString CurrentExceptionMessage() {
    try {
        throw;
    } catch (const rtl::Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Members are initialised in the order of their declaration, which puts restClient before
// serviceURL; the client's address is therefore built from the parameter and not from the member.
TKVEToken::TKVEToken(const QString& url, IConnectionServices* services)
    : restClient(std::make_unique<net::RestClient>(url + QStringLiteral("/kve/v1/"))),
      baseURL(url),
      serviceURL(url + QStringLiteral("/kve/v1/")),
      fServices(services) {
    restClient->SetTimeoutMs(30000);
}

// Defaulted here and not in the header, because destroying fUser needs the complete
// TKVEModel_User, which the header only declares. No request is made: deleting the token on the
// server takes a call of DeleteToken beforehand.
TKVEToken::~TKVEToken() = default;

net::RestRequest TKVEToken::NewGetRequest(const QString& resource) const {
    net::RestRequest request;
    request.method = net::HttpMethod::Get;
    request.resource = resource;
    request.query.append({QStringLiteral("accessToken"), fToken});
    request.headers.append({"Authorization", (QStringLiteral("Bearer ") + fBearerToken).toUtf8()});
    return request;
}

net::RestRequest TKVEToken::NewPathRequest(net::HttpMethod method, const QString& resourceFormat,
                                           std::initializer_list<QString> moreValues) const {
    QStringList values{fToken};
    for (const QString& value : moreValues) values << value;
    QString resource;
    qsizetype from = 0;
    // Searches the format only, going on behind the last placeholder, so a "%s" inside a value is
    // never filled in itself. With "Users/User?accessToken=%s" the placeholder is found at 23, the
    // token follows the first 23 characters, and from becomes 25, the end of the format. Values
    // without a placeholder are dropped; placeholders without a value stay as they are.
    for (const QString& value : values) {
        const qsizetype at = resourceFormat.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        resource += resourceFormat.mid(from, at - from) + QString::fromLatin1(net::EncodeUrlComponent(value));
        from = at + 2;
    }
    resource += resourceFormat.mid(from);
    net::RestRequest request;
    request.method = method;
    request.resource = resource;
    request.headers.append({"Authorization", (QStringLiteral("Bearer ") + fBearerToken).toUtf8()});
    return request;
}

const net::RestResponse& TKVEToken::Execute(const net::RestRequest& request) {
    // Resetting before sending matters when the transport raises: the status of the previous reply
    // would otherwise still be there, and KeepUnreadableReply could take an old 200 for this
    // request's. The returned reference is to the member, so the next Execute changes what it
    // shows.
    restResponse = net::RestResponse{};
    fUnreadableReply.clear();
    restResponse = restClient->Execute(request);
    return restResponse;
}

std::unique_ptr<json::Node> TKVEToken::ParseResponse() const {
    const QString text = restResponse.Text();
    if (text.trimmed().isEmpty()) return nullptr;
    return json::Parse(text);
}

// For a status other than 401 and 500 callers end up with false and an empty text, and have only
// the response code to go by.
QString TKVEToken::StatusErrorText(int status) const {
    if (status == 401) return AuthenticationFailed;
    if (status == 500)
        return Redact(QStringLiteral("WARNING: Kelvane Cloud API Error: ") + QString::fromUtf8(restResponse.statusText));
    return QString();
}

QString TKVEToken::CriticalText() const {
    return Redact(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: ") + CurrentExceptionMessage());
}

void TKVEToken::KeepUnreadableReply() {
    // Execute clears the response first: a status means the reply arrived whole.
    if (restResponse.status == 200) SetUnreadableReply(CurrentExceptionMessage());
}

QString TKVEToken::Redact(const QString& text) const {
    QString out = text;
    for (const QString& secret : {fToken, fBearerToken}) {
        // The length test also keeps empty values out, for which replace() would put the stars
        // between all characters.
        if (secret.size() < 6) continue;  // too short to tell apart from ordinary text
        out.replace(secret, QStringLiteral("***"));
        out.replace(QString::fromLatin1(net::EncodeUrlComponent(secret)), QStringLiteral("***"));
    }
    // Catches values the loop above does not know or has skipped as too short, by what stands
    // before them: "?accessToken=abc&id=7" becomes "?accessToken=***&id=7". A value ends at white
    // space or a quote, in the query also at "&".
    static const QRegularExpression query(QStringLiteral("(accessToken=)[^&\\s\"']+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)[^\\s\"']+"), QRegularExpression::CaseInsensitiveOption);
    out.replace(query, QStringLiteral("\\1***"));
    out.replace(bearer, QStringLiteral("\\1***"));
    return out;
}

bool TKVEToken::GetToken(const QString& username, const QString& password, int& responseCode, QString& errorString) {
    errorString.clear();
    responseCode = 0;
    bool result = false;
    // Dropped before the request, so that after a failed sign-in Token() is empty and not the
    // token of an earlier one.
    fToken.clear();
    try {
        TKVEModel_TokenRequestCredentials credentials;
        credentials.userName = username;
        credentials.passWord = password;
        net::RestRequest request;
        request.method = net::HttpMethod::Post;
        request.resource = QStringLiteral("Tokens/Token");
        request.body = json::ObjectToJsonString(&credentials).toUtf8();
        const net::RestResponse& reply = Execute(request);
        responseCode = reply.status;
        if (reply.status == 200) {
            const std::unique_ptr<json::Node> value = ParseResponse();
            // An empty body or JSON other than an object gives false without a text; a body that
            // is not JSON raises in ParseResponse and gets the critical text.
            if (value && value->IsObject()) {
                const std::unique_ptr<TKVEModel_Token> token = json::JsonToObject<TKVEModel_Token>(*value);
                fToken = token->token;
                fUserID = token->userID;
                fBearerToken = token->BearerToken;
                fFullName = token->fullName;
                result = true;
            }
        } else if (reply.status == 401) {
            errorString = QStringLiteral("Kelvane Cloud Authentication Failed! (username/password) was incorrect!");
        } else if (reply.status == 500) {
            errorString = StatusErrorText(500);
        }
    } catch (...) {
        errorString = CriticalText();
    }
    return result;
}

bool TKVEToken::GetUser(int& responseCode, QString& errorString) {
    errorString.clear();
    responseCode = 0;
    bool result = false;
    try {
        net::RestRequest request = NewGetRequest(QStringLiteral("Users/User"));
        request.query.append({QStringLiteral("id"), fUserID});
        const net::RestResponse& reply = Execute(request);
        responseCode = reply.status;
        switch (reply.status) {
        case 200: {
            const std::unique_ptr<json::Node> value = ParseResponse();
            if (value && value->IsObject()) {
                // The conversion finishes before the assignment, so a profile that fails to
                // convert leaves the one held in place.
                fUser = json::JsonToObject<TKVEModel_User>(*value);
                result = true;
            }
            break;
        }
        case 400:  // the server has no profile to give: the one held stays
            result = true;
            break;
        case 404:
            errorString = QStringLiteral("Kelvane Cloud Authentication Failed! (no server response)");
            break;
        default:
            errorString = StatusErrorText(reply.status);
        }
    } catch (...) {
        errorString = CriticalText();
    }
    return result;
}

bool TKVEToken::UpdateUser(int& responseCode, QString& errorString) {
    if (!GetUser(responseCode, errorString)) return false;
    errorString.clear();
    bool result = false;
    try {
        // Reached without a profile when GetUser counted a 400 as success. The exception is caught
        // below and only serves to produce the error text.
        if (!fUser) throw EKVEConnectionError(QStringLiteral("No user profile was received from Kelvane Cloud; nothing to update"));
        TKOUserData* userData = nullptr;
        {
            // Managed entities are read and changed under the store's lock.
            auto lock = LockStore();
            TKOSettings* settings = fServices ? fServices->Settings() : nullptr;
            userData = settings ? settings->UserData() : nullptr;
            if (!userData) throw EKVEConnectionError(QStringLiteral("No user data is held on this device"));
            fUser->ExternalSystemUserID = userData->externalSystemUserID().ValueOrDefault(QString());
        }
        // Built and sent after the block above has released the lock, so other users of the store
        // do not wait for the network; the lock is taken again once a 200 is in.
        net::RestRequest request = NewPathRequest(net::HttpMethod::Post, QStringLiteral("Users/User?accessToken=%s"));
        request.body = json::ObjectToJsonString(fUser.get()).toUtf8();
        const net::RestResponse& reply = Execute(request);
        responseCode = reply.status;
        if (reply.status == 200) {
            auto lock = LockStore();
            userData->SetisExternalSystemUserIDUpdated(false);
            // fServices cannot be null here: userData was obtained through it, and a null userData
            // has raised above.
            fServices->SaveUserData(userData);
            result = true;
        } else {
            errorString = StatusErrorText(reply.status);
        }
    } catch (...) {
        errorString = CriticalText();
    }
    return result;
}

bool TKVEToken::DeleteToken() {
    // fToken stays set after a deletion, so a second call sends the request again; the
    // synchronisation job remembers in a flag of its own that the token is gone.
    if (fToken.isEmpty()) return false;
    try {
        net::RestRequest request;
        request.method = net::HttpMethod::Delete;
        request.resource = QStringLiteral("Tokens/Token");
        request.query.append({QStringLiteral("accessToken"), fToken});
        return Execute(request).status == 200;
    } catch (...) {
        return false;
    }
}

bool KVEGetArray(TKVEToken& session, const net::RestRequest& request, int& responseCode, QString& errorString,
                 const std::function<void(const json::Node& element)>& addElement) {
    errorString.clear();
    responseCode = 0;
    bool result = false;
    try {
        const net::RestResponse& reply = session.Execute(request);
        responseCode = reply.status;
        if (reply.status == 200) {
            const std::unique_ptr<json::Node> value = session.ParseResponse();
            if (const json::Array* array = value ? value->AsArray() : nullptr) {
                for (int i = 0; i < array->Count(); ++i) {
                    // For the reply [{}, 5, {}] element 0 is handed over, then index 1 raises: the
                    // third is never looked at, the result stays false and the message names
                    // element 1.
                    const json::Node& element = *array->At(i);
                    if (!element.IsObject())
                        throw json::EConversionError(QStringLiteral("Element %1 of the reply is not a JSON object").arg(i));
                    addElement(element);
                }
                result = true;
            } else {
                session.SetUnreadableReply(value ? QStringLiteral("it is not a JSON array") : QStringLiteral("it is empty"));
            }
        } else {
            errorString = session.StatusErrorText(reply.status);
        }
    } catch (...) {
        errorString = session.CriticalText();
        // Must stay inside the catch block, as it reads the exception in flight. An exception from
        // addElement is kept too, since the status is 200 by then.
        session.KeepUnreadableReply();
    }
    return result;
}
