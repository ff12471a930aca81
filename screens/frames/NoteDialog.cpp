/*
 * Builds the dialog's controls afresh for each opening and takes them down in two steps.
 * CloseNoteDialog clears the pointers that mark the dialog as open, hides the layer, puts it in
 * FRetired and queues its deletion, then calls the close procedure. Until that queued action runs,
 * a new dialog may already have taken over FOverlay, so the action checks which layer it is
 * dealing with. A layer can also go with its form, which Forget records, and FAlive tells late
 * callbacks that this object is gone.
 */
#include "screens/frames/NoteDialog.h"

#include "app/StyledButtons.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Form.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/VirtualKeyboard.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/LayerRectangle.h"

#include <algorithm>
#include <utility>

QString ReplaceQuotationMarks(const QString& text, const QString& replacement) {
    QString result = text;
    result.replace(QChar(0x0022), replacement);
    return result;
}

QString DoublePrime() { return QString(QChar(0x2033)); }

TNoteDialog::TNoteDialog(ui::TextAlign titleAlign) : FTitleAlign(titleAlign) {}

TNoteDialog::~TNoteDialog() {
    *FAlive = false;
    // A closed layer still waiting for its deletion is in FOverlay and in FRetired at once; the
    // search keeps it from being deleted twice.
    if (FOverlay && std::find(FRetired.begin(), FRetired.end(), FOverlay) == FRetired.end()) FRetired.push_back(FOverlay);
    // FAlive is already false here, so the layers' OnDestroying handlers skip Forget, which would
    // otherwise erase from FRetired during this loop.
    for (ui::Rectangle* overlay : FRetired) {
        overlay->OnResize = nullptr;
        delete overlay;  // the box and its content with it
    }
}

void TNoteDialog::Forget(ui::Rectangle* layer) {
    // With the layer out of FRetired, the deletion queued by CloseNoteDialog finds nothing and
    // leaves the freed layer alone.
    FRetired.erase(std::remove(FRetired.begin(), FRetired.end(), layer), FRetired.end());
    if (FOverlay != layer) return;
    // An open dialog whose layer goes is closed without calling its procedure.
    FOverlay = nullptr;
    FDialogBox = nullptr;
    FDialogMemo = nullptr;
    lblDialogTitle = nullptr;
    btnDialogDone = nullptr;
    btnDialogCancel = nullptr;
    FDialogOnClose = nullptr;
}

void TNoteDialog::ShowNoteDialog(ui::Form* form, const QString& title, const QString& text, TCloseProc onClose) {
    // The old dialog's close procedure runs inside this call, before the new dialog is set up. Its
    // layer stays in FRetired while FOverlay moves on to the new one.
    if (IsOpen()) CloseNoteDialog(false);
    if (!form) {
        if (onClose) onClose(false, QString());
        return;
    }
    FDialogOnClose = std::move(onClose);

    auto* layer = new frames::TLayerRectangle(nullptr);
    // The form may free the layer first (at the end of the run).
    layer->OnDestroying = [this, alive = FAlive, layer] {
        if (*alive) Forget(layer);
    };
    FOverlay = layer;
    FOverlay->SetName(QStringLiteral("rectNoteDialogOverlay"));
    FOverlay->SetAlign(ui::AlignLayout::Contents);
    FOverlay->SetFillColor(kOverlayColor);
    FOverlay->SetStrokeKind(ui::BrushKind::None);
    FOverlay->SetHitTest(true);  // touches beside the box stop here
    FOverlay->SetParent(form);
    FOverlay->BringToFront();

    FDialogBox = new ui::Rectangle(FOverlay);
    FDialogBox->SetName(QStringLiteral("rectNoteDialogBox"));
    FDialogBox->SetAlign(ui::AlignLayout::Center);
    FDialogBox->SetFillColor(0xFFFFFFFF);
    FDialogBox->SetStrokeKind(ui::BrushKind::None);
    FDialogBox->SetXRadius(12);
    FDialogBox->SetYRadius(12);
    FDialogBox->SetParent(FOverlay);

    auto* content = new ui::Layout(FDialogBox);
    content->SetName(QStringLiteral("layNoteDialog"));
    content->SetAlign(ui::AlignLayout::Client);
    content->SetMargins(ui::Bounds(12, 12, 12, 12));
    content->SetParent(FDialogBox);

    lblDialogTitle = frames::AddLabel(FDialogBox, content, QStringLiteral("lblNoteDialogTitle"), ui::AlignLayout::Top,
                                      18, 0xFF333333, title);
    lblDialogTitle->SetHeight(30);
    lblDialogTitle->SetTextAlign(FTitleAlign);
    lblDialogTitle->SetFontStyle(ui::FontBold);

    auto* bar = new ui::Layout(FDialogBox);
    bar->SetName(QStringLiteral("layNoteDialogButtons"));
    bar->SetAlign(ui::AlignLayout::Bottom);
    bar->SetHeight(50);
    bar->SetParent(content);
    btnDialogDone = frames::AddButton(FDialogBox, bar, QStringLiteral("btnNoteDialogDone"), ui::AlignLayout::Right,
                                      QStringLiteral("Done"), 16);
    btnDialogDone->SetWidth(80);
    btnDialogDone->SetMargins(ui::Bounds(0, 6, 0, 6));
    btnDialogDone->SetBackgroundColor(0xFFCCCCCC);
    btnDialogDone->SetShowFill(true);
    btnDialogDone->OnClick = [this](rtl::TObject*) { CloseNoteDialog(true); };
    btnDialogCancel = frames::AddButton(FDialogBox, bar, QStringLiteral("btnNoteDialogCancel"), ui::AlignLayout::Left,
                                        QStringLiteral("Cancel"), 16);
    btnDialogCancel->SetWidth(80);
    btnDialogCancel->SetMargins(ui::Bounds(0, 6, 0, 6));
    btnDialogCancel->SetBackgroundColor(0xFFCCCCCC);
    btnDialogCancel->SetShowFill(true);
    btnDialogCancel->SetFontColor(0xFFCC0000);
    btnDialogCancel->OnClick = [this](rtl::TObject*) { CloseNoteDialog(false); };

    FDialogMemo = new ui::Memo(FDialogBox);
    FDialogMemo->SetName(QStringLiteral("memoNoteDialog"));
    FDialogMemo->SetAlign(ui::AlignLayout::Client);
    FDialogMemo->SetMargins(ui::Bounds(0, 6, 0, 6));
    FDialogMemo->SetWordWrap(true);
    FDialogMemo->SetFontSize(16);
    FDialogMemo->SetText(text);
    FDialogMemo->SetParent(content);
    FDialogMemo->OnMouseDown = [this](rtl::TObject*, ui::MouseButton, ui::ShiftState, float, float) {
        DialogMemoMouseDown();
    };

    // Attached once the box exists; the direct call below gives the box its first size.
    FOverlay->OnResize = [this](rtl::TObject*) { LayoutNoteDialog(); };
    LayoutNoteDialog();
}

