#pragma once
// Screen controllers and a main-form controller that write every hook they run into
// one shared log ("Home.BeforeEnterView", "main.GotoView(Home)"), so a test can compare
// the whole order of a screen change with a table. A controller's answers to
// CanLeaveView and CanGoBackView, and a hook that throws, are set per controller.
//
// NavigationRecorder listens in on a presentation controller that real screens use
// (the application's, in the screen tests): it stands between the presentation
// controller and its main view, hands every call on to that main view (the real main
// form still switches its tabs) and keeps what a test reads: the screens presented,
// the texts of the wait messages (BackWithWaitMessage, PresentViewWithWaitMessage),
// the resets of the control mover; the screens registered are read from the
// presentation controller itself.

#include "app/MainViewController.h"
#include "app/PresentationController.h"
#include "app/ViewControllerBase.h"
#include "platform/rtl/Exception.h"

#include <QList>
#include <QStringList>
#include <map>
#include <memory>

namespace apptest {

class RecordingController : public TViewControllerBaseImpl {
public:
    RecordingController(QString name, QStringList& log) : name(std::move(name)), log(log) {}

    void PrepareView() override { Note(QStringLiteral("PrepareView")); }
    void BeforeEnterView() override { Note(QStringLiteral("BeforeEnterView")); }
    void AfterEnterView() override { Note(QStringLiteral("AfterEnterView")); }
    void BeforeLeaveView() override { Note(QStringLiteral("BeforeLeaveView")); }
    void AfterLeaveView() override { Note(QStringLiteral("AfterLeaveView")); }
    bool CanLeaveView() override {
        Note(QStringLiteral("CanLeaveView"));
        return canLeave;
    }
    bool CanGoBackView() override {
        Note(QStringLiteral("CanGoBackView"));
        return canGoBack;
    }
    void BackFromModalView(void* data) override {
        Note(QStringLiteral("BackFromModalView"));
        modalData = data;
    }

    QString name;
    QStringList& log;
    bool canLeave = true;
    bool canGoBack = true;
    QString throwIn;  // the hook that raises, none when empty
    void* modalData = nullptr;

private:
    void Note(const QString& hook) {
        log << name + u'.' + hook;
        if (hook == throwIn) throw rtl::Exception(name + QStringLiteral(" failed in ") + hook);
    }
};

class RecordingMainView : public IMainViewController {
public:
    explicit RecordingMainView(QStringList& log) : log(log) {}
    void GotoView(TViewEnum view) override { log << QStringLiteral("main.GotoView(%1)").arg(ViewName(view)); }
    void ShowWaitMessage(const QString& text) override {
        log << QStringLiteral("main.ShowWaitMessage(%1)").arg(text);
        waitMessageShown = true;
    }
    void HideWaitMessage() override {
        log << QStringLiteral("main.HideWaitMessage");
        waitMessageShown = false;
    }
    void ResetControlMover() override { log << QStringLiteral("main.ResetControlMover"); }

    QStringList& log;
    bool waitMessageShown = false;
};

// A presentation controller with a recording controller registered for each screen
// asked for, and the recording main view.
class Navigation {
public:
    explicit Navigation(std::initializer_list<TViewEnum> views) : main(log) {
        presentation.SetControllerMain(&main);
        for (TViewEnum view : views) {
            controllers[view] = std::make_unique<RecordingController>(ViewName(view), log);
            presentation.RegisterViewController(view, controllers[view].get());
        }
    }
    RecordingController& operator[](TViewEnum view) { return *controllers.at(view); }
    // Presents the screens in turn and forgets what that logged.
    void Walk(std::initializer_list<TViewEnum> views) {
        for (TViewEnum view : views) presentation.PresentView(view);
        log.clear();
    }
    // The history as screen names, bottom first.
    QStringList History() const {
        QStringList names;
        for (TViewEnum view : presentation.History()) names << ViewName(view);
        return names;
    }

    QStringList log;
    RecordingMainView main;
    TPresentationController presentation;
    std::map<TViewEnum, std::unique_ptr<RecordingController>> controllers;
};

// Records the main-view calls of a presentation controller for its lifetime and hands
// each on to the main view the presentation controller had (none: only recorded).
class NavigationRecorder : public IMainViewController {
public:
    explicit NavigationRecorder(TPresentationController& presentation)
        : presentation(presentation), next(presentation.ControllerMain()) {
        presentation.SetControllerMain(this);
    }
    ~NavigationRecorder() override { presentation.SetControllerMain(next); }
    NavigationRecorder(const NavigationRecorder&) = delete;
    NavigationRecorder& operator=(const NavigationRecorder&) = delete;

    void GotoView(TViewEnum view) override {
        log << QStringLiteral("GotoView(%1)").arg(ViewName(view));
        presented << view;
        if (next) next->GotoView(view);
    }
    void ShowWaitMessage(const QString& text) override {
        log << QStringLiteral("ShowWaitMessage(%1)").arg(text);
        waitMessages << text;
        if (next) next->ShowWaitMessage(text);
    }
    void HideWaitMessage() override {
        log << QStringLiteral("HideWaitMessage");
        if (next) next->HideWaitMessage();
    }
    void ResetControlMover() override {
        log << QStringLiteral("ResetControlMover");
        ++controlMoverResets;
        if (next) next->ResetControlMover();
    }

    // The screens with a registered controller, by name, in number order.
    QStringList Registered() const {
        QStringList names;
        for (TViewEnum view : AllViews())
            if (presentation.IsRegistered(view)) names << ViewName(view);
        return names;
    }
    // The screens brought to the front, by name, in order.
    QStringList Presented() const {
        QStringList names;
        for (TViewEnum view : presented) names << ViewName(view);
        return names;
    }
    // Forgets what was recorded.
    void Clear() {
        log.clear();
        presented.clear();
        waitMessages.clear();
        controlMoverResets = 0;
    }

    TPresentationController& presentation;
    IMainViewController* next;
    // Every call, in order ("GotoView(Home)", "ShowWaitMessage(...)", "ResetControlMover").
    QStringList log;
    QList<TViewEnum> presented;
    QStringList waitMessages;
    int controlMoverResets = 0;
};

}  // namespace apptest
