#include "app/NavigationHeader.h"

TNavigationHeader::TNavigationHeader(ui::Component* owner) : ui::Rectangle(owner) {
    SetName(QStringLiteral("NavigationHeader1"));
    SetAlign(ui::AlignLayout::Top);
    SetHeight(kHeight);
    SetFillColor(kFillColor);
    SetStrokeKind(ui::BrushKind::None);

    // The title takes the upper half of the bar, the subtitle the rest below it.
    lblTitle = new ui::Text(owner);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Top);
    lblTitle->SetHeight(34);
    lblTitle->SetMargins(ui::Bounds(12, 4, 12, 0));
    lblTitle->SetFontSize(20);
    lblTitle->SetFontStyle(ui::FontBold);
    lblTitle->SetColor(kTitleColor);
    lblTitle->SetHorzTextAlign(ui::TextAlign::Center);
    lblTitle->SetVertTextAlign(ui::TextAlign::Trailing);
    lblTitle->SetParent(this);

    lblSubTitle = new ui::Text(owner);
    lblSubTitle->SetName(QStringLiteral("lblSubTitle"));
    lblSubTitle->SetAlign(ui::AlignLayout::Client);
    lblSubTitle->SetMargins(ui::Bounds(12, 0, 12, 4));
    lblSubTitle->SetFontSize(14);
    lblSubTitle->SetColor(kSubTitleColor);
    lblSubTitle->SetHorzTextAlign(ui::TextAlign::Center);
    lblSubTitle->SetVertTextAlign(ui::TextAlign::Leading);
    lblSubTitle->SetTrimming(ui::TextTrimming::Character);
    lblSubTitle->SetParent(this);
}
