// The window host on the offscreen platform: Qt's mouse, touch, wheel and key events
// reach the controls through the form as a user's input would, the window paints the
// tree (its grab is kept in the screenshot folder) and repaints what changed. A form
// with every standard control is grabbed and checked by region; text is typed into an
// edit, a number box and a memo with Qt's key events; Escape stands in for the back key.

#include "platform/ui/Host.h"

#include "platform/rtl/MainThread.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "tests/platform/ui/support/ControlsForm.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/TestForm.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QWindow>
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

// A mouse's wheel over a scroll box of 44-point rows, through the window: a notch of
// 120 moves the content by the box's step (a little less than a row), a notch a
// high-resolution wheel reports in five parts as far, a turn back moves it back, and
// at the end the box stops and the form gets the turn.
TEST(WindowWheel, ANotchMovesAScrollBoxByItsStepUpToTheEnd) {
    Form form;
    form.SetSize(768, 1024);
    auto* box = new VertScrollBox(&form);
    box->SetParent(&form);
    box->SetBounds(0, 0, 300, 440);
    constexpr float rowHeight = 44;
    for (int i = 0; i < 30; ++i) {
        auto* row = new Rectangle(&form);
        row->SetAlign(AlignLayout::Top);
        row->SetHeight(rowHeight);
        row->SetParent(box);
    }
    int formTurns = 0;
    form.OnMouseWheel = [&](rtl::TObject*, ShiftState, int, bool&) { ++formTurns; };
    WindowHost host(form);
    host.Show();
    const QPointF at(150, 200);
    const auto wheel = [&](int delta, int events = 1) {
        for (int i = 0; i < events; ++i) {
            QWheelEvent e(at, host.Widget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(host.Widget(), &e);
        }
        return box->ViewportPosition().y / rowHeight;  // rows moved from the top
    };
    const float notch = CustomScrollBox::WheelStep / rowHeight;
    EXPECT_GT(notch, 0.5f);
    EXPECT_LE(notch, 1);
    EXPECT_FLOAT_EQ(wheel(-WheelDeltaPerNotch), notch);
    EXPECT_FLOAT_EQ(wheel(-WheelDeltaPerNotch, 4), 5 * notch);
    EXPECT_FLOAT_EQ(wheel(-WheelDeltaPerNotch / 5, 5), 6 * notch);
    EXPECT_FLOAT_EQ(wheel(WheelDeltaPerNotch, 2), 4 * notch);
    // 880 points to the end: 18 notches from the fourth.
    wheel(-WheelDeltaPerNotch, 18);
    EXPECT_EQ(box->ViewportPosition().y, 30 * rowHeight - 440) << "the last row whole at the bottom";
    EXPECT_EQ(formTurns, 0);
    wheel(-WheelDeltaPerNotch);
    EXPECT_EQ(box->ViewportPosition().y, 30 * rowHeight - 440);
    EXPECT_EQ(formTurns, 1) << "at the end the turn goes on to the parents";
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

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// While the windows are busy (the program's start-up on the main thread), a turn of the
// event loop that the busy work lets run paints what changed, and nothing more: the
// taps, keys and wheel turns the window system gives meanwhile are dropped (they were
// meant for what showed then), a timer that falls due and a queued call wait for the
// end, and a request to close the window is kept until the end, when the window
// closes. Afterwards input reaches the form again.
TEST_F(Window, ABusyWindowOnlyRepaintsAndClosesOnceTheBusyTimeIsOver) {
    PaintCounter counter;
    host.Widget()->installEventFilter(&counter);
    int closes = 0;
    t.form.OnClose = [&](rtl::TObject*) { ++closes; };
    QStringList keys;
    t.card->OnKeyDown = [&](rtl::TObject*, int& key, QChar&, ShiftState) { keys << QString::number(key); };
    t.card->SetFocus();
    bool fired = false;
    bool queued = false;
    QWidget* window = host.Widget();
    const QPointF at(30, 90);  // on the card
    {
        WindowBusyScope busy;
        EXPECT_TRUE(WindowsBusy());
        rtl::TimerService::Instance().Start(0, false, [&] { fired = true; });
        rtl::MainThread::ForceQueue([&] { queued = true; });
        // As the window system queues them.
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at, window->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, at, window->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        QCoreApplication::postEvent(window, new QWheelEvent(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
        QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent());
        t.card->SetFillColor(0xFF0000AA);
        const int paintsBefore = counter.paints;
        busy.LetRepaint();
        EXPECT_GT(counter.paints, paintsBefore) << "what changed was painted";
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(uitest::DisplayPicture(window), 120, 140), 0xFF0000AA))
            << "the display shows it";
        EXPECT_EQ(log, QStringList());
        EXPECT_EQ(keys, QStringList());
        EXPECT_FALSE(fired);
        EXPECT_FALSE(queued);
        EXPECT_EQ(closes, 0);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(WindowBusyScope::CloseAsked());
        // Nothing of it comes later either.
        busy.LetRepaint();
    }
    EXPECT_FALSE(WindowsBusy());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return fired && queued && closes == 1; }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(log, QStringList());
    EXPECT_EQ(keys, QStringList());
    // Input reaches the form again.
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log, QStringList({"down 0 10,10", "up 10,10", "click"}));
}

}  // namespace

