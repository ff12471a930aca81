// The window host on the offscreen platform: Qt's mouse, touch, wheel and key events
// reach the controls through the form as a user's input would, the window paints the
// tree (its grab is kept in the screenshot folder) and repaints what changed.

#include "platform/ui/Host.h"

#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/ControlsForm.h"
#include "tests/platform/ui/support/TestForm.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>

using namespace ui;

namespace {

struct Window : ::testing::Test {
    uitest::TestForm t;
    WindowHost host{t.form};
    QStringList log;
    int shown = 0;

    Window() {
        t.form.OnShow = [this](rtl::TObject*) { ++shown; };
        t.card->SetCanFocus(true);
        t.card->OnMouseDown = [this](rtl::TObject*, MouseButton b, ShiftState s, float x, float y) {
            log << QStringLiteral("down %1 %2,%3%4").arg(int(b)).arg(x).arg(y).arg(s & ssTouch ? " touch" : "");
        };
        t.card->OnMouseMove = [this](rtl::TObject*, ShiftState s, float x, float y) {
            log << QStringLiteral("move %1,%2%3").arg(x).arg(y).arg(s & ssTouch ? " touch" : "");
        };
        t.card->OnMouseUp = [this](rtl::TObject*, MouseButton, ShiftState, float x, float y) { log << QStringLiteral("up %1,%2").arg(x).arg(y); };
        t.card->OnClick = [this](rtl::TObject*) { log << "click"; };
        host.Show();
    }
    void Send(QEvent& e) { QApplication::sendEvent(host.Widget(), &e); }
    void Mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, host.Widget()->mapToGlobal(p), button, buttons, Qt::NoModifier);
        Send(e);
    }
};

TEST_F(Window, ShowsTheFormAtItsSizeOnce) {
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(host.Widget()->size(), QSize(768, 1024));
    host.Show();
    EXPECT_EQ(shown, 1);
}

TEST_F(Window, MouseEventsReachTheControlInItsCoordinates) {
    Mouse(QEvent::MouseButtonPress, {30, 90}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {35, 95}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {40, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log, QStringList({"down 0 10,10", "move 15,15", "up 20,20", "click"}));
    EXPECT_TRUE(t.card->IsFocused());
}

TEST_F(Window, TouchDrivesThePointerWithTheTouchFlag) {
    QPointingDevice screen("test touch screen", 4711, QInputDevice::DeviceType::TouchScreen, QPointingDevice::PointerType::Finger,
                           QInputDevice::Capability::Position, 1, 0);
    auto touch = [&](QEvent::Type type, QEventPoint::State state, QPointF p) {
        QTouchEvent e(type, &screen, Qt::NoModifier, {QEventPoint(1, state, p, host.Widget()->mapToGlobal(p))});
        Send(e);
    };
    touch(QEvent::TouchBegin, QEventPoint::State::Pressed, {120, 140});
    touch(QEvent::TouchUpdate, QEventPoint::State::Updated, {121, 141});
    touch(QEvent::TouchEnd, QEventPoint::State::Released, {121, 141});
    EXPECT_EQ(log, QStringList({"down 0 100,60 touch", "move 101,61 touch", "up 101,61", "click"}));
}

TEST_F(Window, WheelAndKeysAreMapped) {
    QStringList input;
    t.card->OnMouseWheel = [&](rtl::TObject*, ShiftState s, int delta, bool& handled) {
        input << QStringLiteral("wheel %1%2").arg(delta).arg(s & ssHorizontal ? " horizontal" : "");
        handled = true;
    };
    t.card->OnKeyDown = [&](rtl::TObject*, int& key, QChar& ch, ShiftState s) {
        input << QStringLiteral("key %1 %2%3").arg(key).arg(ch.isNull() ? QString("-") : QString(ch)).arg(s & ssShift ? " shift" : "");
    };
    t.card->SetFocus();
    const QPointF p(50, 100);
    QWheelEvent down(p, host.Widget()->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    Send(down);
    QWheelEvent sideways(p, host.Widget()->mapToGlobal(p), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    Send(sideways);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    Send(a);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    Send(enter);
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    Send(pageDown);
    QKeyEvent euro(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x20AC)));
    Send(euro);
    EXPECT_EQ(input, QStringList({"wheel -120", "wheel 120 horizontal", "key 65 A shift", "key 13 -", "key 34 -",
                                  QStringLiteral("key 0 ") + QChar(0x20AC)}));
}

TEST_F(Window, PaintsTheTreeAndRepaintsWhatChanged) {
    QImage shot = host.Grab();
    shot.save(uitest::ScreenshotDir() + "/HostWindow.png");
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, 120, 140), uitest::kCardRed));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, 5, 5), uitest::kHeaderGreen));
    t.card->SetFillColor(0xFF0000AA);
    host.Flush();
    shot = host.Grab();
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, 120, 140), 0xFF0000AA));
}

}  // namespace

namespace {

TEST(WindowHostControls, Screenshot) {
    uitest::ControlsForm t;
    WindowHost host(t.form);
    host.Show();
    const QImage shot = host.Grab();
    shot.save(uitest::ScreenshotDir() + "/StandardControls.png");
    uitest::RenderAndSave(t.form, "StandardControls@2x", 2);
}

}  // namespace
