#pragma once
// The screens the main form hosts. A screen is a frame laid on its screen's tab with
// the controller that the presentation controller drives; the registry names, per
// screen number, how to make it. The program registers the screens it carries before
// the main form is created; the main form makes each registered screen on its tab and
// registers the screen's controller under the screen's number. A screen number with
// no entry has an empty tab and no controller ("View not registered" when presented).

#include "app/ViewEnum.h"
#include "platform/ui/Shapes.h"

#include <functional>
#include <map>

class TViewControllerBaseImpl;

// A screen's frame: it fills its tab and owns its controller.
class TScreenFrame : public ui::Layout {
public:
    explicit TScreenFrame(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFrame"); }
    virtual TViewControllerBaseImpl* Controller() = 0;
    // The program ends (the main form has begun to close): the screen cancels the work
    // it started and waits for it, and starts none from now on.
    virtual void ProgramClosing() {}
};

// Makes the frame of a screen with `tab` as its owner and parent.
using TScreenFactory = std::function<TScreenFrame*(ui::Control* tab)>;

// The factory of a frame made as Frame(tab, application) and laid on its tab.
template <class Frame, class Application>
TScreenFactory FrameFactory(Application& application) {
    return [&application](ui::Control* tab) -> TScreenFrame* {
        auto* frame = new Frame(tab, application);
        frame->SetParent(tab);
        return frame;
    };
}

class TScreenRegistry {
public:
    // Adds or replaces the screen's factory.
    void Register(TViewEnum view, TScreenFactory factory);
    // The factory of the screen, or null.
    const TScreenFactory* Find(TViewEnum view) const;
    bool Has(TViewEnum view) const { return Find(view) != nullptr; }

private:
    std::map<TViewEnum, TScreenFactory> m_factories;
};
