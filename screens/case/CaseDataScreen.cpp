/*
 * Runs the project overview of the current file: it builds the frame, fills header, counts and
 * to-do list, and opens the other screens and the pop-ups. The frame's constructor makes the
 * controls and then the controller; PrepareView wires timers and handlers, and entering runs
 * BeforeEnterView, which sets the flags, then AfterEnterView, which uses them and arms a timer
 * that fills the list. One pop-up at a time lives in tempSubController and is destroyed from a
 * timer after it closes. Changes made meanwhile gather in fileChanged, which leaving or uploading
 * passes on as a stamp through UpdateHash and SaveAnchor.
 */
#include "screens/case/CaseDataScreen.h"

#include "app/ApplicationObject.h"
#include "app/CaseHelpers.h"
#include "app/MainViewController.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "casefile/CaseCounters.h"
#include "casefile/UnreadableTexts.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewSetups.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/ExpressionDocuments.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/proposal/FundingSources.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/NoteCounts.h"
#include "model/ApplicationServices.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/case/CasePopups.h"
#include "screens/case/UploadFilePopup.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/ControllerPartToolHeader.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/ToolHeader.h"

#include <cmath>

using namespace listview;

namespace {

// The timer comes back switched off and has to be armed with SetEnabled(true). The handlers used
// in this file switch their timer off as their first step, which makes a repeating timer fire once
// per arming; a new handler has to do the same.
std::unique_ptr<ui::Timer> MakeTimer(std::function<void()> handler) {
    auto timer = std::make_unique<ui::Timer>();
    timer->SetEnabled(false);
    timer->SetInterval(TControllerCaseData::kTimerMs);
    timer->OnTimer = [handler = std::move(handler)](rtl::TObject*) { handler(); };
    return timer;
}

// The owner is the frame in every call, while the parent can be a nested rectangle or layout, and
// x and y count from that parent. A caller that sets an alignment afterwards gives up the bounds
// passed here.
ui::Text* OverviewText(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w, float h,
                       float size, ui::TAlphaColor color, bool clickable = false) {
    auto* text = new ui::Text(owner);
    text->SetName(name);
    text->SetBounds(x, y, w, h);
    text->SetFontSize(size);
    text->SetColor(color);
    text->SetHorzTextAlign(ui::TextAlign::Leading);
    text->SetWordWrap(true);
    // Labels that get an OnClick in PrepareView must be created with clickable set to true; the
    // others let the click pass.
    text->SetHitTest(clickable);
    text->SetParent(parent);
    return text;
}

// The size is fixed at 150 by 30. The four header buttons stand at y 8, 46, 84 and 122, a step of
// 38, which leaves 8 between them and ends the column at 152, inside the 168 of Rectangle1.
TKelvaneButton* HeaderButton(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y,
                             const QString& caption) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetBounds(x, y, 150, 30);
    button->SetText(caption);
    button->SetFontSize(14);
    button->SetFontColor(0xFF287D25);
    button->SetTextAlign(ui::TextAlign::Center);
    button->SetParent(parent);
    return button;
}

// The room an image button keeps for its caption under the glyphs (three lines of the
// caption's 12 points).
constexpr float kCaptionRoom = 36;

// The button's look comes from two stacked glyphs, a green one of size 40 and the white one passed
// in at size 22; the button's own background has alpha 0 and stays invisible. The box's label is a
// separate OverviewText beside it, so the caption is left empty.
TKelvaneImageButton* BoxButton(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y,
                               const QString& glyph) {
    auto* button = new TKelvaneImageButton(owner);
    button->SetName(name);
    button->SetBounds(x, y, 44, 44);
    button->SetText(QString());
    button->SetBackGroundGlyph(QStringLiteral("C"));
    button->SetBackgroundGlyphColor(0xFF009900);
    button->SetBackgroundGlyphSize(40);
    button->SetMiddleGlyph(QString());
    button->SetForegoundGlyph(glyph);
    button->SetForegroundColor(0xFFFFFFFF);
    button->SetForegroundGlyphSize(22);
    button->SetBackgroundColor(0x00000000);
    // No caption: the glyphs take the caption's room too, so they sit in the middle of
    // the button, level with the box's label beside it.
    button->SetGlyphMargins(ui::Bounds(0, 0, 0, -kCaptionRoom));
    button->SetParent(parent);
    return button;
}

// Sets both states together, so a hidden control is disabled too. A call with true also enables
// the control again, so a separate SetEnabled(false) has to come after this call to hold.
void Show(ui::Control* control, bool shown) {
    control->SetVisible(shown);
    control->SetEnabled(shown);
}

}  // namespace

// ---- the screen's parts ------------------------------------------------------------------------

QString TControllerCaseData::FileKindText(int fileType) {
    // The position in the array is the file type number, so the order must not change.
    // BeforeEnterView tests the same numbers: 5 and 9 are installations, 7, 10 and 12 inspections,
    // 11 the callback.
    static const char* const kinds[] = {"Site Assessment",
                                        "Consolidated Site Assessment",
                                        "Proposal",
                                        "Consolidated Proposal",
                                        "Accepted Proposal",
                                        "Installation",
                                        "Consolidated Installation",
                                        "Inspection",
                                        "Site Assessment - No Recommendations",
                                        "Installation - No Recommendations",
                                        "Inspection - No Recommendations",
                                        "Callback - No Recommendations",
                                        "Monitor Inspection"};
    // The 13 texts have the indexes 0 to 12. Any other number, such as -1 or 13, gives a null
    // string and so an empty subtitle instead of a read past the array.
    if (fileType < 0 || fileType > 12) return QString();
    return QString::fromLatin1(kinds[fileType]);
}

// Builds the text line by line for one word-wrapping label. Without a client the result is an
// empty line, "<Address>" and "<City>, <Zip>"; a client adds up to three more lines for phone,
// project and second project.
QString TControllerCaseData::AddressBlock(const TIBF_File* file) {
    const TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
    // One rule covers both a missing client, passed in as an empty string, and a client whose
    // field is empty: the placeholder shows that the value is still open.
    const auto orPlaceholder = [](const QString& value, const char* placeholder) {
        return value.isEmpty() ? QString::fromLatin1(placeholder) : value;
    };
    // The leading line break moves the address down. This label starts at y 30, while the title
    // above it reaches from 6 to 38, so without the break the first line would run into the title.
    QString text = QStringLiteral("\n");
    text += orPlaceholder(client ? client->StreetAddress1() : QString(), "<Address>") + u'\n';
    text += orPlaceholder(client ? client->City() : QString(), "<City>") + QStringLiteral(", ") +
            orPlaceholder(client ? client->Zip() : QString(), "<Zip>") + u'\n';
    if (!client) return text;
    if (!client->PhoneHome().isEmpty()) text += QStringLiteral("Phone: ") + client->PhoneHome() + u'\n';
    // These two fields are nullable, so it is the presence of a value that decides on the line,
    // unlike the phone number, which is tested for text.
    if (client->S100_10().HasValue()) text += QStringLiteral("Project: ") + client->S100_10().Value() + u'\n';
    if (client->S100_3().HasValue()) text += QStringLiteral("Sec Project: ") + client->S100_3().Value() + u'\n';
    return text;
}

