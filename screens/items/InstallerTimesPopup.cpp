/*
 * Lists the installers' time records of one item and lets the user add or change them in a panel
 * over the grid. FillView decides where the records live, either on the recommended item's target
 * or in the last stage of the area item's history, and works on copies of them. The grid shows
 * these copies row by row, the panel changes them through EditorDone, and Done checks the grid,
 * hands the copies over to the chosen place and saves the file. Row numbers, positions in
 * timeRecords and editRow have to agree throughout.
 */
#include "screens/items/InstallerTimesPopup.h"

#include "app/StyledButtons.h"
#include "casefile/StageHelpers.h"
#include "documents/HistoryDocuments.h"
#include "documents/InstallationDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationServices.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/NullEntry.h"
#include "screens/items/PopupParts.h"
#include "screens/frames/DateTexts.h"

namespace {

// These numbers follow the order in which the frame constructor adds the columns; a change in one
// place needs the same change in the other.
constexpr int kColName = 0;
constexpr int kColHours = 1;
constexpr int kColMinutes = 2;
constexpr int kColDate = 3;

const QString kNothingToRecord =
    QStringLiteral("This item has no place to keep installer times: it is neither an item of the file nor a "
                   "recommended item of a measure. Nothing is stored.");

// Done replaces the stored records with these copies, so a field that is not copied here would be
// lost with the first Done. A new field of the record has to be added.
std::unique_ptr<JSONModel_TimeRecord> CopyOf(const JSONModel_TimeRecord& record) {
    auto copy = std::make_unique<JSONModel_TimeRecord>();
    copy->id = record.id;
    copy->userID = record.userID;
    copy->duration = record.duration;
    copy->durationMinutes = record.durationMinutes;
    copy->date = record.date;
    return copy;
}

std::unique_ptr<JSONModel_TimeRecord> NewRecord(const QString& userID, double hours, double minutes,
                                                rtl::TDateTime date) {
    auto record = std::make_unique<JSONModel_TimeRecord>();
    // The fresh id matters beyond storage: FillView compares ids to recognise a record that is
    // held both by the item and by the target.
    record->id = rtl::TGUID::NewGuid().ToStringNoBraces();
    record->userID = userID;
    record->duration = hours;
    record->durationMinutes = minutes;
    record->date = date;
    return record;
}

// Copies of the list's records; the list keeps its own.
std::vector<std::unique_ptr<JSONModel_TimeRecord>> CopiesOf(const meta::TObjectList<JSONModel_TimeRecord>& list) {
    // Empty entries are left out, so the result can be shorter than the list. In return the rest
    // of the pop-up can dereference each element of timeRecords without a check.
    std::vector<std::unique_ptr<JSONModel_TimeRecord>> copies;
    for (const JSONModel_TimeRecord* record : list)
        if (!frames::NullEntry(record, QStringLiteral("Installer times: time records"))) copies.push_back(CopyOf(*record));
    return copies;
}

const QString kInstallerList = QStringLiteral("Installer times: installers of the file");

// The list's records replaced by the working ones.
void StoreRecords(meta::TObjectList<JSONModel_TimeRecord>& list,
                  std::vector<std::unique_ptr<JSONModel_TimeRecord>>& records) {
    // The old records go first, then release() hands each copy to the list. That leaves null
    // pointers in the vector, which is why it is emptied at the end.
    list.Clear();
    for (std::unique_ptr<JSONModel_TimeRecord>& record : records) list.Add(record.release());
    records.clear();
}

// Text that does not read as a number counts as 0. Where bad input must be reported, the callers
// check it beforehand: EditorDone tests both fields before it comes here.
double NumberOr0(const QString& text) {
    double value = 0;
    return itempopups::ReadNumber(text, value) ? value : 0;
}

ui::Edit* AddEditorEdit(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y) {
    auto* edit = new ui::Edit(owner);
    edit->SetName(name);
    edit->SetBounds(x, y, 200, 36);
    // Only digits and the point are allowed, with no minus sign. The filter looks at characters
    // and not at the form of the number, which is why EditorDone still checks the text.
    ui::SetNumberFilter(*edit, QStringLiteral("0123456789."));
    edit->SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
    edit->SetFontSize(16);
    edit->SetParent(parent);
    return edit;
}

ui::StringColumn* AddTextColumn(ui::Grid* grid, const QString& name, const QString& header, float width) {
    auto* column = new ui::StringColumn(grid);
    column->SetName(name);
    column->SetHeader(header);
    column->SetWidth(width);
    // Cells are for display only; values change through the panel, whose result FillGrid writes
    // back into the cells.
    column->SetReadOnly(true);
    grid->AddColumn(column);
    return column;
}

}  // namespace

