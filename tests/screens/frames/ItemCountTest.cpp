// The item-count stepper: its controls left to right, the four steppers as a table of
// start texts and taps (never below 0, no upper bound but the integer range, text
// that is no integer counting as 0), the field taking digits only, and the frame
// rendered.

#include "app/StyledButtons.h"
#include "platform/ui/Edit.h"
#include "screens/frames/ItemCount.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"

namespace {

using framestest::FrameFixture;

class ItemCount : public FrameFixture {
protected:
    ItemCount() {
        frame = new TfrmItemCount(&form);
        frame->SetParent(&form);
        Show(TfrmItemCount::kWidth, TfrmItemCount::kHeight);
    }
    TfrmItemCount* frame = nullptr;
};

TEST_F(ItemCount, StartsAtOneWithItsControlsLeftToRight) {
    EXPECT_EQ(frame->edtCount->GetText(), QStringLiteral("1"));
    const TKelvaneButton* steppers[] = {frame->KelvaneButton1, frame->KelvaneButton3, frame->KelvaneButton2,
                                        frame->KelvaneButton4};
    const char* captions[] = {"-10", "-1", "+1", "+10"};
    const int tags[] = {-10, -1, 1, 10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(steppers[i]->GetText(), QString::fromLatin1(captions[i]));
        EXPECT_EQ(steppers[i]->Tag(), tags[i]);
        EXPECT_EQ(steppers[i]->Width(), 40);
    }
    // -10, -1, the field, +1, +10, then Edit... and Done at the right end.
    const float order[] = {frame->KelvaneButton1->AbsoluteRect().left, frame->KelvaneButton3->AbsoluteRect().left,
                           frame->edtCount->AbsoluteRect().left,       frame->KelvaneButton2->AbsoluteRect().left,
                           frame->KelvaneButton4->AbsoluteRect().left, frame->btnEdit->AbsoluteRect().left,
                           frame->btnDone->AbsoluteRect().left};
    for (int i = 1; i < 7; ++i) EXPECT_LT(order[i - 1], order[i]) << i;
    EXPECT_NEAR(frame->btnDone->AbsoluteRect().right, TfrmItemCount::kWidth - 10, 0.5);
    EXPECT_EQ(frame->btnDone->GetText(), QStringLiteral("Done"));
    EXPECT_EQ(frame->btnEdit->GetText(), QStringLiteral("Edit..."));
    // Digits; the comma and the point are let through only to be refused by name.
    EXPECT_EQ(frame->edtCount->FilterChar(), QStringLiteral("0123456789,."));
    EXPECT_EQ(frame->edtCount->KeyboardType(), ui::VirtualKeyboardType::NumberPad);
}

TEST_F(ItemCount, TheSteppersAddTheirTagAndNeverGoBelowZero) {
    const struct {
        const char* start;
        TKelvaneButton* TfrmItemCount::*button;
        const char* result;
    } cases[] = {
        {"0", &TfrmItemCount::KelvaneButton3, "0"},      // 0 with "-1" stays 0
        {"5", &TfrmItemCount::KelvaneButton1, "0"},      // 5 with "-10"
        {"3", &TfrmItemCount::KelvaneButton1, "0"},      // 3 with "-10"
        {"", &TfrmItemCount::KelvaneButton2, "1"},       // empty with "+1"
        {"7", &TfrmItemCount::KelvaneButton4, "17"},     // 7 with "+10"
        {"12", &TfrmItemCount::KelvaneButton3, "11"},
        {"abc", &TfrmItemCount::KelvaneButton2, "1"},    // no integer counts as 0
        {"abc", &TfrmItemCount::KelvaneButton1, "0"},
        {"20000", &TfrmItemCount::KelvaneButton4, "20010"},
        {"2147483640", &TfrmItemCount::KelvaneButton4, "2147483647"},  // held at the integer bound
        {"99999999999", &TfrmItemCount::KelvaneButton2, "1"},          // beyond the range: no integer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " -> " + c.result);
        frame->edtCount->SetText(QString::fromLatin1(c.start));
        Tap(frame->*c.button);
        EXPECT_EQ(frame->edtCount->GetText(), QString::fromLatin1(c.result));
    }
}

TEST_F(ItemCount, TheFieldTakesDigitsOnlyAndIsRendered) {
    int done = 0;
    frame->btnDone->OnClick = [&done](rtl::TObject*) { ++done; };
    Tap(frame->edtCount);
    Key(Qt::Key_End);
    Type(QStringLiteral("2a-5"));
    EXPECT_EQ(frame->edtCount->GetText(), QStringLiteral("125"));
    Tap(frame->btnDone);
    EXPECT_EQ(done, 1);
    const QImage image = Screenshots(QStringLiteral("FramesItemCount"));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 4, 30), 0xFF808080, 8)) << "the grey bar";
    for (const TKelvaneButton* b : {frame->KelvaneButton1, frame->KelvaneButton3, frame->KelvaneButton2,
                                    frame->KelvaneButton4, frame->btnDone}) {
        const ui::RectF r = b->AbsoluteRect();
        EXPECT_FALSE(uitest::InkBox(image, QRectF(r.left + 6, r.top + 8, r.Width() - 12, r.Height() - 16),
                                    uitest::PixelAt(image, r.left + 3, r.top + 3))
                         .isEmpty())
            << b->Name().toStdString() << ": its caption is drawn";
    }
}

}  // namespace
