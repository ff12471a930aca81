#pragma once
// The layer an open pop-up puts over its host: what the program's end needs of every
// pop-up, whatever screen opened it.

namespace ui {

class Control;

class PopupOverlay {
public:
    virtual ~PopupOverlay() = default;
    // Closes the pop-up as its Cancel does: nothing it holds unconfirmed is kept.
    virtual void CancelPopup() = 0;
    // False once the pop-up has gone from its layer.
    virtual bool HoldsPopup() const = 0;
};

// Cancels every pop-up open under `root` as its Cancel does, the topmost first (a pop-up
// over another before that one), each once; a pop-up that a close handler opens meanwhile
// is cancelled too. For the program's end, when no one answers them.
void CancelPopupsUnder(Control* root);

}  // namespace ui
