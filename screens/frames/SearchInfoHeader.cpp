/*
 * Builds a strip docked to the top of its parent, in which an unpainted rectangle holds one
 * wrapped label centred both ways.
 */
#include "screens/frames/SearchInfoHeader.h"

#include "platform/ui/TextControl.h"

TSearchInfoHeader::TSearchInfoHeader(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("SearchInfoHeader1"));
    SetAlign(ui::AlignLayout::Top);
    SetSize(768, kHeight);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Client);
    // Neither fill nor stroke is painted, so what lies behind the strip shows through.
    Rectangle1->SetFillKind(ui::BrushKind::None);
    Rectangle1->SetStrokeKind(ui::BrushKind::None);
    Rectangle1->SetParent(this);

    lblText = new ui::Label(this);
    lblText->SetName(QStringLiteral("lblText"));
    lblText->SetAlign(ui::AlignLayout::Client);
    lblText->SetTextAlign(ui::TextAlign::Center);
    lblText->SetVertTextAlign(ui::TextAlign::Center);
    lblText->SetWordWrap(true);
    lblText->SetFontSize(14);
    lblText->SetFontColor(0xFF555555);
    lblText->SetParent(Rectangle1);
}

// Only the strip is resized: the rectangle and the label are client-aligned and follow it.
void TSearchInfoHeader::SetIsLargeHeight(bool large) { SetHeight(large ? kLargeHeight : kHeight); }
