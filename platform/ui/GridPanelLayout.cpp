/*
 * Splits a panel's padded rectangle into column and row bands and sets the bounds of the controls
 * placed in their cells. The band setters and Place store what they are given and then ask for a
 * realign; DoRealign does the positioning. It takes each cell from CellRect, which builds the band
 * edges afresh from the current size and padding, so no stored positions have to be kept in step.
 */
#include "platform/ui/GridPanelLayout.h"

#include <algorithm>

namespace ui {

GridPanelLayout::GridPanelLayout(Component* owner) : Control(owner) { SetHitTest(false); }

void GridPanelLayout::SetColumns(std::vector<Band> columns) {
    m_columns = std::move(columns);
    Realign();
}

void GridPanelLayout::SetRows(std::vector<Band> rows) {
    m_rows = std::move(rows);
    Realign();
}

void GridPanelLayout::Place(Control* child, int col, int row, int colSpan, int rowSpan) {
    if (!child) return;
    // Parenting has to come before the realign below, because DoRealign drops placements whose
    // control is not a child.
    if (child->Parent() != this) child->SetParent(this);
    const Placement placement{child, col, row, std::max(1, colSpan), std::max(1, rowSpan)};
    const auto it = std::find_if(m_placements.begin(), m_placements.end(),
                                 [child](const Placement& p) { return p.control == child; });
    if (it != m_placements.end()) *it = placement;
    else m_placements.push_back(placement);
    Realign();
}

std::vector<float> GridPanelLayout::Edges(const std::vector<Band>& bands, float start, float length) {
    float fixed = 0, shares = 0;
    for (const Band& band : bands) {
        if (band.style == SizeStyle::Absolute) fixed += std::max(0.f, band.value);
        else shares += std::max(0.f, band.value);
    }
    // Absolute bands are served first and the others share the rest. Length 300 with Absolute 100
    // and two Percent 50 gives rest 200 and edges 0, 100, 200, 300 from start 0.
    const float rest = std::max(0.f, length - fixed);
    std::vector<float> edges{start};
    float at = start;
    for (const Band& band : bands) {
        const float value = std::max(0.f, band.value);
        at += band.style == SizeStyle::Absolute ? value : (shares > 0 ? rest * value / shares : 0);
        edges.push_back(at);
    }
    return edges;
}

RectF GridPanelLayout::CellRect(int col, int row, int colSpan, int rowSpan) const {
    if (col < 0 || row < 0 || col >= ColumnCount() || row >= RowCount()) return {};
    const Bounds& pad = Padding();
    const std::vector<float> xs = Edges(m_columns, pad.left, Width() - pad.left - pad.right);
    const std::vector<float> ys = Edges(m_rows, pad.top, Height() - pad.top - pad.bottom);
    // This indexes an edge, not a column: Edges returns one more entry than there are bands, so
    // ColumnCount() is a valid index. With 3 columns, col 1 and span 5 end at xs[3].
    const int lastCol = std::min(ColumnCount(), col + std::max(1, colSpan));
    const int lastRow = std::min(RowCount(), row + std::max(1, rowSpan));
    return {xs[size_t(col)], ys[size_t(row)], xs[size_t(lastCol)], ys[size_t(lastRow)]};
}

void GridPanelLayout::DoRealign() {
    // Placements of controls that are no longer children are dropped.
    const std::vector<Control*>& children = Controls();
    // Stored pointers are merely compared here; the loop below dereferences them, so the pruning
    // must come first.
    std::erase_if(m_placements, [&children](const Placement& p) {
        return std::find(children.begin(), children.end(), p.control) == children.end();
    });
    for (const Placement& p : m_placements) {
        Control* c = p.control;
        if (!c->Visible()) continue;
        // A cell the bands no longer have: the control stays where it is.
        if (p.col < 0 || p.row < 0 || p.col >= ColumnCount() || p.row >= RowCount()) continue;
        const RectF cell = CellRect(p.col, p.row, p.colSpan, p.rowSpan);
        // Margins are ignored here: a control 40 wide in a cell from 100 to 200 gets left 130.
        if (c->Align() == AlignLayout::Center) {
            c->SetBounds((cell.left + cell.right - c->Width()) / 2, (cell.top + cell.bottom - c->Height()) / 2, c->Width(),
                         c->Height());
            continue;
        }
        const Bounds& m = c->Margins();
        c->SetBounds(cell.left + m.left, cell.top + m.top, std::max(0.f, cell.Width() - m.left - m.right),
                     std::max(0.f, cell.Height() - m.top - m.bottom));
    }
}

}  // namespace ui
