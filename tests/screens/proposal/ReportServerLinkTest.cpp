// The local report server as the proposal workspace runs it, reached over loopback:
// running from start-up until the workspace is first left, again on each entry, the
// report page reading and changing the proposal the workspace saves, the application
// becoming active, and a port already in use.

#include "app/ApplicationObject.h"
#include "app/RestServiceModel.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "reportserver/ReportServer.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/proposal/ReportServerLink.h"
#include "tests/reportserver/support/RawHttpClient.h"
#include "tests/screens/proposal/support/ProposalFixture.h"

#include <chrono>
#include <future>

using namespace proposaltest;

namespace {

const std::vector<AreaSpec> kServerAreas = {{QStringLiteral("Kitchen"), {{QStringLiteral("Lamp")}}}};
const std::vector<OptionSpec> kServerOptions = {
    {QStringLiteral("T-LED"), QStringLiteral("exchange"), QStringLiteral("Lamp"), QStringLiteral("LED Lamp"),
     QStringLiteral("Lighting"), {{QStringLiteral("Kitchen"), 2}}, {100, 40, 0, 0, 0, 0}},
};

class ServerFixture : public ProposalFixture {
protected:
    // One request to the running server over loopback, the main thread serving meanwhile.
    RawHttpAnswer Send(int port, const QByteArray& method, const QByteArray& target, const QByteArray& body = {}) {
        auto answer = std::async(std::launch::async, [=] {
            return SendRaw(port, BuildRequest(port, method, target,
                                              {"Accept: application/json", "Content-Type: application/json"}, body));
        });
        Pump([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
        return answer.get();
    }
    QStringList StoredCostTitles(TIBF_File* file) {
        TMeasuresEngine engine;
        engine.SetFile(file);
        QStringList titles;
        if (const Proposals* proposals = engine.GetProposals())
            for (const Proposal* proposal : proposals->items)
                for (const AdditionalCostItem* item : proposal->additionalCosts) titles << item->title;
        return titles;
    }
};

class WorkspaceServer : public ServerFixture {};

TEST_F(WorkspaceServer, TheReportPageReadsAndChangesTheProposalTheWorkspaceSaves) {
    TIBF_File* file = MakeFile(0, kServerAreas, kServerOptions);
    // Started with the screens at start-up.
    EXPECT_EQ(servers->ServersMade(), 1);
    EXPECT_GT(servers->RunningPort(), 0);
    EXPECT_EQ(servers->RunningSecret().size(), 64);
    Enter(file);
    EXPECT_EQ(servers->ServersMade(), 1) << "the one of start-up still runs";
    const int port = servers->RunningPort();
    ASSERT_GT(port, 0);

    const RawHttpAnswer proposal = Send(port, "GET", "/report/proposal");
    EXPECT_EQ(proposal.status, 200);
    EXPECT_TRUE(proposal.body.contains("\"title\": \"Proposal 1\"") || proposal.body.contains("\"title\":\"Proposal 1\""))
        << proposal.body.toStdString();
    const RawHttpAnswer added = Send(port, "PUT", "/report/additionalCostItems", R"({"title": "Permit", "cost": 75})");
    EXPECT_EQ(added.status, 200) << added.body.toStdString();
    EXPECT_TRUE(added.body.contains("\"id\"")) << added.body.toStdString();

    const std::shared_ptr<TRESTServiceModel> held = app->currentRESTData();
    ASSERT_NE(held, nullptr);
    Leave();
    // Leaving saves what the page changed, withdraws the model and stops the server.
    EXPECT_EQ(StoredCostTitles(file), QStringList({"Permit"}));
    EXPECT_EQ(app->currentRESTData(), nullptr);
    EXPECT_TRUE(held->isWithdrawn) << "a request still holding it answers as for no model";
    EXPECT_EQ(servers->RunningPort(), 0);
    EXPECT_EQ(Send(port, "GET", "/report/proposal").status, 0) << "nobody listens";

    // Entering starts a new one; the application becoming active starts nothing more.
    Enter(file);
    EXPECT_EQ(servers->ServersMade(), 2);
    ASSERT_GT(servers->RunningPort(), 0);
    EXPECT_EQ(Send(servers->RunningPort(), "GET", "/report/proposal").status, 200);
    applicationEvents.Raise(ui::ApplicationEvent::BecameActive);
    applicationEvents.Raise(ui::ApplicationEvent::EnteredBackground);
    EXPECT_EQ(servers->ServersMade(), 2);
    Leave();
    // Not shown: becoming active starts nothing either.
    applicationEvents.Raise(ui::ApplicationEvent::BecameActive);
    EXPECT_EQ(servers->ServersMade(), 2);
    EXPECT_EQ(servers->RunningPort(), 0);
}

// A host for the server that holds the port; it answers nothing of a file.
class NoFileHost : public IReportServerHost {
public:
    std::shared_ptr<TRESTServiceModel> currentRESTData() const override { return nullptr; }
    void SendSignableDocumentReceived(const QString&) override {}
};

class BusyPort : public ServerFixture {
protected:
    BusyPort() {
        blocker.StartServer();
        serverPort = blocker.Port();
    }
    ~BusyPort() override { blocker.StopServer(); }
    QString Warning() const {
        return QStringLiteral("The local webserver for the report generation was not started.\r\n"
                              "Another application already uses the local port %1.\r\n"
                              "Report generation will not work until the other application is closed.")
            .arg(serverPort);
    }
    NoFileHost host0;
    TReportRESTServer blocker{&host0, 0};
};

TEST_F(BusyPort, APortInUseWarnsPublishesNothingAndTheScreenWorksOn) {
    dialogs.Script({ui::mrOk});
    TIBF_File* file = MakeFile(0, kServerAreas, kServerOptions);
    Drain();
    EXPECT_EQ(dialogs.Texts(), QStringList({Warning()}));
    EXPECT_EQ(servers->RunningPort(), 0);
    Enter(file);
    // The failed server object stays until the screen is left: no second try.
    EXPECT_EQ(servers->ServersMade(), 1);
    EXPECT_FALSE(Ctl().isWebservicePortAvailable);
    EXPECT_EQ(app->currentRESTData(), nullptr);
    applicationEvents.Raise(ui::ApplicationEvent::BecameActive);
    EXPECT_EQ(servers->ServersMade(), 1);
    Tap(View()->btnAddProposal);
    EXPECT_EQ(View()->lblSubTitle->GetText(), QStringLiteral("2 of 2 proposals"));
    Leave();
    EXPECT_EQ(ProposalTitles(file), QStringList({"Proposal 1", "Proposal 2"}));

    // The next entry tries again and warns again.
    dialogs.Script({ui::mrOk});
    Enter(file);
    Drain();
    EXPECT_EQ(servers->ServersMade(), 2);
    EXPECT_EQ(dialogs.Texts().size(), 2);
    Leave();
}

}  // namespace
