#pragma once
// The installer times pop-up: how long each installer worked on one item, as time
// records (installer, hours, minutes, date), in a grid with an editor panel to add
// and change records. Opening it ensures a record for the signed-in user and for each
// installer of the file's configuration; Done (the only way to close; the grey layer
// takes no taps) stores them all. The pop-up pattern of
// screens/frames/SubController.h, frame at 0.9.
//
// Where the records live:
// - target mode: the timeRecords of the transformation's target the DTO gives, when
//   the row is a transformation's (isTransformation), the file a transformation file
//   (kinds 0, 2, 5 and 7) and its last configuration stage forces installer mode;
//   with the measures engine that holds the target, Done writes the measures into the
//   file before it saves, so the records (and whatever else the engine holds, the
//   row's tick) are stored at once;
// - item mode, otherwise, when the DTO gives an area item (the existing item a
//   measure replaces included): the item's history at the file's current stage.
//   Records an earlier build kept on the target of such a row are shown too and move
//   into the item's history at Done (the target's list is emptied), so none is lost;
// - target mode as the fallback for a transformation's row without an area item (an
//   added item has no history to hold them);
// - with none of these, a line under the title says there is nothing to record times
//   for, and Done writes nothing.
// The pop-up works on a copy of the records: nothing reaches the target or the
// history before Done has read every row. Done rewrites (and dates now) only the
// records added or edited in the editor whose grid texts differ from their values;
// a stored value that shows rounded (0.3333 hours, 12.5 minutes) stays as stored.
// Null entries of the stored lists (records, installers) are passed over, logged.

#include "screens/frames/SubController.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <set>
#include <vector>

class AreaTarget;
class JSONModel_AreaItemHistoryItems;
class JSONModel_AreaItemHistoryStage;
class JSONModel_FileConfigItems;
class JSONModel_FileConfigItem;
class JSONModel_InstallerIDs;
class JSONModel_TimeRecord;
class TIBF_AreaItem;
class TMeasuresEngine;
class TIBF_File;
class TKelvaneButton;
namespace ui {
class ComboBox;
class DateEdit;
class Edit;
class Label;
class Rectangle;
class StringGrid;
}  // namespace ui

struct TSubControllerInstallerTimesDTO {
    TIBF_File* currentFile = nullptr;
    TIBF_AreaItem* currentAreaItem = nullptr;  // item mode; its Name is the caption
    bool isTransformation = false;
    AreaTarget* target = nullptr;  // target mode
    QString name;                  // caption of a recommended item
    // The engine holding `target`; Done writes its measures into the file before the
    // save (none: the opener writes them back).
    TMeasuresEngine* measureEngine = nullptr;
};

class TSubViewInstallerTimes : public TSubViewFrame {
public:
    explicit TSubViewInstallerTimes(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewInstallerTimes"); }

    ui::Label* lblTitle = nullptr;
    ui::Label* lblMessage = nullptr;  // why nothing can be recorded (hidden otherwise)
    ui::StringGrid* sgItems = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnAddTime = nullptr;
    ui::Rectangle* rectEditor = nullptr;
    ui::ComboBox* cbEditName = nullptr;
    ui::DateEdit* deEditDate = nullptr;
    ui::Edit* edtEditMinutes = nullptr;
    ui::Edit* edtEditHours = nullptr;
    TKelvaneButton* btnEditCancel = nullptr;
    TKelvaneButton* btnEditOk = nullptr;
};

class TSubControllerInstallerTimes : public TSubController {
public:
    enum class TMode { None, Item, Target };

    TSubControllerInstallerTimes();
    ~TSubControllerInstallerTimes() override;

    void Done() override;
    // The editor: a new record (Add Record), a row's record (a tap on the row), its
    // Done and Cancel.
    void AddRecord();
    void EditRow(int row);
    void EditorDone();
    void EditorCancel();

    TSubViewInstallerTimes* Frame() const { return static_cast<TSubViewInstallerTimes*>(view); }
    TMode Mode() const { return mode; }
    // Done stored the records (into the item's history or the target).
    bool Stored() const { return stored; }
    // The working records, in grid order.
    const std::vector<std::unique_ptr<JSONModel_TimeRecord>>& Records() const { return timeRecords; }
    // The name shown for an installer id (the signed-in user, an installer of the
    // file, or "Unknown Installer").
    QString DisplayName(const QString& userID) const;

    std::unique_ptr<TSubControllerInstallerTimesDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    void FillGrid();
    void ShowEditor();

    std::unique_ptr<JSONModel_InstallerIDs> ownInstallerIDs;  // when the stage has none
    JSONModel_InstallerIDs* installerIDs = nullptr;
    std::vector<std::unique_ptr<JSONModel_TimeRecord>> timeRecords;
    bool IsCallbackFileNoTransformations = false;
    bool IsTransformationFile = false;
    // Item mode took over records an earlier build kept on the target.
    bool movesTargetRecords = false;
    bool stored = false;
    std::unique_ptr<JSONModel_FileConfigItems> fileConfigItems;
    JSONModel_FileConfigItem* configItem = nullptr;
    std::unique_ptr<JSONModel_AreaItemHistoryItems> aiHistory;
    JSONModel_AreaItemHistoryStage* aiStage = nullptr;
    TMode mode = TMode::None;
    QString userID;
    QString editInstallerID;
    double editMinutes = 0;
    double editHours = 0;
    double editDate = 0;
    bool editAddItem = false;
    int editRow = -1;
    // The installer id of each entry of the editor's name list.
    QStringList editorIDs;
    // The records added or edited in the editor: the only ones Done may rewrite.
    std::set<const JSONModel_TimeRecord*> editedRecords;
};
