#pragma once
// The proposal workspace's frame (screen EditProposalNew): the header, the proposal
// bar (previous, title and position, next, delete, add) and three tabs: the proposed
// item cost grid with its filters, grouping and price editor panel; the other cost
// and savings grids; the cost saving analysis report with its report list. Built in
// code at 768 by 1024 points; the controller (ControllerProposalNew.h) drives it.

#include "app/ScreenRegistry.h"

#include <memory>

class TControllerProposalNew;
class TKOApplication;
class TKelvaneButton;
class TKelvaneImageButton;
class TNavigationHeader;
class TReportServerLink;
namespace ui {
class ComboBox;
class Edit;
class Grid;
class ImageList;
class Label;
class Rectangle;
class TabControl;
class TabItem;
class Text;
}  // namespace ui

class TProposalViewNew : public TScreenFrame {
public:
    // Glyphs of the grids' image list.
    enum TGlyph { kGlyphRemove = 0, kGlyphAdd = 1, kGlyphCheck = 2, kGlyphLightCheck = 5 };

    TProposalViewNew(ui::Component* owner, TKOApplication& application, TReportServerLink& servers);
    ~TProposalViewNew() override;
    QString ClassName() const override { return QStringLiteral("TProposalViewNew"); }
    TViewControllerBaseImpl* Controller() override;
    TControllerProposalNew& ProposalController() const { return *controller; }
    void ProgramClosing() override;

    TNavigationHeader* NavigationHeader1 = nullptr;
    // The proposal bar.
    ui::Layout* Layout6 = nullptr;
    ui::Rectangle* Rectangle1 = nullptr;
    TKelvaneImageButton* btnPreviousProposal = nullptr;
    TKelvaneImageButton* btnNextProposal = nullptr;
    ui::Text* lblTitle = nullptr;
    ui::Text* lblSubTitle = nullptr;
    TKelvaneImageButton* btnDeleteProposal = nullptr;
    TKelvaneImageButton* btnAddProposal = nullptr;

    ui::TabControl* tcProposalView = nullptr;
    ui::TabItem* tabProposedItemCost = nullptr;
    ui::TabItem* tabOtherCostSavings = nullptr;
    ui::TabItem* tabCostSavingAnalysis = nullptr;

    // The item tab: filters, price editor panel, grouping, the grid.
    ui::Layout* layFilters = nullptr;
    ui::Layout* laySearchFilter = nullptr;
    ui::Edit* edtSearch = nullptr;
    ui::Layout* layClassFilter = nullptr;
    ui::Edit* edtFilterClassType = nullptr;
    TKelvaneButton* btnChangeClassTypeFilter = nullptr;
    TKelvaneButton* btnEditPrice = nullptr;
    ui::Rectangle* layPopupPriceEditor = nullptr;
    ui::ComboBox* cbFundingSource = nullptr;
    ui::Text* lblFundingSourcePrompt = nullptr;
    ui::Edit* edtMargin = nullptr;
    ui::ComboBox* cbMarginSelector = nullptr;
    TKelvaneButton* btnApplyMargin = nullptr;
    ui::Edit* edtTax = nullptr;
    ui::ComboBox* cbTaxSelector = nullptr;
    TKelvaneButton* btnApplyTax = nullptr;
    ui::Edit* edtFundingSourceIncentivePercentage = nullptr;
    TKelvaneButton* btnApplyFundingSourceIncentivePercentage = nullptr;
    ui::Text* lblFundingSourceIncentiveAmkount = nullptr;
    ui::Layout* layGridHeadline = nullptr;
    ui::ComboBox* cbGrouping = nullptr;
    ui::Text* lblAmbiguous = nullptr;
    ui::Text* lblPrice = nullptr;
    ui::Text* lblCost = nullptr;
    ui::Grid* sgProposedItems = nullptr;

    // The other cost and savings tab: the glyph, "Cost Type" and "Cost" columns.
    ui::Grid* sgAdditionalCosts = nullptr;
    ui::Grid* sgAdditionalSavings = nullptr;

    // The analysis tab.
    ui::Layout* layReportSelection = nullptr;
    ui::ComboBox* cbReports = nullptr;
    ui::Layout* layUtilityMissing = nullptr;
    TKelvaneButton* btnEditUtilities = nullptr;
    ui::Layout* layBrowser = nullptr;
    // In place of the report when the report server is not running: why, and what to do.
    ui::Text* lblReportUnavailable = nullptr;

    ui::ImageList* ImageList1 = nullptr;

private:
    std::unique_ptr<TControllerProposalNew> controller;
};

// The factory of the workspace's frame over the application and the link through which
// it runs the report server.
TScreenFactory ProposalViewNewScreen(TKOApplication& application, TReportServerLink& servers);
