#pragma once
// What the info screens (building info, client and project info) share around the
// generated editors of their record: the frame's header, notes strip and scroll box,
// generating the editors into a layout, the item-info hooks on entry and on leaving,
// and the save when the screen is left.
//
// A failure while the editors are generated does not end the screen: the layout's
// update is ended, and the error is shown by the application's error handling as
// "Exception in CreateView: " and its message; the rest of the screen stays usable.

#include <QString>

class TBOBaseObject;
class TIBF_File;
class TKOApplication;
class TNavigationHeader;
class TNotesPanel;
class TViewControllerBase;
enum class TNotesPanelKind;
namespace ui {
class Control;
class VertScrollBox;
}  // namespace ui

constexpr const char* kInfoCreateViewError = "Exception in CreateView: ";

// The top of an info screen over `frame`: the navigation header, the notes strip of
// `kind` below it, and the scroll box that takes the rest.
struct TInfoScreenFrame {
    TNavigationHeader* navigationHeader = nullptr;
    TNotesPanel* notes = nullptr;
    ui::VertScrollBox* scrollBox = nullptr;
};
TInfoScreenFrame AddInfoScreenFrame(ui::Control* frame, TNotesPanelKind kind);

// Between BeginUpdate and EndUpdate of `layout`: enabled unless `readOnly`, then the
// controller's CreateView into it (a read-only form keeps its groups expanded). False
// when the generation failed (reported as above).
bool CreateRecordEditors(TViewControllerBase& controller, ui::Control& layout, bool readOnly);

// The item-info hooks of the record (no area, no recommendation context).
void RunRecordInfoOpenHook(TIBF_File* file, TBOBaseObject* record);
void RunRecordInfoCloseHook(TIBF_File* file, TBOBaseObject* record);

// Saves the settings row (SaveOrUpdate and Flush), then the current file: its hash
// updated (not forced, so a file whose own columns are as stored is not stamped),
// marked for upload when the user `changed` it on the screen, the anchor saved. A
// visit that changed nothing marks nothing.
void SaveRecordScreen(TKOApplication& application, bool changed);