void TNoteDialog::LayoutNoteDialog() {
    if (!FOverlay || !FDialogBox) return;
    // On a layer of 768 by 1024 the box is 650 wide (728 would be free) and 944 high (less than
    // 975).
    FDialogBox->SetSize(std::min(kMaxWidth, FOverlay->Width() - 40), std::min(kMaxHeight, FOverlay->Height() - 80));
}

void TNoteDialog::DialogMemoMouseDown() {
    const std::shared_ptr<bool> alive = FAlive;
    ui::Memo* memo = FDialogMemo;
    rtl::MainThread::ForceQueue([this, alive, memo] {
        // By this turn the dialog may be closed or replaced by another, so the memo touched must
        // still be the current one before it is used.
        if (!*alive || !memo || FDialogMemo != memo) return;
        ui::IVirtualKeyboardService* keyboard = ui::VirtualKeyboard::Service();
        if (!keyboard || keyboard->IsVisible()) return;
        memo->ResetFocus();
        memo->SetFocus();
        keyboard->ShowVirtualKeyboard(memo);
    });
}

void TNoteDialog::CloseNoteDialog(bool ok) {
    if (!IsOpen()) return;
    // Read before FDialogMemo is cleared below, after which IsOpen() is false and a second close
    // does nothing.
    const QString text = ok ? FDialogMemo->GetText() : QString();
    // Taken out of the member first, so that the procedure runs once and may itself open a new
    // dialog, which sets FDialogOnClose again.
    TCloseProc onClose = std::exchange(FDialogOnClose, nullptr);
    FDialogMemo = nullptr;
    lblDialogTitle = nullptr;
    btnDialogDone = nullptr;
    btnDialogCancel = nullptr;
    ui::Rectangle* overlay = FOverlay;
    overlay->OnResize = nullptr;
    overlay->SetVisible(false);
    FRetired.push_back(overlay);
    // Freed after the button's click has returned.
    const std::shared_ptr<bool> alive = FAlive;
    rtl::MainThread::ForceQueue([this, alive, overlay] {
        if (!*alive) return;
        const auto it = std::find(FRetired.begin(), FRetired.end(), overlay);
        if (it == FRetired.end()) return;
        FRetired.erase(it);
        // Skipped when a newer dialog has replaced the layer; its pointers must stay.
        if (FOverlay == overlay) {
            FOverlay = nullptr;
            FDialogBox = nullptr;
        }
        overlay->SetParent(nullptr);
        delete overlay;
    });
    // Called last, when the members no longer describe an open dialog.
    if (onClose) onClose(ok, text);
}
