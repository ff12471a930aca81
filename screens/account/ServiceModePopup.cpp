/*
 * Shows a popup over a screen that leads through three pages: service password, data-loss warning,
 * and new service URL, user and password. The caller puts the current URL and user in the dto,
 * sets OnClose and calls Present; Done moves from page to page, and both ways out end in Close,
 * which reports the outcome through `wantChange`. The popup changes no account data itself: acting
 * on the dto is left to the OnClose handler.
 */
#include "screens/account/ServiceModePopup.h"

#include "app/StyledButtons.h"
#include "platform/device/SecureStore.h"
#include "platform/ui/Edit.h"
#include "platform/ui/PageScrollBox.h"
#include "platform/ui/TabControl.h"
#include "screens/account/ScreenParts.h"

using namespace accountscreens;

namespace {
const QString kAccessCodeKey = QStringLiteral("ServiceMode.AccessCode");
const QString kDefaultAccessCode = QStringLiteral("plov");
}  // namespace

QString ServiceModeAccessCode() {
    // Read from the store on each call, so a changed code applies from the next check on.
    return device::SecureStore().Get(kAccessCodeKey).value_or(kDefaultAccessCode);
}

void SetServiceModeAccessCode(const QString& code) {
    // An empty code is never stored; it removes the entry, which brings back the default.
    if (code.isEmpty()) device::SecureStore().Remove(kAccessCodeKey);
    else device::SecureStore().Set(kAccessCodeKey, code);
}

// The controls belong to `owner`, not to this frame. Present passes the background as owner, so
// deleting the background takes the frame and its controls with it.
TSubViewFrmAccount::TSubViewFrmAccount(ui::Component* owner) : ui::Rectangle(owner) {
    SetName(QStringLiteral("SubViewFrmAccount"));
    SetFillColor(0xFFFFFFFF);
    SetStrokeKind(ui::BrushKind::None);
    SetXRadius(8);
    SetYRadius(8);
    lblTitle = MakeText(owner, this, QStringLiteral("lblTitle"), 20, 16, 500, 36, 22, 0xFF222222,
                        QStringLiteral("Enter Service Mode"));
    tcFlow = new ui::TabControl(owner);
    tcFlow->SetName(QStringLiteral("tcFlow"));
    tcFlow->SetBounds(20, 60, 500, 300);
    // Hides the tab bar, so that pages are switched by the controller through SetActiveTab and not
    // by picking a tab.
    tcFlow->SetTabPosition(ui::TabPosition::None);
    tcFlow->SetParent(this);
    tiPassword = tcFlow->Add(QStringLiteral("Password"));
    tiWarning = tcFlow->Add(QStringLiteral("Warning"));
    tiData = tcFlow->Add(QStringLiteral("Data"));

    MakeText(owner, tiPassword, QStringLiteral("lblServiceInfo"), 0, 0, 500, 30, 16, 0xFF222222,
             QStringLiteral("A password is required to enter service mode. "));
    MakeText(owner, tiPassword, QStringLiteral("lblServicePassword"), 0, 40, 500, 24, 15, 0xFF333333,
             QStringLiteral("Service Password:"));
    edtServicePassword = MakeEdit(owner, tiPassword, QStringLiteral("edtServicePassword"), 0, 66, 500, 40,
                                  QStringLiteral("Enter service password"));
    edtServicePassword->SetPassword(true);
    lblMessage = MakeText(owner, tiPassword, QStringLiteral("lblMessage"), 0, 116, 500, 50, 15, 0xFF333333, QString());

    lblWarning = MakeText(owner, tiWarning, QStringLiteral("lblWarning"), 0, 0, 500, 200, 16, 0xFF222222,
                          QStringLiteral("Service Mode:\nMake sure that all files were synchronized before doing this!\n\n"
                                         "All current data will be lost!\n\nDo you want to proceed?"));
    lblWarning->SetVertTextAlign(ui::TextAlign::Leading);

    MakeText(owner, tiData, QStringLiteral("lblServiceURL"), 0, 0, 500, 22, 15, 0xFF333333, QStringLiteral("Service URL"));
    edtServiceURL = MakeEdit(owner, tiData, QStringLiteral("edtServiceURL"), 0, 24, 500, 38);
    MakeText(owner, tiData, QStringLiteral("lblUserName"), 0, 70, 500, 22, 15, 0xFF333333, QStringLiteral("User Name"));
    edtUserName = MakeEdit(owner, tiData, QStringLiteral("edtUserName"), 0, 94, 500, 38);
    edtPassword = MakeEdit(owner, tiData, QStringLiteral("edtPassword"), 0, 150, 500, 38, QStringLiteral("Enter password"));
    edtPassword->SetPassword(true);
    lblPasswordInvalid = MakeText(owner, tiData, QStringLiteral("lblPasswordInvalid"), 0, 196, 500, 24, 15, 0xFFFF0000, QString());

    // Both buttons sit on the frame rather than on a page, so they stay in place through all three
    // steps; only the caption of btnDone changes.
    btnCancel = MakeButton(owner, this, QStringLiteral("btnCancel"), 20, 380, 230, 48, QStringLiteral("Cancel"), 0xFFBF4343);
    btnDone = MakeButton(owner, this, QStringLiteral("btnDone"), 290, 380, 230, 48, QStringLiteral("->Next"), 0xFF287D25);
}