// ---- controller ----------------------------------------------------------------------------------

namespace {

// The expression engine's step handlers.
class EngineAuditStepScripts : public IAuditStepScripts {
public:
    // The three handlers pass their arguments and the result straight through. openAction is a
    // non-const reference, so what the engine sets in it reaches the caller of the interface.
    bool HandleAuditScriptOnClicked(TIBF_File* file, TIBF_ToDo* item, const AuditScriptExpression* script,
                                    TDataAccessorOpenAction& openAction) override {
        return TExpressionEngine::HandleAuditScriptOnClicked(file, item, script, openAction);
    }
    bool HandleAuditScriptOnClickedLeft(TIBF_File* file, TIBF_ToDo* item, const AuditScriptExpression* script,
                                        TDataAccessorOpenAction& openAction) override {
        return TExpressionEngine::HandleAuditScriptOnClickedLeft(file, item, script, openAction);
    }
    bool HandleAuditScriptOnClickedInfo(TIBF_File* file, TIBF_ToDo* item, const AuditScriptExpression* script,
                                        TDataAccessorOpenAction& openAction) override {
        return TExpressionEngine::HandleAuditScriptOnClickedInfo(file, item, script, openAction);
    }
};

}  // namespace

// Stores the two references and makes the step handlers, nothing more. The timers and cpToolHeader
// come from PrepareView, so that has to run before the screen is entered or a pop-up is closed.
TControllerCaseData::TControllerCaseData(TKOApplication& application, TCaseData& view)
    : application(application), view(view), stepScripts(std::make_unique<EngineAuditStepScripts>()) {}

TControllerCaseData::~TControllerCaseData() {
    // A pop-up still shown goes before the frame it lies on.
    tempSubController.reset();
}

// Present and PresentWithWait ask this first, so a button whose screen is not registered does
// nothing when clicked.
bool TControllerCaseData::IsPresentable(TViewEnum screen) const {
    return application.PresentationController().IsRegistered(screen);
}

// The main controller can be absent; the message is then skipped, and HideWaitMessage is guarded
// in the same way, so the two can be called at any time.
void TControllerCaseData::ShowWaitMessage() {
    if (IMainViewController* main = application.PresentationController().ControllerMain())
        main->ShowWaitMessage(QString::fromLatin1(kWaitMessage));
}

void TControllerCaseData::HideWaitMessage() {
    if (IMainViewController* main = application.PresentationController().ControllerMain()) main->HideWaitMessage();
}

void TControllerCaseData::Present(TViewEnum screen) {
    if (IsPresentable(screen)) application.PresentationController().PresentView(screen);
}

void TControllerCaseData::PresentWithWait(TViewEnum screen, const QString& text) {
    if (IsPresentable(screen)) application.PresentationController().PresentViewWithWaitMessage(screen, text);
}

