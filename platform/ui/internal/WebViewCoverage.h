#pragma once
// What a form draws over its web views in one paint. The canvas passes every call on
// to the canvas the form paints on and keeps, besides, the clip and the place of each
// web view painted so far (form coordinates): a later drawing call that lands on a
// view's place (its bounds within the clip, more than a point inside the place's
// edges) covers that view. Calls that draw nothing (no brush or stroke, a transparent
// colour, no opacity, no text) cover nothing. Bounds are those of the shape, without
// a stroke's half width: a neighbour's border that touches the place does not cover it.

#include "platform/ui/Canvas.h"

#include <vector>

namespace ui {

class WebBrowser;

namespace internal {

class WebViewCoverage : public Canvas {
public:
    explicit WebViewCoverage(Canvas& target);

    // The canvas as a coverage canvas, or null.
    static WebViewCoverage* Of(Canvas& canvas);

    // The web view has painted at `local` in the canvas's current coordinates: what
    // draws after this call covers it.
    void WebViewPainted(const WebBrowser* browser, const RectF& local);
    // Whether something drawn after the view landed on its place (false for a view
    // that did not paint).
    bool Covered(const WebBrowser* browser) const;

    float Scale() const override { return m_target.Scale(); }
    bool BeginScene() override { return m_target.BeginScene(); }
    void EndScene() override { m_target.EndScene(); }
    void Clear(TAlphaColor color) override;
    int SaveState() override;
    void RestoreState(int token) override;
    void IntersectClipRect(const RectF& rect) override;
    void SetBlending(bool on) override { m_target.SetBlending(on); }
    bool Blending() const override { return m_target.Blending(); }
    Matrix GetMatrix() const override { return m_target.GetMatrix(); }
    void SetMatrix(const Matrix& m) override { m_target.SetMatrix(m); }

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

private:
    struct Place {
        const WebBrowser* browser;
        RectF rect;
        bool covered;
    };
    struct Saved {
        int token;
        bool clipped;
        RectF clip;
    };
    // Something is drawn over `local` (current coordinates).
    void Drawn(const RectF& local);
    static bool Draws(float opacity, const Brush& brush);
    static bool Draws(float opacity, const Stroke& stroke);

    Canvas& m_target;
    std::vector<Place> m_places;
    std::vector<Saved> m_saved;
    bool m_clipped = false;
    RectF m_clip;
};

}  // namespace internal
}  // namespace ui
