// A working day done through the program's window as a user does it, against the fake
// server's fuller fixture over loopback, on a real store in a fresh documents folder:
//  - the auditor signs in, fetches the documents, and on the site assessment sets the
//    assessment date, names the client, fills a building field, adds a utility, creates
//    an area with catalogue items, edits one in item info and recommends a replacement,
//    takes a photo and writes a note, draws a marker that names an area, applies a
//    margin in the proposal workspace, signs the report page in the web view with a
//    stroke of the mouse and files its PDF; fills a field of the fillable agreement,
//    e-mails and shares it (the copies hold the fill, named "Service Agreement.pdf")
//    and cancels (the stored agreement unchanged), then fills and saves it; opens the
//    exit checklist and marks the file done; a second start shows the day, done; then
//    "Sync All": the fake server holds each change, the photo and the documents, field
//    by field, and after a third start the done file is no longer on the device;
//  - the installer keeps the material list and ticks a measure with its installer
//    times; the program ends with the item list in front, and after the next start the
//    installation file is uploaded: the fake server holds the tick, its times and the
//    material list that the pop-ups' Done stored;
//  - the inspector rates a measure with a note and uploads the inspection file.
// Not through the window: the photo comes from the device layer's take-photo fake (no
// camera). The report page is signed and filed as a user does it: a stroke of the mouse
// on its canvas and a tap on its button, both given to the window (the web view's
// widget takes them); no function of the page is called.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/common/VectorPaintBox.h"
#include "controls/listview/ListView.h"
#include "documents/HistoryDocuments.h"
#include "documents/PDFAnnotations.h"
#include "documents/SignableDocuments.h"
#include "model/ApplicationFolders.h"
#include "model/LocalDatabase.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/WebBrowser.h"
#include "screens/account/CaseCompleteScreen.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/SideBarHome.h"
#include "screens/case/FileNotesPopup.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "screens/documents/SignableDocumentList.h"
#include "screens/drawings/DrawingsScreen.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/SubController.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/ExitChecklistPopup.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/InstallerTimesPopup.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemNotes.h"
#include "screens/items/MaterialListPopup.h"
#include "screens/photos/PhotoPopups.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/records/BuildingInfoScreen.h"
#include "screens/records/ClientInfoScreen.h"
#include "screens/records/UtilityEditorPopup.h"
#include "sync/EmailModel.h"
#include "sync/SyncJob.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/program/day/support/ReceivedGraph.h"
#include "tests/program/day/support/WorkingDayFixture.h"
#include "tests/support/RowProbe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace daytest;
using fakeserver::DayFixture;

// The glyph of a completed to-do's check box.
const QString kCheckMark = QStringLiteral("U");

// The pixels of the report page's pen (navy, rgb(0, 0, 110), smoothed at its edges) in
// `region` of a picture (the whole picture without one): a signature drawn there.
int SignatureInk(const QImage& picture, QRect region = QRect()) {
    if (region.isNull()) region = picture.rect();
    region = region.intersected(picture.rect());
    int ink = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() > c.red() + 40 && c.blue() > c.green() + 40 && c.red() < 90) ++ink;
        }
    return ink;
}

class WorkingDay : public WorkingDayFixture {
protected:
    // The auditor's day, step by step.
    void SetTheAssessmentDate();
    void NameTheClient();
    void FillTheBuildingAndAddAUtility();
    void AddAnAreaWithItems();
    void EditTheItemAndRecommendAReplacement();
    void TakeAPhotoAndWriteANote();
    void DrawAMarkerThatNamesAnArea();
    void ApplyAMarginAndFileTheReport();
    void SendAndShareTheAgreementAsFilledThenCancel();
    void FillTheServiceAgreement();
    void OpenTheExitChecklist();
    void MarkTheFileDone();
    void ExpectTheSecondStartShowsTheDay();
    void SynchroniseAll();
    void ExpectTheServerHoldsTheAuditorsDay();
    void ExpectTheDoneFileIsGoneAfterARestart();
    // The service agreement's PDF pop-up, opened from the documents screen (null, with
    // a failure, when it does not open).
    TSubControllerPDF* OpenTheAgreement();
    // Picks the folder `name` inside `parent` in the share sheet's folder dialog as a
    // user does: its name typed into the dialog's name field, then one click on
    // "Choose", both through the dialog's window.
    void ChooseFolderInTheDialog(const QString& parent, const QString& name);
    // The overview's to-do row of that title, as the to-do list shows it.
    screentest::RowProbe ToDo(const QString& title);

    // The name of the photo taken, as the file's photo note names it.
    QString photoName;
};

