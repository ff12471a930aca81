/*
 * Works out where a bitmap lands inside a control and draws it there, and keeps a numbered list of
 * bitmaps. Paint takes its target from ImageRect, so placement and drawing share one calculation
 * in points, while the source rectangle stays in pixels.
 */
#include "platform/ui/Image.h"

#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace ui {

Image::Image(Component* owner) : Control(owner) { SetSize(100, 100); }

void Image::SetBitmap(const ui::Bitmap& bitmap) {
    m_bitmap = bitmap;
    Repaint();
}

void Image::SetWrapMode(ImageWrapMode mode) {
    if (mode == m_wrapMode) return;
    m_wrapMode = mode;
    Repaint();
}

RectF Image::ImageRect() const {
    const RectF r = LocalRect();
    if (m_bitmap.IsEmpty()) return {};
    // A scale of zero or less counts as 1, so the division holds. A 200 by 100 pixel bitmap at
    // scale 2 measures 100 by 50 points.
    const float scale = m_bitmap.BitmapScale() > 0 ? m_bitmap.BitmapScale() : 1;
    const float w = float(m_bitmap.Width()) / scale, h = float(m_bitmap.Height()) / scale;
    auto centred = [&](float cw, float ch) {
        return RectF::FromSize(r.left + (r.Width() - cw) / 2, r.top + (r.Height() - ch) / 2, cw, ch);
    };
    switch (m_wrapMode) {
    case ImageWrapMode::Original:
    case ImageWrapMode::Tile: return RectF::FromSize(0, 0, w, h);
    case ImageWrapMode::Stretch: return r;
    case ImageWrapMode::Center: return centred(w, h);
    case ImageWrapMode::Fit: {
        // The tighter side decides: 100 by 50 points in an 80 by 80 control gives min(0.8, 1.6) =
        // 0.8, hence 80 by 40 at (0, 20).
        const float f = std::min(r.Width() / w, r.Height() / h);
        return centred(w * f, h * f);
    }
    case ImageWrapMode::Place: {
        const float f = std::min({1.f, r.Width() / w, r.Height() / h});
        return centred(w * f, h * f);
    }
    }
    return r;
}

void Image::Paint(Canvas& canvas) {
    if (m_bitmap.IsEmpty()) return;
    const float opacity = AbsoluteOpacity();
    const RectF source(0, 0, float(m_bitmap.Width()), float(m_bitmap.Height()));
    const RectF target = ImageRect();
    // These modes keep the bitmap's own size and can reach past the control, so they need the
    // clip.
    const bool cut = m_wrapMode == ImageWrapMode::Original || m_wrapMode == ImageWrapMode::Center ||
                     m_wrapMode == ImageWrapMode::Tile;
    int state = 0;
    if (cut) {
        state = canvas.SaveState();
        canvas.IntersectClipRect(LocalRect());
    }
    // A tile without width or height would make a loop step of zero that never ends.
    if (m_wrapMode == ImageWrapMode::Tile && target.Width() > 0 && target.Height() > 0) {
        for (float y = 0; y < Height(); y += target.Height())
            for (float x = 0; x < Width(); x += target.Width())
                canvas.DrawBitmap(m_bitmap, source, target.Offset(x, y), opacity);
    } else {
        canvas.DrawBitmap(m_bitmap, source, target, opacity);
    }
    if (state) canvas.RestoreState(state);
}

int ImageList::Add(const ui::Bitmap& bitmap) {
    m_images.push_back(bitmap);
    return int(m_images.size()) - 1;
}

// The pointer leads into the vector's storage: a later Add may reallocate it and Clear empties it,
// so don't keep it across either.
const ui::Bitmap* ImageList::Bitmap(int index) const {
    return index >= 0 && index < Count() ? &m_images[size_t(index)] : nullptr;
}

}  // namespace ui
