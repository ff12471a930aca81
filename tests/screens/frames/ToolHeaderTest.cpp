// The tool header of the case screens: its controls with the frame's colours (labels
// 0xFFEEEEEE, the "All Files" button outlined and captioned in white, the help button
// captioned in white and hidden), and its bar rendered.

#include "app/StyledButtons.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/ToolHeader.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"

namespace {

using framestest::FrameFixture;

class ToolHeader : public FrameFixture {
protected:
    ToolHeader() {
        header = new TToolHeader(&form);
        header->SetParent(&form);
        Show(768, TToolHeader::kHeight);
    }
    TToolHeader* header = nullptr;
};

TEST_F(ToolHeader, HoldsItsControlsInTheFramesColours) {
    EXPECT_EQ(header->ClassName(), QStringLiteral("TToolHeader"));
    EXPECT_EQ(header->Width(), 768);
    EXPECT_EQ(header->Height(), 32);
    EXPECT_EQ(header->lblPrefix->GetText(), QStringLiteral("Signed in as"));
    EXPECT_EQ(header->lblPrefix->TextSettings().fontColor, 0xFFEEEEEEu);
    EXPECT_EQ(header->lblUserName->TextSettings().fontColor, 0xFFEEEEEEu);
    EXPECT_EQ(header->btnSwitchCase->GetText(), QStringLiteral("All Files"));
    EXPECT_EQ(header->btnSwitchCase->TextSettings().fontColor, 0xFFFFFFFFu);
    EXPECT_EQ(header->btnSwitchCase->BackgroundColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(header->btnSwitchCase->Visible());
    EXPECT_EQ(header->btnHelp->GetText(), QStringLiteral("Help"));
    EXPECT_EQ(header->btnHelp->TextSettings().fontColor, 0xFFFFFFFFu);
    EXPECT_FALSE(header->btnHelp->Visible());
}

TEST_F(ToolHeader, ItsButtonsTakeTapsAndTheBarIsRendered) {
    int switched = 0, helped = 0;
    header->btnSwitchCase->OnClick = [&](rtl::TObject*) { ++switched; };
    header->btnHelp->OnClick = [&](rtl::TObject*) { ++helped; };
    header->lblUserName->SetText(QStringLiteral("auditor@example.com"));
    Tap(header->btnHelp);  // hidden: no tap reaches it
    EXPECT_EQ(helped, 0);
    header->btnHelp->SetVisible(true);

    const QImage image = Screenshots(QStringLiteral("FramesToolHeader"));
    Tap(header->btnSwitchCase);
    EXPECT_EQ(switched, 1);
    Tap(header->btnHelp);
    EXPECT_EQ(helped, 1);
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 4, 4), TToolHeader::kBarColor));
    // Left to right: prefix, name, help, "All Files" at the end of the bar.
    const ui::RectF prefix = header->lblPrefix->AbsoluteRect(), name = header->lblUserName->AbsoluteRect(),
                    help = header->btnHelp->AbsoluteRect(), all = header->btnSwitchCase->AbsoluteRect();
    EXPECT_LE(prefix.right, name.left);
    EXPECT_LE(name.right, help.left);
    EXPECT_LE(help.right, all.left);
    EXPECT_LE(all.right, 768);
    for (const ui::RectF& r : {prefix, name, help, all})
        EXPECT_FALSE(uitest::InkBox(image, QRectF(r.left, 4, r.Width(), 24), TToolHeader::kBarColor).isEmpty());
}

}  // namespace
