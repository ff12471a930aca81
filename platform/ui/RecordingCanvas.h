#pragma once
// A canvas that draws nothing and records every call, for tests of painting order
// and geometry. Each drawing call keeps its arguments and the matrix and blending in
// force; Lines() gives one readable line per call with its rectangle or points mapped
// to absolute coordinates ("FillRect 10,20,110,70 op=1 fill=#FFFF0000").

#include "platform/ui/Canvas.h"
#include "platform/ui/PathData.h"

#include <QStringList>
#include <vector>

namespace ui {

struct CanvasCall {
    enum class Kind {
        Clear,
        SaveState,
        RestoreState,
        IntersectClipRect,
        SetBlending,
        FillRect,
        DrawRect,
        DrawRectSides,
        FillEllipse,
        DrawEllipse,
        DrawLine,
        FillPath,
        DrawPath,
        DrawBitmap,
        DrawTextLayout,
    };
    Kind kind = Kind::FillRect;
    Matrix matrix;       // in force at the call
    bool blending = true;
    RectF rect;          // as given (target of a bitmap, clip rectangle, text box)
    RectF source;        // of a bitmap
    PointF p1, p2;       // of a line; p1 is the top-left of a text
    float xRadius = 0, yRadius = 0;
    Corners corners = 0;
    Sides sides = 0;
    float opacity = 1;
    Brush brush;
    ui::Stroke stroke;
    PathData path;
    QString text;        // the laid-out lines of a text, joined by line breaks
    ui::Font font;
    TAlphaColor color = 0;  // text colour, or the colour of Clear
    int token = 0;       // of SaveState and RestoreState
    bool on = true;      // of SetBlending

    // The rectangle (or the box of the points) in absolute coordinates.
    RectF AbsoluteRect() const;
    QString Describe() const;
};

class RecordingCanvas : public Canvas {
public:
    explicit RecordingCanvas(float scale = 1) : m_scale(scale) {}

    const std::vector<CanvasCall>& Calls() const { return m_calls; }
    // One line per drawing call; with `withState` also the state calls.
    QStringList Lines(bool withState = false) const;
    // The drawing calls of one kind.
    std::vector<CanvasCall> CallsOf(CanvasCall::Kind kind) const;
    void Reset() { m_calls.clear(); }

    float Scale() const override { return m_scale; }
    void Clear(TAlphaColor color) override;
    int SaveState() override;
    void RestoreState(int token) override;
    void IntersectClipRect(const RectF& rect) override;
    void SetBlending(bool on) override;
    bool Blending() const override { return m_blending; }
    Matrix GetMatrix() const override { return m_matrix; }
    void SetMatrix(const Matrix& m) override { m_matrix = m; }

    void FillRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity, const Brush& brush,
                  CornerType cornerType = CornerType::Round) override;
    void DrawRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity, const ui::Stroke& stroke,
                  CornerType cornerType = CornerType::Round) override;
    void DrawRectSides(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity, Sides sides,
                       const ui::Stroke& stroke) override;
    void FillEllipse(const RectF& rect, float opacity, const Brush& brush) override;
    void DrawEllipse(const RectF& rect, float opacity, const ui::Stroke& stroke) override;
    void DrawLine(PointF p1, PointF p2, float opacity, const ui::Stroke& stroke) override;
    void FillPath(const PathData& path, float opacity, const Brush& brush) override;
    void DrawPath(const PathData& path, float opacity, const ui::Stroke& stroke) override;
    void DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity,
                    bool highSpeed = false) override;
    void DrawTextLayout(const TextLayout& layout, PointF topLeft, float opacity) override;

private:
    CanvasCall& Add(CanvasCall::Kind kind);

    float m_scale;
    Matrix m_matrix;
    bool m_blending = true;
    std::vector<std::pair<Matrix, bool>> m_saved;
    std::vector<CanvasCall> m_calls;
};

}  // namespace ui
