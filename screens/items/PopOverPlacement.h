#pragma once
// Placement of a pop-over: the callout panel is sized to its content, opened on the
// side of the touched point with the most room (left or right, or above or below),
// its pointer aimed at the point, and kept on the form.

#include "platform/ui/CalloutPanel.h"
#include "platform/ui/Geometry.h"

struct TPopOverInfo {
    struct {
        int32_t cx = 0;  // width of the content
        int32_t cy = 0;  // height of the content
    } size;
    ui::CalloutPosition calloutPosition = ui::CalloutPosition::Top;  // without a best-position search
    bool hideCallout = false;                                         // without a best-position search
    ui::PointF specificCalloutTargetPosition;                         // not used by the placement
    bool findBestPosition = false;
    // With findBestPosition: choose between left and right of the point, else between
    // above and below.
    bool findBestPositionDirectionLeftRight = false;
};

// Places `panel` for `target` (form coordinates) on a form of the given size.
void PositionPopOver(ui::CalloutPanel& panel, const TPopOverInfo& info, ui::PointF target, float formWidth,
                     float formHeight);
// The same on the form that holds the panel (its root control).
void PositionPopOver(ui::CalloutPanel& panel, const TPopOverInfo& info, ui::PointF target);
