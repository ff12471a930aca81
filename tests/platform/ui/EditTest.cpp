// The edit driven through its form as a user drives it: typing through the filter,
// the maximum length and the read-only switch, editing keys, Return and leaving the
// field, text set in code, the clipboard, the clear button, the selection that
// AutoSelect makes on taking the focus, and what it paints.

#include "platform/ui/Edit.h"

#include "platform/ui/Button.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Form.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/internal/ControlLook.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>
#include <functional>

using namespace ui;
using uitest::Press;
using uitest::Type;

namespace {

// An edit and a button on a form; the edit has the focus.
struct EditForm : ::testing::Test {
    // Owns the edit and the button, whose initialisers take its address, so it has to stay
    // declared before them.
    Form form;
    Edit* edit = new Edit(&form);
    Button* other = new Button(&form);
    uitest::EventLog log;

    EditForm() {
        edit->SetBounds(20, 20, 200, 30);
        edit->SetParent(&form);
        other->SetBounds(20, 80, 100, 30);
        other->SetParent(&form);
        edit->SetFocus();
        // Watching starts after SetFocus, so the edit's first "e enter" is not in the log and the
        // tests need not expect it.
        log.Watch(*edit, "e");
        log.Watch(*other, "b");
    }
};

// One step of a case: text typed, or a key with its shift state.
struct Step {
    // A non-empty text is typed and the key ignored; the key counts when the text is empty.
    QString text;
    int key = 0;
    ShiftState shift = 0;
};
Step T(const QString& text) { return {text}; }
Step K(int key, ShiftState shift = 0) { return {QString(), key, shift}; }

struct TypingCase {
    const char* name;
    QString initial;
    // An empty filter lets every character through, as a maxLength of 0 sets no limit.
    QString filter;
    int maxLength;
    bool readOnly;
    std::vector<Step> steps;
    QString text;
    // Expected in exact order: each accepted character gives a tracking and then a typing event, a
    // refused one gives neither.
    uitest::Events events;
};

TEST_F(EditForm, TypingAndEditingKeys) {
    // In the last case the field is full at two characters: "c" is refused at the end, and after
    // Left "d" is refused in the middle too, rather than pushing "b" out.
    const TypingCase cases[] = {
        {"plain typing", "", "", 0, false, {T("Ab")}, "Ab", {"e tracking A", "e typing A", "e tracking Ab", "e typing Ab"}},
        {"filter drops letters", "", "0123456789", 0, false, {T("1a2")}, "12",
         {"e tracking 1", "e typing 1", "e tracking 12", "e typing 12"}},
        {"maximum length", "", "", 3, false, {T("abcd")}, "abc",
         {"e tracking a", "e typing a", "e tracking ab", "e typing ab", "e tracking abc", "e typing abc"}},
        {"read-only takes nothing", "old", "", 0, true, {T("x"), K(vk::Back), K(vk::Delete)}, "old", {}},
        {"back deletes before the caret", "abc", "", 0, false, {K(vk::Back)}, "ab", {"e tracking ab", "e typing ab"}},
        {"home and delete", "abc", "", 0, false, {K(vk::Home), K(vk::Delete)}, "bc", {"e tracking bc", "e typing bc"}},
        {"back at the start does nothing", "abc", "", 0, false, {K(vk::Home), K(vk::Back)}, "abc", {}},
        {"shift selects, typing replaces", "abc", "", 0, false, {K(vk::Left, ssShift), K(vk::Left, ssShift), T("Z")}, "aZ",
         {"e tracking aZ", "e typing aZ"}},
        {"select all then type", "abc", "", 0, false, {K('A', ssCtrl), T("x")}, "x", {"e tracking x", "e typing x"}},
        {"return reports the typed text", "", "", 0, false, {T("7"), K(vk::Return), K(vk::Return)}, "7",
         {"e tracking 7", "e typing 7", "e change 7"}},
        {"return without typing reports nothing", "abc", "", 0, false, {K(vk::Return)}, "abc", {}},
        {"a refused key within the length", "ab", "", 2, false, {T("c"), K(vk::Left), T("d")}, "ab", {}},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one edit, so the previous case's restrictions come off first; a maximum
        // length left at 3, for instance, would cut the next initial text. The new restrictions go
        // on after the text is in place and the caret is at its end.
        edit->SetFilterChar(QString());
        edit->SetMaxLength(0);
        edit->SetReadOnly(false);
        edit->SetText(c.initial);
        edit->GoToTextEnd();
        edit->SetFilterChar(c.filter);
        edit->SetMaxLength(c.maxLength);
        edit->SetReadOnly(c.readOnly);
        // Throws away the events that setting the initial text fired, so that the steps' own
        // events remain.
        log.Take();
        for (const Step& s : c.steps) {
            if (!s.text.isEmpty()) Type(form, s.text);
            else Press(form, s.key, s.shift);
        }
        EXPECT_EQ(edit->GetText(), c.text);
        EXPECT_EQ(log.Take(), c.events);
    }
}

TEST_F(EditForm, TextSetInCodeTracksAndReportsOnce) {
    edit->SetMaxLength(3);
    // "Long" is cut to the three characters allowed and reported as "Lon". Setting "Lon" next
    // changes nothing and fires nothing, and the empty text is reported with nothing after the
    // space.
    edit->SetText("Long");
    edit->SetText("Lon");
    edit->SetText(QString());
    EXPECT_EQ(log.Take(), uitest::Events({"e tracking Lon", "e change Lon", "e tracking ", "e change "}));
    // Text set in code counts as reported: leaving the field reports nothing more.
    edit->SetText("abc");
    log.Take();
    uitest::Tap(*other);
    EXPECT_EQ(log.Take(), uitest::Events({"e exit", "b enter", "b click"}));
}

TEST_F(EditForm, LeavingAfterTypingReportsBeforeTheExit) {
    Type(form, "12");
    log.Take();
    uitest::Tap(*other);
    // The pending change is reported while the edit is being left, ahead of its exit and of the
    // button's enter.
    EXPECT_EQ(log.Take(), uitest::Events({"e change 12", "e exit", "b enter", "b click"}));
    // Back into the field: entering and leaving without typing reports nothing.
    uitest::Tap(*edit);
    uitest::Tap(*other);
    EXPECT_EQ(log.Take(), uitest::Events({"b exit", "e enter", "e click", "e exit", "b enter", "b click"}));
}

TEST_F(EditForm, AKeyHandlerThatClearsTheKeyKeepsItFromTheField) {
    QStringList formKeys;
    // Collects the keys that are passed on to the form, to tell those the edit used from those it
    // did not.
    form.OnKeyDown = [&](rtl::TObject*, int& key, QChar&, ShiftState) { formKeys << QString::number(key); };
    edit->OnKeyDown = [](rtl::TObject*, int& key, QChar& ch, ShiftState) {
        // Clearing the key stops Return before the edit sees it. Otherwise the typed "5" would be
        // reported with "e change 5", which the log below must not contain.
        if (key == vk::Return) {
            key = 0;
            ch = QChar();
        }
    };
    Type(form, "5");
    Press(form, vk::Return);
    Press(form, vk::Escape);
    EXPECT_EQ(log.Take(), uitest::Events({"e tracking 5", "e typing 5"}));
    // The field used the digit; Escape is none of its keys and goes on to the form.
    EXPECT_EQ(formKeys, QStringList({QString::number(vk::Escape)}));
}

TEST_F(EditForm, ClipboardCopiesCutsAndPastesThroughTheFilter) {
    // Declared before the scope that installs it, so it outlives the scope.
    MemoryClipboard clipboard;
    ClipboardServiceScope scope(clipboard);
    edit->SetText("Boiler 12");
    Press(form, 'A', ssCtrl);
    Press(form, 'C', ssCtrl);
    EXPECT_EQ(clipboard.GetText(), "Boiler 12");
    Press(form, vk::End);
    // From the end, two steps left with Shift select "12". Cutting it leaves "Boiler " with its
    // trailing space and the caret at the end, where the paste below goes in.
    Press(form, vk::Left, ssShift);
    Press(form, vk::Left, ssShift);
    Press(form, 'X', ssCtrl);
    EXPECT_EQ(clipboard.GetText(), "12");
    EXPECT_EQ(edit->GetText(), "Boiler ");
    // The filter applies to what is pasted, not to the letters already in the field: of
    // "a1b2\r\n3" the digits 1, 2 and 3 go in, while the letters and the line break are dropped.
    edit->SetFilterChar("0123456789");
    clipboard.SetText("a1b2\r\n3");
    Press(form, 'V', ssCtrl);
    EXPECT_EQ(edit->GetText(), "Boiler 123");
    // A password is never copied.
    edit->SetPassword(true);
    Press(form, 'A', ssCtrl);
    Press(form, 'C', ssCtrl);
    // The clipboard still holds the text put there for the paste, so the copy wrote nothing.
    EXPECT_EQ(clipboard.GetText(), "a1b2\r\n3");
}

TEST_F(EditForm, TapsPlaceTheCaretAndShiftTapsSelect) {
    edit->SetText("abcdef");
    // The content rectangle is in the edit's own coordinates; 15 is half of the field's height of
    // 30.
    const RectF r = edit->ContentRect();
    uitest::Tap(*edit, r.left + 1, 15);
    EXPECT_EQ(edit->CaretPosition(), 0);
    uitest::Tap(*edit, r.right - 2, 15);
    EXPECT_EQ(edit->CaretPosition(), 6);
    // The tap before left the caret at 6, which becomes the fixed end of the selection. A press
    // with Shift at the left edge extends it to 0, covering all six characters.
    const PointF p = edit->LocalToAbsolute({r.left + 1, 15});
    form.DispatchMouseDown(MouseButton::Left, ssLeft | ssShift, p.x, p.y);
    form.DispatchMouseUp(MouseButton::Left, ssShift, p.x, p.y);
    EXPECT_EQ(edit->SelText(), "abcdef");
    // Positions grow with x.
    int last = -1;
    // Steps of 3 points can land twice in the same character, so equal positions are allowed and a
    // smaller one is not.
    for (float x = r.left; x < r.right; x += 3) {
        const int pos = edit->PositionAt(x);
        EXPECT_GE(pos, last);
        last = pos;
    }
}

TEST_F(EditForm, AutoSelectSelectsTheTextOnTakingTheFocusSoThatTypingReplacesIt) {
    const struct {
        const char* name;
        bool autoSelect;
        // Typing "7" afterwards shows what was selected: "7" alone means the whole text was
        // replaced, "2394.37" means the caret stood at the end with no selection.
        std::function<void(EditForm&)> focus;  // from the button, which has the focus
        QString text;                          // after typing "7"
    } cases[] = {
        {"tap", true, [](EditForm& t) { uitest::Tap(*t.edit, 10, 15); }, "7"},
        {"code", true, [](EditForm& t) { t.edit->SetFocus(); }, "7"},
        {"tap, then a tap in the field", true,
         [](EditForm& t) {
             // The first tap takes the focus and selects everything. The second finds the field
             // focused already, so it places the caret at the end and drops the selection.
             uitest::Tap(*t.edit, 10, 15);
             uitest::Tap(*t.edit, t.edit->ContentRect().right - 2, 15);
         },
         "2394.37"},
        {"tap without AutoSelect", false, [](EditForm& t) { uitest::Tap(*t.edit, t.edit->ContentRect().right - 2, 15); },
         "2394.37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetAutoSelect(c.autoSelect);
        edit->SetText("2394.3");
        // The focus has to leave the edit before each case, because the case before ended with the
        // edit focused and AutoSelect acts on taking the focus. The text is set first, so there is
        // something to select.
        other->SetFocus();
        c.focus(*this);
        ASSERT_TRUE(edit->IsFocused());
        Type(form, "7");
        EXPECT_EQ(edit->GetText(), c.text);
    }
}

TEST_F(EditForm, TheClearButtonEmptiesTheFieldAndIsThereOnlyWithText) {
    auto* clear = new ClearEditButton(&form);
    clear->SetParent(edit);
    edit->SetText("Area 1");
    log.Take();
    // The text area ends where the button begins, so the text does not run beneath it; 0.01 allows
    // for float rounding.
    EXPECT_LT(edit->ContentRect().right, clear->Position().x + 0.01f);
    uitest::Tap(*clear);
    EXPECT_EQ(edit->GetText(), "");
    EXPECT_EQ(log.Take(), uitest::Events({"e tracking ", "e change "}));
    // Tapping the button does not take the focus from the edit, so no exit appears in the log
    // above either.
    EXPECT_TRUE(edit->IsFocused());
    // Empty: the button takes no taps, the edit gets them.
    EXPECT_EQ(form.ObjectAtPoint(clear->LocalToAbsolute({14, 14})), edit);
}

TEST_F(EditForm, PaintsPromptDotsCaretAndFocus) {
    edit->SetTextPrompt("Enter text");
    RecordingCanvas canvas;
    form.PaintTo(canvas);
    // Lists each text painted with its colour, then resets the canvas, so the next call sees
    // nothing but the paint that follows it.
    auto texts = [&] {
        QStringList out;
        for (const CanvasCall& c : canvas.CallsOf(CanvasCall::Kind::DrawTextLayout))
            out << QStringLiteral("%1 %2").arg(c.text, ColorText(c.color));
        canvas.Reset();
        return out;
    };
    const QString promptColor = ColorText(look::PromptText);
    // The edit has had the focus since the fixture was built, so this also shows that focus alone
    // does not hide the prompt.
    EXPECT_TRUE(texts().contains("Enter text " + promptColor));
    edit->SetPassword(true);
    edit->SetText("abc");
    form.PaintTo(canvas);
    // Three bullets stand for the three characters of "abc", in opaque black instead of the
    // prompt's colour.
    EXPECT_TRUE(texts().contains(QString(3, QChar(0x2022)) + " #FF000000"));
    // Focused: the caret (a thin filled bar) and the focus ring.
    form.PaintTo(canvas);
    bool caret = false, ring = false;
    for (const CanvasCall& c : canvas.Calls()) {
        // Less than 2 wide and more than 10 high tells the caret from the wider fills, such as a
        // background.
        if (c.kind == CanvasCall::Kind::FillRect && c.rect.Width() < 2 && c.rect.Height() > 10) caret = true;
        if (c.kind == CanvasCall::Kind::DrawRect && c.stroke.color == look::FocusRing) ring = true;
    }
    EXPECT_TRUE(caret);
    EXPECT_TRUE(ring);
}

}  // namespace
