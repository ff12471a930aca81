#pragma once
// The proposal workspace on the main form (the shared screen fixture) with its report
// server on a free port, the application's life-cycle events from a fake, and files
// described in a line: areas of named items, a program with funding sources, price
// rows, reports and taxes, and collector measures whose options (exchanges, additions,
// associated items) name the items and areas by name.

#include "app/ViewEnum.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/ui/WebBrowser.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/StoredFileBuilder.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TControllerProposalNew;
class TMeasuresEngine;
class TProposalViewNew;
class TReportServerLink;
class JSONDynamicUIConfiguration;
namespace ui {
class ComboBox;
}

namespace proposaltest {

// Items of one kind in an area.
struct ItemSpec {
    QString name = {};
    QString classIdentifier = QStringLiteral("Lighting");
    int count = 1;
};

struct AreaSpec {
    QString name = {};
    std::vector<ItemSpec> items = {};
};

// Unit costs, prices and taxes of an option.
struct Costs {
    double costMaterial = 0;
    double costLabor = 0;
    double priceMaterial = 0;
    double priceLabor = 0;
    double taxMaterial = 0;
    double taxInstallation = 0;
};

// One transformation of the collector measure "M-1" (or of `measure`).
struct OptionSpec {
    QString id = {};            // the transformation's id
    QString operation = {};     // "exchange", "add" or "associated"
    QString existingItem = {};  // the name of the item it works on (not for "add")
    QString newName = {};       // the new item's name: the option's title
    QString newClass = QStringLiteral("Lighting");
    std::vector<std::pair<QString, int>> targets = {};  // area name and count
    Costs costs = {};
    QString follows = {};  // "associated" to this transformation's option
    QString measure = QStringLiteral("M-1");
};

// A price row of a funding source.
struct PriceRow {
    QString catalogItemID = {};
    double materialPrice = 0;
    double installationPrice = 0;
};

struct FundingSourceSpec {
    QString name = {};
    double defaultIncentivePercentage = 0;
    std::vector<PriceRow> prices = {};
};

class ProposalFixture : public screentest::ScreenFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;
    void TearDown() override;

    // Signs in and starts (the workspace is prepared and starts its server).
    void StartSignedIn();
    // The program of the files, with its funding sources, reports (title and page) and
    // taxes; in the application's caches.
    TIBF_Program* MakeProgram(const std::vector<FundingSourceSpec>& sources = {},
                              const std::vector<std::pair<QString, QString>>& reports = {},
                              rtl::Nullable<double> taxMaterial = {}, const QString& taxExpression = QString());
    // A stored file of the kind with the areas and the options; `configure` describes
    // more on the builder (its state row's configuration ...).
    TIBF_File* MakeFile(int kind, const std::vector<AreaSpec>& areas, const std::vector<OptionSpec>& options,
                        const std::function<void(testsupport::FileBuilder&)>& configure = {});
    // Binds an engine to the file, runs `change`, writes the documents back and saves.
    void WithEngine(TIBF_File* file, const std::function<void(TMeasuresEngine&)>& change);
    // The file's stored proposals, as an engine reads them.
    QStringList ProposalTitles(TIBF_File* file);

    // Makes the file current and presents the workspace.
    void Enter(TIBF_File* file);
    // Back to the screen before, through the header's back button and the wait ticks.
    void Leave();

    TProposalViewNew* View() const;
    TControllerProposalNew& Ctl() const;
    // The texts of one column of the item grid, row by row.
    QStringList Column(int col) const;
    // The texts of a grid row, columns 1 to 9 joined by " | ".
    QString RowText(int row) const;
    // Taps a cell of the item grid through the window (the row scrolled into view).
    void TapCell(int col, int row);
    // Picks an item of a drop-down list through the window.
    void Pick(ui::ComboBox* box, int index);
    // The last dialog's text.
    QString LastDialog() const;

    // The report page's web view (recording).
    ui::RecordingWebView* ReportView() const;

    TIBF_Program* program = nullptr;
    std::unique_ptr<testsupport::StoredFileBuilder> files;
    std::unique_ptr<TReportServerLink> servers;
    // The port the workspace's servers listen on (0: a free one); set before SetUp.
    int serverPort = 0;
    ui::RecordingWebViewFactory webViews;
    ui::WebViewFactoryScope webViewScope{&webViews};
    ui::FakeApplicationEvents applicationEvents;
    ui::ApplicationEventServiceScope applicationEventScope{&applicationEvents};
};

}  // namespace proposaltest
