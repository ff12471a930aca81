// The amount editor in a window, driven by taps and keys: the subtracting buttons
// follow the amount, the sum is held at the 32-bit bounds, and a text that is no
// integer (set in code as a paste elsewhere would, or pasted digits beyond the range)
// is reported through the dialog service and changes nothing.

#include "app/StyledButtons.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/NewAmount.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"

#include <QStringList>
#include <functional>
#include <iterator>
#include <vector>

namespace {

using framestest::FrameFixture;

class NewAmount : public FrameFixture {
protected:
    NewAmount() {
        frame = new TNewAmount(&form);
        frame->SetParent(&form);
        Show(768, TNewAmount::kHeight);
    }
    // The button of that caption.
    TKelvaneButton* Button(const QString& caption) const {
        for (TKelvaneButton* b : {frame->btnAdd1, frame->btnAdd5, frame->btnAdd10, frame->btnSub1, frame->btnSub5,
                                  frame->btnSub10})
            if (b->GetText() == caption) return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    // Which of "-1", "-5", "-10" are enabled.
    std::vector<bool> Subtracting() const {
        return {frame->btnSub1->Enabled(), frame->btnSub5->Enabled(), frame->btnSub10->Enabled()};
    }
    std::vector<bool> Adding() const {
        return {frame->btnAdd1->Enabled(), frame->btnAdd5->Enabled(), frame->btnAdd10->Enabled()};
    }

    TNewAmount* frame = nullptr;
};

TEST_F(NewAmount, ShowsSixTaggedButtonsAndADigitsOnlyField) {
    EXPECT_EQ(frame->lblNewAmount->GetText(), QStringLiteral("New Amount"));
    const struct {
        TKelvaneButton* button;
        const char* caption;
        int tag;
    } buttons[] = {{frame->btnAdd1, "+1", 1},   {frame->btnAdd5, "+5", 5},   {frame->btnAdd10, "+10", 10},
                   {frame->btnSub1, "-1", -1}, {frame->btnSub5, "-5", -5}, {frame->btnSub10, "-10", -10}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->GetText(), QString::fromLatin1(b.caption));
        EXPECT_EQ(b.button->Tag(), b.tag) << b.caption;
    }
    // Digits; the comma and the point are let through only to be refused by name.
    EXPECT_EQ(frame->edtAmount->FilterChar(), QStringLiteral("0123456789,."));
    EXPECT_EQ(frame->edtAmount->KeyboardType(), ui::VirtualKeyboardType::NumberPad);

