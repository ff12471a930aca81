/*
 * Creates both child controls and stacks them from the top, with a margin of 10 under the combo
 * box; filling the list and keeping both controls in step is left to the code using the editor.
 */
#include "screens/items/OperatingScheduleEditor.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/NumberText.h"
#include "screens/items/DetailViewEdits.h"

TOperatingScheduleEditor::TOperatingScheduleEditor(ui::Component* owner) : ui::Control(owner) {
    comboBox = new ui::ComboBox(this);
    comboBox->SetSize(20, 20);
    numberEdit = new TKelvaneEdit(this);
    comboBox->SetParent(this);
    comboBox->SetAlign(ui::AlignLayout::Top);
    comboBox->SetMargins(ui::Bounds(0, 0, 0, 10));
    numberEdit->SetParent(this);
    numberEdit->SetAlign(ui::AlignLayout::Top);
    numberEdit->SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
    ui::SetNumberFilter(*numberEdit, QStringLiteral("0123456789-."));
}
