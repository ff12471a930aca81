#pragma once
// A grid panel layout: its rectangle (less its padding) divided into columns and
// rows, each either of a fixed size in points or a percentage of what the fixed ones
// leave (percentages are shares: 50 and 50 split the rest in halves, as do 1 and 1).
// A child placed in a cell (spanning columns and rows as asked) fills that cell less
// its own margins; a child whose Align is Center keeps its size, centred in the cell.
// Children not placed keep the bounds they were given; hidden ones take no place
// (their cell stays empty). The cells are placed again whenever the layout is realigned
// (its size changes, a child is placed or added).

#include "platform/ui/Control.h"

#include <vector>

namespace ui {

class GridPanelLayout : public Control {
public:
    enum class SizeStyle { Absolute, Percent };
    struct Band {
        SizeStyle style = SizeStyle::Percent;
        float value = 100;
    };

    explicit GridPanelLayout(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TGridPanelLayout"); }

    void SetColumns(std::vector<Band> columns);
    void SetRows(std::vector<Band> rows);
    int ColumnCount() const { return int(m_columns.size()); }
    int RowCount() const { return int(m_rows.size()); }
    const std::vector<Band>& Rows() const { return m_rows; }

    // Makes `child` a child (when it is not yet) and places it in the cell; spans are
    // cut at the grid's edge. A child placed again moves.
    void Place(Control* child, int col, int row, int colSpan = 1, int rowSpan = 1);
    // The rectangle of the cells from (col, row) spanning the given counts, in local
    // coordinates; empty outside the grid.
    RectF CellRect(int col, int row, int colSpan = 1, int rowSpan = 1) const;

protected:
    void DoRealign() override;

private:
    struct Placement {
        Control* control = nullptr;
        int col = 0, row = 0, colSpan = 1, rowSpan = 1;
    };
    // The edges of the bands over `length`: count + 1 positions from `start`.
    static std::vector<float> Edges(const std::vector<Band>& bands, float start, float length);

    std::vector<Band> m_columns{Band{}};
    std::vector<Band> m_rows{Band{}};
    std::vector<Placement> m_placements;
};

}  // namespace ui