// Wires what stays the same from file to file. The handlers look up the current file when they run
// instead of capturing it here, so they need no rewiring when another file is opened.
void TControllerCaseData::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    // Fills the to-do list a moment after entry: AfterEnterView arms this timer as its last step,
    // so the header and the counts are set before the list is built. AfterLeaveView switches it
    // off again.
    timer = MakeTimer([this] {
        timer->SetEnabled(false);
        FillAuditStepList();
    });
    // This handler is just the starting value: StartDeferredClose replaces it on each call,
    // depending on whether the screen is to be entered again.
    deferredCloseTimer = MakeTimer([this] { DoDeferredClose(); });
    deferredKeyboardCloseTimer = MakeTimer([this] { deferredKeyboardCloseTimer->SetEnabled(false); });
    cpToolHeader = std::make_unique<TControllerPartToolHeader>(*view.ToolHeader1);

    TSideBarCaseData& sidebar = *view.SideBarCaseData1;
    // Replaces the caption "Call Client" from the frame's constructor, because the button opens
    // the pop-up for the assessment date.
    view.btnCallClient->SetText(QStringLiteral("Assessment Date"));
    sidebar.btnOrphanChecklist->SetText(QStringLiteral("Drawings"));
    // Renamed for the drawings, the button shows the drawings' glyph (the one their
    // tiles show), not the sidebar's, which reads as "back" here.
    sidebar.btnOrphanChecklist->SetForegoundGlyph(QStringLiteral("e"));
    sidebar.btnOrphanChecklist->SetVisible(true);
    sidebar.btnNotesAndMeasures->SetText(QStringLiteral("Text Notes"));
    sidebar.btnPhotoNotes->SetText(QStringLiteral("Photo Notes"));
    sidebar.btnCaseComplete->SetVisible(true);
    // The two buttons the sidebar leaves plain take the sidebar's style here, as the
    // other buttons of the column have it.
    StyleSidebarButton(*sidebar.btnMaterialList);
    StyleSidebarButton(*sidebar.btnUploadFile);
    view.NavigationHeader1->lblSubSubTitle->SetVisible(true);
    Show(sidebar.btnCreateMeasure, false);

    // The variable is not read again below: it is built for its effect on lvAuditSteps, so it must
    // not be removed as unused. The buttons listed here are the parts of a row whose clicks arrive
    // in DoAuditStepButtonClick.
    const TGenericListViewSetup setup(
        view.lvAuditSteps, 0xFFFFFFFF, 0xFFFFF7CC,
        TGenericListViewSetupButtons{TGenericListViewSetupButton::Checkbox, TGenericListViewSetupButton::ActionButtonMiddleLeft,
                                     TGenericListViewSetupButton::ActionButtonMiddleRight,
                                     TGenericListViewSetupButton::ActionButtonRight},
        true, true);  // the left button of a step shows a glyph of the step, not a count
    view.lvAuditSteps->ItemAppearance().SetItemHeight(90);
    view.lvAuditSteps->ItemAppearance().SetItemEditHeight(90);
    // A click hands over both the row and the part of the row that was hit, since one row carries
    // a checkbox and several action buttons.
    view.lvAuditSteps->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        DoAuditStepButtonClick(item, object);
    };

    // Navigation.
    view.NavigationHeader1->btnLeft->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    // Client info and project info open the same screen and differ in useProjectInfo alone, so the
    // flag has to be set before Present.
    view.btnClientInfo->OnClick = [this](rtl::TObject*) {
        application.useProjectInfo = false;
        Present(TViewEnum::ClientInfo);
    };
    view.btnProjectInfo->OnClick = [this](rtl::TObject*) {
        application.useProjectInfo = true;
        Present(TViewEnum::ClientInfo);
    };
    view.btnBuildingInfo->OnClick = [this](rtl::TObject*) { Present(TViewEnum::BuildingInfo); };
    view.btnCallClient->OnClick = [this](rtl::TObject*) {
        TCasePopupRequest request;
        request.kind = TCasePopupKind::AssessmentDateTime;
        // 0 stands for "no configuration" here and in the comparison after closing. If the date
        // goes from 0 to a real one, the file counts as changed; if the pop-up is closed with the
        // same date, this comparison adds nothing.
        request.assessmentDateTime = configItem ? configItem->assessmentDateTime : 0;
        // The pop-up writes the date into the file's configuration (and saves it): read
        // it again; a new date is a change of the file.
        OpenCasePopup(request, [this, before = request.assessmentDateTime](const TCasePopupRequest&) {
            // Replaces the object configItem points into. That is why the earlier date was
            // captured as a number: a pointer kept from before the pop-up would be dangling here.
            ReadConfiguration();
            if ((configItem ? configItem->assessmentDateTime : 0) != before) fileChanged = true;
        });
    };
    // The box's button and its label share one handler, so a click on either does the same. The
    // boxes below follow this pattern.
    const auto itemList = [this](rtl::TObject*) { Present(TViewEnum::ListViewDisplay); };
    view.btnInventory->OnClick = itemList;
    view.lblItems->OnClick = itemList;
    const auto schedules = [this](rtl::TObject*) { Present(TViewEnum::OperatingSchedules); };
    view.btnOperatingSchedules->OnClick = schedules;
    view.lblOperatingSchedules->OnClick = schedules;
    const auto proposals = [this](rtl::TObject*) { Present(TViewEnum::EditProposalNew); };
    view.btnProposals->OnClick = proposals;
    view.lblProposals->OnClick = proposals;
    // The target has to be set before the screen is presented, because the notes screen gets no
    // argument and this shared field is the one thing handed over.
    const auto notes = [this](rtl::TObject*) {
        application.currentNoteTarget = TNoteTarget::AllInFileTarget;
        Present(TViewEnum::MeasuresAndNotes);
    };
    view.btnReadNotes->OnClick = notes;
    view.lblNotes->OnClick = notes;
    const auto documents = [this](rtl::TObject*) { Present(TViewEnum::Attachments); };
    view.btnDocuments->OnClick = documents;
    view.lblDocuments->OnClick = documents;
    sidebar.btnOrphanChecklist->OnClick = [this](rtl::TObject*) { Present(TViewEnum::Drawings); };
    // One button does two jobs, following the caption BeforeEnterView gives it: on a read-only
    // file it takes the done mark back, otherwise it opens the completion screen. A file whose
    // stored state is already Done is left alone.
    sidebar.btnCaseComplete->OnClick = [this](rtl::TObject*) {
        const TIBF_File* file = application.CurrentFile();
        if (!file || ArrivedDone(file)) return;
        if (application.IsCurrentFileReadOnly()) UnmarkDone();
        else Present(TViewEnum::CaseComplete);
    };
    // Looks the company up at the moment of the click, not when the handlers are wired, so a later
    // file gets its own title. Without a file or client the title is empty.
    const auto company = [this] {
        const TIBF_File* file = application.CurrentFile();
        return file && file->ClientInfo() ? file->ClientInfo()->Company() : QString();
    };
    sidebar.btnNotesAndMeasures->OnClick = [this, company](rtl::TObject*) {
        TCasePopupRequest request;
        request.kind = TCasePopupKind::FileNotes;
        request.title = company();
        OpenCasePopup(request);
    };
    sidebar.btnPhotoNotes->OnClick = [this, company](rtl::TObject*) {
        TCasePopupRequest request;
        request.kind = TCasePopupKind::FilePhotos;
        request.title = company();
        OpenCasePopup(request);
    };
    sidebar.btnMaterialList->OnClick = [this](rtl::TObject*) {
        TCasePopupRequest request;
        request.kind = TCasePopupKind::MaterialList;
        OpenCasePopup(request);
    };
    sidebar.btnUploadFile->OnClick = [this](rtl::TObject*) {
        // This pop-up is built here and not through OpenCasePopup, so it needs its own check that
        // no other pop-up is open and that there is a file.
        if (tempSubController || !application.CurrentFile()) return;
        // What was changed here goes to the server stamped, as leaving would stamp it.
        StampChanges();
        auto popup = std::make_unique<TSubControllerUploadFile>(application, uploadConnection);
        // The plain pointer is taken before the move, because popup is empty afterwards. The
        // pop-up is already owned by tempSubController when it is presented.
        TSubControllerUploadFile* raw = popup.get();
        // Closes quietly but enters the screen again, so that header, flags, configuration and
        // counts are all read anew after the upload, where an ordinary pop-up refreshes just the
        // list and the counts.
        raw->OnClose = [this](rtl::TObject*) { StartDeferredClose(true, true); };
        tempSubController = std::move(popup);
        raw->Present(&view);
    };
    view.btnAddToDoItem->OnClick = [this](rtl::TObject*) { AddToDoItem(); };
}

// Reads the file's configuration into memory and writes nothing back. configItem belongs to
// fileConfigItems, so both are replaced together; pointers taken from either before this call must
// not be used after it. Without a file both stay null.
void TControllerCaseData::ReadConfiguration() {
    TIBF_File* file = application.CurrentFile();
    configItem = nullptr;
    fileConfigItems.reset();
    if (!file) return;
    try {
        fileConfigItems = JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault(QString()));
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Project overview: the configuration of file %1 does not read: %2")
                                 .arg(file->ID.ToString(), rtl::MessageOf(e)));
    }
    // Reached with null when the text did not parse or gave no object. The empty object lets the
    // screen go on, so after this line configItem can be looked up for any file.
    if (!fileConfigItems) fileConfigItems = std::make_unique<JSONModel_FileConfigItems>();
    configItem = fileConfigItems->GetEnsuredStage(fileConfigItems->GetLastStageID());
}

// Offers the file to the REST service through an engine of its own. Engine and model are shared
// pointers because they live on after this method returns: the model is handed to the application,
// and the projections work on the same engine.
void TControllerCaseData::PublishRESTData() {
    TIBF_File* file = application.CurrentFile();
    auto engine = std::make_shared<TMeasuresEngine>();
    engine->SetFile(file);
    auto model = std::make_shared<TRESTServiceModel>();
    model->measureEngine = engine;
    model->resultProjections = TRESTServiceModel::EngineProjections(engine);
    if (model->resultProjections) model->resultProjections->proposalID = application.currentProposalID;
    // The overview never writes the engine back into the file: a change sent to this
    // model would be lost, so the server refuses it.
    model->isThrowAway = true;
    application.PublishRESTData(std::move(model));
}

