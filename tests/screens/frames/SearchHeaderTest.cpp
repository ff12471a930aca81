// The search header: every change of the field reaches the host at once (a typed
// character through both the change-tracking and the typing event, with the same
// text), the clear button shows exactly while the field holds text, "X" empties the
// field through the same path; the bar's lines and the frame rendered.

#include "app/StyledButtons.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "screens/frames/SearchHeader.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"

namespace {

using framestest::FrameFixture;

class SearchHeader : public FrameFixture {
protected:
    SearchHeader() {
        header = new TSearchHeader(&form);
        header->SetParent(&form);
        header->OnChange = [this](rtl::TObject* sender) {
            EXPECT_EQ(sender, header->edtSearch);
            changes << header->edtSearch->GetText();
        };
        Show(768, TSearchHeader::kHeight);
    }
    TSearchHeader* header = nullptr;
    QStringList changes;
};

TEST_F(SearchHeader, HoldsItsControlsAsTheFrameHasThem) {
    EXPECT_EQ(header->ClassName(), QStringLiteral("TSearchHeader"));
    EXPECT_EQ(header->Height(), 48);
    EXPECT_EQ(header->Rectangle1->Stroke().color, 0xFFCCCCCCu);
    EXPECT_EQ(header->Rectangle1->Sides(), ui::Sides(ui::SideTop | ui::SideBottom));
    EXPECT_EQ(header->edtSearch->TextPrompt(), QStringLiteral("Search"));
    EXPECT_EQ(header->edtSearch->Width(), 252);
    EXPECT_EQ(header->lblAdditionalCount->TextSettings().fontColor, 0xFF287D25u);
    EXPECT_FALSE(header->btnClear->Visible());
    EXPECT_FALSE(header->chbAdditional->Visible());
    EXPECT_FALSE(header->btnSearchIcon->HitTest());
    EXPECT_EQ(header->btnSearchIcon->ForegoundGlyph(), QStringLiteral("u"));
    // The search field at the right end of the bar, the clear button and the magnifier in it.
    const ui::RectF field = header->edtSearch->AbsoluteRect();
    EXPECT_NEAR(field.right, 768 - 20, 0.5);
    EXPECT_LE(header->btnClear->AbsoluteRect().right, header->btnSearchIcon->AbsoluteRect().left + 0.5f);
}

TEST_F(SearchHeader, EveryKeystrokeReachesTheHostAndTheClearButtonFollowsTheText) {
    Tap(header->edtSearch);
    Type(QStringLiteral("ab"));
    // Each character twice, once through each event, with the same text.
    EXPECT_EQ(changes, (QStringList{"a", "a", "ab", "ab"}));
    EXPECT_TRUE(header->btnClear->Visible());
    changes.clear();
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(changes, (QStringList{"a", "a", "", ""}));
    EXPECT_FALSE(header->btnClear->Visible()) << "an empty field hides it";

    Type(QStringLiteral(" x "));
    EXPECT_EQ(header->edtSearch->GetText(), QStringLiteral(" x ")) << "no trimming";
    changes.clear();
    Tap(header->btnClear);
    EXPECT_EQ(changes, (QStringList{""}));
    EXPECT_EQ(header->edtSearch->GetText(), QString());
    EXPECT_FALSE(header->btnClear->Visible());
}

TEST_F(SearchHeader, IsRenderedWithItsCountsAndTheSearchField) {
    header->lblCount->SetText(QStringLiteral("12 Items"));
    header->lblAdditionalCount->SetText(QStringLiteral("3 new"));
    Tap(header->edtSearch);
    Type(QStringLiteral("led"));
    const QImage image = Screenshots(QStringLiteral("FramesSearchHeader"));
    // The lines above and below, the counts on the left, the text and the clear button.
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 400, 0.5f), 0xFFCCCCCC, 24));
    EXPECT_FALSE(uitest::InkBox(image, QRectF(20, 12, 200, 24), 0xFFFFFFFF).isEmpty());
    const ui::RectF clear = header->btnClear->AbsoluteRect();
    EXPECT_FALSE(uitest::InkBox(image, QRectF(clear.left, clear.top, clear.Width(), clear.Height()), 0xFFFFFFFF).isEmpty());
}

}  // namespace
