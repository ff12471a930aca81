/*
 * Builds the form for mailing several PDF documents of the open file and drives it from filling to
 * closing. FillView reads the document list, gives the PDF entries checked rows and creates the
 * sender; Send turns the checked rows into name and path pairs and starts the job. Row i of the
 * list box and entry i of rowDocuments are the same document, and those pointers lead into
 * currentDocuments, which has to stay unchanged while the list is shown. The sender reports back
 * through OnStageEnd and OnDone, and both close through CloseOnce, whose flag lets the first one
 * win.
 */
#include "screens/documents/MultipleEmailPopup.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "documents/SignableDocuments.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/documents/MemoFocus.h"
#include "screens/documents/SignableDocumentList.h"
#include "screens/frames/FrameParts.h"

#include <QFileInfo>

using namespace documentemail;

namespace {

constexpr ui::TAlphaColor kEmailTextColor = 0xFF333333;
constexpr ui::TAlphaColor kCrimson = 0xFFDC143C;

ui::Layout* AddEmailRow(ui::Component* owner, ui::Control* parent, const QString& name, float height) {
    auto* row = new ui::Layout(owner);
    row->SetName(name);
    row->SetAlign(ui::AlignLayout::Top);
    row->SetHeight(height);
    row->SetMargins(ui::Bounds(16, 4, 16, 4));
    row->SetParent(parent);
    return row;
}

// The label goes back through the reference parameter and the edit as the result. The row that
// holds both is not returned; a caller that needs it takes the edit's Parent().
ui::Edit* AddCaptionedEdit(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption,
                           ui::Label*& captionLabel) {
    ui::Layout* row = AddEmailRow(owner, parent, QStringLiteral("lay") + name, 40);
    captionLabel = frames::AddLabel(owner, row, QStringLiteral("lbl") + name, ui::AlignLayout::Left, 16, kEmailTextColor, caption);
    captionLabel->SetWidth(90);
    auto* edit = new ui::Edit(owner);
    edit->SetName(QStringLiteral("edt") + name);
    edit->SetAlign(ui::AlignLayout::Client);
    edit->SetParent(row);
    return edit;
}

}  // namespace

// ---- the frame ------------------------------------------------------------------------------------

