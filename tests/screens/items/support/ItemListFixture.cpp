/*
 * Drives the item list screen as a test needs it: the catalogue is on disk before start-up reads
 * it, and a file is current before its view is presented. The readers all reach the screen through
 * Screen(), which looks the frame up again on each call, so they hold no pointer between calls.
 * Open and Leave both settle deferred work before they return, which lets a test read rows and
 * labels straight afterwards.
 */
#include "tests/screens/items/support/ItemListFixture.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "controls/listview/ListView.h"
#include "platform/ui/Shapes.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemScreens.h"
#include "tests/screens/items/support/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace itemlisttest {

void ItemListFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    ScreenFixture::RegisterScreens(registry, application);
    RegisterItemScreens(registry, application);
}

void ItemListFixture::StartSignedIn() {
    SignIn();
    WriteCatalogue(documents->Path(), SmallCatalogue());
    files = std::make_unique<testsupport::StoredFileBuilder>(*app);
    Start();
}

void ItemListFixture::Open(TIBF_File* file) {
    app->SetCurrentFile(file);
    // A failed ASSERT returns from this helper only; the calling test runs on unless it checks for
    // fatal failures.
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::ListViewDisplay));
    ASSERT_EQ(Current(), TViewEnum::ListViewDisplay);
    EXPECT_TRUE(Settle());
}

void ItemListFixture::Leave() {
    Controller().DoNavigationBackClick();
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Current(), TViewEnum::Home);
}

TListViewDisplay& ItemListFixture::Screen() const {
    auto* screen = Frame<TListViewDisplay>(TViewEnum::ListViewDisplay);
    // Throws because ASSERT macros need a void function, and a reference has no null to return.
    if (!screen) throw std::runtime_error("the item list is not registered");
    return *screen;
}

TControllerListViewDisplay& ItemListFixture::Controller() const { return Screen().ListController(); }

listview::TKOListView* ItemListFixture::AllItems() const { return Screen().lvAllItems; }

std::vector<screentest::RowProbe> ItemListFixture::Rows() const { return screentest::ProbeRows(*AllItems()); }

QStringList ItemListFixture::RowTexts() const {
    QStringList texts;
    for (const screentest::RowProbe& row : Rows()) texts << row.Text;
    return texts;
}

QString ItemListFixture::CountText() const { return Screen().lblAllItemCount->GetText(); }

QString ItemListFixture::ProgressText() const { return Screen().lblInstallationProgress->GetText(); }

QString ItemListFixture::EmptyText() const {
    // A hidden label gives an empty string whatever text it still holds.
    return Screen().lblAllItemsNoItems->Visible() ? Screen().lblAllItemsNoItems->GetText() : QString();
}

}  // namespace itemlisttest
