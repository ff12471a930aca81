/*
 * Fills the screen's header frame and wires its buttons. Every step is a plain assignment, so
 * calling Initialize again refreshes the name without adding a second handler.
 */
#include "screens/frames/ControllerPartToolHeader.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "model/Settings.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/ToolHeader.h"

void TControllerPartToolHeader::Initialize() {
    const IApplicationServices* services = Application();
    const TKOSettings* settings = services ? services->SettingsObject() : nullptr;
    view.lblUserName->SetText(settings ? settings->Username() : QString());

    view.btnHelp->SetBackgroundColor(kHelpBackgroundColor);
    view.btnHelp->SetFontColor(kFontColor);
    // The handler captures this, so the controller must outlive any click on the button. OnHelp is
    // read at the click and may be assigned after Initialize.
    view.btnHelp->OnClick = [this](rtl::TObject*) {
        if (OnHelp) OnHelp(this);
    };

    view.btnSwitchCase->SetBackgroundColor(kBarColor);
    view.btnSwitchCase->SetFontColor(kFontColor);
    view.btnSwitchCase->OnClick = [](rtl::TObject*) {
        if (TKOApplication* application = KOApplication()) application->PresentationController().Home();
    };

    view.Rectangle1->SetFillKind(ui::BrushKind::Solid);
    view.Rectangle1->SetFillColor(kBarColor);
}
