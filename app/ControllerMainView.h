#pragma once
// The controller of the main form: it performs the tab switch of every screen change
// the presentation controller decides, shows and hides the wait message, owns the use
// of the control mover that slides focused editors above the virtual keyboard, and
// answers whether the keyboard is shown. The two pop-over screens sit on the pop-over
// layer's own tab control above the screen that was in front.

#include "app/MainViewController.h"
#include "platform/rtl/Object.h"

namespace ui {
class Control;
}
class TViewMain;
class TControlMover;

class TControllerMain : public IMainViewController {
public:
    // Creates the control mover on the form (the form frees it).
    explicit TControllerMain(TViewMain& form);
    ~TControllerMain() override;

    // Resets the mover, then hides the pop-over layer and shows the screen's tab (or
    // shows the layer with the pop-over's tab); raises "View not registered" (after
    // showing the layer) for a screen without a tab.
    void GotoView(TViewEnum view) override;
    void ResetControlMover() override;
    bool KeyboardVisible() const;
    void ShowWaitMessage(const QString& text) override;
    void HideWaitMessage() override;
    ui::Control* GetMoverControl() const;
    TControlMover& ControlMover() const { return *FControlMover; }

    // The control the mover moves for a focused control: its nearest vertical scroll
    // box ancestor, else the form's scaling layout.
    void GetMoveControlForControl(rtl::TObject* sender, ui::Control* control, ui::Control*& moveControl);

private:
    TViewMain& form;
    TControlMover* FControlMover;
};
