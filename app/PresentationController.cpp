/*
 * Moves between screens by running the controllers' hooks around the tab switch and keeping the
 * history in step. The immediate moves share SwitchTo, which knows nothing of the history: its
 * callers push or pop around it. BackFromModalView runs a sequence of its own. The deferred moves
 * go from StartDeferredSwitch through FirstTick to SecondTick, and the waitStep fields carry the
 * target and direction between them. The single timer doubles as the sign that such a move is
 * pending.
 */
#include "app/PresentationController.h"

#include "app/MainViewController.h"
#include "app/UnhandledException.h"
#include "app/ViewControllerBase.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Timer.h"

namespace {

// In milliseconds, and waited twice: once before the old screen is left and once more before the
// new one is entered.
constexpr int kWaitStepMs = 10;

}  // namespace

TPresentationController::TPresentationController() : waitStepTimer(std::make_unique<ui::Timer>()) {
    waitStepTimer->SetEnabled(false);
    waitStepTimer->SetInterval(kWaitStepMs);
}

// Defined here, where ui::Timer is a complete type, as the unique_ptr needs for deleting it; the
// header only declares the class.
TPresentationController::~TPresentationController() = default;

void TPresentationController::RegisterViewController(TViewEnum view, TViewControllerBaseImpl* controller) {
    // Checked by hand because emplace would silently keep the first controller.
    if (viewControllers.count(view)) throw rtl::EListError(QStringLiteral("Duplicates not allowed"));
    viewControllers.emplace(view, controller);
}

void TPresentationController::UnregisterViewController(TViewEnum view) {
    auto it = viewControllers.find(view);
    if (it == viewControllers.end()) return;
    if (currentController == it->second) {
        currentController = nullptr;
        currentView = TViewEnum::None;
    }
    // A deferred switch to this screen is dropped too, or its second tick would call a controller
    // that is gone.
    if (waitStepNextController == it->second) {
        waitStepTimer->SetEnabled(false);
        waitStepNextController = nullptr;
    }
    viewControllers.erase(it);
}

void TPresentationController::InitializeControllers() {
    // The loop walks the map itself, so a PrepareView must not unregister its own screen.
    for (const auto& [view, controller] : viewControllers) controller->PrepareView();
}

TViewControllerBaseImpl* TPresentationController::ControllerOf(TViewEnum view) const {
    auto it = viewControllers.find(view);
    if (it == viewControllers.end())
        throw rtl::Exception(QStringLiteral("View not registered: ") + QString::number(int(view)));
    return it->second;
}

bool TPresentationController::SwitchTo(TViewEnum view) {
    // A pending deferred switch ends here; its wait message goes with it, since no
    // later tick would take it away.
    if (waitStepTimer->Enabled()) {
        waitStepTimer->SetEnabled(false);
        if (controllerMain) controllerMain->HideWaitMessage();
    }
    TViewControllerBaseImpl* next = ControllerOf(view);
    TViewControllerBaseImpl* current = currentController;
    if (current && !current->CanLeaveView()) return false;
    if (current) current->BeforeLeaveView();
    next->BeforeEnterView();
    if (controllerMain) controllerMain->GotoView(view);
    if (current) current->AfterLeaveView();
    next->AfterEnterView();
    // Set only after the last hook, so during all of the hooks GetCurrentView and
    // CurrentController still name the screen being left. A hook that throws leaves both as they
    // were.
    currentController = next;
    currentView = view;
    return true;
}

bool TPresentationController::CanGoBack() const { return !currentController || currentController->CanGoBackView(); }

bool TPresentationController::PresentView(TViewEnum view) {
    // Read first, since SwitchTo overwrites currentView. The first screen presented pushes None:
    // Home and then a screen A give [None, Home]. That bottom entry is why Back refuses at one
    // entry.
    const TViewEnum previous = currentView;
    if (!SwitchTo(view)) return false;
    viewStack.push_back(previous);
    return true;
}

bool TPresentationController::PresentViewWithInsert(TViewEnum view, TNullableView insert) {
    if (!PresentView(view)) return false;
    Push(insert);
    return true;
}

bool TPresentationController::PresentViewWithRemoveCurrent(TViewEnum view, bool removeTop) {
    if (removeTop && !viewStack.empty()) viewStack.pop_back();
    return SwitchTo(view);
}

bool TPresentationController::Back() {
    if (viewStack.size() <= 1 || !CanGoBack()) return false;
    if (!SwitchTo(viewStack.back())) return false;
    viewStack.pop_back();
    return true;
}

bool TPresentationController::BackViewWithInsert(TNullableView insert) {
    if (viewStack.size() <= 1 || !CanGoBack()) return false;
    Push(insert);
    if (!SwitchTo(viewStack.back())) return false;
    viewStack.pop_back();
    return true;
}

// With [None, Home], first A and second B, the pushes give [None, Home, B, A]. The switch goes to
// A and the pop leaves [None, Home, B], so the next Back leads to B. An insert without a value is
// skipped.
bool TPresentationController::BackViewWithTwoInserts(TNullableView first, TNullableView second) {
    if (viewStack.size() <= 1 || !CanGoBack()) return false;
    Push(second);
    Push(first);
    if (!SwitchTo(viewStack.back())) return false;
    viewStack.pop_back();
    return true;
}