// First half of entering: sets the flags, the configuration and the button states that
// AfterEnterView and FillCounts rely on, so it has to run before them. It copes with a missing
// file. UnmarkDone and DoDeferredReenter call it directly, so it must bear being run again on a
// screen already in use.
void TControllerCaseData::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    cpToolHeader->Initialize();
    TIBF_File* file = application.CurrentFile();
    TSideBarCaseData& sidebar = *view.SideBarCaseData1;
    const bool readOnly = application.IsCurrentFileReadOnly();
    view.btnAddToDoItem->SetEnabled(!readOnly);
    sidebar.btnNotesAndMeasures->SetEnabled(!readOnly);

    HideWaitMessage();
    // A file done on the server cannot be taken back here: the button is not offered
    // (the dynamic configuration leaves it hidden too).
    Show(sidebar.btnCaseComplete, !ArrivedDone(file));
    if (file && GetFileState(file)) {
        std::unique_ptr<JSONDynamicUIConfiguration> configuration;
        if (const TKOFileState* state = GetFileState(file))
            configuration = JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault(QString()));
        // Has to come after the Show call above, which sets the enabled state as well and would
        // undo a false given here. Without a configuration the button stays enabled.
        sidebar.btnCaseComplete->SetEnabled(!configuration || !configuration->isMarkAsDoneHidden);
    }

    // The caption follows the same read-only test as the button's click handler, so text and
    // action agree. UnmarkDone runs this method again to switch it back.
    if (readOnly) {
        sidebar.btnCaseComplete->SetText(QStringLiteral("Undo Mark Project as Done"));
        sidebar.btnCaseComplete->SetForegroundColor(0xFF000000);
    } else {
        sidebar.btnCaseComplete->SetText(QStringLiteral("Mark Project as Done"));
        sidebar.btnCaseComplete->SetBackgroundGlyphColor(0xFFFFFFFF);
        sidebar.btnCaseComplete->SetForegroundColor(0xFF000000);
    }

    // The numbers are the indexes of FileKindText; no file counts as 0. Kind 6, the consolidated
    // installation, sets none of the three flags.
    const int kind = file ? int(file->FileType()) : 0;
    IsInstallationFile = kind == 5 || kind == 9;
    IsInspectionFile = kind == 7 || kind == 10 || kind == 12;
    IsCallbackFile = kind == 11;
    const TIBF_Program* program = file ? file->_Program() : nullptr;
    // No file, no program and an unset value all mean that recommendations are off.
    EnableRecommendations = program && program->UsesRecommendations().ValueOrDefault(false);
    ReadConfiguration();
    // True for every kind except 0, the plain site assessment. FillCounts reads it to decide
    // whether to show proposals and recommendations, so it must be set before that runs.
    isSimplifiedProposal = kind != 0;

    view.Rectangle5->SetVisible(true);
    // Colour, size and style are set along with the text, because an earlier file of kind 0 can
    // have left the label grey, red, italic or bold. For kind 0 the label is left to FillCounts.
    if (isSimplifiedProposal) {
        view.lblProposals->SetText(QStringLiteral("Report"));
        view.lblProposals->SetColor(0xFF000000);
        view.lblProposals->SetFontSize(15);
        view.lblProposals->SetFontStyle(ui::FontStyles());
    }
    sidebar.btnMaterialList->SetVisible(IsInstallationFile || IsCallbackFile);
    PublishRESTData();
}

// Second half of entering: fills the labels from the file. Without a file it stops after the fixed
// title, so the calls further down can count on having one.
void TControllerCaseData::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    TIBF_File* file = application.CurrentFile();
    TNavigationHeader& header = *view.NavigationHeader1;
    header.lblTitle->SetText(QStringLiteral("Project Overview:"));
    header.lblSubTitle->SetVisible(true);
    header.lblSubSubTitle->SetVisible(true);
    if (!file) return;
    header.lblSubTitle->SetText(FileKindText(int(file->FileType())));
    // The done mark is asked first and so wins over the stored state: a file still stored as
    // InProgress but marked as done reads "DONE". States other than InProgress and New read "DONE"
    // as well.
    QString state;
    if (IsFileMarkedAsDone(file)) state = QStringLiteral("DONE");
    else if (file->FileState() == TEnumFileState::InProgress) state = QStringLiteral("IN PROGRESS");
    else if (file->FileState() == TEnumFileState::New) state = QStringLiteral(" NEW");
    else state = QStringLiteral("DONE");
    header.lblSubSubTitle->SetText(state);

    const TIBF_ClientInfo* client = file->ClientInfo();
    view.lblTitle->SetText(client ? client->Company() : QString());
    view.lblSubTitle->SetFontSize(10);
    view.lblSubTitleAllocation->SetFontSize(10);
    view.lblSubTitle->SetText(AddressBlock(file));
    // Three cases: an unset value shows "No Allocations", an empty one an empty label, and a text
    // is shown as it is. The test further down treats unset and empty alike and then takes the
    // names from the helper.
    const rtl::Nullable<QString> selected = file->SelectedFundingSources();
    view.lblSubTitleAllocation->SetText(selected.HasValue() ? selected.Value() : QStringLiteral("No Allocations"));

    if (TIBF_Program* program = file->_Program()) {
        view.lblProgram->SetText(program->Title());
        if (selected.ValueOrDefault(QString()).isEmpty()) {
            TFundingSourceHelper helper;
            helper.SetFile(file);
            view.lblFundingSources->SetText(helper.GetFundingSourceNamesAsCommaString());
        }
        view.layOperatingSchedules->SetVisible(!program->IsHideOperatingScheduleFunctionality().ValueOrDefault(false));
    } else {
        view.lblProgram->SetText(QStringLiteral("No program selected"));
        view.lblFundingSources->SetText(QStringLiteral("No program selected"));
    }
    // Must come before FillCounts, which looks up in unreadableMembers which counts cannot be
    // known.
    ShowUnreadableTexts();
    FillCounts();
    // The steps are evaluated at once, but the list is built later by the timer, so it shows the
    // evaluated states.
    EvaluateAuditStepEnabledCompleted();
    timer->SetEnabled(true);
}

