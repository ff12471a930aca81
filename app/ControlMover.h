#pragma once
// The control mover keeps the field with the input focus visible when the on-screen
// keyboard comes up: it moves a container up (or scrolls a vertical scroll box) just
// enough to bring the focused control above the keyboard, with a gap of 2 + 30 / s
// points (s: the form scale factor), remembers where the moved controls were, and puts
// them back when the keyboard hides or the navigation asks for it. Which control moves
// for a focused control is the OnGetMoveControl handler's answer; without a handler
// nothing moves. A memo's caret line, not the whole memo, is brought into view.
//
// Created with a form as its owner, it takes over the form's keyboard-shown and
// keyboard-hidden events and calls the handlers it found there after its own work.
// Main thread only.

#include "platform/ui/Align.h"
#include "platform/ui/Control.h"

#include <functional>
#include <vector>

namespace ui {
class Form;
}

// The process-wide form scale factor: 1, or one divided by the screen scale on small
// screens (the main form sets it on every resize).
double FormScaleFactor();
void SetFormScaleFactor(double factor);

// One remembered control.
struct TSaveProperties {
    ui::Control* Control = nullptr;
    ui::AlignLayout Align = ui::AlignLayout::None;
    float Position = 0;  // vertical position before the first move
    bool firstCall = true;
    ui::PointF viewPortPosition;  // a vertical scroll box's viewport when registered
};

using TGetMoveControlEvent = std::function<void(rtl::TObject* sender, ui::Control* focusedControl, ui::Control*& moveControl)>;

class TControlMover : public ui::Control {
public:
    // Seconds the moves and the sliding reset take.
    static constexpr float kSlideSeconds = 0.1f;
    // The largest lift of a scroll box's tab ancestor beyond the keyboard's top.
    static constexpr float kScrollLimit = 150;

    explicit TControlMover(ui::Component* owner = nullptr);
    ~TControlMover() override;
    QString ClassName() const override { return QStringLiteral("TControlMover"); }

    ui::Form* Form() const { return FForm; }
    // Takes the form's keyboard events over (giving back those of a form held before).
    void SetForm(ui::Form* form);
    bool KeyboardVisible() const { return FVKVisible; }
    ui::RectF KeyboardBounds() const { return FVKBounds; }
    const std::vector<TSaveProperties>& SaveProps() const { return FSaveProps; }

    // Moves the current entry's control for the focused control.
    void SlideControl();
    // Puts every remembered control back (sliding or at once) and forgets them.
    void Reset(bool slide);

    TGetMoveControlEvent OnGetMoveControl;
    ui::TNotifyEvent OnKeyboardShown;
    ui::TNotifyEvent OnKeyboardHidden;

private:
    void FormVirtualKeyboardShown(rtl::TObject* sender, bool keyboardVisible, const ui::RectF& bounds);
    void FormVirtualKeyboardHidden(rtl::TObject* sender, bool keyboardVisible, const ui::RectF& bounds);
    int Register(ui::Control* control, bool firstCall);
    float LiftFor(ui::Control* focused) const;
    void SlideScrollBox(ui::Control* box, ui::Control* focused);
    void ReleaseForm();

    ui::Form* FForm = nullptr;
    std::vector<TSaveProperties> FSaveProps;
    int currentSavePropsIndex = -1;
    ui::RectF FVKBounds;
    bool FVKVisible = false;
    std::function<void(rtl::TObject*, bool, const ui::RectF&)> FFormVirtualKeyboardShownEvent;
    std::function<void(rtl::TObject*, bool, const ui::RectF&)> FFormVirtualKeyboardHiddenEvent;
    ui::Control* LastFocusedControl = nullptr;
};
