#pragma once
// The case and item screens on the main form, with the fake server carrying a working
// day: for the tests that walk the day's files through the overview and the item list.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CaseScreens.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemScreens.h"
#include "tests/support/ScreenFixture.h"
#include "tools/fakeserver/DayFixture.h"

#include <memory>

namespace casetest {

class DayScreensFixture : public screentest::ScreenFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override {
        RegisterCaseScreens(registry, application);
        RegisterItemScreens(registry, application);
    }
    void SetUp() override {
        ScreenFixture::SetUp();
        day = std::make_unique<fakeserver::DayFixture>(*server);
    }
    void TearDown() override {
        ScreenFixture::TearDown();
        day.reset();
    }

    // The bakery's file in the store, and its overview opened as the project list would.
    TIBF_File* TheBakery() const { return LocalFile(fakeserver::DayFixture::SiteAssessmentID()); }
    void OpenTheBakery() {
        app->SetCurrentFile(TheBakery());
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseData));
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), TViewEnum::CaseData);
    }
    // A tap on the control, then that screen in front.
    void Open(ui::Control* control, TViewEnum screen) {
        Tap(control);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), screen);
    }
    // The back button of a screen's navigation header, then the screen before.
    void Back(TNavigationHeader* header, TViewEnum to) {
        Tap(header->btnLeft);
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Drain());
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), to);
    }

    TCaseData& Overview() const { return *Frame<TCaseData>(TViewEnum::CaseData); }
    TListViewDisplay& ItemList() const { return *Frame<TListViewDisplay>(TViewEnum::ListViewDisplay); }

    std::unique_ptr<fakeserver::DayFixture> day;
};

}  // namespace casetest
