// The local report server as the proposal workspace runs it, reached over loopback:
// running from start-up until the workspace is first left, again on each entry, the
// report page reading and changing the proposal the workspace saves, the application
// becoming active, a port held by another program (at start-up, at an entry, then
// freed; taken after a visit that loaded the page) and another failure to start, with
// what the report tab says then and no report page loaded meanwhile.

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
    // What the report tab says in place of the report while another program holds the port.
    QString PortHeldText() const {
        return QStringLiteral("The report cannot be shown: another program on this device uses port %1, "
                              "which the local webserver for the report generation needs.\n\n"
                              "Close the other program, then leave this screen and open it again.")
            .arg(serverPort);
    }
    // The report tab shows the report (the server runs and the model is published), or
    // says in its place why it cannot.
    void ExpectReportShown(bool shown) {
        EXPECT_EQ(Ctl().isWebservicePortAvailable, shown);
        EXPECT_EQ(app->currentRESTData() != nullptr, shown);
        EXPECT_EQ(Ctl().webCostAndSavings->Visible(), shown);
        EXPECT_EQ(View()->lblReportUnavailable->Visible(), !shown);
    }
    NoFileHost host0;
    TReportRESTServer blocker{&host0, 0};
};

// The port held at start-up, at an entry and then freed: each start warns; each entry
// tries again, and while the port is held the report tab says why and what to do, the
// screen working on; once it is free the next entry starts the server.
TEST_F(BusyPort, APortHeldAtStartUpIsTriedAgainOnEntryAndTakenOnceFree) {
    MakeProgram({}, {{QStringLiteral("Savings"), QStringLiteral("<html><body>Savings</body></html>")}});
    dialogs.Script({ui::mrOk});
    TIBF_File* file = MakeFile(0, kServerAreas, kServerOptions);
    Drain();
    EXPECT_EQ(dialogs.Texts(), QStringList({Warning()}));
    EXPECT_EQ(servers->RunningPort(), 0);

    // Still held: the entry tries again and warns again; the tab says why. The report
    // page, which would talk to the other program, is not loaded, nor by a refresh.
    dialogs.Script({ui::mrOk});
    Enter(file);
    Drain();
    EXPECT_EQ(servers->ServersMade(), 2);
    EXPECT_EQ(dialogs.Texts(), QStringList({Warning(), Warning()}));
    ExpectReportShown(false);
    EXPECT_EQ(View()->lblReportUnavailable->GetText(), PortHeldText());
    // The application becoming active leaves the server object that did not start.
    applicationEvents.Raise(ui::ApplicationEvent::BecameActive);
    EXPECT_EQ(servers->ServersMade(), 2);
    Tap(View()->btnAddProposal);
    EXPECT_EQ(View()->lblSubTitle->GetText(), QStringLiteral("2 of 2 proposals"));
    EXPECT_FALSE(ReportView()->loads.contains(TControllerProposalNew::ReportFilePath()))
        << ReportView()->loads.join(u',').toStdString();
    Leave();
    EXPECT_EQ(ProposalTitles(file), QStringList({"Proposal 1", "Proposal 2"}));

    // Freed: the next entry starts the server and the report shows.
    blocker.StopServer();
    Enter(file);
    Drain();
    EXPECT_EQ(servers->ServersMade(), 3);
    EXPECT_EQ(servers->RunningPort(), serverPort);
    EXPECT_EQ(dialogs.Texts().size(), 2) << "no warning once it starts";
    ExpectReportShown(true);
    EXPECT_EQ(ReportView()->loads.mid(ReportView()->loads.size() - 2),
              QStringList({"about:blank", TControllerProposalNew::ReportFilePath()}));
    EXPECT_EQ(Send(serverPort, "GET", "/report/proposal").status, 200);
    Leave();
}

