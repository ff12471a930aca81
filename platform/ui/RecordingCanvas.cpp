/*
 * Turns canvas calls into a list of records and those records into text. The drawing methods
 * append a CanvasCall through Add, which stamps it with the matrix and blending in force, and then
 * fill in their arguments unmapped; mapping to absolute coordinates happens only when AbsoluteRect
 * or Describe is asked. SaveState and RestoreState keep a stack of matrix and blending pairs,
 * while a clip is merely recorded. Setting the matrix adds no record and shows only in the calls
 * that follow.
 */
#include "platform/ui/RecordingCanvas.h"

#include "platform/ui/TextLayout.h"

namespace ui {
namespace {

// Six significant digits without trailing zeros: 110 gives "110", a third gives "0.333333", and
// 1234567 turns into "1.23457e+06".
QString Num(float v) { return QString::number(double(v), 'g', 6); }
QString RectText(const RectF& r) { return Num(r.left) + ',' + Num(r.top) + ',' + Num(r.right) + ',' + Num(r.bottom); }
QString PointText(PointF p) { return Num(p.x) + ',' + Num(p.y); }

QString BrushText(const Brush& b) {
    switch (b.kind) {
    case BrushKind::None: return QStringLiteral("none");
    case BrushKind::Solid: return ColorText(b.color);
    case BrushKind::Gradient: {
        QStringList stops;
        // Of a gradient only the stops are written, each as colour@offset with a space between
        // them, so gradients that differ in anything else read the same.
        for (const GradientStop& s : b.stops) stops << ColorText(s.color) + '@' + Num(s.offset);
        return QStringLiteral("radial(") + stops.join(' ') + ')';
    }
    }
    return {};
}

QString StrokeText(const Stroke& s) {
    if (s.kind == BrushKind::None) return QStringLiteral("none");
    // Indexed by the number of the dash value, so the order here must follow that enum and a new
    // dash style needs an entry. Value 0 adds no word.
    static const char* dashes[] = {"", " dash", " dot", " dashdot", " dashdotdot"};
    return ColorText(s.color) + ' ' + Num(s.thickness) + QLatin1String(dashes[int(s.dash)]);
}

}  // namespace

// Gives the call's box mapped by the matrix stored with it, not by the canvas's present one. Kinds
// that set no rectangle, such as Clear, map the default one.
RectF CanvasCall::AbsoluteRect() const {
    switch (kind) {
    // The ends are sorted first, as a line may run in any direction: (30,5) to (10,20) gives the
    // box 10,5,30,20 before mapping.
    case Kind::DrawLine: return matrix.MapRect({std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y)});
    case Kind::FillPath:
    // The bounds include curve control points, so the box can be larger than the curve itself.
    case Kind::DrawPath: return matrix.MapRect(path.GetBounds());
    default: return matrix.MapRect(rect);
    }
}

