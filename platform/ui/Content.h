#pragma once
// A content area: the plain control that a container puts the children it is given
// into (the scroll boxes' content, an expander's content). It takes no hits, so
// presses on its empty parts reach the container.

#include "platform/ui/Control.h"

namespace ui {

class Content : public Control {
public:
    explicit Content(Component* owner = nullptr) : Control(owner) { SetHitTest(false); }
    QString ClassName() const override { return QStringLiteral("TContent"); }
};

}  // namespace ui
