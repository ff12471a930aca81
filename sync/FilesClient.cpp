/*
 * Fetches the list of assigned files and single files from the server, and uploads files back to
 * it. GetAssignedFiles empties the descriptors, texts and documents kept in the object, and each
 * successful GetFile then adds one text and its parsed document, so the list has to be fetched
 * before the files. Both upload methods only choose a set of texts and a verb, and share Upload
 * for the work. Settings and the file graph are read under the store's lock, which is released
 * before the network call. Exceptions are turned into a false result with an error text.
 */
#include "sync/FilesClient.h"

#include "model/ProjectFile.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "sync/ConnectionServices.h"
#include "sync/ServerConnection.h"
#include "sync/SyncStore.h"

namespace {

QString Stamp() { return QStringLiteral("[") + KVENowText() + QStringLiteral("] ... "); }
QString SyncLine(const QString& text) { return QStringLiteral("[SYNC PROCESS]: ") + Stamp() + text; }

// Raised by Upload for a missing file or missing services, and caught again in the same method, so
// callers see only false and an error text.
class EKVEUploadError : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EKVEUploadError"); }
};

// A setting "false" in any letter case turns a multi-user mode off; the stored
// default "False" included.
bool ModeOff(const QString& setting) { return rtl::SameText(setting, QStringLiteral("false")); }

}  // namespace

// What differs between the upload to the file resource and to the failed-file one.
struct TKVEFiles::UploadTexts {
    net::HttpMethod method;
    // Holds four %s places, while Upload passes three values: id, markAsDone and isFileChanged.
    // The accessToken place comes first and is not among them, so the order here must match that
    // list.
    QString resource;
    QString name;
    // When true, Upload resets the states of newly created items before it writes the body; only
    // the POST variant asks for this.
    bool resetStates;
    QString ok, badData, locked, crashed;
    QString serverError;  // the 500 error text before the status text
    QString exceptionLog;
};

bool TKVEFiles::GetAssignedFiles(bool onlyOpenFiles, int& responseCode, QString& errorString) {
    errorString.clear();
    // Stays 0 when no reply arrives, which lets a caller tell a failed call from an HTTP status.
    responseCode = 0;
    bool result = false;
    KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEFiles.GetAssignedFiles ---------------> Start "));
    try {
        // Cleared before the request goes out, so a failed call does not leave the previous list
        // behind. The texts and documents gathered by GetFile go as well.
        fileDescriptors.Clear();
        fileTexts.clear();
        fileDocuments.clear();
        net::RestRequest request = fSession->NewGetRequest(QStringLiteral("Files/AssignedFiles"));
        request.query.append({QStringLiteral("onlyOpenFiles"), onlyOpenFiles ? QStringLiteral("true") : QStringLiteral("false")});
        KVETrace(QStringLiteral("[KVE Call Process Request GET Files/AssignedFiles START]: [") + KVENowText() +
              QStringLiteral("]  -------------> Start"));
        const net::RestResponse& reply = fSession->Execute(request);
        KVETrace(QStringLiteral("[KVE Call Process Request GET Files/AssignedFiles END]: [") + KVENowText() +
              QStringLiteral("]  -------------> End"));
        responseCode = reply.status;
        if (reply.status == 200) {
            const std::unique_ptr<json::Node> value = fSession->ParseResponse();
            // A null value (no JSON to read) and a value of another type both end in the else
            // branch, which tells them apart. An empty array is a success with no descriptors.
            if (const json::Array* array = value ? value->AsArray() : nullptr) {
                for (int i = 0; i < array->Count(); ++i) {
                    const json::Node& element = *array->At(i);
                    // The throw leaves through the catch below: if element 2 is a number, the call
                    // returns false while descriptors 0 and 1 are already in the list.
                    if (!element.IsObject())
                        throw json::EConversionError(QStringLiteral("Element %1 of the reply is not a JSON object").arg(i));
                    KVETrace(Stamp() + QStringLiteral("TKVEFiles.GetAssignedFiles: reading file descriptor %1").arg(i));
                    std::unique_ptr<TKVEModel_FileDescriptor> descriptor = json::JsonToObject<TKVEModel_FileDescriptor>(element);
                    KVETrace(Stamp() + QStringLiteral("TKVEFiles.GetAssignedFiles: adding file descriptor %1").arg(i));
                    // The list receives the raw pointer, and the unique_ptr gives up ownership at
                    // this point.
                    fileDescriptors.Add(descriptor.release());
                    KVETrace(Stamp() + QStringLiteral("TKVEFiles.GetAssignedFiles: file descriptor %1 added").arg(i));
                }
                result = true;
            } else {
                // The status was 200, so there is no status text to give: the reason is recorded
                // in the session and errorString stays empty.
                fSession->SetUnreadableReply(value ? QStringLiteral("it is not a JSON array") : QStringLiteral("it is empty"));
            }
        } else {
            errorString = fSession->StatusErrorText(reply.status);
        }
    } catch (...) {
        errorString = fSession->CriticalText();
        fSession->KeepUnreadableReply();
    }
    KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEFiles.GetAssignedFiles ---------------> End "));
    return result;
}

