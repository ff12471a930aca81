/*
 * Builds the JSON body of an e-mail and sends it with a PUT through the session. The body is sized
 * first and then serialized into that reserve, and the reply's status alone decides success.
 * Failures of any kind come back as false with a text in errorString, since exceptions are caught
 * here too.
 */
#include "sync/EmailClient.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonWriter.h"
#include "sync/EmailModel.h"
#include "sync/ServerConnection.h"

QByteArray EmailRequestBody(const TKVEModel_Email* email) {
    if (!email) return json::ObjectToJsonUtf8(nullptr, 0);
    // Room for every string as written, plus the names and punctuation of the members
    // (a generous allowance per object: what is not used is never touched).
    constexpr qsizetype kObjectAllowance = 128;
    // An estimate for the reserve: an e-mail with two attachments gets 3 * 128 bytes plus the
    // quoted lengths of its strings.
    qsizetype bytes = kObjectAllowance + json::QuotedUtf8Length(email->sendTo) + json::QuotedUtf8Length(email->subject) +
                      json::QuotedUtf8Length(email->body);
    for (const TKVEModel_EmailAttachment* attachment : email->attachments) {
        bytes += kObjectAllowance;
        // A null entry in the list still gets its 128 bytes, but has no strings to measure.
        if (attachment)
            bytes += json::QuotedUtf8Length(attachment->attachment) + json::QuotedUtf8Length(attachment->attachmentType) +
                     json::QuotedUtf8Length(attachment->attachmentFilename);
    }
    return json::ObjectToJsonUtf8(email, bytes);
}

bool TKVEEmails::PutEmail(const TKVEModel_Email* email, int /*responseCode*/, QString& errorString) {
    errorString.clear();
    bool result = false;
    try {
        net::RestRequest request = fSession->NewPathRequest(net::HttpMethod::Put, QStringLiteral("Email?accessToken=%s"));
        request.body = EmailRequestBody(email);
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
            // The content is inserted last, so a "%1" inside it is not taken for a placeholder.
            // Status 503 with "busy" ends in "(HTTP 503): busy".
            errorString = fSession->Redact(QStringLiteral("WARNING: Kelvane Cloud API Error: (HTTP %1): %2").arg(reply.status).arg(content));
        }
    } catch (...) {
        errorString = fSession->CriticalText();
    }
    return result;
}
