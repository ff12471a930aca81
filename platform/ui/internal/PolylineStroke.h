#pragma once
// A long polyline stroked with round caps and joins, rasterized in time linear in its
// segments. Qt's stroker outlines the whole polyline and fills the outline with the
// winding rule, which costs more per segment the more segments the outline holds
// (a scribble of a million segments takes minutes). With round caps and joins the
// stroke is the union of the segments widened to the pen with round ends, so each
// segment can mark the pixels it covers on its own; the union is then drawn in one
// blend, as a filled outline is (a translucent pen does not darken where the line
// crosses itself).

#include "platform/ui/PathData.h"

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QSize>

#include <span>

namespace ui::internal {

// The stroke of the polyline through `points` (their kinds are not looked at), moved
// by `offset` onto the device, with a pen `thickness` wide in `color`, as an image of
// the part of a device of `bounds` that it touches, antialiased (a pixel's coverage
// from the distance of its centre to the nearest segment); `origin` receives the
// image's top-left corner on the device. A null image when it touches nothing.
QImage PolylineStrokeImage(std::span<const PathPoint> points, QPointF offset, float thickness, QRgb color, QSize bounds,
                           QPoint& origin);

}  // namespace ui::internal
