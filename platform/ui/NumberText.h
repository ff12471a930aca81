#pragma once
// Number fields that filter what is typed. A field's filter lets the comma through as
// well, so that a number written with a decimal comma or with thousands separators
// ("17,5", "1,612.50") stays in the field as typed and is refused by name when the
// field's value is taken, instead of being read with the comma dropped (175, 161250).
// A whole-number field lets the point through too: "17.5" is refused there rather
// than read as 175. Numbers are written as the format settings have them: a point
// before the decimals, no grouping.

#include <QString>

namespace ui {

class Edit;

// The field's filter: `chars` (digits, and the point or signs the field takes) and the
// comma; the point too when `chars` has none (a whole-number field).
void SetNumberFilter(Edit& edit, const QString& chars);
// Why `text` typed into the number field named `caption` cannot be taken; empty when
// it can as far as its separators go (whether it reads as a number is the field's
// own check). A field of decimals refuses a comma:
//   Material Cost: "17,5" is not a number; decimals are written with a point (17.5)
// (the commas dropped when a point or more than one comma shows they group digits:
// "1,612.50" gives 1612.50); a whole-number field refuses a comma or a point.
QString NumberTextError(const QString& caption, const QString& text, bool whole = false);
// Shows NumberTextError as a message when there is one; true when there is none.
bool CheckNumberText(const QString& caption, const QString& text, bool whole = false);
// Whether `edit` is a whole-number field (its filter, as SetNumberFilter made it,
// has the point only because the field lets it through to refuse it).
bool IsWholeNumberField(const Edit& edit);
// CheckNumberText for the text `edit` holds, whole as the field's filter says.
bool CheckNumberField(const QString& caption, const Edit& edit);

}  // namespace ui
