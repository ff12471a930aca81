#pragma once
// The file notes pop-up: the text notes of the open project file (its FileNotes
// document) in a grid with a pencil and a cross per row, "New Note", "Done" and
// "Cancel". New, changed and deleted notes are held until Done, which writes them all
// into FileNotes at once and saves the anchor; Cancel (or a tap on the grey layer)
// drops them and writes nothing. New notes are stored with the time of Done; photo
// notes of the document are not shown and are written back as they are.
//
// A FileNotes text that does not read is left exactly as stored: the pop-up says so,
// shows no notes and offers only Cancel.
//
// It follows the pop-up pattern (screens/frames/SubController.h; frame at 0.9 of the
// host). The project overview opens it: create, set dto->title, SetOnClose, Present
// with its frame as host, and free the pop-up on a later turn after OnClose.

#include "screens/frames/NoteDialog.h"
#include "screens/frames/SubController.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TAreaItemNoteHelper;
class TAreaItemTextNote;
class TKelvaneButton;
namespace ui {
class GlyphColumn;
class ImageList;
class Label;
class Layout;
class StringColumn;
class StringGrid;
}  // namespace ui

struct TSubControllerFileNotesDTO {
    QString hash;
    QString title;  // the client's company; not shown
};

class TSubViewFrmAreaItemNotes : public TSubViewFrame {
public:
    explicit TSubViewFrmAreaItemNotes(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSubViewFrmAreaItemNotes"); }

    ui::Layout* layTop = nullptr;
    ui::Label* lblTitle = nullptr;
    TKelvaneButton* btnAddNote = nullptr;
    ui::StringGrid* sgNotes = nullptr;
    ui::StringColumn* DateColumn = nullptr;
    ui::StringColumn* TextColumn = nullptr;
    ui::GlyphColumn* GlyphColumn1 = nullptr;
    ui::GlyphColumn* GlyphColumn2 = nullptr;
    ui::Layout* layBottom = nullptr;
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    ui::ImageList* ImageList1 = nullptr;
};

class TSubControllerFileNotes : public TSubController {
public:
    static constexpr const char* kDeleteQuestion = "Do you want to delete this note?";
    static constexpr const char* kAddNoteError = "Error in DoAddNote: ";

    TSubControllerFileNotes();
    // The grey layer goes with the frame; an open note dialog goes too.
    ~TSubControllerFileNotes() override;

    // Done writes everything at once; Cancel (and a tap on the grey layer) nothing.
    void Done() override;
    void Cancel() override;

    // The frame while presented.
    TSubViewFrmAreaItemNotes* NotesView() const { return static_cast<TSubViewFrmAreaItemNotes*>(view); }

    // New Note, the pencil (column 2) and the cross (column 3) of grid row `row`.
    void DoAddNote();
    void DoEditNote(int row);
    void DoDeleteNote(int row);
    void GridCellClick(int col, int row);
    void RefreshGrid();

    // The note a grid row shows: an existing one, then the added ones; null outside.
    TAreaItemTextNote* NoteOfRow(int row) const;
    // FileNotes was read; false leaves it untouched.
    bool IsDocumentRead() const { return documentRead; }

    std::unique_ptr<TAreaItemNoteHelper> noteHelper;
    QList<TAreaItemTextNote*> textNotes;          // the document's, still shown
    QList<TAreaItemTextNote*> textNotesDeleted;   // the document's, deleted by the user
    std::vector<std::unique_ptr<TAreaItemTextNote>> textNotesAdded;
    TNoteDialog dialog{ui::TextAlign::Center};
    std::unique_ptr<TSubControllerFileNotesDTO> dto;

protected:
    TSubViewFrame* CreateView(ui::Component* owner) override;
    // Loads the file's text notes into the grid.
    void FillView() override;

private:
    void SetDateAndText(int row, const QString& dateUser, const TAreaItemTextNote& note);
    void DetachGrid();

    bool documentRead = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
