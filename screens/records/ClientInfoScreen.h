#pragma once
// The client and project info (screen ClientInfo): in client mode the open file's
// client record, in project mode its project record (created empty when missing),
// with the record's notes (the notes panel of the mode) above the record's generated
// editors. The application object's useProjectInfo, set by whoever presents the
// screen, chooses the mode at entry. The editors write into the record as the user
// edits; the notes go into the record when the screen is left, and the file is saved
// then. A client left without a company is named "Unnamed Client". On a file marked
// done the editors are disabled; the notes stay usable.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "casefile/FileChangeMark.h"

#include <memory>

class TBOBaseObject;
class TClientInfo;
class TDefaultViewController;
class TIBF_ClientInfo;
class TIBF_ProjectInfo;
class TKOApplication;
class TNavigationHeader;
class TNotesPanel;
class TNotesPanelController;
namespace ui {
class Layout;
class VertScrollBox;
}  // namespace ui

class TControllerClientInfo : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kUnnamedClient = "Unnamed Client";

    TControllerClientInfo(TKOApplication& application, TClientInfo& view);
    ~TControllerClientInfo() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    bool CanLeaveView() override { return true; }
    // The unnamed client's company, the record's close hook, the notes and the saved
    // notes, then the save.
    bool StoreLeave(bool quitting) override;

    // The record of the mode (null without a current file).
    TBOBaseObject* Record() const;
    bool ProjectMode() const { return projectMode; }

    TIBF_ClientInfo* clientInfo = nullptr;
    TIBF_ProjectInfo* projectInfo = nullptr;
    std::unique_ptr<TDefaultViewController> generatedViewController;
    std::unique_ptr<TNotesPanelController> notesPanel;

private:
    TKOApplication& application;
    TClientInfo& view;
    // The mode read at entry; it holds until the screen is left.
    bool projectMode = false;
    // How the file stood at entry: leaving marks it for upload only when it changed.
    TFileChangeMark visitMark;
};

class TClientInfo : public TScreenFrame {
public:
    TClientInfo(ui::Component* owner, TKOApplication& application);
    ~TClientInfo() override;
    QString ClassName() const override { return QStringLiteral("TClientInfo"); }
    TViewControllerBaseImpl* Controller() override;
    TControllerClientInfo& ClientController() const { return *controller; }

    TNavigationHeader* NavigationHeader1 = nullptr;
    TNotesPanel* Layout4 = nullptr;
    ui::VertScrollBox* VertScrollBox1 = nullptr;
    ui::Layout* layGeneratedContent = nullptr;

private:
    std::unique_ptr<TControllerClientInfo> controller;
};

TScreenFactory ClientInfoScreen(TKOApplication& application);
