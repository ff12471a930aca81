/*
 * Offers each key press of both field types to one shared helper first and hands it to the
 * platform control only when the helper has not taken it.
 */
#include "screens/items/DetailViewEdits.h"

namespace {

// Return goes to the handler, not to the field, when one is assigned.
bool TakeReturn(int& key, QChar& keyChar, ui::Control* self, const ui::TNotifyEvent& handler) {
    if (key != ui::vk::Return || !handler) return false;
    handler(self);
    // Both are the caller's own variables, so clearing them after the handler has run leaves it
    // nothing of this key press to process.
    key = 0;
    keyChar = QChar();
    return true;
}

}  // namespace

TKelvaneEdit::TKelvaneEdit(ui::Component* owner) : ui::Edit(owner) { SetStyleLookup(QStringLiteral("editstyle")); }

void TKelvaneEdit::KeyDown(int& key, QChar& keyChar, ui::ShiftState shift) {
    if (TakeReturn(key, keyChar, this, OnEnterPressed)) return;
    ui::Edit::KeyDown(key, keyChar, shift);
}

TKelvaneNumberBox::TKelvaneNumberBox(ui::Component* owner) : ui::NumberBox(owner) {}

void TKelvaneNumberBox::KeyDown(int& key, QChar& keyChar, ui::ShiftState shift) {
    if (TakeReturn(key, keyChar, this, OnEnterPressed)) return;
    ui::NumberBox::KeyDown(key, keyChar, shift);
}