// ---- frame ---------------------------------------------------------------------------------------

TSubViewInstallerTimes::TSubViewInstallerTimes(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewInstallerTimes"));
    SetSize(690, 800);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));
    btnAddTime = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnAddTime"), QStringLiteral("Add Record"), 110);

    lblMessage = itempopups::AddMessageLine(this, this, 44);

    sgItems = new ui::StringGrid(this);
    sgItems->SetName(QStringLiteral("sgItems"));
    sgItems->SetAlign(ui::AlignLayout::Client);
    sgItems->SetMargins(ui::Bounds(10, 4, 10, 10));
    sgItems->SetRowHeight(40);
    sgItems->SetFontSize(18);
    sgItems->SetAlternatingRowBackground(true);
    sgItems->SetRowSelect(true);
    // With editing off, a tap on a cell does not open an editor in the grid; FillView connects the
    // tap to EditRow instead.
    sgItems->SetEditing(false);
    AddTextColumn(sgItems, QStringLiteral("scName"), QStringLiteral("Name"), 200);
    AddTextColumn(sgItems, QStringLiteral("scDuration"), QStringLiteral("Duration [hours]"), 110);
    AddTextColumn(sgItems, QStringLiteral("scDurationMinutes"), QStringLiteral("Duration [minutes]"), 110);
    AddTextColumn(sgItems, QStringLiteral("scDate"), QStringLiteral("Date"), 110);
    sgItems->SetParent(this);

    itempopups::CoverPanel editor =
        itempopups::AddCoverPanel(this, this, QStringLiteral("rectEditor"), 460, 330, 0xFFFFFFFF);
    // The cover with all editor controls is built once and reused: FillView hides it, ShowEditor
    // fills and shows it, and both editor buttons can hide it again.
    rectEditor = editor.cover;
    ui::Control* panel = editor.panel;
    itempopups::AddCaption(this, panel, QStringLiteral("Name"), 20, 16);
    cbEditName = new ui::ComboBox(this);
    cbEditName->SetName(QStringLiteral("cbEditName"));
    cbEditName->SetBounds(20, 40, 420, 36);
    cbEditName->SetFontSize(16);
    cbEditName->SetParent(panel);
    itempopups::AddCaption(this, panel, QStringLiteral("Date"), 20, 86);
    deEditDate = new ui::DateEdit(this);
    deEditDate->SetName(QStringLiteral("deEditDate"));
    deEditDate->SetBounds(20, 110, 200, 36);
    deEditDate->SetFontSize(16);
    deEditDate->SetParent(panel);
    itempopups::AddCaption(this, panel, QStringLiteral("Duration (hours)"), 20, 156, 200);
    edtEditHours = AddEditorEdit(this, panel, QStringLiteral("edtEditHours"), 20, 180);
    itempopups::AddCaption(this, panel, QStringLiteral("Duration (minutes)"), 240, 156, 200);
    edtEditMinutes = AddEditorEdit(this, panel, QStringLiteral("edtEditMinutes"), 240, 180);
    btnEditCancel = itempopups::AddPlacedButton(this, panel, QStringLiteral("btnEditCancel"), QStringLiteral("Cancel"),
                                                20, 260, 120);
    btnEditCancel->SetFontColor(itempopups::kCancelColor);
    btnEditOk = itempopups::AddPlacedButton(this, panel, QStringLiteral("btnEditOk"), QStringLiteral("Done"), 320, 260, 120);
}

// ---- pop-up --------------------------------------------------------------------------------------

TSubControllerInstallerTimes::TSubControllerInstallerTimes()
    : TSubController(kSizeFactor, TOverlayTap::NotWired), dto(std::make_unique<TSubControllerInstallerTimesDTO>()) {}

TSubControllerInstallerTimes::~TSubControllerInstallerTimes() = default;

