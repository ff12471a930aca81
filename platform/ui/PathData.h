#pragma once
// A vector path: move-to, line-to, cubic curve-to and close entries. Its text form
// is SVG path data; writing gives one command per point, each followed by a space
// ("M10,20 L30,40 "), numbers in the general decimal form with a point; reading
// accepts the SVG path grammar (M L H V C S Q T A Z, absolute and relative).

#include "platform/ui/Geometry.h"

#include <QString>
#include <vector>

namespace ui {

enum class PathPointKind { MoveTo, LineTo, CurveTo, Close };

// One entry. A curve takes three consecutive CurveTo entries: two control points,
// then the end point. A Close entry carries the point the figure returns to.
struct PathPoint {
    PathPointKind kind = PathPointKind::MoveTo;
    PointF point;
    bool operator==(const PathPoint&) const = default;
};

class PathData {
public:
    void MoveTo(PointF p);
    void LineTo(PointF p);
    void CurveTo(PointF c1, PointF c2, PointF end);
    void QuadCurveTo(PointF c, PointF end);
    void ClosePath();
    void Clear() { m_points.clear(); }

    bool IsEmpty() const { return m_points.empty(); }
    int Count() const { return int(m_points.size()); }
    const std::vector<PathPoint>& Points() const { return m_points; }
    // The last point reached, (0, 0) for an empty path.
    PointF LastPoint() const;
    // The box of every point (control points included).
    RectF GetBounds() const;

    // The SVG text of the path.
    QString Data() const;
    // Replaces the path by the one `svg` describes. Returns false when the text holds
    // something that is not path data; the path then keeps the commands before it.
    bool SetData(const QString& svg);

    bool operator==(const PathData&) const = default;

private:
    std::vector<PathPoint> m_points;
    PointF m_figureStart;
};

}  // namespace ui
