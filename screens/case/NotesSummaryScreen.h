#pragma once
// The notes summary (screen MeasuresAndNotes): every photo and text note of the open
// project file, its item notes first, then the file's and the areas' notes (photos
// before texts in each), then the notes of its recommended items, in one list under a
// search header that narrows it word by word. A row's "View" opens the text note or
// photo note pop-up; after a pop-up kept a change, the notes are read again and the
// whole list shows, while the search box keeps its text.
//
// The project overview presents it with currentNoteTarget set to AllInFileTarget; it
// always shows the whole file. A notes document that does not read contributes no
// rows (logged). A note of an item or area that no longer exists reads "Item was
// removed" and can still be opened. Read-only photo notes offer no "View".
//
// A recommendation's note that is a note list (as the recommended info and inspection
// pop-ups keep it) shows its notes newest first, each under its time and author as the
// inspection pop-up shows them, and opens read-only: nothing here rewrites a list. Any
// other recommendation note is plain text, shown and edited as it is. Leaving after a
// note was changed here stamps the file (its modification date and its stage's
// history), as a change made on the overview does; a look stamps nothing.
//
// A row shows at most the first kRowTextLength characters of its text, then "…"; the
// filter searches the whole text and the pop-up gets it whole.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "casefile/FileChangeMark.h"
#include "casefile/ItemLookup.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"
#include "screens/case/NoteTargets.h"

#include <QHash>
#include <memory>
#include <vector>

class TKOApplication;
class TIBF_File;
class TMeasuresAndNotes;
class TMeasuresEngine;
class TNavigationHeader;
class TSearchHeader;
class TAreaItemNoteHelper;
class TSubController;
namespace listview {
class TKOListView;
class TKOListViewItem;
class TKOListItemSimpleControl;
}  // namespace listview
namespace ui {
class Label;
class Timer;
}  // namespace ui

enum class TControllerNotesSummaryDTOType {
    typeIBFNote = 0,
    typeJSONNoteText = 1,
    typeJSONNotePhoto = 2,
    typeRecommendedNoteText = 3
};

// One entry of the list.
class TControllerNotesSummaryDTO : public rtl::TObject {
public:
    TControllerNotesSummaryDTOType noteType = TControllerNotesSummaryDTOType::typeJSONNoteText;
    QString jsonID;
    QString photoPath;
    QString Text;
    QString areaItemName;
    QString measureID;
    QString transformationID;
    TControllerNotesTargetType target = TControllerNotesTargetType::nttAreaItem;
    rtl::TDateTime lastChangedTime = 0;  // UTC; 0 for recommended notes
    bool isReadOnly = false;
    // A recommended note that is a note list: `Text` holds its notes as shown, and it
    // opens read-only.
    bool isNoteList = false;
    // The row's detail line, made when the entry is first shown (a filter keystroke
    // shows the same entries again).
    QString detailLine;
};

class TControllerNotesSummary : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kItemRemoved = "Item was removed";
    // The characters of a note a row shows before it is cut.
    static constexpr int kRowTextLength = 1000;

    TControllerNotesSummary(TKOApplication& application, TMeasuresAndNotes& view);
    ~TControllerNotesSummary() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    bool CanLeaveView() override { return true; }
    // Drops an open pop-up; stamps the file when a note was changed since entry.
    bool StoreLeave(bool quitting) override;
    void BackFromModalView(void* data) override;

    // Reads the entries of the current file (its notes documents, then the measures
    // engine's recommended notes).
    void LoadNotes();
    // Hands every entry to the lookup (any filter dropped).
    void FeedLookup();
    // The rows of the lookup's filtered list, then the counts.
    // Builds a row for every entry once; a filter keystroke only picks the rows shown.
    void FillList();
    void ShowFilteredRows();
    void UpdateCounts();
    // The search header's text applied (the same text twice in a row filters once).
    void FilterAction();
    // "ButtonRight" opens the row's pop-up; "Checkbox" toggles its tick.
    void DoOnButtonClick(listview::TKOListViewItem* item, listview::TKOListItemSimpleControl* object);
    // A pop-up reported its closing.
    void PopupClosed(rtl::TObject* popup);

    // The detail line of an entry.
    static QString DetailText(const TControllerNotesSummaryDTO& entry);
    // The text of an entry's row: its first kRowTextLength characters and "…" when it
    // is longer.
    static QString RowText(const TControllerNotesSummaryDTO& entry);

    std::vector<std::unique_ptr<TControllerNotesSummaryDTO>> notes;
    TItemLookup itemLookup;
    std::unique_ptr<TSubController> tempSubController;
    std::unique_ptr<ui::Timer> deferredCloseTimer;
    std::unique_ptr<TMeasuresEngine> me;

private:
    void AddDocumentEntries(TIBF_File& file, TAreaItemNoteHelper& helper, TControllerNotesTargetType target);
    QString NameOf(TIBF_File& file, TControllerNotesTargetType target, const QString& hash);
    listview::TKOListViewItem* AddRow(TControllerNotesSummaryDTO& entry);
    void DropPopup();

    TKOApplication& application;
    TMeasuresAndNotes& view;
    QString appliedFilter;
    // How the file stood at entry: leaving stamps it only when a note changed since.
    TFileChangeMark visitMark;
    // The names of the items and areas looked up by hash or compare id while loading.
    QHash<QString, QString> itemNames;
    QHash<QString, QString> areaNames;
};

class TMeasuresAndNotes : public TScreenFrame {
public:
    TMeasuresAndNotes(ui::Component* owner, TKOApplication& application);
    ~TMeasuresAndNotes() override;
    QString ClassName() const override { return QStringLiteral("TMeasuresAndNotes"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerNotesSummary& NotesController() const { return *controller; }

    TNavigationHeader* NavigationHeader1 = nullptr;
    TSearchHeader* SearchHeader1 = nullptr;
    listview::TKOListView* KOListView1 = nullptr;
    ui::Label* lblNoSchedules = nullptr;

private:
    std::unique_ptr<TControllerNotesSummary> controller;
};

TScreenFactory NotesSummaryScreen(TKOApplication& application);
