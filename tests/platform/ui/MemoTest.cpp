// The memo: typing lines through the form with its events, lines set, appended and
// read in code, the caret by line and position, a read-only log scrolled to its end,
// word wrap, and the caret's place for the control mover.

#include "platform/ui/Memo.h"

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::Press;
using uitest::Type;

namespace {

struct MemoForm : ::testing::Test {
    Form form;
    Memo* memo = new Memo(&form);
    Button* other = new Button(&form);
    uitest::EventLog log;

    MemoForm() {
        memo->SetBounds(20, 20, 300, 100);
        memo->SetParent(&form);
        other->SetBounds(20, 200, 100, 30);
        other->SetParent(&form);
        memo->SetFocus();
        log.Watch(*memo, "m");
        log.Watch(*other, "b");
        log.Take();
    }
};

TEST_F(MemoForm, TypingLinesAndLeaving) {
    Type(form, "ab");
    Press(form, vk::Return);
    Type(form, "c");
    Press(form, vk::Back);
    Press(form, vk::Back);
    EXPECT_EQ(log.Take(), uitest::Events({"m tracking a", "m typing a", "m tracking ab", "m typing ab", "m tracking ab|",
                                       "m typing ab|", "m tracking ab|c", "m typing ab|c", "m tracking ab|", "m typing ab|",
                                       "m tracking ab", "m typing ab"}));
    Type(form, "d");
    uitest::Tap(*other);
    EXPECT_EQ(log.Take(), uitest::Events({"m tracking abd", "m typing abd", "m change abd", "m exit", "b enter", "b click"}));
}

TEST_F(MemoForm, LinesInCodeAndTheCaret) {
    memo->SetText("one\r\ntwo\rthree");
    EXPECT_EQ(memo->Lines(), QStringList({"one", "two", "three"}));
    memo->AppendLine("four");
    EXPECT_EQ(memo->LineCount(), 4);
    EXPECT_EQ(memo->Line(3), "four");
    EXPECT_EQ(log.Take(), uitest::Events({"m tracking one|two|three", "m change one|two|three", "m tracking one|two|three|four",
                                       "m change one|two|three|four"}));
    memo->SetCaretPosition({1, 2});
    EXPECT_EQ(memo->CaretPosition(), (CaretPosition{1, 2}));
    EXPECT_EQ(memo->SelStart(), 6);
    Press(form, vk::Down);
    EXPECT_EQ(memo->CaretPosition(), (CaretPosition{2, 2}));
    Press(form, vk::End);
    EXPECT_EQ(memo->CaretPosition(), (CaretPosition{2, 5}));
    Press(form, vk::Down);  // onto a shorter line: its end
    EXPECT_EQ(memo->CaretPosition(), (CaretPosition{3, 4}));
    Press(form, vk::Home, ssCtrl | ssShift);
    EXPECT_EQ(memo->SelLength(), int(memo->GetText().size()));
    // The caret's line moves down a line height per line.
    memo->SetCaretPosition({0, 0});
    const RectF first = memo->CaretRect();
    memo->SetCaretPosition({2, 0});
    EXPECT_NEAR(memo->CaretRect().top - first.top, 2 * first.Height(), 0.01);
}

TEST_F(MemoForm, AReadOnlyLogScrollsToItsEnd) {
    memo->SetReadOnly(true);
    for (int i = 1; i <= 20; ++i) memo->AppendLine(QStringLiteral("Stage %1 done").arg(i));
    Type(form, "x");
    Press(form, vk::Return);
    EXPECT_EQ(memo->LineCount(), 20);
    memo->GoToTextEnd();
    const RectF caret = memo->CaretRect();
    const PointF v = memo->ViewportPosition();
    EXPECT_GT(v.y, 0);
    // The caret's line is inside the viewport (what the control mover relies on).
    EXPECT_GE(caret.top - v.y, 0);
    EXPECT_LE(caret.bottom - v.y, memo->Height());
    memo->GoToTextBegin();
    EXPECT_EQ(memo->ViewportPosition().y, 0);
}

TEST_F(MemoForm, WordWrapBreaksLongLinesAtWords) {
    memo->SetWordWrap(true);
    memo->SetText("Getting Catalog Items: 1200 of 4000 items read, the rest follows in the next stage");
    memo->GoToTextEnd();
    const RectF end = memo->CaretRect();
    memo->GoToTextBegin();
    EXPECT_GT(end.top, memo->CaretRect().top);       // the end lies on a later shown line
    EXPECT_LT(end.right, memo->Width());              // and inside the width
    EXPECT_EQ(memo->LineCount(), 1);                  // still one line of text
    memo->SetWordWrap(false);
    memo->GoToTextEnd();
    EXPECT_GT(memo->ViewportPosition().x, 0);         // one long line: scrolled sideways to the caret
}

}  // namespace