// Collects the unreadable members anew, both as a set of names for FillCounts and as one sentence
// for the user. With nothing unreadable the box is hidden and its old text does not matter.
void TControllerCaseData::ShowUnreadableTexts() {
    unreadableMembers.clear();
    QStringList said;
    for (const TUnreadableText& text : FindUnreadableTexts(application.CurrentFile())) {
        unreadableMembers.insert(text.member);
        // The ending follows the member: FileProposals of TIBF_File gives "cannot show them)",
        // while its History or Configuration, and any member of another class, gives "cannot show
        // it)". The pieces are joined with semicolons below.
        said << text.WhatTheUserKnows() + QStringLiteral(" (") + text.ScreensThatCannotShowIt() + QStringLiteral(" cannot show ") +
                    (text.objectClass == u"TIBF_File" && text.member != u"History" && text.member != u"Configuration"
                         ? QStringLiteral("them)")
                         : QStringLiteral("it)"));
    }
    view.rectUnreadable->SetVisible(!said.isEmpty());
    if (said.isEmpty()) return;
    view.lblUnreadable->SetText(QStringLiteral("Part of this project cannot be read on this device: ") + said.join(QStringLiteral("; ")) +
                                QStringLiteral(". The rest is shown as it is stored, and nothing is written over what cannot be "
                                               "read; the program's operator can correct the file on the server."));
}

// Needs a current file, which both callers check, and relies on isSimplifiedProposal and
// unreadableMembers being up to date. It also runs after a pop-up closes, so it sets the labels
// completely each time.
void TControllerCaseData::FillCounts() {
    TIBF_File* file = application.CurrentFile();
    const meta::TList<TIBF_OperatingSchedule*>* schedules = file->Operating_Schedules();
    view.lblOperatingSchedules->SetText(
        QStringLiteral("Operating Schedules (%1)").arg(schedules ? schedules->Count() : 0));
    // The file stores its default as hours per year, not as a link to a schedule, so the name is
    // found by comparing hours. The loop runs to the end: if two schedules both have 2000 hours
    // and the default is 2000, the later one gives the name.
    const double defaultHours = file->Default_Operating_Schedule().ValueOrDefault(0);
    QString defaultName;
    bool found = false;
    if (schedules)
        for (const TIBF_OperatingSchedule* schedule : *schedules)
            if (schedule && schedule->HoursPerYear().ValueOrDefault(0) == defaultHours) {
                defaultName = schedule->Name();
                found = true;
            }
    view.lblOperatingScheduleDefault->SetText(found ? QStringLiteral("Default: ") + defaultName
                                                    : QStringLiteral("Default not set."));
    // A count whose text does not read cannot be known: "?".
    const auto count = [this](std::initializer_list<const char*> members, const std::function<int32_t()>& counted) {
        // The names are checked before counting, so the counting function is not called on a text
        // that does not read. With SignableDocuments unreadable the label becomes "Documents (?)".
        for (const char* member : members)
            if (unreadableMembers.contains(QLatin1String(member))) return QStringLiteral("?");
        return QString::number(counted());
    };
    view.lblNotes->SetText(QStringLiteral("Notes Summary (%1)")
                               .arg(count({"FileMeasures", "AreaItemNotes"}, [file] { return GetTotalNoteCount(file); })));
    view.lblDocuments->SetText(QStringLiteral("Documents (%1)")
                                   .arg(count({"SignableDocuments"}, [file] { return GetSignableDocumentCount(file); })));
    view.btnBuildingInfo->SetText(QStringLiteral("Building Info"));

    // These files get a single item count, for example "Items (12)", and return before an engine
    // is built. Their proposals label keeps the "Report" that BeforeEnterView gave it.
    if (isSimplifiedProposal) {
        view.lblItems->SetText(QStringLiteral("Items (%1)").arg(application.GetAreaItemExistingCount(file)));
        return;
    }
    TMeasuresEngine engine;
    engine.SetFile(file);
    const Proposals* proposals = engine.GetProposals();
    const int proposalCount = proposals ? proposals->items.Count() : 0;
    // Asked before the count, because proposals that cannot be read could otherwise be reported as
    // a project that has none.
    if (unreadableMembers.contains(QStringLiteral("FileProposals"))) {
        view.lblProposals->SetText(QStringLiteral("The proposals cannot be read."));
        view.lblProposals->SetColor(0xFFB00020);
        view.lblProposals->SetFontSize(14);
        view.lblProposals->SetFontStyle(ui::FontItalic);
    } else if (proposalCount == 0) {
        view.lblProposals->SetText(QStringLiteral("This Project has no proposals."));
        view.lblProposals->SetColor(0xFFCCCCCC);
        view.lblProposals->SetFontSize(14);
        view.lblProposals->SetFontStyle(ui::FontItalic);
    } else {
        view.lblProposals->SetText(rtl::Format(QStringLiteral("Proposals (%d)"), {proposalCount}));
        view.lblProposals->SetColor(0xFF000000);
        view.lblProposals->SetFontSize(15);
        view.lblProposals->SetFontStyle(ui::FontBold);
    }
    engine.CollectInstallationProgressForFile(false, QString(), installedCount, totalCount, file->FileType());
    // Existing items come first, recommended ones second, for example "Items (12/5)". When
    // FileMeasures does not read, just the second number is unknown: "Items (12/?)".
    view.lblItems->SetText(QStringLiteral("Items (%1/%2)")
                               .arg(application.GetAreaItemExistingCount(file))
                               .arg(count({"FileMeasures"}, [this, file] { return application.GetAreaItemRecommendationCount(file); })));
}

// Storing happens in this half of leaving because AfterLeaveView clears fileChanged and the
// configuration.
void TControllerCaseData::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    StoreLeave(false);
}

// Both ways of leaving store alike, as quitting has no influence. The result is true even without
// a file, so this screen does not hold up the leaving.
bool TControllerCaseData::StoreLeave(bool quitting) {
    (void)quitting;
    if (TIBF_File* file = application.CurrentFile()) {
        // A change made here stamps the file (the pop-ups and the evaluation have saved
        // most of them already, so the store no longer shows them); otherwise only what
        // is still unsaved in the file's own columns does, and a look stamps nothing.
        NoteUnsavedChanges();
        application.UpdateHash(file, fileChanged, true);
        application.SaveAnchor();
    }
    return true;
}

// Can raise fileChanged but does not lower it, so a change noted earlier is kept. It sees what is
// still unsaved at this moment and therefore has to run before a step that saves.
void TControllerCaseData::NoteUnsavedChanges() {
    if (fileChanged) return;
    const TIBF_File* file = application.CurrentFile();
    const orm::TObjectManager* manager = application.ObjectManager();
    // Unsaved changes are asked of the object manager, so a file it does not hold attached leaves
    // the flag as it is.
    if (!file || !manager || !manager->IsAttached(file)) return;
    if (manager->HasChanges(file)) {
        fileChanged = true;
        return;
    }
    // To-do items are objects of their own, so a changed item does not show when just the file is
    // asked. The first one found settles it.
    if (const meta::TList<TIBF_ToDo*>* todos = file->ToDo())
        for (const TIBF_ToDo* todo : *todos)
            if (todo && manager->HasChanges(todo)) {
                fileChanged = true;
                return;
            }
}

