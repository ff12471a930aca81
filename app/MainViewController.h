#pragma once
// What the presentation controller needs of the main form's controller: the tab
// switch of a screen change, the wait message and the reset of the controls moved
// above the keyboard. TControllerMain implements it; tests record the calls.

#include "app/ViewEnum.h"

#include <QString>

class IMainViewController {
public:
    virtual ~IMainViewController() = default;
    // Brings the screen's tab to the front; raises "View not registered" for a screen
    // without a tab.
    virtual void GotoView(TViewEnum view) = 0;
    virtual void ShowWaitMessage(const QString& text) = 0;
    virtual void HideWaitMessage() = 0;
    virtual void ResetControlMover() = 0;
};