TSubViewMultipleEmail::TSubViewMultipleEmail(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewMultipleEmail"));
    SetSize(600, 812);

    rectEmail = new ui::Rectangle(this);
    rectEmail->SetName(QStringLiteral("rectEmail"));
    rectEmail->SetAlign(ui::AlignLayout::Client);
    rectEmail->SetFillColor(0xFFEEEEEE);
    rectEmail->SetStrokeKind(ui::BrushKind::None);
    rectEmail->SetHitTest(true);
    rectEmail->SetParent(this);

    ui::Layout* top_ = AddEmailRow(this, rectEmail, QStringLiteral("layTitle"), 44);
    lblTitle = frames::AddLabel(this, top_, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 18, kEmailTextColor,
                                QStringLiteral("Send Multiple Documents"));
    lblTitle->SetFontStyle(ui::FontBold);

    edtSendTo = AddCaptionedEdit(this, rectEmail, QStringLiteral("SendTo"), QStringLiteral("Send To:"), lblSendTo);
    // The row, not the edit, is what has to be positioned among the Top-aligned controls further
    // down.
    ui::Control* sendTo = edtSendTo->Parent();
    edtSendTo->SetKeyboardType(ui::VirtualKeyboardType::EmailAddress);
    edtSubject = AddCaptionedEdit(this, rectEmail, QStringLiteral("Subject"), QStringLiteral("Subject:"), lblSubject);
    ui::Control* subject = edtSubject->Parent();

    memBody = new ui::Memo(this);
    memBody->SetName(QStringLiteral("memBody"));
    memBody->SetAlign(ui::AlignLayout::Top);
    memBody->SetHeight(150);
    memBody->SetMargins(ui::Bounds(16, 4, 16, 4));
    memBody->SetWordWrap(true);
    memBody->SetParent(rectEmail);

    ui::Layout* select = AddEmailRow(this, rectEmail, QStringLiteral("laySelectDocuments"), 32);
    lblSelectDocuments = frames::AddLabel(this, select, QStringLiteral("lblSelectDocuments"), ui::AlignLayout::Client, 14,
                                          kEmailTextColor, QStringLiteral("Select Documents to Send"));

    ui::Layout* bottom = new ui::Layout(this);
    bottom->SetName(QStringLiteral("layButtons"));
    bottom->SetAlign(ui::AlignLayout::Bottom);
    bottom->SetHeight(56);
    bottom->SetMargins(ui::Bounds(16, 4, 16, 8));
    bottom->SetParent(rectEmail);
    btnEmailCancel = frames::AddButton(this, bottom, QStringLiteral("btnEmailCancel"), ui::AlignLayout::Left,
                                       QStringLiteral("Cancel"), 16);
    btnEmailCancel->SetWidth(100);
    btnEmailCancel->SetFontColor(kCrimson);
    btnEmailSend = frames::AddButton(this, bottom, QStringLiteral("btnEmailSend"), ui::AlignLayout::Right,
                                     QStringLiteral("Send"), 16);
    btnEmailSend->SetWidth(100);
    btnEmailSend->SetFontStyle(ui::FontBold);

    memStatus = new ui::Memo(this);
    memStatus->SetName(QStringLiteral("memStatus"));
    memStatus->SetAlign(ui::AlignLayout::Bottom);
    memStatus->SetHeight(150);
    memStatus->SetMargins(ui::Bounds(16, 0, 16, 4));
    memStatus->SetReadOnly(true);
    memStatus->SetWordWrap(true);
    memStatus->SetFontSize(12);
    memStatus->SetParent(rectEmail);
    lblStatus = frames::AddLabel(this, rectEmail, QStringLiteral("lblStatus"), ui::AlignLayout::Bottom, 14, kEmailTextColor,
                                 QStringLiteral("Status"));
    lblStatus->SetHeight(24);
    lblStatus->SetMargins(ui::Bounds(16, 4, 16, 0));

    // The rows under the title in their order (a Top-aligned control's place follows
    // its position).
    float top = 0;
    // With the heights set above, the rows get the tops 0, 52, 100, 148 and 306: the title is 44
    // high, so the next row starts at 44 + 8 = 52. A new row belongs in this list at its place in
    // the order.
    for (ui::Control* row : std::initializer_list<ui::Control*>{top_, sendTo, subject, memBody, select}) {
        row->SetPosition(ui::PointF(0, top));
        top += row->Height() + 8;
    }

    lbDocuments = new ui::ListBox(this);
    lbDocuments->SetName(QStringLiteral("lbDocuments"));
    lbDocuments->SetAlign(ui::AlignLayout::Client);
    lbDocuments->SetMargins(ui::Bounds(16, 4, 16, 4));
    lbDocuments->SetItemHeight(48);
    lbDocuments->SetAlternatingRowBackground(true);
    lbDocuments->SetShowCheckboxes(true);
    lbDocuments->SetParent(rectEmail);
}

// ---- the pop-up -----------------------------------------------------------------------------------

TSubControllerMultipleEmail::TSubControllerMultipleEmail(TKOApplication& application, TDocumentEmailConnection connection)
    : TSubController(kSizeFactor, TOverlayTap::NotWired), application(application), connection(std::move(connection)) {}

// EmailView() is tested because the controller can be freed before a view was made.
TSubControllerMultipleEmail::~TSubControllerMultipleEmail() {
    if (TSubViewMultipleEmail* frame = EmailView()) memofocus::CancelDeferredFocus(frame->memBody);
    // A running job goes before the frame its log is in.
    send.reset();
}

// EmailView() casts the view to this type without a check, so nothing else may be created here.
TSubViewFrame* TSubControllerMultipleEmail::CreateView(ui::Component* owner) { return new TSubViewMultipleEmail(owner); }