TEST_F(WorkingDay, TheAuditorsDay) {
    SetZone("America/New_York");
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    // The first synchronisation brings the files without their documents: the file's
    // steps show "Get Photos and Documents" on the synchronisation screen.
    ASSERT_NO_FATAL_FAILURE(SynchroniseFromTheList(&TSynchronize::btnGetPhotos));
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Harbor Street Bakery")));
    Shot(QStringLiteral("DayOverview"));
    ASSERT_NO_FATAL_FAILURE(SetTheAssessmentDate());
    ASSERT_NO_FATAL_FAILURE(NameTheClient());
    ASSERT_NO_FATAL_FAILURE(FillTheBuildingAndAddAUtility());
    ASSERT_NO_FATAL_FAILURE(AddAnAreaWithItems());
    ASSERT_NO_FATAL_FAILURE(EditTheItemAndRecommendAReplacement());
    ASSERT_NO_FATAL_FAILURE(TakeAPhotoAndWriteANote());
    ASSERT_NO_FATAL_FAILURE(DrawAMarkerThatNamesAnArea());
    ASSERT_NO_FATAL_FAILURE(ApplyAMarginAndFileTheReport());
    ASSERT_NO_FATAL_FAILURE(SendAndShareTheAgreementAsFilledThenCancel());
    ASSERT_NO_FATAL_FAILURE(FillTheServiceAgreement());
    ASSERT_NO_FATAL_FAILURE(OpenTheExitChecklist());
    ASSERT_NO_FATAL_FAILURE(MarkTheFileDone());
    ASSERT_NO_FATAL_FAILURE(ExpectTheSecondStartShowsTheDay());
    ASSERT_NO_FATAL_FAILURE(SynchroniseAll());
    ASSERT_NO_FATAL_FAILURE(ExpectTheServerHoldsTheAuditorsDay());
    ASSERT_NO_FATAL_FAILURE(ExpectTheDoneFileIsGoneAfterARestart());
    ExpectNoFailureLogged();
}

// The assessment date a week later, stepped in the date field with its keys.
void WorkingDay::SetTheAssessmentDate() {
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
}

// The client renamed in its generated editor on the client info.
void WorkingDay::NameTheClient() {
    ASSERT_TRUE(TapOn(Overview().btnClientInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ClientInfo));
    ASSERT_TRUE(Settle());
    TClientInfo& client = *Frame<TClientInfo>(TViewEnum::ClientInfo);
    ui::Control* company = EditorOf(*client.ClientController().generatedViewController, QStringLiteral("Company"));
    ASSERT_NE(company, nullptr);
    ASSERT_TRUE(Type(company, QStringLiteral("Harbor Street Bakery and Cafe"), true));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayClientInfo"));
    ASSERT_NO_FATAL_FAILURE(Back(client.NavigationHeader1, TViewEnum::CaseData));
    EXPECT_EQ(Overview().lblTitle->GetText(), QStringLiteral("Harbor Street Bakery and Cafe"));
}

// A building field on the building info, and a gas utility added there.
void WorkingDay::FillTheBuildingAndAddAUtility() {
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
    ASSERT_NO_FATAL_FAILURE(Back(building.NavigationHeader1, TViewEnum::CaseData));
}

// A new area on the item list's add-items tab and a generic catalogue item with its count in it; the
// item info opens for the item.
void WorkingDay::AddAnAreaWithItems() {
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
}

