#pragma once
// TKVEPhotos: the client of the server's photos (and logos, which the server keeps
// as photos): fetches one photo's bytes, uploads one photo, uploads a zip of photos.
// The responseCode parameters are inputs these methods do not write.

#include <QByteArray>
#include <QString>

class TKVEToken;

class TKVEPhotos {
public:
    explicit TKVEPhotos(TKVEToken* session) : fSession(session) {}

    // GET "Photos/Photo" with "photoURI": data := the Base64 decoding of the reply's
    // "data".
    bool GetPhoto(const QString& photoURL, int responseCode, QString& errorString, QByteArray& data);
    // PUT "Photos/Photo?accessToken=.." with {"name": photoURL, "data": Base64 in
    // lines of 76 characters}. 200 and 409 (already there) succeed.
    bool PutPhoto(const QString& photoURL, int responseCode, QString& errorString, const QByteArray& data);
    // PUT "Photos/PhotoZip?accessToken=.." as a multipart form with the file as part
    // "file" (application/zip) and "Accept: */*". 200 and 409 succeed.
    bool PutPhotoZip(const QString& zipFileName, int responseCode, QString& errorString);

private:
    TKVEToken* fSession;
};
