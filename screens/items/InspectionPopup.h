#pragma once
// The inspection state pop-up: the inspection state (or monitor inspection state) of
// one recommended item in one area, picked from the states the program's scripts put
// in the file's global script properties ("TAVO_LV_CheckboxList", one per line, with
// an empty entry on top; the label "TAVO_LV_CheckboxLabel", else "Inspection"), and
// the inspection notes of the measure's transformation (newest first, with time and
// author; a note kept as plain text from before names nobody), which are shared by
// all its areas. The pop-up pattern of
// screens/frames/SubController.h, frame at 0.9; Cancel and the grey layer drop
// everything, notes added meanwhile included.
//
// Done keeps a note still being written (as the note button would; the placeholder
// "New Note" left untouched is no note), then writes:
// - the notes into the transformation's action (note) only when notes were added,
//   also when the state list offers nothing to select: a note text nobody changed
//   stays as stored (a plain text too). A plain-text note is then written as a note
//   without author, at the file's modification date when the pop-up opened (the
//   latest it can be from);
// - with an entry selected, the state and its date into the area's target (the date
//   the current UTC time as ISO 8601 text with milliseconds and "Z").
// In the self-sustained mode (the case screens) the pop-up binds its own measures
// engine to the current file, finds the transformation and target by their ids and
// writes the measures back into the file; otherwise the opener's transformation and
// target are written in place and the opener writes its measures back. Nobody saves
// the anchor here: the opener does.
//
// What cannot be written is said in a line under the title: a transformation without
// a target in the area disables the state list (notes still work); no transformation
// at all (self-sustained ids that match nothing, and none from the opener) writes
// nothing.

#include "platform/rtl/DateTime.h"
#include "screens/frames/SubController.h"

#include <QString>
#include <memory>

class AreaTarget;
class JSONNotes;
class TKelvaneButton;
class TMeasuresEngine;
class TransformationV1;
namespace ui {
class Label;
class ListBox;
class Memo;
class Rectangle;
}  // namespace ui

struct TSubControllerInspectionStateDTO {
    TransformationV1* trans = nullptr;
    AreaTarget* target = nullptr;
    bool selfSustained = false;
    QString suMeaureID;
    QString suTransID;
    QString suAreaID;
    bool isMonitorInspection = false;
};

class TSubViewFrmInspectionState : public TSubViewFrame {
public:
    explicit TSubViewFrmInspectionState(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmInspectionState"); }

    ui::Label* lblTitle = nullptr;
    ui::Label* lblMessage = nullptr;  // what cannot be written (hidden otherwise)
    ui::Label* lblState = nullptr;
    ui::ListBox* lbStates = nullptr;
    ui::Rectangle* rectNotesBackground = nullptr;
    ui::Rectangle* rectNote = nullptr;
    ui::Memo* memNote = nullptr;
    TKelvaneButton* btnAddNote = nullptr;
    TKelvaneButton* btnAddSavedNote = nullptr;
    TKelvaneButton* btnSaveLastNote = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
};

class TSubControllerInspectionState : public TSubController {
public:
    static inline const QString kNoTarget =
        QStringLiteral("This measure has no target in this area: the state cannot be set here. Notes are kept.");
    static inline const QString kNothingToInspect =
        QStringLiteral("The measure of this item was not found in the file: nothing can be stored.");
    // The memo's text when a new note starts; left as it is, it is no note.
    static inline const QString kNewNotePlaceholder = QStringLiteral("New Note");

    TSubControllerInspectionState();
    ~TSubControllerInspectionState() override;

    void Done() override;
    void Cancel() override;
    // btnAddNote: starts a new note, or saves the one being written.
    void AddNoteClicked();

    TSubViewFrmInspectionState* Frame() const { return static_cast<TSubViewFrmInspectionState*>(view); }
    const JSONNotes* Notes() const { return notes.get(); }

    std::unique_ptr<TSubControllerInspectionStateDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    void FillView() override;

private:
    void ShowNotes();
    // Adds the memo's text as a note (quotes as double primes); the placeholder and
    // an empty text add nothing. Ends the writing of the note.
    void SaveTypedNote();

    std::unique_ptr<JSONNotes> notes;
    // The time a note without one (a plain text) is written with.
    rtl::TDateTime earlierNotesTime = 0;
    std::unique_ptr<TMeasuresEngine> measureEngine;
    bool writingNote = false;
    bool notesAdded = false;
};