bool TKVEFiles::GetFile(const QString& fileID, const QString& fileType, int& responseCode, QString& errorString) {
    errorString.clear();
    responseCode = 0;
    bool result = false;
    KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEFiles.GetFile (") + fileID +
          QStringLiteral(") ---------------> Start "));
    try {
        // Lowered once so that the two searches below match in any letter case.
        const QString type = rtl::AsciiLowerCase(fileType);
        QString flag = QStringLiteral("false");
        {
            // The lock covers only the reading of the settings; the block ends before the request
            // is built, so the store is not held during the network call.
            auto lock = LockStore();
            const TKOSettings* settings = fSession->Services() ? fSession->Services()->Settings() : nullptr;
            // Only the word "false" turns the mode off; missing settings count as on. For the type
            // "Installer", a setting of "False" gives "false", while "True" or an empty text gives
            // "true". A type with neither word keeps the initial "false".
            if (type.contains(QLatin1String("install")))
                flag = settings && ModeOff(settings->IsMultiInstallerMode()) ? QStringLiteral("false") : QStringLiteral("true");
            // Tested second, so for a type that contains both words the inspector setting decides.
            if (type.contains(QLatin1String("inspect")))
                flag = settings && ModeOff(settings->IsMultiInspectorMode()) ? QStringLiteral("false") : QStringLiteral("true");
        }

        net::RestRequest request = fSession->NewGetRequest(QStringLiteral("Files/File"));
        request.query.append({QStringLiteral("id"), fileID});
        request.query.append({QStringLiteral("enableMultiInstallerMode"), flag});
        const QString sendLine = QStringLiteral("[KVE Call Process Request GET Files/File START]: [") + KVENowText() + QStringLiteral("] ... ");
        KVETrace(sendLine);
        const net::RestResponse& reply = fSession->Execute(request);
        KVETrace(QStringLiteral("[KVE Call Process Request GET Files/File START]: [") + KVENowText() + QStringLiteral("] ... "));
        responseCode = reply.status;
        if (reply.status == 200) {
            // Parsed once: the document goes with the text to the store step.
            QString text = reply.Text();
            std::unique_ptr<json::Node> value;
            {
                // Counted as JSON work whether or not the parse succeeds.
                struct Account {
                    // A reference to the jsonTime member, so the destructor adds the elapsed time
                    // there, also when the parser throws.
                    std::chrono::nanoseconds& total;
                    std::chrono::steady_clock::time_point start;
                    ~Account() { total += std::chrono::steady_clock::now() - start; }
                } account{jsonTime, std::chrono::steady_clock::now()};
                // A blank reply is not parsed; value stays null and is reported as empty below.
                if (!text.trimmed().isEmpty()) value = json::Parse(text);
            }
            if (value && value->IsObject()) {
                // Text and document are added together and only after the checks, so that equal
                // positions in the two lists belong to the same file.
                fileTexts << text;
                // Moves the parsed tree into the list; value is null from here on.
                fileDocuments.push_back(std::move(value));
                result = true;
            } else {
                fSession->SetUnreadableReply(value ? QStringLiteral("it is not a JSON object") : QStringLiteral("it is empty"));
            }
        } else {
            errorString = fSession->StatusErrorText(reply.status);
        }
    } catch (...) {
        errorString = fSession->CriticalText();
        fSession->KeepUnreadableReply();
    }
    KVETrace(QStringLiteral("[") + KVENowText() + QStringLiteral("] ... TKVEFiles.GetFile (") + fileID +
          QStringLiteral(") ---------------> End "));
    return result;
}

bool TKVEFiles::PostOrPutFile(TIBF_File* fileData, int& responseCode, QString& errorString, QString& fileID) {
    // Built on the first call and reused, as the texts never change.
    static const UploadTexts texts{
        net::HttpMethod::Post,
        QStringLiteral("Files/PostOrPutFile?accessToken=%s&id=%s&markAsDone=%s&isFileChanged=%s"),
        QStringLiteral("PostOrPutFile"),
        true,
        QStringLiteral("PostOrPutFile: Completed Status=200"),
        QStringLiteral("PostOrPutFile: Status=400 Bad Data Failed Upload"),
        QStringLiteral("PostOrPutFile: Status=409 Conflict, File is locked and cannot be synced"),
        QStringLiteral("PostOrPutFile: Status=500, KVE controller crashed, File not uploaded."),
        QStringLiteral("CRITICAL: File NOT Uploaded, Kelvane Cloud API Error: "),
        QStringLiteral("PostOrPutFile: TAVO Exception: "),
    };
    return Upload(texts, fileData, responseCode, errorString, fileID);
}

