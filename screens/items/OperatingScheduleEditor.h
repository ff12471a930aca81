#pragma once
// The editor of an operating-schedule property: a drop-down of the file's schedules
// above a number field with the hours (digits, minus and the decimal point only).

#include "platform/ui/Control.h"

namespace ui {
class ComboBox;
}
class TKelvaneEdit;

class TOperatingScheduleEditor : public ui::Control {
public:
    explicit TOperatingScheduleEditor(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TOperatingScheduleEditor"); }

    ui::ComboBox* comboBox = nullptr;
    TKelvaneEdit* numberEdit = nullptr;
};
