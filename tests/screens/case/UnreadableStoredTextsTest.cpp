// A stored file whose signed documents, measures, proposals, drawings or a utility's
// monthly figures do not read, in a copy of the day's store (the fake server's day
// synchronised through the real job, then one text of the bakery's file made
// unreadable with SQL while the program is not running): the start names the file in
// its log; its overview says in words which of its texts cannot be read and which
// screens cannot show them, with the counts that cannot be known as "?", its to-dos
// as they are; the item list lists its items; and the visit writes nothing to the
// store (every row compared after the start and after the program ends; the text
// that does not read is still there). The screens that show such a text (Drawings, the
// utility editor of Building Info, Documents and a step's "Sign") say so, and the work a
// user does there writes nothing over it; the project list shows "Docs: ?".

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/common/VectorPaintBox.h"
#include "controls/listview/ListView.h"
#include "model/ApplicationFolders.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CaseScreens.h"
#include "screens/case/HomeScreen.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemScreens.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentScreens.h"
#include "screens/drawings/DrawingScreens.h"
#include "screens/frames/SearchHeader.h"
#include "tests/support/RowProbe.h"
#include "tests/support/StoreDump.h"
#include "screens/drawings/DrawingsScreen.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/records/BuildingInfoScreen.h"
#include "screens/records/RecordScreens.h"
#include "screens/records/UtilityEditorPopup.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/screens/case/support/DayScreensFixture.h"
#include "tools/fakeserver/DayFixture.h"

