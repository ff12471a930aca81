/*
 * Shows one PDF document page by page, lets its fields be filled by tapping, and saves, shares or
 * e-mails the result. FillView opens the file, finds the document in the current file's list and
 * numbers its fields. A tap is converted to page coordinates and matched to an annotation; the
 * fill is drawn into the open PDF, and StoreFilled then brings the annotation, the shown page and
 * the item list into step. Fills stay in the open document until Done saves the PDF first and the
 * list after it, while Share and Send Email work from a temporary copy.
 */
#include "screens/documents/PdfDocumentPopup.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/ExpressionDocuments.h"
#include "documents/PDFAnnotations.h"
#include "documents/SignableDocuments.h"
#include "model/ApplicationFolders.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/device/ShareSheet.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/documents/MemoFocus.h"
#include "screens/documents/SignableDocumentList.h"
#include "screens/frames/FrameParts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr ui::TAlphaColor kPdfTextColor = 0xFF333333;
constexpr ui::TAlphaColor kPdfCrimson = 0xFFDC143C;
constexpr ui::TAlphaColor kPdfCadetBlue = 0xFF5F9EA0;
// Two zoom factors closer than this count as equal in ZoomButtonClick, since an exact comparison
// of computed doubles could miss.
constexpr double kZoomTolerance = 0.001;

// The top value is not a final place: it ranks the bar among siblings with the same alignment, so
// bars that share an edge need increasing values. It is set before the parent so that the first
// alignment already sees it.
ui::Layout* AddPdfBar(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align, float height,
                      float top = 0) {
    auto* bar = new ui::Layout(owner);
    bar->SetName(name);
    bar->SetBounds(0, top, parent->Width(), height);
    bar->SetAlign(align);
    bar->SetMargins(ui::Bounds(12, 4, 12, 4));
    bar->SetParent(parent);
    return bar;
}

TKelvaneButton* AddPdfButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption,
                             ui::AlignLayout align, float width) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, align, caption, 16);
    button->SetWidth(width);
    button->SetMargins(ui::Bounds(4, 0, 4, 0));
    return button;
}

// Works like a bar with a caption: `top` ranks the row among the Top-aligned parts of the panel,
// and the edit fills what the 90 wide label leaves.
ui::Edit* AddPdfEmailEdit(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption, float top) {
    ui::Layout* row = AddPdfBar(owner, parent, QStringLiteral("lay") + name, ui::AlignLayout::Top, 40, top);
    ui::Label* label = frames::AddLabel(owner, row, QStringLiteral("lbl") + name, ui::AlignLayout::Left, 16, kPdfTextColor, caption);
    label->SetWidth(90);
    auto* edit = new ui::Edit(owner);
    edit->SetName(QStringLiteral("edt") + name);
    edit->SetAlign(ui::AlignLayout::Client);
    edit->SetParent(row);
    return edit;
}

// The kind a fillable subtype gives its field; empty for the others.
QString FieldKind(pdf::AnnotationSubtype subtype) {
    // The empty result doubles as the filter for what can be filled: NumberAnnotations does not
    // number such an annotation and PdfViewTapped passes over it. A new fillable subtype has to be
    // added here first.
    switch (subtype) {
    case pdf::AnnotationSubtype::Text: return QStringLiteral("text");
    case pdf::AnnotationSubtype::Square: return QStringLiteral("signature");
    case pdf::AnnotationSubtype::Circle: return QStringLiteral("checkmark");
    default: return QString();
    }
}

// The field description in an annotation's author text. Empty text, "null" and text
// that is no annotation JSON object give a new description named `fallback` (logged),
// so one broken field never stops the document from opening.
std::unique_ptr<TJSONPDFAnnotation> ReadAnnotationJson(const QString& authorText, int fallback) {
    // This text stays in place when the parser returns null without raising; an exception replaces
    // it with its own message.
    QString problem = QStringLiteral("annotation json was missing in authortext");
    try {
        if (auto json = TJSONPDFAnnotation::FromJSONString(authorText)) return json;
    } catch (const std::exception& e) {
        problem = rtl::MessageOf(e);
    }
    auto json = std::make_unique<TJSONPDFAnnotation>();
    json->name = QString::number(fallback);
    json->linkedImageIndex = -1;
    json->isCheckmarked = false;
    LogMessage(ltInfo, rtl::Format(QStringLiteral("TSubControllerPDF error: %s, new name is %s"), {problem, QString::number(fallback)}));
    return json;
}

// The copy is made by writing the object to JSON and reading it back, so the two share no memory.
// A null from the parser becomes a blank object, and callers can use the result without a test.
std::unique_ptr<TJSONPDFAnnotation> CopyAnnotationJson(const TJSONPDFAnnotation& json) {
    auto copy = TJSONPDFAnnotation::FromJSONString(json.ToJSONString());
    return copy ? std::move(copy) : std::make_unique<TJSONPDFAnnotation>();
}

}  // namespace

// ---- the page view --------------------------------------------------------------------------------

TPdfView::TPdfView(ui::Component* owner) : ui::Control(owner) { SetHitTest(true); }

// The view keeps a plain pointer and does not own the document, so the owner passes null here
// before freeing it. The page returns to 1 without OnPageChange being raised.
void TPdfView::SetDocument(pdf::Document* document) {
    FDocument = document;
    FPageNumber = 1;
    ReloadPage();
}

int TPdfView::PageCount() const { return FDocument ? FDocument->PageCount() : 0; }

// Clamping lets the navigation buttons ask for one page too many: Next on page 3 of 3 asks for 4,
// gets 3, and returns without a reload or an event. A document with no pages is held at 1, because
// the upper bound is at least 1.
void TPdfView::SetPageNumber(int number) {
    if (!FDocument) return;
    number = std::clamp(number, 1, std::max(1, PageCount()));
    if (number == FPageNumber) return;
    FPageNumber = number;
    ReloadPage();
    if (OnPageChange) OnPageChange(this);
}

// Page numbers start at 1 here while the document counts from 0, hence the subtraction wherever
// FPageNumber is passed on.
double TPdfView::PageWidth() const { return FDocument ? FDocument->PageSize(FPageNumber - 1).width() : 0; }

double TPdfView::PageHeight() const { return FDocument ? FDocument->PageSize(FPageNumber - 1).height() : 0; }

// The current size of the control goes into the conversion, so the same spot on the page gives the
// same page coordinates at different zooms. On false the two outputs are left untouched.
bool TPdfView::DeviceToPage(double x, double y, double& pageX, double& pageY) const {
    if (!FDocument) return false;
    const auto point = FDocument->Geometry(FPageNumber - 1).DeviceToPage(QSizeF(Width(), Height()), QPointF(x, y));
    if (!point) return false;
    pageX = point->x();
    pageY = point->y();
    return true;
}

// Throws the cached picture away so that the next Paint renders afresh. It has to follow a change
// to the page's content, which none of the values that Paint compares would reveal.
void TPdfView::ReloadPage() {
    FRendered = QImage();
    FRenderedArea = QRect();
    FRenderedScale = 0;
    Repaint();
}

// Gives the part of the page, in device pixels of the scaled page, that the nearest enclosing
// scroll box shows. Limiting the rendering to it keeps the picture about as large as the box even
// when the page is zoomed far in. Without a scroll box among the parents the whole page is
// returned.
QRect TPdfView::VisiblePixels(double scale, double density) const {
    // Rounded up so that a partly covered last pixel is kept: a page 612 wide at scale 1.3 needs
    // 795.6 pixels and gets 796.
    const QRect whole(0, 0, int(std::ceil(PageWidth() * scale)), int(std::ceil(PageHeight() * scale)));
    const ui::Control* box = nullptr;
    for (const ui::Control* parent = Parent(); parent && !box; parent = parent->Parent())
        if (dynamic_cast<const ui::CustomScrollBox*>(parent)) box = parent;
    if (!box) return whole;
    // The corners of the box are taken to absolute coordinates and from there into this view,
    // which accounts for the scroll offset without asking the box for it.
    const ui::RectF shown = box->AbsoluteRect();
    const ui::PointF topLeft = AbsoluteToLocal(ui::PointF(shown.left, shown.top));
    const ui::PointF bottomRight = AbsoluteToLocal(ui::PointF(shown.right, shown.bottom));
    // Rounding outward keeps pixels that are partly visible. At density 2 a local top of 100.3 is
    // pixel 200.6 and becomes 200, while a bottom of 300.3 becomes 601.
    const QRect visible(QPoint(int(std::floor(topLeft.x * density)), int(std::floor(topLeft.y * density))),
                        QPoint(int(std::ceil(bottomRight.x * density)), int(std::ceil(bottomRight.y * density))));
    // Cutting to the page removes the empty space around a centred page; the result is empty when
    // the page is scrolled out of sight, and Paint then draws nothing.
    return visible.intersected(whole);
}

