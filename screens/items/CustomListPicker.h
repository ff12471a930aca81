#pragma once
// A list picker with two extra actions, "new" and "clone", and three button captions
// that a platform-specific picker would show (this one accepts and ignores them). The
// picker shows nothing itself: Show only reports through OnPopup, IsShown is false.

#include "platform/ui/Component.h"

#include <QStringList>
#include <functional>

class TKelvaneCustomListPicker : public ui::Component {
public:
    using TValueChangedEvent = std::function<void(rtl::TObject* sender, int index)>;

    explicit TKelvaneCustomListPicker(ui::Component* owner = nullptr) : ui::Component(owner) {}
    QString ClassName() const override { return QStringLiteral("TKelvaneCustomListPicker"); }

    QStringList Values;
    int ItemIndex = -1;

    void Show() {
        if (OnPopup) OnPopup(this);
    }
    void Hide() {}
    bool IsShown() const { return false; }

    virtual void SetBtnCancelText(const QString&) {}
    virtual void SetBtnNewText(const QString&) {}
    virtual void SetBtnDoneText(const QString&) {}

    // The "new" action.
    virtual void DoNewItem() {
        if (OnNewItem) OnNewItem(this);
    }
    // A value was picked: to OnClone when assigned, else to OnValueChanged.
    virtual void DoValueChanged(int index) {
        if (OnClone) OnClone(this, index);
        else if (OnValueChanged) OnValueChanged(this, index);
    }

    ui::TNotifyEvent OnNewItem;
    TValueChangedEvent OnClone;
    TValueChangedEvent OnValueChanged;
    ui::TNotifyEvent OnPopup;
};
