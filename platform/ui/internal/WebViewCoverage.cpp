/*
 * Passes drawing on to a target canvas and works out which web views get something drawn over
 * them. A view's place is recorded when it paints; a drawing call goes to the target, then through
 * a visibility test, and what passes is mapped to form coordinates, cut to the clip and compared
 * with the recorded places. The matrix is read from the target, while the clip is mirrored here
 * and saved under the target's own tokens. Order matters: a view is covered just by what is drawn
 * after its latest paint.
 */
#include "platform/ui/internal/WebViewCoverage.h"

#include "platform/ui/PathData.h"
#include "platform/ui/TextLayout.h"

#include <algorithm>

namespace ui::internal {

namespace {

constexpr float kInvisible = 1.f / 255;
// How far inside a view's place a drawing must reach to cover it: a neighbour drawn up
// to the place's edge (rounded to the view's whole pixels) does not.
constexpr float kEdge = 1;

// Any alpha above zero counts, so a faint tint covers a view as much as a solid colour does.
bool Opaque(TAlphaColor color) { return (color >> 24) != 0; }

}  // namespace

WebViewCoverage::WebViewCoverage(Canvas& target) : m_target(target) {}

WebViewCoverage* WebViewCoverage::Of(Canvas& canvas) { return dynamic_cast<WebViewCoverage*>(&canvas); }

void WebViewCoverage::WebViewPainted(const WebBrowser* browser, const RectF& local) {
    const RectF place = GetMatrix().MapRect(local);
    // One entry per view: painting again moves its place and wipes the cover found before, since
    // the view now lies above those drawings.
    for (Place& p : m_places) {
        if (p.browser != browser) continue;
        p.rect = place;
        p.covered = false;
        return;
    }
    m_places.push_back({browser, place, false});
}

bool WebViewCoverage::Covered(const WebBrowser* browser) const {
    for (const Place& p : m_places)
        if (p.browser == browser) return p.covered;
    return false;
}

void WebViewCoverage::Drawn(const RectF& local) {
    if (m_places.empty()) return;
    RectF drawn = GetMatrix().MapRect(local);
    // The clip is already in form coordinates, so it is compared after the mapping. Parts cut away
    // by it cannot cover a view.
    if (m_clipped) {
        if (!drawn.IntersectsWith(m_clip)) return;
        drawn = drawn.Intersect(m_clip);
    }
    // With an edge of 1, a place from 10 to 110 is tested as 11 to 109, so a neighbour ending at
    // 10.5 leaves it uncovered. The flag stays set until the view paints again or the canvas goes.
    for (Place& p : m_places)
        if (!p.covered && drawn.IntersectsWith(p.rect.Inflate(-kEdge, -kEdge))) p.covered = true;
}

bool WebViewCoverage::Draws(float opacity, const Brush& brush) {
    if (opacity < kInvisible) return false;
    switch (brush.kind) {
    case BrushKind::None: return false;
    case BrushKind::Solid: return Opaque(brush.color);
    // One visible stop is enough; a gradient without stops draws nothing.
    case BrushKind::Gradient: return std::any_of(brush.stops.begin(), brush.stops.end(), [](const GradientStop& s) { return Opaque(s.color); });
    }
    return true;
}

bool WebViewCoverage::Draws(float opacity, const Stroke& stroke) {
    return opacity >= kInvisible && stroke.kind != BrushKind::None && stroke.thickness > 0 &&
           (stroke.kind != BrushKind::Solid || Opaque(stroke.color));
}

void WebViewCoverage::Clear(TAlphaColor color) {
    m_target.Clear(color);
    // Everything, whatever the clip.
    for (Place& p : m_places) p.covered = true;
}

int WebViewCoverage::SaveState() {
    const int token = m_target.SaveState();
    // The clip is stored under the target's token, so one token restores both canvases.
    m_saved.push_back({token, m_clipped, m_clip});
    return token;
}

void WebViewCoverage::RestoreState(int token) {
    m_target.RestoreState(token);
    // The state saved with `token`, and every one saved after it, are gone.
    while (!m_saved.empty() && m_saved.back().token >= token) {
        // Unwinds from the newest entry, so the clip of the oldest one popped wins. With tokens 1,
        // 2 and 3 saved, restoring 2 pops 3, then 2, and leaves 1 for a later restore.
        m_clipped = m_saved.back().clipped;
        m_clip = m_saved.back().clip;
        m_saved.pop_back();
    }
}

void WebViewCoverage::IntersectClipRect(const RectF& rect) {
    m_target.IntersectClipRect(rect);
    // Mapped with the matrix of this moment, so later matrix changes do not move the clip.
    const RectF clip = GetMatrix().MapRect(rect);
    m_clip = m_clipped ? m_clip.Intersect(clip) : clip;
    m_clipped = true;
}

void WebViewCoverage::FillRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                               const Brush& brush, CornerType cornerType) {
    m_target.FillRect(rect, xRadius, yRadius, corners, opacity, brush, cornerType);
    if (Draws(opacity, brush)) Drawn(rect);
}

