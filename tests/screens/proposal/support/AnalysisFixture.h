#pragma once
// The proposal workspace with what the report tab's tests look at: a file of a lamp in
// two rooms with a replacement, the published model's projections recorded at every
// load of the report page, requests to the workspace's running report server over
// loopback, and the image document pop-up's frame found over the workspace.

#include "platform/ui/WebBrowser.h"
#include "tests/reportserver/support/RawHttpClient.h"
#include "tests/screens/proposal/support/ProposalFixture.h"

#include <QString>
#include <functional>
#include <vector>

class TSubViewFrmDocument;

namespace proposaltest {

extern const std::vector<AreaSpec> kAnalysisAreas;
extern const std::vector<OptionSpec> kAnalysisOptions;

// What the published model named when the report page was loaded.
struct LoadSnapshot {
    QString path;
    QString proposalID;
    QString proposalName;
    QString proposalDescription;
};

// Recording web views that call `onLoad` after each page file they are given.
class SnapshotWebViewFactory : public ui::IWebViewFactory {
public:
    std::unique_ptr<ui::IWebView> CreateWebView(const ui::WebViewOptions& options) override;
    std::function<void(const QString& path)> onLoad;
};

class AnalysisFixture : public ProposalFixture {
protected:
    AnalysisFixture();
    void TearDown() override;

    // One request to the running server over loopback, the main thread serving meanwhile.
    RawHttpAnswer Send(int port, const QByteArray& method, const QByteArray& target, const QByteArray& body = {});
    // The image document pop-up's frame over the workspace, or null.
    TSubViewFrmDocument* DocumentFrame() const;
    // The SignableDocuments column of the stored files, joined.
    QString StoredSignableDocuments(TIBF_File* file);

    std::vector<LoadSnapshot> loadSnapshots;
    SnapshotWebViewFactory snapshotViews;
    ui::WebViewFactoryScope snapshotScope{&snapshotViews};
};

}  // namespace proposaltest
