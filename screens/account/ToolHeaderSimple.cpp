/*
 * Builds a 32-high dark bar with two labels and lets a small controller write the right-hand one.
 * Initialize copies the user name from the settings once, so a later change shows only after
 * another Initialize or SetUserName.
 */
#include "screens/account/ToolHeaderSimple.h"

#include "model/ApplicationServices.h"
#include "model/Settings.h"

TToolHeaderSimple::TToolHeaderSimple(ui::Component* owner) : ui::Rectangle(owner) {
    SetName(QStringLiteral("ToolHeaderSimple1"));
    SetAlign(ui::AlignLayout::Top);
    SetHeight(kHeight);
    SetFillColor(0xFF1F1F1F);
    SetStrokeKind(ui::BrushKind::None);

    // Both labels are owned by the screen's component but parented to the bar: the owner governs
    // their lifetime, the parent their placement.
    lblTitle = new ui::Text(owner);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Left);
    lblTitle->SetWidth(300);
    lblTitle->SetMargins(ui::Bounds(12, 0, 0, 0));
    lblTitle->SetFontSize(14);
    lblTitle->SetColor(0xFFFFFFFF);
    lblTitle->SetHorzTextAlign(ui::TextAlign::Leading);
    lblTitle->SetText(QStringLiteral("Kelvane TAVO"));
    lblTitle->SetParent(this);

    lblUserName = new ui::Text(owner);
    lblUserName->SetName(QStringLiteral("lblUserName"));
    lblUserName->SetAlign(ui::AlignLayout::Right);
    lblUserName->SetWidth(360);
    lblUserName->SetMargins(ui::Bounds(0, 0, 12, 0));
    lblUserName->SetFontSize(14);
    lblUserName->SetColor(0xFFFFFFFF);
    lblUserName->SetHorzTextAlign(ui::TextAlign::Trailing);
    lblUserName->SetParent(this);
}

void TControllerPartToolHeaderSimple::Initialize() {
    // Either pointer may be null; the label is then cleared, so no earlier name stays on show.
    IApplicationServices* services = Application();
    TKOSettings* settings = services ? services->SettingsObject() : nullptr;
    SetUserName(settings ? settings->Username() : QString());
}

void TControllerPartToolHeaderSimple::SetUserName(const QString& name) { view.lblUserName->SetText(name); }

QString TControllerPartToolHeaderSimple::UserName() const { return view.lblUserName->GetText(); }