bool TPresentationController::BackViewWithThreeInserts(TNullableView first, TNullableView second,
                                                       TNullableView third) {
    if (viewStack.size() <= 1 || !CanGoBack()) return false;
    Push(third);
    Push(second);
    Push(first);
    if (!SwitchTo(viewStack.back())) return false;
    viewStack.pop_back();
    return true;
}

bool TPresentationController::BackTwo() {
    // Three entries are needed: from [None, Home, A] the first pop drops A, the switch goes to
    // Home and [None] remains.
    if (viewStack.size() <= 2 || !CanGoBack()) return false;
    viewStack.pop_back();
    if (!SwitchTo(viewStack.back())) return false;
    viewStack.pop_back();
    return true;
}

bool TPresentationController::BackFromModalView(void* data) {
    const TViewEnum target = GetPreviousView();
    TViewControllerBaseImpl* next = ControllerOf(target);
    if (!next->CanLeaveView()) return false;
    TViewControllerBaseImpl* current = currentController;
    if (current) current->BeforeLeaveView();
    if (controllerMain) controllerMain->GotoView(target);
    if (current) current->AfterLeaveView();
    // Popped before the hook, so GetPreviousView inside BackFromModalView already gives the entry
    // below the target.
    viewStack.pop_back();
    next->BackFromModalView(data);
    currentController = next;
    currentView = target;
    return true;
}

TViewEnum TPresentationController::GetPreviousView() const {
    if (viewStack.empty()) throw rtl::EListError(QStringLiteral("Stack is empty"));
    return viewStack.back();
}

bool TPresentationController::Home() {
    ClearStack();
    // The screen just left becomes the only entry, so Back is refused from here.
    return PresentView(TViewEnum::Home);
}

void TPresentationController::ResetControlMover() {
    if (controllerMain) controllerMain->ResetControlMover();
}

// ---- the deferred switch ---------------------------------------------------------

bool TPresentationController::PresentViewWithWaitMessage(TViewEnum view, const QString& text) {
    // Kept for SecondTick, which pushes it once the new screen has been entered.
    waitStepLastView = currentView;
    return StartDeferredSwitch(view, false, text);
}

bool TPresentationController::BackWithWaitMessage(const QString& text) {
    if (viewStack.size() <= 1 || !CanGoBack()) return false;
    // The top entry is only read here; SecondTick pops it, so a switch that ends early leaves the
    // history whole.
    return StartDeferredSwitch(viewStack.back(), true, text);
}

bool TPresentationController::StartDeferredSwitch(TViewEnum view, bool goBack, const QString& text) {
    TViewControllerBaseImpl* next = ControllerOf(view);
    // Asked once, before the message appears; the ticks don't ask again.
    if (currentController && !currentController->CanLeaveView()) return false;
    waitStepTimer->SetEnabled(false);
    waitStepView = view;
    waitStepGoBack = goBack;
    waitStepNextController = next;
    waitStepLeft = false;
    if (controllerMain) controllerMain->ShowWaitMessage(text);
    waitStepTimer->OnTimer = [this](rtl::TObject*) { FirstTick(); };
    waitStepTimer->SetEnabled(true);
    return true;
}

bool TPresentationController::IsSwitchPending() const { return waitStepTimer->Enabled(); }

void TPresentationController::StoreOnQuit() {
    if (waitStepTimer->Enabled()) {
        waitStepTimer->SetEnabled(false);
        // waitStepLeft stays true after a finished switch, so it counts only while the timer is
        // running.
        if (waitStepLeft) return;
    }
    const ui::QuietDialogsScope quiet;
    if (currentController) currentController->StoreOnQuit();
}

// The ticks run from the main loop: what a hook throws is reported there, and the
// switch stops where it failed.
void TPresentationController::FirstTick() {
    // Stopped before the hook runs, so each tick fires once even if the hook is slow or throws.
    waitStepTimer->SetEnabled(false);
    const bool done = RunReportingExceptions(QStringLiteral("TPresentationController (before leaving a screen)"), [this] {
        if (currentController) currentController->BeforeLeaveView();
    });
    if (!done) {
        // The switch ends here; the wait message would otherwise cover the screen for good.
        if (controllerMain) controllerMain->HideWaitMessage();
        return;
    }
    waitStepLeft = true;
    waitStepTimer->OnTimer = [this](rtl::TObject*) { SecondTick(); };
    waitStepTimer->SetEnabled(true);
}

void TPresentationController::SecondTick() {
    waitStepTimer->SetEnabled(false);
    TViewControllerBaseImpl* next = waitStepNextController;
    if (!next) return;
    const bool done = RunReportingExceptions(QStringLiteral("TPresentationController (entering a screen)"), [&] {
        next->BeforeEnterView();
        if (controllerMain) controllerMain->GotoView(waitStepView);
        if (currentController) currentController->AfterLeaveView();
        next->AfterEnterView();
        if (controllerMain) controllerMain->HideWaitMessage();
        // The state and the history change last; a throw in any step above skips them, and the
        // message is then hidden after the lambda.
        currentController = next;
        currentView = waitStepView;
        if (waitStepGoBack) {
            // The history may have been cleared while the switch was waiting.
            if (!viewStack.empty()) viewStack.pop_back();
        } else {
            viewStack.push_back(waitStepLastView);
        }
    });
    if (!done && controllerMain) controllerMain->HideWaitMessage();
}