void TPdfView::Paint(ui::Canvas& canvas) {
    if (!FDocument || PageWidth() <= 0) return;
    // The page is rendered at the density of what is painted on (the screen's device
    // pixels per point), so a dense screen shows it sharp instead of scaled up.
    const double density = canvas.Scale() > 0 ? canvas.Scale() : 1;
    // The zoom reaches the picture through the width of the control alone. A page 612 wide in a
    // control 306 wide at density 2 gives 306 / 612 * 2 = 1 pixel per page unit.
    const double scale = Width() / PageWidth() * density;
    const QRect area = VisiblePixels(scale, density);
    if (area.isEmpty()) return;
    // The picture is reused while page, scale and visible area are unchanged. Scrolling changes
    // the area and so renders again. After a failed rendering the picture is null, which makes the
    // next Paint try once more.
    if (FRendered.isNull() || FRenderedScale != scale || FRenderedArea != area || FRenderedPage != FPageNumber) {
        try {
            FRendered = FDocument->Render(FPageNumber - 1, scale, area);
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("PDF page %1 cannot be shown: %2").arg(FPageNumber).arg(rtl::MessageOf(e)));
            FRendered = QImage();
        }
        FRenderedScale = scale;
        FRenderedArea = area;
        FRenderedPage = FPageNumber;
    }
    if (FRendered.isNull()) return;
    const ui::Bitmap bitmap(FRendered);
    // The picture covers just the visible area, so it is placed at that area's offset, turned back
    // from pixels to points: a left edge at pixel 200 with density 2 is drawn at 100.
    canvas.DrawBitmap(bitmap, ui::RectF(0, 0, FRendered.width(), FRendered.height()),
                      ui::RectF::FromSize(float(area.left() / density), float(area.top() / density),
                                          float(FRendered.width() / density), float(FRendered.height() / density)),
                      1);
}

// ---- the frame ------------------------------------------------------------------------------------

TSubViewFrmPDF::TSubViewFrmPDF(ui::Component* owner) : TSubViewFrame(owner) {
    // The children are built once with their fixed look; texts, visibility and handlers that
    // depend on the document come later from the controller. Among Top-aligned bars the `top`
    // argument settles the order, as with 0 for the title bar and 50 for the navigation.
    SetName(QStringLiteral("SubViewFrmPDF"));
    SetSize(600, 812);
    SetFillColor(kBackgroundColor);

    layTop = AddPdfBar(this, this, QStringLiteral("layTop"), ui::AlignLayout::Top, 40);
    lblTitle = frames::AddLabel(this, layTop, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 18, kPdfTextColor,
                                QStringLiteral("Document"));
    lblTitle->SetTextAlign(ui::TextAlign::Leading);
    lblTitle->SetFontStyle(ui::FontBold);

    layNavigation = AddPdfBar(this, this, QStringLiteral("layNavigation"), ui::AlignLayout::Top, 38, 50);
    btnFirst = AddPdfButton(this, layNavigation, QStringLiteral("btnFirst"), QStringLiteral("|<"), ui::AlignLayout::Left, 40);
    btnPrevious = AddPdfButton(this, layNavigation, QStringLiteral("btnPrevious"), QStringLiteral("<"), ui::AlignLayout::Left, 40);
    btnZoom = AddPdfButton(this, layNavigation, QStringLiteral("btnZoom"), QStringLiteral("("), ui::AlignLayout::Right, 40);
    btnZoom->SetFontFamily(ui::IconFontFamily());
    btnLast = AddPdfButton(this, layNavigation, QStringLiteral("btnLast"), QStringLiteral(">|"), ui::AlignLayout::Right, 40);
    btnNext = AddPdfButton(this, layNavigation, QStringLiteral("btnNext"), QStringLiteral(">"), ui::AlignLayout::Right, 40);
    // Left-aligned controls keep the order of their positions: "|<" before "<".
    btnFirst->SetPosition(ui::PointF(0, 0));
    btnPrevious->SetPosition(ui::PointF(50, 0));
    // Replaces the margins that AddPdfButton has just set, so this loop has to stay after the
    // buttons are created.
    for (TKelvaneButton* button : {btnFirst, btnPrevious, btnNext, btnLast, btnZoom}) {
        button->SetHeight(30);
        button->SetMargins(ui::Bounds(2, 4, 2, 4));
        button->SetShowBorder(true);
    }
    lblPageNumber = frames::AddLabel(this, layNavigation, QStringLiteral("lblPageNumber"), ui::AlignLayout::Client, 16,
                                     kPdfTextColor, QStringLiteral("Page xx of yy"));
    lblPageNumber->SetTextAlign(ui::TextAlign::Center);
    lblPageNumber->SetFontStyle(ui::FontBold);

    layBottom = AddPdfBar(this, this, QStringLiteral("layBottom"), ui::AlignLayout::Bottom, 48, 760);
    btnCancel = AddPdfButton(this, layBottom, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), ui::AlignLayout::Left, 90);
    btnCancel->SetFontColor(kPdfCrimson);
    btnDone = AddPdfButton(this, layBottom, QStringLiteral("btnDone"), QStringLiteral("Done"), ui::AlignLayout::Right, 90);
    btnDone->SetFontStyle(ui::FontBold);
    btnShare = AddPdfButton(this, layBottom, QStringLiteral("btnShare"), QStringLiteral("Share..."), ui::AlignLayout::Right, 100);
    // Stays hidden until WireControls shows it, so a document that could not be opened offers no
    // sharing.
    btnShare->SetVisible(false);
    btnSendEmail = AddPdfButton(this, layBottom, QStringLiteral("btnSendEmail"), QStringLiteral("Send Email..."),
                                ui::AlignLayout::Right, 130);

    // The editing strip above the buttons.
    layCompleteSignature = AddPdfBar(this, this, QStringLiteral("layCompleteSignature"), ui::AlignLayout::Bottom, 204, 550);
    laySignature = new ui::Layout(this);
    laySignature->SetName(QStringLiteral("laySignature"));
    laySignature->SetAlign(ui::AlignLayout::Client);
    laySignature->SetParent(layCompleteSignature);
    lblSignature = frames::AddLabel(this, laySignature, QStringLiteral("lblSignature"), ui::AlignLayout::Top, 16, kPdfTextColor,
                                    QStringLiteral("Signature for ..."));
    lblSignature->SetHeight(28);
    laySignatureButtons = AddPdfBar(this, laySignature, QStringLiteral("laySignatureButtons"), ui::AlignLayout::Bottom, 40);
    laySignatureButtons->SetMargins(ui::Bounds(0, 4, 0, 0));
    btnCancelSignature = AddPdfButton(this, laySignatureButtons, QStringLiteral("btnCancelSignature"), QStringLiteral("Cancel"),
                                      ui::AlignLayout::Left, 90);
    btnCancelSignature->SetFontColor(kPdfCrimson);
    btnCommitSignature = AddPdfButton(this, laySignatureButtons, QStringLiteral("btnCommitSignature"), QStringLiteral("OK"),
                                      ui::AlignLayout::Right, 90);
    btnCommitSignature->SetFontColor(kPdfCadetBlue);
    btnCommitSignature->SetFontStyle(ui::FontBold);
    // The image paint box of signatures drawn by hand; this pop-up keeps it hidden.
    imgSignature = new ui::Layout(this);
    imgSignature->SetName(QStringLiteral("imgSignature"));
    imgSignature->SetAlign(ui::AlignLayout::Client);
    imgSignature->SetVisible(false);
    imgSignature->SetParent(laySignature);
    layTextEditor = new ui::Layout(this);
    layTextEditor->SetName(QStringLiteral("layTextEditor"));
    layTextEditor->SetAlign(ui::AlignLayout::Client);
    layTextEditor->SetParent(laySignature);
    memTextFeedback = new ui::Memo(this);
    memTextFeedback->SetName(QStringLiteral("memTextFeedback"));
    memTextFeedback->SetAlign(ui::AlignLayout::Right);
    memTextFeedback->SetWidth(100);
    memTextFeedback->SetMargins(ui::Bounds(4, 0, 0, 0));
    memTextFeedback->SetWordWrap(true);
    memTextFeedback->SetFontSize(12);
    // Shows the limits of the field being edited and takes no input.
    memTextFeedback->SetEnabled(false);
    memTextFeedback->SetParent(layTextEditor);
    memTextEditor = new ui::Memo(this);
    memTextEditor->SetName(QStringLiteral("memTextEditor"));
    memTextEditor->SetAlign(ui::AlignLayout::Client);
    memTextEditor->SetParent(layTextEditor);

    ScrollBox = new ui::ScrollBox(this);
    ScrollBox->SetName(QStringLiteral("ScrollBox"));
    ScrollBox->SetAlign(ui::AlignLayout::Client);
    ScrollBox->SetMargins(ui::Bounds(12, 4, 12, 4));
    ScrollBox->SetParent(this);
    // The page view gets no alignment, because ApplyZoom sets its position and size from the zoom;
    // an aligned view would lose them.
    FPdfView = new TPdfView(this);
    FPdfView->SetName(QStringLiteral("FPdfView"));
    FPdfView->SetParent(ScrollBox);

    // The e-mail panel over everything.
    rectEmail = new ui::Rectangle(this);
    rectEmail->SetName(QStringLiteral("rectEmail"));
    rectEmail->SetAlign(ui::AlignLayout::Contents);
    rectEmail->SetFillColor(kEmailColor);
    rectEmail->SetStrokeKind(ui::BrushKind::None);
    rectEmail->SetHitTest(true);
    rectEmail->SetVisible(false);
    rectEmail->SetParent(this);
    ui::Layout* emailTitle = AddPdfBar(this, rectEmail, QStringLiteral("layEmailTitle"), ui::AlignLayout::Top, 40, 0);
    ui::Label* emailCaption = frames::AddLabel(this, emailTitle, QStringLiteral("lblEmailTitle"), ui::AlignLayout::Client, 18,
                                               kPdfTextColor, QStringLiteral("Send Email"));
    emailCaption->SetFontStyle(ui::FontBold);
    edtSendTo = AddPdfEmailEdit(this, rectEmail, QStringLiteral("SendTo"), QStringLiteral("Send To:"), 50);
    edtSendTo->SetKeyboardType(ui::VirtualKeyboardType::EmailAddress);
    edtSubject = AddPdfEmailEdit(this, rectEmail, QStringLiteral("Subject"), QStringLiteral("Subject:"), 100);
    memBody = new ui::Memo(this);
    memBody->SetName(QStringLiteral("memBody"));
    memBody->SetAlign(ui::AlignLayout::Top);
    // The tops 0, 50, 100, 150 and 360 order the title, the two address rows, the body and the
    // status caption. The body ends at 350, so the caption at 360 follows it.
    memBody->SetBounds(0, 150, 400, 200);
    memBody->SetMargins(ui::Bounds(12, 4, 12, 4));
    memBody->SetWordWrap(true);
    memBody->SetParent(rectEmail);
    ui::Layout* emailButtons = AddPdfBar(this, rectEmail, QStringLiteral("layEmailButtons"), ui::AlignLayout::Bottom, 48);
    btnEmailCancel = AddPdfButton(this, emailButtons, QStringLiteral("btnEmailCancel"), QStringLiteral("Cancel"),
                                  ui::AlignLayout::Left, 100);
    btnEmailCancel->SetFontColor(kPdfCrimson);
    btnEmailSend = AddPdfButton(this, emailButtons, QStringLiteral("btnEmailSend"), QStringLiteral("Send"), ui::AlignLayout::Right, 100);
    btnEmailSend->SetFontStyle(ui::FontBold);
    ui::Label* statusCaption = frames::AddLabel(this, rectEmail, QStringLiteral("lblStatus"), ui::AlignLayout::Top, 14,
                                                kPdfTextColor, QStringLiteral("Status"));
    statusCaption->SetBounds(0, 360, 400, 24);
    statusCaption->SetMargins(ui::Bounds(12, 4, 12, 0));
    memStatus = new ui::Memo(this);
    memStatus->SetName(QStringLiteral("memStatus"));
    memStatus->SetAlign(ui::AlignLayout::Client);
    memStatus->SetMargins(ui::Bounds(12, 0, 12, 4));
    memStatus->SetReadOnly(true);
    memStatus->SetWordWrap(true);
    memStatus->SetFontSize(12);
    memStatus->SetParent(rectEmail);
}

