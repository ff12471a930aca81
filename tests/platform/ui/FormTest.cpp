// Input through the form, as the window hands it over: presses, moves, releases and
// clicks, capture, focus with enter and exit, keys (consumed or passed on), the wheel
// going up the parents, an ancestor taking a drag over, the virtual keyboard's
// reports, the focus ring that a tap does not bring, and the owned components freed
// while the form is whole.

#include "platform/ui/Form.h"

#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/Switch.h"
#include "platform/ui/internal/ControlLook.h"
#include "tests/platform/ui/support/EventLog.h"

#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <string>

using namespace ui;

namespace {

// A form with two buttons side by side inside a panel; each control logs its events.
struct Buttons : ::testing::Test {
    // The form is declared before the pointers and the log because members are built in that
    // order, and each control's initializer hands it the form's address as owner. The pointers are
    // plain links: the form owns the controls and frees them.
    Form form;
    Control* panel = new Control(&form);
    Control* left = new Control(&form);
    Control* right = new Control(&form);
    QStringList log;

    Buttons() {
        // The panel spans x 100 to 400 and y 100 to 200 on the form. The left control covers x 100
        // to 200, the right one 300 to 400, and between them the panel lies bare.
        panel->SetBounds(100, 100, 300, 100);
        panel->SetParent(&form);
        left->SetBounds(0, 0, 100, 100);
        left->SetName("left");
        left->SetParent(panel);
        right->SetBounds(200, 0, 100, 100);
        right->SetName("right");
        right->SetParent(panel);
        for (Control* c : {left, right, panel}) Watch(c);
    }
    void Watch(Control* c) {
        // Only the panel arrives here without a name. It gets one before the copy below is taken,
        // as the handlers hold the name by value and would not see a later change.
        if (c->Name().isEmpty()) c->SetName("panel");
        const QString n = c->Name();
        c->OnMouseDown = [this, n](rtl::TObject*, MouseButton, ShiftState, float x, float y) {
            log << QStringLiteral("%1 down %2,%3").arg(n).arg(x).arg(y);
        };
        c->OnMouseUp = [this, n](rtl::TObject*, MouseButton, ShiftState, float x, float y) {
            log << QStringLiteral("%1 up %2,%3").arg(n).arg(x).arg(y);
        };
        c->OnMouseMove = [this, n](rtl::TObject*, ShiftState, float x, float y) { log << QStringLiteral("%1 move %2,%3").arg(n).arg(x).arg(y); };
        c->OnClick = [this, n](rtl::TObject*) { log << n + " click"; };
        c->OnEnter = [this, n](rtl::TObject*) { log << n + " enter"; };
        c->OnExit = [this, n](rtl::TObject*) { log << n + " exit"; };
    }
};

TEST_F(Buttons, PressAndReleaseOnOneControlClicks) {
    // Dispatch takes form coordinates, while the handlers get the control's own: 150,120 less the
    // panel's 100,100 and the control's 0,0 gives 50,20.
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 150, 120);
    form.DispatchMouseUp(MouseButton::Left, 0, 160, 130);
    EXPECT_EQ(log, QStringList({"left down 50,20", "left up 60,30", "left click"}));
}

TEST_F(Buttons, ReleaseElsewhereDoesNotClickAndMovesGoWhereThePointerIs) {
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 150, 120);
    // Without capture a move goes to the control under the pointer: 350 - 100 - 200 = 50 in the
    // right one. The release still belongs to the pressed control, where 350 - 100 = 250 lies
    // outside its width of 100, so no click follows.
    form.DispatchMouseMove(ssLeft, 350, 120);
    form.DispatchMouseUp(MouseButton::Left, 0, 350, 120);
    EXPECT_EQ(log, QStringList({"left down 50,20", "right move 50,20", "left up 250,20"}));
}

TEST_F(Buttons, AutoCaptureKeepsTheMovesWithThePressedControl) {
    // With capture the same move stays with the left control and reads 250,20. Straying outside
    // does not forfeit the click: what counts is that the release at 70,20 is inside again.
    left->SetAutoCapture(true);
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 150, 120);
    form.DispatchMouseMove(ssLeft, 350, 120);
    form.DispatchMouseMove(ssLeft, 160, 120);
    form.DispatchMouseUp(MouseButton::Left, 0, 170, 120);
    EXPECT_EQ(log, QStringList({"left down 50,20", "left move 250,20", "left move 60,20", "left up 70,20", "left click"}));
}

