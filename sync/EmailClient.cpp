#include "sync/EmailClient.h"

#include "platform/json/JsonBinding.h"
#include "sync/EmailModel.h"
#include "sync/ServerConnection.h"

bool TKVEEmails::PutEmail(const TKVEModel_Email* email, int /*responseCode*/, QString& errorString) {
    errorString.clear();
    bool result = false;
    try {
        net::RestRequest request = fSession->NewPathRequest(net::HttpMethod::Put, QStringLiteral("Email?accessToken=%s"));
        request.body = json::ObjectToJsonString(email).toUtf8();
        const net::RestResponse& reply = fSession->Execute(request);
        const QString content = reply.Text();
        switch (reply.status) {
        case 200:
            result = true;
            break;
        case 400:
        case 500:
            errorString = fSession->Redact(QStringLiteral("WARNING: Kelvane Cloud API Error: ") + content);
            break;
        case 401:
            errorString = fSession->StatusErrorText(401);
            break;
        default:
            errorString = fSession->Redact(QStringLiteral("WARNING: Kelvane Cloud API Error: (HTTP %1): %2").arg(reply.status).arg(content));
        }
    } catch (...) {
        errorString = fSession->CriticalText();
    }
    return result;
}
