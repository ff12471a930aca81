#pragma once
// The screen that stands in for a screen the application does not carry yet: the
// logo and the line that the application is ready, with the screen's name under it.
// Its controller overrides no hook, so it never blocks navigation.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"

namespace ui {
class Text;
}

class TPlaceholderView : public TScreenFrame {
public:
    TPlaceholderView(ui::Component* owner, TViewEnum view);
    QString ClassName() const override { return QStringLiteral("TPlaceholderView"); }
    TViewControllerBaseImpl* Controller() override { return &m_controller; }

    ui::Text* lblReady = nullptr;
    ui::Text* lblScreen = nullptr;

private:
    TViewControllerBaseImpl m_controller;
};

// The factory that puts a placeholder for `view` on its tab.
TScreenFactory PlaceholderScreen(TViewEnum view);
