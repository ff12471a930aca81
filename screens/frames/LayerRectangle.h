#pragma once
// A rectangle laid over a screen or the whole form by an object that does not own its
// parent (a pop-up's grey layer, a dialog's dark layer). It tells that object when it
// is freed, so that a parent freed first (the screen, the form at the end of the run)
// leaves no pointer to it behind.

#include "platform/ui/Shapes.h"

#include <functional>

namespace frames {

class TLayerRectangle : public ui::Rectangle {
public:
    explicit TLayerRectangle(ui::Component* owner = nullptr) : ui::Rectangle(owner) {}
    ~TLayerRectangle() override {
        if (OnDestroying) OnDestroying();
    }

    // Called once when the rectangle is being freed, before its children go.
    std::function<void()> OnDestroying;
};

}  // namespace frames
