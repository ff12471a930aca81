#pragma once
// The PDF document pop-up: one PDF document of the open file's signable documents,
// paged and zoomed, with its fillable fields filled in and the result saved over its
// file, shared, or e-mailed through the server.
//
// Fillable fields are the document's text-note, square and circle annotations; each
// carries its field description (TJSONPDFAnnotation as JSON) in its author text. On
// opening the fields are numbered across the pages and their descriptions completed and
// written back; the document's pdfAnnotationItems lists them. A tap on a field fills it:
// text and signature fields take typed lines (drawn into the page in a standard font),
// check-mark fields a cross (a transparent picture); the filled annotation is hidden
// (NoView) so the drawn content shows in its place.
//
// Every fill changes only the open document in memory. Done writes the whole document
// to a temporary file and renames it over the document's file in one step (a failure
// shows a message and leaves the file and the file's document list as they were), then
// stores the document, marked processed, in the file's list, stamps the file as changed
// (its modification date and the current stage's history) and saves. Cancel writes
// nothing. While a text entry is open, Done, Send Email and Share wait for its OK or
// Cancel.
// Share and the e-mail panel send what the pop-up shows: a copy of the open document
// with every fill made so far, written under the document's name ("<name>.pdf", made
// safe as a file name) into a folder of its own, offered through the share sheet or
// attached to the message sent through the server (DocumentEmail.h), and removed
// afterwards. The document's own file still changes only by Done. While the share
// sheet is open the pop-up's parts take no input.
//
// Main thread only.

#include "screens/case/CasePopups.h"
#include "screens/documents/DocumentEmail.h"
#include "screens/frames/SubController.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/rtl/DateTime.h"

#include <QImage>
#include <QRect>
#include <array>
#include <memory>
#include <vector>

class TJSONPDFAnnotation;
class TKelvaneButton;
class TKOApplication;
class TSignableDocument;
class TSignableDocuments;
class TOutgoingPdfCopy;
namespace ui {
class DateEdit;
class Edit;
class Label;
class Layout;
class Memo;
class ScrollBox;
}  // namespace ui

// Shows one page of an open PDF document scaled to the control's size. Pages are
// numbered from 1 here, as the navigation shows them. Only the part of the page that the
// scroll box around it shows is rendered; the rendering is kept until the page, the size
// or the document changes (ReloadPage).
class TPdfView : public ui::Control {
public:
    explicit TPdfView(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TPdfView"); }

    // The document shown (not owned); null deactivates the view.
    void SetDocument(pdf::Document* document);
    pdf::Document* Document() const { return FDocument; }
    bool Active() const { return FDocument != nullptr; }
    int PageNumber() const { return FPageNumber; }
    // Shows page `number` (kept within the document); fires OnPageChange when it changed.
    void SetPageNumber(int number);
    int PageCount() const;
    // The page as shown, in points.
    double PageWidth() const;
    double PageHeight() const;
    // The page point under the view point (x, y); false outside the page.
    bool DeviceToPage(double x, double y, double& pageX, double& pageY) const;
    // Renders the page again from the changed document.
    void ReloadPage();
    // The last rendering and the part of the view it covers (tests).
    const QImage& Rendered() const { return FRendered; }

    ui::TNotifyEvent OnPageChange;

protected:
    void Paint(ui::Canvas& canvas) override;

private:
    // The part of the page rendered at `scale` pixels per page point that the view's
    // scroll box shows, in those pixels; `density` is the pixels per view point.
    QRect VisiblePixels(double scale, double density) const;

    pdf::Document* FDocument = nullptr;
    int FPageNumber = 1;
    QImage FRendered;
    QRect FRenderedArea;
    double FRenderedScale = 0;
    int FRenderedPage = 0;
};

// The input of the pop-up.
class TSubControllerPDFDocumentDTO : public rtl::TObject {
public:
    // The document to show; the opener's.
    TSignableDocument* document = nullptr;
    bool isUnique = false;
    bool isNewDocument = false;
    bool isCopy = false;
    bool isOverwrite = false;
};

class TSubViewFrmPDF : public TSubViewFrame {
public:
    static constexpr ui::TAlphaColor kBackgroundColor = 0xFFFFFABD;
    static constexpr ui::TAlphaColor kEmailColor = 0xFFEEEEEE;

