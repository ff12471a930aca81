#pragma once
// A flow layout: an invisible container that places its visible children in their
// order, left to right, each at its own size plus its margins, HorizontalGap apart; a
// child that would pass the right edge (less the padding) starts the next row,
// VerticalGap below the tallest child of the row above. The first child of a row stays
// in it even when it is wider than the layout. Children's own align settings are not
// used; the layout keeps its size (its owner sizes it to the rows it needs).
//
// The children are placed again when one is added, when the layout's size, padding
// or gaps change, and on Realign (after removing children or changing their sizes).

#include "platform/ui/Control.h"

namespace ui {

class FlowLayout : public Control {
public:
    explicit FlowLayout(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFlowLayout"); }

    float HorizontalGap() const { return m_horizontalGap; }
    void SetHorizontalGap(float gap);
    float VerticalGap() const { return m_verticalGap; }
    void SetVerticalGap(float gap);

protected:
    void DoRealign() override;
    void DoAddObject(Control* child) override;

private:
    float m_horizontalGap = 0;
    float m_verticalGap = 0;
};

}  // namespace ui
