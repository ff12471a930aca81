// The small logo: the build text in light grey at creation, and the one-shot timer
// that binds the picture: 10 ms after creation it stops, and a frame that is not on
// the main form stays without picture. (On the main form the sidebars' logos show
// the picture: the project list's tests look at one.)

#include "platform/log/Version.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Image.h"
#include "platform/ui/Timer.h"
#include "screens/frames/SmallLogo.h"
#include "tests/screens/frames/support/FrameFixture.h"

namespace {

using framestest::FrameFixture;

class SmallLogo : public FrameFixture {
protected:
    SmallLogo() : clockScope(clock) {}
    rtl::FakeClock clock;
    rtl::ClockScope clockScope;
};

TEST_F(SmallLogo, ShowsTheBuildAndStopsItsTimerAfterOneTick) {
    auto* logo = new TKelvaneLogoSmall(&form);
    logo->SetParent(&form);
    Show(TKelvaneLogoSmall::kWidth, TKelvaneLogoSmall::kHeight);
    EXPECT_EQ(logo->lblBuildNumber->GetText(), GetBuildText());
    EXPECT_EQ(logo->lblBuildNumber->Color(), 0xFFCCCCCCu);
    EXPECT_EQ(logo->lblBuildNumber->Height(), 17);
    EXPECT_EQ(logo->timer->Interval(), 10);
    EXPECT_TRUE(logo->timer->Enabled());
    clock.Advance(9);
    EXPECT_TRUE(logo->timer->Enabled());
    clock.Advance(1);
    EXPECT_FALSE(logo->timer->Enabled());
    EXPECT_TRUE(logo->glyphLogoSmall->Bitmap().IsEmpty()) << "no main form, no picture";
}

}  // namespace
