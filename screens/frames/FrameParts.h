#pragma once
// What the shared frames build their controls from: labels, the flat styled buttons and
// the sidebars' image buttons, each named, placed by the align model and parented.

#include "platform/ui/Align.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Graphics.h"

#include <QString>

class TKelvaneButton;
class TKelvaneImageButton;
namespace ui {
class Component;
class Control;
class Label;
}  // namespace ui

namespace frames {

// A one-line label of the given size and font colour, vertically centred.
ui::Label* AddLabel(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align,
                    float size, ui::TAlphaColor color, const QString& text = QString());
// A flat button with a centred caption of the given size.
TKelvaneButton* AddButton(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align,
                          const QString& caption, float fontSize);
// A tile of glyph layers with the caption under them, no middle layer.
TKelvaneImageButton* AddImageButton(ui::Component* owner, ui::Control* parent, const QString& name,
                                    ui::AlignLayout align, const QString& caption);

// Inside a search field, from its right end: the magnifier (not tappable; its glyphs
// fill the field's height) and, left of it, the hidden clear button "X".
TKelvaneImageButton* AddSearchMagnifier(ui::Component* owner, ui::Control* field, const QString& name);
TKelvaneButton* AddSearchClearButton(ui::Component* owner, ui::Control* field, const QString& name);

}  // namespace frames
