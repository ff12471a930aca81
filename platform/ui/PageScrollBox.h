#pragma once
// A page that keeps everything it holds within reach when the window is shorter than
// the page was laid out for (a landscape tablet, a dense screen): a vertical scroll box
// whose content is exactly as high as the box while the page fits, and as high as the
// page needs (NeededHeight) when it does not. The page then scrolls by a finger's or
// the mouse's drag, as any scroll box (a drag that begins on a button scrolls too), and
// by the wheel. A page that fits is laid out as without the box, and the box takes no
// drag from it then.
//
// The page, a child given to the box, goes into its content aligned Client: it is as
// wide as the box. A drag that begins on a control that follows the pointer itself (it
// captures it: a list, a drawing surface; a text field excepted) stays that control's,
// as does a drag an inner scroll box can take.

#include "platform/ui/ScrollBox.h"

namespace ui {

// The least height at which `control`, stretched by its parent, still shows all it
// holds, from the align model: its padding, the heights of its children aligned to the
// top and the bottom (with their margins), the most that one of its stretched children
// (Client, Left, Right, Contents, ...) needs in turn, and the lowest bottom of its
// children placed by hand or centred. A scroll box needs only its padding (it scrolls
// what it holds), a tab control its active tab, a grid panel its rows of fixed size.
// Hidden children take no room. Independent of the control's own height.
float NeededHeight(const Control& control);

// A pop-up's frame of a fixed size (a share of its host's size, centred or placed by
// hand on its overlay) made as high as it needs (NeededHeight) when it is lower: on a
// short window nothing of it is cut, and the page it lies on scrolls.
void GrowToNeededHeight(Control& frame);

// Not a VertScrollBox: what looks for a field's scroll box (the keyboard's control
// mover) passes the page over.
class PageScrollBox : public CustomScrollBox {
public:
    explicit PageScrollBox(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TPageScrollBox"); }

    // The page does not fit: the content is higher than the box.
    bool Scrolls();
    // Brings the content's top back into view (a new page in front).
    void ScrollToTop();

    bool InterceptDrag(Control* pressed, PointF absoluteDown, PointF absoluteNow) override;

protected:
    bool ScrollsHorizontally() const override { return false; }
    RectF DoCalcContentBounds() override;
};

}  // namespace ui
