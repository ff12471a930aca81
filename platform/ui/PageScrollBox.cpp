#include "platform/ui/PageScrollBox.h"

#include "platform/ui/Edit.h"
#include "platform/ui/GridPanelLayout.h"
#include "platform/ui/TabControl.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

float ScaleY(const Control& c) { return c.Scale().y > 0 ? c.Scale().y : 1; }

// Where the bottom of a child placed by hand must lie at least, from its parent's top.
float PlacedBottom(const Control& parent, const Control& c) {
    const float top = c.Position().y;
    const float height = c.Height() * ScaleY(c);
    if (c.Align() == AlignLayout::None && (c.Anchors() & AnchorBottom)) {
        // It keeps its distance to the parent's bottom.
        const float gap = parent.Height() - (top + height);
        if (c.Anchors() & AnchorTop) return top + NeededHeight(c) * ScaleY(c) + gap;
        return height + gap;
    }
    return top + height;
}

}  // namespace

float NeededHeight(const Control& control) {
    const Bounds& pad = control.Padding();
    const float padding = pad.top + pad.bottom;
    if (dynamic_cast<const CustomScrollBox*>(&control)) return padding;
    if (const auto* grid = dynamic_cast<const GridPanelLayout*>(&control)) {
        // The rows of a fixed size; the others share what is left.
        float rows = 0;
        for (const GridPanelLayout::Band& band : grid->Rows())
            if (band.style == GridPanelLayout::SizeStyle::Absolute) rows += band.value;
        return padding + rows;
    }
    const auto* tabs = dynamic_cast<const TabControl*>(&control);
    float stacked = 0;    // children aligned to the top or the bottom
    float stretched = 0;  // the most that one child in the rest needs
    float whole = 0;      // the most that one child over the whole rectangle needs
    float placed = 0;     // the lowest bottom of the children placed by hand
    if (tabs && tabs->ActiveTab() && tabs->ActiveTab()->Visible()) {
        const RectF page = tabs->PageRect();
        const float strip = tabs->Height() - page.Height() - padding;
        stretched = strip + NeededHeight(*tabs->ActiveTab());
    }
    for (const Control* c : control.Controls()) {
        if (!c->Visible()) continue;
        if (tabs && dynamic_cast<const TabItem*>(c)) continue;  // placed by the tab control
        const Bounds& m = c->Margins();
        const float sy = ScaleY(*c);
        switch (c->Align()) {
        case AlignLayout::Top:
        case AlignLayout::Bottom:
        case AlignLayout::MostTop:
        case AlignLayout::MostBottom: stacked += c->Height() * sy + m.top + m.bottom; break;
        case AlignLayout::Left:
        case AlignLayout::Right:
        case AlignLayout::MostLeft:
        case AlignLayout::MostRight:
        case AlignLayout::Client:
        case AlignLayout::Vertical:
        case AlignLayout::HorzCenter: stretched = std::max(stretched, NeededHeight(*c) * sy + m.top + m.bottom); break;
        case AlignLayout::Center:
        case AlignLayout::VertCenter: stretched = std::max(stretched, c->Height() * sy + m.top + m.bottom); break;
        case AlignLayout::Contents: whole = std::max(whole, NeededHeight(*c) * sy + m.top + m.bottom); break;
        case AlignLayout::Horizontal:
        case AlignLayout::None: placed = std::max(placed, PlacedBottom(control, *c)); break;
        }
    }
    return std::max({padding + stacked + stretched, whole, placed});
}

void GrowToNeededHeight(Control& frame) {
    const float need = std::ceil(NeededHeight(frame) - 0.01f);
    if (need > frame.Height()) frame.SetHeight(need);
}

PageScrollBox::PageScrollBox(Component* owner) : CustomScrollBox(owner) {}

RectF PageScrollBox::DoCalcContentBounds() {
    RectF r = CustomScrollBox::DoCalcContentBounds();
    for (const Control* c : Content()->Controls()) {
        if (!c->Visible() || (c->Align() != AlignLayout::Client && c->Align() != AlignLayout::Contents)) continue;
        const Bounds& m = c->Margins();
        // Whole points: a page that fits within a rounding error does not scroll.
        const float need = std::ceil(NeededHeight(*c) * ScaleY(*c) + m.top + m.bottom - 0.01f);
        r.bottom = std::max(r.bottom, need);
    }
    return r;
}

bool PageScrollBox::Scrolls() {
    UpdateContentSize();
    return MaxViewportPosition().y > 0;
}

void PageScrollBox::ScrollToTop() { SetViewportPosition({0, 0}); }

bool PageScrollBox::InterceptDrag(Control* pressed, PointF absoluteDown, PointF absoluteNow) {
    if (absoluteNow != absoluteDown) {
        // A control that follows the pointer itself keeps the drag (a list, a drawing
        // surface); on a text field a drag scrolls the page.
        for (const Control* c = pressed; c && c != this; c = c->Parent())
            if (c->AutoCapture() && !dynamic_cast<const Edit*>(c) && !dynamic_cast<const CustomScrollBox*>(c))
                return false;
    }
    return CustomScrollBox::InterceptDrag(pressed, absoluteDown, absoluteNow);
}

}  // namespace ui
