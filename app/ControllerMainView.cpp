/*
 * Switches the main form between its screens and serves the control mover and the wait message.
 * GotoView finds the tab and its tab control through the form, shows the grey layer only for a
 * pop-over and then activates the tab. The mover calls back into GetMoveControlForControl whenever
 * it needs a container for a focused control.
 */
#include "app/ControllerMainView.h"

#include "app/ControlMover.h"
#include "app/MainForm.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"

TControllerMain::TControllerMain(TViewMain& form) : form(form), FControlMover(new TControlMover(&form)) {
    FControlMover->OnGetMoveControl = [this](rtl::TObject* sender, ui::Control* control, ui::Control*& moveControl) {
        GetMoveControlForControl(sender, control, moveControl);
    };
}

TControllerMain::~TControllerMain() = default;

void TControllerMain::GotoView(TViewEnum view) {
    // Done before the tab changes, so that the screen being left gets its moved controls back.
    ResetControlMover();
    ui::TabItem* tab = form.TabOf(view);
    ui::TabControl* tabs = form.TabControlOf(view);
    if (!tab || !tabs) {
        form.rectGrayBackground->SetVisible(true);
        throw rtl::Exception(QStringLiteral("View not registered"));
    }
    form.rectGrayBackground->SetVisible(tabs == form.tcPopOver);
    if (tabs->ActiveTab() != tab) tabs->SetActiveTab(tab);
}

void TControllerMain::ResetControlMover() { FControlMover->Reset(false); }

bool TControllerMain::KeyboardVisible() const { return FControlMover->KeyboardVisible(); }

void TControllerMain::ShowWaitMessage(const QString& text) {
    form.lblWaitMessage->SetText(text);
    form.rectWaitMessage->SetVisible(true);
}

void TControllerMain::HideWaitMessage() { form.rectWaitMessage->SetVisible(false); }

ui::Control* TControllerMain::GetMoverControl() const { return form.TCMain; }

void TControllerMain::GetMoveControlForControl(rtl::TObject*, ui::Control* control, ui::Control*& moveControl) {
    for (ui::Control* p = control ? control->Parent() : nullptr; p; p = p->Parent()) {
        if (dynamic_cast<ui::VertScrollBox*>(p)) {
            moveControl = p;
            return;
        }
    }
    // Outside a scroll box the whole scaled layout is lifted, including the tab control with the
    // screens.
    moveControl = form.layoutScaling;
}