// ---- what Share and Send give away ------------------------------------------------------------------

// A copy of an open document written under the document's outgoing name into a folder
// of its own under the application's folder; the folder and the copy go with the
// object.
class TOutgoingPdfCopy {
public:
    // Raises EPdfError or rtl::EInOutError when the copy cannot be written.
    TOutgoingPdfCopy(const pdf::Document& pdf, const QString& documentName) {
        // A folder of its own for one copy lets the file carry the plain outgoing name without
        // meeting an earlier copy of the same name. QTemporaryDir replaces the X letters of the
        // template with characters that make the folder unique.
        const QString parent = rtl::PathCombine(GetAppDataFolder(), QStringLiteral("Outgoing"));
        rtl::ForceDirectories(parent);
        folder = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("XXXXXX")));
        if (!folder->isValid())
            throw rtl::EInOutError(QStringLiteral("The folder for the copy cannot be made in %1: %2").arg(parent, folder->errorString()));
        path = QDir(folder->path()).filePath(documentemail::OutgoingFileName(documentName));
        // If saving raises, the constructor fails, but the folder member is already complete and
        // its destructor removes the directory.
        pdf.SaveAs(path);
    }
    const QString& Path() const { return path; }

private:
    // Owns the directory on disk: destroying it deletes the folder with its content, so Path() is
    // usable just as long as this object lives.
    std::unique_ptr<QTemporaryDir> folder;
    QString path;
};

// ---- the pop-up -----------------------------------------------------------------------------------

TSubControllerPDF::TSubControllerPDF(TKOApplication& application)
    : TSubController(kSizeFactor, TOverlayTap::NotWired),
      dto(std::make_unique<TSubControllerPDFDocumentDTO>()),
      application(application),
      alive(std::make_shared<bool>(true)) {}

TSubControllerPDF::~TSubControllerPDF() {
    if (TSubViewFrmPDF* frame = PdfView()) memofocus::CancelDeferredFocus(frame->memBody);
    // The handler is taken off before the picker is closed. Otherwise closing would run
    // DatePickerClosed and could write a date into a document that is being given up.
    if (FDateTimePicker && FDateTimePicker->IsPickerOpened()) {
        FDateTimePicker->OnClosePicker = nullptr;
        FDateTimePicker->ClosePicker();
    }
    // A running job goes before the frame its log is in.
    send.reset();
    shareCopy.reset();
    // The view is told to forget the document while both still exist; its pointer would otherwise
    // outlast FPdf, which goes with the members after this body.
    if (TSubViewFrmPDF* frame = PdfView()) frame->FPdfView->SetDocument(nullptr);
}

TSubViewFrame* TSubControllerPDF::CreateView(ui::Component* owner) { return new TSubViewFrmPDF(owner); }

