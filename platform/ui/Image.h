#pragma once
// Pictures: an image control shows a bitmap in its rectangle (fitted, stretched,
// centred, at its size or tiled); the image control of forms is the same with its own
// class name; an image list holds the numbered pictures that grids and buttons show.

#include "platform/ui/Bitmap.h"
#include "platform/ui/Component.h"
#include "platform/ui/Control.h"

#include <vector>

namespace ui {

enum class ImageWrapMode {
    Original,  // at its size, from the top-left corner, cut at the edges
    Fit,       // as large as fits, proportions kept, centred
    Stretch,   // filling the rectangle
    Tile,      // repeated from the top-left corner
    Center,    // at its size, centred (cut when larger)
    Place,     // at its size, shrunk to fit (proportions kept) when larger, centred
};

class Image : public Control {
public:
    explicit Image(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TImage"); }

    const ui::Bitmap& Bitmap() const { return m_bitmap; }
    // A copy of `bitmap` (its scale says how many pixels make a point).
    void SetBitmap(const ui::Bitmap& bitmap);
    ImageWrapMode WrapMode() const { return m_wrapMode; }
    void SetWrapMode(ImageWrapMode mode);
    // Where the bitmap lands in local coordinates (the first tile for Tile).
    RectF ImageRect() const;

protected:
    void Paint(Canvas& canvas) override;

private:
    ui::Bitmap m_bitmap;
    ImageWrapMode m_wrapMode = ImageWrapMode::Fit;
};

class ImageControl : public Image {
public:
    explicit ImageControl(Component* owner = nullptr) : Image(owner) {}
    QString ClassName() const override { return QStringLiteral("TImageControl"); }
};

class ImageList : public Component {
public:
    explicit ImageList(Component* owner = nullptr) : Component(owner) {}
    QString ClassName() const override { return QStringLiteral("TImageList"); }
    // Appends a copy; returns its index.
    int Add(const ui::Bitmap& bitmap);
    int Count() const { return int(m_images.size()); }
    // The picture at `index`, or null outside the list.
    const ui::Bitmap* Bitmap(int index) const;
    void Clear() { m_images.clear(); }

private:
    std::vector<ui::Bitmap> m_images;
};

}  // namespace ui