TEST_F(Buttons, DisabledControlsPassTheirPointToWhatIsBeneath) {
    // A disabled control is passed over when the point is looked up, so the panel gets the whole
    // press, click included. The numbers stay 50,20 because the left control sits at the panel's
    // origin.
    left->SetEnabled(false);
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 150, 120);
    form.DispatchMouseUp(MouseButton::Left, 0, 150, 120);
    EXPECT_EQ(log, QStringList({"panel down 50,20", "panel up 50,20", "panel click"}));
}

TEST_F(Buttons, FocusMovesWithPressesOnFocusableControls) {
    left->SetCanFocus(true);
    right->SetCanFocus(true);
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 150, 120);
    form.DispatchMouseUp(MouseButton::Left, 0, 150, 120);
    // Drops the lines of the press and of the first focus, so that the comparison sees just the
    // exchange: exit from the old control comes before enter on the new one.
    log.clear();
    right->SetFocus();
    EXPECT_EQ(log, QStringList({"left exit", "right enter"}));
    EXPECT_TRUE(right->IsFocused());
    log.clear();
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 250, 120);  // the panel cannot focus
    EXPECT_TRUE(right->IsFocused());
    right->SetVisible(false);  // a hidden control loses the focus quietly
    EXPECT_EQ(form.Focused(), nullptr);
    left->SetEnabled(false);
    // Asking for the focus on a disabled control has no effect, although it can focus when
    // enabled.
    left->SetFocus();
    EXPECT_EQ(form.Focused(), nullptr);
}

TEST_F(Buttons, FreeingTheFocusedAndPressedControlLeavesNoLink) {
    left->SetCanFocus(true);
    // This press makes the control both the focused and the pressed one, so the form holds two
    // links to it when it is deleted. Both must be cleared by the deletion, or the release below
    // would be sent to freed memory.
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 150, 120);
    delete left;
    left = nullptr;
    EXPECT_EQ(form.Focused(), nullptr);
    EXPECT_EQ(form.PressedControl(), nullptr);
    form.DispatchMouseUp(MouseButton::Left, 0, 150, 120);  // lands on the panel, no click
    // The panel's release is the last entry, which shows that no click came after it: the panel
    // was not the control that took the press.
    EXPECT_EQ(log.last(), "panel up 50,20");
}

TEST_F(Buttons, KeysGoToTheFocusedControlThenToTheFormUnlessConsumed) {
    left->SetCanFocus(true);
    left->SetFocus();
    QStringList keys;
    left->OnKeyDown = [&](rtl::TObject*, int& key, QChar& ch, ShiftState) {
        keys << QStringLiteral("left %1 %2").arg(key).arg(ch.isNull() ? QString("-") : QString(ch));
        // The key is passed by reference, and setting it to zero is how a handler consumes it. The
        // form's handler then never sees 13, only the 65 that the control left alone.
        if (key == vk::Return) key = 0;  // consumed
    };
    form.OnKeyDown = [&](rtl::TObject*, int& key, QChar&, ShiftState) { keys << QStringLiteral("form %1").arg(key); };
    int key = vk::Return;
    QChar ch;
    form.DispatchKeyDown(key, ch, 0);
    // Both variables are set anew, since a handler may have changed them through the references
    // during the first dispatch.
    key = 'A';
    ch = 'a';
    form.DispatchKeyDown(key, ch, 0);
    EXPECT_EQ(keys, QStringList({"left 13 -", "left 65 a", "form 65"}));
}

TEST_F(Buttons, WheelGoesUpTheParentsUntilHandled) {
    QStringList wheel;
    // This handler leaves the handled flag alone, so the wheel goes on to the parent. The panel
    // sets it, and the form's handler stays silent.
    left->OnMouseWheel = [&](rtl::TObject*, ShiftState, int delta, bool&) { wheel << QStringLiteral("left %1").arg(delta); };
    panel->OnMouseWheel = [&](rtl::TObject*, ShiftState, int delta, bool& handled) {
        wheel << QStringLiteral("panel %1").arg(delta);
        handled = true;
    };
    form.OnMouseWheel = [&](rtl::TObject*, ShiftState, int, bool&) { wheel << "form"; };
    form.DispatchMouseWheel(0, -120, 150, 120);
    EXPECT_EQ(wheel, QStringList({"left -120", "panel -120"}));
}

