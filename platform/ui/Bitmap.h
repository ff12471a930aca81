#pragma once
// A bitmap: pixels in ARGB (premultiplied), a scale (device pixels per logical
// point), a canvas to draw into it, copies, thumbnails, files and JPEG streams.

#include "platform/ui/Graphics.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QImage;

namespace ui {

class Canvas;

class Bitmap {
public:
    Bitmap();
    Bitmap(int width, int height);
    explicit Bitmap(const QImage& image);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    ~Bitmap();

    int Width() const;
    int Height() const;
    bool IsEmpty() const;
    // Device pixels per logical point (1 unless set).
    float BitmapScale() const { return m_scale; }
    void SetBitmapScale(float scale) { m_scale = scale; }
    // Resizes; the pixels are cleared to transparent.
    void SetSize(int width, int height);
    void Clear(TAlphaColor color);
    TAlphaColor Pixel(int x, int y) const;

    // A canvas drawing into the pixels (one point = one pixel times the scale), its
    // scene begun. It lives until the next call, a change of the pixels from outside
    // (SetSize, assignment, the writable Image) or the bitmap's end.
    Canvas& GetCanvas();

    void CopyFrom(const Bitmap& other) { *this = other; }
    // The whole bitmap scaled to `width` by `height`, smoothly.
    Bitmap CreateThumbnail(int width, int height) const;

    bool LoadFromFile(const QString& path);
    bool LoadFromData(const QByteArray& data);
    // The format follows the file extension (".png", ".jpg").
    bool SaveToFile(const QString& path, int quality = -1) const;
    QByteArray SaveToJpeg(int quality = -1) const;

    const QImage& Image() const;
    // Writable pixels: ends the canvas first.
    QImage& Image();

private:
    void EndCanvas();
    std::unique_ptr<QImage> m_image;
    std::unique_ptr<Canvas> m_canvas;
    float m_scale = 1;
};

}  // namespace ui
