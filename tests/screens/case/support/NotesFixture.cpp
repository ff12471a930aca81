/*
 * Gives the notes tests a signed-in program with one stored file, and helpers that drive the notes
 * summary, the note dialog and an embedded notes panel. The host screen takes the BuildingInfo
 * slot: entering it copies the notes of the record chosen by `kind` into the panel, and leaving it
 * copies them back and saves. Tests call StartWithFile first, since the screen helpers rely on the
 * running program and its current file. What reached the settings can then be read from the
 * database itself, over a separate SQLite connection.
 */
#include "tests/screens/case/support/NotesFixture.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "controls/listview/ListView.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Memo.h"
#include "screens/case/NotesSummaryScreen.h"

#include <QDir>
#include <sqlite3.h>

namespace casetest {

// ---- the stand-in info screen ---------------------------------------------------------------------

TNotesPanelHostController::TNotesPanelHostController(TKOApplication& application, TNotesPanelHost& view)
    : notesPanel(std::make_unique<TNotesPanelController>(*view.NotesPanel)), application(application) {}

// A missing file, a missing record or unset notes all end as a null string, so the panel is
// entered in every case and simply starts with no text.
void TNotesPanelHostController::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    QString notesText;
    if (TIBF_File* file = application.CurrentFile()) {
        switch (kind) {
        case TNotesPanelKind::BuildingInfo:
            if (file->BuildingInfo()) notesText = file->BuildingInfo()->Notes().ValueOrDefault(QString());
            break;
        case TNotesPanelKind::ClientInfo:
            if (file->ClientInfo()) notesText = file->ClientInfo()->Notes().ValueOrDefault(QString());
            break;
        case TNotesPanelKind::ProjectInfo:
            if (file->ProjectInfo()) notesText = file->ProjectInfo()->Notes().ValueOrDefault(QString());
            break;
        }
    }
    // Looked up again because the pointer above lives only inside its if. Without a current file
    // the panel gets the date 0.
    const TIBF_File* file = application.CurrentFile();
    notesPanel->Enter(kind, notesText, file ? file->LastModifiedDate() : 0);
}

// The panel is left first and its texts are read afterwards, so the values written back are the
// ones it holds once it has finished.
void TNotesPanelHostController::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    notesPanel->Leave();
    if (TIBF_File* file = application.CurrentFile()) {
        // An empty optional leaves the record's notes as they were. An optional holding an empty
        // string is still written, which clears them.
        if (const std::optional<QString> text = notesPanel->NotesText()) {
            switch (kind) {
            case TNotesPanelKind::BuildingInfo:
                if (file->BuildingInfo()) file->BuildingInfo()->SetNotes(*text);
                break;
            case TNotesPanelKind::ClientInfo:
                if (file->ClientInfo()) file->ClientInfo()->SetNotes(*text);
                break;
            case TNotesPanelKind::ProjectInfo:
                if (file->ProjectInfo()) file->ProjectInfo()->SetNotes(*text);
                break;
            }
        }
    }
    // Kept outside the check for a current file: the saved notes belong to the settings, so they
    // are stored even when no file is current.
    if (const std::optional<QString> saved = notesPanel->SavedNotesText())
        if (TKOSettings* settings = application.SettingsObject()) SetSavedNotesColumn(*settings, kind, *saved);
    // One save after both write-backs covers the record's notes and the settings column together.
    application.SaveAnchor();
}

// The order matters at the end: the controller's constructor dereferences NotesPanel, so the panel
// has to be created before it.
TNotesPanelHost::TNotesPanelHost(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("NotesPanelHost"));
    SetSize(768, 1024);
    rectHeader = new ui::Rectangle(this);
    rectHeader->SetName(QStringLiteral("rectHeader"));
    rectHeader->SetAlign(ui::AlignLayout::Top);
    rectHeader->SetHeight(64);
    rectHeader->SetFillColor(0xFF009900);
    rectHeader->SetStrokeKind(ui::BrushKind::None);
    rectHeader->SetParent(this);
    NotesPanel = new TNotesPanel(this, this, TNotesPanelKind::BuildingInfo);
    NotesPanel->SetBounds(0, 100, 768, NotesPanel->Height());
    NotesPanel->SetMargins(ui::Bounds(0, 12, 0, 0));
    NotesPanel->SetParent(this);
    controller = std::make_unique<TNotesPanelHostController>(application, *this);
}

TNotesPanelHost::~TNotesPanelHost() = default;

// ---- the fixture ----------------------------------------------------------------------------------

void NotesFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    CaseScreensFixture::RegisterScreens(registry, application);
    registry.Register(TViewEnum::BuildingInfo, FrameFactory<TNotesPanelHost>(application));
}

TIBF_File* NotesFixture::StartWithFile() {
    SignInOnly();
    stored = files->File(QStringLiteral("Acme Bakery"))
                                         .Address("12 Main St", "Springfield", "62701", "IL")
                                         .ProjectSlot(1, QStringLiteral("P-100"))
                                         .Stage(1)
                                         .Area(QStringLiteral("Kitchen"), 2)
                                         .Save();
    file = stored.file;
    // The building record of the info screen (the builder makes the client and
    // project records).
    file->SetBuildingInfo(new TIBF_BuildingInfo());
    // Saved before Start, so the building record is already in the store when the program comes
    // up. The file is made current only after Start.
    app->SaveAnchor();
    Start();
    app->SetCurrentFile(file);
    return file;
}