void WebViewCoverage::DrawRect(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                               const Stroke& stroke, CornerType cornerType) {
    m_target.DrawRect(rect, xRadius, yRadius, corners, opacity, stroke, cornerType);
    if (Draws(opacity, stroke)) Drawn(rect);
}

void WebViewCoverage::DrawRectSides(const RectF& rect, float xRadius, float yRadius, Corners corners, float opacity,
                                    Sides sides, const Stroke& stroke) {
    m_target.DrawRectSides(rect, xRadius, yRadius, corners, opacity, sides, stroke);
    if (sides && Draws(opacity, stroke)) Drawn(rect);
}

void WebViewCoverage::FillEllipse(const RectF& rect, float opacity, const Brush& brush) {
    m_target.FillEllipse(rect, opacity, brush);
    if (Draws(opacity, brush)) Drawn(rect);
}

void WebViewCoverage::DrawEllipse(const RectF& rect, float opacity, const Stroke& stroke) {
    m_target.DrawEllipse(rect, opacity, stroke);
    if (Draws(opacity, stroke)) Drawn(rect);
}

void WebViewCoverage::DrawLine(PointF p1, PointF p2, float opacity, const Stroke& stroke) {
    m_target.DrawLine(p1, p2, opacity, stroke);
    // A line along an axis has no area: it covers what its pen's width does.
    const float half = std::max(stroke.thickness / 2, 0.5f);
    // The corners are sorted because the line may run in any direction. A line at y 20 with
    // thickness 4 covers 18 to 22; a thinner pen than 1 still counts half a unit each way.
    if (Draws(opacity, stroke))
        Drawn(RectF(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y)).Inflate(half, half));
}

void WebViewCoverage::FillPath(const PathData& path, float opacity, const Brush& brush) {
    m_target.FillPath(path, opacity, brush);
    if (Draws(opacity, brush)) Drawn(path.GetBounds());
}

void WebViewCoverage::DrawPath(const PathData& path, float opacity, const Stroke& stroke) {
    m_target.DrawPath(path, opacity, stroke);
    const float half = std::max(stroke.thickness / 2, 0.5f);
    if (Draws(opacity, stroke)) Drawn(path.GetBounds().Inflate(half, half));
}

void WebViewCoverage::DrawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& target, float opacity,
                                 bool highSpeed) {
    m_target.DrawBitmap(bitmap, source, target, opacity, highSpeed);
    if (opacity >= kInvisible) Drawn(target);
}

void WebViewCoverage::DrawTextLayout(const TextLayout& layout, PointF topLeft, float opacity) {
    m_target.DrawTextLayout(layout, topLeft, opacity);
    // Both opacities multiply: 0.05 on each gives 0.0025, which is below the threshold of about
    // 0.0039.
    if (opacity * layout.Opacity() < kInvisible || layout.Text().isEmpty() || !Opaque(layout.Color())) return;
    RectF ink;
    // The line boxes are relative to the layout, so their union is shifted by the top left corner
    // before the test.
    for (const TextLayout::Line& line : layout.Lines()) ink = ink.Union(line.rect);
    if (!ink.IsEmpty()) Drawn(ink.Offset(topLeft.x, topLeft.y));
}

}  // namespace ui::internal
