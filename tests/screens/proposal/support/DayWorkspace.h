#pragma once
// The fake server's day in the proposal workspace: the site assessment of its fixture
// (Harbor Street Bakery: the funding sources "Utility Rebate" and "State Energy Fund"
// selected, its proposal "Lighting Upgrade" exchanging the kitchen's T12 lamps for six
// LED tubes priced from "Utility Rebate", 30 % of the material prices as the funding
// source's incentive) synchronised into the store as the welcome screen does, through
// the real synchronisation job: definitions, programs, the catalogue and the files.
// The item list is there beside the workspace, as in the program. Readers give what
// the grid, the report server's routes and the store (a second object manager) hold.

#include "tests/screens/proposal/support/AnalysisFixture.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ProposalResultProjections;
class TListViewDisplay;
class TSubControllerRecommendedInfo;
class TControllerListViewDisplay;
namespace fakeserver {
class DayFixture;
}
namespace ui {
class TabItem;
}

namespace proposaltest {

// The unit values of an item as one place holds them (-1 where none is found).
// What a synchronisation uploads a file by, and the documents the workspace writes, as
// stored.
struct StoredMarks {
    bool modified = false;      // the file state's modified mark
    QString lastModifiedDate;   // the file's LastModifiedDate (ISO text)
    QString history;            // the file's stage history
    QString measures, proposals, results;
    bool operator==(const StoredMarks&) const = default;
};

struct ItemFigures {
    double priceMaterial = -1;
    double priceLabor = -1;
    double taxMaterial = -1;
    double taxInstallation = -1;
    double costMaterial = -1;
    double costLabor = -1;
};

class DayWorkspace : public AnalysisFixture {
protected:
    DayWorkspace();
    ~DayWorkspace() override;
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;
    void SetUp() override;
    void TearDown() override;

    // Signs in, synchronises the day and starts with the catalogue loaded and the site
    // assessment current (on the home screen).
    void SynchroniseTheDay();
    // The same, then the workspace entered on the site assessment.
    void EnterTheSiteAssessment();
    // The workspace presented on the current file, its deferred work done.
    void EnterWorkspace();
    // A new start of the program on the same store (the screen shown left first), the
    // catalogue loaded and the site assessment current again.
    void RestartTheProgram();
    // The catalogue loaded as the item list searches it, the site assessment current.
    void PrepareTheDay();
    TIBF_File* SiteAssessment() const;
    // Shows the workspace's tab through a tap on its header.
    void TapTab(ui::TabItem* tab);

    // ---- the item list --------------------------------------------------------------------
    void OpenItemList();
    void LeaveItemList();
    TListViewDisplay& ItemList() const;
    TControllerListViewDisplay& ItemListController() const;
    // Recommends the catalogue item in the area on the add-items tab: with `addMeasure`
    // through "Add Measure" (the search filtered by the file's funding sources), else
    // through the search of existing items and measures; its count dialog's Done.
    void RecommendInArea(const QString& area, const QString& caption, bool addMeasure);
    // Opens the recommended info of the all-items row (recommended rows shown) through
    // its menu; null when it did not open.
    TSubControllerRecommendedInfo* OpenRecommendedInfo(const QString& rowText);

    // ---- the figures --------------------------------------------------------------------
    // The funding source's incentive as the workspace shows it ("-> Incentive amount").
    QString Label() const;
    // The grid's row of the item, ungrouped (its texts, columns 1 to 9), or empty text.
    QString GridRow(const QString& itemName) const;
    // The values of the ungrouped row of the item (prices, taxes and costs).
    ItemFigures GridFigures(const QString& itemName) const;
    // The report server's projections (GET /report/resultProjections).
    std::unique_ptr<ProposalResultProjections> ReportProjections();
    // The incentives the report page totals from them.
    double ReportIncentives();
    // The projections of the item: its unit prices, taxes and costs (the totals over its
    // count).
    static ItemFigures ProjectedFigures(const ProposalResultProjections* projections, const QString& itemName);
    static double FundingSourceIncentive(const ProposalResultProjections* projections);
    // Read through a second object manager: the file's stored results of the proposal,
    // the proposal's copy of the item's transformation, the file's own measure's, and
    // the proposal's selected funding source.
    std::unique_ptr<ProposalResultProjections> StoredResults(const QString& proposalID);
    std::vector<double> StoredIncentives();
    ItemFigures StoredProposalItem(const QString& proposalID, const QString& itemName);
    ItemFigures StoredCollectorItem(const QString& itemName);
    // The cost the file's measure's new item carries (its MaterialCost, LaborCost).
    std::optional<std::pair<double, double>> StoredCollectorItemCosts(const QString& itemName);
    QString StoredFundingSource(const QString& proposalID);
    // The site assessment's stored proposals and results, as stored texts.
    QStringList StoredProposalsAndResults();
    StoredMarks StoredSiteAssessmentMarks();
    // Clears the site assessment's modified mark, as an upload does, and saves it.
    void ClearModifiedMark();
    // Sets the clock a minute on (no timer falls due), so that a stamp given from now
    // on differs from the ones before.
    void LaterByAMinute();

    std::unique_ptr<fakeserver::DayFixture> day;
};

}  // namespace proposaltest