// Builds the text from the stored fields alone. Corners and blending are left out, so a test that
// depends on them has to read the fields of the call.
QString CanvasCall::Describe() const {
    const QString op = QStringLiteral(" op=") + Num(opacity);
    const QString where = RectText(AbsoluteRect());
    QString radius;
    // One positive radius is enough for both to be written; square corners add nothing to the
    // line.
    if (xRadius > 0 || yRadius > 0) radius = QStringLiteral(" r=") + Num(xRadius) + ',' + Num(yRadius);
    switch (kind) {
    case Kind::Clear: return QStringLiteral("Clear ") + ColorText(color);
    case Kind::SaveState: return QStringLiteral("SaveState ") + QString::number(token);
    case Kind::RestoreState: return QStringLiteral("RestoreState ") + QString::number(token);
    case Kind::IntersectClipRect: return QStringLiteral("Clip ") + where;
    case Kind::SetBlending: return on ? QStringLiteral("Blending on") : QStringLiteral("Blending off");
    case Kind::FillRect: return QStringLiteral("FillRect ") + where + radius + op + QStringLiteral(" fill=") + BrushText(brush);
    case Kind::DrawRect: return QStringLiteral("DrawRect ") + where + radius + op + QStringLiteral(" stroke=") + StrokeText(stroke);
    case Kind::DrawRectSides:
        return QStringLiteral("DrawRectSides ") + where + QStringLiteral(" sides=") + QString::number(sides) + op +
               QStringLiteral(" stroke=") + StrokeText(stroke);
    case Kind::FillEllipse: return QStringLiteral("FillEllipse ") + where + op + QStringLiteral(" fill=") + BrushText(brush);
    case Kind::DrawEllipse: return QStringLiteral("DrawEllipse ") + where + op + QStringLiteral(" stroke=") + StrokeText(stroke);
    case Kind::DrawLine:
        return QStringLiteral("DrawLine ") + PointText(matrix.Map(p1)) + QStringLiteral(" to ") + PointText(matrix.Map(p2)) + op +
               QStringLiteral(" stroke=") + StrokeText(stroke);
    case Kind::FillPath: return QStringLiteral("FillPath ") + where + op + QStringLiteral(" fill=") + BrushText(brush);
    case Kind::DrawPath: return QStringLiteral("DrawPath ") + where + op + QStringLiteral(" stroke=") + StrokeText(stroke);
    // The source rectangle stays unmapped because it lies in the bitmap's own coordinates; only
    // the target goes through the matrix.
    case Kind::DrawBitmap: return QStringLiteral("DrawBitmap ") + RectText(source) + QStringLiteral(" to ") + where + op;
    case Kind::DrawTextLayout:
        // A text of several laid-out lines brings its line breaks along, so this entry can span
        // more than one line when printed. An empty family is written as the default font's name.
        return QStringLiteral("Text \"") + text + QStringLiteral("\" at ") + PointText(matrix.Map(p1)) + op + QStringLiteral(" color=") +
               ColorText(color) + ' ' + (font.family.isEmpty() ? DefaultFontFamily() : font.family) + ' ' + Num(font.size);
    }
    return {};
}

QStringList RecordingCanvas::Lines(bool withState) const {
    QStringList out;
    for (const CanvasCall& c : m_calls) {
        // Clear is not among the state calls, so it is listed even without withState.
        const bool state = c.kind == CanvasCall::Kind::SaveState || c.kind == CanvasCall::Kind::RestoreState ||
                           c.kind == CanvasCall::Kind::IntersectClipRect || c.kind == CanvasCall::Kind::SetBlending;
        if (state && !withState) continue;
        out << c.Describe();
    }
    return out;
}

std::vector<CanvasCall> RecordingCanvas::CallsOf(CanvasCall::Kind kind) const {
    std::vector<CanvasCall> out;
    for (const CanvasCall& c : m_calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

// The reference points into m_calls and may dangle after the next Add, when the vector can
// reallocate; callers fill the record at once and do not keep it.
CanvasCall& RecordingCanvas::Add(CanvasCall::Kind kind) {
    CanvasCall& c = m_calls.emplace_back();
    c.kind = kind;
    c.matrix = m_matrix;
    c.blending = m_blending;
    return c;
}

void RecordingCanvas::Clear(TAlphaColor color) { Add(CanvasCall::Kind::Clear).color = color; }

int RecordingCanvas::SaveState() {
    m_saved.emplace_back(m_matrix, m_blending);
    // The token is the stack depth after the push: 1 for the first save, 2 for one nested in it.
    const int token = int(m_saved.size());
    Add(CanvasCall::Kind::SaveState).token = token;
    return token;
}

void RecordingCanvas::RestoreState(int token) {
    // A token below 1 matches no saved state and leaves no record.
    if (token < 1) return;
    // Also drops the states saved after the token's: with three saved, token 2 pops the third and
    // the second, leaves the second's matrix and blending in force and one state on the stack. A
    // token above the depth pops nothing but is still recorded.
    while (int(m_saved.size()) >= token) {
        m_matrix = m_saved.back().first;
        m_blending = m_saved.back().second;
        m_saved.pop_back();
    }
    // Added after the loop, so the record carries the restored matrix and blending.
    Add(CanvasCall::Kind::RestoreState).token = token;
}

// The clip has no effect on later records: a call wholly outside it is still listed with its full
// rectangle.
void RecordingCanvas::IntersectClipRect(const RectF& rect) { Add(CanvasCall::Kind::IntersectClipRect).rect = rect; }

void RecordingCanvas::SetBlending(bool on) {
    // Set before Add, so that the record's own blending field already holds the new value.
    m_blending = on;
    Add(CanvasCall::Kind::SetBlending).on = on;
}

// The corner type is not kept: two calls that differ only in it leave equal records. The same goes
// for DrawRect.
void RecordingCanvas::FillRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                               const Brush& brush, CornerType) {
    CanvasCall& c = Add(CanvasCall::Kind::FillRect);
    c.rect = rect;
    c.xRadius = xRadius;
    c.yRadius = yRadius;
    c.corners = corners;
    c.opacity = opacity;
    c.brush = brush;
}

void RecordingCanvas::DrawRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                               const ui::Stroke& stroke, CornerType) {
    CanvasCall& c = Add(CanvasCall::Kind::DrawRect);
    c.rect = rect;
    c.xRadius = xRadius;
    c.yRadius = yRadius;
    c.corners = corners;
    c.opacity = opacity;
    c.stroke = stroke;
}

