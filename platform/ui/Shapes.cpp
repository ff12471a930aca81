/*
 * Draws the basic controls and turns property changes into repaints. The fill and stroke setters
 * build a changed copy and hand it to one central setter, which ignores equal values. Text keeps
 * its settings in a text layout; changes of text or font go through TextChanged, which can also
 * resize the control. The layout's size limit is set only in Layout, so painting fetches the
 * layout through it.
 */
#include "platform/ui/Shapes.h"

#include "platform/ui/Canvas.h"

#include <cmath>

namespace ui {

Layout::Layout(Component* owner) : Control(owner) {
    SetHitTest(false);
    SetSize(50, 50);
}

// --- Rectangle

Rectangle::Rectangle(Component* owner) : Control(owner) { SetSize(50, 50); }

void Rectangle::SetFill(const Brush& fill) {
    if (fill == m_fill) return;
    m_fill = fill;
    Repaint();
}
// Works on a copy so that SetFill can still compare with the old brush; writing to m_fill directly
// would make the two equal and lose the repaint.
void Rectangle::SetFillColor(TAlphaColor color) {
    Brush b = m_fill;
    b.color = color;
    SetFill(b);
}
void Rectangle::SetFillKind(BrushKind kind) {
    Brush b = m_fill;
    b.kind = kind;
    SetFill(b);
}
void Rectangle::SetStroke(const ui::Stroke& stroke) {
    if (stroke == m_stroke) return;
    m_stroke = stroke;
    Repaint();
}
void Rectangle::SetStrokeColor(TAlphaColor color) {
    ui::Stroke s = m_stroke;
    s.color = color;
    SetStroke(s);
}
void Rectangle::SetStrokeKind(BrushKind kind) {
    ui::Stroke s = m_stroke;
    s.kind = kind;
    SetStroke(s);
}
void Rectangle::SetStrokeThickness(float thickness) {
    ui::Stroke s = m_stroke;
    s.thickness = thickness;
    SetStroke(s);
}
void Rectangle::SetStrokeDash(StrokeDash dash) {
    ui::Stroke s = m_stroke;
    s.dash = dash;
    SetStroke(s);
}
void Rectangle::SetSides(ui::Sides sides) {
    if (sides == m_sides) return;
    m_sides = sides;
    Repaint();
}
void Rectangle::SetCorners(ui::Corners corners) {
    if (corners == m_corners) return;
    m_corners = corners;
    Repaint();
}
void Rectangle::SetXRadius(float r) {
    if (r == m_xRadius) return;
    m_xRadius = r;
    Repaint();
}
void Rectangle::SetYRadius(float r) {
    if (r == m_yRadius) return;
    m_yRadius = r;
    Repaint();
}
void Rectangle::SetCornerType(ui::CornerType type) {
    if (type == m_cornerType) return;
    m_cornerType = type;
    Repaint();
}

// A stroke is centred on its path, so half its thickness falls outside. A thickness of 3 on a 50
// by 50 control gives a rectangle from 1.5 to 48.5; without a visible stroke the full local
// rectangle is used.
RectF Rectangle::ShapeRect() const {
    const bool stroked = m_stroke.kind != BrushKind::None && m_stroke.thickness > 0;
    const float half = stroked ? m_stroke.thickness / 2 : 0;
    return LocalRect().Inflate(-half, -half);
}

void Rectangle::Paint(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    const RectF r = ShapeRect();
    canvas.FillRect(r, m_xRadius, m_yRadius, m_corners, opacity, m_fill, m_cornerType);
    if (m_stroke.kind == BrushKind::None || m_stroke.thickness <= 0) return;
    // The full set of sides is drawn as one outline, which also takes the corner type. A partial
    // set goes through DrawRectSides, and an empty set leaves only the fill.
    if ((m_sides & AllSides) == AllSides)
        canvas.DrawRect(r, m_xRadius, m_yRadius, m_corners, opacity, m_stroke, m_cornerType);
    else if (m_sides != 0)
        canvas.DrawRectSides(r, m_xRadius, m_yRadius, m_corners, opacity, m_sides, m_stroke);
}

// --- Text

Text::Text(Component* owner) : Control(owner) {
    m_layout.SetHorizontalAlign(TextAlign::Center);
    m_layout.SetVerticalAlign(TextAlign::Center);
    m_layout.SetWordWrap(true);
    SetSize(100, 50);
}

void Text::TextChanged() {
    if (m_autoSize) {
        // Measured without a width limit unless the text wraps inside its width.
        TextLayout probe;
        probe.SetFont(m_layout.Font());
        probe.SetText(m_layout.Text());
        const SizeF s = probe.TextSize();
        const Bounds& p = Padding();
        // Rounded up so that no fraction of a point is cut off: text measuring 41.2 by 16.5 with
        // padding 4, 2, 4, 2 gives a control of 50 by 21.
        SetSize(std::ceil(s.width) + p.left + p.right, std::ceil(s.height) + p.top + p.bottom);
    }
    Repaint();
}

void Text::SetText(const QString& text) {
    if (text == m_layout.Text()) return;
    m_layout.SetText(text);
    TextChanged();
}
void Text::SetFont(const ui::Font& font) {
    if (font == m_layout.Font()) return;
    m_layout.SetFont(font);
    TextChanged();
}
void Text::SetFontSize(float size) {
    ui::Font f = m_layout.Font();
    f.size = size;
    SetFont(f);
}
void Text::SetFontFamily(const QString& family) {
    ui::Font f = m_layout.Font();
    f.family = family;
    SetFont(f);
}
void Text::SetFontStyle(FontStyles style) {
    ui::Font f = m_layout.Font();
    f.style = style;
    SetFont(f);
}
void Text::SetColor(TAlphaColor color) {
    if (color == m_layout.Color()) return;
    m_layout.SetColor(color);
    Repaint();
}
void Text::SetHorzTextAlign(TextAlign a) {
    m_layout.SetHorizontalAlign(a);
    Repaint();
}
void Text::SetVertTextAlign(TextAlign a) {
    m_layout.SetVerticalAlign(a);
    Repaint();
}
void Text::SetWordWrap(bool on) {
    m_layout.SetWordWrap(on);
    Repaint();
}
void Text::SetTrimming(TextTrimming t) {
    m_layout.SetTrimming(t);
    Repaint();
}
void Text::SetAutoSize(bool on) {
    if (on == m_autoSize) return;
    m_autoSize = on;
    // Switching on sizes the control at once; switching off keeps the last size and only repaints.
    TextChanged();
}

const TextLayout& Text::Layout() const {
    // Set at each call because the size or padding may have changed since the last one; m_layout
    // is mutable for this. The result refers to that member, not to a copy.
    m_layout.SetMaxSize(Padding().Deflate(LocalRect()).Size());
    return m_layout;
}

void Text::Resize() {
    Repaint();
    Control::Resize();
}

void Text::Paint(Canvas& canvas) {
    const RectF r = Padding().Deflate(LocalRect());
    canvas.DrawTextLayout(Layout(), r.TopLeft(), AbsoluteOpacity());
}

}  // namespace ui
