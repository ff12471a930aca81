// The return key of the edit and number box, and the number box's value of its text.

#include "screens/items/DetailViewEdits.h"

#include "platform/ui/Input.h"

#include <gtest/gtest.h>

namespace {

// Sends keys straight to KeyDown, with key and character as variables the field may change, and
// converts texts in the number box under both value types. The Return steps are a template, so
// both field classes must pass the same checks: the handler first, then the field's own handling
// once the handler is gone.
template <class Field>
void ReturnGoesToTheHandlerInsteadOfTheField() {
    Field field;
    int changes = 0;
    field.OnChange = [&](rtl::TObject*) { ++changes; };
    int key = 0;
    QChar ch = u'7';
    field.KeyDown(key, ch, {});
    int enters = 0;
    field.OnEnterPressed = [&](rtl::TObject* sender) {
        EXPECT_EQ(sender, &field);
        ++enters;
    };
    key = ui::vk::Return;
    ch = QChar();
    field.KeyDown(key, ch, {});
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(changes, 0);  // the field's own handling (commit) did not run
    EXPECT_EQ(key, 0);

    field.OnEnterPressed = nullptr;
    // Set again because the handled Return left key at 0.
    key = ui::vk::Return;
    field.KeyDown(key, ch, {});
    EXPECT_EQ(changes, 1);
}

TEST(KelvaneEdit, ReturnGoesToTheHandlerInsteadOfTheField) { ReturnGoesToTheHandlerInsteadOfTheField<TKelvaneEdit>(); }

TEST(KelvaneNumberBox, ReturnGoesToTheHandlerInsteadOfTheField) {
    ReturnGoesToTheHandlerInsteadOfTheField<TKelvaneNumberBox>();
}

TEST(KelvaneNumberBox, TheRealValueOfTheText) {
    TKelvaneNumberBox box;
    box.SetMax(1e30);
    box.SetValueType(ui::NumValueType::Float);
    EXPECT_DOUBLE_EQ(box.ConvertTextToValue(QStringLiteral("12.5")), 12.5);
    // 2^24 + 1, which single precision would turn into 16777216.
    EXPECT_EQ(box.ConvertTextToValue(QStringLiteral("16777217")), 16777217.0);
    box.SetValueType(ui::NumValueType::Integer);
    EXPECT_DOUBLE_EQ(box.ConvertTextToValue(QStringLiteral("12.5")), 12);
}

}  // namespace