// The issue's case: the port held only at start-up. The first entry starts the server.
TEST_F(BusyPort, APortFreedAfterStartUpIsTakenOnTheFirstEntry) {
    MakeProgram({}, {{QStringLiteral("Savings"), QStringLiteral("<html><body>Savings</body></html>")}});
    dialogs.Script({ui::mrOk});
    TIBF_File* file = MakeFile(5, kServerAreas, kServerOptions);
    Drain();
    EXPECT_EQ(dialogs.Texts(), QStringList({Warning()}));
    blocker.StopServer();
    Enter(file);
    Drain();
    EXPECT_EQ(servers->ServersMade(), 2);
    EXPECT_EQ(servers->RunningPort(), serverPort);
    ExpectReportShown(true);
    EXPECT_EQ(Send(serverPort, "GET", "/report/proposal").status, 200);
    Leave();
}

// The port free at the first visit, whose report page is loaded, then taken by another
// program before the next: that entry warns, loads no page and empties the one loaded
// before, so nothing talks to the other program; a refresh loads nothing either.
TEST_F(BusyPort, APageLoadedBeforeIsEmptiedWhenThePortIsTakenMeanwhile) {
    blocker.StopServer();
    MakeProgram({}, {{QStringLiteral("Savings"), QStringLiteral("<html><body>Savings</body></html>")}});
    TIBF_File* file = MakeFile(0, kServerAreas, kServerOptions);
    Enter(file);
    Drain();
    ExpectReportShown(true);
    ASSERT_EQ(ReportView()->loads.last(), TControllerProposalNew::ReportFilePath());
    Leave();

    NoFileHost otherHost;
    TReportRESTServer other{&otherHost, serverPort};
    other.StartServer();
    const qsizetype loads = ReportView()->loads.size();
    dialogs.Script({ui::mrOk});
    Enter(file);
    Drain();
    EXPECT_EQ(dialogs.Texts(), QStringList({Warning()}));
    ExpectReportShown(false);
    Tap(View()->btnAddProposal);
    EXPECT_EQ(ReportView()->loads.mid(loads), QStringList({"about:blank"}));
    Leave();
    other.StopServer();
}

// Held at start-up and at the entry, on the report-only screen: the tab's words in
// place of the report.
TEST_F(BusyPort, TheReportTabSaysWhyInPlaceOfTheReport) {
    MakeProgram({}, {{QStringLiteral("Savings"), QStringLiteral("<html><body>Savings</body></html>")}});
    dialogs.Script({ui::mrOk, ui::mrOk});
    TIBF_File* file = MakeFile(5, kServerAreas, kServerOptions);
    Enter(file);
    Drain();
    EXPECT_EQ(View()->tcProposalView->ActiveTab(), View()->tabCostSavingAnalysis);
    ExpectReportShown(false);
    Screenshot(QStringLiteral("proposal_report_port_held"));
    Leave();
}

// Another failure than a port in use: the tab says the server could not be started.
class UnusablePort : public ServerFixture {
protected:
    // No TCP port has this number: listening fails, and not because it is in use.
    UnusablePort() { serverPort = 70000; }
};

TEST_F(UnusablePort, TheReportTabSaysTheServerCouldNotStart) {
    MakeProgram({}, {{QStringLiteral("Savings"), QStringLiteral("<html><body>Savings</body></html>")}});
    dialogs.Script({ui::mrOk, ui::mrOk});
    TIBF_File* file = MakeFile(5, kServerAreas, kServerOptions);
    Enter(file);
    Drain();
    EXPECT_EQ(servers->ServersMade(), 2);
    EXPECT_FALSE(Ctl().isWebservicePortAvailable);
    EXPECT_TRUE(View()->lblReportUnavailable->Visible());
    EXPECT_EQ(View()->lblReportUnavailable->GetText(),
              QStringLiteral("The report cannot be shown: the local webserver for the report generation could not be "
                             "started.\n\nLeave this screen and open it again. If the report still cannot be shown, "
                             "restart the application."));
    EXPECT_FALSE(Ctl().webCostAndSavings->Visible());
    Leave();
}

}  // namespace
