#pragma once
// The simple tool header of the account screens: a bar across the top of a screen
// with the application's name on the left and the signed-in user's name on the right
// (lblUserName), and its controller, which fills the user name from the settings row.

#include "platform/ui/Shapes.h"

namespace ui {
class Text;
}

class TToolHeaderSimple : public ui::Rectangle {
public:
    static constexpr float kHeight = 32;
    explicit TToolHeaderSimple(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TToolHeaderSimple"); }

    ui::Text* lblTitle = nullptr;
    ui::Text* lblUserName = nullptr;
};

class TControllerPartToolHeaderSimple {
public:
    explicit TControllerPartToolHeaderSimple(TToolHeaderSimple& view) : view(view) {}
    // The user label := the settings row's user name (empty without a row).
    void Initialize();
    void SetUserName(const QString& name);
    QString UserName() const;

private:
    TToolHeaderSimple& view;
};
