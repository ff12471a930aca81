#pragma once
// A check box: a box that a tap (or Space while focused) ticks and unticks, with its
// text beside it. Its focus ring shows for a focus from the keyboard or by code, not
// after a tap (until a key comes).
//
// Events, in their order: a tap or Space toggles IsChecked, firing OnChange, then
// OnClick; IsChecked set in code fires OnChange when it changes.

#include "platform/ui/TextControl.h"

namespace ui {

class CheckBox : public TextControl {
public:
    explicit CheckBox(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCheckBox"); }

    bool IsChecked() const { return m_checked; }
    void SetIsChecked(bool on);
    // The box's place.
    RectF BoxRect() const;

    void Click() override;
    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;

    TNotifyEvent OnChange;

protected:
    RectF TextRect() const override;
    void DrawContent(Canvas& canvas) override;
    void DoEnter() override;
    void DoExit() override;

private:
    bool m_checked = false;
};

}  // namespace ui
