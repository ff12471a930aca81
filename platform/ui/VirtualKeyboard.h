#pragma once
// The virtual keyboard service. A text control that takes the focus asks the service
// to show the keyboard for it (as a tablet does on its own) when the auto-show mode
// wants it, and to hide it when the focus leaves text controls. The platform reports
// the keyboard coming and going to the form (Form::VirtualKeyboardShown and
// VirtualKeyboardHidden), which raises the form's events.
//
// A desktop has no virtual keyboard: without an installed service there is none
// (VirtualKeyboard::Service() is null). SimulatedVirtualKeyboard stands in for a
// tablet's: it reports a keyboard of a given height at the bottom of the form.

#include "platform/ui/Geometry.h"

namespace ui {

class Control;
class Form;

enum class VKAutoShowMode { DefinedBySystem, Never, Always };

class IVirtualKeyboardService {
public:
    virtual ~IVirtualKeyboardService() = default;
    // Shows the keyboard for `control` (which has the focus); true when it is shown.
    virtual bool ShowVirtualKeyboard(Control* control) = 0;
    virtual bool HideVirtualKeyboard() = 0;
    virtual bool IsVisible() const = 0;
    // Whether text controls bring the keyboard up in mode DefinedBySystem.
    virtual bool ShowsBySystem() const = 0;
};

class SimulatedVirtualKeyboard : public IVirtualKeyboardService {
public:
    explicit SimulatedVirtualKeyboard(float height = 264) : m_height(height) {}
    bool ShowVirtualKeyboard(Control* control) override;
    bool HideVirtualKeyboard() override;
    bool IsVisible() const override { return m_form != nullptr; }
    bool ShowsBySystem() const override { return true; }
    // The control the keyboard was last shown for.
    Control* Target() const { return m_target; }

private:
    float m_height;
    Form* m_form = nullptr;
    Control* m_target = nullptr;
};

namespace VirtualKeyboard {
IVirtualKeyboardService* Service();
void SetService(IVirtualKeyboardService* service);
VKAutoShowMode AutoShowMode();
void SetAutoShowMode(VKAutoShowMode mode);
// A text control took the focus: shows the keyboard when the mode and the service want it.
void ControlEntered(Control* control);
// A text control lost the focus to `next` (null: to nothing): hides the keyboard
// unless the focus moved to another text control.
void ControlExited(Control* next);
// The control takes text from the keyboard (edits, memos).
bool IsTextInput(const Control* control);
}  // namespace VirtualKeyboard

class VirtualKeyboardScope {
public:
    explicit VirtualKeyboardScope(IVirtualKeyboardService& service);
    ~VirtualKeyboardScope();
    VirtualKeyboardScope(const VirtualKeyboardScope&) = delete;
    VirtualKeyboardScope& operator=(const VirtualKeyboardScope&) = delete;

private:
    IVirtualKeyboardService* m_previous;
};

}  // namespace ui
