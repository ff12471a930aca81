/*
 * Sets up a new project file from a chosen program, funding allocations and default operating
 * schedule, then saves it under the signed-in user. Entering the screen builds a blank file;
 * Create File fills it, adds it to the user's transfer files, makes it current and saves
 * everything at once. Until that save succeeds, the controller's unsaved list owns the file and
 * its records, so cancelling, leaving or a failed save deletes them. After the save the pointers
 * are released, because the store holds the objects. The frame only lays out the controls; the
 * controller attaches their handlers in PrepareView.
 */
#include "screens/case/NewFileWithProgramScreen.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "app/UnhandledException.h"
#include "casefile/ObjectDetails.h"
#include "documents/HistoryDocuments.h"
#include "engine/proposal/FundingSources.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/NumberText.h"
#include "screens/case/RadioButton.h"
#include "screens/frames/ToolHeaderSimple.h"
#include "screens/items/OperatingSchedulePicker.h"

#include <algorithm>

namespace {

// The label wraps inside its fixed box and starts at the top left, so a longer text needs a taller
// box. It takes no taps because the hit test is off.
ui::Text* PlaceText(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w, float h,
                    float size, bool bold, const QString& text) {
    auto* label = new ui::Text(owner);
    label->SetName(name);
    label->SetBounds(x, y, w, h);
    label->SetFontSize(size);
    if (bold) label->SetFontStyle(ui::FontBold);
    label->SetColor(0xFF222222);
    label->SetHorzTextAlign(ui::TextAlign::Leading);
    label->SetVertTextAlign(ui::TextAlign::Leading);
    label->SetWordWrap(true);
    label->SetHitTest(false);
    label->SetText(text);
    label->SetParent(parent);
    return label;
}

// The shared group name makes the buttons exclude each other. CreateFile relies on that: it asks
// for 24 hours, then for custom, and takes 12 hours when neither is checked.
TRadioButton* PlaceRadio(ui::Component* owner, ui::Control* parent, const QString& name, float y, float w,
                         const QString& text) {
    auto* radio = new TRadioButton(owner);
    radio->SetName(name);
    radio->SetGroupName(QStringLiteral("1"));
    radio->SetBounds(24, y, w, 30);
    radio->SetFontSize(14);
    radio->SetText(text);
    radio->SetParent(parent);
    return radio;
}

// With the fill off, the background colour does not show as a surface, so the same colour is also
// given to the text. The width of 140 is repeated in the frame's constructor, where the right-hand
// button's position is worked out from it.
TKelvaneButton* PlaceOutlinedButton(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y,
                                    const QString& text, ui::TAlphaColor color) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetBounds(x, y, 140, 41);
    button->SetBackgroundColor(color);
    button->SetShowBorder(true);
    button->SetShowFill(false);
    button->SetFontColor(color);
    button->SetFontSize(16);
    button->SetTextAlign(ui::TextAlign::Center);
    button->SetText(text);
    button->SetParent(parent);
    return button;
}

}  // namespace

// ---- controller ---------------------------------------------------------------------------------

TControllerNewFileWithProgram::TControllerNewFileWithProgram(TKOApplication& application, TNewFileWithProgram& view)
    : application(application), view(view) {}

TControllerNewFileWithProgram::~TControllerNewFileWithProgram() = default;

// Takes ownership of a record until the save and hands back the same pointer in its own type, so
// creating and registering fit in one expression. Records made for the new file should go through
// here, or a failed or cancelled creation would leak them.
template <class T>
T* TControllerNewFileWithProgram::Own(T* object) {
    unsaved.emplace_back(object);
    return object;
}

// Erasing the entry deletes the object, since the list holds owning pointers. The caller must
// first make sure that nothing still points to it. An object that is not in the list is left
// alone.
void TControllerNewFileWithProgram::Disown(rtl::TObject* object) {
    const auto it = std::find_if(unsaved.begin(), unsaved.end(), [object](const auto& o) { return o.get() == object; });
    if (it != unsaved.end()) unsaved.erase(it);
}

// Leaves a file with an empty client info, so it has one before CreateFile puts the final record
// in its place. Call DiscardNewFile first when a file may still be pending, because this
// overwrites newFile without deleting the old one.
void TControllerNewFileWithProgram::MakeNewFile() {
    newFile = Own(new TIBF_File());
    newFile->SetClientInfo(Own(new TIBF_ClientInfo()));
    newFile->SetFileType(TEnumFileType::SiteAssessmentData);
    newFile->SetFileState(TEnumFileState::New);
}

