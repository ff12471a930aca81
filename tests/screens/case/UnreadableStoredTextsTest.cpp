// A stored file whose signed documents, measures, proposals, drawings or a utility's
// monthly figures do not read, in a copy of the day's store (the fake server's day
// synchronised through the real job, then one text of the bakery's file made
// unreadable with SQL while the program is not running): the start names the file in
// its log; its overview says in words which of its texts cannot be read and which
// screens cannot show them, with the counts that cannot be known as "?", its to-dos
// as they are; the item list lists its items; and the visit writes nothing to the
// store (every row compared after the start and after the program ends; the text
// that does not read is still there).

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "controls/listview/ListView.h"
#include "model/ApplicationFolders.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/Shapes.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CaseScreens.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemScreens.h"
#include "tests/support/LogCapture.h"
#include "tests/screens/case/support/DayScreensFixture.h"
#include "tests/support/StoreDump.h"
#include "tools/fakeserver/DayFixture.h"

#include <QDir>
#include <gtest/gtest.h>

using fakeserver::DayFixture;

namespace {

// One text of the bakery's file made unreadable, and what the overview says of it.
struct UnreadableCase {
    const char* name;
    const char* table;
    const char* idColumn;
    bool utility;  // the row is the bakery's utility's, else the file's
    const char* column;
    QString text;
    QString described;  // of the start's log line: "its <described> cannot be read"
    QString said;       // what the overview says
};

class UnreadableStoredTexts : public casetest::DayScreensFixture {
protected:
    QString StorePath() const { return QDir(documents->Path()).filePath(QStringLiteral("TAVO/KelvaneOne.sdb")); }
    QStringList StoredRows() const {
        orm::TSQLiteConnection second(StorePath());
        return testsupport::DumpStore(second.Handle());
    }
    QString Cell(const QString& sql) const {
        orm::TSQLiteConnection second(StorePath());
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(second.Handle(), sql.toUtf8().constData(), -1, &st, nullptr);
        QString value;
        if (st && sqlite3_step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return value;
    }
    void Execute(const QString& sql) const { orm::TSQLiteConnection(StorePath()).Execute(sql); }


    // Starts the program on the store, up to the project list.
    void StartTheProgram() {
        Start();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), TViewEnum::Home);
    }
    // Opens the bakery's overview, and then its item list from the overview's inventory button.
    void OpenTheBakery() {
        app->SetCurrentFile(LocalFile(DayFixture::SiteAssessmentID()));
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseData));
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), TViewEnum::CaseData);
    }
    void OpenTheItems() {
        Tap(Overview().btnInventory);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), TViewEnum::ListViewDisplay);
        ASSERT_TRUE(SettleList(ItemList().lvAllItems));
    }

};

