/*
 * Reports one activity on a file to the server: it fills a DTO from the arguments, the session's
 * user and the clock, sends it as JSON and turns the reply's status into a result and an error
 * text.
 */
#include "sync/FileActivitiesClient.h"

#include "platform/json/JsonBinding.h"
#include "platform/rtl/DateTime.h"
#include "sync/ActivityModel.h"
#include "sync/ServerConnection.h"

bool TKVEFileActivities::PutActivity(const QString& fileID, const QString& fileType, int activity, int /*responseCode*/,
                                     QString& errorString) {
    errorString.clear();
    bool result = false;
    try {
        // The DTO lives on the stack, which is enough because it is turned into text before the
        // request is sent.
        TKVEModel_ActivityDto dto;
        dto.ID = QString();
        dto.userID = fSession->UserOID();
        dto.fileID = fileID;
        dto.ActivityDateTime = rtl::NowUtc();
        dto.activity = activity;
        dto.fileType = fileType;
        net::RestRequest request =
            fSession->NewPathRequest(net::HttpMethod::Put, QStringLiteral("FileActivities/Activity?accessToken=%s"));
        request.body = json::ObjectToJsonString(&dto).toUtf8();
        const net::RestResponse& reply = fSession->Execute(request);
        if (reply.status == 200)
            result = true;
        else if (reply.status == 404)
            errorString = QStringLiteral("WARNING: Kelvane Cloud API: File not found in Kelvane Cloud!");
        else
            errorString = fSession->StatusErrorText(reply.status);
    } catch (...) {
        // An exception from building or sending ends here, with result still false.
        errorString = fSession->CriticalText();
    }
    return result;
}
