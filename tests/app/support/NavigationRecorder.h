#pragma once
// Screen controllers and a main-form controller that write every hook they run into
// one shared log ("Home.BeforeEnterView", "main.GotoView(Home)"), so a test can compare
// the whole order of a screen change with a table. A controller's answers to
// CanLeaveView and CanGoBackView, and a hook that throws, are set per controller.

#include "app/MainViewController.h"
#include "app/PresentationController.h"
#include "app/ViewControllerBase.h"
#include "platform/rtl/Exception.h"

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

}  // namespace apptest
