#pragma once
// Where a PDF page shows and how a point on a view of it maps to the page.
//
// Page units are the page's own coordinates in points (1/72 inch) with Y growing
// upwards, as annotation rectangles and drawn content use them. A page shows its crop
// box (within the media box), turned clockwise by its /Rotate (0, 90, 180 or 270); a
// view shows that whole shown box scaled into a rectangle of device units whose origin
// is its top-left corner, Y growing downwards.

#include <QPointF>
#include <QSizeF>
#include <optional>

namespace pdf {

// A rectangle in page units: Left <= Right and Bottom <= Top once normalised.
struct PageRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    double Width() const { return Right - Left; }
    double Height() const { return Top - Bottom; }
    // Whether the point lies inside or on the edge.
    bool Contains(double x, double y) const { return Left <= x && x <= Right && Bottom <= y && y <= Top; }
    // The same rectangle with Left <= Right and Bottom <= Top.
    PageRect Normalized() const;
    bool operator==(const PageRect&) const = default;
};

class PageGeometry {
public:
    PageGeometry() = default;
    // `rotation` in degrees clockwise; any multiple of 90 (negative too) is brought
    // into 0..270, anything else counts as 0.
    PageGeometry(const PageRect& cropBox, int rotation);

    // The shown box in page units (normalised).
    const PageRect& CropBox() const { return m_box; }
    // 0, 90, 180 or 270.
    int Rotation() const { return m_rotation; }
    // The page as shown, in points: width and height swap for 90 and 270.
    QSizeF Size() const;

    // The page point under `device` on a view of `viewSize` device units that shows the
    // whole page; none when the point lies outside the view's page.
    std::optional<QPointF> DeviceToPage(const QSizeF& viewSize, const QPointF& device) const;
    // The device point of a page point on such a view (the inverse).
    QPointF PageToDevice(const QSizeF& viewSize, const QPointF& page) const;

private:
    PageRect m_box;
    int m_rotation = 0;
};

}  // namespace pdf
