#pragma once
// The notes screens on the main form: the notes summary (registered by the case
// screens), the note pop-ups it opens, the file notes pop-up over a screen, and the
// notes panel embedded in a stand-in of an info screen (registered as BuildingInfo)
// the way the building, client and project info screens embed it: the current file's
// record notes handed to the panel on entry, written back with the saved notes and
// saved when the screen is left.
//
// Helpers store notes documents on a file, open the screens, tap grid cells and read
// what the grids show.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "screens/frames/NotesPanel.h"
#include "tests/screens/case/support/CaseScreensFixture.h"

#include <QStringList>
#include <functional>
#include <memory>

class TAreaItemNoteHelper;
class TMeasuresAndNotes;
class TControllerNotesSummary;
namespace ui {
class Grid;
class StringGrid;
}  // namespace ui

namespace casetest {

class TNotesPanelHost;

// The stand-in's controller: the panel over the current file's record of `kind`.
class TNotesPanelHostController : public TViewControllerBaseImpl {
public:
    TNotesPanelHostController(TKOApplication& application, TNotesPanelHost& view);
    void BeforeEnterView() override;
    void BeforeLeaveView() override;

    TNotesPanelKind kind = TNotesPanelKind::BuildingInfo;
    std::unique_ptr<TNotesPanelController> notesPanel;

private:
    TKOApplication& application;
};

class TNotesPanelHost : public TScreenFrame {
public:
    TNotesPanelHost(ui::Component* owner, TKOApplication& application);
    ~TNotesPanelHost() override;
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TNotesPanelHostController& HostController() const { return *controller; }

    ui::Rectangle* rectHeader = nullptr;
    TNotesPanel* NotesPanel = nullptr;

private:
    std::unique_ptr<TNotesPanelHostController> controller;
};

class NotesFixture : public CaseScreensFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;

    // Signs in, stores a file "Acme Bakery" with its client, project and building
    // records and the area "Kitchen" of two items, starts on the project list and makes
    // the file current.
    TIBF_File* StartWithFile();
    // The notes column text of a document built by `build` on an empty one.
    static QString NotesDocument(const std::function<void(TAreaItemNoteHelper&)>& build);

    // Presents the notes summary of the current file.
    void OpenSummary();
    TMeasuresAndNotes* Summary() const;
    TControllerNotesSummary& SummaryController() const;
    QStringList SummaryTexts() const;

    // Presents the stand-in info screen with the panel of `kind`.
    void OpenPanel(TNotesPanelKind kind = TNotesPanelKind::BuildingInfo);
    TNotesPanelHost* PanelHost() const;
    TNotesPanel* Panel() const;
    TNotesPanelController& PanelController() const;
    // Leaves the stand-in (to the project list), which writes the lists back; the file
    // is made current again.
    void LeavePanel();

    // Taps the middle of a grid cell through the window.
    void TapCell(ui::Grid* grid, int col, int row);
    // The texts of a grid column, row by row.
    static QStringList Column(const ui::StringGrid* grid, int col);
    // Types into the memo of the note dialog open on the form and taps its Done (or
    // Cancel), then runs the queued freeing of its layer.
    void AnswerNoteDialog(TNoteDialog& dialog, const QString& text, bool done = true);
    // The value of a column of the settings row as stored in the database (read over a
    // connection of its own), by the column's name in the table ("LOCAL_NOTES").
    QString StoredSettingsColumn(const QString& column) const;
    // The dialogs shown since the test began.
    QStringList DialogTexts() const { return dialogs.Texts(); }
    // The signed-in user's full name (the fake server's user).
    QString UserName() const { return app->GetUserFullname(); }

    testsupport::StoredFile stored;
    TIBF_File* file = nullptr;
};

}  // namespace casetest
