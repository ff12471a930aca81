// A working day done through the program's window as a user does it, against the fake
// server's fuller fixture over loopback, on a real store in a fresh documents folder.

#include "app/ApplicationObject.h"
#include "model/ProjectFile.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/account/WelcomeScreen.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/SideBarHome.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TabControl.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/SubController.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/records/BuildingInfoScreen.h"
#include "screens/records/ClientInfoScreen.h"
#include "screens/records/UtilityEditorPopup.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewEditorAdapter.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "app/NavigationHeader.h"
#include "screens/items/ItemNotes.h"
#include "screens/case/FileNotesPopup.h"
#include "screens/photos/PhotoPopups.h"
#include "screens/frames/CaseSidebars.h"
#include "platform/ui/Memo.h"
#include "screens/drawings/DrawingsScreen.h"
#include "controls/common/VectorPaintBox.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/documents/SignableDocumentList.h"
#include "documents/SignableDocuments.h"
#include "platform/ui/WebBrowser.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "platform/json/JsonParser.h"
#include "platform/pdf/PdfDocument.h"
#include "screens/items/ExitChecklistPopup.h"
#include "screens/account/CaseCompleteScreen.h"
#include "casefile/FileStates.h"
#include "sync/SyncJob.h"
#include "tests/program/day/support/WorkingDayFixture.h"
#include "tests/support/RowProbe.h"

namespace {

using fakeserver::DayFixture;

class WorkingDay : public daytest::WorkingDayFixture {
protected:
    // The welcome screen: the fake server's address, user name and password typed,
    // "Finalize Account Setup", the first synchronisation, then the project list.
    void SignInOnTheWelcomeScreen() {
        Start();
        ASSERT_EQ(Current(), TViewEnum::Welcome);
        TWelcome& welcome = *Frame<TWelcome>(TViewEnum::Welcome);
        TypeInto(welcome.edtURL, server->Address());
        TypeInto(welcome.edtUsername, QString::fromLatin1(testsupport::FakeServer::UserName));
        TypeInto(welcome.edtPassword, QString::fromLatin1(testsupport::FakeServer::Password));
        ASSERT_TRUE(TapOn(welcome.btnFinalizeAccountSetup));
        ASSERT_TRUE(Pump([&] { return !welcome.WelcomeController().IsSynchronizing(); }, 120000));
        ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
        ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    }

    // The synchronisation screen from the project list's sidebar; `button` runs a job,
    // waited for; "Close" goes back to the list.
    void SynchroniseFromTheList(TKelvaneButton* TSynchronize::*button) {
        ASSERT_EQ(Current(), TViewEnum::Home);
        ASSERT_TRUE(TapOn(Frame<THome>(TViewEnum::Home)->SideBarHome1->btnSync));
        ASSERT_TRUE(WaitForScreen(TViewEnum::Synchronize));
        TSynchronize& sync = *Frame<TSynchronize>(TViewEnum::Synchronize);
        ASSERT_TRUE(TapOn(sync.*button));
        ASSERT_TRUE(Pump([&] { return sync.SynchronizeController().syncThread == nullptr; }, 120000));
        ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
        EXPECT_EQ(sync.lblComplete->GetText(), QStringLiteral("Sync Complete")) << sync.memLog->GetText().toStdString();
        ASSERT_TRUE(TapOn(sync.btnClose));
        ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    }

    // Opens the file of the project list's row that shows `company`.
    void OpenFile(const QString& company) {
        ASSERT_EQ(Current(), TViewEnum::Home);
        listview::TKOListView* list = Frame<THome>(TViewEnum::Home)->KOListView1;
        int row = -1;
        for (int i = 0; i < list->Items().Count(); ++i)
            if (screentest::ProbeRow(*list, i).Text == company) row = i;
        ASSERT_GE(row, 0) << company.toStdString() << " is not in the list";
        ASSERT_TRUE(clickRowButton(list, row, QStringLiteral("ButtonRight")));
        ASSERT_TRUE(WaitForScreen(TViewEnum::CaseData));
    }

