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
#include "documents/HistoryDocuments.h"
#include "documents/PDFAnnotations.h"
#include "model/ApplicationFolders.h"
#include "model/LocalDatabase.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/DateTime.h"
#include "screens/items/InstallerTimesPopup.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/MaterialListPopup.h"
#include "screens/case/UploadFilePopup.h"
#include "platform/ui/Grid.h"
#include "sync/SyncJob.h"
#include "tests/support/LogCapture.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include "tests/program/day/support/WorkingDayFixture.h"
#include "tests/support/RowProbe.h"

namespace {

using fakeserver::DayFixture;

// ---- reading what the fake server received -------------------------------------------------

QString TextOf(const json::Node* node) { return node && !node->IsNull() ? node->ValueText() : QString(); }
QString MemberText(const json::Object* object, const char16_t* name) { return TextOf(object ? object->Find(name) : nullptr); }
double MemberNumber(const json::Object* object, const char16_t* name) { return MemberText(object, name).toDouble(); }

// The entities of a type anywhere in an object graph (back references not followed).
void CollectEntities(const json::Node& node, const QString& typeName, std::vector<const json::Object*>& found) {
    if (const json::Object* object = node.AsObject()) {
        if (MemberText(object, u"$typename") == typeName) found.push_back(object);
        for (const json::Object::Pair& pair : object->Pairs()) CollectEntities(*pair.value, typeName, found);
    } else if (const json::Array* array = node.AsArray()) {
        for (const auto& element : array->Items()) CollectEntities(*element, typeName, found);
    }
}
// The entity of the type whose member `member` is `value`, or null.
const json::Object* EntityWith(const json::Node& graph, const QString& typeName, const char16_t* member, const QString& value) {
    std::vector<const json::Object*> all;
    CollectEntities(graph, typeName, all);
    for (const json::Object* object : all)
        if (MemberText(object, member) == value) return object;
    return nullptr;
}
// A member holding a JSON document as text, parsed (an empty object when empty).
std::unique_ptr<json::Node> Document(const json::Object* entity, const char16_t* member) {
    const QString text = MemberText(entity, member);
    return json::Parse(text.isEmpty() ? QStringLiteral("{}") : text);
}
const json::Array* ArrayOf(const json::Node* node, const char16_t* member) {
    const json::Object* object = node ? node->AsObject() : nullptr;
    const json::Node* found = object ? object->Find(member) : nullptr;
    return found ? found->AsArray() : nullptr;
}
// The elements of an array member whose `key` is `value`.
std::vector<const json::Object*> ElementsWith(const json::Node* node, const char16_t* member, const char16_t* key,
                                             const QString& value) {
    std::vector<const json::Object*> found;
    if (const json::Array* array = ArrayOf(node, member))
        for (const auto& element : array->Items())
            if (const json::Object* object = element->AsObject(); object && MemberText(object, key) == value)
                found.push_back(object);
    return found;
}
// The number of pages of a PDF's bytes as the PDF layer reads them (0: unreadable).
int PdfPages(const QByteArray& bytes) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(bytes);
    file.close();
    try {
        return pdf::Document::Open(path)->PageCount();
    } catch (const std::exception&) {
        return 0;
    }
}
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// What pdftotext reads from a PDF's bytes.
QString PdfText(const QByteArray& bytes) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(bytes);
    file.close();
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!tool.waitForFinished(60000)) return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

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
    // A tap in the middle of a grid's cell, through the window.
    void TapCell(ui::Grid* grid, int col, int row) {
        grid->ScrollToRow(row);
        const ui::RectF cell = grid->CellRect(col, row);
        const ui::PointF at = grid->LocalToAbsolute(ui::PointF((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        TapAt(QPointF(at.x, at.y));
    }
    // The item list's add-items tab on the area of that name.
    void OpenAreaOnTheItemList(const QString& area) {
        ASSERT_TRUE(TapOn(Overview().btnInventory));
        ASSERT_TRUE(WaitForScreen(TViewEnum::ListViewDisplay));
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(TapOn(ItemList().btnAllItemsAdd));
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Type(ItemList().edtAddAdrea, area));
        ASSERT_TRUE(Settle());
        // The area picked in the drop-down that follows the typing.
        ui::ListBox& areas = *ItemList().lbAreas;
        if (areas.ParentedVisible()) {
            const int index = areas.IndexOfText(area);
            ASSERT_GE(index, 0);
            ASSERT_TRUE(TapOn(areas.ItemByIndex(index)));
            ASSERT_TRUE(Settle());
        }
        ASSERT_FALSE(areas.ParentedVisible());
    }
    // The rows of a list, "text" each.
    static QStringList RowTexts(listview::TKOListView* list) {
        QStringList texts;
        for (int i = 0; i < list->Items().Count(); ++i) texts << screentest::ProbeRow(*list, i).Text;
        return texts;
    }
    // "Upload File" on the overview: the file goes to the fake server; the project list
    // follows when the server took it.
    void UploadFromTheOverview() {
        TControllerCaseData& overview = Overview().CaseDataController();
        // The connectivity probe asks the server's own host. (The default probe host,
        // a public one, is not reachable where the tests run: that is being mended with
        // the probe; until then the test names the fake server's address.)
        overview.uploadConnection.probeTarget.defaultHost = QStringLiteral("127.0.0.1");
        overview.uploadConnection.probeTarget.port = server->Port();
        overview.uploadConnection.probeTarget.configFile.clear();
        ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnUploadFile));
        auto* upload = dynamic_cast<TSubControllerUploadFile*>(overview.tempSubController.get());
        ASSERT_NE(upload, nullptr);
        ASSERT_TRUE(Pump([&] { return upload->view->btnDone->Enabled(); }, 120000));
        Shot(QStringLiteral("DayUpload"));
        EXPECT_FALSE(upload->view->memStatus->GetText().contains(QStringLiteral("rror"))) << upload->view->memStatus->GetText().toStdString();
        ASSERT_TRUE(TapOn(upload->view->btnDone));
        ASSERT_TRUE(Advance([&] { return Current() == TViewEnum::Home && !app->PresentationController().IsSwitchPending(); }));
        ASSERT_TRUE(Settle());
    }
    // The log of the day holds no exception and no script error.
    void ExpectNoFailureLogged() {
        static const QRegularExpression failure(QStringLiteral("\\[EXCEPT\\]|\\[SCRIPT ERROR\\]"));
        const QStringList lines = log.Lines().filter(failure);
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    }
    TCaseData& Overview() { return *Frame<TCaseData>(TViewEnum::CaseData); }
    TListViewDisplay& ItemList() { return *Frame<TListViewDisplay>(TViewEnum::ListViewDisplay); }

    testsupport::LogCapture log;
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

    // ---- what the fake server holds: the file uploaded once, marked done, with each
    // change of the day; its photo and documents
    const QString fileID = QString(DayFixture::SiteAssessmentID()).remove(u'{').remove(u'}');
    const QList<DayFixture::ReceivedUpload> uploads = Day().ReceivedFiles();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].route, QStringLiteral("Files/PostOrPutFile"));
    EXPECT_EQ(uploads[0].id.toUpper(), fileID.toUpper());
    EXPECT_TRUE(uploads[0].markAsDone);
    const std::unique_ptr<json::Node> received = Day().ReceivedFile(DayFixture::SiteAssessmentID());
    ASSERT_NE(received, nullptr);
    const json::Object* file = received->AsObject();
    // The assessment date and the client.
    const std::unique_ptr<json::Node> configuration = Document(file, u"Configuration");
    const json::Array* stages = ArrayOf(configuration.get(), u"stages");
    ASSERT_TRUE(stages && stages->Count() > 0);
    EXPECT_EQ(MemberText(stages->Items().back()->AsObject(), u"assessmentDateTime"), QStringLiteral("2025-06-10T13:30:00.000Z"));
    const json::Object* clientSent =
        DayFixture::FindEntity(*received, QStringLiteral("IBF_ClientInfo"), DayFixture::Guid(QStringLiteral("sa/client")));
    ASSERT_NE(clientSent, nullptr);
    EXPECT_EQ(MemberText(clientSent, u"Company"), QStringLiteral("Harbor Street Bakery and Cafe"));
    EXPECT_EQ(MemberText(clientSent, u"S100_10"), QStringLiteral("CLR-2025-0417"));
    // The building field and the new utility, beside the one the file had.
    EXPECT_EQ(MemberText(file->Find(u"BuildingInfo")->AsObject(), u"YearBuilt"), QStringLiteral("1962"));
    const json::Object* gas = EntityWith(*received, QStringLiteral("IBF_Utility"), u"Name", QStringLiteral("Bay State Gas"));
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(MemberText(gas, u"FuelType"), QStringLiteral("natural_gas"));
    EXPECT_EQ(MemberText(gas, u"AccountNumber"), QStringLiteral("BSG-77120"));
    EXPECT_EQ(MemberNumber(gas, u"Cost"), 2400);
    EXPECT_EQ(MemberNumber(gas, u"Usage"), 2000);
    EXPECT_EQ(MemberNumber(gas, u"UnitCost"), 1.2);
    EXPECT_EQ(MemberText(gas, u"FuelUnit"), QStringLiteral("therm"));
    EXPECT_NE(EntityWith(*received, QStringLiteral("IBF_Utility"), u"Name", QStringLiteral("City Power & Light")), nullptr);
    // The new area with its item, edited in item info, and the area the marker named.
    const json::Object* office = EntityWith(*received, QStringLiteral("IBF_Area"), u"Name", QStringLiteral("Back Office"));
    ASSERT_NE(office, nullptr);
    const json::Array* officeItems = ArrayOf(office, u"AreaItems");
    ASSERT_TRUE(officeItems && officeItems->Count() == 1);
    const json::Object* lamp = officeItems->At(0)->AsObject();
    EXPECT_EQ(MemberText(lamp, u"Name"), QStringLiteral("T8 Fluorescent 4ft 32W in Back Office"));
    EXPECT_EQ(MemberText(lamp, u"ClassIdentifier"), QStringLiteral("Fluorescent"));
    EXPECT_EQ(MemberNumber(lamp, u"ItemCount"), 6);
    EXPECT_EQ(MemberNumber(lamp, u"F1"), 28) << "the wattage typed in item info";
    const QString lampHash = MemberText(lamp, u"AreaItemHashID");
    EXPECT_FALSE(lampHash.isEmpty());
    const json::Object* dock = EntityWith(*received, QStringLiteral("IBF_Area"), u"Name", QStringLiteral("Loading Dock"));
    ASSERT_NE(dock, nullptr);
    const std::unique_ptr<json::Node> drawingsSent = Document(file, u"FileDrawings");
    const json::Array* drawingList = ArrayOf(drawingsSent.get(), u"drawings");
    ASSERT_TRUE(drawingList && drawingList->Count() == 1);
    EXPECT_EQ(ElementsWith(drawingList->At(0), u"areaLinks", u"areaCompareID", MemberText(dock, u"CompareID")).size(), 1u)
        << "the marker links the area it created";
    // The replacement recommended in item info, for the item's count, and the margin's
    // prices in the proposal's copy of it.
    const std::unique_ptr<json::Node> measures = json::Parse(DayFixture::DecodeBase64Member(*file, QStringLiteral("FileMeasures")));
    int replacements = 0;
    if (const json::Array* items = ArrayOf(measures.get(), u"items"))
        for (const auto& measure : items->Items())
            if (const json::Array* transformations = ArrayOf(measure.get(), u"transformations"))
                for (const auto& t : transformations->Items()) {
                    const json::Object* filter = t->AsObject()->Find(u"filter")->AsObject();
                    if (MemberText(filter, u"filterHash") != lampHash) continue;
                    ++replacements;
                    const json::Object* action = t->AsObject()->Find(u"actionV1")->AsObject();
                    EXPECT_EQ(MemberNumber(action, u"unitItemCost"), 4.1);
                    const json::Array* targets = ArrayOf(action, u"targets");
                    ASSERT_TRUE(targets && targets->Count() == 1);
                    EXPECT_EQ(MemberText(targets->At(0)->AsObject(), u"areaCompareID"), MemberText(office, u"CompareID"));
                    EXPECT_EQ(MemberNumber(targets->At(0)->AsObject(), u"count"), 6);
                    if (MemberText(measure->AsObject(), u"usage") != QLatin1String("Collection")) {
                        EXPECT_EQ(MemberNumber(action, u"unitItemPrice"), 4.1 * 1.25) << "the margin of 25 %";
                        EXPECT_EQ(MemberNumber(action, u"unitInstallationPrice"), 3 * 1.25);
                    }
                }
    EXPECT_EQ(replacements, 2) << "the collector measure and the proposal's copy";
    // The notes: the item's, the file's text note and its photo, whose picture arrived.
    const std::unique_ptr<json::Node> itemNotes = Document(file, u"AreaItemNotes");
    const std::vector<const json::Object*> lampNotes = ElementsWith(itemNotes.get(), u"textNotes", u"hash", lampHash);
    ASSERT_EQ(lampNotes.size(), 1u);
    EXPECT_EQ(MemberText(lampNotes[0], u"text"), QStringLiteral("Ballast hums in the back office"));
    const std::unique_ptr<json::Node> fileNotes = Document(file, u"FileNotes");
    EXPECT_EQ(ElementsWith(fileNotes.get(), u"textNotes", u"text", QStringLiteral("Roof hatch key is with the manager")).size(), 1u);
    const json::Array* photoNotes = ArrayOf(fileNotes.get(), u"photoNotes");
    ASSERT_TRUE(photoNotes && photoNotes->Count() == 2);
    const QString photoPath = MemberText(photoNotes->At(1)->AsObject(), u"photoPath");
    const QString photoName = photoPath.mid(photoPath.indexOf(QStringLiteral("://")) + 3);
    const QMap<QString, QByteArray> photosReceived = Day().ReceivedPhotos();
    ASSERT_TRUE(photosReceived.contains(photoName)) << photoPath.toStdString();
    const QImage photoSent = QImage::fromData(photosReceived.value(photoName));
    ASSERT_FALSE(photoSent.isNull());
    EXPECT_TRUE(qAbs(QColor(photoSent.pixel(photoSent.width() / 2, photoSent.height() / 2)).red() - 180) < 8);
    // The documents: the filled agreement, the signed report and its pages.
    const QList<DayFixture::ReceivedDocument> documentsSent = Day().ReceivedDocuments(DayFixture::SiteAssessmentID());
    ASSERT_EQ(documentsSent.size(), 4);
    EXPECT_EQ(documentsSent[0].name, QStringLiteral("Service Agreement"));
    ASSERT_EQ(documentsSent[0].bytes.size(), 1);
    const QString agreementText = PdfText(documentsSent[0].bytes[0]);
    for (const char* filled : {"Maria Lopez", "6/10/2025", "M. Lopez", "Work on Mondays only"})
        EXPECT_TRUE(agreementText.contains(QLatin1String(filled))) << filled << " in\n" << agreementText.toStdString();
    EXPECT_EQ(documentsSent[2].name, QStringLiteral("Cost Saving Analysis"));
    EXPECT_TRUE(documentsSent[2].isPDF && documentsSent[2].isSigned);
    ASSERT_EQ(documentsSent[2].bytes.size(), 1);
    EXPECT_GE(PdfPages(documentsSent[2].bytes[0]), 1) << "html2pdf's picture of the report, readable";
    EXPECT_EQ(documentsSent[3].name, QStringLiteral("Cost Saving Analysis Pages"));
    ASSERT_EQ(documentsSent[3].bytes.size(), 2);
    for (const QByteArray& page : documentsSent[3].bytes) EXPECT_FALSE(QImage::fromData(page).isNull());
    const std::unique_ptr<json::Node> globals = Document(file, u"GlobalScriptProperties");
    const std::vector<const json::Object*> signedFlag = ElementsWith(globals.get(), u"items", u"name", QStringLiteral("ReportSigned"));
    ASSERT_EQ(signedFlag.size(), 1u);
    EXPECT_EQ(MemberText(signedFlag[0], u"value"), QStringLiteral("true"));

    // ---- a second start on the same documents folder: the file as the server served
    // it back, done, with everything of the day
    SecondStart();
    ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    ASSERT_TRUE(Settle());
    OpenFile(QStringLiteral("Harbor Street Bakery and Cafe"));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DaySecondStartOverview"));
    EXPECT_EQ(Overview().NavigationHeader1->lblSubSubTitle->GetText(), QStringLiteral("DONE"));
    EXPECT_EQ(Overview().lblTitle->GetText(), QStringLiteral("Harbor Street Bakery and Cafe"));
    EXPECT_EQ(Overview().lblDocuments->GetText(), QStringLiteral("Documents (4)"));
    // The item list shows the new area's item and the area the marker made.
    ASSERT_TRUE(TapOn(Overview().btnInventory));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ListViewDisplay));
    ASSERT_TRUE(Settle());
    EXPECT_GE(RowOf(ItemList().lvAllItems, QStringLiteral("T8 Fluorescent 4ft 32W in Back Office")), 0);
    Back(ItemList().NavigationHeader1, TViewEnum::CaseData);

    // Read through a second store manager on the same database.
    TLocalDatabase second;
    auto* stored = second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID()));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->FileState(), TEnumFileState::Done);
    EXPECT_EQ(stored->ClientInfo()->Company(), QStringLiteral("Harbor Street Bakery and Cafe"));
    EXPECT_EQ(stored->BuildingInfo()->YearBuilt().ValueOrDefault(0), 1962);
    QStringList areas;
    for (const TIBF_Area* area : *stored->Areas()) areas << area->Name();
    EXPECT_TRUE(areas.contains(QStringLiteral("Back Office")) && areas.contains(QStringLiteral("Loading Dock"))) << areas.join(u',').toStdString();
    QStringList vendors;
    for (const TIBF_Utility* utility : *stored->Utilities()) vendors << utility->Name();
    EXPECT_TRUE(vendors.contains(QStringLiteral("Bay State Gas")));
    EXPECT_EQ(rtl::DateTimeToIso(JSONModel_FileConfigItems::FromString(stored->Configuration().ValueOrDefault())->GetLast()->assessmentDateTime),
              QStringLiteral("2025-06-10T13:30:00.000Z"));
    EXPECT_TRUE(stored->FileNotes().ValueOrDefault().contains(QStringLiteral("Roof hatch key is with the manager")));
    EXPECT_TRUE(stored->AreaItemNotes().ValueOrDefault().contains(QStringLiteral("Ballast hums in the back office")));
    EXPECT_TRUE(QFile::exists(QDir(GetPhotoFolder()).filePath(photoName))) << "the photo stays on the device";
    const std::unique_ptr<TSignableDocuments> storedDocuments =
        json::JsonToObject<TSignableDocuments>(QStringView(stored->SignableDocuments().ValueOrDefault()));
    ASSERT_NE(storedDocuments, nullptr);
    ASSERT_EQ(storedDocuments->documents.Count(), 4);
    const TSignableDocument* storedAgreement = storedDocuments->documents[0];
    QStringList fills;
    for (const TJSONPDFAnnotation* item : storedAgreement->pdfAnnotationItems) fills << item->text;
    EXPECT_EQ(fills, (QStringList{"Maria Lopez", "6/10/2025", "M. Lopez", "", "Work on Mondays only"}));
    EXPECT_TRUE(storedAgreement->pdfAnnotationItems[3]->isCheckmarked);
    EXPECT_TRUE(PdfText(ReadFile(QDir(GetPhotoFolder()).filePath(storedAgreement->pages[0]))).contains(QStringLiteral("Maria Lopez")));
    EXPECT_TRUE(storedDocuments->documents[2]->isSigned);
    ExpectNoFailureLogged();
}

