#pragma once
// The controls the record screens' forms are built from: a labelled edit row, the
// number edits (digits and "." only, the numbers-and-punctuation keyboard) and the
// outlined buttons of the "new" screens' white panel.

#include "platform/ui/Graphics.h"

#include <QString>

class TKelvaneButton;
namespace ui {
class Component;
class Control;
class Edit;
class Label;
class Layout;
}  // namespace ui

namespace records {

// A row at the top of `parent`, below the rows made before it: the caption label
// (named `labelName`) over an edit (named `editName`). The label through `label`.
ui::Edit* AddEditRow(ui::Component* owner, ui::Control* parent, const QString& labelName, const QString& caption,
                     const QString& editName, ui::Label** label);
// The edit takes digits and "." only, with the numbers-and-punctuation keyboard.
void MakeNumberEdit(ui::Edit& edit);
// A white-filled button with a coloured outline and caption.
TKelvaneButton* AddOutlineButton(ui::Component* owner, ui::Control* parent, const QString& name,
                                 const QString& caption, ui::TAlphaColor color);

}  // namespace records
