/*
 * Draws a rounded panel with a triangular pointer and keeps its children clear of the pointer.
 * Position and length decide which strip the pointer takes from the local rectangle; BodyRect is
 * what remains, and painting and hit testing both start from it. DoRealign takes the same strip
 * off through the padding, so the two must change together. CalloutTip turns width, offset and
 * corner radius into the point that Paint draws to.
 */
#include "platform/ui/CalloutPanel.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/PathData.h"

#include <algorithm>

namespace ui {

CalloutPanel::CalloutPanel(Component* owner) : Control(owner) { SetSize(200, 120); }

// Serves the setters that shape the pointer. Colours and corner radius leave the strip's size
// alone, so their setters only repaint.
void CalloutPanel::Changed() {
    Realign();
    Repaint();
}

void CalloutPanel::SetCalloutPosition(ui::CalloutPosition position) {
    m_position = position;
    Changed();
}
void CalloutPanel::SetCalloutWidth(float width) {
    m_width = std::max(0.f, width);
    Changed();
}
void CalloutPanel::SetCalloutLength(float length) {
    // A negative length would make BodyRect reach outside the control, so it counts as 0, which
    // also leaves the pointer out of the outline.
    m_length = std::max(0.f, length);
    Changed();
}
void CalloutPanel::SetCalloutOffset(float offset) {
    m_offset = offset;
    Changed();
}
void CalloutPanel::SetFillColor(TAlphaColor color) {
    m_fill = color;
    Repaint();
}
void CalloutPanel::SetStrokeColor(TAlphaColor color) {
    m_stroke = color;
    Repaint();
}
void CalloutPanel::SetCornerRadius(float radius) {
    m_radius = radius;
    Repaint();
}

RectF CalloutPanel::BodyRect() const {
    RectF r = LocalRect();
    switch (m_position) {
    case ui::CalloutPosition::Top: r.top += m_length; break;
    case ui::CalloutPosition::Left: r.left += m_length; break;
    case ui::CalloutPosition::Bottom: r.bottom -= m_length; break;
    case ui::CalloutPosition::Right: r.right -= m_length; break;
    }
    return r;
}

// Finds where the pointer's base starts along its side, then adds half the width. At 200 wide with
// the defaults (width 23, offset 0) the base starts at 88.5 and the tip is at x = 100; an offset
// of -10 starts it at 200 - 10 - 23 = 167, so the tip is at 178.5.
PointF CalloutPanel::CalloutTip() const {
    const bool horizontal = m_position == ui::CalloutPosition::Top || m_position == ui::CalloutPosition::Bottom;
    const float side = horizontal ? Width() : Height();
    float start = (side - m_width) / 2;
    if (m_offset > 0) start = m_offset;
    else if (m_offset < 0) start = side + m_offset - m_width;
    // Keeps the base between the rounded corners: with radius 8, an offset of 3 starts at 8. The
    // inner max matters on a short side, since std::clamp needs an upper bound no lower than the
    // lower one.
    const float along = std::clamp(start, m_radius, std::max(m_radius, side - m_radius - m_width)) + m_width / 2;
    switch (m_position) {
    case ui::CalloutPosition::Top: return {along, 0};
    case ui::CalloutPosition::Bottom: return {along, Height()};
    case ui::CalloutPosition::Left: return {0, along};
    case ui::CalloutPosition::Right: return {Width(), along};
    }
    return {};
}

// A point in the pointer's strip, even on the triangle itself, does not count as a hit.
bool CalloutPanel::PointInObject(PointF local) const { return BodyRect().Contains(local); }

void CalloutPanel::DoRealign() {
    // The children align in the body: the pointer's strip counts as padding.
    const Bounds own = Padding();
    Bounds inner = own;
    switch (m_position) {
    case ui::CalloutPosition::Top: inner.top += m_length; break;
    case ui::CalloutPosition::Left: inner.left += m_length; break;
    case ui::CalloutPosition::Bottom: inner.bottom += m_length; break;
    case ui::CalloutPosition::Right: inner.right += m_length; break;
    }
    SetPadding(inner);
    Control::DoRealign();
    // The strip is added for the inherited pass only. Left in place it would pile up: a top
    // padding of 4 with length 11 would be 15 after one pass and 26 after the next.
    SetPadding(own);
}

void CalloutPanel::Paint(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    // Half a point in on each side, leaving room for the outer half of a one-point outline; the
    // tip is drawn in by the same half point.
    const RectF body = BodyRect().Inflate(-0.5f, -0.5f);
    const PointF tip = CalloutTip();
    PathData p;
    // Limits the radius to half the shorter side, so that opposite corners cannot overlap on a
    // small body.
    const float r = std::min({m_radius, body.Width() / 2, body.Height() / 2});
    const float half = m_width / 2;
    // Clockwise from the top-left corner, the pointer on its side.
    p.MoveTo({body.left + r, body.top});
    if (m_position == ui::CalloutPosition::Top && m_length > 0) {
        p.LineTo({tip.x - half, body.top});
        p.LineTo({tip.x, tip.y + 0.5f});
        p.LineTo({tip.x + half, body.top});
    }
    p.LineTo({body.right - r, body.top});
    // Both control points sit on the corner itself, so the curve runs closer to the corner than a
    // circular arc would.
    p.CurveTo({body.right, body.top}, {body.right, body.top}, {body.right, body.top + r});
    if (m_position == ui::CalloutPosition::Right && m_length > 0) {
        p.LineTo({body.right, tip.y - half});
        p.LineTo({tip.x - 0.5f, tip.y});
        p.LineTo({body.right, tip.y + half});
    }
    p.LineTo({body.right, body.bottom - r});
    p.CurveTo({body.right, body.bottom}, {body.right, body.bottom}, {body.right - r, body.bottom});
    if (m_position == ui::CalloutPosition::Bottom && m_length > 0) {
        // The bottom side runs from right to left, so the base's right end comes first; the left
        // side likewise runs upwards.
        p.LineTo({tip.x + half, body.bottom});
        p.LineTo({tip.x, tip.y - 0.5f});
        p.LineTo({tip.x - half, body.bottom});
    }
    p.LineTo({body.left + r, body.bottom});
    p.CurveTo({body.left, body.bottom}, {body.left, body.bottom}, {body.left, body.bottom - r});
    if (m_position == ui::CalloutPosition::Left && m_length > 0) {
        p.LineTo({body.left, tip.y + half});
        p.LineTo({tip.x + 0.5f, tip.y});
        p.LineTo({body.left, tip.y - half});
    }
    p.LineTo({body.left, body.top + r});
    p.CurveTo({body.left, body.top}, {body.left, body.top}, {body.left + r, body.top});
    p.ClosePath();
    canvas.FillPath(p, opacity, Brush::Solid(m_fill));
    // The outline goes on after the fill, which would otherwise cover its inner half.
    canvas.DrawPath(p, opacity, Stroke::Solid(m_stroke));
}

}  // namespace ui
