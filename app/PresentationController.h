#pragma once
// The screen registry and the navigation between screens: the controller of each
// screen number, the screen in front, and the history stack of screen numbers that
// going back pops. Every screen change runs the controllers' hooks in a fixed order
// around the tab switch the main form's controller performs:
//   CanLeaveView (old) -> BeforeLeaveView (old) -> BeforeEnterView (new) -> GotoView
//   -> AfterLeaveView (old) -> AfterEnterView (new)
// The deferred switch shows the wait message first and spreads the same steps over
// two ticks of a 10 ms timer, so the message is painted before slow hooks run; an
// immediate switch meanwhile ends it without its remaining hooks and hides the message.
//
// A screen number without a registered controller raises "View not registered: N"
// before anything changes. Exceptions of a controller's hook pass to the caller; the
// later steps do not run and the screen in front stays as it was. Main thread only.

#include "app/ViewEnum.h"

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class TViewControllerBaseImpl;
class IMainViewController;
namespace ui {
class Timer;
}

class TPresentationController {
public:
    TPresentationController();
    ~TPresentationController();
    TPresentationController(const TPresentationController&) = delete;
    TPresentationController& operator=(const TPresentationController&) = delete;

    // The main form's controller (not owned); the application object hands it in.
    void SetControllerMain(IMainViewController* controller) { controllerMain = controller; }
    IMainViewController* ControllerMain() const { return controllerMain; }

    // Adds the screen's controller (not owned). A number registered twice raises
    // "Duplicates not allowed".
    void RegisterViewController(TViewEnum view, TViewControllerBaseImpl* controller);
    // Forgets the screen's controller (its frame goes); the screen in front becomes
    // None when it was that one.
    void UnregisterViewController(TViewEnum view);
    bool IsRegistered(TViewEnum view) const { return viewControllers.count(view) > 0; }
    // PrepareView on every registered controller, in screen-number order.
    void InitializeControllers();

    // Switches to the screen and on success pushes the screen that was in front.
    bool PresentView(TViewEnum view);
    // As PresentView, then pushes `insert` (when it has a value) so that going back
    // leads there first.
    bool PresentViewWithInsert(TViewEnum view, TNullableView insert);
    // Pops the top entry first when `removeTop`; switches without pushing.
    bool PresentViewWithRemoveCurrent(TViewEnum view, bool removeTop);
    // Starts a deferred switch forward; true when it was started.
    bool PresentViewWithWaitMessage(TViewEnum view, const QString& text);
    // Starts a deferred switch back to the top entry; false with one entry or none in
    // the history or when the current controller refuses to go back.
    bool BackWithWaitMessage(const QString& text);
    // Goes back to the top entry and pops it; false with one entry or none, or when
    // refused.
    bool Back();
    // A switch to `insert` that leaves the history as it was (a refused switch leaves
    // the pushed entry).
    bool BackViewWithInsert(TNullableView insert);
    // Pushes second then first, then goes back: the history's top is then second.
    bool BackViewWithTwoInserts(TNullableView first, TNullableView second);
    // Pushes third, second, first, then goes back.
    bool BackViewWithThreeInserts(TNullableView first, TNullableView second, TNullableView third);
    // Pops the top entry and goes back to the next; false with two entries or fewer.
    bool BackTwo();
    // Returns to the top entry, whose controller's BackFromModalView receives `data`
    // in place of its enter hooks; that controller's CanLeaveView decides. Raises
    // "Stack is empty" on an empty history.
    bool BackFromModalView(void* data);
    // The top history entry; raises "Stack is empty" on an empty history.
    TViewEnum GetPreviousView() const;
    TViewEnum GetCurrentView() const { return currentView; }
    TViewControllerBaseImpl* CurrentController() const { return currentController; }
    void ClearStack() { viewStack.clear(); }
    // Clears the history and presents Home.
    bool Home();
    void ResetControlMover();

    // The program ends: the screen in front stores what its leave stores (its
    // StoreOnQuit), with the dialogs quiet, and nothing is entered. A deferred switch still waiting ends here; once its first
    // tick has left the screen (which stored what it held), nothing more is stored.
    void StoreOnQuit();

    // The history from its bottom to its top.
    QList<TViewEnum> History() const { return QList<TViewEnum>(viewStack.begin(), viewStack.end()); }
    // A deferred switch waits for its ticks.
    bool IsSwitchPending() const;

private:
    TViewControllerBaseImpl* ControllerOf(TViewEnum view) const;
    bool SwitchTo(TViewEnum view);
    bool StartDeferredSwitch(TViewEnum view, bool goBack, const QString& text);
    void FirstTick();
    void SecondTick();
    void Push(const TNullableView& view) {
        if (view.HasValue()) viewStack.push_back(view.Value());
    }
    bool CanGoBack() const;

    std::map<TViewEnum, TViewControllerBaseImpl*> viewControllers;
    TViewControllerBaseImpl* currentController = nullptr;
    TViewEnum currentView = TViewEnum::None;
    std::vector<TViewEnum> viewStack;
    std::unique_ptr<ui::Timer> waitStepTimer;
    TViewControllerBaseImpl* waitStepNextController = nullptr;
    TViewEnum waitStepView = TViewEnum::None;
    TViewEnum waitStepLastView = TViewEnum::None;
    bool waitStepGoBack = false;
    // The deferred switch's first tick has run the leave of the screen in front.
    bool waitStepLeft = false;
    IMainViewController* controllerMain = nullptr;
};