namespace {

// The form of every standard control in a shown window, with Qt's input.
struct Controls : ::testing::Test {
    uitest::ControlsForm t;
    WindowHost host{t.form};
    uitest::EventLog log;

    Controls() { host.Show(); }
    void Send(QEvent& e) { QApplication::sendEvent(host.Widget(), &e); }
    void Click(Control& c) {
        const PointF p = c.LocalToAbsolute({c.Width() / 2, c.Height() / 2});
        const QPointF at(p.x, p.y);
        QMouseEvent down(QEvent::MouseButtonPress, at, host.Widget()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        Send(down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, host.Widget()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        Send(up);
    }
    // Qt's key press and release of one key.
    void Key(int qtKey, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
        Send(press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        Send(release);
    }
    // Each character as the keyboard sends it.
    void TypeKeys(const QString& text) {
        for (QChar ch : text) {
            int key = ch.toUpper().unicode();
            if (ch == QLatin1Char('.')) key = Qt::Key_Period;
            if (ch == QLatin1Char(' ')) key = Qt::Key_Space;
            Key(key, QString(ch), ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
};

TEST_F(Controls, TypingIntoAnEditANumberBoxAndAMemo) {
    log.Watch(*t.search, "edit");
    log.Watch(*t.number, "number");
    log.Watch(*t.memo, "memo");
    Click(*t.search);
    TypeKeys("Lamp T8");
    Key(Qt::Key_Backspace, "\b");
    Key(Qt::Key_Return, "\r");
    EXPECT_EQ(t.search->GetText(), "Lamp T");
    EXPECT_EQ(log.Take(), uitest::Events({"edit enter", "edit click", "edit tracking L", "edit typing L", "edit tracking La",
                                       "edit typing La", "edit tracking Lam", "edit typing Lam", "edit tracking Lamp",
                                       "edit typing Lamp", "edit tracking Lamp ", "edit typing Lamp ", "edit tracking Lamp T",
                                       "edit typing Lamp T", "edit tracking Lamp T8", "edit typing Lamp T8",
                                       "edit tracking Lamp T", "edit typing Lamp T", "edit change Lamp T"}));
    Click(*t.number);
    Key(Qt::Key_A, "a", Qt::ControlModifier);
    TypeKeys("x7.25");  // the letter is refused
    Key(Qt::Key_Enter, "\r");
    EXPECT_DOUBLE_EQ(t.number->Value(), 7.25);
    EXPECT_EQ(log.Take(), uitest::Events({"edit exit", "number enter", "number click", "number tracking 7", "number typing 7",
                                       "number tracking 7.", "number typing 7.", "number tracking 7.2", "number typing 7.2",
                                       "number tracking 7.25", "number typing 7.25", "number change 7.25"}));
    t.memo->Clear();
    log.Take();
    Click(*t.memo);
    t.memo->GoToTextEnd();
    TypeKeys("ab");
    Key(Qt::Key_Return, "\r");
    TypeKeys("c");
    Click(*t.save);
    EXPECT_EQ(t.memo->Lines(), QStringList({"ab", "c"}));
    EXPECT_EQ(log.Take(), uitest::Events({"number exit", "memo enter", "memo click", "memo tracking a", "memo typing a",
                                       "memo tracking ab", "memo typing ab", "memo tracking ab|", "memo typing ab|",
                                       "memo tracking ab|c", "memo typing ab|c", "memo change ab|c", "memo exit"}));
}

TEST_F(Controls, EscapeIsTheBackKeyUnlessSomethingTookIt) {
    QStringList up;
    t.form.OnKeyUp = [&](rtl::TObject*, int& key, QChar&, ShiftState) { up << QString::number(key); };
    t.save->SetFocus();
    Key(Qt::Key_Escape);
    // A dropped-down list takes Escape: it closes, and no back key follows.
    t.combo->SetFocus();
    t.combo->DropDown();
    Key(Qt::Key_Escape);
    EXPECT_FALSE(t.combo->DroppedDown());
    // A tablet's own back key arrives as itself.
    Key(Qt::Key_Back);
    EXPECT_EQ(up, QStringList({QString::number(vk::HardwareBack), QString::number(vk::Escape), QString::number(vk::HardwareBack)}));
}

TEST_F(Controls, EveryControlIsDrawnAndCheckedByRegion) {
    host.Flush();
    const QImage shot = host.Grab();
    shot.save(uitest::ScreenshotDir() + "/StandardControls.png");
    const QImage hi = uitest::RenderAndSave(t.form, "StandardControls@2x", 2);
    const TAlphaColor back = 0xFFF2F2F7;
    for (const QImage* image : {&shot, &hi}) {
        SCOPED_TRACE(image->devicePixelRatio());
        auto ink = [&](Control* c, TAlphaColor ground) {
            const RectF r = c->AbsoluteRect();
            return uitest::InkBox(*image, QRectF(r.left + 3, r.top + 3, r.Width() - 6, r.Height() - 6), ground);
        };
        // Text is drawn where its controls are.
        EXPECT_FALSE(uitest::InkBox(*image, QRectF(20, 14, 300, 34), back).isEmpty());
        for (Control* c : std::initializer_list<Control*>{t.save, t.edit, t.number, t.combo, t.date, t.time, t.comboEdit})
            EXPECT_FALSE(ink(c, Colors::White).isEmpty()) << c->ClassName().toStdString();
        // The focused edit: its ring in the focus colour; the others' borders grey.
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 21, 120), 0xFF3B8EEA, 40));
        EXPECT_FALSE(uitest::Near(uitest::PixelAt(*image, 21, 160), 0xFF3B8EEA, 40));
        // Disabled controls are paler: their darkest text pixel is lighter.
        auto darkest = [&](Control* c) {
            const RectF r = c->AbsoluteRect();
            int best = 255;
            const qreal s = image->devicePixelRatio();
            for (int y = int(r.top * s); y < int(r.bottom * s); ++y)
                for (int x = int(r.left * s); x < int(r.right * s); ++x) best = std::min(best, qGray(image->pixel(x, y)));
            return best;
        };
        EXPECT_GT(darkest(t.disabledButton), darkest(t.save) + 40);
        EXPECT_GT(darkest(t.disabledCheck), darkest(t.checked) + 40);
        // States: the switch on is green, off is light; the ticked box is blue.
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 212, 320), 0xFF4CD964, 10));
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 312, 320), 0xFFE5E5EA, 10));
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 25, 352), 0xFF007AFF, 10));
        // The list's current row, the grid's header and its selected cell.
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 330, 566), 0xFFCFE3FA, 4));
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 300, 712), 0xFFEDEDED, 4));
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 290, 802), 0xFFCFE3FA, 4));
        // The tab strip marks the active tab; the callout's pointer stands above its body.
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 460, 98), 0xFF007AFF, 10));
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 456, 280), Colors::White, 4));
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(*image, 436, 280), back, 4));
        // Glyphs: the glow around the green disc, gold on the grey one's rim.
        EXPECT_GT(GreenOf(uitest::PixelAt(*image, 190, 897)), RedOf(uitest::PixelAt(*image, 190, 897)) + 20);
        const TAlphaColor rim = uitest::PixelAt(*image, 310, 905);
        EXPECT_GT(RedOf(rim), BlueOf(rim) + 30);
        // The scroll boxes show where they are: a bar on the vertical one.
        EXPECT_FALSE(uitest::Near(uitest::PixelAt(*image, 564, 450), 0xFFFFF59D, 10));
        EXPECT_FALSE(ink(t.paragraph, back).isEmpty());
    }
}

}  // namespace
