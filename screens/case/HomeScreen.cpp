/*
 * Runs the home screen: a searchable list of the user's project files with buttons to open, delete
 * or get directions to each, and a side bar that leads to other screens. On entry the controller
 * reads the files from the anchor row into itemLookup, sorts them by assessment date and applies
 * the search text, and the rows are then built from the filtered entries. Rows are matched to
 * files by position alone, so the list has to be refilled after a change to the lookup. Row
 * buttons do no heavy work themselves: they store the file in a field and start a timer, whose
 * handler takes the file out again and acts on it. PrepareView has to run before the screen is
 * entered, because it creates the timers and the tool header part used from then on.
 */
#include "screens/case/HomeScreen.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/MainViewController.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "casefile/CaseCounters.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListViewSetups.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "documents/HistoryDocuments.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/ReflectionHelpers.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/meta/Value.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"

#include <QThread>
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/SideBarHome.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/OpenViewUrl.h"
#include "screens/frames/SearchInfoHeader.h"
#include "screens/frames/ToolHeaderSimple.h"
#include "screens/frames/DateTexts.h"

#include <algorithm>
#include <limits>
#include <utility>

using namespace listview;
using Names = TKOMultiDetailAppearanceNames;

namespace {

// Bounds one pass of the waiting loops in IntializeLookupList, which look at the catalogue's state
// again after about 10 ms at most.
constexpr int kPollMs = 10;

// Runs the main thread's queued calls for up to one poll interval (the catalogue
// loader reports through them).
void PollCatalogue() {
    // While the main thread waits in a loop, nothing else would run the calls queued for it, and a
    // loader that reports through them could not get as far as pausing. Another thread has no such
    // queue to serve and just sleeps.
    if (rtl::MainThread::IsMainThread()) rtl::MainThread::CheckSynchronize(kPollMs);
    else QThread::msleep(kPollMs);
}

// Holds what the row buttons have in common, so that callers vary just the caption, the glyph and
// its colour. Colours are written alpha first: 0xFFCC0000 is an opaque red. The caller owns the
// result and passes it on to the row.
std::unique_ptr<TKOActionButtonInstanceData> ActionButton(const QString& text, const QString& glyph,
                                                          ui::TAlphaColor foregroundColor) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = true;
    data->Text = text;
    data->BackgroundGlyph = QStringLiteral("C");
    data->ForegroundGlyph = glyph;
    data->BackgroundGlyphColor = 0xFFEEEEEE;
    data->ForegroundGlyphColor = foregroundColor;
    return data;
}

// A count of the summary; a document that does not read counts 0, with a log line,
// so one damaged file does not take the list down.
// `counted`, when given, says whether the count could be made.
template <class Count>
int32_t SummaryCount(const TIBF_File* file, const char* what, Count count, bool* counted = nullptr) {
    // Set before counting and taken back in the catch, so the caller can tell a real 0 from a 0
    // that stands for a failure.
    if (counted) *counted = true;
    try {
        return count();
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Project list: the %1 of file %2 cannot be counted: %3")
                                 .arg(QLatin1String(what), file->ID.ToString(), rtl::MessageOf(e)));
        if (counted) *counted = false;
        return 0;
    }
}

}  // namespace

// ---- controller ---------------------------------------------------------------------------------

TControllerHome::TControllerHome(TKOApplication& application, THome& view) : application(application), view(view) {}

TControllerHome::~TControllerHome() = default;

// The click handlers ask this before they touch the current file or the wait text, so a tap for a
// screen that is not registered leaves everything as it was.
bool TControllerHome::IsPresentable(TViewEnum screen) const {
    return application.PresentationController().IsRegistered(screen);
}

// Does nothing when there is no main controller. A call has to be matched by HideWaitMessage,
// either here when presenting fails or by the screen that is entered.
void TControllerHome::ShowWaitMessage() {
    if (IMainViewController* main = application.PresentationController().ControllerMain())
        main->ShowWaitMessage(QString::fromLatin1(kWaitMessage));
}

void TControllerHome::HideWaitMessage() {
    if (IMainViewController* main = application.PresentationController().ControllerMain()) main->HideWaitMessage();
}