// The helper is first loaded from a null string, so `build` adds to an empty document and the
// result holds nothing else.
QString NotesFixture::NotesDocument(const std::function<void(TAreaItemNoteHelper&)>& build) {
    TAreaItemNoteHelper helper;
    helper.FromJson(QString());
    build(helper);
    return helper.ToJson();
}

// The target is set before the screen is presented, so it is in place when the summary is entered.
// A failed ASSERT returns from this helper only; the calling test runs on unless it checks for
// that.
void NotesFixture::OpenSummary() {
    app->currentNoteTarget = TNoteTarget::AllInFileTarget;
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::MeasuresAndNotes));
    ASSERT_EQ(Current(), TViewEnum::MeasuresAndNotes);
}

TMeasuresAndNotes* NotesFixture::Summary() const { return Frame<TMeasuresAndNotes>(TViewEnum::MeasuresAndNotes); }

TControllerNotesSummary& NotesFixture::SummaryController() const { return Summary()->NotesController(); }

QStringList NotesFixture::SummaryTexts() const {
    QStringList texts;
    for (const screentest::RowProbe& row : screentest::ProbeRows(*Summary()->KOListView1)) texts << row.Text;
    return texts;
}

// `kind` has to be set before PresentView, because BeforeEnterView reads it to choose the record.
// The host frame must therefore already exist at this point.
void NotesFixture::OpenPanel(TNotesPanelKind kind) {
    PanelHost()->HostController().kind = kind;
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::BuildingInfo));
    Drain();
}

TNotesPanelHost* NotesFixture::PanelHost() const { return Frame<TNotesPanelHost>(TViewEnum::BuildingInfo); }

TNotesPanel* NotesFixture::Panel() const { return PanelHost()->NotesPanel; }

TNotesPanelController& NotesFixture::PanelController() const { return *PanelHost()->HostController().notesPanel; }

// Going back runs BeforeLeaveView, which writes the notes to the file that is current at that
// moment.
void NotesFixture::LeavePanel() {
    ASSERT_TRUE(app->PresentationController().Back());
    Drain();
    // The project list let go of the current file.
    app->SetCurrentFile(file);
}

void NotesFixture::TapCell(ui::Grid* grid, int col, int row) {
    // Scrolling comes first, since the cell's rectangle is taken from the grid's position after
    // it. A cell from 100 to 300 across and 40 to 80 down is tapped at (200, 60), converted to
    // window coordinates.
    grid->ScrollToRow(row);
    const ui::RectF cell = grid->CellRect(col, row);
    const ui::PointF middle = grid->LocalToAbsolute(ui::PointF{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    TapAt(QPointF(middle.x, middle.y));
}

QStringList NotesFixture::Column(const ui::StringGrid* grid, int col) {
    QStringList texts;
    for (int row = 0; row < grid->RowCount(); ++row) texts << grid->Cells(col, row);
    return texts;
}

void NotesFixture::AnswerNoteDialog(TNoteDialog& dialog, const QString& text, bool done) {
    ASSERT_TRUE(dialog.IsOpen());
    TypeInto(dialog.FDialogMemo, text);
    // The cast gives both branches of the conditional one type, ui::Control*.
    Tap(done ? static_cast<ui::Control*>(dialog.btnDialogDone) : dialog.btnDialogCancel);
    Drain();
}

// Failures come back as marker texts, so a failed comparison shows how far the read got. "<no
// settings table>" also stands when the table is found but has no row.
QString NotesFixture::StoredSettingsColumn(const QString& column) const {
    const QString path = QDir(documents->Path()).filePath(QStringLiteral("TAVO/KelvaneOne.sdb"));
    sqlite3* db = nullptr;
    QString value = QStringLiteral("<no database>");
    // Opening read-only does not create a missing file, so a wrong path ends as "<no database>".
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        value = QStringLiteral("<no settings table>");
        // The settings table is the one holding the column.
        sqlite3_stmt* find = nullptr;
        // Only %1 is replaced and the outer percent signs stay as LIKE wildcards: LOCAL_NOTES
        // gives LIKE '%LOCAL_NOTES%', matched against each table's CREATE statement. The first
        // match is used.
        const QByteArray findSql = QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND sql LIKE '%%1%'")
                                       .arg(column)
                                       .toUtf8();
        if (sqlite3_prepare_v2(db, findSql.constData(), -1, &find, nullptr) == SQLITE_OK && sqlite3_step(find) == SQLITE_ROW) {
            const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(find, 0)));
            sqlite3_stmt* read = nullptr;
            // Table and column names cannot be bound as SQL parameters, so they are put into the
            // text.
            const QByteArray readSql = QStringLiteral("SELECT %1 FROM %2").arg(column, table).toUtf8();
            // The type is asked before the text because SQLite returns a null pointer for NULL;
            // this also keeps NULL apart from an empty string.
            if (sqlite3_prepare_v2(db, readSql.constData(), -1, &read, nullptr) == SQLITE_OK && sqlite3_step(read) == SQLITE_ROW)
                value = sqlite3_column_type(read, 0) == SQLITE_NULL
                            ? QStringLiteral("<null>")
                            : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
            sqlite3_finalize(read);
        }
        sqlite3_finalize(find);
    }
    // Runs after a failed open too, since SQLite may hand back a handle then. Both statements are
    // finalized before it, as an open statement would keep the connection from closing.
    sqlite3_close(db);
    return value;
}

}  // namespace casetest