TSubViewFrame* TSubControllerInstallerTimes::CreateView(ui::Component* owner) { return new TSubViewInstallerTimes(owner); }

// The user's own id is tested before the installer list, so a user who is also listed as an
// installer appears under the name from the application and the settings.
QString TSubControllerInstallerTimes::DisplayName(const QString& id) const {
    IApplicationServices* application = Application();
    if (application && id == userID) {
        const TKOSettings* settings = application->SettingsObject();
        const QString userName = settings ? settings->Username() : QString();
        const QString fullName = application->GetUserFullname();
        // A full name "Site Team" with the user name "team1" gives "Site Team (team1)"; without a
        // full name the user name stands alone. Both values go into one arg call, so a percent
        // sign in the first is not taken for a placeholder.
        return fullName.isEmpty() ? userName : QStringLiteral("%1 (%2)").arg(fullName, userName);
    }
    if (installerIDs)
        for (const JSONModel_InstallerID* installer : installerIDs->items)
            if (!frames::NullEntry(installer, kInstallerList) && installer->id == id)
                return installer->fullName.isEmpty() ? installer->name
                                                     : QStringLiteral("%1 (%2)").arg(installer->fullName, installer->name);
    // A record whose installer is no longer in the file's list still gets a row, and its userID
    // stays unchanged.
    return QStringLiteral("Unknown Installer");
}

