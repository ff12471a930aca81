// The operating-schedule editor: the drop-down above the hours field, which takes
// digits, minus and the decimal point only.

#include "screens/items/OperatingScheduleEditor.h"

#include "platform/ui/ComboBox.h"
#include "screens/items/DetailViewEdits.h"

#include <gtest/gtest.h>

namespace {

TEST(OperatingScheduleEditor, TheHoursFieldTakesNumbersOnly) {
    TOperatingScheduleEditor editor;
    editor.SetSize(300, 66);
    editor.Realign();
    EXPECT_LT(editor.comboBox->Position().y, editor.numberEdit->Position().y);
    EXPECT_EQ(editor.numberEdit->KeyboardType(), ui::VirtualKeyboardType::NumbersAndPunctuation);
    for (QChar c : QStringLiteral("a-12.5x")) {
        int key = 0;
        QChar ch = c;
        editor.numberEdit->KeyDown(key, ch, {});
    }
    EXPECT_EQ(editor.numberEdit->GetText(), QStringLiteral("-12.5"));
}

}  // namespace