// Runs in two parts. The first finds and opens the PDF and looks the document up in the list, and
// a failure there ends in NotFound with a return. The second connects the controls and numbers the
// fields, and it relies on the index found by the first.
void TSubControllerPDF::FillView() {
    TSubViewFrmPDF& frame = *PdfView();
    background->Realign();
    frame.Realign();
    frame.laySignature->SetVisible(false);
    frame.rectEmail->SetVisible(false);
    TSignableDocument* document = dto->document;
    frame.lblTitle->SetText(document ? document->name : QString());
    PixelsPerInch = kDefaultPixelsPerInch;

    // An entry without pages is not opened: FPdf stays null, and the methods that draw or send
    // test for that.
    if (document && document->pages.Count() > 0) {
        QString path;
        if (!documentemail::DocumentFilePath(*document, path)) {
            NotFound();
            return;
        }
        if (!QFileInfo(path).isFile()) {
            // Not on this device yet: the file's documents come with its photos.
            NotFound(kFetchDocumentsFirst);
            return;
        }
        try {
            FPdf = pdf::Document::Open(path);
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("Document %1 cannot be opened: %2").arg(document->name, rtl::MessageOf(e)));
            NotFound();
            return;
        }
        frame.FPdfView->SetDocument(FPdf.get());
        frame.FPdfView->SetPageNumber(1);
        // The smaller factor shows the whole page. If the box allows 0.98 by width and 0.83 by
        // height, both values become 0.83; zoomInitial then stays as the lower limit of the wheel
        // zoom.
        Zoom = zoomInitial = std::min(FitWidthZoom(), FitHeightZoom());
    }

    // A fresh list is read for saving, apart from the document being edited. Done replaces the
    // entry at currentDocumentIndex, which is the first one whose name matches exactly.
    currentDocuments = documentlist::Read(application.CurrentFile());
    currentDocumentIndex = -1;
    if (currentDocuments && document) {
        for (int i = 0; i < currentDocuments->documents.Count() && currentDocumentIndex < 0; ++i) {
            const TSignableDocument* entry = currentDocuments->documents[i];
            if (entry && entry->name == document->name) currentDocumentIndex = i;
        }
    }
    // Without a place in the list there is nowhere to store the result, so the form goes to the
    // not-found state even if the PDF was opened. The index of -1 then keeps Done from writing.
    if (currentDocumentIndex == -1) {
        NotFound();
        return;
    }

    WireControls();
    ApplyZoom();
    ScrollToTopLeft();
    UpdateNavigation();
    // Has to come before the next line, which shows the strip according to the counts made here.
    NumberAnnotations();
    frame.laySignature->SetVisible(signatureCount > 0 || textCount > 0);

    // A child of the page view, so that the point of a tap in that view can serve as its position
    // unchanged.
    FDateTimePicker = new ui::DateEdit(&frame);
    FDateTimePicker->SetName(QStringLiteral("FDateTimePicker"));
    FDateTimePicker->SetVisible(false);
    FDateTimePicker->SetParent(frame.FPdfView);
    FDateTimePicker->OnChange = [this](rtl::TObject*) { DatePicked(FDateTimePicker->Date()); };
    FDateTimePicker->OnClosePicker = [this](rtl::TObject*) { DatePickerClosed(); };

    ResetEditingStrip();
    frame.layTextEditor->SetVisible(false);
}

void TSubControllerPDF::NotFound(const QString& advice) {
    TSubViewFrmPDF& frame = *PdfView();
    QString message = documentemail::kDocumentNotFound + (dto->document ? dto->document->name : QString());
    if (!advice.isEmpty()) message += QStringLiteral("\r\n") + advice;
    ui::Dialogs::ShowMessage(message);
    // Nothing is open: Done and Cancel both close without writing, and the buttons
    // that need a document are not offered.
    frame.btnDone->SetVisible(true);
    // These two are connected here as well because FillView returns after this method and does not
    // reach WireControls.
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    frame.btnSendEmail->SetVisible(false);
    frame.btnZoom->SetEnabled(false);
    frame.laySignature->SetVisible(false);
    UpdateNavigation();
}

// Called when the document has been found in the list, so the handlers can count on a filled form.
// The view's own events are connected after the first page was set, and loading therefore does not
// run PageChanged.
void TSubControllerPDF::WireControls() {
    TSubViewFrmPDF& frame = *PdfView();
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    TPdfView* pdfView = frame.FPdfView;
    // These handlers do no range checks of their own; SetPageNumber clamps what they ask for.
    frame.btnFirst->OnClick = [pdfView](rtl::TObject*) { pdfView->SetPageNumber(1); };
    frame.btnPrevious->OnClick = [pdfView](rtl::TObject*) { pdfView->SetPageNumber(pdfView->PageNumber() - 1); };
    frame.btnNext->OnClick = [pdfView](rtl::TObject*) { pdfView->SetPageNumber(pdfView->PageNumber() + 1); };
    frame.btnLast->OnClick = [pdfView](rtl::TObject*) { pdfView->SetPageNumber(pdfView->PageCount()); };
    // Control and the wheel zoom; the wheel alone scrolls.
    frame.ScrollBox->OnMouseWheel = [this](rtl::TObject*, ui::ShiftState shift, int delta, bool& handled) {
        // Ctrl has to be the one modifier held among these four. For Ctrl with Shift the handler
        // returns with `handled` unchanged and the event is left to the scroll box.
        if ((shift & (ui::ssShift | ui::ssAlt | ui::ssCtrl | ui::ssCommand)) != ui::ssCtrl) return;
        WheelZoom(delta);
        handled = true;
    };
    pdfView->OnPageChange = [this](rtl::TObject*) { PageChanged(); };
    pdfView->OnMouseUp = [this](rtl::TObject*, ui::MouseButton button, ui::ShiftState, float x, float y) {
        if (button == ui::MouseButton::Left) PdfViewTapped(x, y);
    };
    // A new size keeps the zoom factor and works out the centring again.
    frame.OnResize = [this](rtl::TObject*) { ApplyZoom(); };
    frame.btnShare->SetVisible(true);
    frame.btnShare->OnClick = [this](rtl::TObject*) { Share(); };
    frame.btnCommitSignature->OnClick = [this](rtl::TObject*) { CommitText(); };
    frame.btnCancelSignature->OnClick = [this](rtl::TObject*) { CancelText(); };
    frame.btnSendEmail->OnClick = [this](rtl::TObject*) { OpenEmailPanel(); };
    frame.btnEmailSend->OnClick = [this](rtl::TObject*) { SendEmail(); };
    // Closing the panel keeps nothing that was typed: OpenEmailPanel fills the fields anew the
    // next time.
    frame.btnEmailCancel->OnClick = [this](rtl::TObject*) { PdfView()->rectEmail->SetVisible(false); };
    frame.memBody->OnMouseDown = [this](rtl::TObject*, ui::MouseButton, ui::ShiftState, float, float) {
        memofocus::FocusControlDeferred(PdfView()->memBody);
    };
    frame.memTextEditor->OnChangeTracking = [this](rtl::TObject*) { TextEditorChanged(); };
    frame.btnZoom->OnClick = [this](rtl::TObject*) { ZoomButtonClick(); };
}

// Gives the fillable annotations one running number across the pages and rebuilds the item list in
// the same order, so annotationIndex is also the position in pdfAnnotationItems. With two fields
// and one other annotation on the first page and one field on the second, the numbers are 0, 1 and
// 2. ReplaceItem depends on this match.
void TSubControllerPDF::NumberAnnotations() {
    TSignableDocument* document = dto->document;
    signatureCount = 0;
    textCount = 0;
    if (!document) return;
    // Emptied before the test for an open PDF, so a document without one ends with an empty list
    // and not with old items.
    document->pdfAnnotationItems.Clear();
    if (!FPdf) return;
    int n = 0;
    for (int page = 0; page < FPdf->PageCount(); ++page) {
        // The loop variable is a copy; the changes reach the document through SetAnnotation below.
        for (pdf::Annotation annotation : FPdf->Annotations(page)) {
            const QString kind = FieldKind(annotation.Subtype);
            if (kind.isEmpty()) continue;
            std::unique_ptr<TJSONPDFAnnotation> json = ReadAnnotationJson(annotation.AuthorText, n);
            // Kind, number and page are taken from the PDF itself and replace whatever the stored
            // text said. Name, font and limits from that text are kept.
            json->annotationType = kind;
            json->annotationIndex = n;
            json->pageIndex = page;
            if (annotation.Subtype == pdf::AnnotationSubtype::Text) ++textCount;
            else ++signatureCount;
            // The text is taken first, because release() hands the object to the list and leaves
            // json null.
            annotation.AuthorText = json->ToJSONString();
            document->pdfAnnotationItems.Add(json.release());
            FPdf->SetAnnotation(page, annotation.Index, annotation);
            ++n;
        }
    }
}

