/*
 * Turns points between a view's device units and a page's own units. The constructor settles a
 * normalised box and one of four rotations, and both mappings take the shown size from Size().
 * Each works through u and v, distances in points from the shown page's top-left corner, so the
 * two switches must stay exact inverses.
 */
#include "platform/pdf/PageGeometry.h"

#include <algorithm>

namespace pdf {

PageRect PageRect::Normalized() const {
    return {std::min(Left, Right), std::max(Top, Bottom), std::max(Left, Right), std::min(Top, Bottom)};
}

PageGeometry::PageGeometry(const PageRect& cropBox, int rotation) : m_box(cropBox.Normalized()) {
    // C++ keeps the sign of a remainder: -450 leaves -90, which the next line makes 270. 45 is no
    // quarter turn and becomes 0.
    rotation %= 360;
    if (rotation < 0) rotation += 360;
    m_rotation = rotation % 90 == 0 ? rotation : 0;
}

QSizeF PageGeometry::Size() const {
    const bool turned = m_rotation == 90 || m_rotation == 270;
    return turned ? QSizeF(m_box.Height(), m_box.Width()) : QSizeF(m_box.Width(), m_box.Height());
}

std::optional<QPointF> PageGeometry::DeviceToPage(const QSizeF& viewSize, const QPointF& device) const {
    const QSizeF shown = Size();
    if (viewSize.width() <= 0 || viewSize.height() <= 0 || shown.width() <= 0 || shown.height() <= 0) return {};
    // The point in shown points from the top-left corner.
    const double u = device.x() * shown.width() / viewSize.width();
    const double v = device.y() * shown.height() / viewSize.height();
    if (u < 0 || v < 0 || u > shown.width() || v > shown.height()) return {};
    // A 612 by 792 page turned by 90 and shown at 396 by 306: device (99, 51) gives u 198 and v
    // 102, so page point (102, 198).
    switch (m_rotation) {
    case 90:  // the page's left edge shows at the top
        return QPointF(m_box.Left + v, m_box.Bottom + u);
    case 180:
        return QPointF(m_box.Right - u, m_box.Bottom + v);
    case 270:  // the page's right edge shows at the top
        return QPointF(m_box.Right - v, m_box.Top - u);
    default:
        return QPointF(m_box.Left + u, m_box.Top - v);
    }
}

// Points off the page are not refused here; they land outside the view.
QPointF PageGeometry::PageToDevice(const QSizeF& viewSize, const QPointF& page) const {
    const QSizeF shown = Size();
    double u = 0, v = 0;
    switch (m_rotation) {
    case 90:
        u = page.y() - m_box.Bottom;
        v = page.x() - m_box.Left;
        break;
    case 180:
        u = m_box.Right - page.x();
        v = page.y() - m_box.Bottom;
        break;
    case 270:
        u = m_box.Top - page.y();
        v = m_box.Right - page.x();
        break;
    default:
        u = page.x() - m_box.Left;
        v = m_box.Top - page.y();
        break;
    }
    if (shown.width() <= 0 || shown.height() <= 0) return {};
    return QPointF(u * viewSize.width() / shown.width(), v * viewSize.height() / shown.height());
}

}  // namespace pdf
