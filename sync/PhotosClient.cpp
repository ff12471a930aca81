#include "sync/PhotosClient.h"

#include "platform/json/JsonBinding.h"
#include "platform/rtl/StrUtils.h"
#include "sync/PhotoModel.h"
#include "sync/ServerConnection.h"

bool TKVEPhotos::GetPhoto(const QString& photoURL, int /*responseCode*/, QString& errorString, QByteArray& data) {
    errorString.clear();
    data.clear();
    bool result = false;
    try {
        net::RestRequest request = fSession->NewGetRequest(QStringLiteral("Photos/Photo"));
        request.query.append({QStringLiteral("photoURI"), photoURL});
        const net::RestResponse& reply = fSession->Execute(request);
        if (reply.status == 200) {
            const std::unique_ptr<json::Node> value = fSession->ParseResponse();
            if (value && value->IsObject()) {
                data = rtl::DecodeBase64(json::JsonToObject<TKVEModel_Photo>(*value)->data);
                result = true;
            }
        } else {
            errorString = fSession->StatusErrorText(reply.status);
        }
    } catch (...) {
        data.clear();
        errorString = fSession->CriticalText();
    }
    return result;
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