TEST_F(Buttons, HoverEntersAndLeaves) {
    QStringList hover;
    left->OnMouseEnter = [&](rtl::TObject*) { hover << "enter left"; };
    left->OnMouseLeave = [&](rtl::TObject*) { hover << "leave left"; };
    form.DispatchMouseMove(0, 150, 120);
    // A second move within the same control must not raise another enter.
    form.DispatchMouseMove(0, 160, 120);
    EXPECT_TRUE(left->IsMouseOver());
    // The pointer leaves the window without a move to another control, so the leave event has to
    // come from this call.
    form.DispatchMouseLeave();
    EXPECT_EQ(hover, QStringList({"enter left", "leave left"}));
}

// The panel takes drags of more than 20 points over from its children.
struct DragTaker : Control {
    // Points at the test's own list, so the questions asked here and the events logged by the
    // handlers share one order.
    QStringList* log;
    explicit DragTaker(QStringList* l) : log(l) { SetAutoCapture(true); }
    bool InterceptDrag(Control* pressed, PointF down, PointF now) override {
        *log << QStringLiteral("asked %1 %2").arg(pressed->Name()).arg(now.x - down.x);
        // Returning true takes the drag. Only the distance to the right counts: exactly 20 is not
        // enough, and a drag to the left gives a negative number.
        return now.x - down.x > 20;
    }
};

TEST(FormDrag, AnAncestorTakesTheDragOverAndThePressIsCancelled) {
    Form form;
    QStringList log;
    auto* taker = new DragTaker(&log);
    // The constructor takes only the log, so ownership is given here and the form frees the
    // control.
    taker->SetOwner(&form);
    taker->SetName("taker");
    taker->SetBounds(0, 0, 400, 200);
    taker->SetParent(&form);
    auto* child = new Control(&form);
    child->SetName("child");
    child->SetBounds(10, 10, 100, 100);
    child->SetParent(taker);
    for (Control* c : std::initializer_list<Control*>{taker, child}) {
        const QString n = c->Name();
        c->OnMouseDown = [&log, n](rtl::TObject*, MouseButton, ShiftState, float x, float y) { log << QStringLiteral("%1 down %2,%3").arg(n).arg(x).arg(y); };
        c->OnMouseMove = [&log, n](rtl::TObject*, ShiftState, float x, float) { log << QStringLiteral("%1 move %2").arg(n).arg(x); };
        c->OnMouseUp = [&log, n](rtl::TObject*, MouseButton, ShiftState, float x, float) { log << QStringLiteral("%1 up %2").arg(n).arg(x); };
        c->OnClick = [&log, n](rtl::TObject*) { log << n + " click"; };
    }
    // The ancestor is asked before the child gets the press, with a distance of 0, and again at
    // each move: 60 - 50 = 10 leaves the drag with the child, 80 - 50 = 30 takes it. The taker
    // then gets a press at the original point 50,50, followed by the move to 80. After that it is
    // not asked again.
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 50, 50);
    form.DispatchMouseMove(ssLeft, 60, 50);
    EXPECT_TRUE(child->Pressed());
    form.DispatchMouseMove(ssLeft, 80, 50);
    EXPECT_FALSE(child->Pressed());  // cancelled: no release, no click
    form.DispatchMouseMove(ssLeft, 90, 50);
    form.DispatchMouseUp(MouseButton::Left, 0, 90, 50);
    EXPECT_EQ(log, QStringList({"asked child 0", "child down 40,40", "asked child 10", "child move 50", "asked child 30", "taker down 50,50",
                                "taker move 80", "taker move 90", "taker up 90", "taker click"}));
}

TEST(FormKeyboard, TheVirtualKeyboardsReportsRaiseTheFormsEvents) {
    Form form;
    QStringList log;
    form.OnVirtualKeyboardShown = [&](rtl::TObject*, bool visible, const RectF& r) {
        log << QStringLiteral("shown %1 %2").arg(visible).arg(r.top);
    };
    form.OnVirtualKeyboardHidden = [&](rtl::TObject*, bool visible, const RectF& r) {
        log << QStringLiteral("hidden %1 %2").arg(visible).arg(r.top);
    };
    form.VirtualKeyboardShown({0, 760, 768, 1024});
    EXPECT_TRUE(form.VirtualKeyboardVisible());
    // The hiding report carries no rectangle, yet the handler gets the one last shown, hence the
    // same top of 760.
    form.VirtualKeyboardHidden();
    EXPECT_FALSE(form.VirtualKeyboardVisible());
    EXPECT_EQ(log, QStringList({"shown 1 760", "hidden 0 760"}));
}