int TSubControllerPDF::CurrentPageIndex() const { return PdfView()->FPdfView->PageNumber() - 1; }

// ---- navigation and zoom --------------------------------------------------------------------------

void TSubControllerPDF::UpdateNavigation() {
    // Enables the buttons from the page position: page 1 of 3 leaves First and Previous disabled,
    // and a single page disables all four.
    TSubViewFrmPDF& frame = *PdfView();
    TPdfView& pdfView = *frame.FPdfView;
    if (pdfView.Active()) {
        const int page = pdfView.PageNumber();
        const int count = pdfView.PageCount();
        frame.btnFirst->SetEnabled(page > 1);
        frame.btnPrevious->SetEnabled(page > 1);
        frame.btnNext->SetEnabled(page < count);
        frame.btnLast->SetEnabled(page < count);
        frame.lblPageNumber->SetText(QStringLiteral("%1 of %2").arg(page).arg(count));
    } else {
        for (TKelvaneButton* button : {frame.btnFirst, frame.btnPrevious, frame.btnNext, frame.btnLast}) button->SetEnabled(false);
        frame.lblPageNumber->SetText(QString());
    }
}

// Pages can differ in size, so the view is sized for the new page before the scroll position is
// reset.
void TSubControllerPDF::PageChanged() {
    UpdateNavigation();
    ApplyZoom();
    ScrollToTopLeft();
}

void TSubControllerPDF::ScrollToTopLeft() {
    ui::ScrollBox& box = *PdfView()->ScrollBox;
    // The content size has to be current before scrolling, since the page may just have been
    // resized. The large offset relies on the box stopping at its edge, which saves working out
    // the current position.
    box.UpdateContentSize();
    box.ScrollBy(100000, 100000);
}

// The factor at which the page is exactly as wide as the scroll box. The box is converted to
// points because page sizes are in points: 459 points of box for a page of 612 give 0.75. With no
// page the result is 1, which avoids dividing by zero.
double TSubControllerPDF::FitWidthZoom() const {
    const TPdfView& pdfView = *PdfView()->FPdfView;
    const double width = pdfView.PageWidth();
    return width > 0 ? ViewToPoints(PdfView()->ScrollBox->Width()) / width : 1;
}

double TSubControllerPDF::FitHeightZoom() const {
    const TPdfView& pdfView = *PdfView()->FPdfView;
    const double height = pdfView.PageHeight();
    return height > 0 ? ViewToPoints(PdfView()->ScrollBox->Height()) / height : 1;
}

// Turns the zoom factor into the bounds of the page view, from which Paint derives its scale. It
// has to be called after a change of Zoom, of the page or of the box size; changing Zoom alone
// shows nothing.
void TSubControllerPDF::ApplyZoom() {
    TSubViewFrmPDF& frame = *PdfView();
    TPdfView& pdfView = *frame.FPdfView;
    if (!pdfView.Active()) return;
    const float width = float(PointsToView(Zoom * pdfView.PageWidth()));
    const float height = float(PointsToView(Zoom * pdfView.PageHeight()));
    // Centred while smaller than the box.
    const float x = std::max(0.f, (frame.ScrollBox->Width() - width) / 2);
    // A page 400 high in a box of 600 starts at 100. A page of 800 would start at -100 and is held
    // at 0, so that its top can be reached by scrolling.
    const float y = std::max(0.f, (frame.ScrollBox->Height() - height) / 2);
    pdfView.SetBounds(x, y, width, height);
    frame.ScrollBox->UpdateContentSize();
    pdfView.Repaint();
}

// Switches between the two fits, and from another zoom goes first to the one that shows the whole
// page. With 0.98 for the width and 0.83 for the height, a zoom of 1.5 becomes 0.83, then 0.98,
// then 0.83 again.
void TSubControllerPDF::ZoomButtonClick() {
    if (!PdfView()->FPdfView->Active()) return;
    const double w = FitWidthZoom();
    const double h = FitHeightZoom();
    if (std::abs(Zoom - w) < kZoomTolerance) Zoom = h;
    else if (std::abs(Zoom - h) < kZoomTolerance) Zoom = w;
    else Zoom = std::min(h, w);
    ApplyZoom();
}

// The zoom follows the ratio of two successive finger distances: from 100 to 150 multiplies it by
// 1.5. The first and last calls of a gesture just record the distance, so a new gesture is not
// measured against the previous one. The test for 0 prevents a division by zero.
void TSubControllerPDF::PinchZoom(int distance, bool beginOrEnd) {
    if (!beginOrEnd && LastDistance != 0) {
        Zoom = Zoom * distance / LastDistance;
        ApplyZoom();
    }
    LastDistance = distance;
}

void TSubControllerPDF::WheelZoom(int wheelDelta) {
    // A delta of 120 multiplies the zoom by 120 / 500 + 1 = 1.24, and one of -120 by 0.76. The
    // result stays between the zoom at opening and four times that.
    Zoom = std::clamp(Zoom * (wheelDelta / 500.0 + 1), zoomInitial, 4 * zoomInitial);
    ApplyZoom();
}

// ---- filling --------------------------------------------------------------------------------------

void TSubControllerPDF::ResetEditingStrip() {
    // The common way back to the resting state, used by OK, by Cancel, after a date and once at
    // opening. It undoes what StartTextEntry hid, showed and disabled, so a change there needs its
    // counterpart here.
    TSubViewFrmPDF& frame = *PdfView();
    frame.lblSignature->SetText(kPrompt);
    frame.imgSignature->SetVisible(false);
    frame.layTextEditor->SetVisible(false);
    frame.btnCommitSignature->SetVisible(false);
    frame.btnCancelSignature->SetVisible(false);
    frame.FPdfView->SetEnabled(true);
    UpdateNavigation();
    for (TKelvaneButton* button : EntryWaiters()) button->SetEnabled(true);
}

// One list for both sides: StartTextEntry disables these buttons and ResetEditingStrip enables
// them, so neither can miss one.
std::array<TKelvaneButton*, 3> TSubControllerPDF::EntryWaiters() const {
    const TSubViewFrmPDF& frame = *PdfView();
    return {frame.btnDone, frame.btnSendEmail, frame.btnShare};
}

void TSubControllerPDF::PdfViewTapped(float x, float y) {
    TSubViewFrmPDF& frame = *PdfView();
    // The view is disabled while text is being entered. Ignoring taps then keeps the current
    // annotation from changing under the open editor.
    if (!FPdf || !frame.FPdfView->Enabled()) return;
    lastPDFClickPoint = ui::PointF(x, y);
    double px = 0, py = 0;
    // Annotation rectangles are in page coordinates, so the tap is converted before the
    // comparison. A tap that has no page position is dropped.
    if (!frame.FPdfView->DeviceToPage(std::round(x), std::round(y), px, py)) return;
    const int page = CurrentPageIndex();
    for (const pdf::Annotation& annotation : FPdf->Annotations(page)) {
        if (FieldKind(annotation.Subtype).isEmpty() || !annotation.Rectangle.Contains(px, py)) continue;
        // Index and page are kept for the moment of writing. The navigation buttons still work
        // during text entry, so the page shown at OK may not be the one that was tapped.
        currentAnnotationIndex = annotation.Index;
        currentAnnotationPage = page;
        // Uses the kind that NumberAnnotations wrote into the annotation. Signature and text
        // fields share the typed entry, whereas a checkmark is drawn at once without an editor.
        const QString kind = ReadAnnotationJson(annotation.AuthorText, 0)->annotationType.toLower();
        if (kind == QLatin1String("signature") || kind == QLatin1String("text")) {
            StartTextEntry(annotation);
        } else if (kind == QLatin1String("checkmark")) {
            StartCrossMark(annotation);
        } else if (kind == QLatin1String("date")) {
            if (annotation.Flags & pdf::afNoView) return;
            currentAnnotation = annotation;
            StartDateEntry();
        }
        // The first match ends the search, even if the field was already filled; an overlapping
        // annotation later in the order is not tried.
        return;
    }
}

