/*
 * Builds a signed-in bar with a help button, and fills it in a separate step. The constructor sets
 * the layout and default texts; the controller's Initialize then works on the finished frame
 * through view, putting in the user name, the colours and the click handler.
 */
#include "screens/frames/ToolHeaderSimple.h"

#include "app/StyledButtons.h"
#include "model/ApplicationServices.h"
#include "model/Settings.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"

TToolHeaderSimple::TToolHeaderSimple(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("ToolHeaderSimple1"));
    SetAlign(ui::AlignLayout::Top);
    SetSize(768, kHeight);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Client);
    // The colour constant belongs to the controller, which applies the same one again in
    // Initialize.
    Rectangle1->SetFillColor(TControllerPartToolHeaderSimple::kBarColor);
    Rectangle1->SetStrokeKind(ui::BrushKind::None);
    Rectangle1->SetPadding(ui::Bounds(12, 0, 8, 0));
    Rectangle1->SetParent(this);

    lblPrefix = frames::AddLabel(this, Rectangle1, QStringLiteral("lblPrefix"), ui::AlignLayout::Left, 14, kLabelColor,
                                 QStringLiteral("Signed in as"));
    lblPrefix->SetAutoSize(true);
    btnHelp = frames::AddButton(this, Rectangle1, QStringLiteral("btnHelp"), ui::AlignLayout::Right,
                                QStringLiteral("Help"), 14);
    btnHelp->SetWidth(72);
    btnHelp->SetMargins(ui::Bounds(8, 3, 0, 3));
    btnHelp->SetVisible(false);
    lblUserName = frames::AddLabel(this, Rectangle1, QStringLiteral("lblUserName"), ui::AlignLayout::Client, 14,
                                   kLabelColor);
    lblUserName->SetFontStyle(ui::FontBold);
    lblUserName->SetTrimming(ui::TextTrimming::Character);
    lblUserName->SetMargins(ui::Bounds(6, 0, 0, 0));
}

// Reads the user name once, so a later change of user shows only after another call. The help
// button's visibility is left as it was.
void TControllerPartToolHeaderSimple::Initialize() {
    IApplicationServices* services = Application();
    TKOSettings* settings = services ? services->SettingsObject() : nullptr;
    // Without services or settings the name is empty, and the bar then reads "Not signed in", just
    // as for an empty stored name.
    const QString user = settings ? settings->Username() : QString();
    view.lblPrefix->SetText(user.isEmpty() ? QStringLiteral("Not signed in") : QStringLiteral("Signed in as"));
    view.lblUserName->SetText(user);
    // OnHelp is looked up at each click, so it may be assigned after Initialize. The handler
    // captures the controller, which must therefore live as long as the button can be clicked.
    view.btnHelp->OnClick = [this](rtl::TObject* sender) {
        if (OnHelp) OnHelp(sender);
    };
    view.btnHelp->SetBackgroundColor(kHelpBackgroundColor);
    view.btnHelp->SetFontColor(kHelpFontColor);
    view.Rectangle1->SetFillColor(kBarColor);
}
