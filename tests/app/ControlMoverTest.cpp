// The control mover under a keyboard of 324 points on a 768 by 1024 form: a field
// that stays visible is not moved, one under the keyboard lifts its container just
// enough (2 + 30 points above the keyboard), a second, lower field lifts it further,
// the first field again moves nothing, and hiding the keyboard (or the navigation's
// reset) puts the container back at once with its alignment.

#include "app/ControlMover.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"

#include <gtest/gtest.h>

namespace {

const ui::RectF kKeyboard{0, 700, 768, 1024};  // its top at 700

class ControlMover : public ::testing::Test {
protected:
    ControlMover() : clockScope(clock) {
        form.SetSize(768, 1024);
        container = new ui::Layout(&form);
        container->SetAlign(ui::AlignLayout::Client);
        container->SetParent(&form);
        mover = new TControlMover(&form);
        mover->SetParent(&form);
        mover->OnGetMoveControl = [this](rtl::TObject*, ui::Control*, ui::Control*& move) { move = container; };
        mover->OnKeyboardShown = [this](rtl::TObject*) { ++shown; };
    }
    ui::Edit* Field(float y) {
        auto* edit = new ui::Edit(&form);
        edit->SetBounds(20, y, 300, 30);
        edit->SetParent(container);
        return edit;
    }
    // Focuses the field with the keyboard up and lets the slide finish.
    void FocusWithKeyboard(ui::Edit* field) {
        field->SetFocus();
        form.VirtualKeyboardShown(kKeyboard);
        clock.Advance(200);
    }

    rtl::FakeClock clock;
    rtl::ClockScope clockScope;
    ui::Form form;
    ui::Layout* container = nullptr;
    TControlMover* mover = nullptr;
    int shown = 0;
};

TEST_F(ControlMover, LiftsTheContainerJustAboveTheKeyboardAndPutsItBack) {
    ui::Edit* top = Field(100);
    ui::Edit* low = Field(800);
    ui::Edit* lower = Field(900);

    FocusWithKeyboard(top);  // 100 + 30 + 32 stays above 700
    EXPECT_FLOAT_EQ(container->Position().y, 0);
    EXPECT_TRUE(mover->KeyboardVisible());

    FocusWithKeyboard(low);  // 800 + 30 + 2 + 30 - 700
    EXPECT_FLOAT_EQ(container->Position().y, -162);
    EXPECT_EQ(container->Align(), ui::AlignLayout::None);

    FocusWithKeyboard(lower);  // at 738 now: 738 + 30 + 32 - 700 more
    EXPECT_FLOAT_EQ(container->Position().y, -262);

    FocusWithKeyboard(low);  // well above the keyboard now
    EXPECT_FLOAT_EQ(container->Position().y, -262);
    EXPECT_EQ(shown, 4);

    form.VirtualKeyboardHidden();  // back at once, no slide
    EXPECT_FLOAT_EQ(container->Position().y, 0);
    EXPECT_EQ(container->Align(), ui::AlignLayout::Client);
    EXPECT_FALSE(mover->KeyboardVisible());
    EXPECT_TRUE(mover->SaveProps().empty());
}

TEST_F(ControlMover, TheNavigationsResetPutsTheContainerBack) {
    FocusWithKeyboard(Field(950));
    EXPECT_LT(container->Position().y, 0);
    mover->Reset(false);
    EXPECT_FLOAT_EQ(container->Position().y, 0);
    EXPECT_EQ(container->Align(), ui::AlignLayout::Client);
}

TEST_F(ControlMover, WithoutAHandlerNothingMovesButTheEventStillComes) {
    mover->OnGetMoveControl = nullptr;
    FocusWithKeyboard(Field(950));
    EXPECT_FLOAT_EQ(container->Position().y, 0);
    EXPECT_EQ(shown, 1);
}

TEST_F(ControlMover, TheFormsOwnKeyboardHandlersStillRun) {
    ui::Form other;
    auto* field = new ui::Edit(&other);
    field->SetParent(&other);
    field->SetFocus();  // without a focused control the mover stops before any event
    int formShown = 0, formHidden = 0;
    other.OnVirtualKeyboardShown = [&](rtl::TObject*, bool, const ui::RectF&) { ++formShown; };
    other.OnVirtualKeyboardHidden = [&](rtl::TObject*, bool, const ui::RectF&) { ++formHidden; };
    {
        TControlMover taken(&other);
        other.VirtualKeyboardShown(kKeyboard);
        other.VirtualKeyboardHidden();
        EXPECT_EQ(formShown, 1);
        EXPECT_EQ(formHidden, 1);
    }
    // Gone with the mover: the form has its own handlers back.
    other.VirtualKeyboardShown(kKeyboard);
    EXPECT_EQ(formShown, 2);
}

}  // namespace