void TSubControllerPDF::StartTextEntry(const pdf::Annotation& annotation) {
    // StoreFilled sets this flag on a filled field, so such a field does not open for typing
    // again.
    if (annotation.Flags & pdf::afNoView) return;
    // Has to be set before the editor gets its text, because TextEditorChanged reads the limits of
    // the field from here.
    currentAnnotation = annotation;
    TSubViewFrmPDF& frame = *PdfView();
    frame.imgSignature->SetVisible(false);
    frame.btnCommitSignature->SetVisible(true);
    frame.btnCancelSignature->SetVisible(true);
    frame.layTextEditor->SetVisible(true);
    frame.lblSignature->SetText(kEnterText);
    frame.FPdfView->SetEnabled(false);
    // What Done saves and what Send Email and Share send is the document without the
    // text being typed: they wait for OK or Cancel.
    for (TKelvaneButton* button : EntryWaiters()) button->SetEnabled(false);
    UpdateNavigation();
    const std::unique_ptr<TJSONPDFAnnotation> json = ReadAnnotationJson(annotation.AuthorText, 0);
    // The entry starts with this field's own text (none for an empty field), never with
    // what was typed for another field: typing on would put both into the document.
    frame.memTextEditor->SetText(json->text);
    // A limit of 0 is shown as unlimited, in line with TextEditorChanged, which enforces limits
    // above 0.
    QStringList feedback;
    feedback << (json->textMaxCharactersPerLine != 0
                     ? rtl::Format(QStringLiteral("Characters per line: %d"), {json->textMaxCharactersPerLine})
                     : rtl::Format(QStringLiteral("Characters per line: %s"), {QStringLiteral("unlimited")}));
    feedback << (json->textMaxLines != 0 ? rtl::Format(QStringLiteral("Text lines: %d"), {json->textMaxLines})
                                         : rtl::Format(QStringLiteral("Text lines: %s"), {QStringLiteral("unlimited")}));
    frame.memTextFeedback->SetLines(feedback);
}

// Holds the text to the limits of the current field on a change and writes the lines back when
// something had to be cut. Without trimmingText that write could call this method again from
// inside itself.
void TSubControllerPDF::TextEditorChanged() {
    if (trimmingText || currentAnnotationIndex < 0) return;
    ui::Memo& memo = *PdfView()->memTextEditor;
    const std::unique_ptr<TJSONPDFAnnotation> json = ReadAnnotationJson(currentAnnotation.AuthorText, 0);
    QStringList lines = memo.Lines();
    bool cut = false;
    if (json->textMaxLines > 0 && lines.size() > json->textMaxLines) {
        lines.removeLast();
        cut = true;
    }
    if (json->textMaxCharactersPerLine > 0) {
        for (QString& line : lines) {
            // Surplus characters are dropped and not moved to the next line: with a limit of 10, a
            // line of 12 characters keeps its first 10.
            if (line.size() <= json->textMaxCharactersPerLine) continue;
            line.truncate(json->textMaxCharactersPerLine);
            cut = true;
        }
    }
    if (!cut) return;
    // Read before the lines are replaced, because replacing them may move the caret away from
    // where the user is typing.
    ui::CaretPosition caret = memo.CaretPosition();
    // A removed line leaves the caret at the end of the last one kept.
    if (caret.line >= lines.size()) caret = {int(lines.size()) - 1, 1 << 30};
    trimmingText = true;
    memo.SetLines(lines);
    trimmingText = false;
    // The line is clamped before the column, since the column's limit is the length of that line.
    // The very large column set for a removed line becomes the end of the last line here.
    caret.line = std::clamp(caret.line, 0, std::max(0, int(lines.size()) - 1));
    caret.pos = std::clamp(caret.pos, 0, lines.isEmpty() ? 0 : int(lines[caret.line].size()));
    memo.SetCaretPosition(caret);
}

// Draws the typed lines into the PDF as page content and then marks the field as filled. When a
// character cannot be drawn, the method returns with the editor still open and the document
// unchanged.
void TSubControllerPDF::CommitText() {
    TSubViewFrmPDF& frame = *PdfView();
    if (!FPdf || currentAnnotationIndex < 0) return;
    const QStringList lines = frame.memTextEditor->Lines();
    // The standard fonts draw what they lack as "?": the user changes the text first,
    // and nothing is drawn until then.
    const QString undrawable = pdf::UndrawableCharacters(lines.join(QString()));
    if (!undrawable.isEmpty()) {
        ui::Dialogs::ShowMessage(UndrawableMessage(undrawable));
        return;
    }
    std::unique_ptr<TJSONPDFAnnotation> json = ReadAnnotationJson(currentAnnotation.AuthorText, 0);
    json->text = frame.memTextEditor->GetText();
    // A field that names no font or size is drawn in helvetica at 10.
    const QString font = json->textFont.isEmpty() ? QStringLiteral("helvetica") : json->textFont;
    const double size = json->textFontSize == 0 ? 10 : json->textFontSize;
    const pdf::PageRect& r = currentAnnotation.Rectangle;
    // Page coordinates grow upward, so successive lines go down from the top edge by the font
    // size. With a top of 700 and size 10 the lines are drawn at 690, 680 and 670.
    for (int i = 0; i < lines.size(); ++i)
        FPdf->AddText(currentAnnotationPage, lines[i], font, size, r.Left, r.Top - (i + 1) * size, 0xFF000000, 0, json->name);
    json->linkedImageIndex = 1;
    StoreFilled(*json);
    ResetEditingStrip();
}

void TSubControllerPDF::CancelText() { ResetEditingStrip(); }

// Builds the list of characters for the message, separated by spaces. Converting to UCS-4 keeps a
// character outside the basic plane in one piece instead of showing its two surrogates. A tab
// appears as U+0009.
QString TSubControllerPDF::UndrawableMessage(const QString& characters) {
    QStringList shown;
    for (const char32_t c : characters.toUcs4()) {
        // A control character (a tab) has no look of its own: its code is shown.
        shown << (QChar::isPrint(c) ? QString::fromUcs4(&c, 1)
                                    : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
    }
    return rtl::Format(kUndrawableText, {shown.join(QLatin1Char(' '))});
}

QImage TSubControllerPDF::CrossBitmap(double width, double height) {
    // Drawn at several pixels per point with a stroke of whole points, so the cross reads
    // as solid black at any zoom (a one-pixel line at one pixel per point shows grey).
    // A field of more than kCrossMaxPixels / kCrossPixelsPerPoint points gets fewer
    // pixels per point: its cross is large enough without them.
    const double scale = std::max(1.0, std::min(kCrossPixelsPerPoint, kCrossMaxPixels / std::max(width, height)));
    // At least one pixel, since an image without width or height could not be painted on.
    const int w = std::max(1, int(std::lround(width * scale)));
    const int h = std::max(1, int(std::lround(height * scale)));
    QImage bitmap(w, h, QImage::Format_ARGB32_Premultiplied);
    // What is printed on the page inside the field stays visible around the cross.
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, kCrossStrokeWidth * scale, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre(w / 2.0, h / 2.0);
    // The arms are an eighth of width plus height: in a bitmap of 80 by 80, r is 20, so the cross
    // spans half the diameter of the circle that fits the field. For unequal sides the mean of
    // both decides, and the strokes keep their 45 degrees.
    const double r = (w + h) / 8.0;
    const auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return centre + QPointF(r * std::sin(a), r * std::cos(a));
    };
    // The angles of a stroke are 180 degrees apart, so both strokes pass through the centre. For r
    // = 20, at(-45) lies about 14 left of the centre and 14 below it, and at(135) 14 right and 14
    // above.
    painter.drawLine(at(-45), at(135));
    painter.drawLine(at(45), at(-135));
    // Painting has to be finished before the image is handed to the caller.
    painter.end();
    return bitmap;
}

