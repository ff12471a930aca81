#pragma once
// The documents screen on the main form (the shared screen fixture) over a signed-in
// user's open project file whose signable documents a test describes, with page images
// written into the photo folder, and the pointer driven through the window as a finger
// on the tablet.

#include "tests/support/ScreenFixture.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <vector>

class TAttachments;
class TControllerAttachments;
class TIBF_File;
class TSignableDocuments;
class TSubControllerPDF;
namespace pdf {
struct PageRect;
}
namespace ui {
class Control;
}

namespace documentstest {

// One document as a test describes it.
struct StoredDocument {
    QString name;
    QStringList pages;
    bool isSigned = false;
    bool isStoredAsPhotos = true;
    bool isPDF = false;
};

class DocumentsFixture : public screentest::ScreenFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;
    void TearDown() override;

    // Signs in, starts, and makes a new file with the documents the current file.
    TIBF_File* OpenFile(const std::vector<StoredDocument>& documents);
    // Presents the documents screen.
    void EnterDocuments();
    TAttachments* Screen() const;
    TControllerAttachments& Controller() const;

    // The documents stored in the file.
    std::unique_ptr<TSignableDocuments> StoredDocuments() const;
    void StoreDocuments(const std::vector<StoredDocument>& documents);

    // A JPEG page of that size in one colour in the photo folder; its address.
    static QString WritePage(const QString& name, int width, int height, QColor color = Qt::white);
    static QString PagePath(const QString& name);
    // A JPEG of the size in one colour, as bytes.
    static QByteArray Jpeg(int width, int height, QColor color = Qt::white);

    // A press, moves and a release through the window at points in the control's own
    // coordinates.
    void Drag(ui::Control* control, const std::vector<QPointF>& points);
    // Advances the clock past the screen's 10 ms timers.
    void Tick();
    // A tap through the window on the middle of a page rectangle of the PDF pop-up's
    // shown page; on the middle of the shown page's field of that name (false when the
    // page has none).
    void TapField(TSubControllerPDF* popup, const pdf::PageRect& rect);
    bool TapField(TSubControllerPDF* popup, const QString& name);

    TIBF_File* file = nullptr;
};

// The pixel is near the colour (each channel within `tolerance`).
bool Near(QRgb pixel, QColor color, int tolerance = 40);
// The darkest pixel (sum of channels) in the rectangle is darker than `threshold`.
bool HasDark(const QImage& image, QRect area, int threshold = 200);

}  // namespace documentstest
