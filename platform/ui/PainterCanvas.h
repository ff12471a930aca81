#pragma once
// The canvas on QPainter: draws on whatever the painter paints (the host window, a
// bitmap's image). The painter works in logical points (a window or an image with a
// device pixel ratio scales by itself); the painter's transform at construction is
// the base beneath our matrix.

#include "platform/ui/Canvas.h"

#include <QTransform>
#include <memory>
#include <vector>

class QPainter;
class QImage;

namespace ui {

class PainterCanvas : public Canvas {
public:
    // `scale`: device pixels per point of the painted device.
    PainterCanvas(QPainter& painter, float scale);
    ~PainterCanvas() override;

    float Scale() const override { return m_scale; }
    void Clear(TAlphaColor color) override;
    int SaveState() override;
    void RestoreState(int token) override;
    void IntersectClipRect(const RectF& rect) override;
    void SetBlending(bool on) override;
    bool Blending() const override { return m_blending; }
    Matrix GetMatrix() const override { return m_matrix; }
    void SetMatrix(const Matrix& m) override;

    void FillRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity, const Brush& brush,
                  CornerType cornerType = CornerType::Round) override;
    void DrawRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity, const Stroke& stroke,
                  CornerType cornerType = CornerType::Round) override;
    void DrawRectSides(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity, Sides sides,
                       const Stroke& stroke) override;
    void FillEllipse(const RectF& rect, float opacity, const Brush& brush) override;
    void DrawEllipse(const RectF& rect, float opacity, const Stroke& stroke) override;
    void DrawLine(PointF p1, PointF p2, float opacity, const Stroke& stroke) override;
    void FillPath(const PathData& path, float opacity, const Brush& brush) override;
    void DrawPath(const PathData& path, float opacity, const Stroke& stroke) override;
    void DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity,
                    bool highSpeed = false) override;
    void DrawTextLayout(const TextLayout& layout, PointF topLeft, float opacity) override;

protected:
    // Takes the painter's current transform as the base of our matrix (after begin).
    void Rebase();

private:
    // Polylines of more segments than this are rasterized segment by segment
    // (internal/PolylineStroke.h) when their stroke allows; shorter ones by Qt's stroker.
    static constexpr int kLongPolylineSegments = 256;
    // Draws `path` so when it is such a polyline; false (nothing drawn) otherwise.
    bool DrawLongPolyline(const PathData& path, const Stroke& stroke);

    struct State;
    QPainter& m_painter;
    float m_scale;
    QTransform m_base;
    Matrix m_matrix;
    bool m_blending = true;
    std::vector<State> m_saved;
};

}  // namespace ui
