/*
 * Lets a control paint through a callback held by a child, which adds itself after that control's
 * existing children on construction.
 */
#include "platform/ui/internal/Presenter.h"

#include "platform/ui/Canvas.h"

namespace ui::internal {

Presenter::Presenter(Control* owner, Painter painter) : Control(owner), m_painter(std::move(painter)) {
    SetHitTest(false);
    SetLocked(true);
    SetAlign(AlignLayout::Contents);
    owner->InsertObject(owner->ChildrenCount(), this);
}

void Presenter::Paint(Canvas& canvas) {
    if (m_painter) m_painter(canvas);
}

}  // namespace ui::internal