void TSubControllerMultipleEmail::FillView() {
    TSubViewMultipleEmail& frame = *EmailView();
    // A press beside the form takes the focus away from its edits instead of closing the pop-up;
    // the constructor asks the base class not to wire that tap.
    background->OnClick = [this](rtl::TObject*) {
        TSubViewMultipleEmail* emailView = EmailView();
        memofocus::ClearControlFocus({emailView->memBody, emailView->edtSendTo, emailView->edtSubject});
    };
    frame.rectEmail->SetVisible(true);

    TIBF_File* file = application.CurrentFile();
    currentDocuments = documentlist::Read(file);
    // An empty list stands in for a missing one, so the loop below needs no null test and the form
    // opens without rows.
    if (!currentDocuments) currentDocuments = std::make_unique<TSignableDocuments>();

    ui::ListBox& list = *frame.lbDocuments;
    list.BeginUpdate();
    for (TSignableDocument* document : currentDocuments->documents) {
        // A skipped entry gets neither a row nor a place in rowDocuments, which keeps the two in
        // step. From a PDF, a non-PDF and a PDF, rows 0 and 1 are the first and third entries.
        if (!document || !document->isPDF) continue;
        list.Add(document->name);
        rowDocuments.push_back(document);
    }
    for (int i = 0; i < list.Count(); ++i) list.ItemByIndex(i)->SetIsChecked(true);
    list.EndUpdate();

    // Called by hand because OnChangeCheck is connected further down, after the rows have been
    // checked.
    UpdateSelectionSummary();
    const TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
    frame.edtSendTo->SetText(client ? client->EmailPrimary() : QString());
    frame.edtSubject->SetText(QString());
    frame.memBody->SetText(QString());

    send = std::make_unique<TDocumentEmailSend>(application, *frame.memStatus, connection);
    // The successful disconnect closes the pop-up before OnDone arrives; a failed stage is left to
    // OnDone.
    send->OnStageEnd = [this](TKVESyncStage stage, bool succeeded) {
        if (stage == kvessDisConnect && succeeded) CloseOnce();
    };
    send->OnDone = [this](bool succeeded) {
        EmailView()->rectEmail->SetVisible(false);
        // A job that ended otherwise than by a successful disconnect closes here too.
        if (!succeeded || !closed) CloseOnce();
    };

    // Connected last, when the rows and the sender that the handlers use exist.
    list.OnChangeCheck = [this](rtl::TObject*) { UpdateSelectionSummary(); };
    frame.btnEmailSend->OnClick = [this](rtl::TObject*) { SendClick(); };
    frame.btnEmailCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    frame.memBody->OnMouseDown = [this](rtl::TObject*, ui::MouseButton, ui::ShiftState, float, float) {
        memofocus::FocusControlDeferred(EmailView()->memBody);
    };
}

// Both callbacks of one job and the missing-file path of SendClick can ask for closing. The flag
// is set before Close(), so a request that arrives during closing does nothing.
void TSubControllerMultipleEmail::CloseOnce() {
    if (closed) return;
    closed = true;
    DisableForClosing();
    Close();
}

// Counts what is on disk at this moment. A checked row whose path cannot be formed or whose file
// is missing adds neither to the count nor to the bytes: three checked rows with one file missing
// give a count of 2.
void TSubControllerMultipleEmail::UpdateSelectionSummary() {
    TSubViewMultipleEmail& frame = *EmailView();
    int count = 0;
    qint64 bytes = 0;
    for (int i = 0; i < frame.lbDocuments->Count() && i < int(rowDocuments.size()); ++i) {
        if (!frame.lbDocuments->ItemByIndex(i)->IsChecked()) continue;
        QString path;
        if (!DocumentFilePath(*rowDocuments[size_t(i)], path)) continue;
        const QFileInfo info(path);
        if (!info.isFile()) continue;
        ++count;
        bytes += info.size();
    }
    frame.lblSelectDocuments->SetText(SelectionSummary(count, bytes));
}

// The attachments are collected completely before the sender is called, so one missing file stops
// the whole message and no partial one goes out. That case also closes the pop-up, whereas an
// empty selection shows a message and leaves the form open for another choice.
void TSubControllerMultipleEmail::SendClick() {
    TSubViewMultipleEmail& frame = *EmailView();
    if (send->IsRunning()) return;
    std::vector<TEmailDocument> documents;
    for (int i = 0; i < frame.lbDocuments->Count() && i < int(rowDocuments.size()); ++i) {
        if (!frame.lbDocuments->ItemByIndex(i)->IsChecked()) continue;
        const TSignableDocument& document = *rowDocuments[size_t(i)];
        QString path;
        if (!DocumentFilePath(document, path) || !QFileInfo(path).isFile()) {
            ui::Dialogs::ShowMessage(kDocumentNotFound + path);
            CloseOnce();
            return;
        }
        documents.push_back({document.name, path});
    }
    if (documents.empty()) {
        ui::Dialogs::ShowMessage(kNothingSelected);
        return;
    }
    // When Send refuses, the form stays as it is, with both buttons enabled and the typed text
    // kept.
    if (!send->Send(frame.edtSendTo->GetText(), frame.edtSubject->GetText(), frame.memBody->GetText(), documents)) return;
    // Nothing in this class enables the buttons again, because OnDone closes the pop-up whether
    // the job succeeded or not.
    frame.btnEmailSend->SetEnabled(false);
    frame.btnEmailCancel->SetEnabled(false);
}
