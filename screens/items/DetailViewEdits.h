#pragma once
// The edit and number box of the generated detail screens: the platform's controls
// with one addition, OnEnterPressed, raised for the return key in place of the
// control's own handling when it is assigned (the screens move to the next field).

#include "platform/ui/Edit.h"
#include "platform/ui/NumberBox.h"

class TKelvaneEdit : public ui::Edit {
public:
    explicit TKelvaneEdit(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TKelvaneEdit"); }
    void KeyDown(int& key, QChar& keyChar, ui::ShiftState shift) override;

    ui::TNotifyEvent OnEnterPressed;
};

class TKelvaneNumberBox : public ui::NumberBox {
public:
    explicit TKelvaneNumberBox(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TKelvaneNumberBox"); }
    void KeyDown(int& key, QChar& keyChar, ui::ShiftState shift) override;
    // The current text as the box's value would read it (double precision; truncated
    // for an integer box; a text that is no number gives the current value).
    double GetRealValue() const { return ConvertTextToValue(GetText()); }

    ui::TNotifyEvent OnEnterPressed;
};
