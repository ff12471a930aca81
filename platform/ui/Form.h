#pragma once
// The root of a control tree: a form of 768 by 1024 logical points by default with a
// caption and a background fill. It holds the focus, the pressed and the hovered
// control, and dispatches input given in its own coordinates: a press goes to the
// control ObjectAtPoint finds (which takes the focus when it can), moves to the
// pressed control while it captures the pointer and otherwise to the control under
// it, the release to the pressed control, and a click follows when the release lands
// on the pressed control; wheel turns go to the control under the pointer and then up
// its parents until one handles them; keys go to the focused control and then, unless
// it consumed them, to the form's own handlers. A control focused by a press shows
// no focus ring until a key comes (Control::FocusRingShown). While a control is pressed, an
// ancestor may take a drag over (InterceptDrag): the pressed control's press is
// cancelled and the ancestor receives the press, the moves and the release. An
// ancestor may take a press over as well (a scroll box whose content glides).
//
// The platform (or a test) reports the virtual keyboard; the form keeps its state and
// raises OnVirtualKeyboardShown and OnVirtualKeyboardHidden with the keyboard's
// rectangle in form coordinates.

#include "platform/ui/Control.h"
#include "platform/ui/Graphics.h"

#include <functional>

namespace ui {

class StyleBook;

class Form : public Control {
public:
    static constexpr float DefaultWidth = 768;
    static constexpr float DefaultHeight = 1024;

    explicit Form(Component* owner = nullptr);
    ~Form() override;
    QString ClassName() const override { return QStringLiteral("TForm"); }

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    TAlphaColor Fill() const { return m_fill; }
    void SetFill(TAlphaColor color);
    // The style the form's controls take their looks from; null: the application's.
    ui::StyleBook* StyleBook() const { return m_styleBook; }
    void SetStyleBook(ui::StyleBook* book) { m_styleBook = book; }

    Control* Focused() const { return m_focused; }
    // The focused control took the focus by a press of the pointer, and no key came
    // since (Control::FocusRingShown).
    bool FocusedByPointer() const { return m_focused && m_focusedByPointer; }
    Control* PressedControl() const { return m_pressedControl; }
    Control* Hovered() const { return m_hovered; }

    // --- input in form coordinates (the host and the tests call these)
    void DispatchMouseDown(MouseButton button, ShiftState shift, float x, float y);
    void DispatchMouseMove(ShiftState shift, float x, float y);
    void DispatchMouseUp(MouseButton button, ShiftState shift, float x, float y);
    void DispatchMouseWheel(ShiftState shift, int wheelDelta, float x, float y);
    // The pointer left the window.
    void DispatchMouseLeave();
    void DispatchKeyDown(int& key, QChar& keyChar, ShiftState shift);
    void DispatchKeyUp(int& key, QChar& keyChar, ShiftState shift);

    // The virtual keyboard came up over `bounds` (form coordinates), or went away.
    void VirtualKeyboardShown(const RectF& bounds);
    void VirtualKeyboardHidden();
    bool VirtualKeyboardVisible() const { return m_keyboardVisible; }
    RectF VirtualKeyboardBounds() const { return m_keyboardBounds; }

    // Fires OnShow; the host calls it when the window is first shown.
    void Show();
    // Fires OnClose.
    void Close();

    // Paints the background and the tree, the form's origin at the canvas origin.
    void PaintTo(Canvas& canvas);
    // The host's hook for repaint requests (form coordinates).
    std::function<void(const RectF&)> InvalidateHandler;
    void InvalidateRect(const RectF& rect);
    // Counts the repaints the tree asked for (with or without a host): what the form
    // draws can have changed only when it moved on.
    quint64 ChangeCount() const { return m_changes; }
    // Where the form's origin lies on the screen (the host keeps it up to date).
    PointF ScreenOrigin() const { return m_screenOrigin; }
    void SetScreenOrigin(PointF p) { m_screenOrigin = p; }

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
    using TVirtualKeyboardEvent = std::function<void(rtl::TObject* sender, bool keyboardVisible, const RectF& bounds)>;
    TVirtualKeyboardEvent OnVirtualKeyboardShown;
    TVirtualKeyboardEvent OnVirtualKeyboardHidden;

private:
    friend class Control;
    void SetFocused(Control* control);
    // `control` leaves the tree: forget every link into its subtree.
    void Forget(Control* control);
    void SetHovered(Control* control);

    QString m_caption;
    TAlphaColor m_fill = Colors::White;
    ui::StyleBook* m_styleBook = nullptr;
    Control* m_focused = nullptr;
    bool m_focusedByPointer = false;
    Control* m_pressedControl = nullptr;
    Control* m_hovered = nullptr;
    PointF m_lastPointer;
    PointF m_downPoint;
    MouseButton m_downButton = MouseButton::Left;
    RectF m_keyboardBounds;
    bool m_keyboardVisible = false;
    PointF m_screenOrigin;
    bool m_shown = false;
    quint64 m_changes = 0;
};

}  // namespace ui
