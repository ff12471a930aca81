#include "screens/records/RecordFormParts.h"

#include "app/StyledButtons.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"

namespace records {

ui::Edit* AddEditRow(ui::Component* owner, ui::Control* parent, const QString& labelName, const QString& caption,
                     const QString& editName, ui::Label** label) {
    auto* row = new ui::Layout(owner);
    row->SetAlign(ui::AlignLayout::Top);
    row->SetBounds(0, 100000, parent->Width(), 70);  // below the rows made before it
    row->SetMargins(ui::Bounds(0, 6, 0, 0));
    row->SetParent(parent);
    ui::Label* text = frames::AddLabel(owner, row, labelName, ui::AlignLayout::Top, 15, 0xFF333333, caption);
    text->SetHeight(26);
    text->SetTextAlign(ui::TextAlign::Leading);
    if (label) *label = text;
    auto* edit = new ui::Edit(owner);
    edit->SetName(editName);
    edit->SetAlign(ui::AlignLayout::Top);
    edit->SetBounds(0, 100, parent->Width(), 36);
    edit->SetFontSize(16);
    edit->SetParent(row);
    return edit;
}

void MakeNumberEdit(ui::Edit& edit) {
    edit.SetFilterChar(QStringLiteral("0123456789."));
    edit.SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
}

TKelvaneButton* AddOutlineButton(ui::Component* owner, ui::Control* parent, const QString& name,
                                 const QString& caption, ui::TAlphaColor color) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, ui::AlignLayout::None, caption, 17);
    button->SetSize(140, 44);
    button->SetBackgroundColor(color);
    button->SetShowBorder(true);
    button->SetShowFill(false);
    button->SetFontColor(color);
    return button;
}

}  // namespace records