// The current file is reset before the deletion, so the application is not left with a pointer to
// a deleted file; another current file stays as it is. Calling this with nothing pending does no
// harm, which Cancel and AfterLeaveView rely on when they run one after the other.
void TControllerNewFileWithProgram::DiscardNewFile() {
    if (newFile && application.CurrentFile() == newFile) application.SetCurrentFile(nullptr);
    newFile = nullptr;
    unsaved.clear();
}

void TControllerNewFileWithProgram::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    cpToolHeaderSimple = std::make_unique<TControllerPartToolHeaderSimple>(*view.ToolHeaderSimple1);
    view.btnContinue->OnClick = [this](rtl::TObject*) { CreateFile(); };
    view.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    view.cbProgram->OnChange = [this](rtl::TObject*) { ProgramChange(); };
    for (TRadioButton* radio : {view.rb12, view.rb24, view.rbCustom})
        radio->OnChange = [this](rtl::TObject*) { ScheduleChoiceChange(); };
    view.lblDescription->SetText(QString::fromLatin1(kDescription));
}

void TControllerNewFileWithProgram::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    programs.clear();
    // Without an object manager the program list stays empty, and FillPrograms then disables
    // Create File.
    if (orm::TObjectManager* manager = application.ObjectManager())
        for (TIBF_Program* program : manager->FindAll<TIBF_Program>()) programs.push_back(program);
    cpToolHeaderSimple->Initialize();
    // Drops what an earlier visit may have left before a new file is made, so at most one file is
    // pending.
    DiscardNewFile();
    MakeNewFile();
}

void TControllerNewFileWithProgram::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    FillPrograms();
    // Each visit starts at 12 hours. The hours field is cleared and disabled explicitly, so this
    // does not depend on the radio button reporting a change when it was checked already.
    view.rb12->SetIsChecked(true);
    view.edtHoursPerYear->SetText(QString());
    view.edtHoursPerYear->SetEnabled(false);
}

// After a successful creation newFile is null and the unsaved list is empty, so this neither
// deletes the saved file nor resets the current one.
void TControllerNewFileWithProgram::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    DiscardNewFile();
}

void TControllerNewFileWithProgram::FillPrograms() {
    view.cbProgram->Items().Clear();
    for (TIBF_Program* program : programs) view.cbProgram->Items().AddObject(program->Title(), program);
    if (!programs.empty()) {
        // The selection change lists the program's funding sources.
        view.cbProgram->SetItemIndex(0);
        // Set directly as well, so CreateFile has its program even if selecting the index raises
        // no change event.
        selectedProgram = programs.front();
        view.btnContinue->SetEnabled(true);
    } else {
        // With no program there is no selection to fill the allocations, so the list is emptied
        // here and Create File is switched off.
        view.cbProgram->SetItemIndex(-1);
        selectedProgram = nullptr;
        view.btnContinue->SetEnabled(false);
        view.lbFundingSources->Clear();
    }
}

// Rebuilds the allocation list for the selected program, which also drops the check marks set for
// the previous one. With no program selected, no funding sources on the program, or no cache entry
// for its ID, the list ends up empty.
void TControllerNewFileWithProgram::ProgramChange() {
    auto* program = dynamic_cast<TIBF_Program*>(view.cbProgram->SelectedObject());
    selectedProgram = program;
    view.lbFundingSources->BeginUpdate();
    view.lbFundingSources->Clear();
    if (program && !program->FundingSources().ValueOrDefault(QString()).isEmpty()) {
        const IProgramFundingSourcesCache* cache = application.ProgramFundingSourcesCache();
        if (const TFundingSources* sources = cache ? cache->FindProgramFundingSources(program->ID) : nullptr) {
            for (const FundingSource* source : sources->fundingSources)
                if (source) view.lbFundingSources->Add(source->name);
        }
    }
    view.lbFundingSources->EndUpdate();
}

// Serves all three radio buttons and reads only the custom one, so it does not matter which of
// them reported. Hours already typed stay in the field when another choice is made, but CreateFile
// ignores them.
void TControllerNewFileWithProgram::ScheduleChoiceChange() {
    view.edtHoursPerYear->SetEnabled(view.rbCustom->IsChecked());
}

