#pragma once
// A radio button: a round box that a tap (or Space while focused) checks, with its
// text beside it. Of the radio buttons that share a parent and a group name, at most
// one is checked: checking one, by a tap or in code, unchecks the others. A tap on a
// checked button leaves it checked. Its focus ring shows for a focus from the keyboard
// or by code, not after a tap (until a key comes).
//
// Events, in their order: a tap on an unchecked button checks it, firing OnChange of
// the button that was checked (now unchecked), then its own OnChange, then OnClick;
// IsChecked set in code fires OnChange of each button whose state changes.

#include "platform/ui/TextControl.h"

class TRadioButton : public ui::TextControl {
public:
    static constexpr ui::TAlphaColor kCheckedColor = 0xFF007AFF;
    static constexpr ui::TAlphaColor kUncheckedColor = 0xFF8E8E93;

    explicit TRadioButton(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TRadioButton"); }

    bool IsChecked() const { return m_checked; }
    void SetIsChecked(bool on);
    const QString& GroupName() const { return m_groupName; }
    void SetGroupName(const QString& name) { m_groupName = name; }
    // The round box's place.
    ui::RectF BoxRect() const;

    void Click() override;
    void KeyDown(int& key, QChar& keyChar, ui::ShiftState shift) override;

    ui::TNotifyEvent OnChange;

protected:
    ui::RectF TextRect() const override;
    void DrawContent(ui::Canvas& canvas) override;
    void DoEnter() override;
    void DoExit() override;

private:
    bool m_checked = false;
    QString m_groupName;
};
