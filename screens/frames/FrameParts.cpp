#include "screens/frames/FrameParts.h"

#include "app/StyledButtons.h"
#include "platform/ui/TextControl.h"

namespace frames {

ui::Label* AddLabel(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align,
                    float size, ui::TAlphaColor color, const QString& text) {
    auto* label = new ui::Label(owner);
    label->SetName(name);
    label->SetAlign(align);
    label->SetFontSize(size);
    label->SetFontColor(color);
    label->SetVertTextAlign(ui::TextAlign::Center);
    label->SetText(text);
    label->SetParent(parent);
    return label;
}

TKelvaneButton* AddButton(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align,
                          const QString& caption, float fontSize) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetAlign(align);
    button->SetFontSize(fontSize);
    button->SetTextAlign(ui::TextAlign::Center);
    button->SetText(caption);
    button->SetParent(parent);
    return button;
}

TKelvaneImageButton* AddImageButton(ui::Component* owner, ui::Control* parent, const QString& name,
                                    ui::AlignLayout align, const QString& caption) {
    auto* button = new TKelvaneImageButton(owner);
    button->SetName(name);
    button->SetAlign(align);
    button->SetMiddleGlyph(QString());
    button->SetText(caption);
    button->SetParent(parent);
    return button;
}

}  // namespace frames
