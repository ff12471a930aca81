/*
 * Computes the bounds, callout side and callout offset of a pop-over from the touched point, the
 * content size and the form size. The content size excludes the callout, so the searching branches
 * add the callout's length to the panel on the side where it points.
 */
#include "screens/items/PopOverPlacement.h"

#include <algorithm>
#include <cmath>

void PositionPopOver(ui::CalloutPanel& panel, const TPopOverInfo& info, ui::PointF target, float formWidth,
                     float formHeight) {
    const double W = info.size.cx;
    const double H = info.size.cy;
    const double tx = target.x;
    const double ty = target.y;
    const double FW = formWidth;
    const double FH = formHeight;
    double width = W;
    double height = H;

    // Without a search the target is the panel's top left corner, taken as it is: nothing is added
    // for the callout or kept on the form.
    if (!info.findBestPosition) {
        panel.SetCalloutLength(info.hideCallout ? 0 : 11);
        panel.SetCalloutPosition(info.calloutPosition);
        panel.SetBounds(float(tx), float(ty), float(width), float(height));
        return;
    }

    if (info.findBestPositionDirectionLeftRight) {
        // The pointer on a vertical side; the callout length stays as it is.
        const double Lc = panel.CalloutLength();
        const double Wc = panel.CalloutWidth();
        const double roomLeft = tx - W;
        const double roomRight = FW - (tx + W);
        double x;
        // The content width cancels out, so this asks whether the point lies right of the form's
        // middle.
        if (roomLeft > roomRight) {
            width += Lc;
            // The callout's tip ends at the point: with tx 800, W 300 and a callout of 11, x is
            // 489 and the width 311.
            x = tx - W - Lc;
            panel.SetCalloutPosition(ui::CalloutPosition::Right);
        } else {
            x = tx;
            width += Lc;
            panel.SetCalloutPosition(ui::CalloutPosition::Left);
        }
        double y = FH / 2 - H / 2;
        if (ty < y) y = std::max(ty - 20, 0.0);
        if (ty > y + H) y = ty - H + 20;
        panel.SetCalloutOffset(float(ty < FH / 2 ? ty - y - H - Wc / 2 : ty - y - Wc / 2));
        panel.SetBounds(float(x), float(y), float(width), float(height));
        return;
    }

    // The pointer on a horizontal side.
    panel.SetCalloutLength(11);
    const double Lc = panel.CalloutLength();
    const double Wc = panel.CalloutWidth();
    const double roomAbove = ty - H;
    const double roomBelow = FH - (ty + H);
    double y;
    if (roomAbove > roomBelow) {
        y = ty - H - Lc;
        if (y < 0) y = 20;
        height += Lc;
        panel.SetCalloutPosition(ui::CalloutPosition::Bottom);
    } else {
        // Whole numbers, as the form's size and the content's are.
        y = ty + H > FH ? std::trunc(FH) - std::trunc(H) - 20 : ty;
        panel.SetCalloutPosition(ui::CalloutPosition::Top);
        height += Lc;
    }
    // Centred unless the point falls outside; then the panel shifts until the point is 20 inside
    // its edge. FW 1000, W 300 and tx 900 move x from 350 to 620.
    double x = FW / 2 - W / 2;
    if (tx < x) x = std::max(tx - 20, 0.0);
    if (tx > x + W) x = tx - W + 20;
    panel.SetCalloutOffset(float(tx > FW / 2 ? tx - x - W + Wc / 2 : tx - x - Wc / 2));
    panel.SetBounds(float(x), float(y), float(width), float(height));
}

// The panel must already have a root control, since its size is used as the form's.
void PositionPopOver(ui::CalloutPanel& panel, const TPopOverInfo& info, ui::PointF target) {
    const ui::Control* root = panel.Parent() ? panel.Parent()->Root() : panel.Root();
    PositionPopOver(panel, info, target, root->Width(), root->Height());
}
