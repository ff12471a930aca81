// The title blocks: the content header (icon, title over subtitle) and the plain
// detail (icon beside one title, lines above and below) hold their controls as the
// frames have them and are rendered with the host's texts.

#include "platform/ui/Font.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/TitleBlocks.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"

namespace {

using framestest::FrameFixture;

class TitleBlocks : public FrameFixture {};

TEST_F(TitleBlocks, TheContentHeaderAndThePlainDetailShowTheHostsTexts) {
    auto* header = new TContentHeader(&form);
    header->SetParent(&form);
    auto* detail = new TPlainDetail(&form);
    detail->SetAlign(ui::AlignLayout::Top);
    detail->SetBounds(0, 200, 768, TPlainDetail::kHeight);
    detail->SetParent(&form);
    Show(768, 180);

    EXPECT_EQ(header->ClassName(), QStringLiteral("TContentHeader"));
    EXPECT_EQ(header->Height(), 80);
    for (ui::Label* icon : {header->lblIcon, detail->lblIcon}) {
        EXPECT_EQ(icon->GetText(), QStringLiteral("L"));
        EXPECT_TRUE(ui::IsIconFontFamily(icon->TextSettings().font.family));
        EXPECT_EQ(icon->TextSettings().font.size, 48);
    }
    for (ui::Label* title : {header->lblTitle, detail->lblTitle}) {
        EXPECT_EQ(title->TextSettings().font.family, QStringLiteral("Liberation Sans"));
        EXPECT_EQ(title->TextSettings().font.size, 18);
        EXPECT_TRUE(title->TextSettings().font.IsBold());
    }
    EXPECT_EQ(detail->Rectangle1->Sides(), ui::Sides(ui::SideTop | ui::SideBottom));

    header->lblTitle->SetText(QStringLiteral("Building Info"));
    header->lblSubTitle->SetText(QStringLiteral("Three storeys, built 1962"));
    detail->lblTitle->SetText(QStringLiteral("Utilities"));
    const QImage image = Screenshots(QStringLiteral("FramesTitleBlocks"));
    // Icon left of the title; the subtitle under the title.
    EXPECT_LT(header->lblIcon->AbsoluteRect().right, header->lblTitle->AbsoluteRect().left + 0.5f);
    EXPECT_GE(header->lblSubTitle->AbsoluteRect().top, header->lblTitle->AbsoluteRect().bottom - 0.5f);
    for (ui::Label* l : {header->lblIcon, header->lblTitle, header->lblSubTitle, detail->lblIcon, detail->lblTitle}) {
        const ui::RectF r = l->AbsoluteRect();
        EXPECT_FALSE(uitest::InkBox(image, QRectF(r.left, r.top, r.Width(), r.Height()), 0xFFFFFFFF).isEmpty())
            << l->Name().toStdString();
    }
}

}  // namespace
