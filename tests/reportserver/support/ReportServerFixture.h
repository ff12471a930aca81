#pragma once
// What the report server tests share: a class-mapping library with the item class
// "Lamp" (Watts, Label, read-only Serial), a project file in the store with one area
// and one item, its measures (M1 with transformation T1 whose new item is a Lamp) and
// a proposal P1 holding cost item C1 and incentive I1, an engine bound to the file
// and projections naming P1 with a NaN, published as the model; a settings row with
// a profile; the server on a free loopback port, and a client that sends raw requests
// from another thread while the test's main thread answers the hand-offs.

#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/MainThread.h"
#include "reportserver/ReportServerRegistration.h"
#include "reportserver/ReportRoutes.h"
#include "reportserver/ReportServer.h"
#include "reportserver/RestServiceModel.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "documents/ProposalResults.h"
#include "documents/DocumentsRegistration.h"
#include "tests/model/support/ClassMappingFixture.h"
#include "tests/reportserver/support/RawHttpClient.h"
#include "tests/support/FakeApplication.h"

#include <QStringList>
#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <mutex>

inline const QString kItemID = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
inline const QString kProposalID = QStringLiteral("{P0000000-0000-0000-0000-000000000001}");
inline const QString kCostItemID = QStringLiteral("{C0000000-0000-0000-0000-000000000001}");
inline const QString kIncentiveID = QStringLiteral("{10000000-0000-0000-0000-00000000000I}");

// Request header lines of the routes' tests.
inline const QByteArray kAcceptJson = "Accept: application/json";
inline const QByteArray kJsonBody = "Content-Type: application/json";

class ReportTestApplication : public FakeApplication {
public:
    TIBF_File* CurrentFile() const override {
        ++currentFileCalls;
        return currentFile.load();
    }
    TKOSettings* SettingsObject() const override { return settings; }
    void SaveAnchor() override {
        ++saveAnchorCalls;
        if (flushOnSave && objectManager) objectManager->Flush();
    }
    void UpdateHash(rtl::TObject*, bool, bool) override { ++updateHashCalls; }
    std::atomic<TIBF_File*> currentFile{nullptr};
    TKOSettings* settings = nullptr;
    std::atomic<int> saveAnchorCalls{0};
    mutable std::atomic<int> currentFileCalls{0};
    std::atomic<int> updateHashCalls{0};
    bool flushOnSave = false;  // SaveAnchor writes the held objects into the store
};

class FakeReportHost : public IReportServerHost {
public:
    std::shared_ptr<TRESTServiceModel> currentRESTData() const override { return published.Current(); }
    void SendSignableDocumentReceived(const QString& documentJson) override {
        onMainThread = onMainThread && rtl::MainThread::IsMainThread();
        documents << documentJson;
    }
    TPublishedRESTData published;
    QStringList documents;  // main thread only
    bool onMainThread = true;
};

class ReportServerTest : public ClassMappingLibraryTest {
protected:
    static void SetUpTestSuite() {
        RegisterDocumentsTypes();
        RegisterReportServerTypes();
    }

    void SetUp() override {
        ClassMappingLibraryTest::SetUp();
        SaveModule(QStringLiteral("Lighting"),
                   {{QStringLiteral("Lamp"),
                     QStringLiteral("IBF_AreaItem"),
                     {{QStringLiteral("Watts"), QStringLiteral("F1"), QStringLiteral("double")},
                      {QStringLiteral("Label"), QStringLiteral("S100_1"), QStringLiteral("string")},
                      {QStringLiteral("Serial"), QStringLiteral("S100_2"), QStringLiteral("string"), QString(), false,
                       rtl::Nullable<bool>(true)}}}});
        Rebuild();
        app.objectManager = db->ObjectManager();

        settings = std::make_unique<TKOSettings>();
        settings->SetPortalURL(QStringLiteral("https://portal.example"));
        settings->SetUsername(QStringLiteral("auditor"));
        settings->SetCompany(QStringLiteral("Acme \"Energy\""));
        settings->SetTAVOVersion(42);
        userData = std::make_unique<TKOUserData>();
        userData->SetFullName(QStringLiteral("Ann Auditor"));
        userData->Setorganization(QStringLiteral("Acme"));
        userData->Setaddress(QStringLiteral("1 Main St"));
        userData->Setcity(QStringLiteral("Springfield"));
        userData->Setstate(QStringLiteral("IL"));
        userData->Setzip(QStringLiteral("62701"));
        userData->Setemail(QStringLiteral("ann@example.com"));
        userData->Setphone1(QStringLiteral("555-0100"));
        settings->SetUserData(userData.get());
        app.settings = settings.get();

        file = new TIBF_File();
        file->SetFileType(TEnumFileType::ProposalData);
        auto* area = new TIBF_Area();
        area->SetName(QStringLiteral("Kitchen"));
        area->Set_File(file);
        file->Areas()->Add(area);
        item = new TIBF_AreaItem();
        item->ID = rtl::TGUID::FromString(kItemID);
        item->SetClassIdentifier(QStringLiteral("Lamp"));
        item->SetName(QStringLiteral("Lamp 1"));
        item->SetArea(area);
        area->AreaItems()->Add(item);
        StoreDocuments();
        Manager().SaveWithId(file);
        app.currentFile = file;

        PublishModel();
        server = std::make_unique<TReportRESTServer>(&host, 0);
        server->StartServer();
        port = server->Port();
    }

