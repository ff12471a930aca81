/*
 * Draws a coloured halo around or inside a control by painting its parent off screen, blurring the
 * alpha of that picture and tinting the result. Both paint methods follow one path: RenderParent
 * makes the picture, Glow turns it into a halo, and DrawBitmap lays it over the parent's rectangle
 * grown by Reach on each side. The effects share one counter that is above zero during the
 * off-screen pass, so effects met there draw nothing. Each effect keeps its last halo and reuses
 * it while the picture and settings match.
 */
#include "platform/ui/Effects.h"

#include "platform/ui/Canvas.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {
namespace {

// A count, not a flag: when one off-screen pass runs inside another, it drops to zero only when
// the outermost ends.
int g_rendering = 0;

// Three box blurs in each direction: close to a Gaussian of about the radius.
void Blur(std::vector<float>& a, int w, int h, int radius) {
    if (radius < 1) return;
    std::vector<float> tmp(a.size());
    const float norm = 1.f / float(2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            float sum = 0;
            const float* row = &a[size_t(y) * size_t(w)];
            // Fills the window for x = 0, repeating the edge value for positions outside the row.
            // With radius 2 in a wide row that is row[0] three times, then row[1] and row[2].
            for (int x = -radius; x <= radius; ++x) sum += row[std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[size_t(y) * size_t(w) + size_t(x)] = sum * norm;
                // Slides the window one step, so the cost per pixel does not grow with the radius.
                // With radius 2 at x = 4, row[7] comes in and row[2] goes out.
                sum += row[std::min(x + radius + 1, w - 1)] - row[std::max(x - radius, 0)];
            }
        }
        // The columns are read from tmp and written back to a, so each pass leaves its result in a
        // for the next.
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -radius; y <= radius; ++y) sum += tmp[size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(x)];
            for (int y = 0; y < h; ++y) {
                a[size_t(y) * size_t(w) + size_t(x)] = sum * norm;
                sum += tmp[size_t(std::min(y + radius + 1, h - 1)) * size_t(w) + size_t(x)] -
                       tmp[size_t(std::max(y - radius, 0)) * size_t(w) + size_t(x)];
            }
        }
    }
}

}  // namespace

Effect::Effect(Component* owner) : Control(owner) {
    SetHitTest(false);
    SetAlign(AlignLayout::Contents);
}

void Effect::SetGlowColor(TAlphaColor color) {
    m_color = color;
    Repaint();
}

void Effect::SetSoftness(float softness) {
    m_softness = std::clamp(softness, 0.f, 9.f);
    // Goes before the repaint so that the margins already fit the new reach.
    ReachChanged();
    Repaint();
}

// In points: 2 at softness 0, 2.6 at the initial 0.4 and 15.5 at 9.
float Effect::Reach() const { return 2 + 1.5f * m_softness; }

bool Effect::Rendering() { return g_rendering > 0; }

Bitmap Effect::RenderParent(float margin, float scale) const {
    Control* parent = Parent();
    if (!parent) return {};
    // Rounded up to keep the last partial pixel: a width of 100 with margin 2.6 at scale 2 gives
    // 210.4, so 211 pixels.
    const int w = int(std::ceil((parent->Width() + 2 * margin) * scale));
    const int h = int(std::ceil((parent->Height() + 2 * margin) * scale));
    if (w <= 0 || h <= 0) return {};
    Bitmap bitmap;
    bitmap.SetBitmapScale(scale);
    bitmap.SetSize(w, h);
    Canvas& canvas = bitmap.GetCanvas();
    const Matrix place = Matrix::Translation(margin, margin);
    // PaintTree puts the parent at its place within its own parent: undo that.
    const Matrix base = parent->Parent() ? parent->LocalMatrix().Inverted() * place : place;
    ++g_rendering;
    parent->PaintTree(canvas, base);
    --g_rendering;
    return bitmap;
}

