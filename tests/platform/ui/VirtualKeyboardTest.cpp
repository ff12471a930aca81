// The virtual keyboard: text controls ask for it when they take the focus and give it
// up when the focus leaves text controls; the form reports it with its rectangle; the
// auto-show mode decides; without a service nothing happens. The platform's reports
// can be injected into the form directly.

#include "platform/ui/VirtualKeyboard.h"

#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Memo.h"
#include "tests/platform/ui/support/EventLog.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct Keyboard : ::testing::Test {
    Form form;
    Edit* edit = new Edit(&form);
    Memo* memo = new Memo(&form);
    Button* button = new Button(&form);
    QStringList reports;

    Keyboard() {
        edit->SetBounds(20, 20, 200, 30);
        memo->SetBounds(20, 60, 200, 100);
        button->SetBounds(20, 200, 100, 30);
        for (Control* c : std::initializer_list<Control*>{edit, memo, button}) c->SetParent(&form);
        form.OnVirtualKeyboardShown = [this](rtl::TObject*, bool visible, const RectF& r) {
            reports << QStringLiteral("shown %1 %2,%3,%4,%5").arg(visible).arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
        };
        form.OnVirtualKeyboardHidden = [this](rtl::TObject*, bool visible, const RectF&) {
            reports << QStringLiteral("hidden %1").arg(visible);
        };
    }
    ~Keyboard() override { VirtualKeyboard::SetAutoShowMode(VKAutoShowMode::DefinedBySystem); }
};

TEST_F(Keyboard, TextControlsBringItUpAndOtherControlsTakeItAway) {
    SimulatedVirtualKeyboard keyboard(300);
    VirtualKeyboardScope scope(keyboard);
    uitest::Tap(*edit);
    EXPECT_TRUE(form.VirtualKeyboardVisible());
    EXPECT_EQ(keyboard.Target(), edit);
    uitest::Tap(*memo);  // text to text: the keyboard stays
    EXPECT_EQ(keyboard.Target(), memo);
    uitest::Tap(*button);
    EXPECT_FALSE(form.VirtualKeyboardVisible());
    EXPECT_EQ(reports, QStringList({"shown 1 0,724,768,1024", "hidden 0"}));
}

TEST_F(Keyboard, TheAutoShowModeDecides) {
    SimulatedVirtualKeyboard keyboard;
    VirtualKeyboardScope scope(keyboard);
    VirtualKeyboard::SetAutoShowMode(VKAutoShowMode::Never);
    uitest::Tap(*edit);
    EXPECT_TRUE(reports.isEmpty());
    VirtualKeyboard::SetAutoShowMode(VKAutoShowMode::Always);
    uitest::Tap(*memo);
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(Keyboard, ADesktopHasNoKeyboardAndThePlatformsReportsCanBeInjected) {
    ASSERT_EQ(VirtualKeyboard::Service(), nullptr);
    uitest::Tap(*edit);
    EXPECT_TRUE(reports.isEmpty());
    form.VirtualKeyboardShown({0, 700, 768, 1024});
    EXPECT_TRUE(form.VirtualKeyboardVisible());
    EXPECT_EQ(form.VirtualKeyboardBounds(), RectF(0, 700, 768, 1024));
    form.VirtualKeyboardHidden();
    EXPECT_EQ(reports, QStringList({"shown 1 0,700,768,1024", "hidden 0"}));
}

}  // namespace
