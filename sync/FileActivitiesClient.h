#pragma once
// TKVEFileActivities: reports a file activity (0 download, 1 upload) to the server.

#include <QString>

class TKVEToken;

class TKVEFileActivities {
public:
    explicit TKVEFileActivities(TKVEToken* session) : fSession(session) {}

    // PUT "FileActivities/Activity?accessToken=.." with the activity: empty "ID", the
    // connection's user id, the file id and type, the activity and the current time in
    // UTC. 404: "WARNING: Kelvane Cloud API: File not found in Kelvane Cloud!". The
    // responseCode parameter is an input the method does not write.
    bool PutActivity(const QString& fileID, const QString& fileType, int activity, int responseCode, QString& errorString);

private:
    TKVEToken* fSession;
};
