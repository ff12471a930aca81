/*
 * Lifts or scrolls a container until the focused control clears the on-screen keyboard, and undoes
 * that later. The form's shown event stores the keyboard's bounds, asks OnGetMoveControl for the
 * container, records it through Register and hands over to SlideControl, which scrolls a vertical
 * scroll box and lifts anything else. FSaveProps holds the state from before the first move, so
 * Register has to run before a control is moved. Reset, called by the hidden event or from
 * outside, walks that list backwards and empties it.
 */
#include "app/ControlMover.h"

#include "platform/log/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Form.h"
#include "platform/ui/Memo.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TabControl.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<double> g_formScaleFactor{1.0};

// The search starts at the parent, so a scroll box does not count as its own ancestor.
ui::VertScrollBox* ScrollBoxAncestor(const ui::Control* control) {
    for (ui::Control* p = control ? control->Parent() : nullptr; p; p = p->Parent())
        if (auto* box = dynamic_cast<ui::VertScrollBox*>(p)) return box;
    return nullptr;
}

ui::TabControl* TabControlAncestor(const ui::Control* control) {
    for (ui::Control* p = control ? control->Parent() : nullptr; p; p = p->Parent())
        if (auto* tabs = dynamic_cast<ui::TabControl*>(p)) return tabs;
    return nullptr;
}

// Reset must stop the same property that the slides animate, hence one shared name.
const QString kPositionY = QStringLiteral("Position.Y");

void SetTop(ui::Control& control, float y) { control.SetPosition({control.Position().x, y}); }

}  // namespace

double FormScaleFactor() { return g_formScaleFactor.load(); }
void SetFormScaleFactor(double factor) { g_formScaleFactor.store(factor); }

TControlMover::TControlMover(ui::Component* owner) : ui::Control(owner) {
    SetVisible(false);
    SetHitTest(false);
    if (auto* form = dynamic_cast<ui::Form*>(owner)) SetForm(form);
}

TControlMover::~TControlMover() { ReleaseForm(); }

void TControlMover::ReleaseForm() {
    if (!FForm) return;
    // The handlers set in SetForm capture this mover, so they have to leave the form before the
    // mover is destroyed.
    FForm->OnVirtualKeyboardShown = FFormVirtualKeyboardShownEvent;
    FForm->OnVirtualKeyboardHidden = FFormVirtualKeyboardHiddenEvent;
    FFormVirtualKeyboardShownEvent = nullptr;
    FFormVirtualKeyboardHiddenEvent = nullptr;
    FForm = nullptr;
}

void TControlMover::SetForm(ui::Form* form) {
    // Released first, even for the same form: otherwise the saved handler would be the mover's
    // own, and the hidden event would call itself without end.
    ReleaseForm();
    if (!form) return;
    FForm = form;
    FFormVirtualKeyboardShownEvent = form->OnVirtualKeyboardShown;
    FFormVirtualKeyboardHiddenEvent = form->OnVirtualKeyboardHidden;
    form->OnVirtualKeyboardShown = [this](rtl::TObject* sender, bool visible, const ui::RectF& bounds) {
        FormVirtualKeyboardShown(sender, visible, bounds);
    };
    form->OnVirtualKeyboardHidden = [this](rtl::TObject* sender, bool visible, const ui::RectF& bounds) {
        FormVirtualKeyboardHidden(sender, visible, bounds);
    };
}

// A control already listed keeps its first entry, so a later move cannot overwrite the place to
// return to. Null gets an entry as well, which makes the returned index valid in every case.
int TControlMover::Register(ui::Control* control, bool firstCall) {
    for (size_t i = 0; i < FSaveProps.size(); ++i)
        if (FSaveProps[i].Control == control) return int(i);
    TSaveProperties entry;
    entry.Control = control;
    entry.firstCall = firstCall;
    if (auto* box = dynamic_cast<ui::VertScrollBox*>(control)) entry.viewPortPosition = box->ViewportPosition();
    if (!firstCall && control) {
        entry.Align = control->Align();
        entry.Position = control->Position().y;
        control->SetAlign(ui::AlignLayout::None);
    }
    FSaveProps.push_back(entry);
    return int(FSaveProps.size()) - 1;
}