// Wires the frame's controls to this controller and creates the timers. BeforeEnterView
// dereferences cpToolHeaderSimple and BackFromModalView the delayTimer, so neither may run earlier
// than this.
void TControllerHome::PrepareView() {
    cpToolHeaderSimple = std::make_unique<TControllerPartToolHeaderSimple>(*view.ToolHeaderSimple1);

    view.edtSearch->SetTextPrompt(QStringLiteral("Filter Projects"));
    // Both events lead to FilterAction because one keystroke can raise either or both; the
    // comparison with appliedFilter there makes the second report cheap.
    view.edtSearch->OnChange = [this](rtl::TObject*) { FilterAction(); };
    view.edtSearch->OnTyping = [this](rtl::TObject*) { FilterAction(); };
    view.SearchInfoHeader1->SetVisible(false);
    view.SearchInfoHeader1->lblText->SetFontStyle(ui::FontItalic);

    TNavigationHeader& header = *view.NavigationHeader1;
    header.btnLeft->SetVisible(false);
    header.btnRight->SetVisible(false);
    header.lblTitle->SetText(QStringLiteral("Home"));
    header.lblSubTitle->SetText(QStringLiteral("Projects Currently Assigned..."));

    TSideBarHome& sidebar = *view.SideBarHome1;
    sidebar.btnSync->OnClick = [this](rtl::TObject*) {
        if (!IsPresentable(TViewEnum::Synchronize)) return;
        // The synchronisation screen hides the wait text when it is entered.
        ShowWaitMessage();
        if (!application.PresentationController().PresentView(TViewEnum::Synchronize)) HideWaitMessage();
    };
    sidebar.btnAccount->OnClick = [this](rtl::TObject*) {
        if (IsPresentable(TViewEnum::Account)) application.PresentationController().PresentView(TViewEnum::Account);
    };
    // The way to the new file setup; its return comes back through BackFromModalView.
    sidebar.btnNewFile->SetVisible(IsPresentable(TViewEnum::NewFileWithProgram));
    // Visibility was settled once, above; the click asks again, so it also holds if the
    // registration has changed since.
    sidebar.btnNewFile->OnClick = [this](rtl::TObject*) {
        if (IsPresentable(TViewEnum::NewFileWithProgram))
            application.PresentationController().PresentView(TViewEnum::NewFileWithProgram);
    };
    // Just empties the field. The list follows when the field reports its change to FilterAction.
    view.btnClear->OnClick = [this](rtl::TObject*) { view.edtSearch->SetText(QString()); };

    // Gives the lookup the text it searches. It must be in place before items are loaded and
    // filtered.
    itemLookup.SetOnItemLookupObjectToString([this](rtl::TObject* object) { return ItemLookupObjectToString(object); });

    // Timers start disabled and serve as one-shots: each of the four handlers switches its own
    // timer off first. An enabled timer therefore means that a request is pending, and the button
    // handlers test exactly that.
    const auto makeTimer = [](int interval, std::function<void()> handler) {
        auto timer = std::make_unique<ui::Timer>();
        timer->SetEnabled(false);
        timer->SetInterval(interval);
        timer->OnTimer = [handler = std::move(handler)](rtl::TObject*) { handler(); };
        return timer;
    };
    // The short 10 ms merely lets the call that started the timer return first. The longer delays
    // below also leave the event loop time to draw the wait text or close the question before the
    // work blocks it.
    delayTimer = makeTimer(10, [this] { DoDelayTimer(); });
    delayTimerLeave = makeTimer(500, [this] { DoDelayTimerLeave(); });
    delayDeleteTimer = makeTimer(500, [this] { DoDelayDeleteTimer(); });
    delayGeoCodeTimer = makeTimer(1000, [this] { DoDelayGeoCodeTimer(); });

    view.KOListView1->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        DoOnButtonClick(item, object);
    };
}

// Loads the data but adds no rows; AfterEnterView does that. The lookup has to be filled before
// the filter and the badge count, which both work on its entries.
void TControllerHome::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    application.SetCurrentFile(nullptr);
    cpToolHeaderSimple->Initialize();
    // Built for what its constructor does to the list view; nothing reads the object afterwards.
    const THomeListViewSetup setup(view.KOListView1, kTagLineColor, kTagLineColorSelected);
    IntializeLookupList();
    // A search text kept from the last visit still narrows the list.
    if (!view.edtSearch->GetText().isEmpty()) itemLookup.Filter(view.edtSearch->GetText());
    // Recorded even when empty, so that FilterAction does not rebuild the list for a text that is
    // already applied.
    appliedFilter = view.edtSearch->GetText();

    // Counts over the unfiltered entries, so the badge shows all files marked as done whatever the
    // search text is. With none the badge background is hidden.
    int done = 0;
    for (const TItemLookupEntry& entry : itemLookup.UnFilteredList())
        if (IsFileMarkedAsDone(static_cast<const TIBF_File*>(entry.object))) ++done;
    TSideBarHome& sidebar = *view.SideBarHome1;
    sidebar.lblBadgeText->SetText(QString::number(done));
    sidebar.lblBadgeBackground->SetVisible(done >= 1);
}

void TControllerHome::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    FillProjectList();
    UpdateProjectCountInfo();
    // Opening a project disables the list and a successful opening leaves it so; this makes it
    // usable again on the way back.
    view.KOListView1->SetEnabled(true);
}

// The lookup entries and the keys of rowContents are plain file pointers, so both are dropped
// before other screens can change or remove files. The rows themselves stand until AfterLeaveView.
void TControllerHome::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    itemLookup.Clear();
    rowContents.clear();
}

