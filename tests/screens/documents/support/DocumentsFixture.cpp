/*
 * Puts a project file with a given list of documents into the store and drives the documents
 * screen over it. OpenFile sets the `file` member that storing and reading back the documents rely
 * on, so it comes before them and before EnterDocuments. Pointer helpers turn control or PDF page
 * positions into window positions, and the free functions at the end judge pixels of rendered
 * images.
 */
#include "tests/screens/documents/support/DocumentsFixture.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "documents/PDFAnnotations.h"
#include "documents/SignableDocuments.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/ui/Host.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentScreens.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "screens/documents/SignableDocumentList.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace documentstest {

void DocumentsFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    screentest::ScreenFixture::RegisterScreens(registry, application);
    RegisterDocumentScreens(registry, application);
}

void DocumentsFixture::TearDown() {
    screentest::ScreenFixture::TearDown();
    // The makers of other tests' pop-ups go with the test.
    RegisterCasePopup(TCasePopupKind::PDFDocument, {});
}

TIBF_File* DocumentsFixture::OpenFile(const std::vector<StoredDocument>& documents) {
    SignIn();
    Start();
    file = AddFile(QStringLiteral("Acme"));
    app->SetCurrentFile(file);
    StoreDocuments(documents);
    return file;
}

// Replaces the file's whole list with a JSON text of these documents, so an empty vector stores a
// list without documents.
void DocumentsFixture::StoreDocuments(const std::vector<StoredDocument>& documents) {
    TSignableDocuments list;
    for (const StoredDocument& entry : documents) {
        auto* document = new TSignableDocument();
        document->name = entry.name;
        for (const QString& page : entry.pages) document->pages.Add(page);
        document->isSigned = entry.isSigned;
        document->isStoredAsPhotos = entry.isStoredAsPhotos;
        document->isPDF = entry.isPDF;
        list.documents.Add(document);
    }
    file->SetSignableDocuments(json::ObjectToJsonString(&list));
    app->SaveAnchor();
}

void DocumentsFixture::EnterDocuments() {
    app->PresentationController().PresentView(TViewEnum::Attachments);
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks for the
    // failure.
    ASSERT_EQ(Current(), TViewEnum::Attachments);
}

TAttachments* DocumentsFixture::Screen() const { return Frame<TAttachments>(TViewEnum::Attachments); }

TControllerAttachments& DocumentsFixture::Controller() const { return Screen()->AttachmentsController(); }

std::unique_ptr<TSignableDocuments> DocumentsFixture::StoredDocuments() const { return documentlist::Read(file); }

// JPEG is lossy even at quality 95, so compare the page's pixels with a tolerance, as Near does.
QByteArray DocumentsFixture::Jpeg(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

QString DocumentsFixture::PagePath(const QString& name) { return QDir(GetPhotoFolder()).filePath(name); }

QString DocumentsFixture::WritePage(const QString& name, int width, int height, QColor color) {
    // WriteOnly truncates, so a second page of the same name replaces the first.
    QFile page(PagePath(name));
    page.open(QIODevice::WriteOnly);
    page.write(Jpeg(width, height, color));
    return QStringLiteral("mobile://") + name;
}

void DocumentsFixture::Drag(ui::Control* control, const std::vector<QPointF>& points) {
    const ui::RectF r = control->AbsoluteRect();
    std::vector<QPointF> at;
    // Points count from the control's top left corner: with the control at (40, 100), the point
    // (10, 5) becomes (50, 105).
    for (const QPointF& p : points) at.emplace_back(r.left + p.x(), r.top + p.y());
    uitest::StrokeOnWidget(host->Widget(), at);
}

void DocumentsFixture::Tick() { clock.Advance(2 * TControllerAttachments::kTimerMs); }

void DocumentsFixture::TapField(TSubControllerPDF* popup, const pdf::PageRect& rect) {
    TPdfView& view = *popup->PdfView()->FPdfView;
    // The view numbers pages from 1, the document from 0.
    const pdf::PageGeometry geometry = popup->Pdf()->Geometry(view.PageNumber() - 1);
    // The midpoint is the same whichever of Top and Bottom is larger. It goes from page units to
    // the view's size, then to window coordinates.
    const QPointF local = geometry.PageToDevice(QSizeF(view.Width(), view.Height()),
                                                QPointF((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2));
    const ui::PointF at = view.LocalToAbsolute(ui::PointF(float(local.x()), float(local.y())));
    TapAt(QPointF(at.x, at.y));
}

bool DocumentsFixture::TapField(TSubControllerPDF* popup, const QString& name) {
    const int page = popup->PdfView()->FPdfView->PageNumber() - 1;
    for (const pdf::Annotation& annotation : popup->Pdf()->Annotations(page)) {
        // A field's name sits in JSON in the annotation's author text; annotations that don't
        // parse are passed over, and the first match is tapped.
        const auto field = json::JsonToObject<TJSONPDFAnnotation>(QStringView(annotation.AuthorText));
        if (!field || field->name != name) continue;
        TapField(popup, annotation.Rectangle);
        return true;
    }
    return false;
}

// The tolerance is inclusive and alpha is ignored: at 40, a channel of 215 still matches 255, but
// 214 does not.
bool Near(QRgb pixel, QColor color, int tolerance) {
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

bool HasDark(const QImage& image, QRect area, int threshold) {
    // Clipping keeps pixel() inside the image; an area wholly outside becomes empty and gives
    // false.
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The sum runs from 0 to 765: at 200, a grey of 66 (198) is dark and one of 67 (201)
            // is not.
            if (qRed(p) + qGreen(p) + qBlue(p) < threshold) return true;
        }
    return false;
}

}  // namespace documentstest
