// The cost saving analysis tab driven through the window: the program's reports in the
// list, the report page written whole to tempReport.html and loaded (again on every
// switch), a program without reports, the model published again before the reload
// when a proposal is added, the "Edit Utilities" bar and the building info it opens,
// and the documents the report page posts to the running report server: a PDF filed as
// signed, page images in the image document pop-up over the hidden report, and page
// images posted while that pop-up is open, which wait for it and reach the file. The red
// minus's question stands above the report, whose view gives way while it is asked.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/RestServiceModel.h"
#include "casefile/FileStates.h"
#include "platform/rtl/Sanitizers.h"
#include "app/StartupObject.h"
#include "model/Settings.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "documents/SignableDocuments.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/WebBrowser.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/documents/DocumentScreens.h"
#include "screens/documents/SignableDocumentList.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/proposal/ReportServerLink.h"
#include "screens/records/RecordScreens.h"
#include "tests/reportserver/support/RawHttpClient.h"
#include "tests/screens/proposal/support/AnalysisFixture.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/reportserver/support/HeaderAddingProxy.h"
#include "tests/support/LogCapture.h"
#include "screens/frames/WebContainer.h"
#include "reportserver/ReportServer.h"

#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <chrono>
#include <future>
#include <sstream>

using namespace proposaltest;

namespace {

const QString kSavingsPage = QString::fromUtf8(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
    "<body><h1>Savings \xE2\x80\x93 5 \xE2\x82\xAC a month</h1></body></html>\n");
const QString kDetailsPage = QStringLiteral("<!DOCTYPE html><html><body><p>Details</p></body></html>");
const QString kAnnexPage = QStringLiteral("<p>Annex</p>");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A page image as the report page sends it: a JPEG in Base64.
QString JpegPage(const QString& text) {
    QImage image(600, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return QString::fromLatin1(bytes.toBase64());
}

// A one-page PDF in Base64.
QString PdfDocument() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 200), QStringLiteral("Signed proposal"));
    }
    return QString::fromLatin1(bytes.toBase64());
}

class AnalysisTab : public AnalysisFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override {
        AnalysisFixture::RegisterScreens(registry, application);
        // The building info the bar opens and the image document pop-up, as the program has them.
        RegisterRecordScreens(registry, application);
        RegisterDocumentScreens(registry, application);
    }

    QString PagePath() const { return QDir(GetHTMLTempFolder()).filePath(QStringLiteral("tempReport.html")); }
    // The report tab in front, through its header.
    void ShowAnalysisTab() {
        ui::TabControl* tabs = View()->tcProposalView;
        const ui::RectF header = tabs->TabRect(2);
        const ui::RectF at = tabs->AbsoluteRect();
        TapAt(QPointF(at.left + (header.left + header.right) / 2, at.top + (header.top + header.bottom) / 2));
        ASSERT_EQ(tabs->ActiveTab(), View()->tabCostSavingAnalysis);
    }
    QStringList ReportTitles() const {
        return View()->cbReports->Items().ToStringList();
    }
    std::unique_ptr<TSignableDocuments> Documents(TIBF_File* file) { return documentlist::Read(file); }
};

TEST_F(AnalysisTab, TheReportListWritesThePageWholeAndASwitchRewritesAndReloadsIt) {
    MakeProgram({}, {{QStringLiteral("Savings"), kSavingsPage},
                     {QStringLiteral("Details"), kDetailsPage},
                     {QStringLiteral("Annex"), kAnnexPage}});
    Enter(MakeFile(0, kAnalysisAreas, kAnalysisOptions));
    EXPECT_EQ(ReportTitles(), QStringList({"Savings", "Details", "Annex"})) << "in stored order";
    EXPECT_EQ(View()->cbReports->ItemIndex(), 0);
    // The template's bytes, no byte-order mark in front, nothing left under another name.
    const QByteArray written = ReadAll(PagePath());
    EXPECT_EQ(written, kSavingsPage.toUtf8());
    EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QDir(GetHTMLTempFolder()).entryList({QStringLiteral("tempReport*")}, QDir::Files),
              QStringList({"tempReport.html"}));
    // An empty page first, then the file.
    ASSERT_GE(ReportView()->loads.size(), 2);
    EXPECT_EQ(ReportView()->loads.mid(ReportView()->loads.size() - 2), QStringList({"about:blank", PagePath()}));
    EXPECT_TRUE(Ctl().webCostAndSavings->Visible());

    ShowAnalysisTab();
    const int loads = int(ReportView()->loads.size());
    Pick(View()->cbReports, 1);
    EXPECT_EQ(ReadAll(PagePath()), kDetailsPage.toUtf8());
    EXPECT_EQ(ReportView()->loads.mid(loads), QStringList({"about:blank", PagePath()}));
    Pick(View()->cbReports, 2);
    EXPECT_EQ(ReadAll(PagePath()), kAnnexPage.toUtf8());
    EXPECT_EQ(ReportView()->loads.size(), loads + 4);
    Screenshot(QStringLiteral("proposal_analysis_report_list"));
    EXPECT_TRUE(ReportView()->visible) << "placed over the tab";
    Leave();
    EXPECT_GE(ReportView()->stops, 1) << "leaving stops the page";
}

TEST_F(AnalysisTab, AProgramWithoutReportsGivesAnEmptyListNoPageAndNoBrowser) {
    MakeProgram();
    Enter(MakeFile(0, kAnalysisAreas, kAnalysisOptions));
    ShowAnalysisTab();
    EXPECT_TRUE(ReportTitles().isEmpty());
    EXPECT_FALSE(QFile::exists(PagePath()));
    EXPECT_TRUE(ReportView()->loads.isEmpty());
    EXPECT_FALSE(Ctl().webCostAndSavings->Visible());
    EXPECT_FALSE(ReportView()->visible);
    // A refresh loads nothing either.
    Tap(View()->btnAddProposal);
    EXPECT_TRUE(ReportView()->loads.isEmpty());
    EXPECT_FALSE(QFile::exists(PagePath()));
    Screenshot(QStringLiteral("proposal_analysis_no_reports"));
    Leave();
}