TEST_F(UnreadableStoredTexts, TheStartNamesTheFileAndItOpensSayingWhatCannotBeReadAndWritesNothing) {
    QString error;
    ASSERT_TRUE(SynchroniseFirstTime(&error)) << error.toStdString();
    const QString bakery = DayFixture::SiteAssessmentID();
    TIBF_File* file = LocalFile(bakery);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Utilities()->Count(), 1);
    const QString utility = (*file->Utilities())[0]->ID.ToString();
    const QString provider = (*file->Utilities())[0]->Name();
    Restart();

    // The overview and the item list of the day's store as it is.
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    EXPECT_FALSE(Overview().rectUnreadable->Visible());
    const QString items = Overview().lblItems->GetText();
    const QString notes = Overview().lblNotes->GetText();
    const QString documentsCount = Overview().lblDocuments->GetText();
    const QString proposals = Overview().lblProposals->GetText();
    const int toDos = Overview().lvAuditSteps->ItemCount();
    EXPECT_GT(toDos, 0);
    ASSERT_NO_FATAL_FAILURE(OpenTheItems());
    const int itemRows = ItemList().lvAllItems->ItemCount();
    const QString itemCount = ItemList().lblAllItemCount->GetText();
    EXPECT_GT(itemRows, 0);
    Restart();

    const UnreadableCase cases[] = {
        {"SignedDocuments", "IBF_FILE", "IBF_File_ID", false, "SIGNABLE_DOCUMENTS", QStringLiteral(R"({"documents":[1]})"),
         QStringLiteral("SignableDocuments"), QStringLiteral("its signed documents (Documents cannot show them)")},
        {"Measures", "IBF_FILE", "IBF_File_ID", false, "FILE_MEASURES", QStringLiteral(R"({"items":[)"),
         QStringLiteral("FileMeasures"), QStringLiteral("its measures (Items, Proposals, Notes Summary cannot show them)")},
        {"Proposals", "IBF_FILE", "IBF_File_ID", false, "FILE_PROPOSALS", QStringLiteral("[[[[x"),
         QStringLiteral("FileProposals"), QStringLiteral("its proposals (Proposals cannot show them)")},
        {"Drawings", "IBF_FILE", "IBF_File_ID", false, "FILE_DRAWINGS",
         QStringLiteral(R"({"drawings":[{"title":"Ground floor","data":[)"), QStringLiteral("FileDrawings"),
         QStringLiteral("its drawings (Drawings cannot show them)")},
        {"UtilityMonthlyFigures", "IBF_UTILITY", "IBF_Utility_ID", true, "JSONDATD",
         QStringLiteral(R"({"date":0,"monthlyCosts":[1612,)"),
         QStringLiteral("JSONDatd of utility %1 [%2]").arg(utility, provider),
         QStringLiteral("the monthly figures of the utility %1 (Building Info cannot show it)").arg(provider)},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString where = QStringLiteral(" FROM %1 WHERE %2 = '%3'")
                                  .arg(QLatin1String(c.table), QLatin1String(c.idColumn), c.utility ? utility : bakery);
        const QString stored = Cell(QStringLiteral("SELECT %1").arg(QLatin1String(c.column)) + where);
        Execute(QStringLiteral("UPDATE %1 SET %2 = '%3' WHERE %4 = '%5'")
                    .arg(QLatin1String(c.table), QLatin1String(c.column), c.text, QLatin1String(c.idColumn),
                         c.utility ? utility : bakery));
        ASSERT_EQ(Cell(QStringLiteral("SELECT %1").arg(QLatin1String(c.column)) + where), c.text);
        // The store as the start leaves it (its check of every file saves the store),
        // compared with the store after the program ends.
        QStringList before;
        {
            testsupport::LogCapture log;
            ASSERT_NO_FATAL_FAILURE(StartTheProgram());
            before = StoredRows();
            EXPECT_EQ(Cell(QStringLiteral("SELECT %1").arg(QLatin1String(c.column)) + where), c.text);
            ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
            const QString named = QStringLiteral("Rehash Files: file %1, its %2 cannot be read: ").arg(bakery, c.described);
            EXPECT_EQ(log.LinesWith(named).size(), 1) << log.Lines().join(u'\n').toStdString();

            // The overview says it in words; the counts it cannot know show "?".
            TCaseData& overview = Overview();
            EXPECT_TRUE(overview.rectUnreadable->Visible());
            const QString said = overview.lblUnreadable->GetText();
            EXPECT_TRUE(said.startsWith(QStringLiteral("Part of this project cannot be read on this device: ") + c.said + u'.'))
                << said.toStdString();
            Screenshot(QStringLiteral("UnreadableStoredText") + QLatin1String(c.name));
            const bool measures = QLatin1String(c.name) == QLatin1String("Measures");
            EXPECT_EQ(overview.lblItems->GetText(), measures ? items.section(u'/', 0, 0) + QStringLiteral("/?)") : items);
            EXPECT_EQ(overview.lblNotes->GetText(), measures ? QStringLiteral("Notes Summary (?)") : notes);
            EXPECT_EQ(overview.lblDocuments->GetText(), QLatin1String(c.name) == QLatin1String("SignedDocuments")
                                                         ? QStringLiteral("Documents (?)")
                                                         : documentsCount);
            EXPECT_EQ(overview.lblProposals->GetText(), QLatin1String(c.name) == QLatin1String("Proposals")
                                                         ? QStringLiteral("The proposals cannot be read.")
                                                         : proposals);
            EXPECT_EQ(overview.lvAuditSteps->ItemCount(), toDos);

            // The item list lists the file's items.
            ASSERT_NO_FATAL_FAILURE(OpenTheItems());
            EXPECT_EQ(ItemList().lvAllItems->ItemCount(), itemRows);
            EXPECT_EQ(ItemList().lblAllItemCount->GetText(), itemCount);
            EXPECT_TRUE(log.LinesWith(QStringLiteral("Unhandled exception")).isEmpty()) << log.Lines().join(u'\n').toStdString();
        }
        Restart();
        const QStringList after = StoredRows();
        QStringList changed;
        for (const QString& row : before)
            if (!after.contains(row)) changed << QStringLiteral("- ") + row;
        for (const QString& row : after)
            if (!before.contains(row)) changed << QStringLiteral("+ ") + row;
        EXPECT_TRUE(changed.isEmpty()) << changed.join(u'\n').toStdString();
        EXPECT_EQ(Cell(QStringLiteral("SELECT %1").arg(QLatin1String(c.column)) + where), c.text);
        // The text as it was, for the next case.
        Execute(QStringLiteral("UPDATE %1 SET %2 = '").arg(QLatin1String(c.table), QLatin1String(c.column)) +
                QString(stored).replace(u'\'', QStringLiteral("''")) +
                QStringLiteral("' WHERE %1 = '%2'").arg(QLatin1String(c.idColumn), c.utility ? utility : bakery));
    }
    // The texts as they were: the file opens as before.
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    EXPECT_FALSE(Overview().rectUnreadable->Visible());
    EXPECT_EQ(Overview().lblItems->GetText(), items);
}

}  // namespace
