/*
 * Edits one of two records of the current file, the project info or the client info, through
 * generated editors and a notes panel. BeforeEnterView reads application.useProjectInfo into
 * projectMode and sets at most one of the two record pointers; Record() then hands that record to
 * the editors and to the open and close hooks. The pointers are taken from the file and are valid
 * only from there until AfterLeaveView, so StoreLeave has to run in between.
 */
#include "screens/records/ClientInfoScreen.h"

#include "app/ApplicationObject.h"
#include "app/CaseHelpers.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/NotesPanel.h"
#include "screens/items/DefaultViewController.h"
#include "screens/records/InfoEditors.h"

TControllerClientInfo::TControllerClientInfo(TKOApplication& application, TClientInfo& view)
    : notesPanel(std::make_unique<TNotesPanelController>(*view.Layout4)), application(application), view(view) {}

TControllerClientInfo::~TControllerClientInfo() = default;

void TControllerClientInfo::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    TNavigationHeader& header = *view.NavigationHeader1;
    header.btnLeft->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    header.btnLeft->SetBackgroundGlyphColor(0xFF009900);
    header.btnRight->SetVisible(false);
}

// Null when no file is open or the file has no client record. The casts give both branches the
// common base type that the conditional needs.
TBOBaseObject* TControllerClientInfo::Record() const {
    return projectMode ? static_cast<TBOBaseObject*>(projectInfo) : static_cast<TBOBaseObject*>(clientInfo);
}

void TControllerClientInfo::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    // Read once per visit, so a later change of the application's flag cannot switch records
    // between showing and storing.
    projectMode = application.useProjectInfo;
    // Taken before a missing project record is created below, so the mark holds the file without
    // it.
    visitMark.Take(application.CurrentFile());
    TNavigationHeader& header = *view.NavigationHeader1;
    ShowClientInHeader(header);
    clientInfo = nullptr;
    projectInfo = nullptr;
    TIBF_File* file = application.CurrentFile();
    if (projectMode) {
        // Only the project record is created on demand. A missing client record stays null: no
        // editors are built and StoreLeave writes nothing.
        if (file && !file->ProjectInfo()) file->SetProjectInfo(new TIBF_ProjectInfo());
        header.lblTitle->SetText(QStringLiteral("Project info"));
        projectInfo = file ? file->ProjectInfo() : nullptr;
    } else {
        header.lblTitle->SetText(QStringLiteral("Client info"));
        clientInfo = file ? file->ClientInfo() : nullptr;
    }
}

void TControllerClientInfo::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    TIBF_File* file = application.CurrentFile();
    TBOBaseObject* record = Record();
    const TNotesPanelKind kind = projectMode ? TNotesPanelKind::ProjectInfo : TNotesPanelKind::ClientInfo;
    if (file && record) {
        // The hook runs before the editors are built and the notes are read, so both show what it
        // set.
        RunRecordInfoOpenHook(file, record);
        // The note rectangle is handed over in project mode only; client info passes null.
        generatedViewController =
            std::make_unique<TDefaultViewController>(false, projectMode ? view.Layout4->rectNote : nullptr);
        generatedViewController->SetBusinessObject(record, false, nullptr, nullptr, QString());
        CreateRecordEditors(*generatedViewController, *view.layGeneratedContent, application.IsCurrentFileReadOnly());
    }
    QString notesText;
    if (projectInfo) notesText = projectInfo->Notes().ValueOrDefault(QString());
    else if (clientInfo) notesText = clientInfo->Notes().ValueOrDefault(QString());
    notesPanel->Enter(kind, notesText, file ? file->LastModifiedDate() : 0);
}

void TControllerClientInfo::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    StoreLeave(false);
}

bool TControllerClientInfo::StoreLeave(bool quitting) {
    (void)quitting;
    // Comes before the early return, so the panel is left even when there is no record to store.
    notesPanel->Leave();
    TIBF_File* file = application.CurrentFile();
    if (!file || !Record()) return true;
    // A client left without a company name gets the placeholder before the close hook and the save
    // see the record.
    if (!projectMode && clientInfo->Company().isEmpty()) clientInfo->SetCompany(QString::fromLatin1(kUnnamedClient));
    RunRecordInfoCloseHook(file, Record());
    if (const std::optional<QString> text = notesPanel->NotesText()) {
        // Record() was not null, so exactly one pointer is set and the else branch needs no test.
        if (projectInfo) projectInfo->SetNotes(*text);
        else clientInfo->SetNotes(*text);
    }
    // The panel's own kind picks the settings column, since this one panel serves both modes.
    if (const std::optional<QString> saved = notesPanel->SavedNotesText())
        if (TKOSettings* settings = application.SettingsObject())
            SetSavedNotesColumn(*settings, notesPanel->Kind(), *saved);
    // The save comes last, so it includes the hook's changes and the notes.
    SaveRecordScreen(application, visitMark.ChangedSince(file));
    return true;
}

void TControllerClientInfo::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    if (generatedViewController) generatedViewController->FreeView();
    generatedViewController.reset();
    // Cleared because another file may be current at the next entry.
    clientInfo = nullptr;
    projectInfo = nullptr;
}

// ---- frame ----------------------------------------------------------------------------------------

TClientInfo::TClientInfo(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("ClientInfo"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    // Built with the client kind whatever the mode; AfterEnterView passes the real kind on each
    // entry.
    const TInfoScreenFrame parts = AddInfoScreenFrame(this, TNotesPanelKind::ClientInfo);
    NavigationHeader1 = parts.navigationHeader;
    Layout4 = parts.notes;
    VertScrollBox1 = parts.scrollBox;
    layGeneratedContent = new ui::Layout(this);
    layGeneratedContent->SetName(QStringLiteral("layGeneratedContent"));
    layGeneratedContent->SetAlign(ui::AlignLayout::Top);
    layGeneratedContent->SetBounds(0, 0, 768, 10);
    layGeneratedContent->SetParent(VertScrollBox1);

    // Comes after Layout4 is set, because the controller's constructor dereferences it.
    controller = std::make_unique<TControllerClientInfo>(application, *this);
}

TClientInfo::~TClientInfo() = default;

TViewControllerBaseImpl* TClientInfo::Controller() { return controller.get(); }

TScreenFactory ClientInfoScreen(TKOApplication& application) { return FrameFactory<TClientInfo>(application); }