void RecordingCanvas::DrawRectSides(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                                    Sides sides, const ui::Stroke& stroke) {
    CanvasCall& c = Add(CanvasCall::Kind::DrawRectSides);
    c.rect = rect;
    c.xRadius = xRadius;
    c.yRadius = yRadius;
    c.corners = corners;
    c.sides = sides;
    c.opacity = opacity;
    c.stroke = stroke;
}

void RecordingCanvas::FillEllipse(const RectF& rect, float opacity, const Brush& brush) {
    CanvasCall& c = Add(CanvasCall::Kind::FillEllipse);
    c.rect = rect;
    c.opacity = opacity;
    c.brush = brush;
}

void RecordingCanvas::DrawEllipse(const RectF& rect, float opacity, const ui::Stroke& stroke) {
    CanvasCall& c = Add(CanvasCall::Kind::DrawEllipse);
    c.rect = rect;
    c.opacity = opacity;
    c.stroke = stroke;
}

void RecordingCanvas::DrawLine(PointF p1, PointF p2, float opacity, const ui::Stroke& stroke) {
    CanvasCall& c = Add(CanvasCall::Kind::DrawLine);
    c.p1 = p1;
    c.p2 = p2;
    c.opacity = opacity;
    c.stroke = stroke;
}

void RecordingCanvas::FillPath(const PathData& path, float opacity, const Brush& brush) {
    CanvasCall& c = Add(CanvasCall::Kind::FillPath);
    c.path = path;
    c.opacity = opacity;
    c.brush = brush;
}

void RecordingCanvas::DrawPath(const PathData& path, float opacity, const ui::Stroke& stroke) {
    CanvasCall& c = Add(CanvasCall::Kind::DrawPath);
    c.path = path;
    c.opacity = opacity;
    c.stroke = stroke;
}

// Neither the bitmap nor the speed flag is kept, so records tell bitmaps apart by their rectangles
// only. The target goes to rect, where AbsoluteRect looks for it.
void RecordingCanvas::DrawBitmap(const Bitmap&, const RectF& source, const RectF& target, float opacity, bool) {
    CanvasCall& c = Add(CanvasCall::Kind::DrawBitmap);
    c.source = source;
    c.rect = target;
    c.opacity = opacity;
}

void RecordingCanvas::DrawTextLayout(const TextLayout& layout, PointF topLeft, float opacity) {
    CanvasCall& c = Add(CanvasCall::Kind::DrawTextLayout);
    QStringList lines;
    // Takes the lines as the layout broke them, not the text it was given.
    for (const TextLayout::Line& line : layout.Lines()) lines << line.text;
    c.text = lines.join('\n');
    c.p1 = topLeft;
    // The layout's text box is relative to its origin, so it is moved to where the text is drawn;
    // p1 keeps the bare origin, which Describe prints.
    c.rect = layout.TextRect().Offset(topLeft.x, topLeft.y);
    c.font = layout.Font();
    c.color = layout.Color();
    // Both opacities count: 0.5 for the call and 0.5 in the layout are recorded as 0.25.
    c.opacity = opacity * layout.Opacity();
}

}  // namespace ui