#include <QWidget>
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
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override {
        DayScreensFixture::RegisterScreens(registry, application);
        RegisterRecordScreens(registry, application);
        RegisterDrawingScreens(registry, application);
        RegisterDocumentScreens(registry, application);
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
    // A press, moves and a release of the mouse at points of the window.
    void Stroke(const std::vector<QPointF>& points) {
        uitest::StrokeOnWidget(host->Widget(), points);
        Drain();
    }

    // From the overview: Drawings, the pen and a stroke across the middle of the
    // screen, back.
    void DrawOnTheDrawings(const QString& shot) {
        ASSERT_NO_FATAL_FAILURE(Open(Overview().SideBarCaseData1->btnOrphanChecklist, TViewEnum::Drawings));
        TDrawings& drawings = *Frame<TDrawings>(TViewEnum::Drawings);
        EXPECT_TRUE(drawings.lblUnreadable->ParentedVisible());
        EXPECT_EQ(drawings.lblUnreadable->GetText(), QString::fromLatin1(TControllerDrawings::kDrawingsUnreadable));
        EXPECT_FALSE(drawings.Rectangle1->ParentedVisible());
        EXPECT_EQ(drawings.fldrawings->ChildrenCount(), 0);
        Screenshot(shot);
        Tap(drawings.pPen);
        Stroke({{300, 600}, {360, 650}, {420, 720}, {480, 700}});
        EXPECT_TRUE(drawings.fDrawBox->PathDataEntries().empty());
        ASSERT_NO_FATAL_FAILURE(Back(drawings.NavigationHeader1, TViewEnum::CaseData));
    }
    // From the overview: Building Info, the utility's "Edit...", Done, back.
    void EditTheUtility(const QString& shot) {
        ASSERT_NO_FATAL_FAILURE(Open(Overview().btnBuildingInfo, TViewEnum::BuildingInfo));
        TBuildingInfo& info = *Frame<TBuildingInfo>(TViewEnum::BuildingInfo);
        ASSERT_TRUE(clickRowButton(info.lvUtilities, 0, QStringLiteral("ButtonRight")));
        ASSERT_TRUE(SettleList(info.lvUtilities));
        TSubControllerEditUtility* editor = info.BuildingController().tempSubController.get();
        ASSERT_NE(editor, nullptr);
        TSubViewFrmEditUtility& frame = *editor->EditView();
        EXPECT_TRUE(frame.lblUnreadable->ParentedVisible());
        EXPECT_EQ(frame.lblUnreadable->GetText(), QString::fromLatin1(TSubControllerEditUtility::kFiguresUnreadable));
        EXPECT_FALSE(frame.edtDate->Enabled());
        for (int m = 0; m < 12; ++m) {
            EXPECT_FALSE(frame.monthCost[m]->Enabled()) << m;
            EXPECT_FALSE(frame.monthUsage[m]->Enabled()) << m;
            EXPECT_EQ(frame.monthCost[m]->GetText(), QString()) << m;
        }
        // The rest of the utility reads as stored.
        EXPECT_EQ(frame.EdtAccount->GetText(), QStringLiteral("4410-2287-01"));
        Screenshot(shot);
        Tap(frame.btnDone);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(info.BuildingController().tempSubController, nullptr);
        ASSERT_NO_FATAL_FAILURE(Back(info.NavigationHeader1, TViewEnum::CaseData));
    }

    // From the overview: Documents, back; then the service agreement's "Sign".
    void SignTheAgreement(const QString& shot) {
        ASSERT_NO_FATAL_FAILURE(Open(Overview().btnDocuments, TViewEnum::Attachments));
        TAttachments& list = *Frame<TAttachments>(TViewEnum::Attachments);
        EXPECT_EQ(list.TSearchHeader1->lblCount->GetText(), QStringLiteral("Documents cannot be read"));
        EXPECT_TRUE(list.lblNoSchedules->ParentedVisible());
        EXPECT_EQ(list.lblNoSchedules->GetText(), QString::fromLatin1(TControllerAttachments::kDocumentsUnreadable));
        EXPECT_EQ(list.KOListView1->ItemCount(), 0);
        Screenshot(shot);
        ASSERT_NO_FATAL_FAILURE(Back(list.NavigationHeader1, TViewEnum::CaseData));

        ASSERT_TRUE(SettleList(Overview().lvAuditSteps));
        const std::vector<screentest::RowProbe> rows = screentest::ProbeRows(*Overview().lvAuditSteps);
        int sign = -1;
        for (int i = 0; i < int(rows.size()) && sign < 0; ++i) {
            const auto button = rows[size_t(i)].Buttons.find(QStringLiteral("ButtonMiddleRight"));
            if (button != rows[size_t(i)].Buttons.end() && button->second.Text == u"Sign") sign = i;
        }
        ASSERT_GE(sign, 0);
        const int shown = int(dialogs.Texts().size());
        ASSERT_TRUE(clickRowButton(Overview().lvAuditSteps, sign, QStringLiteral("ButtonMiddleRight")));
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Drain());
        ASSERT_EQ(int(dialogs.Texts().size()), shown + 1);
        EXPECT_EQ(dialogs.Texts().back(), QString::fromLatin1(TControllerCaseData::kSignedDocumentsUnreadable));
        EXPECT_EQ(Current(), TViewEnum::CaseData);
    }

    void OpenTheItems() {
        ASSERT_NO_FATAL_FAILURE(Open(Overview().btnInventory, TViewEnum::ListViewDisplay));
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
            const QString named = QStringLiteral("Rehash Files: file %1 [Harbor Street Bakery], its %2 cannot be read: ")
                                      .arg(bakery, c.described);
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
        const QString changed = testsupport::ChangedRows(before, StoredRows());
        EXPECT_TRUE(changed.isEmpty()) << changed.toStdString();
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

// What a screen over a text that does not read shows, and what it writes: each screen
// says the text cannot be read and a user's work there (a stroke drawn, Done tapped,
// "Sign" tapped) leaves the text, and every other row of the store, as it was; the
// project list shows the documents' count as unknown.
TEST_F(UnreadableStoredTexts, EachScreenOverATextThatDoesNotReadSaysSoAndWritesNothingOverIt) {
    QString error;
    ASSERT_TRUE(SynchroniseFirstTime(&error)) << error.toStdString();
    const QString bakery = DayFixture::SiteAssessmentID();
    TIBF_File* file = LocalFile(bakery);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Utilities()->Count(), 1);
    const QString utility = (*file->Utilities())[0]->ID.ToString();
    Restart();
    // A first visit, in which the step scripts store what they keep of the file.
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    ASSERT_NO_FATAL_FAILURE(Back(Overview().NavigationHeader1, TViewEnum::Home));
    Restart();

    enum class Screen { Drawings, Utility, Documents };
    const QString months = QStringLiteral("1470,1390,1420,1596,1702,1688,1530,1410,1378,1460],"
                                          "\"monthlyUsages\":[7680,7090,7000,6620,6760,7600,8100,8040,7280,6710,6560,6960]}");
    const struct {
        const char* name;
        Screen screen;
        QString text;
    } cases[] = {
        {"DrawingsANumber", Screen::Drawings, QStringLiteral(R"({"drawings":5})")},
        {"DrawingDataAnObject", Screen::Drawings,
         QStringLiteral(R"({"drawings":[{"title":"Ground floor","id":"{0B5D6C1E-2F3A-4B5C-8D9E-0F1A2B3C4D51}",)"
                        R"("data":{"pathType":"line"},"areaLinks":[]}]})")},
        {"MonthNotANumber", Screen::Utility,
         QStringLiteral(R"({"date":"2025-05-01T00:00:00.000Z","monthlyCosts":[1612,"n/a",)") + months},
        {"MonthlyFiguresCutShort", Screen::Utility,
         QStringLiteral(R"({"date":"2025-05-01T00:00:00.000Z","monthlyCosts":[1612,)")},
        {"SignedDocuments", Screen::Documents, QStringLiteral(R"({"documents":[1]})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ofFile = c.screen != Screen::Utility;
        const QString table = ofFile ? QStringLiteral("IBF_FILE") : QStringLiteral("IBF_UTILITY");
        const QString column = c.screen == Screen::Drawings    ? QStringLiteral("FILE_DRAWINGS")
                               : c.screen == Screen::Documents ? QStringLiteral("SIGNABLE_DOCUMENTS")
                                                               : QStringLiteral("JSONDATD");
        const QString where = ofFile ? QStringLiteral(" WHERE IBF_File_ID = '%1'").arg(bakery)
                                     : QStringLiteral(" WHERE IBF_Utility_ID = '%1'").arg(utility);
        const QString stored = Cell(QStringLiteral("SELECT %1 FROM %2").arg(column, table) + where);
        Execute(QStringLiteral("UPDATE %1 SET %2 = '%3'").arg(table, column, QString(c.text).replace(u'\'', QStringLiteral("''"))) +
                where);
        ASSERT_EQ(Cell(QStringLiteral("SELECT %1 FROM %2").arg(column, table) + where), c.text);

        QStringList before;
        {
            testsupport::LogCapture log;
            ASSERT_NO_FATAL_FAILURE(StartTheProgram());
            before = StoredRows();
            ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
            const QString shot = QStringLiteral("UnreadableStoredTextScreen") + QLatin1String(c.name);
            switch (c.screen) {
            case Screen::Drawings: ASSERT_NO_FATAL_FAILURE(DrawOnTheDrawings(shot)); break;
            case Screen::Utility: ASSERT_NO_FATAL_FAILURE(EditTheUtility(shot)); break;
            case Screen::Documents: ASSERT_NO_FATAL_FAILURE(SignTheAgreement(shot)); break;
            }
            ASSERT_NO_FATAL_FAILURE(Back(Overview().NavigationHeader1, TViewEnum::Home));
            // The project list does not count documents it cannot read as none.
            const QString summary =
                Frame<THome>(TViewEnum::Home)->HomeController().GetProjectSummaryText(LocalFile(bakery));
            EXPECT_EQ(summary.contains(QStringLiteral("Docs: ?")), c.screen == Screen::Documents) << summary.toStdString();
            EXPECT_TRUE(log.LinesWith(QStringLiteral("Unhandled exception")).isEmpty()) << log.Lines().join(u'\n').toStdString();
        }
        Restart();
        const QString changed = testsupport::ChangedRows(before, StoredRows());
        EXPECT_TRUE(changed.isEmpty()) << changed.toStdString();
        EXPECT_EQ(Cell(QStringLiteral("SELECT %1 FROM %2").arg(column, table) + where), c.text);
        Execute(QStringLiteral("UPDATE %1 SET %2 = '").arg(table, column) + QString(stored).replace(u'\'', QStringLiteral("''")) +
                QStringLiteral("'") + where);
    }
    // The texts as they were: the file's drawings, utility and documents show again.
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    EXPECT_FALSE(Overview().rectUnreadable->Visible());
}

}  // namespace
