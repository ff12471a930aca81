#pragma once
// TKVEFiles: the client of the project files. It lists the files assigned to the
// user, fetches one file's content (the object-graph JSON text, kept verbatim), and
// uploads a file to the file resource or, when that keeps failing, to the
// failed-file resource.

#include "platform/json/Json.h"
#include "platform/meta/Collections.h"
#include "sync/FileDescriptor.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <vector>

class TKVEToken;
class TIBF_File;

class TKVEFiles {
public:
    explicit TKVEFiles(TKVEToken* session) : fSession(session) {}

    // GET "Files/AssignedFiles" with "onlyOpenFiles": empties the descriptors and the
    // file texts, then keeps the descriptors. A 200 reply that does not read (no JSON,
    // no array, an element that is no descriptor) leaves why in the session's
    // UnreadableReply().
    bool GetAssignedFiles(bool onlyOpenFiles, int& responseCode, QString& errorString);
    // GET "Files/File" with "id" and "enableMultiInstallerMode": appends the reply's
    // text to fileTexts and its parsed document to fileDocuments (texts of several
    // calls accumulate; the reply is parsed once, and one that is no JSON object adds
    // nothing and leaves why in the session's UnreadableReply()). The flag is "true" for a
    // file type holding "install" or "inspect" (ignoring case) unless the settings'
    // multi-installer, respectively multi-inspector, mode reads "false" in any case;
    // "inspect" decides when the type holds both.
    bool GetFile(const QString& fileID, const QString& fileType, int& responseCode, QString& errorString);
    // POST "Files/PostOrPutFile?accessToken=..&id=..&markAsDone=..&isFileChanged=.."
    // with the file as object-graph JSON, after the history state of its newly created
    // areas and items is reset (both under the store's lock, the request without it).
    // A file neither done nor modified is not sent (true).
    // fileID: the file's id without braces, replaced by the reply's "ID" when the
    // reply is JSON. 200 true; 409 true with the lock warning; 400 and 500 false with
    // their texts; any other status false without a text.
    bool PostOrPutFile(TIBF_File* fileData, int& responseCode, QString& errorString, QString& fileID);
    // The same to "Files/PutFailedFile" with PUT, without resetting history states.
    bool PutFailedFile(TIBF_File* fileData, int& responseCode, QString& errorString, QString& fileID);

    meta::TObjectList<TKVEModel_FileDescriptor> fileDescriptors;
    QStringList fileTexts;
    // The documents of fileTexts, one per text in the same order, for the caller that
    // reads them into objects without parsing the texts again.
    std::vector<std::unique_ptr<json::Node>> fileDocuments;
    // Time spent writing uploaded files as object-graph JSON and parsing downloaded ones.
    std::chrono::nanoseconds jsonTime{0};

private:
    struct UploadTexts;
    bool Upload(const UploadTexts& texts, TIBF_File* fileData, int& responseCode, QString& errorString, QString& fileID);

    TKVEToken* fSession;
};
