/*
 * Passes focus changes of text controls to the one installed service, kept with the auto-show mode
 * in file-wide variables. Entering a control asks for the keyboard if the mode allows; leaving
 * asks to hide it unless the next control takes text too. The simulated service reports to the
 * control's root form.
 */
#include "platform/ui/VirtualKeyboard.h"

#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Memo.h"

namespace ui {
namespace {

IVirtualKeyboardService* g_service = nullptr;
VKAutoShowMode g_mode = VKAutoShowMode::DefinedBySystem;

}  // namespace

bool SimulatedVirtualKeyboard::ShowVirtualKeyboard(Control* control) {
    Form* form = control ? control->RootForm() : nullptr;
    if (!form) return false;
    m_target = control;
    // Same form: only the target changes, and the form is not told again.
    if (m_form == form) return true;
    if (m_form) HideVirtualKeyboard();
    m_form = form;
    // A form 800 high with a 264 keyboard gets a strip from 536 to 800.
    form->VirtualKeyboardShown({0, form->Height() - m_height, form->Width(), form->Height()});
    return true;
}

bool SimulatedVirtualKeyboard::HideVirtualKeyboard() {
    Form* form = m_form;
    if (!form) return false;
    // Cleared before the form is told, so IsVisible is already false during that call and a nested
    // hide returns false.
    m_form = nullptr;
    form->VirtualKeyboardHidden();
    return true;
}

IVirtualKeyboardService* VirtualKeyboard::Service() { return g_service; }
void VirtualKeyboard::SetService(IVirtualKeyboardService* service) { g_service = service; }
VKAutoShowMode VirtualKeyboard::AutoShowMode() { return g_mode; }
void VirtualKeyboard::SetAutoShowMode(VKAutoShowMode mode) { g_mode = mode; }

bool VirtualKeyboard::IsTextInput(const Control* control) {
    return dynamic_cast<const Edit*>(control) || dynamic_cast<const Memo*>(control);
}

void VirtualKeyboard::ControlEntered(Control* control) {
    IVirtualKeyboardService* service = g_service;
    if (!service || g_mode == VKAutoShowMode::Never) return;
    if (g_mode == VKAutoShowMode::DefinedBySystem && !service->ShowsBySystem()) return;
    service->ShowVirtualKeyboard(control);
}

void VirtualKeyboard::ControlExited(Control* next) {
    IVirtualKeyboardService* service = g_service;
    if (!service || !service->IsVisible() || IsTextInput(next)) return;
    service->HideVirtualKeyboard();
}

// Nested scopes must end in reverse order, or an older service is put back.
VirtualKeyboardScope::VirtualKeyboardScope(IVirtualKeyboardService& service) : m_previous(g_service) { g_service = &service; }
VirtualKeyboardScope::~VirtualKeyboardScope() { g_service = m_previous; }

}  // namespace ui