    Tap(frame->edtAmount);
    Type(QStringLiteral("a1b2"));  // the letters never reach the field
    EXPECT_EQ(frame->edtAmount->GetText(), QStringLiteral("12"));
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

// What the user does from an empty amount, and what the frame then shows.
struct AmountCase {
    const char* name;
    QStringList taps;    // captions of the buttons tapped, in order
    QString typed;       // typed into the field after the taps
    QString amount;      // the field's text afterwards
    std::vector<bool> subtracting;  // "-1", "-5", "-10" enabled
};

TEST_F(NewAmount, TheSubtractingButtonsFollowTheAmount) {
    const AmountCase cases[] = {
        {"empty", {}, QString(), QString(), {false, false, false}},
        {"+5", {"+5"}, QString(), "5", {true, true, false}},
        {"+10 then -10", {"+10", "-10"}, QString(), "0", {false, false, false}},
        {"+1", {"+1"}, QString(), "1", {true, false, false}},
        {"+10", {"+10"}, QString(), "10", {true, true, true}},
        {"+10 then -1", {"+10", "-1"}, QString(), "9", {true, true, false}},
        {"+5 +5 -5 -5", {"+5", "+5", "-5", "-5"}, QString(), "0", {false, false, false}},
        // Disabled buttons take no tap: the amount cannot go below 0.
        {"-1 on an empty amount", {"-1", "-10"}, QString(), QString(), {false, false, false}},
        {"+1 then -5", {"+1", "-5"}, QString(), "1", {true, false, false}},
        {"typed 12", {}, "12", "12", {true, true, true}},
        {"typed 7 then +1", {"+1"}, "7", "17", {true, true, true}},  // typed after the tap: "1" then "7"
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.name);
        frame->edtAmount->SetText(QString());
        EXPECT_EQ(Subtracting(), (std::vector<bool>{false, false, false}));
        for (const QString& caption : c.taps) Tap(Button(caption));
        if (!c.typed.isEmpty()) {
            Tap(frame->edtAmount);
            frame->edtAmount->GoToTextEnd();
            Type(c.typed);
        }
        EXPECT_EQ(frame->edtAmount->GetText(), c.amount);
        EXPECT_EQ(Subtracting(), c.subtracting);
        EXPECT_EQ(Adding(), (std::vector<bool>{true, true, true}));
    }
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST_F(NewAmount, TheSumIsHeldAtThe32BitBounds) {
    frame->edtAmount->SetText(QStringLiteral("2147483640"));
    Tap(frame->btnAdd10);
    EXPECT_EQ(frame->edtAmount->GetText(), QStringLiteral("2147483647"));
    Tap(frame->btnAdd1);
    EXPECT_EQ(frame->edtAmount->GetText(), QStringLiteral("2147483647"));
    EXPECT_EQ(Subtracting(), (std::vector<bool>{true, true, true}));
    Tap(frame->btnSub10);
    EXPECT_EQ(frame->edtAmount->GetText(), QStringLiteral("2147483637"));
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

TEST_F(NewAmount, TextThatIsNoIntegerIsReportedAndChangesNothing) {
    Tap(frame->btnAdd10);
    ASSERT_EQ(Subtracting(), (std::vector<bool>{true, true, true}));

    // Put in as a paste from outside would, past the typing filter.
    frame->edtAmount->SetText(QStringLiteral("abc"));
    EXPECT_EQ(dialogs.Texts(), QStringList{"abc is not a valid integer number"});
    EXPECT_EQ(frame->edtAmount->GetText(), QStringLiteral("abc"));

    // A tap with such a text reports it again and leaves the text for the user.
    Tap(frame->btnAdd1);
    EXPECT_EQ(dialogs.Texts(), (QStringList{"abc is not a valid integer number", "abc is not a valid integer number"}));
    EXPECT_EQ(frame->edtAmount->GetText(), QStringLiteral("abc"));

    // Pasting through the field's own Ctrl+V passes the filter: letters are dropped,
    // digits beyond the 32-bit range arrive and are no integer.
    frame->edtAmount->SetText(QString());
    Tap(frame->edtAmount);
    Paste(QStringLiteral("abc"));
    EXPECT_EQ(frame->edtAmount->GetText(), QString());
    Paste(QStringLiteral("99999999999"));
    EXPECT_EQ(frame->edtAmount->GetText(), QStringLiteral("99999999999"));
    EXPECT_EQ(dialogs.Texts().size(), 3);
    EXPECT_EQ(dialogs.Texts().value(2), QStringLiteral("99999999999 is not a valid integer number"));
    for (const ui::RecordingDialogs::Record& record : dialogs.Records()) EXPECT_EQ(record.buttons, ui::mbOK);
}

TEST_F(NewAmount, IsRendered) {
    Tap(frame->btnAdd5);
    const QImage image = Screenshots(QStringLiteral("FramesNewAmount"));
    // The caption, the digits in the field and each button's caption leave ink.
    const auto ink = [&](ui::Control* c, ui::TAlphaColor background) {
        const ui::RectF r = c->AbsoluteRect();
        return !uitest::InkBox(image, QRectF(r.left + 2, r.top + 2, r.Width() - 4, r.Height() - 4), background).isEmpty();
    };
    // Left to right: "-10", "-5", "-1", the field, "+1", "+5", "+10".
    const ui::Control* row[] = {frame->btnSub10, frame->btnSub5, frame->btnSub1, frame->edtAmount,
                                frame->btnAdd1,  frame->btnAdd5, frame->btnAdd10};
    for (size_t i = 1; i < std::size(row); ++i)
        EXPECT_LE(row[i - 1]->AbsoluteRect().right, row[i]->AbsoluteRect().left) << row[i]->Name().toStdString();
    EXPECT_LE(frame->btnAdd10->AbsoluteRect().right, 768);
    EXPECT_LE(frame->btnAdd10->AbsoluteRect().bottom, TNewAmount::kHeight);
    EXPECT_TRUE(ink(frame->lblNewAmount, 0xFFFFFFFF));
    EXPECT_TRUE(ink(frame->edtAmount, 0xFFFFFFFF));
    for (TKelvaneButton* b : {frame->btnAdd1, frame->btnAdd5, frame->btnAdd10, frame->btnSub1, frame->btnSub5,
                              frame->btnSub10})
        EXPECT_TRUE(ink(b, TKelvaneButton::kDefaultBackgroundColor)) << b->GetText().toStdString();
}

// An amount typed with a comma or a point stays as typed and is refused by the field's
// name as it is typed; the steppers leave it for the user to correct.
TEST_F(NewAmount, AnAmountWrittenWithACommaOrAPointIsRefusedByName) {
    for (const char* typed : {"17,5", "1,612.50", "17.5"}) {
        SCOPED_TRACE(typed);
        frame->edtAmount->SetText(QString());
        const qsizetype shown = dialogs.Texts().size();
        Tap(frame->edtAmount);
        Type(QString::fromLatin1(typed));
        EXPECT_EQ(frame->edtAmount->GetText(), QString::fromLatin1(typed));
        const QStringList texts = dialogs.Texts().mid(shown);
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.back(), QStringLiteral("New Amount: \"%1\" is not a whole number; whole numbers are written "
                                               "with digits only")
                                    .arg(QString::fromLatin1(typed)));
        Tap(frame->btnAdd1);
        EXPECT_EQ(frame->edtAmount->GetText(), QString::fromLatin1(typed));
    }
}

}  // namespace