TEST_F(AnalysisTab, AddingAProposalRepublishesItsIdTitleAndAssumptionsBeforeTheReload) {
    MakeProgram({}, {{QStringLiteral("Savings"), kSavingsPage}});
    TIBF_File* file = MakeFile(0, kAnalysisAreas, kAnalysisOptions);
    QString basicID;
    WithEngine(file, [&](TMeasuresEngine& engine) {
        basicID = engine.AddProposal(QStringLiteral("Basic"), QStringLiteral("LED lamps only"));
    });
    Enter(file);
    ASSERT_FALSE(loadSnapshots.empty());
    EXPECT_EQ(loadSnapshots.back().proposalID, basicID);
    EXPECT_EQ(loadSnapshots.back().proposalName, QStringLiteral("Basic"));
    EXPECT_EQ(loadSnapshots.back().proposalDescription, QStringLiteral("LED lamps only"));

    const size_t before = loadSnapshots.size();
    Tap(View()->btnAddProposal);
    ASSERT_GT(loadSnapshots.size(), before);
    const LoadSnapshot& added = loadSnapshots.back();
    EXPECT_EQ(added.proposalID, app->currentProposalID);
    EXPECT_NE(added.proposalID, basicID);
    EXPECT_EQ(added.proposalName, QStringLiteral("Proposal 1"));
    EXPECT_EQ(added.proposalDescription, QString());
    EXPECT_EQ(app->currentRESTData()->resultProjections->proposalID, app->currentProposalID);

    // Back to the first: its assumptions again.
    Tap(View()->btnPreviousProposal);
    EXPECT_EQ(loadSnapshots.back().proposalID, basicID);
    EXPECT_EQ(loadSnapshots.back().proposalDescription, QStringLiteral("LED lamps only"));
    Leave();
}

TEST_F(AnalysisTab, TheEditUtilitiesBarShowsForAMissingUtilityUnlessHiddenAndOpensTheBuildingInfo) {
    MakeProgram({}, {{QStringLiteral("Savings"), kSavingsPage}});
    struct Case {
        const char* name;
        bool hidden;
    };
    for (const Case& c : {Case{"shown", false}, Case{"hidden by the configuration", true}}) {
        SCOPED_TRACE(c.name);
        TIBF_File* file = MakeFile(0, kAnalysisAreas, kAnalysisOptions, [&](testsupport::FileBuilder& builder) {
            builder.Building(QStringLiteral("12 Main St"));
            if (c.hidden) builder.DynamicUI([](JSONDynamicUIConfiguration& config) { config.isProposalEditUtilitiesHidden = true; });
        });
        Enter(file);
        ShowAnalysisTab();
        EXPECT_FALSE(View()->layUtilityMissing->Visible()) << "no utility is missing";
        // The engine's calculation lists no fuel here; the projections name one that is used
        // and has no utility, as a calculation would, and the workspace publishes them.
        Ctl().measureEngine->ResultProjections()->usedButMissingUtilities.Add(QStringLiteral("Gas"));
        Ctl().FillCostAndSavingsWebService();
        EXPECT_EQ(View()->layUtilityMissing->Visible(), !c.hidden);
        if (c.hidden) {
            Leave();
            continue;
        }
        Screenshot(QStringLiteral("proposal_analysis_edit_utilities"));
        Tap(View()->btnEditUtilities);
        Drain();
        EXPECT_EQ(Current(), TViewEnum::BuildingInfo);
        Screenshot(QStringLiteral("proposal_analysis_building_info"));
        // Back on the workspace, the recalculation finds nothing missing: the bar goes.
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::EditProposalNew));
        Drain();
        EXPECT_FALSE(View()->layUtilityMissing->Visible());
        Leave();
    }
}