// Checks the input first, while nothing has been changed, then fills the file inside one try block
// so that any failure is undone in one place. On success the screen closes; on failure it stays
// open with a fresh file, ready for another attempt.
void TControllerNewFileWithProgram::CreateFile() {
    // No file is pending after a successful creation, so a second tap before the screen closes
    // does nothing.
    if (!newFile) return;
    // 1. The default operating schedule.
    QString scheduleName = QStringLiteral("On for 12 hours per day");
    double hours = kHours12;
    if (view.rb24->IsChecked()) {
        scheduleName = QStringLiteral("On for 24 hours per day");
        hours = kHours24;
    } else if (view.rbCustom->IsChecked()) {
        // Both checks must pass before the conversion below, which takes the value without testing
        // for null. Either one returns with the pending file untouched, so the user can correct
        // the hours and try again.
        const QString text = view.edtHoursPerYear->GetText();
        if (!ui::CheckNumberField(QStringLiteral("Hours per Year"), *view.edtHoursPerYear)) return;
        if (!TOperatingScheduleUXHelper::NotAValidValueText(text).isEmpty()) {
            TOperatingScheduleUXHelper::ShowNotAValidValueMessage(text);
            return;
        }
        scheduleName = QStringLiteral("Custom");
        hours = StrToNullableDouble(text).Value();
    }

    TIBF_File* file = newFile;
    TIBF_Program* program = selectedProgram;
    TKOSettings* settings = application.SettingsObject();
    TIBF_UserExtension* anchor = application.StartupObject().AnchorObject();
    TKOFileState* state = nullptr;
    try {
        auto* schedule = Own(new TIBF_OperatingSchedule());
        schedule->SetName(scheduleName);
        schedule->SetHoursPerYear(hours);
        file->Operating_Schedules()->Add(schedule);
        schedule->Set_File(file);
        file->SetDefault_Operating_Schedule(hours);

        // 2. to 5. The program, its funding sources, the client and building records.
        file->Set_Program(program);
        // The names of the checked allocations are stored, not their objects. If none is checked,
        // the joined list has no entries, which the screen describes as no filtering.
        QStringList checked;
        if (program) {
            for (int i = 0; i < view.lbFundingSources->Count(); ++i)
                if (view.lbFundingSources->ItemByIndex(i)->IsChecked())
                    checked << view.lbFundingSources->ItemByIndex(i)->GetText();
        }
        file->SetSelectedFundingSources(rtl::JoinCommaText(checked));
        auto* building = Own(new TIBF_BuildingInfo());
        file->SetBuildingInfo(building);
        // The new client info is set before the old one is deleted, so the file never points to a
        // deleted record.
        TIBF_ClientInfo* replaced = file->ClientInfo();
        auto* client = Own(new TIBF_ClientInfo());
        file->SetClientInfo(client);
        Disown(replaced);
        // The program supplies the class identifiers and the five expression texts of both
        // records. Without a program they keep the values they were created with.
        if (program) {
            building->SetClassIdentifier(program->BuildingInfoClassIDForNewFiles());
            client->SetClassIdentifier(program->ClientInfoClassIDForNewFiles());
            building->SetSExpressions1(program->SExpressionsBuildingInfoForNewFiles1());
            building->SetSExpressions2(program->SExpressionsBuildingInfoForNewFiles2());
            building->SetSExpressions3(program->SExpressionsBuildingInfoForNewFiles3());
            building->SetSExpressions4(program->SExpressionsBuildingInfoForNewFiles4());
            building->SetSExpressions5(program->SExpressionsBuildingInfoForNewFiles5());
            client->SetSExpressions1(program->SExpressionsClientInfoForNewFiles1());
            client->SetSExpressions2(program->SExpressionsClientInfoForNewFiles2());
            client->SetSExpressions3(program->SExpressionsClientInfoForNewFiles3());
            client->SetSExpressions4(program->SExpressionsClientInfoForNewFiles4());
            client->SetSExpressions5(program->SExpressionsClientInfoForNewFiles5());
        }

        // 6. and 7. The signed-in user's file, the current one.
        if (!anchor) throw rtl::Exception(QStringLiteral("No signed-in user to create the file for"));
        anchor->TransferFiles()->Add(file);
        application.SetCurrentFile(file);

        // 8. to 10. Configuration and history of stage 1, the modification date; the
        // times in UTC, as everywhere in the file.
        const rtl::TDateTime now = rtl::NowUtc();
        // The file stores the text form, so the stage must be complete before ToString runs; later
        // changes to this local object would not reach the file. The history below works the same
        // way.
        JSONModel_FileConfigItems configuration;
        JSONModel_FileConfigItem* stage = configuration.GetEnsuredStage(1);
        stage->fileType = file->FileType();
        stage->assessmentDateTime = now;
        file->SetConfiguration(JSONModel_FileConfigItems::ToString(&configuration));
        JSONModel_FileHistoryItems history;
        JSONModel_FileHistoryItem* entry = history.GetEnsuredStage(1);
        entry->lastChanged = now;
        entry->userID = settings ? settings->UserID().ValueOrDefault(QString()) : QString();
        entry->fullName = settings ? settings->FullName().ValueOrDefault(QString()) : QString();
        file->SetHistory(JSONModel_FileHistoryItems::ToString(&history));
        file->SetLastModifiedDate(now);

        // 11. and 12. The file with its records and its state row (new and local) in one
        // save: the file takes its identifier now, so the state row can name it.
        file->ID = rtl::TGUID::NewGuid();
        // Without settings the file is still saved, but with no state row and with an empty user
        // in its history.
        if (settings) {
            state = new TKOFileState();
            state->SetFileOid(file->ID);
            state->SetMarkedAsDone(false);
            state->SetIsNewAndLocal(true);
            settings->FileStates()->Add(state);
        }
        application.SaveAnchor();
    } catch (const std::exception& e) {
        // Nothing of the file stays: not in the lists, not current, not in the store.
        if (anchor) anchor->TransferFiles()->Remove(file);
        if (state) {
            settings->FileStates()->Remove(state);
            delete state;
        }
        // Runs after the lists have let go of the file and the state row, because it deletes the
        // file. It also clears the current file if that was already set.
        DiscardNewFile();
        MakeNewFile();
        ReportUnhandledException(QStringLiteral("Create File"), e);
        return;
    }
    // 13. The store holds the file now.
    for (std::unique_ptr<rtl::TObject>& object : unsaved) (void)object.release();
    // The pointers were released above, so clearing deletes nothing. Clearing without that release
    // would destroy the records just saved.
    unsaved.clear();
    newFile = nullptr;
    view.cbProgram->Items().Clear();
    programs.clear();
    selectedProgram = nullptr;
    // 14. Back to the screen below, without data.
    application.PresentationController().BackFromModalView(nullptr);
}

