/*
 * Draws the parts that several controls have in common as plain functions that keep no state
 * between calls: the caller passes the canvas, a rectangle, and, for all but the square helper, an
 * opacity. The check mark and the arrows scale with the shorter side of their rectangle and share
 * one rounded stroke, so they keep their proportions at different sizes. The check box builds on
 * the check mark, and callers can use the square helper to fit a glyph into an oblong cell.
 */
#include "platform/ui/internal/ControlLook.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/PathData.h"
#include "platform/ui/TextLayout.h"

#include <algorithm>

namespace ui::look {
namespace {

Stroke RoundStroke(TAlphaColor color, float thickness) {
    Stroke s = Stroke::Solid(color, thickness);
    s.cap = StrokeCap::Round;
    s.join = StrokeJoin::Round;
    return s;
}

}  // namespace

RectF CenteredSquare(const RectF& rect, float size) {
    const PointF c = rect.Center();
    return {c.x - size / 2, c.y - size / 2, c.x + size / 2, c.y + size / 2};
}

void DrawTextLine(Canvas& canvas, const RectF& rect, const QString& text, const Font& font, TAlphaColor color,
                  TextAlign align, float opacity) {
    // Nothing is laid out for empty text or an empty rectangle.
    if (text.isEmpty() || rect.IsEmpty()) return;
    TextLayout layout;
    layout.BeginUpdate();
    layout.SetFont(font);
    layout.SetColor(color);
    layout.SetHorizontalAlign(align);
    layout.SetVerticalAlign(TextAlign::Center);
    layout.SetTrimming(TextTrimming::Character);
    // The layout box has the size of `rect`, so alignment and trimming work against its edges;
    // drawing then only needs the top left corner.
    layout.SetMaxSize(rect.Size());
    layout.SetText(text);
    layout.EndUpdate();
    canvas.DrawTextLayout(layout, rect.TopLeft(), opacity);
}

void DrawField(Canvas& canvas, const RectF& rect, float opacity) {
    const RectF r = rect.Inflate(-0.5f, -0.5f);
    canvas.FillRect(r, FieldRadius, FieldRadius, AllCorners, opacity, Brush::Solid(FieldFill));
    canvas.DrawRect(r, FieldRadius, FieldRadius, AllCorners, opacity, Stroke::Solid(FieldBorder));
}

void DrawFocusRing(Canvas& canvas, const RectF& rect, float radius, float opacity) {
    // The stroke is 2 wide and centred on its path, so moving the path in by 1 puts the ring's
    // outer edge on the edge of `rect`.
    canvas.DrawRect(rect.Inflate(-1, -1), radius, radius, AllCorners, opacity, Stroke::Solid(FocusRing, 2));
}

void DrawCheckMark(Canvas& canvas, const RectF& rect, TAlphaColor color, float opacity) {
    const float s = std::min(rect.Width(), rect.Height());
    const PointF m = rect.Center();
    PathData p;
    p.MoveTo({m.x - s * 0.28f, m.y + s * 0.02f});
    p.LineTo({m.x - s * 0.08f, m.y + s * 0.22f});
    p.LineTo({m.x + s * 0.30f, m.y - s * 0.22f});
    // The line is 12% of the side but at least 1.5, so a tick stays visible in a small box: a side
    // of 10 would give 1.2 and gets 1.5.
    canvas.DrawPath(p, opacity, RoundStroke(color, std::max(1.5f, s * 0.12f)));
}

void DrawCheckBox(Canvas& canvas, const RectF& box, bool checked, float opacity) {
    const RectF r = box.Inflate(-0.5f, -0.5f);
    if (checked) {
        canvas.FillRect(r, 3, 3, AllCorners, opacity, Brush::Solid(Accent));
        DrawCheckMark(canvas, r, Colors::White, opacity);
    } else {
        canvas.FillRect(r, 3, 3, AllCorners, opacity, Brush::Solid(Colors::White));
        canvas.DrawRect(r, 3, 3, AllCorners, opacity, Stroke::Solid(CheckOff, 1.5f));
    }
}

void DrawDownArrow(Canvas& canvas, const RectF& rect, TAlphaColor color, float opacity) {
    const float s = std::min(rect.Width(), rect.Height());
    const PointF m = rect.Center();
    PathData p;
    p.MoveTo({m.x - s * 0.25f, m.y - s * 0.12f});
    p.LineTo({m.x, m.y + s * 0.13f});
    p.LineTo({m.x + s * 0.25f, m.y - s * 0.12f});
    canvas.DrawPath(p, opacity, RoundStroke(color, std::max(1.5f, s * 0.1f)));
}

void DrawSideArrow(Canvas& canvas, const RectF& rect, bool left, TAlphaColor color, float opacity) {
    const float s = std::min(rect.Width(), rect.Height());
    const PointF m = rect.Center();
    // `d` mirrors the x offsets: with 1 the tip lies left of the centre and the ends right of it,
    // with -1 the other way round.
    const float d = left ? 1 : -1;
    PathData p;
    p.MoveTo({m.x + d * s * 0.12f, m.y - s * 0.25f});
    p.LineTo({m.x - d * s * 0.13f, m.y});
    p.LineTo({m.x + d * s * 0.12f, m.y + s * 0.25f});
    canvas.DrawPath(p, opacity, RoundStroke(color, std::max(1.5f, s * 0.1f)));
}

}  // namespace ui::look
