#include "platform/ui/internal/PolylineStroke.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ui::internal {

namespace {

// Floor and ceiling of a value already clamped to the image's range: a conversion and
// a compare, where std::floor and std::ceil are library calls on the baseline target.
inline int FloorIn(double v) {
    const int i = int(v);
    return i - (v < double(i));
}
inline int CeilIn(double v) {
    const int i = int(v);
    return i + (v > double(i));
}

// Whether the `count` bytes from `p` are all 255, read eight at a time (the buffer
// holds eight bytes beyond any span asked about).
inline bool AllFull(const uint8_t* p, int count) {
    for (; count >= 8; p += 8, count -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (word != ~uint64_t(0)) return false;
    }
    if (count <= 0) return true;
    uint64_t word;
    std::memcpy(&word, p, 8);
    // The first `count` bytes of the word, wherever the machine keeps them.
    const uint64_t first = std::endian::native == std::endian::little ? (uint64_t(1) << (count * 8)) - 1
                                                                       : ~uint64_t(0) << ((8 - count) * 8);
    return (word & first) == first;
}

}  // namespace

QImage PolylineStrokeImage(std::span<const PathPoint> points, QPointF offset, float thickness, QRgb color, QSize bounds,
                           QPoint& origin) {
    origin = QPoint();
    if (points.size() < 2 || thickness <= 0) return {};
    const double r = thickness / 2.0;
    // A pixel is touched up to half a pixel beyond the pen's edge.
    const double outer = r + 0.5;
    const double inner = std::max(0.0, r - 0.5);
    const double outer2 = outer * outer, inner2 = inner * inner;
    const double offsetX = offset.x(), offsetY = offset.y();
    float minX = points[0].point.x, maxX = minX, minY = points[0].point.y, maxY = minY;
    for (const PathPoint& p : points) {
        minX = std::min(minX, p.point.x);
        maxX = std::max(maxX, p.point.x);
        minY = std::min(minY, p.point.y);
        maxY = std::max(maxY, p.point.y);
    }
    const int x0 = int(std::max(0.0, std::floor(minX + offsetX - outer)));
    const int y0 = int(std::max(0.0, std::floor(minY + offsetY - outer)));
    const int x1 = int(std::min(double(bounds.width()), std::ceil(maxX + offsetX + outer)));
    const int y1 = int(std::min(double(bounds.height()), std::ceil(maxY + offsetY + outer)));
    if (x1 <= x0 || y1 <= y0) return {};
    const int width = x1 - x0, height = y1 - y0;
    // Eight bytes beyond the last row, so a row's span can be read as one word.
    std::vector<uint8_t> coverage(size_t(width) * size_t(height) + 8, 0);
    // Row and column bounds are clamped to these before they are converted (a point may
    // lie far outside the image).
    const double rowLow = -1, rowHigh = height, columnLow = -1, columnHigh = width;
    // A dense drawing inks most pixels many times over. The image is cut into tiles of
    // 8 by 8 pixels, each counting its pixels at full coverage; a segment whose pixels
    // all lie in full tiles changes nothing and is passed over.
    constexpr int kTileShift = 3, kTile = 1 << kTileShift;
    const int tilesWide = (width + kTile - 1) >> kTileShift, tilesHigh = (height + kTile - 1) >> kTileShift;
    std::vector<uint8_t> fullPixels(size_t(tilesWide) * size_t(tilesHigh), 0);
    const auto tilePixels = [&](int tx, int ty) {
        return std::min(kTile, width - (tx << kTileShift)) * std::min(kTile, height - (ty << kTileShift));
    };
    std::vector<uint8_t> tileSize(fullPixels.size());  // the pixels of a tile within the image
    for (int ty = 0; ty < tilesHigh; ++ty)
        for (int tx = 0; tx < tilesWide; ++tx) tileSize[size_t(ty) * size_t(tilesWide) + size_t(tx)] = uint8_t(tilePixels(tx, ty));

    // The pixels a box (in the image's pixels) may touch: the columns and rows whose
    // centres lie within `outer` of it, within the image (a centre `outer` away is
    // not touched).
    struct Pixels {
        int left, top, right, bottom;
    };
    const auto touched = [&](double fromX, double fromY, double toX, double toY) {
        return Pixels{std::max(0, FloorIn(std::clamp(fromX - outer - 0.5, columnLow, columnHigh)) + 1),
                      std::max(0, FloorIn(std::clamp(fromY - outer - 0.5, rowLow, rowHigh)) + 1),
                      std::min(width - 1, CeilIn(std::clamp(toX + outer - 0.5, columnLow, columnHigh)) - 1),
                      std::min(height - 1, CeilIn(std::clamp(toY + outer - 0.5, rowLow, rowHigh)) - 1)};
    };
    // Whether every tile holding some of `pixels` is full (true for no pixels).
    const auto tilesFull = [&](const Pixels& pixels) {
        if (pixels.left > pixels.right || pixels.top > pixels.bottom) return true;
        for (int ty = pixels.top >> kTileShift; ty <= pixels.bottom >> kTileShift; ++ty)
            for (int tx = pixels.left >> kTileShift; tx <= pixels.right >> kTileShift; ++tx) {
                const size_t tile = size_t(ty) * size_t(tilesWide) + size_t(tx);
                if (fullPixels[tile] != tileSize[tile]) return false;
            }
        return true;
    };
    // The points in the image's pixels.
    const double shiftX = offsetX - x0, shiftY = offsetY - y0;
    const auto stroke = [&](size_t i) {
        // The segment from a to b.
        const double ax = points[i].point.x + shiftX, ay = points[i].point.y + shiftY;
        const double dx = points[i + 1].point.x + shiftX - ax, dy = points[i + 1].point.y + shiftY - ay;
        const Pixels box = touched(std::min(ax, ax + dx), std::min(ay, ay + dy), std::max(ax, ax + dx), std::max(ay, ay + dy));
        if (tilesFull(box)) return;
        const double length2 = dx * dx + dy * dy;
        const double inverse = length2 > 0 ? 1 / length2 : 0;
        const double inverseDy = dy != 0 ? 1 / dy : 0;
        for (int y = box.top; y <= box.bottom; ++y) {
            uint8_t* pixels = coverage.data() + size_t(y) * size_t(width);
            // A row of the box already at full coverage is passed over at once.
            if (AllFull(pixels + box.left, box.right - box.left + 1)) continue;
            const double py = y + 0.5 - ay;
            // The part of the segment within `outer` of the row's centre line, and the
            // columns within `outer` of that part.
            double t0 = 0, t1 = 1;
            if (dy != 0) {
                const double ta = (py - outer) * inverseDy, tb = (py + outer) * inverseDy;
                t0 = std::max(0.0, std::min(ta, tb));
                t1 = std::min(1.0, std::max(ta, tb));
                if (t0 > t1) continue;
            }
            const double from = ax + std::min(t0 * dx, t1 * dx) - outer, to = ax + std::max(t0 * dx, t1 * dx) + outer;
            const int left = std::max(0, FloorIn(std::clamp(from - 0.5, columnLow, columnHigh)) + 1);
            const int right = std::min(width - 1, CeilIn(std::clamp(to - 0.5, columnLow, columnHigh)) - 1);
            if (right < left || AllFull(pixels + left, right - left + 1)) continue;
            uint8_t* tileRow = fullPixels.data() + size_t(y >> kTileShift) * size_t(tilesWide);
            // The distance of each pixel's centre to the nearest point of the segment:
            // the pixel's coverage is full within `inner`, none beyond `outer`, and
            // falls linearly with the distance between.
            for (int x = left; x <= right; ++x) {
                if (pixels[x] == 255) continue;
                const double px = x + 0.5 - ax;
                const double t = std::clamp((px * dx + py * dy) * inverse, 0.0, 1.0);
                const double qx = px - t * dx, qy = py - t * dy;
                const double d2 = qx * qx + qy * qy;
                if (d2 >= outer2) continue;
                const uint8_t c = d2 <= inner2 ? 255 : uint8_t((outer - std::sqrt(d2)) * 255 + 0.5);
                if (c == 255) ++tileRow[x >> kTileShift];
                pixels[x] = std::max(pixels[x], c);
            }
        }
    };
    // Runs of segments in a region already full are passed over at once.
    constexpr size_t kRun = 8;
    const size_t segments = points.size() - 1;
    for (size_t i = 0; i < segments;) {
        const size_t end = std::min(i + kRun, segments);
        float minX = points[i].point.x, maxX = minX, minY = points[i].point.y, maxY = minY;
        for (size_t j = i + 1; j <= end; ++j) {
            minX = std::min(minX, points[j].point.x);
            maxX = std::max(maxX, points[j].point.x);
            minY = std::min(minY, points[j].point.y);
            maxY = std::max(maxY, points[j].point.y);
        }
        if (tilesFull(touched(minX + shiftX, minY + shiftY, maxX + shiftX, maxY + shiftY))) {
            i = end;
            continue;
        }
        for (; i < end; ++i) stroke(i);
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