// The form's owned components that are not its children (a mover that hooked the form's
// keyboard events) are freed while the form is still a form: their destructors may give
// back what they took from it.
TEST(FormOwnedComponents, AreFreedWhileTheFormIsWhole) {
    struct Hook : Component {
        Form* form;
        QStringList& log;
        Hook(Form* owner, QStringList& log) : Component(owner), form(owner), log(log) {}
        ~Hook() override {
            // The cast up to Component makes the cast back a real check at run time. Once a form's
            // own destructor has finished and its base's is running, the object no longer counts
            // as a Form and the result would be null.
            log << (dynamic_cast<Form*>(static_cast<Component*>(form)) ? "a form" : "no longer a form");
            // Writes to a member of the form, which is only valid while that member still exists.
            form->OnVirtualKeyboardShown = nullptr;
        }
    };
    // Declared outside the form, since the hook writes to it during the form's deletion.
    QStringList log;
    auto* form = new Form;
    new Hook(form, log);
    new Control(form);  // owned, never parented
    delete form;
    EXPECT_EQ(log, QStringList({"a form"}));
}

// The controls a tap focuses (a button, a check box, a switch) draw their focus ring for
// a focus from the keyboard or by code, not after a tap, until a key comes.
TEST(FormFocusRing, ShowsForAFocusFromTheKeyboardOrCodeNotAfterATap) {
    const struct {
        const char* name;
        // Makes the control with the form as owner; bounds and parent are set in the loop, alike
        // for each kind.
        std::function<Control*(Form&)> make;
    } kinds[] = {
        {"button", [](Form& f) { return new Button(&f); }},
        {"check box", [](Form& f) { return new CheckBox(&f); }},
        {"switch", [](Form& f) { return new Switch(&f); }},
    };
    const struct {
        const char* name;
        std::function<void(Form&, Control&, Control&)> act;
        // The expected outcome: whether the control ends up with the focus, and whether its ring
        // shows.
        bool focused, ringed;
    } cases[] = {
        {"tapped", [](Form&, Control& c, Control&) { uitest::Tap(c); }, true, false},
        {"tapped twice", [](Form&, Control& c, Control&) { uitest::Tap(c); uitest::Tap(c); }, true, false},
        {"focused by code", [](Form&, Control& c, Control&) { c.SetFocus(); }, true, true},
        {"focused by code, then tapped", [](Form&, Control& c, Control&) { c.SetFocus(); uitest::Tap(c); }, true, false},
        {"tapped, then a key", [](Form& f, Control& c, Control&) { uitest::Tap(c); uitest::Press(f, vk::Space); }, true, true},
        {"tapped, away and back by code",
         [](Form&, Control& c, Control& edit) {
             uitest::Tap(c);
             // The tap on the edit takes the focus away, so the call after it is a real change of
             // focus by code and not a repeat on a control that already has it.
             uitest::Tap(edit);
             c.SetFocus();
         },
         true, true},
        {"tapped, then the edit", [](Form&, Control& c, Control& edit) { uitest::Tap(c); uitest::Tap(edit); }, false, false},
    };
    for (const auto& kind : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            // Each pairing of kind and case gets a fresh form, so a tap or key from one case
            // cannot affect the ring in the next.
            Form form;
            Control* control = kind.make(form);
            control->SetBounds(20, 20, 100, 30);
            control->SetParent(&form);
            auto* edit = new Edit(&form);
            edit->SetBounds(20, 100, 200, 30);
            edit->SetParent(&form);
            // The focus starts on the edit, so in each case the control has to gain it through the
            // act.
            edit->SetFocus();
            c.act(form, *control, *edit);
            EXPECT_EQ(control->IsFocused(), c.focused);
            EXPECT_EQ(control->FocusRingShown(), c.ringed);
            // What is drawn: a ring's stroke around the control's middle.
            RecordingCanvas canvas;
            // Painting into the recorder checks the drawing itself, as the flag alone could be
            // right while the control draws something else.
            form.PaintTo(canvas);
            bool ringed = false;
            // A rectangle counts if it has the ring's colour and its centre lies within the
            // control. The control covers y 20 to 50 and the edit's middle is at 115, so a ring
            // around the edit would not be mistaken for the control's.
            for (const CanvasCall& call : canvas.CallsOf(CanvasCall::Kind::DrawRect))
                if (call.stroke.color == look::FocusRing && control->AbsoluteRect().Contains(call.AbsoluteRect().Center()))
                    ringed = true;
            EXPECT_EQ(ringed, c.ringed);
        }
    }
}

}  // namespace
