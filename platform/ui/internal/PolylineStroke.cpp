#include "platform/ui/internal/PolylineStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui::internal {

QImage PolylineStrokeImage(const std::vector<QPointF>& points, float thickness, QRgb color, QSize bounds, QPoint& origin) {
    origin = QPoint();
    if (points.size() < 2 || thickness <= 0) return {};
    const double r = thickness / 2.0;
    // A pixel is touched up to half a pixel beyond the pen's edge.
    const double outer = r + 0.5;
    const double inner = std::max(0.0, r - 0.5);
    const double outer2 = outer * outer, inner2 = inner * inner;
    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const int x0 = int(std::max(0.0, std::floor(minX - outer)));
    const int y0 = int(std::max(0.0, std::floor(minY - outer)));
    const int x1 = int(std::min(double(bounds.width()), std::ceil(maxX + outer)));
    const int y1 = int(std::min(double(bounds.height()), std::ceil(maxY + outer)));
    if (x1 <= x0 || y1 <= y0) return {};
    const int width = x1 - x0, height = y1 - y0;
    std::vector<uint8_t> coverage(size_t(width) * size_t(height), 0);

    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // The segment from a to b, in the image's pixels.
        const double ax = points[i].x() - x0, ay = points[i].y() - y0;
        const double dx = points[i + 1].x() - x0 - ax, dy = points[i + 1].y() - y0 - ay;
        const double length2 = dx * dx + dy * dy;
        const double inverse = length2 > 0 ? 1 / length2 : 0;
        // The rows the widened segment may touch, within the image (clamped before
        // the conversion: a point may lie far outside).
        const auto row = [&](double v) { return int(std::clamp(v, -1.0, double(height))); };
        const int top = std::max(0, row(std::floor(std::min(ay, ay + dy) - outer)));
        const int bottom = std::min(height - 1, row(std::ceil(std::max(ay, ay + dy) + outer)));
        for (int y = top; y <= bottom; ++y) {
            const double py = y + 0.5 - ay;
            // The part of the segment within `outer` of the row's centre line, and the
            // columns within `outer` of that part.
            double t0 = 0, t1 = 1;
            if (dy != 0) {
                const double ta = (py - outer) / dy, tb = (py + outer) / dy;
                t0 = std::max(0.0, std::min(ta, tb));
                t1 = std::min(1.0, std::max(ta, tb));
                if (t0 > t1) continue;
            }
            const double from = ax + std::min(t0 * dx, t1 * dx) - outer, to = ax + std::max(t0 * dx, t1 * dx) + outer;
            const int left = int(std::clamp(std::floor(from - 0.5), 0.0, double(width)));
            const int right = int(std::clamp(std::ceil(to - 0.5), -1.0, double(width - 1)));
            uint8_t* pixels = coverage.data() + size_t(y) * size_t(width);
            for (int x = left; x <= right; ++x) {
                if (pixels[x] == 255) continue;
                // The distance of the pixel's centre to the nearest point of the segment.
                const double px = x + 0.5 - ax;
                const double t = std::clamp((px * dx + py * dy) * inverse, 0.0, 1.0);
                const double qx = px - t * dx, qy = py - t * dy;
                const double d2 = qx * qx + qy * qy;
                if (d2 >= outer2) continue;
                const uint8_t c = d2 <= inner2 ? 255 : uint8_t((outer - std::sqrt(d2)) * 255 + 0.5);
                pixels[x] = std::max(pixels[x], c);
            }
        }
    }

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const QRgb full = qPremultiply(color);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* c = coverage.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const unsigned a = c[x];
            line[x] = a == 255 ? full
                      : a == 0 ? 0
                               : qRgba(int(qRed(full) * a / 255), int(qGreen(full) * a / 255), int(qBlue(full) * a / 255),
                                       int(qAlpha(full) * a / 255));
        }
    }
    origin = QPoint(x0, y0);
    return image;
}

}  // namespace ui::internal