// Pairs with NoteChangesSinceMark: the mark is taken when a pop-up opens and compared when it
// closes. That catches changes the pop-up has already saved, which NoteUnsavedChanges can no
// longer see.
void TControllerCaseData::MarkBeforeChanges() { changeMark.Take(application.CurrentFile()); }

void TControllerCaseData::NoteChangesSinceMark() {
    if (changeMark.ChangedSince(application.CurrentFile())) fileChanged = true;
    // The mark serves one comparison. Clearing it whatever the result keeps an old state from
    // being compared with a later one.
    changeMark.Clear();
}

// Stamps while the screen stays open. Unlike StoreLeave it does not touch the file when nothing
// has changed.
void TControllerCaseData::StampChanges() {
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    NoteUnsavedChanges();
    if (!fileChanged) return;
    application.UpdateHash(file, true, true);
    application.SaveAnchor();
    // The change is stamped now; without the reset, leaving the screen would stamp the same change
    // a second time.
    fileChanged = false;
}

// Drops what belongs to this visit, after BeforeLeaveView has used it. configItem goes before the
// object it points into, and fileChanged starts at false for the next file.
void TControllerCaseData::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    fileChanged = false;
    changeMark.Clear();
    configItem = nullptr;
    fileConfigItems.reset();
    auditStepSortObjects.reset();
    programScripts.reset();
    // Leaving soon after entering can find the timer still armed; it would then fill the list for
    // a screen that has already been left.
    timer->SetEnabled(false);
    view.lvAuditSteps->ClearItems();
}

// Looks at the stored state, not at the mark IsFileMarkedAsDone asks for: a file marked here can
// be unmarked again, one stored as Done cannot. No file gives false.
bool TControllerCaseData::ArrivedDone(const TIBF_File* file) { return file && file->FileState() == TEnumFileState::Done; }

// Runs both halves of entering again without leaving, so read-only state, captions and header
// follow the new state while fileChanged keeps its value.
void TControllerCaseData::UnmarkDone() {
    UnmarkFileAsDone(application.CurrentFile());
    BeforeEnterView();
    AfterEnterView();
}

// Turns the switches of the file's state into visible and enabled controls. Without a file or a
// state it changes nothing, so the controls stay as they were.
void TControllerCaseData::ApplyDynamicUIConfiguration() {
    TIBF_File* file = application.CurrentFile();
    const TKOFileState* state = file ? GetFileState(file) : nullptr;
    if (!state) return;
    std::unique_ptr<JSONDynamicUIConfiguration> c;
    try {
        c = JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault(QString()));
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Project overview: the dynamic configuration does not read: ") +
                                 rtl::MessageOf(e));
    }
    // A text that does not parse is logged and replaced by the configuration read from an empty
    // text, so the switches below are still applied.
    if (!c) c = JSONDynamicUIConfiguration::FromJSONString(QString());
    TSideBarCaseData& sidebar = *view.SideBarCaseData1;
    // The photo button is greyed out rather than hidden; the controls passed to Show below
    // disappear when switched off.
    sidebar.btnPhotoNotes->SetEnabled(c->isEnabledPhotoButton);
    Show(sidebar.btnNotesAndMeasures, !c->isNotesAndMeasuresDisabled);
    // The order decides: the button starts hidden and isDrawingsEnabled is applied last. With
    // neither switch set it stays hidden, and with both set it is shown.
    Show(sidebar.btnOrphanChecklist, false);
    if (c->isDrawingsDisabled) Show(sidebar.btnOrphanChecklist, false);
    if (c->isDrawingsEnabled) Show(sidebar.btnOrphanChecklist, true);
    Show(sidebar.btnUploadFile, c->isFileUploadButtonEnabled);
    // Being stored as Done outweighs the configuration, in line with the click handler, which
    // ignores such a file.
    Show(sidebar.btnCaseComplete, !c->isFileDoneButtonHidden && !ArrivedDone(file));
    Show(view.rectMiddlePart, !c->isAdvancedRegionCollapsed);
    Show(view.btnAddToDoItem, c->isAddToDoButtonEnabled);
    Show(view.btnProjectInfo, c->isProjectInfoButtonEnabled);
    Show(view.btnBuildingInfo, !c->isBuildingInfoDisabled);
    Show(view.btnClientInfo, !c->isClientInfoDisabled);
    Show(view.btnCallClient, !c->isAssessmentDateDisabled);
    Show(view.btnProposals, !c->isProposalsDisabled);
    Show(view.btnReadNotes, !c->isReadNotesDisabled);
    Show(view.btnDirections, false);
    Show(view.lblSubTitleAllocation, !c->isAllocationListDisabled);
    Show(view.lblProgram, !c->isProgramListDisabled);
    Show(view.lblSubTitle, !c->isClientAddressDisabled);
}

// ---- pop-ups ---------------------------------------------------------------------------------------

void TControllerCaseData::StartDeferredClose(bool quiet, bool reenter) {
    // The pop-up is destroyed from the timer and not here, because this runs inside the pop-up's
    // own OnClose: destroying it now would delete the object, and the handler being executed, in
    // the middle of the call.
    if (!quiet) ShowWaitMessage();
    // Set anew on every call because reenter differs from pop-up to pop-up; a handler left from
    // the last closing could take the wrong way.
    deferredCloseTimer->OnTimer = [this, reenter](rtl::TObject*) {
        if (reenter) DoDeferredReenter();
        else DoDeferredClose();
    };
    deferredCloseTimer->SetEnabled(true);
}

// Ordinary end of a pop-up. The timer is stopped first so that it does not fire again, and
// tempSubController is emptied, which allows the next pop-up to open.
void TControllerCaseData::DoDeferredClose() {
    deferredCloseTimer->SetEnabled(false);
    tempSubController.reset();
    pendingNewToDo.reset();
    // Comes before the evaluation, which can save the file; after that the changes would no longer
    // count as unsaved and would be missed.
    NoteUnsavedChanges();
    EvaluateAuditStepEnabledCompleted();
    FillAuditStepList();
    // What the pop-up added or removed (notes, photos, documents) shows in the counts.
    if (application.CurrentFile()) FillCounts();
    HideWaitMessage();
}

// Leaves and enters the same screen in full. The leaving half stamps and clears what was changed
// so far; the entering half then reads everything again.
void TControllerCaseData::DoDeferredReenter() {
    deferredCloseTimer->SetEnabled(false);
    tempSubController.reset();
    // The pop-up can end with no current file. There is then nothing to show here, so the
    // application goes to the home screen.
    if (!application.CurrentFile()) {
        application.PresentationController().Home();
        return;
    }
    BeforeLeaveView();
    AfterLeaveView();
    BeforeEnterView();
    AfterEnterView();
}

