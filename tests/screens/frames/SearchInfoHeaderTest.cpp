// The search info header: the host's centred text, 32 points high and 64 when set
// large, back to 32 afterwards; the width stays.

#include "platform/ui/TextControl.h"
#include "screens/frames/SearchInfoHeader.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"

namespace {

using framestest::FrameFixture;

class SearchInfoHeader : public FrameFixture {};

TEST_F(SearchInfoHeader, IsLargeHeightSwitchesBetweenOneAndTwoLines) {
    auto* header = new TSearchInfoHeader(&form);
    header->SetParent(&form);
    Show(768, 80);
    EXPECT_EQ(header->ClassName(), QStringLiteral("TSearchInfoHeader"));
    EXPECT_EQ(header->Height(), 32);
    header->SetAlign(ui::AlignLayout::None);
    header->SetWidth(500);
    header->SetIsLargeHeight(true);
    EXPECT_EQ(header->Height(), 64);
    EXPECT_EQ(header->Width(), 500) << "the width stays";
    header->SetIsLargeHeight(false);
    EXPECT_EQ(header->Height(), 32);
    header->SetIsLargeHeight(false);
    EXPECT_EQ(header->Height(), 32);
    EXPECT_EQ(header->Width(), 500);

    header->SetAlign(ui::AlignLayout::Top);
    header->lblText->SetText(QStringLiteral("No Projects match your criteria."));
    const QImage image = Screenshots(QStringLiteral("FramesSearchInfoHeader"));
    // The text sits in the middle of the bar.
    const QRect ink = uitest::InkBox(image, QRectF(0, 0, 768, 32), 0xFFFFFFFF);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 384, 12);
}

}  // namespace
