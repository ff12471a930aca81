// The "More..." menu entry: a tap on an entry that shows its icon turns the strip
// grey and raises OnClick, and one second later the timer gives it the restored colour;
// without icon the tap raises OnClick only (no colour, no timer). Rendered.

#include "platform/rtl/TimerService.h"
#include "platform/ui/Timer.h"
#include "screens/frames/MoreMenuEntry.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"

namespace {

using framestest::FrameFixture;

class MoreMenuEntry : public FrameFixture {
protected:
    MoreMenuEntry() : clockScope(clock) {
        entry = new TfrmMoreMenuEntry(&form);
        entry->SetParent(&form);
        entry->lblIcon->SetText(QStringLiteral("P"));
        entry->lblTitle->SetText(QStringLiteral("Add Photo Note"));
        entry->OnClick = [this](rtl::TObject* sender) {
            EXPECT_EQ(sender, entry);
            ++clicks;
        };
        Show(TfrmMoreMenuEntry::kWidth, TfrmMoreMenuEntry::kHeight);
    }
    rtl::FakeClock clock;
    rtl::ClockScope clockScope;
    TfrmMoreMenuEntry* entry = nullptr;
    int clicks = 0;
};

TEST_F(MoreMenuEntry, ATapTurnsTheStripGreyForASecond) {
    const struct {
        const char* name;
        bool iconVisible;
        ui::TAlphaColor afterTap;
        bool timerRuns;
        ui::TAlphaColor afterSecond;
    } cases[] = {
        {"with icon", true, 0xFFC0C0C0, true, 0xFFEEEEEE},
        {"icon hidden", false, 0xFFFFD777, false, 0xFFFFD777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        entry->rectBackground->SetFillColor(TfrmMoreMenuEntry::kColor);
        entry->lblIcon->SetVisible(c.iconVisible);
        clicks = 0;
        Tap(entry->lblTitle);  // the texts take no taps: the strip does
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(entry->rectBackground->Fill().color, c.afterTap);
        EXPECT_EQ(entry->TimerRestore->Enabled(), c.timerRuns);
        clock.Advance(999);
        EXPECT_EQ(entry->rectBackground->Fill().color, c.afterTap);
        clock.Advance(1);
        EXPECT_EQ(entry->rectBackground->Fill().color, c.afterSecond);
        EXPECT_FALSE(entry->TimerRestore->Enabled()) << "it fires once";
    }
}

TEST_F(MoreMenuEntry, IsRenderedWithItsIconAndCaption) {
    EXPECT_EQ(entry->TimerRestore->Interval(), 1000);
    EXPECT_FALSE(entry->TimerRestore->Enabled());
    const QImage image = Screenshots(QStringLiteral("FramesMoreMenuEntry"));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 300, 10), 0xFFFFD777));
    const ui::RectF icon = entry->lblIcon->AbsoluteRect(), title = entry->lblTitle->AbsoluteRect();
    EXPECT_FALSE(uitest::InkBox(image, QRectF(icon.left, icon.top, icon.Width(), icon.Height()), 0xFFFFD777).isEmpty());
    EXPECT_FALSE(uitest::InkBox(image, QRectF(title.left, title.top, 150, title.Height()), 0xFFFFD777).isEmpty());
}

}  // namespace
