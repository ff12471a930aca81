// Buttons: a tap clicks, a press that leaves the button does not, the pressed look
// shows only under the pointer, keys click a focused button, a disabled one takes
// nothing, and a speed button leaves the focus where it was. (The focus ring after a
// tap: FormTest.)

#include "platform/ui/Button.h"

#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/internal/ControlLook.h"
#include "tests/platform/ui/support/EventLog.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct ButtonForm : ::testing::Test {
    Form form;
    Button* button = new Button(&form);
    Edit* edit = new Edit(&form);
    uitest::EventLog log;

    ButtonForm() {
        button->SetBounds(20, 20, 100, 30);
        button->SetText("Save");
        button->SetParent(&form);
        edit->SetBounds(20, 100, 200, 30);
        edit->SetParent(&form);
        log.Watch(*button, "b");
    }
    bool Shaded() {
        RecordingCanvas canvas;
        form.PaintTo(canvas);
        for (const CanvasCall& c : canvas.CallsOf(CanvasCall::Kind::FillRect))
            if (c.brush.color == look::PressedShade) return true;
        return false;
    }
};

TEST_F(ButtonForm, TapsKeysAndTheirEvents) {
    uitest::Tap(*button);
    uitest::Press(form, vk::Space);
    uitest::Press(form, vk::Return);
    // Pressed, dragged off and released outside: no click.
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 30, 30);
    form.DispatchMouseMove(ssLeft, 300, 300);
    form.DispatchMouseUp(MouseButton::Left, 0, 300, 300);
    button->SetEnabled(false);
    uitest::Tap(*button);
    EXPECT_EQ(log.Take(), uitest::Events({"b enter", "b click", "b click", "b click"}));
}

TEST_F(ButtonForm, ThePressedLookFollowsThePointer) {
    EXPECT_FALSE(Shaded());
    form.DispatchMouseDown(MouseButton::Left, ssLeft, 30, 30);
    EXPECT_TRUE(Shaded());
    form.DispatchMouseMove(ssLeft, 300, 300);
    EXPECT_FALSE(Shaded());
    form.DispatchMouseMove(ssLeft, 40, 30);
    EXPECT_TRUE(Shaded());
    form.DispatchMouseUp(MouseButton::Left, 0, 40, 30);
    EXPECT_FALSE(Shaded());
}

TEST_F(ButtonForm, ASpeedButtonLeavesTheFocusInTheEdit) {
    auto* speed = new SpeedButton(&form);
    speed->SetBounds(300, 20, 60, 30);
    speed->SetParent(&form);
    log.Watch(*speed, "s");
    log.Watch(*edit, "e");
    uitest::Tap(*edit);
    uitest::Tap(*speed);
    uitest::Tap(*button);
    EXPECT_EQ(log.Take(), uitest::Events({"e enter", "e click", "s click", "e exit", "b enter", "b click"}));
}

}  // namespace