// The order matters: the configuration decides the mode, the mode decides which records are
// loaded, and the installer list must be set before missing records are added and names are looked
// up for the grid.
void TSubControllerInstallerTimes::FillView() {
    TSubViewInstallerTimes& frame = *Frame();
    IApplicationServices* application = Application();
    userID = application ? application->GetUserID() : QString();
    TIBF_File* file = dto->currentFile;
    IsCallbackFileNoTransformations = file && int(file->FileType()) == 11;

    // Kept as a member because configItem, and installerIDs when the file has a list, are used as
    // plain pointers into it long after this method has returned.
    fileConfigItems = JSONModel_FileConfigItems::FromString(file ? file->Configuration().ValueOrDefault(QString()) : QString());
    if (!fileConfigItems) fileConfigItems = std::make_unique<JSONModel_FileConfigItems>();
    configItem = fileConfigItems->GetEnsuredStage(fileConfigItems->GetLastStageID());

    IsTransformationFile = file && IsTransformationFileType(file->FileType());
    const bool forced = dto->isTransformation && IsTransformationFile && configItem->isForceInstallerMode;
    // Target mode needs a target and either the force mode or the lack of an area item. A
    // recommended item with both a target and an area item, with force mode off, is therefore
    // handled as an item. With neither of the two, the mode stays None.
    if (dto->target && (forced || (dto->isTransformation && !dto->currentAreaItem))) {
        mode = TMode::Target;
        timeRecords = CopiesOf(dto->target->timeRecords);
    } else if (dto->currentAreaItem) {
        mode = TMode::Item;
        // The history is a parsed copy of the item's text. Changes to its stages reach the item
        // only when Done turns it back into text.
        aiHistory = JSONModel_AreaItemHistoryItems::FromString(dto->currentAreaItem->History().ValueOrDefault(QString()));
        if (!aiHistory) aiHistory = std::make_unique<JSONModel_AreaItemHistoryItems>();
        // The stage is reached through aiHistory, so that object has to live as long as aiStage is
        // used, which is until Done.
        aiStage = aiHistory->GetEnsuredStage(application ? application->GetLastFileStageID() : 0);
        timeRecords = CopiesOf(aiStage->timeRecords);
        // Records an earlier build kept on the target of the item's replacement are
        // shown with the item's and move into its history at Done.
        if (dto->isTransformation && dto->target) {
            for (std::unique_ptr<JSONModel_TimeRecord>& record : CopiesOf(dto->target->timeRecords)) {
                bool held = false;
                // Records are matched by id: if the item holds A and B and the target holds B and
                // C, the working list becomes A, B, C, and the item's version of B is the one
                // kept.
                for (const auto& own : timeRecords) held = held || own->id == record->id;
                if (!held) timeRecords.push_back(std::move(record));
            }
            // Looks at the target's list itself, not at what was added, so the list is also
            // cleared at Done when all its records were already held by the item.
            movesTargetRecords = !dto->target->timeRecords.IsEmpty();
        }
    }

    // A recommended item, or one without an area item, is titled with the name the opener passed
    // in; otherwise the area item's own name is used.
    const QString caption = dto->isTransformation || !dto->currentAreaItem ? dto->name : dto->currentAreaItem->Name();
    const TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
    frame.lblTitle->SetText((IsCallbackFileNoTransformations ? QStringLiteral("Callback Installer Times for %1 @ %2")
                                                             : QStringLiteral("Installer Times for %1 @ %2"))
                                .arg(caption, client ? client->Company() : QString()));

    if (configItem->installerIDs) {
        installerIDs = configItem->installerIDs.get();
    } else {
        // An empty list stands in when the file has none, so installerIDs is never null from here
        // on and the loops over it need no check. ownInstallerIDs keeps it alive.
        ownInstallerIDs = std::make_unique<JSONModel_InstallerIDs>();
        installerIDs = ownInstallerIDs.get();
    }

    // Without a place to store, the grid stays empty. AddRecord and EditRow test the mode too, and
    // Done only closes.
    if (mode == TMode::None) {
        frame.lblMessage->SetText(kNothingToRecord);
        frame.lblMessage->SetVisible(true);
        frame.btnAddTime->SetEnabled(false);
    } else {
        // Every installer of the file gets a record to fill in.
        QStringList ids{userID};
        for (const JSONModel_InstallerID* installer : installerIDs->items)
            if (!frames::NullEntry(installer, kInstallerList)) ids << installer->id;
        // Each id is checked against the growing list, so an installer with the user's id does not
        // get a second row. If there are records for A and the ids are A and B, only B is added,
        // with 0 hours and 0 minutes. Done stores these added records along with the others,
        // filled in or not.
        for (const QString& id : ids) {
            bool present = false;
            for (const auto& record : timeRecords) present = present || record->userID == id;
            if (!present) timeRecords.push_back(NewRecord(id, 0, 0, rtl::Now()));
        }
    }

    FillGrid();
    // Wide enough for the headers at the grid's font; the name takes the rest.
    frame.sgItems->Columns(kColHours)->SetWidth(160);
    frame.sgItems->Columns(kColMinutes)->SetWidth(185);
    frame.sgItems->Columns(kColDate)->SetWidth(120);
    // The three fixed columns take 160 + 185 + 120 = 465, and 5 more are left free. A grid 670
    // wide gives the name 200; below a width of 620 the minimum of 150 applies.
    frame.sgItems->Columns(kColName)->SetWidth(std::max(150.0f, frame.sgItems->Width() - 470));
    frame.rectEditor->SetVisible(false);

    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    frame.btnAddTime->OnClick = [this](rtl::TObject*) { AddRecord(); };
    frame.btnEditOk->OnClick = [this](rtl::TObject*) { EditorDone(); };
    frame.btnEditCancel->OnClick = [this](rtl::TObject*) { EditorCancel(); };
    frame.sgItems->OnCellClick = [this](rtl::TObject*, ui::Column*, int row) { EditRow(row); };
}

// Row n shows timeRecords[n], without sorting or skipping. EditRow and Done use the row number as
// an index, so any sorting would have to be done on timeRecords itself.
void TSubControllerInstallerTimes::FillGrid() {
    ui::StringGrid& grid = *Frame()->sgItems;
    grid.SetRowCount(int(timeRecords.size()));
    for (int row = 0; row < int(timeRecords.size()); ++row) {
        const JSONModel_TimeRecord& record = *timeRecords[size_t(row)];
        grid.SetCells(kColName, row, DisplayName(record.userID));
        // The text is rounded: 1.333 hours appear as 1.33, and 12.4 minutes appear as 12 in the
        // next column. The cells are therefore no exact source for records nobody has edited.
        grid.SetCells(kColHours, row, rtl::FormatFloat(QStringLiteral("0.00"), record.duration));
        grid.SetCells(kColMinutes, row, rtl::FormatFloat(QStringLiteral("0"), record.durationMinutes));
        grid.SetCells(kColDate, row, frames::DateText(QStringLiteral("ddddd"), record.date));
    }
}

