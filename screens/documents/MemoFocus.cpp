/*
 * Carries a focus request from a press to a queued step through one shared pointer; cancelling
 * empties that pointer, so the queued step itself need not be withdrawn.
 */
#include "screens/documents/MemoFocus.h"

#include "platform/rtl/MainThread.h"
#include "platform/ui/Control.h"
#include "platform/ui/VirtualKeyboard.h"

namespace memofocus {

namespace {
ui::Control* pendingFocus = nullptr;
}  // namespace

void FocusControlDeferred(ui::Control* control) {
    if (!control) return;
    pendingFocus = control;
    rtl::MainThread::ForceQueue([] {
        // The pointer is emptied before use: with two requests queued in one turn, the first step
        // serves the later control and the second finds null.
        ui::Control* target = pendingFocus;
        pendingFocus = nullptr;
        if (!target) return;
        ui::IVirtualKeyboardService* keyboard = ui::VirtualKeyboard::Service();
        if (!keyboard || keyboard->IsVisible()) return;
        target->ResetFocus();
        target->SetFocus();
        keyboard->ShowVirtualKeyboard(target);
    });
}

void ClearControlFocus(std::initializer_list<ui::Control*> controls) {
    CancelDeferredFocus();
    for (ui::Control* control : controls) {
        if (control && control->IsFocused()) {
            control->ResetFocus();
            return;
        }
    }
}

void CancelDeferredFocus(ui::Control* control) {
    if (!control || control == pendingFocus) pendingFocus = nullptr;
}

ui::Control* PendingControl() { return pendingFocus; }

}  // namespace memofocus
