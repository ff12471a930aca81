#pragma once
// An on/off switch: a rounded track with a knob that a tap (or Space while focused)
// flips; green and the knob right when on. Its focus ring shows for a focus from the
// keyboard or by code, not after a tap (until a key comes).
//
// Events: a tap or Space flips IsChecked and fires OnSwitch, then OnClick; IsChecked
// set in code fires OnSwitch when it changes.

#include "platform/ui/Style.h"

namespace ui {

namespace internal {
class Presenter;
}

class Switch : public StyledControl {
public:
    explicit Switch(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TSwitch"); }

    bool IsChecked() const { return m_checked; }
    void SetIsChecked(bool on);

    void Click() override;
    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;

    TNotifyEvent OnSwitch;

protected:
    void DoEnter() override;
    void DoExit() override;
    void DrawContent(Canvas& canvas);

private:
    bool m_checked = false;
    internal::Presenter* m_presenter;
};

}  // namespace ui
