/*
 * Moves pictures to and from the server as Base64 inside JSON, or as a zip sent in a form. Each
 * method builds a request on the session, executes it and turns the status or an exception into a
 * bool and a text, so callers get no exceptions from the transfer. GetPhoto bounds the size twice,
 * first on the reply and then on the decoded bytes. PhotoBytesProblem is a separate test of
 * whether fetched bytes suit their file name; GetPhoto does not call it.
 */
#include "sync/PhotosClient.h"

#include "platform/json/JsonBinding.h"
#include "platform/rtl/StrUtils.h"
#include "sync/PhotoModel.h"
#include "sync/ServerConnection.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// "The photo is larger than 64 MiB": the sentence's start for a picture of the kind
// over the bound.
QString LargerThan(TKVEPhotoKind kind, qint64 maxBytes) {
    const char* noun = kind == TKVEPhotoKind::Logo           ? "logo"
                       : kind == TKVEPhotoKind::DocumentPage ? "document page"
                                                             : "photo";
    // A bound of whole mebibytes is shown as such (67,108,864 >> 20 gives "64 MiB"), another one
    // in bytes, so the shift never hides a remainder.
    const QString bound = maxBytes % (1024 * 1024) == 0 ? QStringLiteral("%1 MiB").arg(maxBytes >> 20)
                                                        : QStringLiteral("%1 bytes").arg(maxBytes);
    return QStringLiteral("The %1 is larger than %2").arg(QLatin1String(noun), bound);
}

}  // namespace

// Base64 turns each started group of 3 bytes into 4 characters, hence the rounding up. For 100
// bytes: 102 / 3 * 4 = 136 characters, one full line of 76 adds 4 for its break, and the
// envelope's 65,536 brings the limit to 65,676.
qint64 TKVEPhotos::MaxReplyBytes(qint64 photoBytes) {
    const qint64 base64 = (photoBytes + 2) / 3 * 4;
    return base64 + base64 / 76 * 4 + kReplyEnvelopeBytes;
}

// Every failure leaves `data` empty, so a caller never sees bytes of an earlier picture or part of
// a refused one.
bool TKVEPhotos::GetPhoto(const QString& photoURL, int /*responseCode*/, QString& errorString, QByteArray& data,
                          TKVEPhotoKind kind) {
    errorString.clear();
    data.clear();
    bool result = false;
    try {
        net::RestRequest request = fSession->NewGetRequest(QStringLiteral("Photos/Photo"));
        request.query.append({QStringLiteral("photoURI"), photoURL});
        request.maxReplyBytes = MaxReplyBytes(maxPhotoBytes);
        const net::RestResponse& reply = fSession->Execute(request);
        if (reply.status == 200) {
            const std::unique_ptr<json::Node> value = fSession->ParseResponse();
            // Thrown to reach the catch-all below, where these two cases are reported the same way
            // as a reply that does not parse.
            if (!value || !value->IsObject())
                throw json::EConversionError(value ? QStringLiteral("it is not a JSON object") : QStringLiteral("it is empty"));
            data = rtl::DecodeBase64(json::JsonToObject<TKVEModel_Photo>(*value)->data);
            // The reply limit alone is too loose: it allows 4,709,392 characters for line breaks
            // at 64 MiB, and Base64 sent without breaks could use that room for some 3.5 million
            // more bytes. The decoded size is the exact test.
            if (data.size() > maxPhotoBytes) {
                errorString = LargerThan(kind, maxPhotoBytes) + QStringLiteral(" (%1 bytes)").arg(data.size());
                data.clear();
            } else {
                result = true;
            }
        } else {
            errorString = fSession->StatusErrorText(reply.status);
        }
    } catch (const net::ERestReplyTooLarge& e) {
        // This handler has to stand before the catch-all, which would otherwise take the exception
        // and lose the size text.
        data.clear();
        errorString = LargerThan(kind, maxPhotoBytes) + QStringLiteral(" (its reply is longer than %1 bytes)").arg(e.Limit());
    } catch (...) {
        data.clear();
        fSession->KeepUnreadableReply();
        // An empty reason means that the failure was not in reading the reply, so the session's
        // general text is used.
        errorString = fSession->UnreadableReply().isEmpty()
                          ? fSession->CriticalText()
                          : QStringLiteral("The reply cannot be read: ") + fSession->UnreadableReply();
    }
    return result;
}

// The name decides only between PDF and image. "PLAN.PDF" must start with the PDF mark, while PNG
// bytes under a .jpg name pass. Both tests look at the start or format of the data and do not
// decode it fully, so a truncated file can still pass; empty bytes fail either way.
QString PhotoBytesProblem(const QString& fileName, const QByteArray& bytes) {
    if (fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        if (bytes.startsWith("%PDF-")) return QString();
        return QStringLiteral("It is not a PDF document: its bytes do not begin with %PDF-");
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader recognises a format by the bytes alone (no name given).
    if (QImageReader(&buffer).canRead()) return QString();
    return QStringLiteral("It is not an image: the image reader does not recognise its bytes");
}

bool TKVEPhotos::PutPhoto(const QString& photoURL, int /*responseCode*/, QString& errorString, const QByteArray& data) {
    errorString.clear();
    bool result = false;
    try {
        TKVEModel_Photo photo;
        photo.name = photoURL;
        photo.data = rtl::EncodeBase64(data);
        net::RestRequest request = fSession->NewPathRequest(net::HttpMethod::Put, QStringLiteral("Photos/Photo?accessToken=%s"));
        request.body = json::ObjectToJsonString(&photo).toUtf8();
        const net::RestResponse& reply = fSession->Execute(request);
        // Counting 409 as success lets an upload be repeated after its reply was lost.
        if (reply.status == 200 || reply.status == 409)
            result = true;
        else
            errorString = fSession->StatusErrorText(reply.status);
    } catch (...) {
        errorString = fSession->CriticalText();
    }
    return result;
}

bool TKVEPhotos::PutPhotoZip(const QString& zipFileName, int /*responseCode*/, QString& errorString) {
    errorString.clear();
    bool result = false;
    try {
        net::RestRequest request = fSession->NewPathRequest(net::HttpMethod::Put, QStringLiteral("Photos/PhotoZip?accessToken=%s"));
        request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("*/*")));
        // The zip is handed over by name and not opened here, so it must stay in place until
        // Execute returns.
        request.filePart = net::RestFilePart{"file", zipFileName, "application/zip"};
        const net::RestResponse& reply = fSession->Execute(request);
        if (reply.status == 200 || reply.status == 409)
            result = true;
        else
            errorString = fSession->StatusErrorText(reply.status);
    } catch (...) {
        errorString = fSession->CriticalText();
    }
    return result;
}