void TSubControllerInstallerTimes::AddRecord() {
    if (mode == TMode::None) return;
    // An empty id matches no installer, so normally no name is preselected and EditorDone insists
    // on a choice. editAddItem makes it append a record instead of changing the one at editRow.
    editInstallerID.clear();
    editHours = 0;
    editMinutes = 0;
    editDate = rtl::Now();
    editAddItem = true;
    ShowEditor();
}

void TSubControllerInstallerTimes::EditRow(int row) {
    // The row number comes from the grid's click event and is checked before it is used as an
    // index.
    if (mode == TMode::None || row < 0 || row >= int(timeRecords.size())) return;
    const ui::StringGrid& grid = *Frame()->sgItems;
    editRow = row;
    editInstallerID = timeRecords[size_t(row)]->userID;
    editHours = NumberOr0(grid.Cells(kColHours, row));
    editMinutes = NumberOr0(grid.Cells(kColMinutes, row));
    rtl::TDateTime date = 0;
    // A date cell that does not read as a date opens the editor at the current time instead of at
    // 0.
    editDate = rtl::TryStrToDate(grid.Cells(kColDate, row), date) ? date : rtl::Now();
    editAddItem = false;
    ShowEditor();
}

void TSubControllerInstallerTimes::ShowEditor() {
    TSubViewInstallerTimes& frame = *Frame();
    ui::ComboBox& names = *frame.cbEditName;
    names.Items().Clear();
    // editorIDs runs parallel to the entries of the combo box, which holds names only. Both lists
    // must grow together, and empty installers are skipped for both, or EditorDone would pick the
    // wrong id.
    editorIDs.clear();
    names.Items().Add(DisplayName(userID));
    editorIDs << userID;
    // The user is entry 0. Any other id starts at -1, which leaves the box without a selection if
    // the loop finds no match.
    int selected = editInstallerID == userID ? 0 : -1;
    for (const JSONModel_InstallerID* installer : installerIDs->items) {
        if (frames::NullEntry(installer, kInstallerList)) continue;
        names.Items().Add(DisplayName(installer->id));
        editorIDs << installer->id;
        // An installer's own entry wins over the user's.
        if (installer->id == editInstallerID && (selected <= 0)) selected = int(editorIDs.size()) - 1;
    }
    // With user A and installers B and A the entries are A, B, A: editing a record of A starts at
    // 0 and ends at 2. Once the index is above 0, further entries with the same id do not change
    // it.
    names.SetItemIndex(selected);
    frame.edtEditHours->SetText(rtl::FormatFloat(QStringLiteral("0.00"), editHours));
    frame.edtEditMinutes->SetText(rtl::FormatFloat(QStringLiteral("0.00"), editMinutes));
    frame.deEditDate->SetDateTime(editDate);
    frame.rectEditor->SetVisible(true);
    frame.rectEditor->BringToFront();
}

void TSubControllerInstallerTimes::EditorDone() {
    TSubViewInstallerTimes& frame = *Frame();
    // Both fields are checked before anything changes; if one fails, the method returns with the
    // panel still open and the input in place.
    if (!ui::CheckNumberField(QStringLiteral("Duration (hours)"), *frame.edtEditHours) ||
        !ui::CheckNumberField(QStringLiteral("Duration (minutes)"), *frame.edtEditMinutes))
        return;
    editHours = NumberOr0(frame.edtEditHours->GetText());
    editMinutes = NumberOr0(frame.edtEditMinutes->GetText());
    editDate = frame.deEditDate->DateTime();
    JSONModel_TimeRecord* record = nullptr;
    if (editAddItem) {
        const int entry = frame.cbEditName->ItemIndex();
        // This covers the index -1 of a box without a selection, the normal start for a new
        // record. The panel stays open after the message.
        if (entry < 0 || entry >= int(editorIDs.size())) {
            ui::Dialogs::ShowMessage(QStringLiteral("Please select an installer."));
            return;
        }
        timeRecords.push_back(NewRecord(editorIDs[entry], editHours, editMinutes, editDate));
        record = timeRecords.back().get();
    } else {
        if (editRow < 0 || editRow >= int(timeRecords.size())) return;
        record = timeRecords[size_t(editRow)].get();
        record->duration = editHours;
        record->durationMinutes = editMinutes;
    }
    record->date = editDate;
    // The set holds plain pointers. They stay valid when timeRecords grows, because the vector
    // moves its unique_ptrs and not the records they own.
    editedRecords.insert(record);
    FillGrid();
    frame.rectEditor->SetVisible(false);
}

