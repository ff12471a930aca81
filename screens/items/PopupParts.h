#pragma once
// What the item list's pop-up frames are built from: the top bar with the title and
// its buttons, a caption over a field, and the reading of numbers typed with "." as
// the decimal separator.

#include "platform/ui/Align.h"
#include "platform/ui/Graphics.h"

#include <QString>
#include <optional>

class TKelvaneButton;
namespace ui {
class Component;
class Control;
class Label;
class Layout;
class Rectangle;
}  // namespace ui

namespace itempopups {

constexpr float kBarHeight = 56;
constexpr ui::TAlphaColor kCancelColor = 0xFFCC0000;

// The top bar of a frame: a bold title on the left (a long one wraps to a second
// line); buttons added to it go right.
struct TopBar {
    ui::Layout* bar = nullptr;
    ui::Label* title = nullptr;
};
TopBar AddTopBar(ui::Component* owner, ui::Control* parent);
// A flat grey button of the top bar, right of those made before it.
TKelvaneButton* AddBarButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption,
                             float width = 72);
// A flat grey button placed at a position of its parent.
TKelvaneButton* AddPlacedButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption,
                                float x, float y, float width, float height = 40);
// A caption placed above where a field goes.
ui::Label* AddCaption(ui::Component* owner, ui::Control* parent, const QString& text, float x, float y,
                      float width = 300);
// The red message line under the top bar, hidden until a message is shown. With `top`
// it is placed at that height of a 690-point frame, otherwise only sized.
ui::Label* AddMessageLine(ui::Component* owner, ui::Control* parent, float height,
                          std::optional<float> top = std::nullopt);
// The editor panels that cover a frame (fill 0x80E0E0E0) with an inner panel of the
// given fill; both hidden until shown.
struct CoverPanel {
    ui::Rectangle* cover = nullptr;
    ui::Rectangle* panel = nullptr;
};
CoverPanel AddCoverPanel(ui::Component* owner, ui::Control* parent, const QString& name, float width, float height,
                         ui::TAlphaColor fill);

// The text as a number with "." as the decimal separator (surrounding blanks
// allowed); false for an empty text or one that is no number.
bool ReadNumber(const QString& text, double& value);

}  // namespace itempopups