// Item info: a field edited, the same-class replacement recommended, a note; back to the overview.
void WorkingDay::EditTheItemAndRecommendAReplacement() {
    TListViewDisplay& items = ItemList();
    auto* info = dynamic_cast<TSubControllerItemInfo*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(info, nullptr) << ShownTexts().toStdString();
    ASSERT_NE(info->existingItem, nullptr);
    ui::Control* wattage = EditorOf(*info->existingItem->generatedViewController, QStringLiteral("Wattage"));
    ASSERT_NE(wattage, nullptr);
    ASSERT_TRUE(Type(wattage, QStringLiteral("28"), true));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayItemInfoEditors"));
    // The one recommended catalogue item of the class becomes the replacement at once.
    ASSERT_TRUE(TapOn(info->Frame()->btnRecommend));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join(u'\n').toStdString();
    ASSERT_NE(info->replacementItem, nullptr);
    EXPECT_EQ(info->replacementItem->Item()->Name(), QStringLiteral("T8 Fluorescent 4ft 25W"));
    ASSERT_TRUE(TapOn(info->Frame()->layNotes->btnAddNote));
    ASSERT_NO_FATAL_FAILURE(WriteNote(QStringLiteral("Ballast hums in the back office")));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayItemInfo"));
    ASSERT_TRUE(TapOn(info->Frame()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_EQ(items.ListController().tempSubControllerUsesARC, nullptr);
    ASSERT_TRUE(TapOn(items.btnAddItemsBack));
    ASSERT_TRUE(Settle());
    ASSERT_NO_FATAL_FAILURE(Back(items.NavigationHeader1, TViewEnum::CaseData));
}

// A photo and a text note of the file, from the overview's sidebar.
void WorkingDay::TakeAPhotoAndWriteANote() {
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(180, 120, 60));
    takePhoto.SetPhoto(photo);
    ASSERT_NO_FATAL_FAILURE(TakeAPhotoOnTheOverview(QStringLiteral("DayPhotos")));
    ASSERT_EQ(takePhoto.Calls().size(), 1u);
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnNotesAndMeasures));
    ASSERT_TRUE(Settle());
    auto* notes = Find<TSubViewFrmAreaItemNotes>();
    ASSERT_NE(notes, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(notes->btnAddNote));
    ASSERT_NO_FATAL_FAILURE(WriteNote(QStringLiteral("Roof hatch key is with the manager")));
    ASSERT_TRUE(TapOn(notes->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    Shot(QStringLiteral("DayOverviewAfterNotes"));
}

// A marker on the drawing that names a new area (made when the screen is left).
void WorkingDay::DrawAMarkerThatNamesAnArea() {
    ASSERT_NO_FATAL_FAILURE(MarkAnAreaOnTheDrawing(QStringLiteral("Loading Dock"), QStringLiteral("DayDrawing")));
    ASSERT_NO_FATAL_FAILURE(Back(Frame<TDrawings>(TViewEnum::Drawings)->NavigationHeader1, TViewEnum::CaseData));
}

// The proposal workspace: a margin applied to the prices; then the report page in the web view, which
// reads the workspace's report server, is signed on its canvas and files its PDF and page images
// with its button (the page images open the image document pop-up over the report, whose Done
// files them).
void WorkingDay::ApplyAMarginAndFileTheReport() {
    ASSERT_NO_FATAL_FAILURE(ApplyAMargin(QStringLiteral("25")));
    TProposalViewNew& proposal = Proposals();
    Shot(QStringLiteral("DayProposal"));

    // The report tab: the page loads and waits for a signature; signed and filed through the
    // window, it sends its PDF and page images back.
    ASSERT_NO_FATAL_FAILURE(OpenTheReportTab(proposal));
    ASSERT_TRUE(Pump([&] {
        const QString status = ReportStatus(proposal);
        return !status.isEmpty() && status != QLatin1String("loading");
    }, 120000));
    ASSERT_EQ(ReportStatus(proposal), QStringLiteral("sign above")) << "the page waits for a signature";
    EXPECT_EQ(Find<TSubViewFrmDocument>(), nullptr) << "nothing is filed before the report is signed";
    ui::WebBrowser& report = *proposal.ProposalController().webCostAndSavings;
    ASSERT_TRUE(SignAndFileTheReport(report));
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
    ASSERT_NO_FATAL_FAILURE(Back(proposal.NavigationHeader1, TViewEnum::CaseData));
    EXPECT_EQ(ToDo(QStringLiteral("Proposal and Report")).CheckGlyph, kCheckMark) << "the report page set ReportSigned";
}

screentest::RowProbe WorkingDay::ToDo(const QString& title) {
    listview::TKOListView* steps = Overview().lvAuditSteps;
    const int row = RowOf(steps, title);
    EXPECT_GE(row, 0) << RowTexts(steps).join(u'|').toStdString();
    return row < 0 ? screentest::RowProbe() : screentest::ProbeRow(*steps, row);
}

TSubControllerPDF* WorkingDay::OpenTheAgreement() {
    EXPECT_TRUE(TapOn(Overview().btnDocuments));
    EXPECT_TRUE(WaitForScreen(TViewEnum::Attachments));
    EXPECT_TRUE(Settle());
    TAttachments& attachments = *Frame<TAttachments>(TViewEnum::Attachments);
    const int agreementRow = RowOf(attachments.KOListView1, QStringLiteral("Service Agreement"));
    EXPECT_GE(agreementRow, 0);
    EXPECT_TRUE(clickRowButton(attachments.KOListView1, agreementRow, QStringLiteral("ButtonMiddleRight")));
    EXPECT_TRUE(SettleList(attachments.KOListView1));
    auto* pdfPopup = dynamic_cast<TPdfDocumentCasePopup*>(attachments.AttachmentsController().tempSubController.get());
    EXPECT_NE(pdfPopup, nullptr) << ShownTexts().toStdString();
    return pdfPopup ? pdfPopup->Popup() : nullptr;
}

void WorkingDay::ChooseFolderInTheDialog(const QString& parent, const QString& name) {
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(Pump([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QFileDialog*>(widget); shown && shown->isVisible()) dialog = shown;
        return dialog != nullptr;
    })) << "no folder dialog";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save a copy of Service Agreement.pdf"));
    dialog->setDirectory(parent);
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    // The folder's list read (on a thread of the dialog's own): the name completes.
    ASSERT_TRUE(Pump([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    for (const QChar c : name) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(dialog->windowHandle(), &key);
        }
        testsupport::PumpUntil([] { return false; }, 10);
    }
    dialog->grab().save(uitest::ScreenshotDir() + QStringLiteral("/DayShareFolderDialog.png"));
    QPushButton* choose = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible() && button->text().remove(u'&') == QLatin1String("Choose")) choose = button;
    ASSERT_NE(choose, nullptr);
    uitest::TapThroughWindow(dialog, choose->mapTo(dialog, QPointF(choose->rect().center())));
    ASSERT_TRUE(Pump([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QFileDialog*>(widget) && widget->isVisible()) return false;
        return true;
    }, 5000)) << "the first click on Choose did nothing";
}