    // Picks the entry with that text in a drop-down list, through the window.
    ::testing::AssertionResult Pick(ui::ComboBox* box, const QString& text) {
        ::testing::AssertionResult tapped = TapOn(box);
        if (!tapped) return tapped;
        if (!box->DroppedDown()) return ::testing::AssertionFailure() << "the list did not drop down";
        const int index = box->Items().IndexOf(text);
        if (index < 0) return ::testing::AssertionFailure() << text.toStdString() << " is not offered: "
                                                            << box->Items().ToStringList().join(u'|').toStdString();
        return TapOn(box->ListBox()->ItemByIndex(index));
    }
    // The back button of a screen's navigation header, then the screen before.
    void Back(TNavigationHeader* header, TViewEnum to) {
        ASSERT_TRUE(TapOn(header->btnLeft));
        ASSERT_TRUE(WaitForScreen(to));
        ASSERT_TRUE(Settle());
    }
    // The generated editor of a property on a screen or pop-up.
    static ui::Control* EditorOf(TDefaultViewController& editors, const QString& property) {
        TDetailViewBOEditorAdapter* adapter = editors.LayoutGenerator().GetBOEditorAdapter();
        TBOEditorAdpaterItem* item = adapter ? adapter->FindByPropertyName(property) : nullptr;
        return item ? item->editor : nullptr;
    }
    // The note dialog over the form: the text typed, then Done.
    void WriteNote(const QString& text) {
        auto* memo = Find<ui::Memo>([](ui::Memo* m) { return m->Name() == QLatin1String("memoNoteDialog"); });
        ASSERT_NE(memo, nullptr) << "no note dialog";
        ASSERT_TRUE(Type(memo, text));
        ASSERT_TRUE(TapText(QStringLiteral("Done"), Ancestor<ui::Rectangle>(memo)));
        ASSERT_TRUE(Drain());
    }
    // The row of a list that shows `text`, the last one when `last`; -1 when none.
    static int RowOf(listview::TKOListView* list, const QString& text, bool last = false) {
        int found = -1;
        for (int i = 0; i < list->Items().Count(); ++i)
            if (screentest::ProbeRow(*list, i).Text == text) {
                found = i;
                if (!last) break;
            }
        return found;
    }
    // What the report page's status line says ("filed" once it sent everything).
    QString ReportStatus(TProposalViewNew& proposal) {
        ui::WebBrowser* browser = proposal.ProposalController().webCostAndSavings;
        if (!browser || !browser->View()) return QStringLiteral("no web view");
        QString status;
        bool done = false;
        browser->RunJavaScript(QStringLiteral("(document.getElementById('status') || {}).textContent || ''"),
                               [&](const QVariant& result) {
                                   status = result.toString();
                                   done = true;
                               });
        Pump([&] { return done; }, 30000);
        return status;
    }
    // Taps the PDF field named `name` on the shown page of the PDF pop-up, through the
    // window; false when the page has no such field.
    bool TapPdfField(TSubControllerPDF& popup, const QString& name) {
        TPdfView& view = *popup.PdfView()->FPdfView;
        const int page = view.PageNumber() - 1;
        for (const pdf::Annotation& annotation : popup.Pdf()->Annotations(page)) {
            const std::unique_ptr<json::Node> description = json::Parse(annotation.AuthorText);
            const json::Object* object = description ? description->AsObject() : nullptr;
            const json::Node* named = object ? object->Find(u"name") : nullptr;
            if (!named || named->ValueText() != name) continue;
            const pdf::PageRect& r = annotation.Rectangle;
            const QPointF local = popup.Pdf()->Geometry(page).PageToDevice(
                QSizeF(view.Width(), view.Height()), QPointF((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
            const ui::PointF at = view.LocalToAbsolute(ui::PointF(float(local.x()), float(local.y())));
            TapAt(QPointF(at.x, at.y));
            return true;
        }
        return false;
    }
    // A text field of the PDF pop-up filled through its editor.
    void FillPdfText(TSubControllerPDF& popup, const QString& field, const QString& text) {
        ASSERT_TRUE(TapPdfField(popup, field)) << field.toStdString();
        ASSERT_TRUE(popup.PdfView()->layTextEditor->Visible()) << field.toStdString();
        ASSERT_TRUE(Type(popup.PdfView()->memTextEditor, text));
        ASSERT_TRUE(TapOn(popup.PdfView()->btnCommitSignature));
        ASSERT_FALSE(popup.PdfView()->layTextEditor->Visible());
    }
    TCaseData& Overview() { return *Frame<TCaseData>(TViewEnum::CaseData); }
    TListViewDisplay& ItemList() { return *Frame<TListViewDisplay>(TViewEnum::ListViewDisplay); }
};

TEST_F(WorkingDay, TheAuditorsDay) {
    SetZone("America/New_York");
    SignInOnTheWelcomeScreen();
    // The first synchronisation brings the files without their documents: the file's
    // steps show "Get Photos and Documents" on the synchronisation screen.
    SynchroniseFromTheList(&TSynchronize::btnGetPhotos);
    OpenFile(QStringLiteral("Harbor Street Bakery"));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayOverview"));

    // ---- the assessment date: a week later, stepped in the date field's picker
    ASSERT_TRUE(TapText(QStringLiteral("Assessment Date")));
    auto* date = Find<ui::DateEdit>();
    ASSERT_NE(date, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(date));
    Key(Qt::Key_Escape);
    for (int day = 0; day < 7; ++day) Key(Qt::Key_Up);
    const QString pickedDate = date->Text();
    EXPECT_EQ(pickedDate, QStringLiteral("6/10/2025"));
    ASSERT_TRUE(TapText(QStringLiteral("Done"), Ancestor<TSubViewFrame>(date)));
    ASSERT_TRUE(Settle());

    // ---- the client named, on the client info
    ASSERT_TRUE(TapOn(Overview().btnClientInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ClientInfo));
    ASSERT_TRUE(Settle());
    TClientInfo& client = *Frame<TClientInfo>(TViewEnum::ClientInfo);
    ui::Control* company = EditorOf(*client.ClientController().generatedViewController, QStringLiteral("Company"));
    ASSERT_NE(company, nullptr);
    ASSERT_TRUE(Type(company, QStringLiteral("Harbor Street Bakery and Cafe"), true));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayClientInfo"));
    Back(client.NavigationHeader1, TViewEnum::CaseData);
    EXPECT_EQ(Overview().lblTitle->GetText(), QStringLiteral("Harbor Street Bakery and Cafe"));

    // ---- a building field and a utility, on the building info
    ASSERT_TRUE(TapOn(Overview().btnBuildingInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::BuildingInfo));
    ASSERT_TRUE(Settle());
    TBuildingInfo& building = *Frame<TBuildingInfo>(TViewEnum::BuildingInfo);
    ui::Control* yearBuilt = EditorOf(*building.BuildingController().generatedViewController, QStringLiteral("Year Built"));
    ASSERT_NE(yearBuilt, nullptr);
    ASSERT_TRUE(Type(yearBuilt, QStringLiteral("1962"), true));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(building.btnAddUtility));
    TSubControllerEditUtility* utility = building.BuildingController().tempSubController.get();
    ASSERT_NE(utility, nullptr);
    TSubViewFrmEditUtility& utilityView = *utility->EditView();
    ASSERT_TRUE(Pick(utilityView.cbVendor, QStringLiteral("Bay State Gas")));
    ASSERT_TRUE(Type(utilityView.EdtAccount, QStringLiteral("BSG-77120"), true));
    ASSERT_TRUE(Type(utilityView.EdtAnnualCost, QStringLiteral("2400"), true));
    ASSERT_TRUE(Type(utilityView.EdtUnitCost, QStringLiteral("1.2"), true));
    EXPECT_EQ(utilityView.edtAnnualUsage->GetText(), QStringLiteral("2000"));
    ASSERT_TRUE(Type(utilityView.edtFuelUnit, QStringLiteral("therm"), true));
    ASSERT_TRUE(TapOn(utilityView.btnDone));
    ASSERT_TRUE(Settle());
    Back(building.NavigationHeader1, TViewEnum::CaseData);

    // ---- an area with catalogue items, on the item list's add-items tab
    ASSERT_TRUE(TapOn(Overview().btnInventory));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ListViewDisplay));
    ASSERT_TRUE(Settle());
    TListViewDisplay& items = ItemList();
    ASSERT_TRUE(TapOn(items.btnAllItemsAdd));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(items.tcMode->ActiveTab(), items.taAddItems);
    ASSERT_TRUE(Type(items.edtAddAdrea, QStringLiteral("Back Office")));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(items.btnAddAreaMore));
    auto* areaInfo = dynamic_cast<TSubControllerLVAreaInfo*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(areaInfo, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(areaInfo->Frame()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(items.edtAddAdrea->GetText(), QStringLiteral("Back Office"));

    // A generic catalogue item with its count; the item info opens for it.
    ASSERT_TRUE(Type(items.edtAddSearchCatalog, QStringLiteral("T8")));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayAddItems"));
    const int t8 = RowOf(items.lvAddItemsSearch, QStringLiteral("T8 Fluorescent 4ft 32W"), true);
    ASSERT_GE(t8, 0);
    ASSERT_TRUE(clickRowButton(items.lvAddItemsSearch, t8, QStringLiteral("ButtonMiddleRight")));
    ASSERT_TRUE(SettleList(items.lvAddItemsSearch));
    TfrmItemCount* count = items.ListController().itemCountDialog.get();
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(Type(count->edtCount, QStringLiteral("6")));
    ASSERT_TRUE(TapOn(count->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());

    // ---- item info: a field edited, a replacement recommended, a note
    auto* info = dynamic_cast<TSubControllerItemInfo*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(info, nullptr) << ShownTexts().toStdString();
    ASSERT_NE(info->existingItem, nullptr);
    ui::Control* wattage = EditorOf(*info->existingItem->generatedViewController, QStringLiteral("Wattage"));
    ASSERT_NE(wattage, nullptr);
    ASSERT_TRUE(Type(wattage, QStringLiteral("28"), true));
    ASSERT_TRUE(Settle());
    // The one recommended catalogue item of the class becomes the replacement at once.
    ASSERT_TRUE(TapOn(info->Frame()->btnRecommend));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join(u'\n').toStdString();
    ASSERT_NE(info->replacementItem, nullptr);
    EXPECT_EQ(info->replacementItem->Item()->Name(), QStringLiteral("T8 Fluorescent 4ft 25W"));
    ASSERT_TRUE(TapOn(info->Frame()->layNotes->btnAddNote));
    WriteNote(QStringLiteral("Ballast hums in the back office"));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayItemInfo"));
    ASSERT_TRUE(TapOn(info->Frame()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_EQ(items.ListController().tempSubControllerUsesARC, nullptr);
    ASSERT_TRUE(TapOn(items.btnAddItemsBack));
    ASSERT_TRUE(Settle());
    Back(items.NavigationHeader1, TViewEnum::CaseData);

    // ---- a photo and a text note of the file, from the overview's sidebar
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(180, 120, 60));
    takePhoto.SetPhoto(photo);
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnPhotoNotes));
    ASSERT_TRUE(Settle());
    auto* photos = Find<TSubViewFrmAreaItemPhotos>();
    ASSERT_NE(photos, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(photos->btnTakePhoto));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(takePhoto.Calls().size(), 1u);
    Shot(QStringLiteral("DayPhotos"));
    ASSERT_TRUE(TapOn(photos->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnNotesAndMeasures));
    ASSERT_TRUE(Settle());
    auto* notes = Find<TSubViewFrmAreaItemNotes>();
    ASSERT_NE(notes, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(notes->btnAddNote));
    WriteNote(QStringLiteral("Roof hatch key is with the manager"));
    ASSERT_TRUE(TapOn(notes->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    Shot(QStringLiteral("DayOverviewAfterNotes"));

    // ---- a marker on the drawing that names a new area
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnOrphanChecklist));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Drawings));
    ASSERT_TRUE(Settle());
    TDrawings& drawings = *Frame<TDrawings>(TViewEnum::Drawings);
    ASSERT_TRUE(TapOn(drawings.pLinkArea));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(drawings.fDrawBox->FuncDraw(), TFunctionDraw::fdLinkArea);
    const size_t markers = drawings.fDrawBox->LinkAreaEntries().size();
    {
        const ui::PointF at = drawings.fDrawBox->LocalToAbsolute(ui::PointF(420, 300));
        TapAt(QPointF(at.x, at.y));
    }
    ASSERT_TRUE(drawings.rectItemSelection->Visible()) << ShownTexts().toStdString();
    ASSERT_TRUE(Type(drawings.edtFilter, QStringLiteral("Loading Dock")));
    ASSERT_TRUE(TapOn(drawings.btnOkArea));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(drawings.fDrawBox->LinkAreaEntries().size(), markers + 1);
    Shot(QStringLiteral("DayDrawing"));
    Back(drawings.NavigationHeader1, TViewEnum::CaseData);

