/*
 * Wraps a QImage of premultiplied pixels and hands out a canvas that paints directly into it. The
 * canvas keeps a reference to the image and an active QPainter on it, so the operations that
 * replace the pixels or expose them for writing end the canvas first. Reads leave it open.
 */
#include "platform/ui/Bitmap.h"

#include "platform/ui/PainterCanvas.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace ui {
namespace {

// The painter outlives the canvas base that refers to it.
struct PainterHolder {
    QPainter painter;
};

// The canvas of a bitmap: a painter on its image, scaled by the bitmap's scale.
class ImageCanvas : private PainterHolder, public PainterCanvas {
public:
    // The scene is begun here, so callers of GetCanvas can draw at once. On an empty bitmap
    // BeginScene fails and the painter stays inactive.
    ImageCanvas(QImage& image, float scale) : PainterCanvas(painter, scale), m_image(image), m_bitmapScale(scale) { BeginScene(); }
    ~ImageCanvas() override { EndScene(); }
    bool BeginScene() override {
        // A repeated call must not apply the scale again. With a scale of 2, the point (10, 10)
        // lands on pixel (20, 20).
        if (painter.isActive()) return true;
        if (m_image.isNull() || !painter.begin(&m_image)) return false;
        painter.scale(m_bitmapScale, m_bitmapScale);
        Rebase();
        return true;
    }
    void EndScene() override {
        if (painter.isActive()) painter.end();
    }

private:
    QImage& m_image;
    float m_bitmapScale;
};

}  // namespace

Bitmap::Bitmap() : m_image(std::make_unique<QImage>()) {}

Bitmap::Bitmap(int width, int height) : Bitmap() { SetSize(width, height); }

Bitmap::Bitmap(const QImage& image)
    : m_image(std::make_unique<QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied))) {
    // QPainter applies an image's device pixel ratio by itself; at 1, only the bitmap's own scale
    // counts.
    m_image->setDevicePixelRatio(1);
}

// copy() gives this bitmap pixels of its own. The const Image() is used, so a canvas open on the
// other bitmap survives.
Bitmap::Bitmap(const Bitmap& other) : m_image(std::make_unique<QImage>()), m_scale(other.m_scale) {
    *m_image = other.Image().copy();
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this == &other) return *this;
    EndCanvas();
    *m_image = other.Image().copy();
    m_scale = other.m_scale;
    return *this;
}

Bitmap::~Bitmap() { EndCanvas(); }

void Bitmap::EndCanvas() { m_canvas.reset(); }

int Bitmap::Width() const { return m_image->width(); }
int Bitmap::Height() const { return m_image->height(); }
bool Bitmap::IsEmpty() const { return m_image->isNull() || m_image->width() == 0 || m_image->height() == 0; }

// A zero or negative size leaves a null image. The scale is kept.
void Bitmap::SetSize(int width, int height) {
    EndCanvas();
    if (width <= 0 || height <= 0) {
        *m_image = QImage();
        return;
    }
    *m_image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    m_image->fill(Qt::transparent);
}

void Bitmap::Clear(TAlphaColor color) {
    // Clearing through an open canvas keeps the reference returned by GetCanvas valid.
    if (m_canvas) {
        m_canvas->Clear(color);
        return;
    }
    if (!IsEmpty()) m_image->fill(QColor::fromRgba(color));
}

// Positions outside the bitmap read as 0, fully transparent.
TAlphaColor Bitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    // The stored pixels are premultiplied; the colour comes back unpremultiplied.
    return m_image->pixelColor(x, y).rgba();
}

Canvas& Bitmap::GetCanvas() {
    EndCanvas();
    m_canvas = std::make_unique<ImageCanvas>(*m_image, m_scale);
    return *m_canvas;
}

// Sizes are in pixels and proportions are not kept: 100 by 50 made into 40 by 40 is squeezed. The
// result has a scale of 1.
Bitmap Bitmap::CreateThumbnail(int width, int height) const {
    Bitmap out;
    if (IsEmpty() || width <= 0 || height <= 0) return out;
    *out.m_image = Image().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

// A failed load leaves the bitmap as it was. A successful one goes through assignment, which ends
// the canvas and sets the scale back to 1.
bool Bitmap::LoadFromFile(const QString& path) {
    QImage image;
    if (!image.load(path)) return false;
    *this = Bitmap(image);
    return true;
}

bool Bitmap::LoadFromData(const QByteArray& data) {
    QImage image;
    if (!image.loadFromData(data)) return false;
    *this = Bitmap(image);
    return true;
}

bool Bitmap::SaveToFile(const QString& path, int quality) const { return !IsEmpty() && Image().save(path, nullptr, quality); }

QByteArray Bitmap::SaveToJpeg(int quality) const {
    QByteArray bytes;
    if (IsEmpty()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG stores no alpha, so the pixels are converted to an opaque format first.
    Image().convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", quality);
    return bytes;
}

// The canvas paints straight into the pixels, so reading needs no end of the scene;
// changing them from outside does.
const QImage& Bitmap::Image() const { return *m_image; }

QImage& Bitmap::Image() {
    EndCanvas();
    return *m_image;
}

}  // namespace ui