// The dto exists from construction on because Present reads the URL and user from it.
TSubControllerAccount::TSubControllerAccount() : dto(std::make_unique<TSubControllerAccountDTO>()) {}

TSubControllerAccount::~TSubControllerAccount() {
    delete background;  // the frame sits on it
}

void TSubControllerAccount::Present(ui::Control* parent) {
    // Created without an owner, so the destructor has to delete it.
    background = new ui::Rectangle(nullptr);
    background->SetName(QStringLiteral("rectServiceModeBackground"));
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0x80808080);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(parent);
    // A click beside the frame counts as Cancel.
    background->OnClick = [this](rtl::TObject*) { Cancel(); };
    view = new TSubViewFrmAccount(background);
    // Leaves a margin of 5% on each side. In a parent 400 high the frame would get 360, less than
    // the 428 its buttons reach down to (380 + 48), hence the growing step below.
    view->SetBounds(parent->Width() * 0.05f, parent->Height() * 0.05f, parent->Width() * 0.9f, parent->Height() * 0.9f);
    view->SetParent(background);
    // On a short window the frame keeps all it holds (the screen below scrolls).
    ui::GrowToNeededHeight(*view);
    view->btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    view->btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    view->tcFlow->SetActiveTab(view->tiPassword);
    dto->wantChange = false;
    view->edtServiceURL->SetText(dto->url);
    view->edtUserName->SetText(dto->user);
    view->edtPassword->SetText(QString());
    stageIndex = 0;
    view->btnDone->SetText(QStringLiteral("->Next"));
}

// Handles the one forward button for all steps, with `stageIndex` telling which page is showing: 0
// password, 1 warning, 2 data. The index, caption and active tab must change together, or a click
// would act on a page the user doesn't see.
void TSubControllerAccount::Done() {
    switch (stageIndex) {
    case 0:
        if (view->edtServicePassword->GetText() == ServiceModeAccessCode()) {
            stageIndex = 1;
            view->btnDone->SetText(QStringLiteral("->Next"));
            view->tcFlow->SetActiveTab(view->tiWarning);
        } else {
            // The stage stays 0 here, so the next click simply checks the password again.
            view->lblMessage->SetColor(0xFFFF0000);
            view->lblMessage->SetText(
                QStringLiteral("The entered password is not correct! You need to enter the SERVICE password..."));
        }
        break;
    case 1:
        stageIndex = 2;
        view->btnDone->SetText(QStringLiteral("Done"));
        view->tcFlow->SetActiveTab(view->tiData);
        break;
    default:
        if (view->edtPassword->GetText().isEmpty()) {
            view->lblPasswordInvalid->SetText(QStringLiteral("Please enter your user password!"));
            // Leaves before the dto is touched, so the popup stays open and the user can complete
            // the entry.
            return;
        }
        // Keeps a second click from submitting again while the close is being handled.
        view->btnDone->SetEnabled(false);
        // The dto must be filled before Close, since the OnClose handler runs inside that call.
        dto->url = view->edtServiceURL->GetText();
        dto->user = view->edtUserName->GetText();
        dto->password = view->edtPassword->GetText();
        Close(true);
        break;
    }
}

void TSubControllerAccount::Cancel() { Close(false); }

// Only disables the popup; it stays on the parent until this controller is destroyed. After a
// cancel the dto still holds the URL and user it was given, because only the last step of Done
// overwrites them.
void TSubControllerAccount::Close(bool wantChange) {
    if (background) background->SetEnabled(false);
    dto->wantChange = wantChange;
    // Kept as the last step: neither Close nor its callers touch a member once the handler has
    // returned.
    if (OnClose) OnClose(this);
}