TEST_F(AnalysisTab, APdfPostedByThePageIsFiledAsSignedAlsoInAFileWithoutDocuments) {
    MakeProgram({}, {{QStringLiteral("Savings"), kSavingsPage}});
    for (const int existing : {0, 2}) {
        SCOPED_TRACE(existing);
        TIBF_File* file = MakeFile(0, kAnalysisAreas, kAnalysisOptions, [&](testsupport::FileBuilder& builder) {
            if (existing) builder.SignableDocuments(existing);
        });
        if (!existing) {
            ASSERT_TRUE(file->SignableDocuments().ValueOrDefault().isEmpty());
        }
        Enter(file);
        const RawHttpAnswer answer = Send(servers->RunningPort(), "POST", "/report/pdf",
                                          QStringLiteral(R"({"identifier": "Agreement", "pdf": "%1", "documentType": "Proposal"})")
                                              .arg(PdfDocument())
                                              .toUtf8());
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        std::unique_ptr<TSignableDocuments> documents = Documents(file);
        ASSERT_TRUE(documents);
        ASSERT_EQ(documents->documents.Count(), existing + 1);
        const TSignableDocument* filed = documents->documents[existing];
        EXPECT_EQ(filed->name, QStringLiteral("Agreement"));
        EXPECT_TRUE(filed->isPDF);
        EXPECT_TRUE(filed->isSigned);
        ASSERT_EQ(filed->pages.Count(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.pdf$")).match(filed->pages[0]).hasMatch());
        EXPECT_TRUE(ReadAll(QDir(GetPhotoFolder()).filePath(filed->pages[0])).startsWith("%PDF"));

        // A PDF handed over through the application's notification is filed as signed too,
        // and marks the file for upload (the list is written without a change report).
        ASSERT_NE(GetFileState(file), nullptr);
        GetFileState(file)->SetIsModified(false);
        TSignableDocument sent;
        sent.name = QStringLiteral("Handed over");
        sent.isPDF = true;
        sent.pages.Add(QStringLiteral("0123456789ABCDEF0123456789ABCDEF.pdf"));
        app->SendSignableDocumentReceived(json::ObjectToJsonString(&sent));
        documents = Documents(file);
        ASSERT_EQ(documents->documents.Count(), existing + 2);
        EXPECT_EQ(documents->documents[existing + 1]->name, QStringLiteral("Handed over"));
        EXPECT_TRUE(documents->documents[existing + 1]->isSigned);
        EXPECT_TRUE(IsFileModified(file));
        EXPECT_EQ(Ctl().tempSubController, nullptr) << "a PDF opens no pop-up";
        // Saved: the store holds the list.
        EXPECT_TRUE(StoredSignableDocuments(file).contains(QStringLiteral("Handed over")));

        // Text that is no document changes nothing.
        testsupport::LogCapture log;
        app->SendSignableDocumentReceived(QStringLiteral("[1, 2]"));
        EXPECT_EQ(Documents(file)->documents.Count(), existing + 2);
        EXPECT_FALSE(log.LinesWith(QStringLiteral("the document sent by the report page does not read")).isEmpty());
        Leave();
    }
}

TEST_F(AnalysisTab, PageImagesOpenTheImageDocumentPopupOverTheHiddenReportAndClosingShowsItAgain) {
    MakeProgram({}, {{QStringLiteral("Savings"), kSavingsPage}});
    TIBF_File* file = MakeFile(0, kAnalysisAreas, kAnalysisOptions);
    Enter(file);
    ShowAnalysisTab();
    ASSERT_TRUE(Ctl().webCostAndSavings->Visible());
    const QByteArray body = QStringLiteral(R"({"identifier": "Signed pages", "pages": ["%1", "%2"]})")
                                .arg(JpegPage(QStringLiteral("Page one")), JpegPage(QStringLiteral("Page two")))
                                .toUtf8();
    // Cancel: the browser comes back, the document is not kept.
    testsupport::LogCapture log;
    EXPECT_EQ(Send(servers->RunningPort(), "POST", "/photos/photo", body).status, 200) << log.Lines().join("\n").toStdString();
    TSubViewFrmDocument* popup = DocumentFrame();
    ASSERT_NE(popup, nullptr) << "no image document pop-up";
    EXPECT_NE(Ctl().tempSubController, nullptr);
    EXPECT_FALSE(Ctl().webCostAndSavings->Visible());
    EXPECT_EQ(popup->lblTitle->GetText(), QStringLiteral("Signed pages"));
    EXPECT_EQ(popup->lblPageNumber->GetText(), QStringLiteral("page 1 of 2"));
    EXPECT_EQ(popup->btnDone->GetText(), QStringLiteral("Done")) << "a new document of a name not taken";
    Screenshot(QStringLiteral("proposal_analysis_image_document"));
    Tap(popup->btnCancel);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_EQ(DocumentFrame(), nullptr);
    EXPECT_TRUE(Ctl().webCostAndSavings->Visible());
    EXPECT_EQ(Documents(file)->documents.Count(), 0);

    // Done: the document joins the file's documents.
    EXPECT_EQ(Send(servers->RunningPort(), "POST", "/photos/photo", body).status, 200);
    popup = DocumentFrame();
    ASSERT_NE(popup, nullptr);
    Tap(popup->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Ctl().webCostAndSavings->Visible());
    std::unique_ptr<TSignableDocuments> documents = Documents(file);
    ASSERT_EQ(documents->documents.Count(), 1);
    EXPECT_EQ(documents->documents[0]->name, QStringLiteral("Signed pages"));
    EXPECT_TRUE(documents->documents[0]->isStoredAsPhotos);
    EXPECT_EQ(documents->documents[0]->pages.Count(), 2);
    Leave();
}

// The red minus over the report: the question is drawn above the page, whose view gives
// way (hidden, its picture drawn dimmed under the question) until a tap on "No"
// answers it; then the view shows again, the page neither reloaded nor stopped, and the
// back arrow leaves the workspace.
TEST_F(AnalysisTab, TheDeleteQuestionStandsAboveTheReportAndATapAnswersIt) {
    MakeProgram({}, {{QStringLiteral("Savings"), kSavingsPage}});
    Enter(MakeFile(0, kAnalysisAreas, kAnalysisOptions));
    Tap(View()->btnAddProposal);
    ASSERT_TRUE(Settle());
    ShowAnalysisTab();
    ui::RecordingWebView* view = ReportView();
    ASSERT_NE(view, nullptr);
    view->picture = QImage(200, 200, QImage::Format_ARGB32_Premultiplied);
    view->picture.fill(QColor(0x20, 0x80, 0xC0));
    host->Flush();
    ASSERT_TRUE(view->visible);
    const QStringList loads = view->loads;
    const int stops = view->stops;

    ui::FormDialogs shown(*form);
    ui::DialogServiceScope shownScope(shown);
    Tap(View()->btnDeleteProposal);
    ASSERT_NE(shown.Current(), nullptr);
    host->Flush();
    EXPECT_TRUE(Ctl().webCostAndSavings->Covered());
    EXPECT_FALSE(view->visible) << "the view gives way to the question";
    EXPECT_EQ(view->pictures, 1);
    const QImage shot = Screenshot(QStringLiteral("proposal_analysis_delete_question"));
    const ui::RectF page = Ctl().webCostAndSavings->AbsoluteRect();
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(shot, page.left + 20, page.top + 20), 0xFF104060, 3))
        << "the page's picture, dimmed under the question";
    ui::Control* no = nullptr;
    std::vector<ui::Control*> pending{shown.Current()};
    while (!pending.empty() && !no) {
        ui::Control* c = pending.back();
        pending.pop_back();
        if (auto* t = dynamic_cast<ui::Text*>(c); t && t->Name() == QLatin1String("dialogbutton") && t->GetText() == "No") no = t;
        pending.insert(pending.end(), c->Controls().begin(), c->Controls().end());
    }
    ASSERT_NE(no, nullptr);
    const ui::RectF box = no->Parent()->AbsoluteRect();
    EXPECT_TRUE(page.left < box.left && box.right < page.right && page.top < box.top && box.bottom < page.bottom)
        << "the question stands over the page";
    Tap(no);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(shown.Current(), nullptr);
    EXPECT_EQ(View()->lblSubTitle->GetText(), QStringLiteral("2 of 2 proposals")) << "No keeps the proposal";
    host->Flush();
    EXPECT_FALSE(Ctl().webCostAndSavings->Covered());
    EXPECT_TRUE(view->visible);
    EXPECT_EQ(view->loads, loads) << "not reloaded";
    EXPECT_EQ(view->stops, stops) << "not stopped";
    Leave();
}