    explicit TSubViewFrmPDF(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmPDF"); }

    ui::Layout* layTop = nullptr;
    ui::Label* lblTitle = nullptr;
    ui::Layout* layNavigation = nullptr;
    TKelvaneButton* btnFirst = nullptr;
    TKelvaneButton* btnPrevious = nullptr;
    ui::Label* lblPageNumber = nullptr;
    TKelvaneButton* btnNext = nullptr;
    TKelvaneButton* btnLast = nullptr;
    TKelvaneButton* btnZoom = nullptr;
    ui::ScrollBox* ScrollBox = nullptr;
    TPdfView* FPdfView = nullptr;
    ui::Layout* layCompleteSignature = nullptr;
    ui::Layout* laySignature = nullptr;
    ui::Label* lblSignature = nullptr;
    ui::Layout* laySignatureButtons = nullptr;
    TKelvaneButton* btnCancelSignature = nullptr;
    TKelvaneButton* btnCommitSignature = nullptr;
    ui::Control* imgSignature = nullptr;
    ui::Layout* layTextEditor = nullptr;
    ui::Memo* memTextEditor = nullptr;
    ui::Memo* memTextFeedback = nullptr;
    ui::Layout* layBottom = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnSendEmail = nullptr;
    TKelvaneButton* btnShare = nullptr;
    TKelvaneButton* btnDone = nullptr;
    ui::Rectangle* rectEmail = nullptr;
    ui::Edit* edtSendTo = nullptr;
    ui::Edit* edtSubject = nullptr;
    ui::Memo* memBody = nullptr;
    ui::Memo* memStatus = nullptr;
    TKelvaneButton* btnEmailSend = nullptr;
    TKelvaneButton* btnEmailCancel = nullptr;
};

class TSubControllerPDF : public TSubController {
public:
    static constexpr double kDefaultPixelsPerInch = 96;
    static inline const QString kPrompt = QStringLiteral("Click on a signature field in the document to sign it.");
    static inline const QString kEnterText = QStringLiteral("Please enter the text");
    // The second line of "Document not found in file: " when the document's file is
    // not on the device.
    static inline const QString kFetchDocumentsFirst =
        QStringLiteral("Fetch the file's documents first (Get Photos and Documents).");
    static inline const QString kSaveFailed = QStringLiteral("The document could not be saved: ");
    // Share or Send when the copy of the document cannot be written.
    static inline const QString kCopyFailed = QStringLiteral("A copy of the document could not be written: ");
    // OK with characters the document's fonts cannot draw: the message names them.
    static inline const QString kUndrawableText =
        QStringLiteral("The document's font cannot draw these characters: %s\r\nPlease change the text and tap OK again.");
    // The cross of a check-mark field: its stroke in points and its pixels per point.
    static constexpr double kCrossStrokeWidth = 2;
    static constexpr double kCrossPixelsPerPoint = 4;
    static constexpr double kCrossMaxPixels = 1024;

    explicit TSubControllerPDF(TKOApplication& application);
    ~TSubControllerPDF() override;

    void Done() override;
    void Cancel() override;

    // Zoom: the fit toggle, a pinch step (distance of the gesture event; begin and end
    // reset it) and a control-wheel step.
    void ZoomButtonClick();
    void PinchZoom(int distance, bool beginOrEnd);
    void WheelZoom(int wheelDelta);
    void ApplyZoom();
    // Fit-width and fit-height zooms of the shown page.
    double FitWidthZoom() const;
    double FitHeightZoom() const;

    // A tap on the page at view point (x, y).
    void PdfViewTapped(float x, float y);
    // OK and Cancel of the text entry.
    void CommitText();
    void CancelText();
    // The date fill of a "date" field (the picker anchored at the last tap).
    void StartDateEntry();
    void DatePicked(rtl::TDateTime date);
    void DatePickerClosed();

