// The client and project info screen on the main form, driven through the window: the
// project record made on entry and saved with the file, "Unnamed Client" for a client
// left without company (and the project list showing it), each mode's own notes and
// saved notes, the notes rectangle of each mode, the grid's dates, the generated
// editors written as the user types and disabled on a file marked done; a screenshot
// of the client info.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "documents/LocalNotesStore.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/case/HomeScreen.h"
#include "screens/frames/NotesPanel.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewEditorAdapter.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/items/LayoutStrategy.h"
#include "screens/records/ClientInfoScreen.h"
#include "tests/screens/records/support/RecordsFixture.h"

namespace {

// Client and project info share one screen, TViewEnum::ClientInfo, so a test picks the mode with
// OpenMode, works on what View finds and goes out through Leave. The helpers look the frame up on
// each call and keep no pointer between visits, which lets a test open the screen twice.
class ClientInfo : public recordstest::RecordsFixture {
protected:
    TClientInfo* View() const { return Frame<TClientInfo>(TViewEnum::ClientInfo); }
    TControllerClientInfo& Ctl() const { return View()->ClientController(); }
    void OpenMode(bool project) {
        // The view enum is the same for both modes, so this flag alone selects one and has to be
        // set before Open.
        app->useProjectInfo = project;
        Open(TViewEnum::ClientInfo);
        Settle();
    }
    void Leave() { LeaveBy(*View()->NavigationHeader1); }
    // Writes a note through the panel's dialog.
    void AddNote(const QString& text) {
        Tap(View()->Layout4->btnAddNote);
        // The dialog belongs to the controller's notes panel and not to the frame, so it is
        // reached through Ctl. A failed assertion below ends this helper only; the calling test
        // goes on.
        TNoteDialog& dialog = Ctl().notesPanel->dialog;
        ASSERT_TRUE(dialog.IsOpen());
        TypeInto(dialog.FDialogMemo, text);
        Tap(dialog.btnDialogDone);
        Drain();
    }
    QStringList NoteTexts() const {
        QStringList texts;
        const ui::StringGrid* grid = View()->Layout4->sgNotesGrid;
        // Column 1 holds the note's text; column 0 holds the date and author.
        for (int row = 0; row < grid->RowCount(); ++row) texts << grid->Cells(1, row);
        return texts;
    }
    ui::Edit* EditorOf(const QString& property) const {
        // The editors are generated, so the view has no member for them and the adapter is asked
        // by property name. The result is null when the property has no editor or its editor is no
        // ui::Edit, so callers check it before use.
        TBOEditorAdpaterItem* item =
            Ctl().generatedViewController->LayoutGenerator().GetBOEditorAdapter()->FindByPropertyName(property);
        return item ? dynamic_cast<ui::Edit*>(item->editor) : nullptr;
    }
};

TEST_F(ClientInfo, TheProjectRecordIsMadeOnEntryAndSavedWithTheFile) {
    // The callback adds nothing to the file, so the project record found after OpenMode can only
    // come from opening the screen.
    StartWith([](testsupport::FileBuilder&) {});
    ASSERT_EQ(file->ProjectInfo(), nullptr);
    OpenMode(true);
    EXPECT_EQ(View()->NavigationHeader1->lblTitle->GetText(), QStringLiteral("Project info"));
    ASSERT_NE(file->ProjectInfo(), nullptr);
    EXPECT_EQ(Ctl().Record(), file->ProjectInfo());
    // Project mode hands the editors the notes rectangle.
    EXPECT_EQ(Ctl().generatedViewController->LayoutGenerator().Strategy().notesRect, View()->Layout4->rectNote);
    Leave();
    // Being made on entry is not enough: after leaving, the record must also be known to the
    // object manager, or it would not be saved with the file.
    EXPECT_TRUE(app->ObjectManager()->IsAttached(file->ProjectInfo()));
}

TEST_F(ClientInfo, AClientLeftWithoutCompanyIsNamedUnnamedClient) {
    StartWith();
    // The mapping and the class identifier set below come before OpenMode, because the editors
    // generated on opening depend on them; EditorOf then finds the one for Company.
    MapRecordClass(QStringLiteral("Client"), QStringLiteral("IBF_ClientInfo"),
                   {{QStringLiteral("Company"), QStringLiteral("Company"), QStringLiteral("string")},
                    {QStringLiteral("City"), QStringLiteral("MailingCity"), QStringLiteral("string")}});
    file->ClientInfo()->SetClassIdentifier(QStringLiteral("Client"));
    OpenMode(false);
    EXPECT_EQ(View()->NavigationHeader1->lblTitle->GetText(), QStringLiteral("Client info"));
    EXPECT_EQ(Ctl().generatedViewController->LayoutGenerator().Strategy().notesRect, nullptr);
    ui::Edit* company = EditorOf(QStringLiteral("Company"));
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(company->GetText(), QStringLiteral("Acme Bakery"));
    AddNote(QStringLiteral("Gate code 4411, ask for Dana"));
    Screenshot(QStringLiteral("RecordsClientInfo"));
    TypeInto(company, QString());
    Key(Qt::Key_Return);
    Settle();
    // The empty text reaches the record as typed while the screen is open. The substitute name is
    // given only on leaving, which is why the same property is checked again after Leave.
    EXPECT_EQ(file->ClientInfo()->Company(), QString());
    Leave();
    EXPECT_EQ(file->ClientInfo()->Company(), QStringLiteral("Unnamed Client"));
    ASSERT_EQ(Current(), TViewEnum::Home);
    EXPECT_EQ(RowTexts(*Frame<THome>(TViewEnum::Home)->KOListView1), QStringList{QStringLiteral("Unnamed Client")});
}

TEST_F(ClientInfo, EachModeKeepsItsOwnNotesAndSavedNotes) {
    // The sign in Etc zone names is reversed: Etc/GMT-2 is two hours ahead of UTC. At 23:30 UTC
    // the local date is already the next day, so a stamp made from the UTC date would differ from
    // the local one then.
    SetZone("Etc/GMT-2");
    StartWith();
    OpenMode(false);
    AddNote(QStringLiteral("Client prefers mornings"));
    // This puts the note just added among the saved notes of the client mode, which are read back
    // from the settings at the end.
    Tap(View()->Layout4->btnSaveLastNote);
    // The grid shows the local date with a two-digit year and the author.
    const QString stamp = View()->Layout4->sgNotesGrid->Cells(0, 0);
    EXPECT_EQ(stamp, rtl::FormatDateTime(QStringLiteral("mm/dd/yy"), rtl::Now()) + QStringLiteral(" (") +
                         app->GetUserFullname() + QStringLiteral(")"));
    EXPECT_EQ(NoteTexts(), QStringList{QStringLiteral("Client prefers mornings")});
    Leave();

    OpenMode(true);
    EXPECT_EQ(View()->Layout4->sgNotesGrid->RowCount(), 0);
    // The saved note of the client mode must not be offered here, so the list opens empty; Cancel
    // closes it before the next note is added.
    Tap(View()->Layout4->btnAddSavedNote);
    EXPECT_EQ(View()->Layout4->sgNotes->RowCount(), 0);
    Tap(View()->Layout4->btnCancel);
    AddNote(QStringLiteral("Phase two in spring"));
    Leave();

    // Notes are kept as JSON text on each record and are parsed to be compared. One note in each
    // shows that neither mode wrote into the other's record.
    const auto client = JSONNotes::FromJSONString(file->ClientInfo()->Notes().ValueOrDefault(QString()));
    const auto project = JSONNotes::FromJSONString(file->ProjectInfo()->Notes().ValueOrDefault(QString()));
    ASSERT_EQ(client->Notes.Count(), 1);
    ASSERT_EQ(project->Notes.Count(), 1);
    EXPECT_EQ(client->Notes[0]->text, QStringLiteral("Client prefers mornings"));
    EXPECT_EQ(project->Notes[0]->text, QStringLiteral("Phase two in spring"));
    const auto savedClient =
        JSONNotes::FromJSONString(app->SettingsObject()->LocalClientInfoNotes().ValueOrDefault(QString()));
    const auto savedProject =
        JSONNotes::FromJSONString(app->SettingsObject()->LocalProjectInfoNotes().ValueOrDefault(QString()));
    EXPECT_EQ(savedClient->Notes.Count(), 1);
    EXPECT_EQ(savedProject->Notes.Count(), 0);
}

TEST_F(ClientInfo, AFileMarkedDoneDisablesTheEditorsOnly) {
    StartWith([](testsupport::FileBuilder& b) { b.MarkedAsDone(); });
    // Both modes run on the same file. The second pass still expects a single note, because the
    // note added in client mode does not show in project mode.
    for (const bool project : {false, true}) {
        SCOPED_TRACE(project ? "project" : "client");
        OpenMode(project);
        EXPECT_FALSE(View()->layGeneratedContent->Enabled());
        EXPECT_TRUE(View()->Layout4->btnAddNote->AbsoluteEnabled());
        AddNote(QStringLiteral("Noted after the visit"));
        EXPECT_EQ(NoteTexts(), QStringList{QStringLiteral("Noted after the visit")});
        Leave();
    }
}

}  // namespace