    // ---- the proposal workspace: a margin applied to the prices
    ASSERT_TRUE(TapOn(Overview().btnProposals));
    ASSERT_TRUE(WaitForScreen(TViewEnum::EditProposalNew));
    ASSERT_TRUE(Settle());
    TProposalViewNew& proposal = *Frame<TProposalViewNew>(TViewEnum::EditProposalNew);
    ASSERT_TRUE(TapOn(proposal.btnEditPrice));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Type(proposal.edtMargin, QStringLiteral("25")));
    dialogs.Script({ui::mrYes});
    ASSERT_TRUE(TapOn(proposal.btnApplyMargin));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayProposal"));

    // ---- the report page in the web view: it reads the workspace's report server,
    // signs, and sends its PDF and page images back; the page images open the image
    // document pop-up over the report, whose Done files them.
    {
        ui::TabControl* tabs = proposal.tcProposalView;
        const ui::RectF header = tabs->TabRect(2);
        const ui::RectF at = tabs->AbsoluteRect();
        TapAt(QPointF(at.left + (header.left + header.right) / 2, at.top + (header.top + header.bottom) / 2));
        ASSERT_EQ(tabs->ActiveTab(), proposal.tabCostSavingAnalysis);
    }
    ASSERT_TRUE(Pump([&] { return Find<TSubViewFrmDocument>() != nullptr || ReportStatus(proposal).startsWith(u"failed"); },
                     180000));
    ASSERT_NE(Find<TSubViewFrmDocument>(), nullptr)
        << "the report page did not send its page images: " << ReportStatus(proposal).toStdString();
    TSubViewFrmDocument* pages = Find<TSubViewFrmDocument>();
    ASSERT_TRUE(TapOn(pages->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Pump([&] { return ReportStatus(proposal) == QLatin1String("filed"); }, 60000)) << ReportStatus(proposal).toStdString();
    Shot(QStringLiteral("DayReport"));
    {
        const std::unique_ptr<TSignableDocuments> documents = documentlist::Read(app->CurrentFile());
        ASSERT_NE(documents, nullptr);
        QStringList names;
        for (const TSignableDocument* document : documents->documents) names << document->name;
        EXPECT_EQ(names, (QStringList{"Service Agreement", "Site Sketch", "Cost Saving Analysis", "Cost Saving Analysis Pages"}));
    }
    Back(proposal.NavigationHeader1, TViewEnum::CaseData);

    // ---- the fillable service agreement, filled and saved in the PDF pop-up
    ASSERT_TRUE(TapOn(Overview().btnDocuments));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Attachments));
    ASSERT_TRUE(Settle());
    TAttachments& attachments = *Frame<TAttachments>(TViewEnum::Attachments);
    const int agreementRow = RowOf(attachments.KOListView1, QStringLiteral("Service Agreement"));
    ASSERT_GE(agreementRow, 0);
    ASSERT_TRUE(clickRowButton(attachments.KOListView1, agreementRow, QStringLiteral("ButtonMiddleRight")));
    ASSERT_TRUE(SettleList(attachments.KOListView1));
    auto* pdfPopup = dynamic_cast<TPdfDocumentCasePopup*>(attachments.AttachmentsController().tempSubController.get());
    ASSERT_NE(pdfPopup, nullptr) << ShownTexts().toStdString();
    TSubControllerPDF& agreement = *pdfPopup->Popup();
    FillPdfText(agreement, QStringLiteral("Customer Name"), QStringLiteral("Maria Lopez"));
    FillPdfText(agreement, QStringLiteral("Date"), QStringLiteral("6/10/2025"));
    FillPdfText(agreement, QStringLiteral("Customer Signature"), QStringLiteral("M. Lopez"));
    Shot(QStringLiteral("DayPdfPopup"));
    ASSERT_TRUE(TapOn(agreement.PdfView()->btnNext));
    ASSERT_TRUE(TapPdfField(agreement, QStringLiteral("Terms Accepted")));
    FillPdfText(agreement, QStringLiteral("Remarks"), QStringLiteral("Work on Mondays only"));
    Shot(QStringLiteral("DayPdfPopupPage2"));
    ASSERT_TRUE(TapOn(agreement.PdfView()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_EQ(attachments.AttachmentsController().tempSubController, nullptr);
    Back(attachments.NavigationHeader1, TViewEnum::CaseData);

    // ---- the exit checklist of the item list
    ASSERT_TRUE(TapOn(Overview().btnInventory));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ListViewDisplay));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(ItemList().btnAllItemsChecklist));
    ASSERT_TRUE(Settle());
    auto* checklist = Find<TSubViewFrmExitChecklist>();
    ASSERT_NE(checklist, nullptr) << ShownTexts().toStdString();
    Shot(QStringLiteral("DayExitChecklist"));
    ASSERT_TRUE(TapOn(checklist->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    Back(ItemList().NavigationHeader1, TViewEnum::CaseData);

    // ---- the file marked done, then synchronised from the project list
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnCaseComplete));
    ASSERT_TRUE(WaitForScreen(TViewEnum::CaseComplete));
    ASSERT_TRUE(TapOn(Frame<TCaseComplete>(TViewEnum::CaseComplete)->btnConfirm));
    ASSERT_TRUE(Advance([&] { return Current() != TViewEnum::CaseComplete && !app->PresentationController().IsSwitchPending(); }));
    ASSERT_TRUE(Settle());
    if (Current() == TViewEnum::CaseData) Back(Overview().NavigationHeader1, TViewEnum::Home);
    ASSERT_EQ(Current(), TViewEnum::Home);
    SynchroniseFromTheList(&TSynchronize::btnSyncAll);
    Shot(QStringLiteral("DayHomeAfterSync"));
}

}  // namespace
