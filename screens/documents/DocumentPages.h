#pragma once
// The pages of signable documents on the device. A document stored as photos names
// each page's JPEG file in the photo folder ("mobile://" or "portal://" and the file
// name); any other document holds each page's JPEG itself as Base64 text. Page names
// come from the report page and the server: every page address goes through
// TPhotosEncodeDecode::PhotoFilePath, which refuses (and logs) a name that is not a
// plain file name, so nothing outside the photo folder is read, written or deleted.

#include "platform/ui/Bitmap.h"

#include <QByteArray>
#include <QString>

class TSignableDocument;

namespace documentpages {

// The quality documents' pages are written at.
constexpr int kJpegQuality = 93;
// The picture shown in place of a page whose file is not on the device.
constexpr int kPlaceholderWidth = 200;
constexpr int kPlaceholderHeight = 50;
constexpr ui::TAlphaColor kPlaceholderColor = 0xFFCC0000;
inline const QString kPlaceholderText = QStringLiteral("Document is missing!");

// The file of a page entry in the photo folder; false (logged by the photo address
// helper) when the entry's name is refused.
bool PageFilePath(const QString& entry, QString& path);

// The red placeholder with "Document is missing!" centred and wrapped.
ui::Bitmap MissingPagePlaceholder();

// One page as the document keeps it.
struct TDocumentPage {
    ui::Bitmap bitmap;
    // The page's file is not on the device (or its name was refused): the bitmap is
    // the placeholder, and the page must not be written.
    bool missing = false;
};

// Reads page `index` of the document (photo file or Base64 entry). A page that
// cannot be read gives the placeholder with `missing` set.
TDocumentPage LoadPage(const TSignableDocument& document, int index);

// Writes JPEG bytes as page `index`: into the page's file for a document stored as
// photos, as Base64 text into the entry otherwise. False (logged) when the name is
// refused or the file cannot be written; raises nothing.
bool SavePage(TSignableDocument& document, int index, const QByteArray& jpeg);

}  // namespace documentpages
