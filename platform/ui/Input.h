#pragma once
// Pointer and key input as the controls receive it: buttons, the shift state (with
// the touch and horizontal-wheel flags), the virtual key codes, and the event types.

#include "platform/rtl/Object.h"

#include <QChar>
#include <functional>

namespace ui {

class Canvas;
struct RectF;

enum class MouseButton { Left, Right, Middle };

enum ShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
    ssTouch = 128,
    ssPen = 256,
    ssCommand = 512,
    ssHorizontal = 1024,
};
using ShiftState = unsigned;

// Virtual key codes.
namespace vk {
constexpr int Back = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Prior = 33;  // page up
constexpr int Next = 34;   // page down
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Delete = 46;
// Letters and digits use their upper-case ASCII codes.
constexpr int HardwareBack = 137;
}  // namespace vk

// A wheel notch.
constexpr int WheelDeltaPerNotch = 120;

using TMouseEvent = std::function<void(rtl::TObject* sender, MouseButton button, ShiftState shift, float x, float y)>;
using TMouseMoveEvent = std::function<void(rtl::TObject* sender, ShiftState shift, float x, float y)>;
using TMouseWheelEvent = std::function<void(rtl::TObject* sender, ShiftState shift, int wheelDelta, bool& handled)>;
// The handler may clear the key and the character (set them to 0) to consume them.
using TKeyEvent = std::function<void(rtl::TObject* sender, int& key, QChar& keyChar, ShiftState shift)>;
using TPaintEvent = std::function<void(rtl::TObject* sender, Canvas& canvas, const RectF& rect)>;

}  // namespace ui
