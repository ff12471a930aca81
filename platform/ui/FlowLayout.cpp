/*
 * Places visible children in rows from left to right and wraps at the right padding edge. Changed
 * gaps and added children call Realign, and DoRealign then computes every position afresh in a
 * single pass over the children.
 */
#include "platform/ui/FlowLayout.h"

#include <algorithm>

namespace ui {

FlowLayout::FlowLayout(Component* owner) : Control(owner) {
    SetHitTest(false);
    SetSize(200, 200);
}

void FlowLayout::SetHorizontalGap(float gap) {
    if (gap == m_horizontalGap) return;
    m_horizontalGap = gap;
    Realign();
}

void FlowLayout::SetVerticalGap(float gap) {
    if (gap == m_verticalGap) return;
    m_verticalGap = gap;
    Realign();
}

void FlowLayout::DoAddObject(Control* child) {
    Control::DoAddObject(child);
    Realign();
}

void FlowLayout::DoRealign() {
    const Bounds& padding = Padding();
    const float left = padding.left;
    const float right = Width() - padding.right;
    float x = left;
    float y = padding.top;
    float rowHeight = 0;
    bool rowEmpty = true;
    for (Control* child : Controls()) {
        if (!child->Visible()) continue;
        const Bounds& m = child->Margins();
        // The scaled size decides the space taken, while SetBounds below gets the unscaled one.
        const float width = child->Width() * child->Scale().x;
        const float height = child->Height() * child->Scale().y;
        const float extent = m.left + width + m.right;
        // With right = 200, x = 120 and a gap of 10, an extent of 80 reaches 210 and wraps; 70
        // still fits.
        if (!rowEmpty && x + m_horizontalGap + extent > right) {
            y += rowHeight + m_verticalGap;
            x = left;
            rowHeight = 0;
            rowEmpty = true;
        }
        if (!rowEmpty) x += m_horizontalGap;
        child->SetBounds(x + m.left, y + m.top, child->Width(), child->Height());
        x += extent;
        rowHeight = std::max(rowHeight, m.top + height + m.bottom);
        rowEmpty = false;
    }
}

}  // namespace ui
