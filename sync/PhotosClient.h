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

    // The most bytes a photo, document page or logo may have.
    static constexpr qint64 kMaxPhotoBytes = qint64(64) * 1024 * 1024;

    // GET "Photos/Photo" with "photoURI": data := the Base64 decoding of the reply's
    // "data". A 404 fails without a text (not found); a 200 reply that does not read
    // (not JSON, not an object, no Base64) fails with "The reply cannot be read: "
    // and why, one whose photo has more than kMaxPhotoBytes with a text saying so.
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

// Why bytes fetched as the photo, document page or logo of the file name cannot be
// kept under that name, or empty when they can: under ".pdf" (any case) they begin
// with "%PDF-", under any other name they are an image the image reader recognises.
QString PhotoBytesProblem(const QString& fileName, const QByteArray& bytes);
