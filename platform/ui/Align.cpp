/*
 * Fits the children of a control to its current size in two passes. The first shifts or stretches
 * unaligned children by the change in the parent's size since the last call, which the parent
 * remembers. The second starts with the padded client area and walks the alignments in a fixed
 * order; edge-aligned children each cut a strip off that rectangle, and later ones share what is
 * left. The order of alignments, and of children within one, therefore decides the result.
 */
#include "platform/ui/Align.h"

#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {
namespace {

// Whether `a` goes before `b` among controls of the same alignment.
bool PlacedBefore(const Control* a, const Control* b, AlignLayout align) {
    // Whoever is nearer to the edge goes first, so children keep their visual order when stacked
    // again. For bottom and right the far edge counts, not the position. Equal places give false
    // both ways.
    switch (align) {
    case AlignLayout::MostTop:
    case AlignLayout::Top: return a->Position().y < b->Position().y;
    case AlignLayout::MostBottom:
    case AlignLayout::Bottom: return a->Position().y + a->Height() > b->Position().y + b->Height();
    case AlignLayout::MostLeft:
    case AlignLayout::Left: return a->Position().x < b->Position().x;
    case AlignLayout::MostRight:
    case AlignLayout::Right: return a->Position().x + a->Width() > b->Position().x + b->Width();
    default: return false;
    }
}

// The Most kinds come first to get the outermost strips. From Client on nothing is cut off, so
// those have to follow all the edge kinds.
constexpr AlignLayout kOrder[] = {
    AlignLayout::MostTop, AlignLayout::MostBottom, AlignLayout::MostLeft, AlignLayout::MostRight,
    AlignLayout::Top,     AlignLayout::Bottom,     AlignLayout::Left,     AlignLayout::Right,
    AlignLayout::Client,  AlignLayout::Horizontal, AlignLayout::Vertical, AlignLayout::Contents,
    AlignLayout::Center,  AlignLayout::VertCenter, AlignLayout::HorzCenter,
};

}  // namespace

void AlignChildren(Control& parent) {
    const float w = parent.Width();
    const float h = parent.Height();

    // Anchors: children placed by hand keep their distances to the anchored sides.
    if (parent.m_alignedWidth >= 0) {
        // A negative stored width skips this pass, as there is no earlier size to measure from.
        const float dw = w - parent.m_alignedWidth;
        const float dh = h - parent.m_alignedHeight;
        if (dw != 0 || dh != 0) {
            for (Control* c : parent.Controls()) {
                if (c->Align() != AlignLayout::None) continue;
                const Anchors a = c->Anchors();
                if (a == DefaultAnchors) continue;
                float x = c->Position().x, y = c->Position().y, cw = c->Width(), ch = c->Height();
                // With the parent going from 200 to 260 wide, dw is 60: anchored on both sides the
                // child grows by 60, on the right alone it moves by 60, on neither it moves by 30,
                // on the left alone it stays.
                if ((a & AnchorLeft) && (a & AnchorRight)) cw += dw;
                else if (a & AnchorRight) x += dw;
                else if (!(a & AnchorLeft)) x += dw / 2;
                if ((a & AnchorTop) && (a & AnchorBottom)) ch += dh;
                else if (a & AnchorBottom) y += dh;
                else if (!(a & AnchorTop)) y += dh / 2;
                c->SetBounds(x, y, cw, ch);
            }
        }
    }
    // Stored on every call, even when no child moved, so that the next difference is counted from
    // this size and not applied twice.
    parent.m_alignedWidth = w;
    parent.m_alignedHeight = h;

    RectF r = parent.Padding().Deflate(parent.LocalRect());
    std::vector<Control*> group;
    for (AlignLayout align : kOrder) {
        group.clear();
        for (Control* c : parent.Controls()) {
            // Hidden children take no strip; the anchor pass above does move them.
            if (c->Align() != align || !c->Visible()) continue;
            // Inserting before the first child that must come later keeps ties in the order of
            // Controls(): tops at 0, 40 and 0 end up as first, third, second.
            auto at = std::find_if(group.begin(), group.end(), [&](Control* g) { return PlacedBefore(c, g, align); });
            group.insert(at, c);
        }
        for (Control* c : group) {
            const Bounds& m = c->Margins();
            // Aligned sizes are in the parent's units; a scaled child takes them unscaled.
            const float sx = c->Scale().x > 0 ? c->Scale().x : 1;
            // A scale of zero or below counts as 1, which keeps the divisions below defined.
            const float sy = c->Scale().y > 0 ? c->Scale().y : 1;
            const float cw = c->Width() * sx, ch = c->Height() * sy;
            const float availW = r.Width() - m.left - m.right;
            const float availH = r.Height() - m.top - m.bottom;
            switch (align) {
            case AlignLayout::MostTop:
            case AlignLayout::Top:
                // With 280 available and a scale of 2 the width is set to 140, which covers 280 in
                // the parent. The strip taken off uses the scaled height plus both margins.
                c->SetBounds(r.left + m.left, r.top + m.top, availW / sx, c->Height());
                r.top += ch + m.top + m.bottom;
                break;
            case AlignLayout::MostBottom:
            case AlignLayout::Bottom:
                c->SetBounds(r.left + m.left, r.bottom - m.bottom - ch, availW / sx, c->Height());
                r.bottom -= ch + m.top + m.bottom;
                break;
            case AlignLayout::MostLeft:
            case AlignLayout::Left:
                c->SetBounds(r.left + m.left, r.top + m.top, c->Width(), availH / sy);
                r.left += cw + m.left + m.right;
                break;
            case AlignLayout::MostRight:
            case AlignLayout::Right:
                c->SetBounds(r.right - m.right - cw, r.top + m.top, c->Width(), availH / sy);
                r.right -= cw + m.left + m.right;
                break;
            // The rectangle is not reduced, so several Client children lie over each other.
            case AlignLayout::Client: c->SetBounds(r.left + m.left, r.top + m.top, availW / sx, availH / sy); break;
            case AlignLayout::Horizontal: c->SetBounds(r.left + m.left, c->Position().y, availW / sx, c->Height()); break;
            case AlignLayout::Vertical: c->SetBounds(c->Position().x, r.top + m.top, c->Width(), availH / sy); break;
            case AlignLayout::Contents:
                // Measured from the whole parent, so padding and the strips already taken do not
                // count.
                c->SetBounds(m.left, m.top, (w - m.left - m.right) / sx, (h - m.top - m.bottom) / sy);
                break;
            case AlignLayout::Center:
                // Half of the free space goes in front: 200 available and a scaled width of 50
                // give an offset of 75.
                c->SetBounds(r.left + m.left + (availW - cw) / 2, r.top + m.top + (availH - ch) / 2, c->Width(), c->Height());
                break;
            case AlignLayout::VertCenter:
                c->SetBounds(r.left + m.left, r.top + m.top + (availH - ch) / 2, availW / sx, c->Height());
                break;
            case AlignLayout::HorzCenter:
                c->SetBounds(r.left + m.left + (availW - cw) / 2, r.top + m.top, c->Width(), availH / sy);
                break;
            case AlignLayout::None: break;
            }
        }
    }
}

}  // namespace ui
