/*
 * Records what the published model held at the moment a report page was loaded. The factory hands
 * out recording web views that share its one callback; the constructor fills that callback with
 * code that reads the application's current REST data and appends a snapshot. Requests go out from
 * a worker thread while the main thread keeps pumping. The other helpers search the control tree
 * and query the database directly.
 */
#include "tests/screens/proposal/support/AnalysisFixture.h"

#include "app/ApplicationObject.h"
#include "app/RestServiceModel.h"
#include "documents/ProposalResults.h"
#include "model/LocalDatabase.h"
#include "model/ProjectFile.h"
#include "platform/orm/SQLite.h"
#include "reportserver/ReportServerRegistration.h"
#include "screens/case/CasePopups.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/proposal/ProposalViewNew.h"

#include <chrono>
#include <future>

namespace proposaltest {

const std::vector<AreaSpec> kAnalysisAreas = {
    {QStringLiteral("Kitchen"), {{QStringLiteral("Lamp")}}},
    {QStringLiteral("Hall"), {{QStringLiteral("Lamp")}}},
};
const std::vector<OptionSpec> kAnalysisOptions = {
    {QStringLiteral("T-LED"), QStringLiteral("exchange"), QStringLiteral("Lamp"), QStringLiteral("LED Lamp"),
     QStringLiteral("Lighting"), {{QStringLiteral("Kitchen"), 1}, {QStringLiteral("Hall"), 1}}, {100, 40, 150, 60, 0, 0}},
};

namespace {

class SnapshotWebView : public ui::RecordingWebView {
public:
    explicit SnapshotWebView(const std::function<void(const QString&)>& onLoad) : onLoad(onLoad) {}
    void LoadFile(const QString& path) override {
        ui::RecordingWebView::LoadFile(path);
        if (onLoad) onLoad(path);
    }
    // A reference to the factory's function, not a copy: a view made before onLoad is assigned
    // still calls the later one, and the factory has to outlive its views.
    const std::function<void(const QString&)>& onLoad;
};

// Searches depth first, testing the root before its children, so the first match in child order
// wins.
template <class T>
T* FindOfType(ui::Control* root) {
    if (!root) return nullptr;
    if (auto* found = dynamic_cast<T*>(root)) return found;
    for (ui::Control* child : root->Controls())
        if (T* found = FindOfType<T>(child)) return found;
    return nullptr;
}

}  // namespace

std::unique_ptr<ui::IWebView> SnapshotWebViewFactory::CreateWebView(const ui::WebViewOptions& options) {
    auto view = std::make_unique<SnapshotWebView>(onLoad);
    view->options = options;
    return view;
}

AnalysisFixture::AnalysisFixture() {
    // The report server's request and answer classes, as the program registers them at start.
    RegisterReportServerTypes();
    // An entry is added even without an application, a model or projections, its proposal texts
    // then empty, so the size of loadSnapshots counts the loads.
    snapshotViews.onLoad = [this](const QString& path) {
        LoadSnapshot snapshot{path, {}, {}, {}};
        if (const std::shared_ptr<TRESTServiceModel> model = app ? app->currentRESTData() : nullptr)
            if (model->resultProjections) {
                snapshot.proposalID = model->resultProjections->proposalID;
                snapshot.proposalName = model->resultProjections->proposalName;
                snapshot.proposalDescription = model->resultProjections->proposalDescription;
            }
        loadSnapshots.push_back(snapshot);
    };
}

void AnalysisFixture::TearDown() {
    ProposalFixture::TearDown();
    // The makers registered by the screens' folders go with the application they serve.
    for (TCasePopupKind kind : {TCasePopupKind::ImageDocument, TCasePopupKind::PDFDocument, TCasePopupKind::UtilityEditor})
        RegisterCasePopup(kind, {});
}

RawHttpAnswer AnalysisFixture::Send(int port, const QByteArray& method, const QByteArray& target, const QByteArray& body) {
    // The blocking exchange runs on a worker with its own copies of the arguments; done here, it
    // would stop the thread that Pump keeps serving.
    auto answer = std::async(std::launch::async, [=] {
        return SendRaw(port, BuildRequest(port, method, target,
                                          {"Accept: application/json", "Content-Type: application/json"}, body));
    });
    Pump([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    return answer.get();
}

TSubViewFrmDocument* AnalysisFixture::DocumentFrame() const { return FindOfType<TSubViewFrmDocument>(View()); }

QString AnalysisFixture::StoredSignableDocuments(TIBF_File*) {
    // Covers the whole table, whichever file is passed; group_concat leaves out NULL values, so
    // only rows with a stored text add to the result.
    return app->Database()->Connection()->QueryText(QStringLiteral("SELECT group_concat(SIGNABLE_DOCUMENTS, '|') FROM IBF_FILE"));
}

}  // namespace proposaltest