// Fills a checkmark field in one step: picture, link to it, stored annotation. It works with the
// page and index that PdfViewTapped recorded.
void TSubControllerPDF::StartCrossMark(const pdf::Annotation& annotation) {
    const int page = currentAnnotationPage;
    std::unique_ptr<TJSONPDFAnnotation> json = ReadAnnotationJson(annotation.AuthorText, 0);
    // A field counts as crossed when it has the flag and its link points to an image on the page.
    // With the flag but no such image, the cross is drawn again.
    if ((annotation.Flags & pdf::afNoView) && json->linkedImageIndex >= 0 && json->linkedImageIndex < FPdf->ImageCount(page)) return;
    const pdf::PageRect& r = annotation.Rectangle;
    // An empty rectangle has no room for a cross, and CrossBitmap divides by the larger side.
    if (r.Width() <= 0 || r.Height() <= 0) return;
    FPdf->AddPicture(page, CrossBitmap(r.Width(), r.Height()), r.Left, r.Bottom, r.Width(), r.Height());
    // The picture just added is the last one, so its index is the count less one: with three
    // bitmaps on the page it is 2.
    json->linkedImageIndex = FPdf->BitmapCount(page) - 1;
    json->isCheckmarked = true;
    // StoreFilled writes currentAnnotation, not the parameter, so the tapped annotation has to be
    // put there first.
    currentAnnotation = annotation;
    StoreFilled(*json);
}

void TSubControllerPDF::StartDateEntry() {
    if (!FDateTimePicker) return;
    hasDate = false;
    // Uses the point of the last tap in the coordinates of the page view, which is the picker's
    // parent.
    FDateTimePicker->SetBounds(lastPDFClickPoint.x, lastPDFClickPoint.y, 1, 1);
    FDateTimePicker->SetDate(rtl::Date());
    FDateTimePicker->SetVisible(true);
    FDateTimePicker->OpenPicker();
}

void TSubControllerPDF::DatePicked(rtl::TDateTime date) {
    hasDate = true;
    selectedDate = date;
}

void TSubControllerPDF::DatePickerClosed() {
    if (FDateTimePicker) FDateTimePicker->SetVisible(false);
    // hasDate tells a chosen date from a picker that was closed without one. It is reset at once,
    // so a second close event does not write the date again.
    if (!hasDate || !FPdf || currentAnnotationIndex < 0) return;
    hasDate = false;
    std::unique_ptr<TJSONPDFAnnotation> json = ReadAnnotationJson(currentAnnotation.AuthorText, 0);
    json->text = rtl::DateToStr(selectedDate);
    const QString font = json->textFont.isEmpty() ? QStringLiteral("helvetica") : json->textFont;
    const double size = json->textFontSize == 0 ? 10 : json->textFontSize;
    const pdf::PageRect& r = currentAnnotation.Rectangle;
    // The date is centred on the middle of the field and not placed at its top: for a top of 700,
    // a bottom of 680 and size 10 the position is 690 - 5 = 685.
    FPdf->AddText(currentAnnotationPage, json->text, font, size, r.Left, (r.Top + r.Bottom) / 2 - size / 2, 0xFF000000, 0,
                  json->name);
    json->linkedImageIndex = 1;
    StoreFilled(*json);
    ResetEditingStrip();
}

// The last step of the fills, after the content has been drawn. The annotation goes back into the
// PDF with its new text and the filled flag, the cached picture is dropped so the drawing appears,
// and the item list receives the same data. currentAnnotation, its index and its page must all
// belong to the filled field.
void TSubControllerPDF::StoreFilled(TJSONPDFAnnotation& json) {
    currentAnnotation.AuthorText = json.ToJSONString();
    currentAnnotation.Flags |= pdf::afNoView;
    FPdf->SetAnnotation(currentAnnotationPage, currentAnnotationIndex, currentAnnotation);
    PdfView()->FPdfView->ReloadPage();
    ReplaceItem(json);
}

void TSubControllerPDF::ReplaceItem(const TJSONPDFAnnotation& json) {
    TSignableDocument* document = dto->document;
    if (!document) return;
    // The number given by NumberAnnotations is the position in the list. The range test leaves the
    // list alone when they do not fit, and the list gets a copy because the caller keeps its own
    // object.
    const int index = json.annotationIndex;
    if (index >= 0 && index < document->pdfAnnotationItems.Count())
        document->pdfAnnotationItems.SetItem(index, CopyAnnotationJson(json).release());
}

// ---- closing --------------------------------------------------------------------------------------

void TSubControllerPDF::Done() {
    TSubViewFrmPDF& frame = *PdfView();
    // Comes before the saving so that a second press cannot start it again; the failure path below
    // has to undo it.
    DisableForClosing({frame.btnDone});
    TSignableDocument* document = dto->document;
    TIBF_File* file = application.CurrentFile();
    // If the PDF, the document or its place in the list is missing, nothing is written and the
    // pop-up just closes, which is how Done behaves after NotFound.
    if (FPdf && document && currentDocuments && currentDocumentIndex >= 0 && currentDocumentIndex < currentDocuments->documents.Count()) {
        try {
            // The PDF goes first, over the file it was opened from. The list is changed after that
            // has worked, so it does not report fills that the file on disk lacks.
            FPdf->SaveAs(FPdf->FileName());
        } catch (const std::exception& e) {
            // The file and the list stay as they were; the fills stay open for another try.
            LogMessage(ltExcept, QStringLiteral("Document %1 could not be saved: %2").arg(document->name, rtl::MessageOf(e)));
            ui::Dialogs::ShowMessage(kSaveFailed + rtl::MessageOf(e));
            background->SetEnabled(true);
            frame.btnDone->SetEnabled(true);
            return;
        }
        document->isPDFAnnotationsProcessed = true;
        document->pdfDocumentAnnotationCount = document->pdfAnnotationItems.Count();
        // The list gets its own copy, because the edited document has another owner and would
        // otherwise be freed by both.
        currentDocuments->documents.SetItem(currentDocumentIndex, documentlist::Copy(*document).release());
        if (file) {
            file->SetSignableDocuments(json::ObjectToJsonString(currentDocuments.get()));
            // Stamped here, as leaving the overview stamps a change: after this save
            // that leave finds nothing changed.
            application.UpdateHash(file, false, true);
            application.SaveAnchor();
        }
    }
    Close();
}

// Fills that were not saved are in the open PDF and in the document copy, and they go with those;
// the file on disk and the list of the project are not touched.
void TSubControllerPDF::Cancel() {
    DisableForClosing({PdfView()->btnDone});
    Close();
}

// ---- share and e-mail -----------------------------------------------------------------------------

std::unique_ptr<TOutgoingPdfCopy> TSubControllerPDF::WriteOutgoingCopy() {
    // The copy is written from the open document and so contains fills that Done has not saved
    // yet. On failure the user has already been told when null is returned, so the callers simply
    // stop.
    const QString name = dto->document ? dto->document->name : QString();
    try {
        return std::make_unique<TOutgoingPdfCopy>(*FPdf, name);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("A copy of document %1 could not be written: %2").arg(name, rtl::MessageOf(e)));
        ui::Dialogs::ShowMessage(kCopyFailed + rtl::MessageOf(e));
        return nullptr;
    }
}