void TControlMover::FormVirtualKeyboardShown(rtl::TObject* sender, bool keyboardVisible, const ui::RectF& bounds) {
    LogMessage(ltInfo, QStringLiteral("TControlMover.FormVirtualKeyboardShown: start"));
    FVKVisible = true;
    // The form reports the keyboard in its own coordinates already: no orientation or
    // status bar to account for on this platform.
    FVKBounds = bounds;
    ui::Control* focused = FForm ? FForm->Focused() : nullptr;
    // A repeated event for the same focus must not lift the container a second time. Reset clears
    // LastFocusedControl, so the next showing counts as new.
    if (!focused || focused == LastFocusedControl) return;
    LastFocusedControl = focused;

    ui::Control* moveControl = nullptr;
    if (OnGetMoveControl) OnGetMoveControl(this, focused, moveControl);
    currentSavePropsIndex = Register(moveControl, true);
    TSaveProperties& entry = FSaveProps[size_t(currentSavePropsIndex)];
    // Position and alignment are read before the alignment goes to None; after that the original
    // layout could no longer be restored.
    if (entry.Control && entry.firstCall) {
        entry.Align = entry.Control->Align();
        entry.Position = entry.Control->Position().y;
        entry.Control->SetAlign(ui::AlignLayout::None);
        entry.firstCall = false;
        LogMessage(ltInfo, QStringLiteral("TControlMover.FormVirtualKeyboardShown: move"));
    }
    // SlideControl may register a tab control and so grow FSaveProps, which can invalidate the
    // reference entry: do not use it past this call.
    SlideControl();
    if (FFormVirtualKeyboardShownEvent) FFormVirtualKeyboardShownEvent(sender, keyboardVisible, bounds);
    if (OnKeyboardShown) OnKeyboardShown(this);
    LogMessage(ltInfo, QStringLiteral("TControlMover.FormVirtualKeyboardShown: end"));
}

void TControlMover::FormVirtualKeyboardHidden(rtl::TObject* sender, bool keyboardVisible, const ui::RectF& bounds) {
    LogMessage(ltInfo, QStringLiteral("TControlMover.FormVirtualKeyboardHidden: start"));
    // The controls are back in place and KeyboardVisible is false before the other handlers run.
    Reset(false);
    if (FFormVirtualKeyboardHiddenEvent) FFormVirtualKeyboardHiddenEvent(sender, keyboardVisible, bounds);
    if (OnKeyboardHidden) OnKeyboardHidden(this);
    LogMessage(ltInfo, QStringLiteral("TControlMover.FormVirtualKeyboardHidden: end"));
}

// How far to move up, never negative. With s = 1, a 30 high field at y 700, a form of 900 and a
// keyboard of 300, the lift is 700 + 30 + 2 - 600 + 30 = 162: the field's bottom goes from 730 to
// 568, 32 above the keyboard.
float TControlMover::LiftFor(ui::Control* focused) const {
    const float s = float(FormScaleFactor());
    float y = focused->LocalToAbsolute({0, 0}).y;
    float h = focused->Height();
    if (auto* memo = dynamic_cast<ui::Memo*>(focused)) {
        memo->SetHitTest(false);
        const ui::RectF caret = memo->CaretRect();
        // The caret's top counts from the start of the memo's content: a memo at 500, scrolled by
        // 200, with the caret at 300 gives y = 600.
        y += caret.top - memo->ViewportPosition().y;
        h = caret.Height() + 4;
    }
    const float visible = FForm ? FForm->Height() : 0;
    const float keyboard = FVKBounds.Height();
    float lift;
    if (const ui::VertScrollBox* box = ScrollBoxAncestor(focused))
        lift = y + h + 2 - (visible - keyboard / s) + 30 / s + box->ViewportPosition().y;
    else
        lift = y + h + 2 - (visible - keyboard) + 30 / s;
    return std::max(lift, 0.f);
}

