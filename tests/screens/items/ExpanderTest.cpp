// The group box: folding with the remembered height, the check box that enables the
// group, the badges, and the header tapped through the form.

#include "screens/items/Expander.h"

#include "platform/ui/CheckBox.h"
#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"

#include <gtest/gtest.h>

namespace {

TEST(KelvaneExpander, ChildrenGoIntoTheContentAndFoldingRestoresTheHeight) {
    TKelvaneExpander expander;
    expander.SetHeight(240);
    auto* line = new ui::Layout(&expander);
    // The expander is asked for as parent, yet the line must end up under Content(), so that
    // hiding the content on folding hides it too.
    line->SetParent(&expander);
    EXPECT_EQ(line->Parent(), expander.Content());
    expander.SetIsExpanded(false);
    EXPECT_FALSE(expander.Content()->Visible());
    EXPECT_FLOAT_EQ(expander.Height(), TKelvaneExpander::HeaderHeight);
    expander.SetIsExpanded(true);
    EXPECT_FLOAT_EQ(expander.Height(), 240);
    EXPECT_TRUE(expander.Content()->Visible());
    // The content starts 60 below the top and takes the rest of the restored height: 240 - 60 =
    // 180.
    EXPECT_FLOAT_EQ(expander.Content()->Position().y, 60);
    EXPECT_FLOAT_EQ(expander.Content()->Height(), 180);

    TKelvaneExpander fresh;
    fresh.SetHeight(90);
    // Called with no fold before it, so there is no stored height to apply and 90 must survive.
    fresh.RestoreExpanded();
    EXPECT_FLOAT_EQ(fresh.Height(), 90);  // nothing remembered, nothing changed
}

TEST(KelvaneExpander, TheCheckBoxEnablesTheGroup) {
    TKelvaneExpander expander;
    int changes = 0;
    expander.OnCheckChange = [&](rtl::TObject* sender) {
        EXPECT_EQ(sender, &expander);
        ++changes;
    };
    EXPECT_FALSE(expander.Check()->Visible());
    expander.SetShowCheck(true);
    EXPECT_TRUE(expander.Check()->Visible());
    // The group starts out checked, so this first click unchecks it, disables the content and
    // raises the event once, with the expander as sender rather than the check box.
    expander.Check()->Click();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(expander.IsChecked());
    EXPECT_FALSE(expander.Content()->Enabled());
    expander.SetIsChecked(true);  // in code: no event
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(expander.Content()->Enabled());
    EXPECT_TRUE(expander.Check()->IsChecked());
}

TEST(KelvaneExpander, ATapOnTheHeaderToggles) {
    ui::Form form;
    auto* expander = new TKelvaneExpander(&form);
    expander->SetParent(&form);
    expander->SetBounds(0, 0, 400, 300);
    // The tap must still fold the group with hit testing off on the expander itself.
    expander->SetHitTest(false);
    // The expander sits at 0,0, so form and expander coordinates agree; y = 30 falls in the top
    // 60, above the content.
    form.DispatchMouseDown(ui::MouseButton::Left, {}, 200, 30);
    form.DispatchMouseUp(ui::MouseButton::Left, {}, 200, 30);
    EXPECT_FALSE(expander->IsExpanded());
    // The same point works again because the header stays in place when folded.
    form.DispatchMouseDown(ui::MouseButton::Left, {}, 200, 30);
    form.DispatchMouseUp(ui::MouseButton::Left, {}, 200, 30);
    EXPECT_TRUE(expander->IsExpanded());
    EXPECT_FLOAT_EQ(expander->Height(), 300);
}

}  // namespace