void TControllerCaseData::OpenCasePopup(TCasePopupRequest request, std::function<void(const TCasePopupRequest&)> onClose,
                                        bool quiet) {
    // A second click while a pop-up is open does nothing; so does a kind for which MakeCasePopup
    // has no pop-up. In both cases onClose is not called.
    if (tempSubController) return;
    std::unique_ptr<TCasePopup> popup = MakeCasePopup(request.kind);
    if (!popup) return;
    // The current file is entered here, so callers need not set it and a value they did set is
    // overwritten.
    request.file = application.CurrentFile();
    popup->request = std::move(request);
    // The handler may keep this plain pointer, because tempSubController owns the pop-up until the
    // deferred close, which runs after OnClose has returned.
    TCasePopup* raw = popup.get();
    raw->OnClose = [this, raw, onClose = std::move(onClose), quiet](rtl::TObject*) {
        // Runs before the comparison below, so that changes made by the caller's own handler are
        // counted too. It reads the pop-up's copy of the request, which holds the results.
        if (onClose) onClose(raw->request);
        // What the pop-up changed (most pop-ups save on their own) is a change made here.
        NoteChangesSinceMark();
        StartDeferredClose(quiet);
    };
    tempSubController = std::move(popup);
    // Taken before Present, so whatever the pop-up changes from its first moment on counts as a
    // change made here.
    MarkBeforeChanges();
    raw->Present(&view);
}

// Destroys the pop-up at once instead of through the timer, because on closing the program a later
// tick cannot be relied on.
void TCaseData::ProgramClosing() { controller->tempSubController.reset(); }

// ---- frame ---------------------------------------------------------------------------------------

