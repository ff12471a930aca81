/*
 * Turns canvas calls into QPainter calls, converting shapes, brushes, pens and colours with the
 * internal helpers as they are painted. The painter is borrowed and must outlive the canvas, whose
 * destructor still restores it. Matrix and blending are held twice, in members for the getters and
 * in the painter for drawing, so SaveState and RestoreState move both stacks together. Shape calls
 * set the opacity themselves and return early when nothing would show. Long solid polylines take a
 * route of their own: DrawPath offers them to DrawLongPolyline, which paints a ready image in
 * device pixels.
 */
#include "platform/ui/PainterCanvas.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/PathData.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/internal/PolylineStroke.h"
#include "platform/ui/internal/QtConvert.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace ui {
namespace {

// One step of an 8-bit alpha. An opacity below it is treated as nothing to draw; exactly 1/255 is
// still painted.
constexpr float kInvisible = 1.f / 255;

}  // namespace

// The members that mirror painter state. QPainter::restore brings back its own transform and
// composition mode but not these copies, so they are stacked beside it.
struct PainterCanvas::State {
    Matrix matrix;
    bool blending;
};

// An inactive painter has no transform to take yet, so the base stays the identity until Rebase
// runs.
PainterCanvas::PainterCanvas(QPainter& painter, float scale) : m_painter(painter), m_scale(scale) {
    if (m_painter.isActive()) Rebase();
}