    void Share();
    void OpenEmailPanel();
    void SendEmail();

    // The cross of a check-mark field of that size in page units, drawn at
    // kCrossPixelsPerPoint pixels per unit (fewer when the field is very large).
    static QImage CrossBitmap(double width, double height);
    // What OK shows when the typed text holds characters that cannot be drawn.
    static QString UndrawableMessage(const QString& characters);

    TSubViewFrmPDF* PdfView() const { return static_cast<TSubViewFrmPDF*>(view); }
    pdf::Document* Pdf() const { return FPdf.get(); }
    documentemail::TDocumentEmailSend* Sender() const { return send.get(); }

    std::unique_ptr<TSubControllerPDFDocumentDTO> dto;
    std::unique_ptr<TSignableDocuments> currentDocuments;
    int currentDocumentIndex = -1;
    int LastDistance = 0;
    double Zoom = 1;
    double PixelsPerInch = kDefaultPixelsPerInch;
    int signatureCount = 0;
    int textCount = 0;
    pdf::Annotation currentAnnotation;
    int currentAnnotationIndex = -1;
    // The page (from 0) of the field being filled: the field stays the one tapped when
    // the user pages on during the text entry.
    int currentAnnotationPage = 0;
    double zoomInitial = 1;
    ui::PointF lastPDFClickPoint;
    ui::DateEdit* FDateTimePicker = nullptr;
    bool hasDate = false;
    rtl::TDateTime selectedDate = 0;
    // What the e-mail job talks to (tests shorten its pauses here).
    documentemail::TDocumentEmailConnection emailConnection;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    // The document cannot be shown: says so (with the advice as a second line when
    // given) and leaves only Done and Cancel, both closing without writing.
    void NotFound(const QString& advice = QString());
    void WireControls();
    void NumberAnnotations();
    void ResetEditingStrip();
    // The buttons that wait while a text entry is open.
    std::array<TKelvaneButton*, 3> EntryWaiters() const;
    // Takes input from the pop-up while the share sheet is open, and gives it back.
    void SetPartsEnabled(bool enabled);
    void UpdateNavigation();
    void PageChanged();
    void ScrollToTopLeft();
    void StartTextEntry(const pdf::Annotation& annotation);
    void StartCrossMark(const pdf::Annotation& annotation);
    void TextEditorChanged();
    // The current page's annotation JSON stored back with NoView and the page re-read.
    void StoreFilled(TJSONPDFAnnotation& json);
    void ReplaceItem(const TJSONPDFAnnotation& json);
    // A copy of the open document as it stands, fills included; null (the reason shown)
    // when it cannot be written.
    std::unique_ptr<TOutgoingPdfCopy> WriteOutgoingCopy();
    double PointsToView(double value) const { return value * PixelsPerInch / 72; }
    double ViewToPoints(double value) const { return value * 72 / PixelsPerInch; }
    int CurrentPageIndex() const;

    TKOApplication& application;
    std::unique_ptr<pdf::Document> FPdf;
    std::unique_ptr<documentemail::TDocumentEmailSend> send;
    // The copy the share sheet has, until it completes.
    std::unique_ptr<TOutgoingPdfCopy> shareCopy;
    bool trimmingText = false;
    bool sharing = false;
    // The parts of the frame disabled while the share sheet is open.
    std::vector<ui::Control*> disabledParts;
    // Expires with the pop-up, so a late share completion touches nothing.
    std::shared_ptr<bool> alive;
};

// The pop-up as the documents screen and the project overview open it: the document of
// the request's name in the request's file (its own copy).
class TPdfDocumentCasePopup : public TCasePopup {
public:
    explicit TPdfDocumentCasePopup(TKOApplication& application) : application(application) {}
    ~TPdfDocumentCasePopup() override;
    void Present(ui::Control* host) override;
    TSubControllerPDF* Popup() const { return popup.get(); }

private:
    TKOApplication& application;
    std::unique_ptr<TSignableDocument> document;
    std::unique_ptr<TSubControllerPDF> popup;
};