// Hiding the panel is enough, because ShowEditor fills all fields again and the records are
// changed only in EditorDone.
void TSubControllerInstallerTimes::EditorCancel() { Frame()->rectEditor->SetVisible(false); }

// Works in three steps: read and check all rows, bring the edited records up to date, then store
// and save. The button is disabled at once and enabled again only when a row does not read.
void TSubControllerInstallerTimes::Done() {
    TSubViewInstallerTimes& frame = *Frame();
    frame.btnDone->SetEnabled(false);
    if (mode == TMode::None) {
        DisableForClosing();
        Close();
        return;
    }
    // Every row is read before anything changes, so a row that does not read leaves
    // the records as they were.
    struct Read {
        double hours = 0;
        double minutes = 0;
    };
    // One entry for each record, in row order, so the second loop can use the parsed numbers
    // without reading the grid again.
    std::vector<Read> read(timeRecords.size());
    for (int row = 0; row < int(timeRecords.size()); ++row) {
        const QString hours = frame.sgItems->Cells(kColHours, row);
        const QString minutes = frame.sgItems->Cells(kColMinutes, row);
        QString error;
        if (!itempopups::ReadNumber(hours, read[size_t(row)].hours))
            error = QStringLiteral("The value %1 does not contain a valid time.\r\nValid times look like 1.5 (one hour and 30 "
                                   "minutes) or 0.20 (12 minutes).")
                        .arg(hours);
        else if (!itempopups::ReadNumber(minutes, read[size_t(row)].minutes))
            error = QStringLiteral("The value %1 does not contain valid minutes.\r\nValid minutes look like 30 (30 minutes).")
                        .arg(minutes);
        // The first row that fails ends the check with a single message, and its hours are tested
        // before its minutes.
        if (!error.isEmpty()) {
            ui::Dialogs::MessageDlg(error, ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
            frame.btnDone->SetEnabled(true);
            return;
        }
    }
    const rtl::TDateTime now = rtl::Now();
    for (size_t row = 0; row < timeRecords.size(); ++row) {
        JSONModel_TimeRecord& record = *timeRecords[row];
        // A record nobody edited keeps its value and date, also when its grid text
        // shows it rounded.
        if (!editedRecords.count(&record)) continue;
        if (read[row].hours != record.duration) {
            record.date = now;
            record.duration = read[row].hours;
        }
        if (read[row].minutes != record.durationMinutes) {
            record.date = now;
            record.durationMinutes = read[row].minutes;
        }
    }
    DisableForClosing();
    // Emptied before the records change owner, so no pointers to records that now belong to
    // another list stay behind.
    editedRecords.clear();
    if (mode == TMode::Target) {
        StoreRecords(dto->target->timeRecords, timeRecords);
    } else {
        // The stage has to receive the records before the history is turned into text; the other
        // way round, the item would get the history as it was when the pop-up opened.
        StoreRecords(aiStage->timeRecords, timeRecords);
        dto->currentAreaItem->SetHistory(JSONModel_AreaItemHistoryItems::ToString(aiHistory.get()));
        // The target's records are the item's now.
        if (movesTargetRecords) dto->target->timeRecords.Clear();
    }
    // Set only on the path that has really stored something; closing without a place for records
    // and a failed check both leave it as it was.
    stored = true;
    // The measures the engine holds (the target's records, the row's tick) reach the
    // file with this save, not only when the item list is left.
    TMeasuresEngine* engine = dto->measureEngine;
    // An engine bound to another file is left alone, because its UpdateFile would not concern the
    // file edited here. The records must already be in the target at this point.
    if (engine && dto->currentFile && engine->FileRef() == dto->currentFile) engine->UpdateFile();
    if (IApplicationServices* application = Application()) {
        // Marking and saving come after the item's history and the engine's measures are in place,
        // so the save includes both.
        application->MarkCurrentFileAsChanged();
        application->SaveAnchor();
    }
    // Closing is the last step, so whoever reacts to it finds the records stored and the save
    // already requested.
    Close();
}