// Page images posted while the image document pop-up is open wait and open, in the
// order they came, once the pop-up before them has closed: every document answered
// 200 reaches the file. Read back through a second manager on the store.
TEST_F(AnalysisTab, PageImagesPostedWhileThePopupIsOpenWaitAndEachReachesTheFile) {
    MakeProgram({}, {{QStringLiteral("Savings"), kSavingsPage}});
    TIBF_File* file = MakeFile(0, kAnalysisAreas, kAnalysisOptions);
    const rtl::TGUID fileID = file->ID;
    Enter(file);
    ShowAnalysisTab();
    const auto body = [](const QString& name, int pages) {
        QStringList images;
        for (int p = 1; p <= pages; ++p)
            images << QStringLiteral("\"%1\"").arg(JpegPage(QStringLiteral("%1 %2").arg(name).arg(p)));
        return QStringLiteral(R"({"identifier": "%1", "pages": [%2]})").arg(name, images.join(u',')).toUtf8();
    };
    const QStringList names = {QStringLiteral("Agreement"), QStringLiteral("Waiver"), QStringLiteral("Checklist")};
    EXPECT_EQ(Send(servers->RunningPort(), "POST", "/photos/photo", body(names[0], 2)).status, 200);
    ASSERT_NE(DocumentFrame(), nullptr);
    EXPECT_EQ(DocumentFrame()->lblTitle->GetText(), names[0]);
    // Two more while it is open: answered, and the first pop-up keeps its place.
    EXPECT_EQ(Send(servers->RunningPort(), "POST", "/photos/photo", body(names[1], 1)).status, 200);
    EXPECT_EQ(Send(servers->RunningPort(), "POST", "/photos/photo", body(names[2], 3)).status, 200);
    ASSERT_NE(DocumentFrame(), nullptr);
    EXPECT_EQ(DocumentFrame()->lblTitle->GetText(), names[0]);

    // Each Done files its document; the next opens, the report hidden until the last closes.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        TSubViewFrmDocument* popup = DocumentFrame();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->lblTitle->GetText(), names[i]);
        EXPECT_EQ(popup->btnDone->GetText(), QStringLiteral("Done"));
        EXPECT_FALSE(Ctl().webCostAndSavings->Visible());
        Tap(popup->btnDone);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Documents(file)->documents.Count(), i + 1);
    }
    EXPECT_EQ(DocumentFrame(), nullptr);
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_TRUE(Ctl().webCostAndSavings->Visible());
    Leave();

    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    TIBF_File* stored = store.Find<TIBF_File>(fileID);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored, file);
    std::unique_ptr<TSignableDocuments> documents = documentlist::Read(stored);
    ASSERT_TRUE(documents);
    ASSERT_EQ(documents->documents.Count(), 3);
    const int pages[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const TSignableDocument* filed = documents->documents[i];
        EXPECT_EQ(filed->name, names[i]);
        EXPECT_TRUE(filed->isStoredAsPhotos);
        ASSERT_EQ(filed->pages.Count(), pages[i]);
        for (const QString& page : filed->pages)
            EXPECT_TRUE(ReadAll(QDir(GetPhotoFolder()).filePath(page)).startsWith("\xFF\xD8")) << page.toStdString();
    }
}

}  // namespace

// ---- the report loop in a real browser ---------------------------------------------------------------

