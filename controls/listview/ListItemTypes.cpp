/*
 * Value types for fonts, positions and bounds whose setters store the new value first and then
 * call the change handler, and only when the value really differs.
 */
#include "controls/listview/ListItemTypes.h"

namespace listview {

// --- TFont

TFont::TFont(const QString& family, float size, ui::FontStyles style)
    : m_family(family), m_size(size), m_style(style), m_familySet(true), m_sizeSet(true), m_styleSet(true) {}

// The handler is left out on purpose of the list: a copy takes values and set flags, but does not
// notify the source's listener.
TFont::TFont(const TFont& other)
    : m_family(other.m_family),
      m_size(other.m_size),
      m_style(other.m_style),
      m_familySet(other.m_familySet),
      m_sizeSet(other.m_sizeSet),
      m_styleSet(other.m_styleSet) {}

TFont& TFont::operator=(const TFont& other) {
    Assign(other);
    return *this;
}

void TFont::Changed() {
    if (OnChanged) OnChanged();
}

void TFont::SetFamily(const QString& family) {
    // Marked before the equality test, so setting the family it already has still counts as set,
    // without a notification.
    m_familySet = true;
    if (family == m_family) return;
    m_family = family;
    Changed();
}

void TFont::SetSize(float size) {
    m_sizeSet = true;
    if (size == m_size) return;
    m_size = size;
    Changed();
}

void TFont::SetStyle(ui::FontStyles style) {
    m_styleSet = true;
    if (style == m_style) return;
    m_style = style;
    Changed();
}

void TFont::Assign(const TFont& source) {
    if (&source == this) return;
    // Compared before the fields are overwritten; afterwards the two would always match. OnChanged
    // stays this font's own.
    const bool changed = !SameValues(source);
    m_family = source.m_family;
    m_size = source.m_size;
    m_style = source.m_style;
    m_familySet = source.m_familySet;
    m_sizeSet = source.m_sizeSet;
    m_styleSet = source.m_styleSet;
    if (changed) Changed();
}

// The temporary has all three set flags on, so this font's become set too.
void TFont::AssignFont(const ui::Font& font) { Assign(TFont(font.family, font.size, font.style)); }

// --- TPosition, TBounds

void TPosition::SetPoint(PointF p) {
    if (p.x == m_x && p.y == m_y) return;
    m_x = p.x;
    m_y = p.y;
    if (OnChange) OnChange();
}

void TBounds::SetValue(const ui::Bounds& value) {
    if (value == m_value) return;
    m_value = value;
    if (OnChange) OnChange();
}

}  // namespace listview