void TControllerHome::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    view.KOListView1->ClearItems();
}

// Defers the next step to DoDelayTimer, so that the modal screen's return can finish before
// another screen is presented. A second return while the timer is still running gets the stand-by
// message instead.
void TControllerHome::BackFromModalView(void* data) {
    TViewControllerBaseImpl::BackFromModalView(data);
    if (delayTimer->Enabled()) ui::Dialogs::ShowMessage(QString::fromLatin1(kStandByMessage));
    else delayTimer->SetEnabled(true);
}

// Goes through both entry steps again, including those of the base class and the badge. Reload is
// the narrower variant that renews just the lookup, the rows and the counts.
void TControllerHome::Refresh() {
    BeforeEnterView();
    AfterEnterView();
}

// ---- the lookup -----------------------------------------------------------------------------------

rtl::TDateTime TControllerHome::AssessmentDate(const TIBF_File* file) {
    // A result of 0 means "no date", whether the file is null, has no configuration or has one
    // that cannot be read. TypeChip and the sorting in IntializeLookupList both test for it.
    if (!file) return 0;
    try {
        const std::unique_ptr<JSONModel_FileConfigItems> configuration =
            JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault(QString()));
        if (!configuration) return 0;
        // Of several stages, the date of the last one counts.
        return configuration->GetEnsuredStage(configuration->GetLastStageID())->assessmentDateTime;
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Project list: the configuration of file %1 does not read: %2")
                                 .arg(file->ID.ToString(), rtl::MessageOf(e)));
        return 0;
    }
}