    void TearDown() override {
        server.reset();
        host.published.Clear();
        app.currentFile = nullptr;
        app.settings = nullptr;
        settings.reset();
        app.objectManager = nullptr;
        ClassMappingLibraryTest::TearDown();
    }

    // Measures M1 (transformation T1, new item a Lamp) and proposal P1 with C1 and I1.
    void StoreDocuments() {
        TMeasures measures;
        auto* measure = new Measure();
        measure->id = QStringLiteral("M1");
        auto* transformation = new TransformationV1();
        transformation->id = QStringLiteral("T1");
        transformation->operation = QStringLiteral("replace");
        transformation->actionV1 = std::make_unique<TransformationActionV1>();
        TIBF_AreaItem newItem;
        newItem.SetClassIdentifier(QStringLiteral("Lamp"));
        newItem.SetName(QStringLiteral("LED"));
        transformation->actionV1->jsonObject = SerializeAreaItemToBase64(&newItem);
        auto* target = new AreaTarget();
        target->areaCompareID = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
        target->count = 1;
        transformation->actionV1->targets.Add(target);
        measure->transformations.Add(transformation);
        auto* bare = new TransformationV1();
        bare->id = QStringLiteral("T2");
        bare->operation = QStringLiteral("replace");
        measure->transformations.Add(bare);
        measures.items.Add(measure);

        Proposals proposals;
        auto* proposal = new Proposal();
        proposal->id = kProposalID;
        proposal->title = QStringLiteral("Lighting");
        proposal->measureIDs.Add(QStringLiteral("M1"));
        auto* cost = new AdditionalCostItem();
        cost->id = kCostItemID;
        cost->title = QStringLiteral("Permit");
        cost->cost = 100;
        cost->marginPercent = 10;
        proposal->additionalCosts.Add(cost);
        auto* incentive = new ManualIncentive();
        incentive->id = kIncentiveID;
        incentive->title = QStringLiteral("Rebate");
        incentive->amount = 50;
        proposal->additionalProposalIncentives.Add(incentive);
        proposals.items.Add(proposal);
        StoreProposalDocuments(file, &measures, &proposals);
    }

    // A fresh engine on the file and projections of P1 holding a NaN and a text that
    // looks like one.
    std::shared_ptr<TRESTServiceModel> NewModel(bool throwAway = false) {
        auto model = std::make_shared<TRESTServiceModel>();
        model->measureEngine = std::make_shared<TMeasuresEngine>();
        model->measureEngine->SetFile(file);
        // A stored document cannot hold a NaN; the engine's proposal in memory can.
        model->measureEngine->GetProposal(kProposalID)->fundingSourceIncentivePercentage =
            std::numeric_limits<double>::quiet_NaN();
        model->resultProjections = std::make_shared<ProposalResultProjections>();
        model->resultProjections->proposalID = kProposalID;
        model->resultProjections->proposalName = QStringLiteral("Saving :NAN and :INF");
        model->resultProjections->fileProjection = std::make_unique<ProposalResultProjectionToFile>();
        model->resultProjections->fileProjection->savingsPerYear = std::numeric_limits<double>::quiet_NaN();
        model->resultProjections->fileProjection->simplePaybackYears = 2.5;
        model->isThrowAway = throwAway;
        return model;
    }
    void PublishModel(bool throwAway = false) { host.published.Publish(NewModel(throwAway)); }

    // Sends from another thread while this (main) thread runs the handed-off work.
    RawHttpAnswer Send(const QByteArray& request, int timeoutMs = 10000, int pauseAfterBytes = 0, int pauseMs = 0) {
        auto answer = std::async(std::launch::async, [=, this] {
            return SendRaw(port, request, timeoutMs, pauseAfterBytes, pauseMs);
        });
        while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            rtl::MainThread::CheckSynchronize(5);
        return answer.get();
    }
    RawHttpAnswer Call(const QByteArray& method, const QByteArray& target, const QList<QByteArray>& headers = {},
                       const QByteArray& body = {}) {
        return Send(BuildRequest(port, method, target, headers, body));
    }

    // A server of the default limits but for the requests that may wait for the main
    // thread at once.
    void RestartWithMainThreadWaiters(int waiters) {
        server.reset();
        TReportRESTServer::TLimits limits;
        limits.maxMainThreadWaiters = waiters;
        server = std::make_unique<TReportRESTServer>(&host, 0, limits);
        server->StartServer();
        port = server->Port();
    }

    // The header the application's web view adds to every request of the report page.
    QByteArray SecretHeader() const { return TReportRESTServer::kPageSecretHeader + ": " + server->PageSecret(); }

    // The proposal as the engine of the published model holds it.
    Proposal* PublishedProposal() { return host.published.Current()->measureEngine->GetProposal(kProposalID); }

    ReportTestApplication app;
    ApplicationScope scope{&app};
    FakeReportHost host;
    std::unique_ptr<TKOSettings> settings;
    std::unique_ptr<TKOUserData> userData;
    TIBF_File* file = nullptr;
    TIBF_AreaItem* item = nullptr;
    std::unique_ptr<TReportRESTServer> server;
    int port = 0;
};
