#pragma once
// Deferred focus for the body memo of the e-mail forms: a press on the memo asks for
// the focus and the virtual keyboard on the next turn of the main loop, after the
// press itself has been handled. One control at most is pending; whoever frees a
// control that may be pending cancels it first (CancelDeferredFocus). Main thread only.

#include <initializer_list>

namespace ui {
class Control;
}

namespace memofocus {

// Makes the control the pending one and queues the step that, when the control is
// still pending, the platform offers a virtual keyboard and it is not shown, focuses
// the control and shows the keyboard for it. Nothing for null.
void FocusControlDeferred(ui::Control* control);
// Cancels the pending focus, then takes the focus from the first of the controls that
// has it (null entries skipped).
void ClearControlFocus(std::initializer_list<ui::Control*> controls);
// Empties the pending reference when no control is given or the given one is pending.
void CancelDeferredFocus(ui::Control* control = nullptr);
// The pending control (tests).
ui::Control* PendingControl();

}  // namespace memofocus
