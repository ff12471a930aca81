#pragma once
// TKVEPhotos: the client of the server's photos (and logos, which the server keeps
// as photos): fetches one photo's bytes, uploads one photo, uploads a zip of photos.
// The responseCode parameters are inputs these methods do not write.

#include <QByteArray>
#include <QString>

class TKVEToken;

// What a picture fetched from the server is, as its texts name it.
enum class TKVEPhotoKind { Photo, DocumentPage, Logo };

class TKVEPhotos {
public:
    explicit TKVEPhotos(TKVEToken* session) : fSession(session) {}

    // The most bytes a photo, document page or logo may have.
    static constexpr qint64 kMaxPhotoBytes = qint64(64) * 1024 * 1024;
    // The longest reply a picture of `photoBytes` bytes can come in: its Base64 in
    // lines of 76 characters, each line break written in JSON as "\r\n" (4
    // characters), and an envelope of at most kReplyEnvelopeBytes (the braces, the
    // member names, the picture's address): 94,253,416 bytes for 64 MiB.
    static constexpr qint64 kReplyEnvelopeBytes = 64 * 1024;
    static qint64 MaxReplyBytes(qint64 photoBytes);

    // The most bytes a picture may have here (kMaxPhotoBytes; lower in tests).
    qint64 maxPhotoBytes = kMaxPhotoBytes;

    // GET "Photos/Photo" with "photoURI": data := the Base64 decoding of the reply's
    // "data". A 404 fails without a text (not found); a 200 reply that does not read
    // (not JSON, not an object, no Base64) fails with "The reply cannot be read: "
    // and why. A picture of more than maxPhotoBytes fails with a text naming it by
    // its kind ("The logo is larger than 64 MiB (…)"): a reply longer than such a
    // picture's can be (MaxReplyBytes) is refused while it arrives, the transfer
    // ended there; one within it once decoded.
    bool GetPhoto(const QString& photoURL, int responseCode, QString& errorString, QByteArray& data,
                  TKVEPhotoKind kind = TKVEPhotoKind::Photo);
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