namespace {

// The image document pop-up as a double: it keeps what it was asked to show and stays
// open until the test closes it.
class RecordedImagePopup : public TCasePopup {
public:
    explicit RecordedImagePopup(std::vector<RecordedImagePopup*>& shown) : shown(shown) {}
    void Present(ui::Control*) override { shown.push_back(this); }
    std::vector<RecordedImagePopup*>& shown;
};

QString InlineScript(const QString& name) {
    QString script = ScriptResourceText(name);
    script.replace(QLatin1String("</script"), QLatin1String("<\\/script"), Qt::CaseInsensitive);
    return QStringLiteral("<script>") + script + QStringLiteral("</script>\n");
}

// A report template of our own, as a program brings it: html2pdf and Signature Pad
// inline, the local server addressed on its port. It reads the projections, the
// proposal, the file, the user, the configuration and a utility's logo and shows the
// totals; it signs on the pad by script. Then (not with "#view" after the address)
// it adds a cost item, posts global properties, a PDF made of its report part by
// html2pdf and two page images, and writes what happened into #status.
QString ReportLoopTemplate(int port) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Cost saving analysis</title>\n") +
           InlineScript(QStringLiteral("KEL_HTML_2_PDF_JS")) + InlineScript(QStringLiteral("KEL_SIGNATURE_PAD_JS")) +
           QStringLiteral(R"PAGE(<style>
body { font-family: "DejaVu Sans", sans-serif; margin: 24px; color: #222; }
#report { width: 640px; }
#logo { height: 48px; float: right; }
table { border-collapse: collapse; margin: 12px 0; }
td { border: 1px solid #999; padding: 4px 10px; }
td.value { text-align: right; min-width: 120px; }
canvas { border: 1px solid #333; }
#status { color: #555; }
</style></head><body>
<div id="report">
<img id="logo" alt="">
<h1>Cost saving analysis</h1>
<h2 id="proposal"></h2>
<table>
<tr><td>Client</td><td class="value" id="client"></td></tr>
<tr><td>Prepared by</td><td class="value" id="user"></td></tr>
<tr><td>Build</td><td class="value" id="build"></td></tr>
<tr><td>Project file</td><td class="value" id="file"></td></tr>
<tr><td>Items</td><td class="value" id="items"></td></tr>
<tr><td>Additional costs</td><td class="value" id="additional"></td></tr>
<tr><td>Total cost</td><td class="value" id="total"></td></tr>
</table>
<p>Signature</p>
<canvas id="signature" width="400" height="120"></canvas>
</div>
<p id="status">working</p>
<script>
const base = "http://127.0.0.1:%1";
const viewOnly = location.hash === "#view";
function show(id, text) { document.getElementById(id).textContent = text; }
function money(value) { return "$" + Number(value).toFixed(2); }
async function read(path) {
  const answer = await fetch(base + path, {headers: {"Accept": "application/json"}});
  if (!answer.ok) throw new Error("GET " + path + " answered " + answer.status);
  return answer.json();
}
async function send(method, path, body) {
  const answer = await fetch(base + path, {method: method, headers: {"Content-Type": "application/json"},
                                           body: JSON.stringify(body)});
  if (!answer.ok) throw new Error(method + " " + path + " answered " + answer.status);
  const text = await answer.text();
  return text ? JSON.parse(text) : null;
}
function sign(canvas) {
  const pad = new SignaturePad(canvas, {penColor: "rgb(0, 0, 120)"});
  const points = [];
  for (let i = 0; i <= 40; ++i)
    points.push({x: 20 + i * 9, y: 60 + Math.sin(i / 3) * 35, pressure: 0.5, time: 1000 + i * 16});
  pad.fromData([{penColor: "rgb(0, 0, 120)", dotSize: 0, minWidth: 0.5, maxWidth: 2.5,
                 velocityFilterWeight: 0.7, compositeOperation: "source-over", points: points}]);
  return pad;
}
function pageImage(n) {
  const page = document.createElement("canvas");
  page.width = 300; page.height = 400;
  const g = page.getContext("2d");
  g.fillStyle = "#fff"; g.fillRect(0, 0, 300, 400);
  g.fillStyle = "#000"; g.font = "24px sans-serif"; g.fillText("Page " + n, 100, 200);
  g.drawImage(document.getElementById("signature"), 0, 300, 300, 90);
  return page.toDataURL("image/jpeg", 0.9).split(",")[1];
}
(async () => {
  try {
    const projections = await read("/report/resultProjections");
    const proposal = await read("/report/proposal");
    const file = await read("/report/file");
    const user = await read("/report/user");
    const config = await read("/report/configXML");
    const logo = await read("/photos/logo/" + encodeURIComponent("City Power"));
    document.getElementById("logo").src = "data:image/png;base64," + logo.photo.replace(/\s/g, "");
    const totals = projections.fileProjection;
    show("proposal", proposal.title + " (" + projections.proposalName + ")");
    show("client", projections.clientInfo ? projections.clientInfo.Company : "");
    show("user", user.fullName || user.organization || "");
    show("build", config.build);
    show("file", file ? "read" : "none");
    show("items", money(totals.totalItemCost.totalCost + totals.totalInstallationCost.totalCost));
    show("additional", money(totals.proposalTotalAdditonalCosts.totalCost));
    show("total", money(totals.totalItemCost.totalCost + totals.totalInstallationCost.totalCost +
                        totals.proposalTotalAdditonalCosts.totalCost));
    const pad = sign(document.getElementById("signature"));
    if (pad.isEmpty()) throw new Error("the pad holds no signature");
    if (viewOnly) { show("status", "shown"); return; }
    const created = await send("PUT", "/report/additionalCostItems", {title: "Permit", cost: 75});
    await send("POST", "/report/globals", {items: [{name: "Report Signed", value: "yes"}]});
    const pdf = await html2pdf().set({margin: 20, html2canvas: {scale: 1}, jsPDF: {unit: "pt", format: "letter"}})
                                .from(document.getElementById("report")).outputPdf("datauristring");
    await send("POST", "/report/pdf", {identifier: "Signed Proposal", pdf: pdf.substring(pdf.indexOf(",") + 1),
                                       documentType: "Proposal"});
    await send("POST", "/photos/photo", {identifier: "Signed Pages", pages: [pageImage(1), pageImage(2)]});
    show("status", "done " + created.id);
  } catch (e) {
    show("status", "failed: " + e.message);
  }
})();
</script></body></html>
)PAGE")
               .arg(port);
}

// A report template that reads the file's global properties, as signed reports do to
// learn whether they were signed, and then files a PDF of its report part made by
// html2pdf. A failure is written into #status and told to the server with a request
// to "/report/failed" (which it does not know), so the test sees it at once.
QString GlobalsReadingTemplate(int port) {
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Filed report</title>\n") +
           InlineScript(QStringLiteral("KEL_HTML_2_PDF_JS")) +
           QStringLiteral(R"PAGE(</head><body>
<div id="report"><h1>Filed report</h1><p id="globals"></p></div>
<p id="status">working</p>
<script>
const base = "http://127.0.0.1:%1";
function show(id, text) { document.getElementById(id).textContent = text; }
async function read(path) {
  const answer = await fetch(base + path, {headers: {"Accept": "application/json"}});
  if (!answer.ok) throw new Error("GET " + path + " answered " + answer.status);
  return answer.json();
}
async function send(method, path, body) {
  const answer = await fetch(base + path, {method: method, headers: {"Content-Type": "application/json"},
                                           body: JSON.stringify(body)});
  if (!answer.ok) throw new Error(method + " " + path + " answered " + answer.status);
}
(async () => {
  try {
    const globals = await read("/report/globals");
    if (!globals || !Array.isArray(globals.items)) throw new Error("no global properties document");
    show("globals", globals.items.length + " global properties");
    const pdf = await html2pdf().set({margin: 20, html2canvas: {scale: 1}, jsPDF: {unit: "pt", format: "letter"}})
                                .from(document.getElementById("report")).outputPdf("datauristring");
    await send("POST", "/report/pdf", {identifier: "Filed Report", pdf: pdf.substring(pdf.indexOf(",") + 1),
                                       documentType: "Report"});
    show("status", "filed");
  } catch (e) {
    show("status", "failed: " + e.message);
    fetch(base + "/report/failed?" + encodeURIComponent(e.message)).catch(() => {});
  }
})();
</script></body></html>
)PAGE")
               .arg(port);
}

bool PassesQpdfCheck(const QString& path) {
    try {
        const QByteArray file = path.toLocal8Bit();
        const char* argv[] = {"qpdf", "--check", file.constData(), nullptr};
        std::ostringstream report;
        std::shared_ptr<QPDFLogger> logger = QPDFLogger::create();
        logger->setOutputStreams(&report, &report);
        QPDFJob job;
        job.setLogger(logger);
        job.initializeFromArgv(argv);
        job.run();
        EXPECT_EQ(job.getExitCode(), 0) << report.str();
        return job.getExitCode() == 0;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "qpdf: " << e.what();
        return false;
    }
}

class ReportLoopInChromium : public AnalysisFixture {
protected:
    // The port real report templates address.
    ReportLoopInChromium() { serverPort = TReportRESTServer::kDefaultPort; }
    // The program's wait for that port when another program holds it: up to two
    // minutes, once (when it runs out, the later tests only look).
    static testsupport::PortWait& ReportPortWait() {
        static testsupport::PortWait wait(TReportRESTServer::kDefaultPort, 120000);
        return wait;
    }
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override {
        AnalysisFixture::RegisterScreens(registry, application);
        RegisterCasePopup(TCasePopupKind::ImageDocument,
                          [this] { return std::make_unique<RecordedImagePopup>(imagePopups); });
    }

    // Chromium, headless, on the page at `url`, reaching the report server through a proxy
    // that adds the server's secret of this start to each request (as the application's
    // web view does), until `done` holds or 90 s have passed; then the exchanges seen.
    QList<HeaderAddingProxy::Exchange> RunChromium(const QString& browser, const QStringList& extra, const QString& url,
                                                   const std::function<bool(const HeaderAddingProxy&)>& done,
                                                   QProcess::ProcessState* endState = nullptr) {
        HeaderAddingProxy proxy(serverPort, TReportServerLink::SecretHeader() + ": " + servers->RunningSecret());
        QProcess chromium;
        chromium.setStandardOutputFile(QProcess::nullDevice());
        chromium.setStandardErrorFile(QProcess::nullDevice());
        QStringList arguments = {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                 QStringLiteral("--disable-extensions"), QStringLiteral("--hide-scrollbars"),
                                 QStringLiteral("--disable-background-networking"),
                                 QStringLiteral("--disable-component-update"),
                                 QStringLiteral("--proxy-server=http://127.0.0.1:%1").arg(proxy.Port()),
                                 QStringLiteral("--proxy-bypass-list=<-loopback>"),
                                 QStringLiteral("--user-data-dir=") + profiles.filePath(QString::number(++runs))};
        arguments << extra << url;
        chromium.start(browser, arguments);
        EXPECT_TRUE(chromium.waitForStarted(10000));
        Pump([&] { return done(proxy) || chromium.state() == QProcess::NotRunning; }, 90000);
        if (endState) *endState = chromium.state();
        if (chromium.state() != QProcess::NotRunning) {
            chromium.kill();
            chromium.waitForFinished(10000);
        }
        return proxy.Exchanges();
    }

    std::vector<RecordedImagePopup*> imagePopups;
    QTemporaryDir profileFolder;
    QDir profiles{profileFolder.path()};
    int runs = 0;
};

bool Answered(const QList<HeaderAddingProxy::Exchange>& exchanges, const QByteArray& method, const QByteArray& path,
              int status) {
    return std::any_of(exchanges.begin(), exchanges.end(), [&](const HeaderAddingProxy::Exchange& e) {
        return e.method == method && e.path == path && e.status == status;
    });
}

TEST_F(ReportLoopInChromium, TheReportPageReadsSignsAndSendsBackThroughTheWorkspace) {
#if KELVANE_THREAD_SANITIZER
    GTEST_SKIP() << "not under ThreadSanitizer: starting the browser forks a process with threads";
#endif
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it): the report loop was not tried in a browser";
    ASSERT_FALSE(ScriptResourceText(QStringLiteral("KEL_HTML_2_PDF_JS")).isEmpty()) << "scripts/setup installs the packages";
    // The port the templates address; another program (a test of another checkout) may
    // hold it for a while.
    KELVANE_SKIP_WHEN_PORT_HELD(ReportPortWait().Free(QStringLiteral("the report loop")));

    // A utility logo as the synchronisation leaves them.
    QDir().mkpath(GetLogosFolder());
    {
        QFile associations(QDir(GetLogosFolder()).filePath(QStringLiteral("associations.json")));
        ASSERT_TRUE(associations.open(QIODevice::WriteOnly));
        associations.write(R"({"items":[{"utilityName":"City Power","logoFilename":"citypower.png"}]})");
        QImage logo(96, 48, QImage::Format_ARGB32);
        logo.fill(QColor(0, 120, 60));
        QPainter painter(&logo);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold));
        painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("CITY"));
        painter.end();
        ASSERT_TRUE(logo.save(QDir(GetLogosFolder()).filePath(QStringLiteral("citypower.png"))));
    }
    MakeProgram({}, {{QStringLiteral("Cost Saving Analysis"), ReportLoopTemplate(serverPort)}});
    // The build the configuration route reports, as the start-up stores it.
    app->StartupObject().Settings()->SetTAVOVersion(742);
    TIBF_File* file = MakeFile(0, kAnalysisAreas, kAnalysisOptions);
    Enter(file);
    ASSERT_EQ(servers->RunningPort(), serverPort) << "the report server is not on the port templates address";
    ASSERT_FALSE(ReportView()->loads.isEmpty());
    const QString page = ReportView()->loads.last();
    ASSERT_EQ(page, QDir(GetHTMLTempFolder()).filePath(QStringLiteral("tempReport.html")));
    const double additionalBefore = app->currentRESTData()->resultProjections->fileProjection->proposalTotalAdditonalCosts->totalCost;

    // The page does its work; the last thing it sends is the page images.
    const QList<HeaderAddingProxy::Exchange> exchanges =
        RunChromium(browser, {}, QUrl::fromLocalFile(page).toString(), [](const HeaderAddingProxy& proxy) {
            // Done, or stopped at a refusal.
            const QList<HeaderAddingProxy::Exchange> so = proxy.Exchanges();
            return proxy.Saw("POST", "/photos/photo", 200) ||
                   std::any_of(so.begin(), so.end(), [](const HeaderAddingProxy::Exchange& e) {
                       return e.path.startsWith('/') && e.status >= 400;
                   });
        });
    QStringList seen;
    for (const HeaderAddingProxy::Exchange& e : exchanges)
        if (e.path.startsWith('/')) seen << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(e.method), QString::fromLatin1(e.path)).arg(e.status);
    // Each read answered, the PUT preflighted, each change taken.
    QStringList missing;
    for (const char* wanted : {"GET /report/resultProjections 200", "GET /report/proposal 200", "GET /report/file 200",
                               "GET /report/user 200", "GET /report/configXML 200", "GET /photos/logo/City%20Power 200",
                               "OPTIONS /report/additionalCostItems 200", "PUT /report/additionalCostItems 200",
                               "POST /report/globals 200", "POST /report/pdf 200", "POST /photos/photo 200"})
        if (!seen.contains(QString::fromLatin1(wanted))) missing << QString::fromLatin1(wanted);
    ASSERT_TRUE(missing.isEmpty()) << "missing: " << missing.join(QStringLiteral(", ")).toStdString()
                                   << "\nseen: " << seen.join(QStringLiteral(", ")).toStdString();

    // The page images: the image document pop-up was asked for, the report hidden.
    ASSERT_EQ(imagePopups.size(), 1u);
    const TCasePopupRequest& request = imagePopups[0]->request;
    EXPECT_EQ(request.kind, TCasePopupKind::ImageDocument);
    EXPECT_TRUE(request.isNewDocument);
    EXPECT_EQ(request.file, file);
    const std::unique_ptr<TSignableDocument> pages = json::JsonToObject<TSignableDocument>(QStringView(request.documentJson));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->name, QStringLiteral("Signed Pages"));
    EXPECT_TRUE(pages->isStoredAsPhotos);
    EXPECT_FALSE(pages->isPDF);
    ASSERT_EQ(pages->pages.Count(), 2);
    for (const QString& name : pages->pages) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.jpg$")).match(name).hasMatch()) << name.toStdString();
        EXPECT_TRUE(ReadAll(QDir(GetPhotoFolder()).filePath(name)).startsWith("\xFF\xD8")) << "a JPEG";
    }
    EXPECT_FALSE(Ctl().webCostAndSavings->Visible()) << "the report hidden under the pop-up";

    // The cost item is in the proposal; the totals change with the deferred refresh a
    // cost change runs (recalculation, publication, the page written and loaded again).
    const AdditionalCostItem* permit = nullptr;
    for (const AdditionalCostItem* item : Ctl().currentProposal->additionalCosts)
        if (item->title == QLatin1String("Permit")) permit = item;
    ASSERT_NE(permit, nullptr);
    EXPECT_EQ(permit->cost, 75);
    const int loads = int(ReportView()->loads.size());
    Ctl().CalculateCostAndSavings();
    Ctl().UpdateProposal();
    clock.Advance(TControllerProposalNew::kDeferMs);
    EXPECT_EQ(ReportView()->loads.mid(loads), QStringList({"about:blank", page}));
    EXPECT_FALSE(Ctl().webCostAndSavings->Visible()) << "loaded again, still under the pop-up";
    const double additionalAfter = app->currentRESTData()->resultProjections->fileProjection->proposalTotalAdditonalCosts->totalCost;
    EXPECT_EQ(additionalAfter - additionalBefore, 75);

    // The global properties, without white space, as the server stores them.
    EXPECT_EQ(file->GlobalScriptProperties().ValueOrDefault(), QStringLiteral(R"({"items":[{"name":"ReportSigned","value":"yes"}]})"));

    // The signed PDF: an entry of the file's documents whose file passes qpdf's check.
    std::unique_ptr<TSignableDocuments> documents = documentlist::Read(file);
    ASSERT_TRUE(documents);
    const TSignableDocument* pdf = nullptr;
    for (const TSignableDocument* document : documents->documents)
        if (document->name == QLatin1String("Signed Proposal")) pdf = document;
    ASSERT_NE(pdf, nullptr);
    EXPECT_TRUE(pdf->isPDF);
    EXPECT_TRUE(pdf->isSigned);
    EXPECT_EQ(pdf->documentType, QStringLiteral("Proposal"));
    ASSERT_EQ(pdf->pages.Count(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.pdf$")).match(pdf->pages[0]).hasMatch()) << pdf->pages[0].toStdString();
    EXPECT_TRUE(PassesQpdfCheck(QDir(GetPhotoFolder()).filePath(pdf->pages[0])));

    // The pop-up closes: the report shows again.
    imagePopups[0]->OnClose(imagePopups[0]);
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Ctl().webCostAndSavings->Visible());
    EXPECT_EQ(Ctl().tempSubController, nullptr);

    // The page as a user sees it now, from chromium: the new totals, the logo, the signature.
    const QString shot = QStringLiteral(KELVANE_SCREENSHOT_DIR) + QStringLiteral("/proposal_report_loop_chromium.png");
    QDir().mkpath(QStringLiteral(KELVANE_SCREENSHOT_DIR));
    QFile::remove(shot);
    const QList<HeaderAddingProxy::Exchange> shown = RunChromium(
        browser,
        {QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=768,900"),
         QStringLiteral("--virtual-time-budget=20000")},
        QUrl::fromLocalFile(page).toString() + QStringLiteral("#view"), [&](const HeaderAddingProxy&) { return false; });
    EXPECT_TRUE(Answered(shown, "GET", "/photos/logo/City%20Power", 200));
    EXPECT_FALSE(Answered(shown, "PUT", "/report/additionalCostItems", 200)) << "the view changes nothing";
    const QImage image(shot);
    EXPECT_FALSE(image.isNull()) << "no screenshot from chromium";
    Leave();
}