// From here on our identity matrix means the painter's present transform. SetMatrix multiplies by
// this base, so it has to be taken before the first SetMatrix; taken later, it would include our
// own matrix.
void PainterCanvas::Rebase() {
    m_base = m_painter.worldTransform();
    m_matrix = Matrix();
    m_blending = true;
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Undoes the saves still open, so that the painter's save and restore calls balance for whoever
// goes on using it.
PainterCanvas::~PainterCanvas() {
    while (!m_saved.empty()) {
        m_saved.pop_back();
        m_painter.restore();
    }
}

// Works on the whole device, whatever matrix, clip or opacity is set; the save and restore pair
// keeps those for the drawing that follows.
void PainterCanvas::Clear(TAlphaColor color) {
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setClipping(false);
    m_painter.setOpacity(1);
    // Source mode replaces the pixels, alpha included. With source-over, clearing to a transparent
    // colour would change nothing.
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (QPaintDevice* device = m_painter.device())
        m_painter.fillRect(QRectF(0, 0, device->width(), device->height()), internal::ToQColor(color));
    m_painter.restore();
}

// The token is the stack's depth after the push, so the first save gives 1 and a nested one 2.
int PainterCanvas::SaveState() {
    m_saved.push_back({m_matrix, m_blending});
    m_painter.save();
    return int(m_saved.size());
}

// Unwinds to the state before the save that gave the token, dropping deeper saves too: with three
// open, token 1 restores all three. A token above the present depth, as of a save already undone,
// does nothing, and neither does one below 1.
void PainterCanvas::RestoreState(int token) {
    if (token < 1) return;
    while (int(m_saved.size()) >= token) {
        m_matrix = m_saved.back().matrix;
        m_blending = m_saved.back().blending;
        m_saved.pop_back();
        m_painter.restore();
    }
}

// The rectangle is taken in the current matrix's coordinates. The first clip replaces, as there is
// none to intersect; later ones can but shrink it. To widen it again, go back with RestoreState.
void PainterCanvas::IntersectClipRect(const RectF& rect) {
    m_painter.setClipRect(internal::ToQt(rect), m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void PainterCanvas::SetBlending(bool on) {
    m_blending = on;
    m_painter.setCompositionMode(on ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
}

void PainterCanvas::SetMatrix(const Matrix& m) {
    // Qt applies the left factor first: with a base that scales by 2 and a matrix that moves by
    // 10, x = 5 goes to 15 and then to 30.
    m_matrix = m;
    // The painter's transform at the start (a bitmap's scale) sits beneath our matrix.
    m_painter.setWorldTransform(internal::ToQt(m) * m_base);
}

void PainterCanvas::FillRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                             const Brush& brush, CornerType cornerType) {
    if (brush.kind == BrushKind::None || opacity < kInvisible) return;
    m_painter.setOpacity(opacity);
    // One radius of zero is enough to make the corners square, and a plain colour then needs no
    // path. Gradients and other brushes go through the path even with square corners.
    if ((xRadius <= 0 || yRadius <= 0 || corners == 0) && brush.kind == BrushKind::Solid) {
        m_painter.fillRect(internal::ToQt(rect), internal::ToQColor(brush.color));
        return;
    }
    m_painter.fillPath(internal::RoundRectPath(rect, xRadius, yRadius, corners, cornerType == CornerType::Bevel),
                       internal::ToQBrush(brush));
}

void PainterCanvas::DrawRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                             const Stroke& stroke, CornerType cornerType) {
    // The pen is built before the test because its style tells whether the stroke draws at all.
    const QPen pen = internal::ToQPen(stroke);
    if (pen.style() == Qt::NoPen || opacity < kInvisible) return;
    m_painter.setOpacity(opacity);
    m_painter.strokePath(internal::RoundRectPath(rect, xRadius, yRadius, corners, cornerType == CornerType::Bevel), pen);
}

void PainterCanvas::DrawRectSides(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                                  Sides sides, const Stroke& stroke) {
    // All four sides make one closed outline, with its corners joined and rounded. Fewer sides are
    // separate straight lines, for which the radii and corners are not used.
    if ((sides & AllSides) == AllSides) {
        DrawRect(rect, xRadius, yRadius, corners, opacity, stroke, CornerType::Round);
        return;
    }
    if (sides & SideTop) DrawLine(rect.TopLeft(), {rect.right, rect.top}, opacity, stroke);
    if (sides & SideRight) DrawLine({rect.right, rect.top}, rect.BottomRight(), opacity, stroke);
    if (sides & SideBottom) DrawLine({rect.left, rect.bottom}, rect.BottomRight(), opacity, stroke);
    if (sides & SideLeft) DrawLine(rect.TopLeft(), {rect.left, rect.bottom}, opacity, stroke);
}

void PainterCanvas::FillEllipse(const RectF& rect, float opacity, const Brush& brush) {
    if (brush.kind == BrushKind::None || opacity < kInvisible) return;
    m_painter.setOpacity(opacity);
    QPainterPath path;
    path.addEllipse(internal::ToQt(rect));
    m_painter.fillPath(path, internal::ToQBrush(brush));
}

void PainterCanvas::DrawEllipse(const RectF& rect, float opacity, const Stroke& stroke) {
    const QPen pen = internal::ToQPen(stroke);
    if (pen.style() == Qt::NoPen || opacity < kInvisible) return;
    m_painter.setOpacity(opacity);
    QPainterPath path;
    path.addEllipse(internal::ToQt(rect));
    m_painter.strokePath(path, pen);
}

void PainterCanvas::DrawLine(PointF p1, PointF p2, float opacity, const Stroke& stroke) {
    const QPen pen = internal::ToQPen(stroke);
    if (pen.style() == Qt::NoPen || opacity < kInvisible) return;
    m_painter.setOpacity(opacity);
    // drawLine takes the pen from the painter, where it stays set afterwards; strokePath in the
    // other outline methods gets its pen as an argument.
    m_painter.setPen(pen);
    m_painter.drawLine(internal::ToQt(p1), internal::ToQt(p2));
}

void PainterCanvas::FillPath(const PathData& path, float opacity, const Brush& brush) {
    if (brush.kind == BrushKind::None || opacity < kInvisible || path.IsEmpty()) return;
    m_painter.setOpacity(opacity);
    m_painter.fillPath(internal::ToQPainterPath(path), internal::ToQBrush(brush));
}

void PainterCanvas::DrawPath(const PathData& path, float opacity, const Stroke& stroke) {
    const QPen pen = internal::ToQPen(stroke);
    if (pen.style() == Qt::NoPen || opacity < kInvisible || path.IsEmpty()) return;
    // Set before the polyline attempt, since the image drawn there takes its opacity from the
    // painter too.
    m_painter.setOpacity(opacity);
    if (DrawLongPolyline(path, stroke)) return;
    m_painter.strokePath(internal::ToQPainterPath(path), pen);
}

bool PainterCanvas::DrawLongPolyline(const PathData& path, const Stroke& stroke) {
    // A move-to and line-tos, stroked solid with round caps and joins, on a device
    // whose pixels the painter reaches by a translation alone, with antialiasing and
    // plain blending: what a free-hand drawing holds.
    const std::vector<PathPoint>& points = path.Points();
    // Passing the size test also guarantees a first point for the checks below. The scan over all
    // points comes last, as the cheaper tests may spare it.
    if (points.size() <= size_t(kLongPolylineSegments) || stroke.kind != BrushKind::Solid ||
        stroke.dash != StrokeDash::Solid || stroke.cap != StrokeCap::Round || stroke.join != StrokeJoin::Round)
        return false;
    const QTransform transform = m_painter.worldTransform();
    QPaintDevice* device = m_painter.device();
    // Transform types are ordered by complexity, so anything above a translation scales, rotates
    // or shears. Plain blending is needed because the image is a rectangle: in source mode its
    // transparent pixels would wipe what lies around the line.
    if (!device || device->devicePixelRatioF() != 1 || transform.type() > QTransform::TxTranslate || !m_painter.testRenderHint(QPainter::Antialiasing) ||
        m_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    if (points.front().kind != PathPointKind::MoveTo ||
        std::any_of(points.begin() + 1, points.end(), [](const PathPoint& p) { return p.kind != PathPointKind::LineTo; }))
        return false;
    // The transform is a translation at most.
    QPoint origin;
    const QImage image = internal::PolylineStrokeImage(points, QPointF(transform.dx(), transform.dy()), stroke.thickness,
                                                       internal::ToQColor(stroke.color).rgba(),
                                                       QSize(device->width(), device->height()), origin);
    // The image is already in device pixels, so the transform is reset for it; the clip stays in
    // force. With a null image nothing is painted, yet the result is true and DrawPath does not
    // stroke the path again.
    if (!image.isNull()) {
        m_painter.save();
        m_painter.resetTransform();
        m_painter.drawImage(origin, image);
        m_painter.restore();
    }
    return true;
}

void PainterCanvas::DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity,
                               bool highSpeed) {
    if (bitmap.IsEmpty() || opacity < kInvisible) return;
    m_painter.setOpacity(opacity);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, !highSpeed);
    m_painter.drawImage(internal::ToQt(target), bitmap.Image(), internal::ToQt(source));
    // Back to the smooth scaling that Rebase sets, so that one fast bitmap does not affect the
    // next.
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void PainterCanvas::DrawTextLayout(const TextLayout& layout, PointF topLeft, float opacity) {
    // The two opacities multiply before the test: 0.05 by 0.05 gives 0.0025, which is below the
    // limit although neither factor is.
    opacity *= layout.Opacity();
    if (opacity < kInvisible || layout.Text().isEmpty()) return;
    m_painter.setOpacity(opacity);
    const QColor color = internal::ToQColor(layout.Color());
    // Icon letters are filled as paths one unit in size, scaled to the font size, each advancing
    // by a full cell: at size 16 the third letter starts 32 to the right of the line's left edge.
    if (layout.IsIconFont()) {
        const float cell = layout.Font().size;
        for (const TextLayout::Line& line : layout.Lines()) {
            float x = topLeft.x + line.rect.left;
            for (QChar letter : line.text) {
                // Restored after each letter, or the scales and moves would add up from one to the
                // next.
                const QTransform saved = m_painter.worldTransform();
                m_painter.translate(x, topLeft.y + line.rect.top);
                m_painter.scale(cell, cell);
                m_painter.fillPath(internal::IconGlyph(letter), color);
                m_painter.setWorldTransform(saved);
                x += cell;
            }
        }
        return;
    }
    m_painter.setFont(internal::ToQFont(layout.Font()));
    m_painter.setPen(color);
    // The lines come already broken and placed; drawText expects the baseline, hence the line's
    // top plus its baseline.
    for (const TextLayout::Line& line : layout.Lines())
        m_painter.drawText(QPointF(topLeft.x + line.rect.left, topLeft.y + line.rect.top + line.baseline), line.text);
}

}  // namespace ui
