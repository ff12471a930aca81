#include "screens/frames/SubController.h"

#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PageScrollBox.h"
#include "platform/ui/PopupOverlay.h"

// The overlay tells its pop-up when it goes with its host, so the pop-up does not
// free it again; the program's end cancels the pop-up through it.
class TSubController::TOverlay : public ui::Rectangle, public ui::PopupOverlay {
public:
    explicit TOverlay(TSubController* popup) : ui::Rectangle(nullptr), popup(popup) {}
    ~TOverlay() override {
        if (popup) popup->OverlayDestroyed();
    }
    QString ClassName() const override { return QStringLiteral("TRectangle"); }
    void CancelPopup() override {
        if (popup) popup->Cancel();
    }
    bool HoldsPopup() const override { return popup != nullptr; }

    TSubController* popup;
};

TSubViewFrame::TSubViewFrame(ui::Component* owner) : ui::Rectangle(owner) {
    SetName(QStringLiteral("rectRoot"));
    SetFillColor(kFillColor);
    SetStrokeKind(ui::BrushKind::None);
}

TSubController::TSubController(double sizeFactor, TOverlayTap overlayTap)
    : FSizeFactor(sizeFactor), FOverlayTap(overlayTap) {}

TSubController::~TSubController() { RemoveOverlay(); }

void TSubController::RemoveOverlay() {
    if (!background) return;
    auto* overlay = static_cast<TOverlay*>(background);
    overlay->popup = nullptr;
    background = nullptr;
    view = nullptr;
    overlay->SetParent(nullptr);
    delete overlay;
}

void TSubController::OverlayDestroyed() {
    background = nullptr;
    view = nullptr;
}

void TSubController::Present(ui::Control* host) {
    if (!host) throw rtl::EInvalidOp(QStringLiteral("TSubController.Present: no host"));
    if (background || view)
        throw rtl::EInvalidOp(QStringLiteral("TSubController.Present: the pop-up is already presented"));

    auto* overlay = new TOverlay(this);
    overlay->SetName(QStringLiteral("background"));
    overlay->SetFillColor(kOverlayColor);
    overlay->SetStrokeKind(ui::BrushKind::None);
    overlay->SetAlign(ui::AlignLayout::Contents);
    overlay->SetParent(host);
    background = overlay;
    switch (FOverlayTap) {
    case TOverlayTap::NotWired: break;
    case TOverlayTap::Cancel: overlay->OnClick = [this](rtl::TObject*) { Cancel(); }; break;
    case TOverlayTap::Done: overlay->OnClick = [this](rtl::TObject*) { Done(); }; break;
    case TOverlayTap::CloseOnly: overlay->OnClick = [this](rtl::TObject*) { Close(); }; break;
    }

    // The size is taken once; the frame keeps it and stays centred.
    view = CreateView(overlay);
    view->SetAlign(ui::AlignLayout::Center);
    view->SetSize(float(host->Width() * FSizeFactor), float(host->Height() * FSizeFactor));
    view->SetParent(overlay);
    const QString frameClass = view->ClassName();
    QString failure;
    try {
        FillView();
        // On a short window the frame keeps all it holds (the screen below scrolls).
        if (view) ui::GrowToNeededHeight(*view);
        return;
    } catch (const std::exception& e) {
        // A pop-up that took itself off the host reports through its opener.
        if (!background) throw;
        failure = rtl::MessageOf(e);
    } catch (...) {
        if (!background) throw;
        failure = QStringLiteral("unknown error");
    }
    // Nothing half-filled stays over the host: the screen below answers again.
    RemoveOverlay();
    LogMessage(ltExcept, QStringLiteral("%1 could not be shown: %2").arg(frameClass, failure));
    ui::Dialogs::MessageDlg(failure, ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
    Close();
}

void TSubController::Done() { Close(); }

void TSubController::Cancel() {
    DisableForClosing();
    Close();
}

void TSubController::DisableForClosing(std::initializer_list<ui::Control*> controls) {
    for (ui::Control* control : controls)
        if (control) control->SetEnabled(false);
    if (background) background->SetEnabled(false);
}

void TSubController::Close() {
    if (!FOnClose) return;
    // A copy: the handler may release the pop-up and with it this member.
    const TNotifyEvent handler = FOnClose;
    handler(this);
}

void ReleaseLater(std::unique_ptr<TSubController> popup) {
    if (!popup) return;
    TSubController* released = popup.release();
    rtl::MainThread::ForceQueue([released] { delete released; });
}