// The report page of a file that has no global properties (null, as it stays after
// the overview was looked at): loaded in the workspace's web view, it reads them (an
// empty list, readable by the page from its own origin) and files its PDF; the file
// still has none.
TEST_F(ReportLoopInChromium, APageReadsTheGlobalsOfAFileWithoutAnyAndFilesItsPdf) {
#if KELVANE_THREAD_SANITIZER
    GTEST_SKIP() << "not under ThreadSanitizer: starting the browser forks a process with threads";
#endif
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it): the report page was not tried in a browser";
    ASSERT_FALSE(ScriptResourceText(QStringLiteral("KEL_HTML_2_PDF_JS")).isEmpty()) << "scripts/setup installs the packages";
    KELVANE_SKIP_WHEN_PORT_HELD(ReportPortWait().Free(QStringLiteral("the report page")));

    MakeProgram({}, {{QStringLiteral("Filed Report"), GlobalsReadingTemplate(serverPort)}});
    TIBF_File* file = MakeFile(0, kAnalysisAreas, kAnalysisOptions);
    const rtl::TGUID id = file->ID;
    ASSERT_FALSE(file->GlobalScriptProperties().HasValue());
    Enter(file);
    ASSERT_EQ(servers->RunningPort(), serverPort);
    ASSERT_FALSE(ReportView()->loads.isEmpty());
    const QString page = ReportView()->loads.last();
    ASSERT_EQ(page, QDir(GetHTMLTempFolder()).filePath(QStringLiteral("tempReport.html")));
    EXPECT_FALSE(file->GlobalScriptProperties().HasValue()) << "entering the workspace wrote none";

    const QList<HeaderAddingProxy::Exchange> exchanges =
        RunChromium(browser, {}, QUrl::fromLocalFile(page).toString(), [](const HeaderAddingProxy& proxy) {
            const QList<HeaderAddingProxy::Exchange> so = proxy.Exchanges();
            return proxy.Saw("POST", "/report/pdf", 200) ||
                   std::any_of(so.begin(), so.end(),
                               [](const HeaderAddingProxy::Exchange& e) { return e.path.startsWith("/report/failed"); });
        });
    QStringList seen;
    for (const HeaderAddingProxy::Exchange& e : exchanges)
        if (e.path.startsWith('/'))
            seen << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(e.method), QString::fromLatin1(e.path)).arg(e.status);
    EXPECT_TRUE(seen.contains(QStringLiteral("GET /report/globals 200"))) << seen.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(seen.contains(QStringLiteral("POST /report/pdf 200"))) << seen.join(QStringLiteral(", ")).toStdString();

    // The PDF is among the file's documents, read back through a second manager; the
    // file still has no global properties.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    TIBF_File* stored = store.Find<TIBF_File>(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->GlobalScriptProperties().HasValue()) << stored->GlobalScriptProperties().ValueOrDefault().toStdString();
    std::unique_ptr<TSignableDocuments> documents = documentlist::Read(stored);
    ASSERT_TRUE(documents);
    const TSignableDocument* pdf = nullptr;
    for (const TSignableDocument* document : documents->documents)
        if (document->name == QLatin1String("Filed Report")) pdf = document;
    ASSERT_NE(pdf, nullptr);
    EXPECT_TRUE(pdf->isPDF);
    EXPECT_EQ(pdf->documentType, QStringLiteral("Report"));
    ASSERT_EQ(pdf->pages.Count(), 1);
    EXPECT_TRUE(PassesQpdfCheck(QDir(GetPhotoFolder()).filePath(pdf->pages[0])));
    Leave();
}

}  // namespace