// The file is dropped before navigation. If the screen stays, a new one is needed, since
// CreateFile does nothing without a pending file.
void TControllerNewFileWithProgram::Cancel() {
    DiscardNewFile();
    if (!application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage)))
        MakeNewFile();  // nowhere to go back to: the screen stays, with a fresh file
}

// ---- frame ----------------------------------------------------------------------------------------

TNewFileWithProgram::TNewFileWithProgram(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("NewFileWithProgram"));
    SetSize(768, 1024);
    ToolHeaderSimple1 = new TToolHeaderSimple(this);
    ToolHeaderSimple1->SetParent(this);

    auto* area = new ui::Rectangle(this);
    area->SetName(QStringLiteral("rectBackground"));
    area->SetAlign(ui::AlignLayout::Client);
    area->SetFillColor(0xFF3C3C3C);
    area->SetStrokeKind(ui::BrushKind::None);
    area->SetParent(this);

    // The panel is 737 wide with a margin of 24 on each side, which leaves 689 for the content.
    // Centred in 768, it starts at 15.5.
    constexpr float w = 737, inner = 737 - 48;
    rectPanel = new ui::Rectangle(this);
    rectPanel->SetName(QStringLiteral("rectPanel"));
    rectPanel->SetBounds((768 - w) / 2, 40, w, 793);
    rectPanel->SetFillColor(0xFFFFFFFF);
    rectPanel->SetStrokeKind(ui::BrushKind::None);
    rectPanel->SetXRadius(8);
    rectPanel->SetYRadius(8);
    rectPanel->SetParent(area);

    Label1 = PlaceText(this, rectPanel, QStringLiteral("Label1"), 24, 16, inner, 30, 18, true,
                       QStringLiteral("New File Setup"));
    Label1->SetHorzTextAlign(ui::TextAlign::Center);
    Text1 = PlaceText(this, rectPanel, QStringLiteral("Text1"), 24, 58, inner, 22, 15, true, QStringLiteral("Program"));
    Text2 = PlaceText(this, rectPanel, QStringLiteral("Text2"), 24, 84, inner, 22, 14, false,
                      QStringLiteral("Select a program for this file:"));
    cbProgram = new ui::ComboBox(this);
    cbProgram->SetName(QStringLiteral("cbProgram"));
    cbProgram->SetBounds(24, 110, inner, 36);
    cbProgram->SetFontSize(14);
    cbProgram->SetParent(rectPanel);
    lblDescription = PlaceText(this, rectPanel, QStringLiteral("lblDescription"), 24, 154, inner, 87, 14, false, QString());

    Text7 = PlaceText(this, rectPanel, QStringLiteral("Text7"), 24, 246, inner, 22, 15, true, QStringLiteral("Allocations"));
    Text8 = PlaceText(this, rectPanel, QStringLiteral("Text8"), 24, 272, inner, 54, 14, false,
                      QStringLiteral("You can limit the searchable items to the ones defined within one or more "
                                     "allocations. Select the allocation(s) in the list below. If no allocation is "
                                     "selected, then no filtering restrictions will apply."));
    lbFundingSources = new ui::ListBox(this);
    lbFundingSources->SetName(QStringLiteral("lbFundingSources"));
    lbFundingSources->SetBounds(24, 330, inner, 159);
    lbFundingSources->SetShowCheckboxes(true);
    lbFundingSources->SetParent(rectPanel);

    Text3 = PlaceText(this, rectPanel, QStringLiteral("Text3"), 24, 502, inner, 22, 15, true,
                      QStringLiteral("Default Operating Schedule"));
    Text4 = PlaceText(this, rectPanel, QStringLiteral("Text4"), 24, 528, inner, 22, 14, false,
                      QStringLiteral("When calculating energy savings, assume that all its items in this building are:"));
    // The hours in these two labels are 12 × 364 = 4,368 and 24 × 364 = 8,736, a year of 52 whole
    // weeks. The stored values come from kHours12 and kHours24, so labels and constants must be
    // changed together.
    rb12 = PlaceRadio(this, rectPanel, QStringLiteral("rb12"), 556, inner,
                      QStringLiteral("On for 12 hours per day (4,368 hours per year) - more common for Residential"));
    rb24 = PlaceRadio(this, rectPanel, QStringLiteral("rb24"), 590, inner,
                      QStringLiteral("On for 24 hours per day (8,736 hours per year) - more common for Commercial"));
    // Only 300 wide, unlike the other two, because the hours field shares its row: the button ends
    // at 324, the field runs from 330 to 399 and the unit follows at 407.
    rbCustom = PlaceRadio(this, rectPanel, QStringLiteral("rbCustom"), 624, 300,
                          QStringLiteral("On for a custom number of hours per year:"));
    edtHoursPerYear = new ui::Edit(this);
    edtHoursPerYear->SetName(QStringLiteral("edtHoursPerYear"));
    edtHoursPerYear->SetBounds(330, 624, 69, 30);
    edtHoursPerYear->SetFontSize(14);
    edtHoursPerYear->SetKeyboardType(ui::VirtualKeyboardType::NumberPad);
    ui::SetNumberFilter(*edtHoursPerYear, QStringLiteral("0123456789"));
    edtHoursPerYear->SetParent(rectPanel);
    Text5 = PlaceText(this, rectPanel, QStringLiteral("Text5"), 407, 630, 100, 22, 14, false, QStringLiteral("hrs/year"));
    Text6 = PlaceText(this, rectPanel, QStringLiteral("Text6"), 24, 668, inner, 22, 14, false,
                      QStringLiteral("You can add  change operating schedules at any time under Operating Schedules."));

    btnCancel = PlaceOutlinedButton(this, rectPanel, QStringLiteral("btnCancel"), 24, 728, QStringLiteral("Cancel"),
                                    0xFFBF4343);
    // The left edge is 737 - 24 - 140 = 573, so the button ends at 713, in line with the right
    // edge of the content above.
    btnContinue = PlaceOutlinedButton(this, rectPanel, QStringLiteral("btnContinue"), w - 24 - 140, 728,
                                      QStringLiteral("Create File"), 0xFF2CAB13);

    // The constructor only keeps references to the application and this frame. The buttons and the
    // program list do not respond until PrepareView has attached their handlers.
    controller = std::make_unique<TControllerNewFileWithProgram>(application, *this);
}

TNewFileWithProgram::~TNewFileWithProgram() = default;

TScreenFactory NewFileWithProgramScreen(TKOApplication& application) {
    return FrameFactory<TNewFileWithProgram>(application);
}