void TSubControllerPDF::Share() {
    if (!FPdf || sharing) return;
    std::unique_ptr<TOutgoingPdfCopy> copy = WriteOutgoingCopy();
    if (!copy) return;
    TSubViewFrmPDF& frame = *PdfView();
    sharing = true;
    // Kept as a member because the sheet works with the file after this method has returned; it is
    // released when the result arrives or the pop-up goes.
    shareCopy = std::move(copy);
    SetPartsEnabled(false);
    const ui::RectF r = frame.AbsoluteRect();
    // The result can arrive after the pop-up was freed. The weak pointer has expired by then, and
    // the callback tests it before touching a member.
    std::weak_ptr<bool> living = alive;
    device::ShareSheet().ShareFile(shareCopy->Path(), QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top),
                                   [this, living](const device::ShareResult& result) {
                                       if (living.expired()) return;
                                       if (result.outcome == device::ShareOutcome::Failed)
                                           LogMessage(ltInfo, QStringLiteral("Share failed: %1").arg(result.message));
                                       sharing = false;
                                       shareCopy.reset();
                                       if (PdfView()) SetPartsEnabled(true);
                                   });
}

void TSubControllerPDF::SetPartsEnabled(bool enabled) {
    // The parts of the frame, not the frame and the overlay: a disabled control is
    // drawn see-through, so the screen below would show through the pop-up, and a tap
    // on a disabled overlay would reach that screen. Parts disabled before stay so.
    if (!enabled) {
        disabledParts.clear();
        for (ui::Control* part : PdfView()->Controls()) {
            // A part that was already disabled is not recorded, so enabling later leaves it
            // disabled. Of three parts with one disabled, two are recorded and two come back.
            if (!part->Enabled()) continue;
            part->SetEnabled(false);
            disabledParts.push_back(part);
        }
        return;
    }
    for (ui::Control* part : disabledParts) part->SetEnabled(true);
    disabledParts.clear();
}

// Fills the panel anew at each opening, replacing what was typed before. The body comes from the
// template for this document, then from the default template, and if neither exists from five
// built-in lines that the configuration can override.
void TSubControllerPDF::OpenEmailPanel() {
    TSubViewFrmPDF& frame = *PdfView();
    frame.rectEmail->SetVisible(true);
    frame.btnEmailSend->SetEnabled(true);
    frame.btnEmailCancel->SetEnabled(true);
    const QString name = dto->document ? dto->document->name : QString();
    TIBF_File* file = application.CurrentFile();

    const GlobalProperty* template_ = nullptr;
    // Declared outside the block below because template_ points into this object and is still read
    // when the body is filled.
    std::unique_ptr<GlobalProperties> properties;
    if (file) {
        try {
            properties = GlobalProperties::CreateFromString(file->GlobalScriptProperties().ValueOrDefault(QString()));
        } catch (const std::exception& e) {
            // Unreadable properties are logged and treated like missing ones, so the panel still
            // opens with the built-in text.
            LogMessage(ltExcept, QStringLiteral("Global script properties cannot be read: %1").arg(rtl::MessageOf(e)));
        }
    }
    if (properties) {
        // The name of the document is part of the key: for a document named Report the template is
        // emailTemplate_Report.
        template_ = properties->FindGlobalProperty(QStringLiteral("emailTemplate_") + name);
        if (!template_) template_ = properties->FindGlobalProperty(QStringLiteral("emailTemplate_default"));
    }
    const TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
    if (template_) {
        frame.memBody->SetText(template_->value);
    } else {
        QStringList lines{QStringLiteral("Dear ") + (client ? client->Company() : QString()) + QStringLiteral(","), QString(),
                          QStringLiteral("Please see the attached report."), QString(), QString()};
        if (const TKOFileState* state = file ? GetFileState(file) : nullptr) {
            std::unique_ptr<JSONDynamicUIConfiguration> configuration;
            try {
                configuration = JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault(QString()));
            } catch (const std::exception& e) {
                LogMessage(ltExcept, QStringLiteral("Dynamic UI configuration cannot be read: %1").arg(rtl::MessageOf(e)));
            }
            if (configuration) {
                const QString* replacements[] = {&configuration->SingleEmailBody_Line_1_Text, &configuration->SingleEmailBody_Line_2_Text,
                                                 &configuration->SingleEmailBody_Line_3_Text, &configuration->SingleEmailBody_Line_4_Text,
                                                 &configuration->SingleEmailBody_Line_5_Text};
                // An empty setting keeps the built-in line. If just the third text is set, the
                // greeting stays and the third line is replaced. The array and the built-in lines
                // both have five entries, which this loop relies on.
                for (int i = 0; i < 5; ++i)
                    if (!replacements[i]->isEmpty()) lines[i] = *replacements[i];
            }
        }
        frame.memBody->SetLines(lines);
    }
    frame.edtSendTo->SetText(client ? client->EmailPrimary() : QString());
    frame.edtSubject->SetText(name);
    frame.memStatus->SetText(QString());
}

// Starts one job at a time with a fresh copy of the document. The panel and its text stay as they
// are when the copy cannot be written or Send refuses.
void TSubControllerPDF::SendEmail() {
    TSubViewFrmPDF& frame = *PdfView();
    if (send && send->IsRunning()) return;
    TSignableDocument* document = dto->document;
    if (!document) return;
    if (!FPdf) {
        ui::Dialogs::ShowMessage(documentemail::kDocumentNotFound + document->name);
        return;
    }
    // The message carries the copy's bytes once Send returns: the copy goes then.
    const std::unique_ptr<TOutgoingPdfCopy> copy = WriteOutgoingCopy();
    if (!copy) return;
    // The sender is made at the first use and kept for later messages, so its OnDone is connected
    // once.
    if (!send) {
        send = std::make_unique<documentemail::TDocumentEmailSend>(application, *frame.memStatus, emailConnection);
        // The end of the job hides the panel and leaves the pop-up open, whatever the result. Both
        // buttons are enabled again because the same panel serves the next message.
        send->OnDone = [this](bool) {
            TSubViewFrmPDF& shown = *PdfView();
            shown.rectEmail->SetVisible(false);
            shown.btnEmailSend->SetEnabled(true);
            shown.btnEmailCancel->SetEnabled(true);
        };
    }
    if (!send->Send(frame.edtSendTo->GetText(), frame.edtSubject->GetText(), frame.memBody->GetText(),
                    {{document->name, copy->Path()}}))
        return;
    // Reached when the job has started; OnDone enables the buttons again.
    frame.btnEmailSend->SetEnabled(false);
    frame.btnEmailCancel->SetEnabled(false);
}

// ---- as the project overview and the documents screen open it -------------------------------------

TPdfDocumentCasePopup::~TPdfDocumentCasePopup() { popup.reset(); }

// Finds the requested document, gives the controller a copy of it and passes the closing on. The
// controller holds a plain pointer to that copy, so the popup has to be freed before the document,
// as the destructor does.
void TPdfDocumentCasePopup::Present(ui::Control* host) {
    std::unique_ptr<TSignableDocuments> documents = documentlist::Read(request.file);
    const TSignableDocument* found = nullptr;
    if (documents) {
        // An exact match anywhere in the list wins over one that differs in case: with Report and
        // report in the list, a request for report finds the second.
        for (const TSignableDocument* entry : documents->documents)
            if (entry && !found && entry->name == request.documentName) found = entry;
        for (const TSignableDocument* entry : documents->documents)
            if (entry && !found && entry->name.compare(request.documentName, Qt::CaseInsensitive) == 0) found = entry;
    }
    // Working on a copy keeps the entry read here unchanged by the fills. The copy has the list's
    // spelling of the name, which the exact comparison in FillView needs after a match that
    // ignored case.
    document = found ? documentlist::Copy(*found) : std::make_unique<TSignableDocument>();
    // The blank document carries the requested name so that the not-found message can show it.
    if (!found) document->name = request.documentName;
    popup = std::make_unique<TSubControllerPDF>(application);
    // Set before Present, because filling the view reads the document from here.
    popup->dto->document = document.get();
    popup->dto->isNewDocument = request.isNewDocument;
    popup->SetOnClose([this](rtl::TObject*) {
        if (OnClose) OnClose(this);
    });
    popup->Present(host);
}
