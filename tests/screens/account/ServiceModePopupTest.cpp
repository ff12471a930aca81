// The service-mode pop-up over a form in a window: the access code page, the warning,
// the data page and the hand-back through the DTO, driven by taps and typed keys; the
// access code is the setting in the secure store, "plov" unless changed.

#include "app/StyledButtons.h"
#include "platform/device/SecureStore.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/TabControl.h"
#include "screens/account/ServiceModePopup.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Puts the pop-up over a form shown in a window host and drives it with Qt events sent to the
// host's widget. Results are read back from the view, from the DTO and from the count of closings.
// GoogleTest builds a new fixture for each test, so an access code changed in one does not reach
// the next.
class ServiceModePopup : public ::testing::Test {
protected:
    ServiceModePopup() : storeScope(&secrets) {
        form.SetBounds(0, 0, 768, 1024);
        host = std::make_unique<ui::WindowHost>(form);
        host->Show();
        // The DTO is filled before the pop-up is presented; the data page later shows this address
        // and user.
        popup.dto->url = QStringLiteral("https://cloud.example.com");
        popup.dto->user = QStringLiteral("auditor");
        popup.OnClose = [this](rtl::TObject*) { ++closed; };
        popup.Present(&form);
    }
    // Presses and releases at the centre of the control. The events go to the window's widget, not
    // to the control, so the control has to be on the page now showing to receive them. sendEvent
    // returns after the event is handled, so the effects can be checked at once.
    void Tap(ui::Control* control) {
        const ui::RectF r = control->AbsoluteRect();
        const QPointF at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        QMouseEvent down(QEvent::MouseButtonPress, at, host->Widget()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, host->Widget()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(host->Widget(), &down);
        QApplication::sendEvent(host->Widget(), &up);
    }
    // The tap gives the field the focus; then each character is sent as a key press that carries
    // only its text. The characters are added to what the field already holds.
    void Type(ui::Control* field, const QString& text) {
        Tap(field);
        for (QChar c : text) {
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(host->Widget(), &down);
        }
    }

    // The order of these members matters: storeScope takes the address of secrets, and the host
    // refers to the form. Members are destroyed in reverse order, so each user goes before what it
    // uses.
    device::MemorySecureStore secrets;
    device::SecureStoreScope storeScope;
    ui::Form form;
    std::unique_ptr<ui::WindowHost> host;
    TSubControllerAccount popup;
    int closed = 0;
};

TEST_F(ServiceModePopup, WalksFromTheAccessCodeToTheNewAccountData) {
    TSubViewFrmAccount& view = *popup.view;
    EXPECT_EQ(view.lblTitle->GetText(), QStringLiteral("Enter Service Mode"));
    // The pop-up takes nine tenths of the form's width, 691.2 of 768, which a float cannot hold
    // exactly.
    EXPECT_FLOAT_EQ(view.Width(), 768 * 0.9f);
    EXPECT_EQ(view.tcFlow->ActiveTab(), view.tiPassword);
    EXPECT_EQ(view.btnDone->GetText(), QStringLiteral("->Next"));

    Type(view.edtServicePassword, QStringLiteral("PLOV"));  // compared exactly
    Tap(view.btnDone);
    EXPECT_EQ(view.tcFlow->ActiveTab(), view.tiPassword);
    EXPECT_EQ(view.lblMessage->GetText(),
              QStringLiteral("The entered password is not correct! You need to enter the SERVICE password..."));
    EXPECT_EQ(view.lblMessage->Color(), 0xFFFF0000u);

    // Type adds to the text, so the refused entry is cleared first; otherwise the right code would
    // be appended to it and refused too.
    view.edtServicePassword->SetText(QString());
    Type(view.edtServicePassword, QStringLiteral("plov"));
    Tap(view.btnDone);
    EXPECT_EQ(view.tcFlow->ActiveTab(), view.tiWarning);
    uitest::RenderAndSave(form, QStringLiteral("AccountServiceModeWarning"));
    // The same button leads through all pages; only on the data page does its caption change from
    // "->Next" to "Done".
    Tap(view.btnDone);
    EXPECT_EQ(view.tcFlow->ActiveTab(), view.tiData);
    EXPECT_EQ(view.btnDone->GetText(), QStringLiteral("Done"));
    EXPECT_EQ(view.edtServiceURL->GetText(), QStringLiteral("https://cloud.example.com"));
    EXPECT_EQ(view.edtUserName->GetText(), QStringLiteral("auditor"));

    Tap(view.btnDone);  // no password yet
    EXPECT_EQ(view.lblPasswordInvalid->GetText(), QStringLiteral("Please enter your user password!"));
    // The refused attempt must leave the pop-up open, so OnClose has not run yet.
    EXPECT_EQ(closed, 0);
    Type(view.edtPassword, QStringLiteral("pw"));
    Tap(view.btnDone);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(popup.dto->wantChange);
    EXPECT_EQ(popup.dto->password, QStringLiteral("pw"));
    EXPECT_EQ(popup.dto->url, QStringLiteral("https://cloud.example.com"));
}

TEST_F(ServiceModePopup, TheAccessCodeIsASetting) {
    EXPECT_EQ(ServiceModeAccessCode(), QStringLiteral("plov"));
    // The code is changed after the pop-up was presented, so this passes only if the code is read
    // when the button is pressed.
    SetServiceModeAccessCode(QStringLiteral("other"));
    Type(popup.view->edtServicePassword, QStringLiteral("plov"));
    Tap(popup.view->btnDone);
    EXPECT_EQ(popup.view->tcFlow->ActiveTab(), popup.view->tiPassword);
    // SetText replaces the whole text, so the refused entry needs no clearing here.
    popup.view->edtServicePassword->SetText(QStringLiteral("other"));
    Tap(popup.view->btnDone);
    EXPECT_EQ(popup.view->tcFlow->ActiveTab(), popup.view->tiWarning);
}

// Tap aims at a control's centre, so the events for a point near the form's corner, outside the
// pop-up, are built by hand.
TEST_F(ServiceModePopup, ATapOnTheGreyLayerCancels) {
    const QPointF corner(5, 5);
    QMouseEvent down(QEvent::MouseButtonPress, corner, host->Widget()->mapToGlobal(corner), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, corner, host->Widget()->mapToGlobal(corner), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(host->Widget(), &down);
    QApplication::sendEvent(host->Widget(), &up);
    EXPECT_EQ(closed, 1);
    // Cancelling calls OnClose just as finishing does; wantChange is what tells the caller the two
    // apart.
    EXPECT_FALSE(popup.dto->wantChange);
    EXPECT_FALSE(popup.background->Enabled());
}

}  // namespace