// The reference is to the effect's own cache and holds its picture only until the next call. The
// source needs 32-bit pixels, as its lines are read as QRgb.
const Bitmap& Effect::Glow(const Bitmap& source, float scale, bool inverse) {
    // QImage compares pixels, so a newly rendered but identical parent still hits the cache. The
    // cheap settings are compared first.
    if (m_cachedScale == scale && m_cachedInverse == inverse && m_cachedColor == m_color && m_cachedSoftness == m_softness &&
        m_cachedSource.Image() == source.Image())
        return m_cachedGlow;
    const QImage& in = source.Image();
    const int w = in.width(), h = in.height();
    std::vector<float> cover(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = float(qAlpha(line[x])) / 255.f;
            cover[size_t(y) * size_t(w) + size_t(x)] = inverse ? 1 - a : a;
        }
    }
    // The radius is in pixels and at least 1: softness 9 at scale 2 gives 11.8, so 12.
    Blur(cover, w, h, std::max(1, int(std::lround((0.5f + 0.6f * m_softness) * scale))));
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const float colorAlpha = float(AlphaOf(m_color)) / 255.f;
    constexpr float gain = 1.8f;
    for (int y = 0; y < h; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The gain strengthens the thin outer part of the blur: a coverage of 0.5 becomes 0.9,
            // and 0.6 is cut off at 1.
            float a = std::min(1.f, cover[size_t(y) * size_t(w) + size_t(x)] * gain);
            // The inner glow stays inside the shape.
            if (inverse) a *= float(qAlpha(src[x])) / 255.f;
            a *= colorAlpha;
            const int alpha = int(std::lround(a * 255));
            // The format is premultiplied, so no channel may exceed alpha: green 215 at alpha 128
            // is stored as 107.
            line[x] = qRgba(RedOf(m_color) * alpha / 255, GreenOf(m_color) * alpha / 255, BlueOf(m_color) * alpha / 255, alpha);
        }
    }
    m_cachedSource = source;
    m_cachedGlow = Bitmap(out);
    m_cachedScale = scale;
    m_cachedInverse = inverse;
    m_cachedColor = m_color;
    m_cachedSoftness = m_softness;
    return m_cachedGlow;
}

// --- GlowEffect

GlowEffect::GlowEffect(Component* owner) : Effect(owner) {
    SetOpacity(0.9f);
    // Called here because the base constructor cannot reach this override; without it the margins
    // would wait for the first SetSoftness.
    ReachChanged();
}

void GlowEffect::ReachChanged() {
    const float r = Reach();
    SetMargins(Bounds(-r));
}

void GlowEffect::PaintBehindParent(Canvas& canvas, const Matrix& parentMatrix) {
    const Control* parent = Parent();
    // The Rendering test ends the recursion: RenderParent paints the parent, which can lead back
    // here.
    if (Rendering() || !Enabled() || !parent || Opacity() <= 0) return;
    const float scale = canvas.Scale();
    const float reach = Reach();
    const Bitmap source = RenderParent(reach, scale);
    if (source.IsEmpty()) return;
    const Bitmap& glow = Glow(source, scale, false);
    canvas.SetMatrix(parentMatrix);
    // Opacity is applied here and is not part of the cache key, so pulsing it does not force a new
    // blur.
    canvas.DrawBitmap(glow, {0, 0, float(glow.Width()), float(glow.Height())},
                      {-reach, -reach, parent->Width() + reach, parent->Height() + reach}, Opacity());
}

// --- InnerGlowEffect

InnerGlowEffect::InnerGlowEffect(Component* owner) : Effect(owner) { SetOpacity(0.9f); }

void InnerGlowEffect::Paint(Canvas& canvas) {
    const Control* parent = Parent();
    if (Rendering() || !Enabled() || !parent || Opacity() <= 0) return;
    const float scale = canvas.Scale();
    const float reach = Reach();
    const Bitmap source = RenderParent(reach, scale);
    if (source.IsEmpty()) return;
    // The empty margin around the parent counts as covered in the inverse and bleeds inwards.
    // Without it, a parent that fills its whole rectangle would get no inner glow.
    const Bitmap& glow = Glow(source, scale, true);
    canvas.DrawBitmap(glow, {0, 0, float(glow.Width()), float(glow.Height())},
                      {-reach, -reach, parent->Width() + reach, parent->Height() + reach}, Opacity());
}

}  // namespace ui