// Differs from PostOrPutFile in the verb, the resource and the messages, and in leaving the item
// states as they are.
bool TKVEFiles::PutFailedFile(TIBF_File* fileData, int& responseCode, QString& errorString, QString& fileID) {
    static const UploadTexts texts{
        net::HttpMethod::Put,
        QStringLiteral("Files/PutFailedFile?accessToken=%s&id=%s&markAsDone=%s&isFileChanged=%s"),
        QStringLiteral("PutFailedFile"),
        false,
        QStringLiteral("PutFailedFile: Status=200 Success, File uploaded to Cloud."),
        QStringLiteral("PutFailedFile: Status=400 Bad Data, File upload Failed."),
        QStringLiteral("PutFailedFile: Status=409 File is locked on Cloud, File upload Failed."),
        QStringLiteral("PutFailedFile: Status=500 Cloud service crashed, File upload Failed."),
        QStringLiteral("CRITICAL: File NOT uploaded, Kelvane Cloud API Error: "),
        QStringLiteral("PutFailedFile: TAVO crashed: "),
    };
    return Upload(texts, fileData, responseCode, errorString, fileID);
}

// Reads the file's state, serializes it, sends it and maps the status to a result. fileID starts
// as the local id and may be replaced by the one in the reply. A true result can come with a text
// in errorString (status 409), so callers need to look at both.
bool TKVEFiles::Upload(const UploadTexts& texts, TIBF_File* fileData, int& responseCode, QString& errorString,
                       QString& fileID) {
    errorString.clear();
    responseCode = 0;
    fileID.clear();
    bool result = false;
    try {
        if (!fileData) throw EKVEUploadError(QStringLiteral("No file to upload"));
        fileID = fileData->ID.ToStringNoBraces();
        IConnectionServices* services = fSession->Services();
        if (!services) throw EKVEUploadError(QStringLiteral("The state of file %1 is not available").arg(fileID));
        QString markAsDone, isChanged;
        // Declared outside the locked block because it is filled under the lock and sent after it.
        net::RestRequest request;
        {
            // The file's state and its graph are read under the store's lock (the
            // screens may edit meanwhile); the request goes without it.
            auto lock = LockStore();
            markAsDone = services->IsFileMarkedAsDone(fileData) ? QStringLiteral("true") : QStringLiteral("false");
            isChanged = services->IsFileModified(fileData) ? QStringLiteral("true") : QStringLiteral("false");
            LogFormat(ltScriptInfo, SyncLine(texts.name + QStringLiteral(": FileID [%s], markAsDone [%s], isChanged [%s]")),
                      {fileID, markAsDone, isChanged});
            // Nothing to send: the call succeeds without a request, with responseCode 0 and fileID
            // holding the local id. A file that is marked as done but not modified is still sent.
            if (markAsDone == QLatin1String("false") && isChanged == QLatin1String("false")) return true;

            request = fSession->NewPathRequest(texts.method, texts.resource, {fileID, markAsDone, isChanged});
            const auto start = std::chrono::steady_clock::now();
            // Must come before the serializer so that the body carries the reset states, and after
            // the two state queries above, which see the file as it was.
            if (texts.resetStates) services->ResetNewlyCreatedItemStates(fileData);
            request.body = TKelvaneJsonSerializer().ToJsonUtf8(fileData);
            jsonTime += std::chrono::steady_clock::now() - start;
        }
        const net::RestResponse& reply = fSession->Execute(request);
        responseCode = reply.status;

        // The reply is read before its status: a JSON reply names the server's id.
        if (const std::unique_ptr<json::Node> value = fSession->ParseResponse()) {
            // A reply of {"ID":"A1"} sets fileID to "A1". JSON without a usable ID, such as
            // {"ID":null} or an array, empties it, and a reply that yields no value keeps the
            // local id.
            const json::Object* object = value->AsObject();
            const json::Node* id = object ? object->Find(u"ID") : nullptr;
            fileID = id && (id->IsString() || id->IsNumber() || id->IsBoolean()) ? id->ValueText() : QString();
        }
        const QString statusText = QString::fromUtf8(reply.statusText);
        switch (reply.status) {
        case 200:
            KVETrace(SyncLine(texts.ok));
            result = true;
            break;
        case 400:
            KVETrace(SyncLine(texts.badData));
            errorString = fSession->Redact(QStringLiteral("WARNING: File NOT uploaded, Kelvane Cloud API Data Problem: ") + statusText);
            break;
        case 409:
            KVETrace(SyncLine(texts.locked));
            errorString = QStringLiteral("WARNING: Kelvane Cloud API: File is locked in Kelvane Cloud");
            // A locked file counts as handled, so the result is true although the warning is set.
            result = true;
            break;
        case 500:
            KVETrace(SyncLine(texts.crashed));
            errorString = fSession->Redact(texts.serverError + statusText);
            break;
        default:
            break;
        }
    } catch (...) {
        // The exception's own message goes to the trace only, after redaction; the caller gets the
        // session's critical text.
        const QString message = fSession->Redact(CurrentExceptionMessage());
        KVETrace(SyncLine(texts.exceptionLog + message));
        errorString = fSession->CriticalText();
    }
    return result;
}
