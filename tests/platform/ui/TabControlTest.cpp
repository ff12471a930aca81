// Tab controls: the first tab shows, a tap on a header or code switches (OnChange once),
// only the active page is visible and placed below the strip, a hidden strip gives
// the pages the whole control, removing the active tab shows its neighbour, and a tab
// whose header is hidden leaves the strip to the others.

#include "platform/ui/TabControl.h"

#include "platform/ui/Form.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct Tabs : ::testing::Test {
    Form form;
    TabControl* tabs = new TabControl(&form);
    uitest::EventLog log;
    TabItem* items;
    TabItem* costs;
    TabItem* report;

    Tabs() {
        tabs->SetBounds(0, 100, 600, 400);
        tabs->SetParent(&form);
        log.Watch(*tabs, "t");
        items = tabs->Add("Items");
        costs = tabs->Add("Costs");
        report = tabs->Add("Report");
    }
};

TEST_F(Tabs, TheFirstTabShowsAndTapsSwitch) {
    EXPECT_EQ(log.Take(), uitest::Events({"t change Items"}));
    EXPECT_EQ(tabs->ActiveTab(), items);
    EXPECT_TRUE(items->Visible());
    EXPECT_FALSE(costs->Visible());
    EXPECT_EQ(items->BoundsRect(), RectF(0, tabs->TabHeight(), 600, 400));
    const RectF header = tabs->TabRect(2);
    uitest::Tap(*tabs, header.Center().x, header.Center().y);
    tabs->SetActiveTab(report);
    tabs->SetTabIndex(1);
    EXPECT_EQ(log.Take(), uitest::Events({"t change Report", "t click", "t change Costs"}));
    EXPECT_TRUE(costs->IsSelected());
    EXPECT_FALSE(report->Visible());
    EXPECT_EQ(tabs->TabIndex(), 1);
}

TEST_F(Tabs, AHiddenStripGivesThePagesTheWholeControl) {
    tabs->SetTabPosition(TabPosition::None);
    EXPECT_EQ(items->BoundsRect(), RectF(0, 0, 600, 400));
    EXPECT_TRUE(tabs->TabRect(0).IsEmpty());
    // Nothing to tap: the strip's place belongs to the page.
    log.Take();
    uitest::Tap(*tabs, 500, 10);
    EXPECT_EQ(tabs->ActiveTab(), items);
    tabs->SetTabPosition(TabPosition::Bottom);
    EXPECT_EQ(items->BoundsRect(), RectF(0, 0, 600, 400 - tabs->TabHeight()));
}

TEST_F(Tabs, RemovingTheActiveTabShowsItsNeighbour) {
    tabs->SetActiveTab(costs);
    log.Take();
    delete costs;
    EXPECT_EQ(tabs->ActiveTab(), report);
    EXPECT_TRUE(report->Visible());
    report->SetParent(nullptr);
    EXPECT_EQ(tabs->ActiveTab(), items);
    EXPECT_EQ(log.Take(), uitest::Events({"t change Report", "t change Items"}));
    delete report;
    EXPECT_EQ(tabs->TabCount(), 1);
}

TEST_F(Tabs, AHiddenHeaderLeavesTheStripToTheOthers) {
    log.Take();
    costs->SetTabVisible(false);
    // Two headers share the strip; the hidden tab has none and cannot be tapped.
    EXPECT_TRUE(tabs->TabRect(1).IsEmpty());
    EXPECT_EQ(tabs->TabRect(2), RectF(300, 0, 600, tabs->TabHeight()));
    uitest::Tap(*tabs, 450, 10);
    EXPECT_EQ(tabs->ActiveTab(), report);
    // Code may still show it; hiding the active tab's header moves to the tab beside it.
    tabs->SetActiveTab(costs);
    EXPECT_TRUE(costs->Visible());
    report->SetTabVisible(false);
    EXPECT_EQ(tabs->ActiveTab(), costs);
    tabs->SetActiveTab(items);
    items->SetTabVisible(false);
    EXPECT_EQ(tabs->ActiveTab(), items) << "no tab with a header is left: it stays";
    report->SetTabVisible(true);
    items->SetTabVisible(false);
    EXPECT_EQ(tabs->TabRect(2), RectF(0, 0, 600, tabs->TabHeight()));
    EXPECT_EQ(log.Take(), uitest::Events({"t change Report", "t click", "t change Costs", "t change Items"}));
}

}  // namespace