void TControlMover::SlideScrollBox(ui::Control* control, ui::Control* focused) {
    auto* box = static_cast<ui::VertScrollBox*>(control);
    const float s = float(FormScaleFactor());
    ui::TabControl* tabs = TabControlAncestor(box);
    const float formHeight = FForm ? FForm->Height() : 0;
    const float visible = formHeight - FVKBounds.Height() / s + 30 / s - kScrollLimit;
    const float focusY = focused->LocalToScreen({0, 0}).y / s;
    const float tabRef = tabs ? tabs->LocalToScreen({0, tabs->Position().y}).y / s : 0;
    // Adding the current scroll makes this a place in the content, so the result below is an
    // absolute viewport position and not a step: a field seen at 650 after scrolling by 50 counts
    // as 700.
    const float contentY = focusY - tabRef + box->ViewportPosition().y;
    const float maxScroll = std::max(box->ContentBounds().Height() - box->Height(), 0.f);
    const float need = contentY - visible;
    float scroll = 0;
    float tabTarget = 0;
    // With a need of 220 and a maxScroll of 500 the box alone scrolls by 220. With a maxScroll of
    // 100 it goes to its end and the tab control is slid too.
    if (maxScroll < need) {
        scroll = maxScroll;
        tabTarget = tabs ? tabs->Position().y - (focusY - visible) : 0;
    } else {
        scroll = std::max(0.f, need);
    }
    if (tabs) {
        // Registered before the animation starts, so that Reset finds the tab control's original
        // position.
        Register(tabs, false);
        ui::AnimateFloat(*tabs, kPositionY, tabTarget, kSlideSeconds, ui::AnimationType::In, ui::Interpolation::Linear);
    }
    box->SetViewportPosition({box->ViewportPosition().x, scroll});
}

void TControlMover::SlideControl() {
    // Reset empties the list but leaves the index as it was; this check turns a stale index into
    // no move.
    if (!FVKVisible || FSaveProps.empty() || currentSavePropsIndex < 0 ||
        currentSavePropsIndex >= int(FSaveProps.size()))
        return;
    ui::Control* control = FSaveProps[size_t(currentSavePropsIndex)].Control;
    ui::Control* focused = FForm ? FForm->Focused() : nullptr;
    if (!control || !focused) return;
    if (dynamic_cast<ui::VertScrollBox*>(control)) {
        SlideScrollBox(control, focused);
        return;
    }
    const float lift = LiftFor(focused);
    const float from = control->Position().y;
    ui::AnimateFloat(*control, kPositionY, from - lift, kSlideSeconds, ui::AnimationType::In, ui::Interpolation::Linear);
}

void TControlMover::Reset(bool slide) {
    FVKVisible = false;
    LastFocusedControl = nullptr;
    // Backwards, so a tab control added by SlideScrollBox goes back before the scroll box it was
    // added for.
    for (auto it = FSaveProps.rbegin(); it != FSaveProps.rend(); ++it) {
        LogMessage(ltInfo, QStringLiteral("TControlMover.Reset: reset to ") + QString::number(double(it->Position)));
        ui::Control* control = it->Control;
        if (!control) continue;
        if (auto* box = dynamic_cast<ui::VertScrollBox*>(control)) {
            box->SetViewportPosition(it->viewPortPosition);
        } else if (slide) {
            ui::AnimateFloat(*control, kPositionY, it->Position, kSlideSeconds, ui::AnimationType::In,
                             ui::Interpolation::Linear);
        } else {
            // A slide still running would go on changing the position set on the next line.
            ui::StopPropertyAnimation(*control, kPositionY);
            SetTop(*control, it->Position);
        }
        control->SetAlign(it->Align);
    }
    FSaveProps.clear();
}