// A field of the agreement filled, then the agreement e-mailed and shared as it stands
// in the pop-up: the server receives "Service Agreement.pdf" with the fill, the share
// sheet writes "Service Agreement.pdf" with the fill into the folder picked in its
// dialog. Cancel then leaves the stored agreement as it was, byte for byte.
void WorkingDay::SendAndShareTheAgreementAsFilledThenCancel() {
    TSubControllerPDF* opened = OpenTheAgreement();
    ASSERT_NE(opened, nullptr);
    TSubControllerPDF& agreement = *opened;
    const QString stored = agreement.Pdf()->FileName();
    const QByteArray before = ReadFile(stored);
    ASSERT_FALSE(before.isEmpty());
    const QString listBefore = app->CurrentFile()->SignableDocuments().ValueOrDefault();
    ASSERT_NO_FATAL_FAILURE(FillPdfText(agreement, QStringLiteral("Customer Name"), QStringLiteral("Maria Baker")));

    // Send Email, then Send: the address and subject as the panel fills them.
    TSubViewFrmPDF& frame = *agreement.PdfView();
    ASSERT_TRUE(TapOn(frame.btnSendEmail));
    ASSERT_TRUE(frame.rectEmail->Visible());
    EXPECT_EQ(frame.edtSendTo->GetText(), QStringLiteral("maria@harborstreetbakery.example"));
    EXPECT_EQ(frame.edtSubject->GetText(), QStringLiteral("Service Agreement"));
    Shot(QStringLiteral("DayPdfEmailPanel"));
    ASSERT_TRUE(TapOn(frame.btnEmailSend));
    ASSERT_TRUE(Pump([&] { return !frame.rectEmail->Visible(); }, 120000)) << frame.memStatus->GetText().toStdString();
    ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
    EXPECT_FALSE(dialogs.Texts().contains(QStringLiteral("Could not send email."))) << frame.memStatus->GetText().toStdString();
    const QList<QByteArray> emails = Day().ReceivedEmails();
    ASSERT_EQ(emails.size(), 1);
    const auto email = json::JsonToObject<TKVEModel_Email>(QStringView(QString::fromUtf8(emails[0])));
    ASSERT_NE(email, nullptr);
    ASSERT_EQ(email->attachments.Count(), 1);
    EXPECT_EQ(email->attachments[0]->attachmentFilename, QStringLiteral("Service Agreement.pdf"));
    const QByteArray mailed = rtl::DecodeBase64(email->attachments[0]->attachment);
    EXPECT_TRUE(PdfText(mailed).contains(QStringLiteral("Maria Baker"))) << "the e-mailed agreement holds the fill";
    PdfPageImage(mailed, 0, 1).save(uitest::ScreenshotDir() + QStringLiteral("/DayAgreementEmailed.png"));

    // Share: the desktop's share sheet saves a copy into the folder picked in its dialog.
    const QString shared = QDir(rtl::DocumentsPath()).filePath(QStringLiteral("Shared"));
    ASSERT_TRUE(QDir().mkpath(QDir(shared).filePath(QStringLiteral("For the client"))));
    ASSERT_TRUE(TapOn(frame.btnShare));
    ASSERT_NO_FATAL_FAILURE(ChooseFolderInTheDialog(shared, QStringLiteral("For the client")));
    const QString copy = QDir(shared).filePath(QStringLiteral("For the client/Service Agreement.pdf"));
    ASSERT_TRUE(Pump([&] { return frame.btnShare->AbsoluteEnabled(); }));
    ASSERT_TRUE(QFile::exists(copy)) << QDir(QFileInfo(copy).path()).entryList().join(u',').toStdString();
    EXPECT_TRUE(PdfText(ReadFile(copy)).contains(QStringLiteral("Maria Baker"))) << "the shared agreement holds the fill";
    PdfPageImage(ReadFile(copy), 0, 1).save(uitest::ScreenshotDir() + QStringLiteral("/DayAgreementShared.png"));

    // Cancel: nothing of the fill reaches the stored agreement or the file's list.
    ASSERT_TRUE(TapOn(frame.btnCancel));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    TAttachments& attachments = *Frame<TAttachments>(TViewEnum::Attachments);
    ASSERT_EQ(attachments.AttachmentsController().tempSubController, nullptr);
    EXPECT_EQ(ReadFile(stored), before) << "Cancel leaves the stored agreement as it was";
    EXPECT_EQ(app->CurrentFile()->SignableDocuments().ValueOrDefault(), listBefore);
    EXPECT_TRUE(QDir(QDir(GetAppDataFolder()).filePath(QStringLiteral("Outgoing"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "the copies sent are removed";
    ASSERT_NO_FATAL_FAILURE(Back(attachments.NavigationHeader1, TViewEnum::CaseData));
}

// The fillable service agreement filled and saved in the PDF pop-up of the documents screen.
void WorkingDay::FillTheServiceAgreement() {
    TSubControllerPDF* opened = OpenTheAgreement();
    ASSERT_NE(opened, nullptr);
    TSubControllerPDF& agreement = *opened;
    TAttachments& attachments = *Frame<TAttachments>(TViewEnum::Attachments);
    ASSERT_NO_FATAL_FAILURE(FillPdfText(agreement, QStringLiteral("Customer Name"), QStringLiteral("Maria Lopez")));
    ASSERT_NO_FATAL_FAILURE(FillPdfText(agreement, QStringLiteral("Date"), QStringLiteral("6/10/2025")));
    ASSERT_NO_FATAL_FAILURE(FillPdfText(agreement, QStringLiteral("Customer Signature"), QStringLiteral("M. Lopez")));
    Shot(QStringLiteral("DayPdfPopup"));
    ASSERT_TRUE(TapOn(agreement.PdfView()->btnNext));
    ASSERT_TRUE(TapPdfField(agreement, QStringLiteral("Terms Accepted")));
    ASSERT_NO_FATAL_FAILURE(FillPdfText(agreement, QStringLiteral("Remarks"), QStringLiteral("Work on Mondays only")));
    Shot(QStringLiteral("DayPdfPopupPage2"));
    ASSERT_TRUE(TapOn(agreement.PdfView()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_EQ(attachments.AttachmentsController().tempSubController, nullptr);
    ASSERT_NO_FATAL_FAILURE(Back(attachments.NavigationHeader1, TViewEnum::CaseData));
    // The step's script reads the signature field of the saved agreement.
    const screentest::RowProbe step = ToDo(QStringLiteral("Service Agreement"));
    EXPECT_EQ(step.CheckGlyph, kCheckMark);
    EXPECT_EQ(step.Det1, QStringLiteral("The service agreement is signed"));
}

// The exit checklist of the item list.
void WorkingDay::OpenTheExitChecklist() {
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
    ASSERT_NO_FATAL_FAILURE(Back(ItemList().NavigationHeader1, TViewEnum::CaseData));
}

// The file marked done; the project list follows.
void WorkingDay::MarkTheFileDone() {
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnCaseComplete));
    ASSERT_TRUE(WaitForScreen(TViewEnum::CaseComplete));
    ASSERT_TRUE(TapOn(Frame<TCaseComplete>(TViewEnum::CaseComplete)->btnConfirm));
    ASSERT_TRUE(Advance([&] { return Current() != TViewEnum::CaseComplete && !app->PresentationController().IsSwitchPending(); }));
    ASSERT_TRUE(Settle());
    if (Current() == TViewEnum::CaseData) Back(Overview().NavigationHeader1, TViewEnum::Home);
    ASSERT_EQ(Current(), TViewEnum::Home);
}

// "Sync All" from the project list: the done file goes to the server and off the device.
void WorkingDay::SynchroniseAll() {
    if (Current() == TViewEnum::CaseData) {
        ASSERT_NO_FATAL_FAILURE(Back(Overview().NavigationHeader1, TViewEnum::Home));
    }
    ASSERT_EQ(Current(), TViewEnum::Home);
    ASSERT_NO_FATAL_FAILURE(SynchroniseFromTheList(&TSynchronize::btnSyncAll));
    Shot(QStringLiteral("DayHomeAfterSync"));
    EXPECT_LT(RowOf(Frame<THome>(TViewEnum::Home)->KOListView1, QStringLiteral("Harbor Street Bakery and Cafe")), 0);
}

// A start after the synchronisation: the done file is not back (the server no longer
// assigns it); the other two files are there, and nothing waits to be sent.
void WorkingDay::ExpectTheDoneFileIsGoneAfterARestart() {
    SecondStart();
    ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    ASSERT_TRUE(Settle());
    THome& home = *Frame<THome>(TViewEnum::Home);
    Shot(QStringLiteral("DayHomeAfterSyncAndRestart"));
    EXPECT_EQ(RowTexts(home.KOListView1), (QStringList{QStringLiteral("Northside Dental"), QStringLiteral("Lakeview Public Library")}));
    EXPECT_EQ(home.SideBarHome1->lblBadgeText->GetText(), QStringLiteral("0"));
    TLocalDatabase second;
    EXPECT_EQ(second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID())), nullptr);
    EXPECT_EQ(second.ObjectManager()->FindAll<TIBF_File>().Count(), 2);
}

// What the fake server holds: the file uploaded once, marked done, with each change of the day; its
// photo and documents.
void WorkingDay::ExpectTheServerHoldsTheAuditorsDay() {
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
    EXPECT_EQ(photoPath.mid(photoPath.indexOf(QStringLiteral("://")) + 3), photoName);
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
    // The signature drawn through the window is in the filed report and its page images.
    const QImage reportPage = PdfPageImage(documentsSent[2].bytes[0], 0, 1.5);
    ASSERT_FALSE(reportPage.isNull());
    reportPage.save(uitest::ScreenshotDir() + QStringLiteral("/DayReportFiled.png"));
    EXPECT_GT(SignatureInk(reportPage), 100) << "the drawn signature on the report's first page";
    EXPECT_EQ(documentsSent[3].name, QStringLiteral("Cost Saving Analysis Pages"));
    ASSERT_EQ(documentsSent[3].bytes.size(), 2);
    for (const QByteArray& page : documentsSent[3].bytes) {
        const QImage image = QImage::fromData(page);
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(SignatureInk(image, QRect(40, 640, 420, 120)), 100) << "the page's copy of the signature";
    }
    const std::unique_ptr<json::Node> globals = Document(file, u"GlobalScriptProperties");
    const std::vector<const json::Object*> signedFlag = ElementsWith(globals.get(), u"items", u"name", QStringLiteral("ReportSigned"));
    ASSERT_EQ(signedFlag.size(), 1u);
    EXPECT_EQ(MemberText(signedFlag[0], u"value"), QStringLiteral("true"));
}

// A second start on the same documents folder: the file marked done, with everything of
// the day, its undo offered; read through the screens and a second store manager.
void WorkingDay::ExpectTheSecondStartShowsTheDay() {
    SecondStart();
    ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    ASSERT_TRUE(Settle());
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Harbor Street Bakery and Cafe")));
    Shot(QStringLiteral("DaySecondStartOverview"));
    EXPECT_EQ(Overview().NavigationHeader1->lblSubSubTitle->GetText(), QStringLiteral("DONE"));
    EXPECT_EQ(Overview().SideBarCaseData1->btnCaseComplete->GetText(), QStringLiteral("Undo Mark Project as Done"));
    EXPECT_EQ(Overview().lblTitle->GetText(), QStringLiteral("Harbor Street Bakery and Cafe"));
    EXPECT_EQ(Overview().lblDocuments->GetText(), QStringLiteral("Documents (4)"));
    // The client info and the building info show what was typed.
    ASSERT_TRUE(TapOn(Overview().btnClientInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ClientInfo));
    ASSERT_TRUE(Settle());
    TClientInfo& client = *Frame<TClientInfo>(TViewEnum::ClientInfo);
    auto* company = dynamic_cast<ui::Edit*>(EditorOf(*client.ClientController().generatedViewController, QStringLiteral("Company")));
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(company->GetText(), QStringLiteral("Harbor Street Bakery and Cafe"));
    ASSERT_NO_FATAL_FAILURE(Back(client.NavigationHeader1, TViewEnum::CaseData));
    ASSERT_TRUE(TapOn(Overview().btnBuildingInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::BuildingInfo));
    ASSERT_TRUE(Settle());
    TBuildingInfo& building = *Frame<TBuildingInfo>(TViewEnum::BuildingInfo);
    auto* yearBuilt =
        dynamic_cast<ui::Edit*>(EditorOf(*building.BuildingController().generatedViewController, QStringLiteral("Year Built")));
    ASSERT_NE(yearBuilt, nullptr);
    EXPECT_EQ(yearBuilt->GetText(), QStringLiteral("1962"));
    EXPECT_TRUE(RowTexts(building.lvUtilities).join(u'|').contains(QStringLiteral("Bay State Gas")))
        << RowTexts(building.lvUtilities).join(u'|').toStdString();
    ASSERT_NO_FATAL_FAILURE(Back(building.NavigationHeader1, TViewEnum::CaseData));
    // The item list shows the new area's item and the area the marker made.
    ASSERT_TRUE(TapOn(Overview().btnInventory));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ListViewDisplay));
    ASSERT_TRUE(Settle());
    EXPECT_GE(RowOf(ItemList().lvAllItems, QStringLiteral("T8 Fluorescent 4ft 32W in Back Office")), 0);
    ASSERT_NO_FATAL_FAILURE(Back(ItemList().NavigationHeader1, TViewEnum::CaseData));

    // Read through a second store manager on the same database.
    TLocalDatabase second;
    auto* stored = second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID()));
    ASSERT_NE(stored, nullptr);
    bool markedDone = false;
    for (const TKOFileState* state : second.ObjectManager()->FindAll<TKOFileState>())
        if (state->FileOid().ValueOrDefault(rtl::TGUID::Empty()) == stored->ID) markedDone = state->MarkedAsDone();
    EXPECT_TRUE(markedDone) << "marked done on this device";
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
    const std::unique_ptr<json::Node> fileNotes = json::Parse(stored->FileNotes().ValueOrDefault());
    const json::Array* photoNotes = ArrayOf(fileNotes.get(), u"photoNotes");
    ASSERT_TRUE(photoNotes && photoNotes->Count() == 2);
    const QString photoPath = MemberText(photoNotes->At(1)->AsObject(), u"photoPath");
    photoName = photoPath.mid(photoPath.indexOf(QStringLiteral("://")) + 3);
    EXPECT_TRUE(QFile::exists(QDir(GetPhotoFolder()).filePath(photoName))) << "the photo is on the device";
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
}