TCaseData::TCaseData(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("CaseData"));
    SetSize(768, 1024);

    ToolHeader1 = new TToolHeader(this);
    ToolHeader1->SetAlign(ui::AlignLayout::MostTop);
    ToolHeader1->SetParent(this);

    SideBarCaseData1 = new TSideBarCaseData(this);
    SideBarCaseData1->SetAlign(ui::AlignLayout::Right);
    SideBarCaseData1->SetWidth(TSideBarCaseData::kWidth);
    SideBarCaseData1->SetParent(this);

    // Docked as Client, it takes the space that the tool header at the top and the sidebar at the
    // right leave; the blocks below are stacked inside it.
    layContent = new ui::Layout(this);
    layContent->SetName(QStringLiteral("layContent"));
    layContent->SetAlign(ui::AlignLayout::Client);
    layContent->SetParent(this);

    NavigationHeader1 = new TNavigationHeader(this);
    NavigationHeader1->SetAlign(ui::AlignLayout::Top);
    NavigationHeader1->SetBounds(0, 0, 636, TNavigationHeader::kHeight);
    NavigationHeader1->SetParent(layContent);
    // The overview's header has the back button only.
    NavigationHeader1->btnRight->SetVisible(false);

    // The header block: company, address, allocation, the four buttons.
    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Top);
    Rectangle1->SetBounds(0, 100, 636, 168);
    Rectangle1->SetFillColor(0xFFFFFFFF);
    Rectangle1->SetStrokeColor(0xFFB3B3B3);
    Rectangle1->SetSides(ui::SideBottom);
    Rectangle1->SetParent(layContent);
    lblTitle = OverviewText(this, Rectangle1, QStringLiteral("lblTitle"), 16, 6, 440, 32, 22, 0xFF222222);
    lblTitle->SetFontStyle(ui::FontBold);
    lblSubTitle = OverviewText(this, Rectangle1, QStringLiteral("lblSubTitle"), 16, 30, 440, 96, 10, 0xFF333333);
    lblSubTitle->SetVertTextAlign(ui::TextAlign::Leading);
    lblSubTitleAllocation =
        OverviewText(this, Rectangle1, QStringLiteral("lblSubTitleAllocation"), 16, 128, 440, 18, 10, 0xFF555555);
    btnCallClient = HeaderButton(this, Rectangle1, QStringLiteral("btnCallClient"), 470, 8, QStringLiteral("Call Client"));
    btnClientInfo = HeaderButton(this, Rectangle1, QStringLiteral("btnClientInfo"), 470, 46, QStringLiteral("Client Info"));
    btnBuildingInfo =
        HeaderButton(this, Rectangle1, QStringLiteral("btnBuildingInfo"), 470, 84, QStringLiteral("Building Info"));
    btnProjectInfo =
        HeaderButton(this, Rectangle1, QStringLiteral("btnProjectInfo"), 470, 122, QStringLiteral("Project Info"));
    Layout16 = new ui::Layout(this);
    Layout16->SetName(QStringLiteral("Layout16"));
    Layout16->SetBounds(16, 146, 440, 20);
    Layout16->SetVisible(false);
    Layout16->SetParent(Rectangle1);
    lblProgram = OverviewText(this, Layout16, QStringLiteral("lblProgram"), 0, 0, 220, 20, 10, 0xFF555555);
    lblFundingSources = OverviewText(this, Layout16, QStringLiteral("lblFundingSources"), 220, 0, 220, 20, 10, 0xFF555555);

    // What of the file cannot be read.
    rectUnreadable = new ui::Rectangle(this);
    rectUnreadable->SetName(QStringLiteral("rectUnreadable"));
    rectUnreadable->SetAlign(ui::AlignLayout::Top);
    // The y values of the top-aligned blocks, 100, 280, 300 and 500, give their order and not
    // their final place: 280 + 84 = 364 would reach into the block at 300. A new block needs a
    // value between its neighbours.
    rectUnreadable->SetBounds(0, 280, 636, 84);
    rectUnreadable->SetFillColor(0xFFFFF3F3);
    rectUnreadable->SetStrokeColor(0xFFB3B3B3);
    rectUnreadable->SetSides(ui::SideBottom);
    // Takes no room until ShowUnreadableTexts finds something to report.
    rectUnreadable->SetVisible(false);
    rectUnreadable->SetParent(layContent);
    lblUnreadable = OverviewText(this, rectUnreadable, QStringLiteral("lblUnreadable"), 16, 6, 604, 72, 13, 0xFFB00020);
    lblUnreadable->SetVertTextAlign(ui::TextAlign::Leading);

    // The boxes.
    rectMiddlePart = new ui::Rectangle(this);
    rectMiddlePart->SetName(QStringLiteral("rectMiddlePart"));
    rectMiddlePart->SetAlign(ui::AlignLayout::Top);
    rectMiddlePart->SetBounds(0, 300, 636, 176);
    rectMiddlePart->SetFillColor(0xFFF4F4F4);
    rectMiddlePart->SetStrokeColor(0xFFB3B3B3);
    rectMiddlePart->SetSides(ui::SideBottom);
    rectMiddlePart->SetParent(layContent);
    // A box is a button 44 wide with its label 8 to the right: 16 + 44 + 8 = 68 here. In the right
    // column it is 326 + 44 + 8 = 378.
    btnInventory = BoxButton(this, rectMiddlePart, QStringLiteral("btnInventory"), 16, 10, QStringLiteral("c"));
    lblItems = OverviewText(this, rectMiddlePart, QStringLiteral("lblItems"), 68, 10, 240, 44, 15, 0xFF000000, true);
    lblItems->SetFontStyle(ui::FontBold);
    Rectangle7 = new ui::Rectangle(this);
    Rectangle7->SetName(QStringLiteral("Rectangle7"));
    Rectangle7->SetBounds(250, 10, 50, 44);
    Rectangle7->SetVisible(false);
    Rectangle7->SetParent(rectMiddlePart);
    btnAddItem = BoxButton(this, Rectangle7, QStringLiteral("btnAddItem"), 0, 0, QStringLiteral("c"));
    // The schedules have a layout of their own so that AfterEnterView can hide button and labels
    // in one call. Its labels at x 52 land at 16 + 52 = 68, in line with lblItems.
    layOperatingSchedules = new ui::Layout(this);
    layOperatingSchedules->SetName(QStringLiteral("layOperatingSchedules"));
    layOperatingSchedules->SetBounds(16, 64, 300, 52);
    layOperatingSchedules->SetParent(rectMiddlePart);
    btnOperatingSchedules =
        BoxButton(this, layOperatingSchedules, QStringLiteral("btnOperatingSchedules"), 0, 4, QStringLiteral("D"));
    lblOperatingSchedules = OverviewText(this, layOperatingSchedules, QStringLiteral("lblOperatingSchedules"), 52, 2, 240,
                                         24, 15, 0xFF000000, true);
    lblOperatingScheduleDefault = OverviewText(this, layOperatingSchedules, QStringLiteral("lblOperatingScheduleDefault"),
                                               52, 26, 240, 22, 12, 0xFF555555);
    layDirections = new ui::Layout(this);
    layDirections->SetName(QStringLiteral("layDirections"));
    layDirections->SetBounds(16, 120, 300, 52);
    layDirections->SetVisible(false);
    layDirections->SetParent(rectMiddlePart);
    btnDirections = BoxButton(this, layDirections, QStringLiteral("btnDirections"), 0, 4, QStringLiteral("I"));
    lblBuildingInfo =
        OverviewText(this, layDirections, QStringLiteral("lblBuildingInfo"), 52, 4, 240, 44, 15, 0xFF000000);

    // An invisible frame without fill or stroke that holds the proposals box. Its label at x 52
    // lands at 326 + 52 = 378, the same as the labels for notes and documents below.
    Rectangle5 = new ui::Rectangle(this);
    Rectangle5->SetName(QStringLiteral("Rectangle5"));
    Rectangle5->SetBounds(326, 10, 300, 52);
    Rectangle5->SetFillColor(0x00000000);
    Rectangle5->SetStrokeKind(ui::BrushKind::None);
    Rectangle5->SetParent(rectMiddlePart);
    btnProposals = BoxButton(this, Rectangle5, QStringLiteral("btnProposals"), 0, 0, QStringLiteral("R"));
    lblProposals = OverviewText(this, Rectangle5, QStringLiteral("lblProposals"), 52, 0, 248, 44, 15, 0xFF000000, true);
    btnReadNotes = BoxButton(this, rectMiddlePart, QStringLiteral("btnReadNotes"), 326, 64, QStringLiteral("L"));
    lblNotes = OverviewText(this, rectMiddlePart, QStringLiteral("lblNotes"), 378, 64, 248, 44, 15, 0xFF000000, true);
    btnDocuments = BoxButton(this, rectMiddlePart, QStringLiteral("btnDocuments"), 326, 118, QStringLiteral("W"));
    lblDocuments = OverviewText(this, rectMiddlePart, QStringLiteral("lblDocuments"), 378, 118, 248, 44, 15, 0xFF000000, true);

    // The to-do bar and list.
    Rectangle6 = new ui::Rectangle(this);
    Rectangle6->SetName(QStringLiteral("Rectangle6"));
    Rectangle6->SetAlign(ui::AlignLayout::Top);
    Rectangle6->SetBounds(0, 500, 636, 44);
    Rectangle6->SetFillColor(0xFF777777);
    Rectangle6->SetStrokeKind(ui::BrushKind::None);
    Rectangle6->SetPadding(ui::Bounds(16, 6, 12, 6));
    Rectangle6->SetParent(layContent);
    lblToDoList = OverviewText(this, Rectangle6, QStringLiteral("lblToDoList"), 16, 6, 300, 32, 18, 0xFFFFFFFF);
    // Replaces the bounds given above: the label now fills the bar inside its padding, up to the
    // button docked at the right.
    lblToDoList->SetAlign(ui::AlignLayout::Client);
    lblToDoList->SetText(QStringLiteral("To Do List"));
    btnAddToDoItem = new TKelvaneButton(this);
    btnAddToDoItem->SetName(QStringLiteral("btnAddToDoItem"));
    btnAddToDoItem->SetAlign(ui::AlignLayout::Right);
    btnAddToDoItem->SetWidth(80);
    btnAddToDoItem->SetText(QStringLiteral("New"));
    btnAddToDoItem->SetFontSize(15);
    btnAddToDoItem->SetFontColor(0xFFFFFFFF);
    btnAddToDoItem->SetBackgroundColor(0xFFFFFFFF);
    btnAddToDoItem->SetTextAlign(ui::TextAlign::Center);
    btnAddToDoItem->SetParent(Rectangle6);

    // Created last among the docked controls and set to Client, it gets the height left below the
    // blocks, so it grows when one of them is hidden.
    lvAuditSteps = new TKOListView(this);
    lvAuditSteps->SetName(QStringLiteral("lvAuditSteps"));
    lvAuditSteps->SetAlign(ui::AlignLayout::Client);
    lvAuditSteps->SetParent(layContent);
    lblNoAuditStepItems = OverviewText(this, lvAuditSteps, QStringLiteral("lblNoAuditStepItems"), 16, 16, 600, 32, 16,
                                       0xFF777777);
    lblNoAuditStepItems->SetFontStyle(ui::FontItalic);
    lblNoAuditStepItems->SetVisible(false);

    // Has to be the last step, because the controller is given this frame and works on the
    // controls created above.
    controller = std::make_unique<TControllerCaseData>(application, *this);
}

// Members are destroyed before the base class, so the controller, and with it a pop-up still open,
// goes while the frame's base still exists.
TCaseData::~TCaseData() = default;

TScreenFactory CaseDataScreen(TKOApplication& application) { return FrameFactory<TCaseData>(application); }