// Rebuilds the lookup from the store. Cached row contents go first, since their file pointers and
// counts may be out of date by now.
void TControllerHome::IntializeLookupList() {
    rowContents.clear();
    // The catalogue load is paused while the files are read.
    IAreaItemLookup* catalogue = application.AreaItemLookup();
    // Remembers whether this call asked for the pause, so that resume leaves a catalogue alone
    // that was already complete.
    bool paused = false;
    if (catalogue && !catalogue->IsListAvailable()) {
        // Pausing is a request, so the loop below waits until it takes effect. It also ends when
        // the thread stops or the list becomes complete in the meantime; otherwise it could wait
        // for a pause that no longer comes.
        catalogue->Pause();
        paused = true;
        while (catalogue->IsThreadRunning() && !catalogue->IsPaused() && !catalogue->IsListAvailable()) PollCatalogue();
    }
    // Called on both the normal and the failing path. It waits until the loader has really left
    // its pause.
    const auto resume = [&] {
        if (!paused) return;
        catalogue->Resume();
        while (catalogue->IsThreadRunning() && catalogue->IsPaused()) PollCatalogue();
    };
    try {
        // One row is enough, as all files hang on the anchor. Without a store, an entity class or
        // a row, anchor stays null and the list ends up empty.
        TIBF_UserExtension* anchor = nullptr;
        if (orm::TObjectManager* manager = application.ObjectManager()) {
            if (const meta::ClassInfo* anchorClass = FindAnchorEntityClass()) {
                const std::vector<rtl::TObject*> rows = manager->CreateCriteria(anchorClass).Take(1).ListObjects();
                if (!rows.empty()) anchor = dynamic_cast<TIBF_UserExtension*>(rows.front());
            }
        }
        // The start-up object holds the anchor row; after the store was cleared its
        // anchor is another object, which it reloads.
        TStartupObject& startup = application.StartupObject();
        if (anchor && anchor != startup.AnchorObject()) {
            startup.CheckAnchorObject();
            anchor = startup.AnchorObject();
        }

        // Pairs a file with its sort key, so that each configuration is parsed once and not again
        // for every comparison.
        struct Keyed {
            rtl::TDateTime key;
            TIBF_File* file;
        };
        std::vector<Keyed> files;
        if (anchor) {
            for (TIBF_File* file : *anchor->TransferFiles()) {
                if (!file) continue;
                const rtl::TDateTime date = AssessmentDate(file);
                // Files without a date come before all others.
                files.push_back({date == 0 ? -std::numeric_limits<double>::infinity() : date, file});
            }
        }
        // Oldest date first: keys 45000, none and 44000 come out as none, 44000, 45000. The stable
        // sort keeps files with equal keys in the order of TransferFiles, so rows do not swap
        // places between visits.
        std::stable_sort(files.begin(), files.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        std::vector<rtl::TObject*> objects;
        objects.reserve(files.size());
        for (const Keyed& k : files) objects.push_back(k.file);
        itemLookup.SetItems(objects, false);
    } catch (...) {
        // Without this an error while reading the files would leave the catalogue loader paused
        // for good.
        resume();
        throw;
    }
    resume();
}

// Builds the text that the search runs on. This callback can write: a file without client info
// gets an empty one, which is saved at once.
QString TControllerHome::ItemLookupObjectToString(rtl::TObject* object) {
    auto* file = dynamic_cast<TIBF_File*>(object);
    if (!file) return QString();
    TIBF_ClientInfo* client = file->ClientInfo();
    if (!client) {
        client = new TIBF_ClientInfo();
        file->SetClientInfo(client);
        application.SaveAnchor();
    }
    // Empty parts are skipped together with their blank. Company "Acme", no street, city "Troy"
    // and zip "12180" give "Acme Troy 12180 ", with a blank at the end.
    QString caption;
    for (const QString& part : {client->Company(), client->StreetAddress1(), client->City(), client->Zip()})
        if (!part.isEmpty()) caption += part + u' ';
    return caption;
}

void TControllerHome::FilterAction() {
    const QString text = view.edtSearch->GetText();
    if (text == appliedFilter) {
        // The same text again (a keystroke reported twice): only the clear button.
        view.btnClear->SetVisible(!text.isEmpty());
        return;
    }
    appliedFilter = text;
    // The lookup changes first, then the rows, then the counts. Between the first two steps a
    // row's position may belong to another file, so nothing that handles clicks may be put there.
    itemLookup.Filter(text);
    FillProjectList();
    UpdateProjectCountInfo();
}

// ---- the rows -------------------------------------------------------------------------------------

TProjectChip TControllerHome::StateChip(const TIBF_File* file) {
    // The done mark wins over the stored state: a marked file whose state is still InProgress
    // shows DONE.
    if (IsFileMarkedAsDone(file)) return {QStringLiteral("DONE"), 0xFFFFFFFF, 0xFF808080};
    switch (file->FileState()) {
    case TEnumFileState::InProgress: return {QStringLiteral("IN PROGRESS"), 0xFFFFFFFF, 0xFF7D9FC6};
    case TEnumFileState::New: return {QStringLiteral("NEW"), 0xFFFFFFFF, 0xFFF5A623};
    case TEnumFileState::Done: break;
    }
    // Reached for Done and for a stored value outside the enumeration.
    return {QStringLiteral("DONE"), 0xFFFFFFFF, 0xFF808080};
}

TProjectChip TControllerHome::TypeChip(const TIBF_File* file) {
    TProjectChip chip{QString(), 0xFF000000, 0x00000000};
    const rtl::TDateTime date = AssessmentDate(file);
    // Tested before the file type, so a file without a date shows this text whatever its type is.
    if (date == 0) {
        chip.Text = QStringLiteral("  Site Assessment Date: not assigned");
        return chip;
    }
    QString type;
    // The date is added for the site assessment types alone. For a type not listed here the text
    // stays empty and the chip holds two blanks.
    switch (file->FileType()) {
    case TEnumFileType::SiteAssessmentData:
    case TEnumFileType::ConsolidatedSiteAssessmentData:
    case TEnumFileType::SiteAssessmentDataNoTransformations:
        type = QStringLiteral("Site Assessment File,") + QString(24, u' ') + QStringLiteral("Date: ") +
               frames::LocalDateText(QStringLiteral("c"), date);
        break;
    case TEnumFileType::ProposalData:
    case TEnumFileType::ConsolidatedProposalData:
    case TEnumFileType::AcceptedProposalData: type = QStringLiteral("Proposal File"); break;
    case TEnumFileType::InstallationData:
    case TEnumFileType::ConsolidatedInstallationData:
    case TEnumFileType::InstallationDataNoTransformations: type = QStringLiteral("Installation File"); break;
    case TEnumFileType::VerificationData:
    case TEnumFileType::VerificationDataNoTransformations: type = QStringLiteral("Inspection File"); break;
    case TEnumFileType::CallbackNoTransformations: type = QStringLiteral("Callback File"); break;
    case TEnumFileType::MonitorInspection: type = QStringLiteral("Monitor Inspection File"); break;
    }
    chip.Text = QStringLiteral("  ") + type;
    return chip;
}

// Puts together the counts line of a row. Each count goes through SummaryCount on its own, so one
// unreadable document costs its own number and not the whole line.
QString TControllerHome::GetProjectSummaryText(TIBF_File* file) const {
    QString text;
    if (const TIBF_ProjectInfo* project = file->ProjectInfo()) {
        // Values shorter than two characters are left out; "AB" becomes "(AB)" followed by four
        // blanks, "A" adds nothing.
        for (const rtl::Nullable<QString>& value : {project->S100_1(), project->S100_20()}) {
            const QString slot = value.ValueOrDefault(QString());
            if (slot.size() >= 2) text += QStringLiteral("(") + slot + QStringLiteral(")    ");
        }
    }
    // The program's steps (their states in the file) and the file's to-do items the
    // overview lists with them, so that a to-do completed there shows here.
    const TControllerCaseData::TToDoItemCounts todos = TControllerCaseData::CountToDoItems(file);
    const int32_t visible =
        SummaryCount(file, "to-do steps", [&] { return GetVisibleAuditStepCount(file); }) + todos.shown;
    const int32_t completed =
        SummaryCount(file, "completed steps", [&] { return GetCompletedAuditStepCount(file); }) + todos.completed;
    text += QStringLiteral("ToDo: (%1) Completed: (%2)").arg(visible).arg(completed);
    const int32_t items = SummaryCount(file, "items", [&] { return application.GetAreaItemExistingCount(file); });
    if (items >= 1) text += QStringLiteral("      Items: (%1)").arg(items);
    // The count for the items decides whether the part appears, and the file's own photos are then
    // added. 2 item photos and 4 file photos give "Photos: (6)"; 0 and 4 give no photos part.
    // Notes work the same way.
    const int32_t itemPhotos = SummaryCount(file, "item photos", [&] { return GetAreaItemPhotoNoteCount(file); });
    if (itemPhotos >= 1)
        text += QStringLiteral("  Photos: (%1)")
                    .arg(itemPhotos + SummaryCount(file, "file photos", [&] { return GetFilePhotoNoteCount(file); }));
    const int32_t itemNotes = SummaryCount(file, "item notes", [&] { return GetAreaItemTextNoteCount(file); });
    if (itemNotes >= 1)
        text += QStringLiteral("  Notes: (%1)")
                    .arg(itemNotes + SummaryCount(file, "file notes", [&] { return GetFileTextNoteCount(file); }));
    const int32_t measures =
        SummaryCount(file, "measures", [&] { return application.GetAreaItemRecommendationCount(file); });
    if (measures >= 1) text += QStringLiteral("     Measures: (%1)").arg(measures);
    bool documentsCounted = true;
    const int32_t documents =
        SummaryCount(file, "documents", [&] { return GetFileSignableDocumentCount(file); }, &documentsCounted);
    // Documents that cannot be read are not "none": the row says their count is unknown.
    if (!documentsCounted) text += QStringLiteral("     Docs: ?");
    else if (documents >= 1) text += QStringLiteral("     Docs: (%1)").arg(documents);
    return text;
}

const TProjectRowContent& TControllerHome::RowContent(TIBF_File* file) {
    // The counts read several documents per file, so they are made once and kept while the user
    // filters. Changes to a file show after the cache is cleared, which IntializeLookupList and
    // BeforeLeaveView do. The returned reference points into the cache and must not be held beyond
    // that.
    const auto found = rowContents.find(file);
    if (found != rowContents.end()) return found->second;
    TProjectRowContent content;
    if (const TIBF_ClientInfo* client = file->ClientInfo()) {
        content.Company = client->Company();
        content.StreetAddress1 = client->StreetAddress1();
        content.City = client->City();
    }
    content.Summary = GetProjectSummaryText(file);
    content.State = StateChip(file);
    content.Type = TypeChip(file);
    // Directions are offered just for files where GetFileState returns no object.
    content.OffersDirections = GetFileState(file) == nullptr;
    return rowContents.emplace(file, std::move(content)).first->second;
}

void TControllerHome::AddRow(TIBF_File* file) {
    const TProjectRowContent& content = RowContent(file);
    TKOListViewItem* row = view.KOListView1->Items().Add();
    row->SetText(content.Company);
    row->SetData(Names::Detail1, meta::TValue(content.StreetAddress1));
    row->SetData(Names::Detail2, meta::TValue(content.City));
    row->SetData(Names::TextBottom, meta::TValue(content.Summary));

    auto tags = std::make_unique<TKOTagInstanceDataList>();
    // The order here is the order of the chips: state first, then type.
    for (const TProjectChip& chip : {content.State, content.Type}) {
        auto* tag = tags->Add<TKOTagInstanceDataTag>();
        tag->Text = chip.Text;
        tag->TextColor = chip.TextColor;
        tag->BackgroundColor = chip.BackgroundColor;
        tag->align = ui::TextAlign::Leading;
    }
    row->SetData(Names::Tag, std::move(tags));

    auto background = std::make_unique<TKOBackgroundInstanceData>();
    background->Color = 0xFFFFFFFF;
    background->SelectedColor = 0xFF009900;
    background->borderColor = 0xFF777777;
    background->borderSelectedColor = 0xFFEEEEEE;
    background->borderSides = ui::SideBottom;
    row->SetData(Names::Background, std::move(background));

    row->SetData(Names::ButtonMiddleLeft, ActionButton(QStringLiteral("Delete"), QStringLiteral("$"), 0xFFCC0000));
    // Overwritten row by row, so after a fill it describes the last row added. The click handler
    // therefore asks the tapped row for its button data instead of this field.
    isDirectionsButtonDisabled = !content.OffersDirections;
    if (!isDirectionsButtonDisabled)
        row->SetData(Names::ButtonMiddleRight, ActionButton(QStringLiteral("Directions"), QStringLiteral("I"), 0xFF000000));
    row->SetData(Names::ButtonRight, ActionButton(QStringLiteral("View Project"), QStringLiteral("w"), 0xFF000000));
}

// Adds the rows in the order of FilteredList, which FileOfRow depends on; sorting or skipping rows
// here would make the buttons act on the wrong file. A missing settings object is treated like one
// that was never synchronised.
void TControllerHome::FillProjectList() {
    TKOListView* list = view.KOListView1;
    list->BeginUpdate();
    list->ClearItems();
    for (const TItemLookupEntry& entry : itemLookup.FilteredList()) AddRow(static_cast<TIBF_File*>(entry.object));
    const TKOSettings* settings = application.SettingsObject();
    const rtl::TDateTime lastSync = settings ? settings->LastSync() : 0;
    // Never synchronised: no date under "Last Sync".
    view.SideBarHome1->lblLastSyncDate->SetText(frames::DateText(QStringLiteral("ddddd"), lastSync));
    view.SideBarHome1->lblLastSyncTime->SetText(frames::DateText(QStringLiteral("tt"), lastSync));
    list->EndUpdate();
}

void TControllerHome::UpdateProjectCountInfo() {
    const int total = itemLookup.TotalCount();
    const int shown = itemLookup.FilterCount();
    TSearchInfoHeader& info = *view.SearchInfoHeader1;
    // The info header appears for an empty list, whether nothing is stored or nothing matches; the
    // branches below choose the text.
    info.SetVisible(total == 0 || shown == 0);
    // Has to come first, because with no files shown equals total as well. The other cases read "1
    // Project" for 1 of 1, "Showing 3 of 12 Projects" for 3 of 12, and "Showing 0 of 12 Projects"
    // with the info header when nothing matches.
    if (total == 0) {
        info.SetIsLargeHeight(false);
        info.lblText->SetText(QStringLiteral("No Projects are downloaded."));
        view.lblFileCount->SetText(QStringLiteral("0 Projects"));
    } else if (shown == total) {
        view.lblFileCount->SetText((shown == 1 ? QStringLiteral("%1 Project") : QStringLiteral("%1 Projects")).arg(shown));
    } else if (shown != 0) {
        view.lblFileCount->SetText(QStringLiteral("Showing %1 of %2 Projects").arg(shown).arg(total));
    } else {
        info.SetIsLargeHeight(false);
        info.lblText->SetText(QStringLiteral("No Projects match your criteria."));
        view.lblFileCount->SetText(QStringLiteral("Showing %1 of %2 Projects").arg(0).arg(total));
    }
    view.btnClear->SetVisible(!view.edtSearch->GetText().isEmpty());
}

// ---- the row buttons ------------------------------------------------------------------------------

TIBF_File* TControllerHome::FileOfRow(TKOListViewItem* item) const {
    if (!item) return nullptr;
    const int index = item->Index();
    const TItemLookupEntries& entries = itemLookup.FilteredList();
    // A row whose position lies outside the current entries yields null, and DoOnButtonClick then
    // ignores the tap.
    if (index < 0 || index >= int(entries.size())) return nullptr;
    return static_cast<TIBF_File*>(entries[size_t(index)].object);
}

void TControllerHome::DoOnButtonClick(TKOListViewItem* item, TKOListItemSimpleControl* object) {
    TIBF_File* file = FileOfRow(item);
    if (!file || !object) return;
    // All buttons of a row arrive in this one handler; the name, the same one AddRow stored the
    // button data under, tells them apart.
    const QString& name = object->Name();
    if (name == Names::ButtonRight) {
        // A pending request keeps its file: a second one is refused, nothing changes.
        if (delayTimerLeave->Enabled() || delayDeleteTimer->Enabled()) {
            ui::Dialogs::ShowMessage(QString::fromLatin1(kStandByMessage));
            return;
        }
        if (!IsPresentable(TViewEnum::CaseData)) return;
        application.SetCurrentFile(file);
        // Kept apart from the current file, which other handlers may change before the timer
        // fires.
        openFile = file;
        // Blocks further taps on the rows during the delay. DoDelayTimerLeave enables the list
        // again if the screen does not open.
        view.KOListView1->SetEnabled(false);
        ShowWaitMessage();
        delayTimerLeave->SetEnabled(true);
    } else if (name == Names::ButtonMiddleRight) {
        // The button answers taps where it is not drawn too.
        if (!item->GetHasData(Names::ButtonMiddleRight)) return;
        if (delayGeoCodeTimer->Enabled()) {
            ui::Dialogs::ShowMessage(QString::fromLatin1(kStandByMessage));
            return;
        }
        application.SetCurrentFile(file);
        LogMessage(ltInfo, QStringLiteral("Directions button pressed! enabling delayGeoCodeTimer..."));
        // Until the rows are rebuilt.
        object->SetEnabled(false);
        // Read by DoDelayGeoCodeTimer. Deleting the same file beforehand clears it and stops the
        // timer, so the handler does not get a pointer to a removed file.
        geoCodeFile = file;
        delayGeoCodeTimer->SetEnabled(true);
    } else if (name == Names::ButtonMiddleLeft) {
        if (delayDeleteTimer->Enabled() || delayTimerLeave->Enabled()) {
            ui::Dialogs::ShowMessage(QString::fromLatin1(kStandByDeleteMessage));
            return;
        }
        application.SetCurrentFile(file);
        ui::Dialogs::MessageDlg(
            QString::fromLatin1(kDeleteQuestion), ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
            [this, file](ui::TModalResult result) {
                // Looked up again when the answer arrives, since another request may have started
                // while the question was open. The check made before the question covers just the
                // moment of the tap.
                const bool openPending = delayTimerLeave->Enabled();
                if (result == ui::mrOk && !delayDeleteTimer->Enabled() && !openPending) {
                    deleteFile = file;
                    delayDeleteTimer->SetEnabled(true);
                    return;
                }
                if (result == ui::mrOk) ui::Dialogs::ShowMessage(QString::fromLatin1(kStandByDeleteMessage));
                // After a cancelled or refused delete the current file is reset, but not when a
                // project is about to open or another file has become current. An accepted delete
                // has returned above and leaves the reset to DoDelayDeleteTimer.
                if (!openPending && application.CurrentFile() == file) application.SetCurrentFile(nullptr);
            });
    }
}

void TControllerHome::DoDelayTimer() {
    // Switched off before anything else, so the timer does not fire again while the next screen is
    // being presented.
    delayTimer->SetEnabled(false);
    if (IsPresentable(TViewEnum::ClientInfo) && IsPresentable(TViewEnum::CaseData)) {
        // The new file's client info; going back from it leads to the overview.
        application.PresentationController().PresentViewWithInsert(TViewEnum::ClientInfo, TNullableView(TViewEnum::CaseData));
        return;
    }
    // Without those screens the list shows again, with the new file.
    Refresh();
}

void TControllerHome::DoDelayTimerLeave() {
    delayTimerLeave->SetEnabled(false);
    // Taking the file out of the field ends the request, whatever happens below.
    TIBF_File* file = std::exchange(openFile, nullptr);
    // Undoes what the View Project tap set up, for the cases where the overview does not appear.
    const auto restore = [this] {
        HideWaitMessage();
        view.KOListView1->SetEnabled(true);
        application.SetCurrentFile(nullptr);
    };
    if (!file) {
        restore();
        return;
    }
    // Set once more, because the current file may have changed between the tap and this call.
    application.SetCurrentFile(file);
    bool presented = false;
    try {
        // The overview hides the wait text when it is entered.
        presented = application.PresentationController().PresentView(TViewEnum::CaseData);
    } catch (...) {
        restore();
        throw;
    }
    // On success the list stays disabled; AfterEnterView enables it when the user comes back.
    if (!presented) restore();
}

// The rows go first, so none is left standing that would point by its position into the new
// entries. The search text is applied again after loading, as the lookup then holds the new files.
void TControllerHome::Reload() {
    view.KOListView1->ClearItems();
    IntializeLookupList();
    appliedFilter = view.edtSearch->GetText();
    if (!appliedFilter.isEmpty()) itemLookup.Filter(appliedFilter);
    FillProjectList();
    UpdateProjectCountInfo();
}

void TControllerHome::DoDelayDeleteTimer() {
    delayDeleteTimer->SetEnabled(false);
    TIBF_File* file = std::exchange(deleteFile, nullptr);
    // With the search emptied, the full list is shown after the delete.
    view.edtSearch->SetText(QString());
    // Holds back a failure of RemoveFile, so that the current file is reset and the list reloaded
    // before the error goes on to the caller. The list then shows what is really stored, whether
    // or not the delete worked.
    std::exception_ptr error;
    if (file) {
        // Directions still pending for the file go with it.
        if (geoCodeFile == file) {
            delayGeoCodeTimer->SetEnabled(false);
            geoCodeFile = nullptr;
        }
        try {
            // The pointer is not used again after this call; Reload also drops the cached row
            // content stored under it.
            application.RemoveFile(file);
        } catch (...) {
            error = std::current_exception();
        }
    }
    application.SetCurrentFile(nullptr);
    Reload();
    if (error) std::rethrow_exception(error);
}

void TControllerHome::DoDelayGeoCodeTimer() {
    delayGeoCodeTimer->SetEnabled(false);
    LogMessage(ltInfo, QStringLiteral("DoDelayGeoCodeTimer triggered..."));
    TIBF_File* file = std::exchange(geoCodeFile, nullptr);
    if (!file) return;
    // Taken from the stored file and not from the current one, which may be reset just below.
    const TIBF_ClientInfo* client = file->ClientInfo();
    // The current file goes back to none, unless it is being opened meanwhile.
    if (application.CurrentFile() == file && !delayTimerLeave->Enabled() &&
        application.PresentationController().GetCurrentView() == TViewEnum::Home)
        application.SetCurrentFile(nullptr);
    LogMessage(ltInfo, QStringLiteral("calling OpenGeoCode()..."));
    OpenGeoCode(client);
}

// ---- frame ----------------------------------------------------------------------------------------

THome::THome(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    // Creates the controls and their layout; texts that change and the event handlers are set by
    // the controller.
    SetName(QStringLiteral("Home"));
    SetSize(768, 1024);

    ToolHeaderSimple1 = new TToolHeaderSimple(this);
    ToolHeaderSimple1->SetAlign(ui::AlignLayout::MostTop);
    ToolHeaderSimple1->SetParent(this);

    SideBarHome1 = new TSideBarHome(this);
    SideBarHome1->SetParent(this);

    NavigationHeader1 = new TNavigationHeader(this);
    NavigationHeader1->SetBounds(0, 0, 768, TNavigationHeader::kHeight);
    NavigationHeader1->SetParent(this);

    // The count and the search field under the header.
    Rectangle2 = new ui::Rectangle(this);
    Rectangle2->SetName(QStringLiteral("Rectangle2"));
    Rectangle2->SetAlign(ui::AlignLayout::Top);
    // The y of 100 lies between the header's 0 and the 200 of SearchInfoHeader1, which keeps the
    // three in this order down the screen.
    Rectangle2->SetBounds(0, 100, 768, 47);
    Rectangle2->SetFillColor(0xFFFFFFFF);
    Rectangle2->SetStrokeColor(0xFFB3B3B3);
    Rectangle2->SetSides(ui::SideBottom);
    Rectangle2->SetPadding(ui::Bounds(20, 8, 12, 8));
    Rectangle2->SetParent(this);
    lblFileCount = frames::AddLabel(this, Rectangle2, QStringLiteral("lblFileCount"), ui::AlignLayout::Client, 15,
                                    0xFF333333);
    lblFileCount->SetFontStyle(ui::FontBold);

    edtSearch = new ui::Edit(this);
    edtSearch->SetName(QStringLiteral("edtSearch"));
    edtSearch->SetAlign(ui::AlignLayout::Right);
    edtSearch->SetWidth(240);
    edtSearch->SetFontSize(14);
    edtSearch->SetParent(Rectangle2);
    KelvaneImageButton1 = frames::AddImageButton(this, edtSearch, QStringLiteral("KelvaneImageButton1"),
                                                 ui::AlignLayout::Right, QString());
    KelvaneImageButton1->SetWidth(25);
    // The magnifier is decoration: without hit testing, a tap on it goes to the search field.
    KelvaneImageButton1->SetHitTest(false);
    // An alpha of 0 makes both the background and its glyph invisible, so just the foreground
    // glyph is drawn.
    KelvaneImageButton1->SetBackgroundColor(0x00000000);
    KelvaneImageButton1->SetBackgroundGlyphColor(0x00FFFFFF);
    KelvaneImageButton1->SetForegoundGlyph(QStringLiteral("u"));
    KelvaneImageButton1->SetForegroundColor(0xFF000000);
    KelvaneImageButton1->SetForegroundGlyphSize(18);
    // The glyphs fill the field's height, over the caption's room.
    KelvaneImageButton1->SetGlyphMargins(ui::Bounds(0, 0, 0, -36));
    btnClear = frames::AddButton(this, edtSearch, QStringLiteral("btnClear"), ui::AlignLayout::Right,
                                 QStringLiteral("X"), 18);
    btnClear->SetBounds(-100000, 0, 24, 28);  // before the magnifier
    btnClear->SetFontColor(0xFF808080);
    btnClear->SetBackgroundColor(0xFF808080);
    btnClear->SetOpacity(0.6f);
    // Hidden until there is text to clear; FilterAction and UpdateProjectCountInfo switch it from
    // then on.
    btnClear->SetVisible(false);

    SearchInfoHeader1 = new TSearchInfoHeader(this);
    SearchInfoHeader1->SetBounds(0, 200, 768, TSearchInfoHeader::kHeight);
    SearchInfoHeader1->SetParent(this);

    KOListView1 = new TKOListView(this);
    KOListView1->SetName(QStringLiteral("KOListView1"));
    // Takes the room that the other aligned parts leave.
    KOListView1->SetAlign(ui::AlignLayout::Client);
    KOListView1->SetParent(this);

    // Created last, so the controller gets a frame whose controls all exist.
    controller = std::make_unique<TControllerHome>(application, *this);
}

THome::~THome() = default;

TScreenFactory HomeScreen(TKOApplication& application) { return FrameFactory<THome>(application); }