// ---- the installer's pass over the installation file ------------------------------------

TEST_F(WorkingDay, TheInstallersPass) {
    SetZone("America/New_York");
    SignInOnTheWelcomeScreen();
    SynchroniseFromTheList(&TSynchronize::btnGetPhotos);
    OpenFile(QStringLiteral("Northside Dental"));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayInstallationOverview"));

    // A tick on an installed measure in the waiting room; its installer times.
    OpenAreaOnTheItemList(QStringLiteral("Waiting Room"));
    TListViewDisplay& items = ItemList();
    Shot(QStringLiteral("DayInstallationArea"));
    const QStringList rows = RowTexts(items.lvAddItemsInArea);
    const int led = RowOf(items.lvAddItemsInArea, QStringLiteral("LED Tube 4ft 15W"));
    ASSERT_GE(led, 0) << rows.join(u'|').toStdString();
    ASSERT_TRUE(clickRowButton(items.lvAddItemsInArea, led, QStringLiteral("Checkbox")));
    ASSERT_TRUE(SettleList(items.lvAddItemsInArea));
    auto* times = dynamic_cast<TSubControllerInstallerTimes*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(times, nullptr) << ShownTexts().toStdString();
    ASSERT_GE(times->Frame()->sgItems->RowCount(), 1);
    TapCell(times->Frame()->sgItems, 1, 0);
    ASSERT_TRUE(times->Frame()->rectEditor->Visible());
    ASSERT_TRUE(Type(times->Frame()->edtEditHours, QStringLiteral("1.5")));
    ASSERT_TRUE(TapOn(times->Frame()->btnEditOk));
    Shot(QStringLiteral("DayInstallerTimes"));
    ASSERT_TRUE(TapOn(times->Frame()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(items.ListController().tempSubControllerUsesARC, nullptr);
    ASSERT_TRUE(TapOn(items.btnAddItemsBack));
    ASSERT_TRUE(Settle());
    Back(items.NavigationHeader1, TViewEnum::CaseData);

    // The material list: a material ticked, another with a lost quantity.
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnMaterialList));
    ASSERT_TRUE(Settle());
    auto* materials = Find<TSubViewMaterialList>();
    ASSERT_NE(materials, nullptr) << ShownTexts().toStdString();
    ASSERT_EQ(materials->sgItems->RowCount(), 2);
    TapCell(materials->sgItems, TSubViewMaterialList::scCheck, 0);
    EXPECT_EQ(materials->sgItems->Cells(TSubViewMaterialList::scCheck, 0), QStringLiteral("True"));
    TapCell(materials->sgItems, TSubViewMaterialList::scQty, 1);
    ASSERT_TRUE(materials->rectDetail->Visible());
    ASSERT_TRUE(Type(materials->EdtDetailQuantityUsed, QStringLiteral("1")));
    ASSERT_TRUE(Type(materials->EdtDetailReason, QStringLiteral("crushed in the van")));
    ASSERT_TRUE(Type(materials->EdtDetailLostQuantity, QStringLiteral("1")));
    ASSERT_TRUE(TapOn(materials->btnCloseDetail));
    ASSERT_FALSE(materials->rectDetail->Visible()) << dialogs.Texts().join(u'\n').toStdString();
    Shot(QStringLiteral("DayMaterialList"));
    ASSERT_TRUE(TapOn(materials->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());

    UploadFromTheOverview();

    // The fake server holds the tick with its time record and the lost material.
    const std::unique_ptr<json::Node> received = Day().ReceivedFile(DayFixture::InstallationID());
    ASSERT_NE(received, nullptr);
    const json::Object* file = received->AsObject();
    const std::unique_ptr<json::Node> measures = json::Parse(DayFixture::DecodeBase64Member(*file, QStringLiteral("FileMeasures")));
    const json::Object* waitingRoom = EntityWith(*received, QStringLiteral("IBF_Area"), u"Name", QStringLiteral("Waiting Room"));
    ASSERT_NE(waitingRoom, nullptr);
    int ticked = 0;
    if (const json::Array* list = ArrayOf(measures.get(), u"items"))
        for (const auto& measure : list->Items())
            if (const json::Array* transformations = ArrayOf(measure.get(), u"transformations"))
                for (const auto& t : transformations->Items()) {
                    const json::Object* action = t->AsObject()->Find(u"actionV1")->AsObject();
                    for (const json::Object* target : ElementsWith(action, u"targets", u"areaCompareID", MemberText(waitingRoom, u"CompareID"))) {
                        if (MemberNumber(target, u"availableIndicator") != 1) continue;
                        ++ticked;
                        EXPECT_FALSE(MemberText(target, u"installationDateTime").isEmpty());
                        // The signed-in installer's hours; the other installer's record stays at 0.
                        const std::vector<const json::Object*> mine =
                            ElementsWith(target, u"timeRecords", u"userID", QString::fromLatin1(testsupport::FakeServer::UserID));
                        ASSERT_EQ(mine.size(), 1u) << MemberText(target, u"timeRecords").toStdString();
                        EXPECT_EQ(MemberNumber(mine[0], u"duration"), 1.5);
                    }
                }
    EXPECT_EQ(ticked, 1);
    const std::unique_ptr<json::Node> history = Document(file, u"History");
    bool lost = false;
    if (const json::Array* stagesSent = ArrayOf(history.get(), u"stages"))
        for (const auto& stage : stagesSent->Items()) {
            const json::Object* lostMaterial = stage->AsObject()->Find(u"lostMaterial") ? stage->AsObject()->Find(u"lostMaterial")->AsObject() : nullptr;
            for (const json::Object* entry : ElementsWith(lostMaterial, u"items", u"name", QStringLiteral("Lamp disposal box"))) {
                lost = true;
                EXPECT_EQ(MemberText(entry, u"reason"), QStringLiteral("crushed in the van"));
                EXPECT_EQ(MemberNumber(entry, u"quantity"), 1);
            }
        }
    EXPECT_TRUE(lost) << MemberText(file, u"History").toStdString();    ExpectNoFailureLogged();
}

// ---- the inspector's pass over the inspection file ------------------------------------------

TEST_F(WorkingDay, TheInspectorsPass) {
    SetZone("America/New_York");
    SignInOnTheWelcomeScreen();
    SynchroniseFromTheList(&TSynchronize::btnGetPhotos);
    OpenFile(QStringLiteral("Lakeview Public Library"));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayInspectionOverview"));

    // The inspection state of the installed tubes in the reading room.
    OpenAreaOnTheItemList(QStringLiteral("Reading Room"));
    TListViewDisplay& items = ItemList();
    Shot(QStringLiteral("DayInspectionArea"));
    const QStringList rows = RowTexts(items.lvAddItemsInArea);
    const int led = RowOf(items.lvAddItemsInArea, QStringLiteral("LED Tube 4ft 18W"));
    ASSERT_GE(led, 0) << rows.join(u'|').toStdString();
    ASSERT_TRUE(clickRowButton(items.lvAddItemsInArea, led, QStringLiteral("Checkbox")));
    ASSERT_TRUE(SettleList(items.lvAddItemsInArea));
    auto* inspection = dynamic_cast<TSubControllerInspectionState*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(inspection, nullptr) << ShownTexts().toStdString();
    TSubViewFrmInspectionState& state = *inspection->Frame();
    const QStringList states = state.lbStates->Texts();
    const int passed = int(states.indexOf(QStringLiteral("Passed")));
    ASSERT_GE(passed, 0) << states.join(u'|').toStdString();
    ASSERT_TRUE(TapOn(state.lbStates->ItemByIndex(passed)));
    ASSERT_TRUE(TapOn(state.btnAddNote));
    ASSERT_TRUE(Type(state.memNote, QStringLiteral("All tubes lit, no flicker")));
    ASSERT_TRUE(TapOn(state.btnAddNote));
    Shot(QStringLiteral("DayInspectionState"));
    ASSERT_TRUE(TapOn(state.btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(items.ListController().tempSubControllerUsesARC, nullptr);
    ASSERT_TRUE(TapOn(items.btnAddItemsBack));
    ASSERT_TRUE(Settle());
    Back(items.NavigationHeader1, TViewEnum::CaseData);

    UploadFromTheOverview();

    const std::unique_ptr<json::Node> received = Day().ReceivedFile(DayFixture::InspectionID());
    ASSERT_NE(received, nullptr);
    const std::unique_ptr<json::Node> measures =
        json::Parse(DayFixture::DecodeBase64Member(*received->AsObject(), QStringLiteral("FileMeasures")));
    const json::Object* readingRoom = EntityWith(*received, QStringLiteral("IBF_Area"), u"Name", QStringLiteral("Reading Room"));
    ASSERT_NE(readingRoom, nullptr);
    int inspected = 0;
    if (const json::Array* list = ArrayOf(measures.get(), u"items"))
        for (const auto& measure : list->Items())
            if (const json::Array* transformations = ArrayOf(measure.get(), u"transformations"))
                for (const auto& t : transformations->Items()) {
                    const json::Object* action = t->AsObject()->Find(u"actionV1")->AsObject();
                    for (const json::Object* target :
                         ElementsWith(action, u"targets", u"areaCompareID", MemberText(readingRoom, u"CompareID"))) {
                        if (MemberText(target, u"inspectionState") != QLatin1String("Passed")) continue;
                        ++inspected;
                        EXPECT_FALSE(MemberText(target, u"inspectionDate").isEmpty());
                        EXPECT_TRUE(MemberText(action, u"note").contains(QStringLiteral("All tubes lit, no flicker")));
                    }
                }
    EXPECT_EQ(inspected, 1);    ExpectNoFailureLogged();
}

}  // namespace
