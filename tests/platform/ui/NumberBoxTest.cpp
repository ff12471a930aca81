// The number box: typed text becomes a whole or decimal value on Return or when the
// focus leaves (truncated, clamped, written back in its own form), a text that is no
// number keeps the value, and OnChange fires only when the value changes.

#include "platform/ui/NumberBox.h"

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::Press;
using uitest::Type;

namespace {

struct NumberForm : ::testing::Test {
    Form form;
    NumberBox* box = new NumberBox(&form);
    Button* other = new Button(&form);
    uitest::EventLog log;

    NumberForm() {
        box->SetBounds(20, 20, 160, 30);
        box->SetParent(&form);
        other->SetBounds(20, 80, 100, 30);
        other->SetParent(&form);
        box->SetFocus();
    }
};

TEST_F(NumberForm, TypedTextBecomesTheValueOnReturn) {
    struct Case {
        NumValueType type;
        double min, max;
        QString typed;
        double value;
        QString text;
    };
    const Case cases[] = {
        {NumValueType::Integer, -1e30, 1e30, "12", 12, "12"},
        {NumValueType::Integer, -1e30, 1e30, "-12", -12, "-12"},
        {NumValueType::Integer, 0, 100, "250", 100, "100"},          // clamped
        {NumValueType::Integer, 0, 100, "-5", 0, "0"},
        {NumValueType::Float, 0, 1e8, "12.5", 12.5, "12.5"},
        {NumValueType::Float, 0, 1e8, "1.255", 1.26, "1.26"},        // two decimals, as shown
        {NumValueType::Float, 0, 1e8, "-", 7, "7"},                  // no number: the value stays
        // A comma, or a point in a whole number, is not dropped: the text is refused,
        // and the value and the text stay as they are.
        {NumValueType::Integer, -1e30, 1e30, "12.9", 7, "12.9"},
        {NumValueType::Float, 0, 1e8, "17,5", 7, "17,5"},
        {NumValueType::Float, 0, 1e8, "1,612.50", 7, "1,612.50"},
        {NumValueType::Integer, -1e30, 1e30, "3,0", 7, "3,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        box->SetValueType(c.type);
        box->SetMin(c.min);
        box->SetMax(c.max);
        box->SetValue(7);
        box->SelectAll();
        Type(form, c.typed);
        Press(form, vk::Return);
        EXPECT_DOUBLE_EQ(box->Value(), c.value);
        EXPECT_EQ(box->GetText(), c.text);
    }
}

TEST_F(NumberForm, ChangeFiresWhenTheValueChanges) {
    box->SetValueType(NumValueType::Integer);
    box->SetMax(1000);
    log.Watch(*box, "n");
    Type(form, "5");  // after the 0 shown
    EXPECT_EQ(log.Take(), uitest::Events({"n tracking 05", "n typing 05"}));
    Press(form, vk::Return);
    EXPECT_EQ(log.Take(), uitest::Events({"n tracking 5", "n change 5"}));
    Press(form, vk::Return);
    box->SetValue(5);
    EXPECT_TRUE(log.Take().empty());
    box->SetValue(42.7);
    EXPECT_EQ(log.Take(), uitest::Events({"n tracking 42", "n change 42"}));
    // Typing a value equal to the current one and leaving reports nothing but the exit.
    box->SelectAll();
    Type(form, "42");
    log.Take();
    uitest::Tap(*other);
    EXPECT_EQ(log.Take(), uitest::Events({"n exit"}));
    // Text set in code is a value at once.
    box->SetText("17");
    EXPECT_EQ(log.Take(), uitest::Events({"n tracking 17", "n change 17"}));
}

TEST_F(NumberForm, ConvertTextToValueIsTheValueTheTextWouldGive) {
    box->SetMin(-1e30);
    box->SetMax(1e30);
    box->SetValue(3);
    box->SetValueType(NumValueType::Float);
    EXPECT_DOUBLE_EQ(box->ConvertTextToValue("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(box->ConvertTextToValue("abc"), 3);
    box->SetValueType(NumValueType::Integer);
    EXPECT_DOUBLE_EQ(box->ConvertTextToValue("12.5"), 12);
    EXPECT_DOUBLE_EQ(box->ConvertTextToValue("-12.5"), -12);
}

}  // namespace
