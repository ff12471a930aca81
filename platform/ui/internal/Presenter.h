#pragma once
// A child that paints what its owner control shows (text, caret, check marks, focus
// rings) on top of the owner's style and beneath the owner's other children. It covers
// the owner, takes no hits and cannot be moved by the align engine of the owner's
// users (it is locked and aligned to the owner's contents).

#include "platform/ui/Control.h"

#include <functional>

namespace ui::internal {

class Presenter : public Control {
public:
    using Painter = std::function<void(Canvas& canvas)>;
    Presenter(Control* owner, Painter painter);
    QString ClassName() const override { return QStringLiteral("TPresenter"); }

protected:
    void Paint(Canvas& canvas) override;

private:
    Painter m_painter;
};

}  // namespace ui::internal
