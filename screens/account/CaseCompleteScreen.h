#pragma once
// The case-complete screen: asks the user to confirm that the current project file is
// done and ready for synchronisation, showing its client and address. Confirming marks
// the file as done in its state row (created when missing); the next synchronisation
// uploads it as done and removes it from the device.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"

#include <memory>

class TKelvaneButton;
class TKOApplication;
class TIBF_File;
class TToolHeaderSimple;
class TControllerPartToolHeaderSimple;
class TCaseComplete;
namespace ui {
class Memo;
class Rectangle;
class Text;
}  // namespace ui

class TControllerCaseComplete : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";

    TControllerCaseComplete(TKOApplication& application, TCaseComplete& view);
    ~TControllerCaseComplete() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;

    void MarkAsDone();
    void Cancel();
    // The details memo's lines for the file (empty without client info).
    static QStringList DetailLines(const TIBF_File* file);

    std::unique_ptr<TControllerPartToolHeaderSimple> cpToolHeaderSimple;

private:
    TKOApplication& application;
    TCaseComplete& view;
};

class TCaseComplete : public TScreenFrame {
public:
    TCaseComplete(ui::Component* owner, TKOApplication& application);
    ~TCaseComplete() override;
    QString ClassName() const override { return QStringLiteral("TCaseComplete"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerCaseComplete& CaseCompleteController() const { return *controller; }

    // The details memo's height: its lines' within these bounds.
    static constexpr float kMinDetailsHeight = 40;
    static constexpr float kMaxDetailsHeight = 220;
    // Fits the memo to its lines and moves what is below it up or down with it.
    void FitDetails();

    TToolHeaderSimple* ToolHeaderSimple1 = nullptr;
    ui::Rectangle* panel = nullptr;
    ui::Text* lblQuestion1 = nullptr;
    ui::Text* lblTitle = nullptr;
    ui::Memo* memDetails = nullptr;
    ui::Text* lblQuestion2 = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnConfirm = nullptr;
    ui::Text* lblIssuesHeading = nullptr;
    ui::Text* lblIssues = nullptr;
    ui::Text* lblBuildNumber = nullptr;

private:
    std::unique_ptr<TControllerCaseComplete> controller;
};

TScreenFactory CaseCompleteScreen(TKOApplication& application);