// ---- the installer's pass over the installation file ------------------------------------

// The material list's materials as the server received them in the file's history: the
// entries of the stage the installer works in, as "name: reason, lost, used".
QStringList ReceivedMaterials(const json::Object* file, double stageID) {
    QStringList materials;
    const std::unique_ptr<json::Node> history = Document(file, u"History");
    if (const json::Array* stages = ArrayOf(history.get(), u"stages"))
        for (const auto& stage : stages->Items()) {
            const json::Object* object = stage->AsObject();
            if (!object || MemberNumber(object, u"stageID") != stageID) continue;
            const json::Node* lost = object->Find(u"lostMaterial");
            if (const json::Array* items = ArrayOf(lost, u"items"))
                for (const auto& item : items->Items())
                    materials << QStringLiteral("%1: %2, %3, %4")
                                     .arg(MemberText(item->AsObject(), u"name"), MemberText(item->AsObject(), u"reason"))
                                     .arg(MemberNumber(item->AsObject(), u"quantity"))
                                     .arg(MemberNumber(item->AsObject(), u"usedQuantity"));
        }
    return materials;
}

TEST_F(WorkingDay, TheInstallersPass) {
    SetZone("America/New_York");
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    ASSERT_NO_FATAL_FAILURE(SynchroniseFromTheList(&TSynchronize::btnGetPhotos));
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Northside Dental")));
    Shot(QStringLiteral("DayInstallationOverview"));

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

    // A tick on an installed measure in the waiting room; its installer times.
    ASSERT_NO_FATAL_FAILURE(OpenAreaOnTheItemList(QStringLiteral("Waiting Room")));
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

    // The program ends with the item list in front: leaving it (which saves the file
    // and its measures) never happens, so what the upload sends of the tick and its
    // times is what the installer times' Done stored.
    ASSERT_EQ(Current(), TViewEnum::ListViewDisplay);
    ASSERT_NO_FATAL_FAILURE(SecondStart());
    ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Northside Dental")));
    // The material list as it was left: the tick is the device's own, kept in the store.
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnMaterialList));
    ASSERT_TRUE(Settle());
    materials = Find<TSubViewMaterialList>();
    ASSERT_NE(materials, nullptr) << ShownTexts().toStdString();
    EXPECT_EQ(materials->sgItems->Cells(TSubViewMaterialList::scCheck, 0), QStringLiteral("True"));
    EXPECT_EQ(materials->sgItems->Cells(TSubViewMaterialList::scLostReason, 1), QStringLiteral("crushed in the van"));
    ASSERT_TRUE(TapOn(materials->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());

    ASSERT_NO_FATAL_FAILURE(UploadFromTheOverview());

    // The fake server holds the tick, its time records and the material list.
    const std::unique_ptr<json::Node> received = Day().ReceivedFile(DayFixture::InstallationID());
    ASSERT_NE(received, nullptr);
    const json::Object* file = received->AsObject();
    const std::unique_ptr<json::Node> measures = json::Parse(DayFixture::DecodeBase64Member(*file, QStringLiteral("FileMeasures")));
    const json::Object* waitingRoom = EntityWith(*received, QStringLiteral("IBF_Area"), u"Name", QStringLiteral("Waiting Room"));
    ASSERT_NE(waitingRoom, nullptr);
    int ticked = 0;
    for (const TargetOfAction& t : TargetsIn(*measures, MemberText(waitingRoom, u"CompareID"))) {
        if (MemberNumber(t.target, u"availableIndicator") != 1) continue;
        ++ticked;
        EXPECT_FALSE(MemberText(t.target, u"installationDateTime").isEmpty());
        // The stage does not force installer mode: the times are the replaced lamps'.
        EXPECT_TRUE(ArrayOf(t.target, u"timeRecords") == nullptr || ArrayOf(t.target, u"timeRecords")->Count() == 0)
            << MemberText(t.target, u"timeRecords").toStdString();
    }
    EXPECT_EQ(ticked, 1);
    // The signed-in installer's hours in the lamps' installation stage; the other
    // installer's record stays at 0.
    const json::Object* lamps =
        DayFixture::FindEntity(*received, QStringLiteral("IBF_AreaItem"), DayFixture::Guid(QStringLiteral("in/item/waiting-t12")));
    ASSERT_NE(lamps, nullptr);
    const std::unique_ptr<json::Node> lampHistory = Document(lamps, u"History");
    const json::Object* installation = nullptr;
    if (const json::Array* stages = ArrayOf(lampHistory.get(), u"stages"))
        for (const auto& stage : stages->Items())
            if (MemberNumber(stage->AsObject(), u"stageID") == 3) installation = stage->AsObject();
    ASSERT_NE(installation, nullptr) << MemberText(lamps, u"History").toStdString();
    const std::vector<const json::Object*> mine =
        ElementsWith(installation, u"timeRecords", u"userID", QString::fromLatin1(testsupport::FakeServer::UserID));
    ASSERT_EQ(mine.size(), 1u) << MemberText(lamps, u"History").toStdString();
    EXPECT_EQ(MemberNumber(mine[0], u"duration"), 1.5);
    EXPECT_EQ(ElementsWith(installation, u"timeRecords", u"userID", QStringLiteral("{7E1D4A20-5B3C-4D6E-8F90-1A2B3C4D5E6F}")).size(),
              1u);
    // Every material of the list at the installation stage: the lost one with its
    // reason, lost and used quantities, the other with none.
    EXPECT_EQ(ReceivedMaterials(file, 3), (QStringList{QStringLiteral("Wire nuts (bag of 100): , -1, -1"),
                                                        QStringLiteral("Lamp disposal box: crushed in the van, 1, 1")}))
        << MemberText(file, u"History").toStdString();
    ExpectNoFailureLogged();
}

