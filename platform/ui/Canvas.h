#pragma once
// What controls draw on. Every call carries its opacity and its brush or stroke, so a
// canvas keeps no fill or stroke state; it keeps a matrix (the control's place), a
// clip and the blending switch, saved and restored as a stack. PainterCanvas draws
// with QPainter (on the host window or a bitmap); RecordingCanvas records the calls.

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Graphics.h"

#include <QString>

namespace ui {

class Bitmap;
class PathData;
class TextLayout;

class Canvas {
public:
    virtual ~Canvas() = default;

    // Device pixels per logical point.
    virtual float Scale() const = 0;
    // Painting on a bitmap happens between these two; on the window the host does it.
    virtual bool BeginScene() { return true; }
    virtual void EndScene() {}
    // Fills everything (clip aside) with `color`, replacing what was there.
    virtual void Clear(TAlphaColor color) = 0;

    // Saves matrix, clip and blending; the token restores them.
    virtual int SaveState() = 0;
    virtual void RestoreState(int token) = 0;
    virtual void IntersectClipRect(const RectF& rect) = 0;
    // Off: fills replace the pixels they cover instead of blending with them.
    virtual void SetBlending(bool on) = 0;
    virtual bool Blending() const = 0;
    virtual Matrix GetMatrix() const = 0;
    virtual void SetMatrix(const Matrix& m) = 0;
    // Prepends `m` to the current matrix (draw in a child's coordinates).
    void MultiplyMatrix(const Matrix& m) { SetMatrix(m * GetMatrix()); }

    virtual void FillRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                          const Brush& brush, CornerType cornerType = CornerType::Round) = 0;
    virtual void DrawRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                          const Stroke& stroke, CornerType cornerType = CornerType::Round) = 0;
    // Strokes only the given sides of the rectangle.
    virtual void DrawRectSides(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                               Sides sides, const Stroke& stroke) = 0;
    virtual void FillEllipse(const RectF& rect, float opacity, const Brush& brush) = 0;
    virtual void DrawEllipse(const RectF& rect, float opacity, const Stroke& stroke) = 0;
    virtual void DrawLine(PointF p1, PointF p2, float opacity, const Stroke& stroke) = 0;
    virtual void FillPath(const PathData& path, float opacity, const Brush& brush) = 0;
    virtual void DrawPath(const PathData& path, float opacity, const Stroke& stroke) = 0;
    // `source` in the bitmap's pixels, `target` in points; high speed skips smoothing.
    virtual void DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity,
                            bool highSpeed = false) = 0;
    // The layout's lines with their top-left corner at `topLeft`, in the layout's colour.
    virtual void DrawTextLayout(const TextLayout& layout, PointF topLeft, float opacity) = 0;

    // Convenience: lays `text` out in `rect` and draws it.
    void FillText(const RectF& rect, const QString& text, bool wordWrap, float opacity, const Font& font,
                  TAlphaColor color, TextAlign hAlign = TextAlign::Leading, TextAlign vAlign = TextAlign::Center,
                  bool rightToLeft = false);
};

}  // namespace ui
