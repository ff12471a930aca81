/*
 * Turns a signable document's page entries into bitmaps and writes JPEG bytes back. Reading and
 * writing both branch on isStoredAsPhotos: an entry is either the name of a photo file, resolved
 * through PageFilePath, or the image itself as Base64. Failures come back as a flag or false.
 * SavePage does not know what LoadPage returned, so callers must check `missing` before saving.
 */
#include "screens/documents/DocumentPages.h"

#include "documents/SignableDocuments.h"
#include "model/ApplicationFolders.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Canvas.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace documentpages {

bool PageFilePath(const QString& entry, QString& path) {
    try {
        path = TPhotosEncodeDecode::PhotoFilePath(entry);
        return true;
    } catch (const std::exception&) {
        path.clear();  // logged by the helper
        return false;
    }
}

ui::Bitmap MissingPagePlaceholder() {
    ui::Bitmap bitmap(kPlaceholderWidth, kPlaceholderHeight);
    bitmap.Clear(kPlaceholderColor);
    ui::Canvas& canvas = bitmap.GetCanvas();
    ui::Font font;
    font.size = 14;
    canvas.FillText(ui::RectF(0, 0, kPlaceholderWidth, kPlaceholderHeight), kPlaceholderText, true, 1, font,
                    ui::Colors::White, ui::TextAlign::Center, ui::TextAlign::Center);
    canvas.EndScene();
    return bitmap;
}

TDocumentPage LoadPage(const TSignableDocument& document, int index) {
    TDocumentPage page;
    // With no pages, even index 0 ends here and gives the placeholder.
    if (index < 0 || index >= document.pages.Count()) {
        page.bitmap = MissingPagePlaceholder();
        page.missing = true;
        return page;
    }
    const QString entry = document.pages[index];
    bool read = false;
    if (document.isStoredAsPhotos) {
        QString path;
        // The order matters: a refused name leaves path empty, and the && stops before the disk is
        // touched.
        read = PageFilePath(entry, path) && QFileInfo(path).isFile() && page.bitmap.LoadFromFile(path);
    } else {
        read = page.bitmap.LoadFromData(rtl::DecodeBase64(entry));
        if (!read)
            LogMessage(ltExcept, QStringLiteral("Document %1: page %2 is not a readable image").arg(document.name).arg(index + 1));
    }
    // A load that reports success but leaves an empty bitmap also counts as missing.
    if (!read || page.bitmap.IsEmpty()) {
        page.bitmap = MissingPagePlaceholder();
        page.missing = true;
    }
    return page;
}

bool SavePage(TSignableDocument& document, int index, const QByteArray& jpeg) {
    if (index < 0 || index >= document.pages.Count()) return false;
    const QString entry = document.pages[index];
    if (!document.isStoredAsPhotos) {
        // Only the entry in memory changes here; no file is written.
        document.pages.SetItem(index, rtl::EncodeBase64(jpeg));
        return true;
    }
    QString path;
    if (!PageFilePath(entry, path)) return false;
    QSaveFile file(path);
    // QSaveFile replaces the old page only on commit, so a short or failed write leaves the
    // previous file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        LogMessage(ltExcept, QStringLiteral("Document %1: page %2 could not be written to %3: %4")
                                 .arg(document.name)
                                 .arg(index + 1)
                                 .arg(path, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace documentpages