// ---- the inspector's pass over the inspection file ------------------------------------------

TEST_F(WorkingDay, TheInspectorsPass) {
    SetZone("America/New_York");
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    ASSERT_NO_FATAL_FAILURE(SynchroniseFromTheList(&TSynchronize::btnGetPhotos));
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Lakeview Public Library")));
    Shot(QStringLiteral("DayInspectionOverview"));

    // The inspection state of the installed tubes in the reading room.
    ASSERT_NO_FATAL_FAILURE(OpenAreaOnTheItemList(QStringLiteral("Reading Room")));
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
    ASSERT_NO_FATAL_FAILURE(Back(items.NavigationHeader1, TViewEnum::CaseData));

    ASSERT_NO_FATAL_FAILURE(UploadFromTheOverview());

    const std::unique_ptr<json::Node> received = Day().ReceivedFile(DayFixture::InspectionID());
    ASSERT_NE(received, nullptr);
    const std::unique_ptr<json::Node> measures =
        json::Parse(DayFixture::DecodeBase64Member(*received->AsObject(), QStringLiteral("FileMeasures")));
    const json::Object* readingRoom = EntityWith(*received, QStringLiteral("IBF_Area"), u"Name", QStringLiteral("Reading Room"));
    ASSERT_NE(readingRoom, nullptr);
    int inspected = 0;
    for (const TargetOfAction& t : TargetsIn(*measures, MemberText(readingRoom, u"CompareID"))) {
        if (MemberText(t.target, u"inspectionState") != QLatin1String("Passed")) continue;
        ++inspected;
        EXPECT_FALSE(MemberText(t.target, u"inspectionDate").isEmpty());
        EXPECT_TRUE(MemberText(t.action, u"note").contains(QStringLiteral("All tubes lit, no flicker")));
        // The plain note the file came with names nobody: not the inspector who added one.
        const std::unique_ptr<json::Node> notes = Document(t.action, u"note");
        const json::Array* list = ArrayOf(notes.get(), u"Notes");
        ASSERT_NE(list, nullptr) << MemberText(t.action, u"note").toStdString();
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(MemberText(list->Items()[0]->AsObject(), u"text"), QStringLiteral("LED tubes throughout the public rooms"));
        EXPECT_EQ(MemberText(list->Items()[0]->AsObject(), u"userName"), QString());
        EXPECT_EQ(MemberText(list->Items()[1]->AsObject(), u"userName"), QString::fromLatin1(testsupport::FakeServer::FullName));
    }
    EXPECT_EQ(inspected, 1);
    ExpectNoFailureLogged();
}

}  // namespace
