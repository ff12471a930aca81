// A working day done through the program's window as a user does it, against the fake
// server's fuller fixture over loopback, on a real store in a fresh documents folder.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/account/WelcomeScreen.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/SideBarHome.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TabControl.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/SubController.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/records/BuildingInfoScreen.h"
#include "screens/records/ClientInfoScreen.h"
#include "screens/records/UtilityEditorPopup.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewEditorAdapter.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "app/NavigationHeader.h"
#include "sync/SyncJob.h"
#include "tests/program/day/support/WorkingDayFixture.h"
#include "tests/support/RowProbe.h"

namespace {

using fakeserver::DayFixture;

class WorkingDay : public daytest::WorkingDayFixture {
protected:
    // The welcome screen: the fake server's address, user name and password typed,
    // "Finalize Account Setup", the first synchronisation, then the project list.
    void SignInOnTheWelcomeScreen() {
        Start();
        ASSERT_EQ(Current(), TViewEnum::Welcome);
        TWelcome& welcome = *Frame<TWelcome>(TViewEnum::Welcome);
        TypeInto(welcome.edtURL, server->Address());
        TypeInto(welcome.edtUsername, QString::fromLatin1(testsupport::FakeServer::UserName));
        TypeInto(welcome.edtPassword, QString::fromLatin1(testsupport::FakeServer::Password));
        ASSERT_TRUE(TapOn(welcome.btnFinalizeAccountSetup));
        ASSERT_TRUE(Pump([&] { return !welcome.WelcomeController().IsSynchronizing(); }, 120000));
        ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
        ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    }

    // The synchronisation screen from the project list's sidebar; `button` runs a job,
    // waited for; "Close" goes back to the list.
    void SynchroniseFromTheList(TKelvaneButton* TSynchronize::*button) {
        ASSERT_EQ(Current(), TViewEnum::Home);
        ASSERT_TRUE(TapOn(Frame<THome>(TViewEnum::Home)->SideBarHome1->btnSync));
        ASSERT_TRUE(WaitForScreen(TViewEnum::Synchronize));
        TSynchronize& sync = *Frame<TSynchronize>(TViewEnum::Synchronize);
        ASSERT_TRUE(TapOn(sync.*button));
        ASSERT_TRUE(Pump([&] { return sync.SynchronizeController().syncThread == nullptr; }, 120000));
        ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
        EXPECT_EQ(sync.lblComplete->GetText(), QStringLiteral("Sync Complete")) << sync.memLog->GetText().toStdString();
        ASSERT_TRUE(TapOn(sync.btnClose));
        ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    }

    // Opens the file of the project list's row that shows `company`.
    void OpenFile(const QString& company) {
        ASSERT_EQ(Current(), TViewEnum::Home);
        listview::TKOListView* list = Frame<THome>(TViewEnum::Home)->KOListView1;
        int row = -1;
        for (int i = 0; i < list->Items().Count(); ++i)
            if (screentest::ProbeRow(*list, i).Text == company) row = i;
        ASSERT_GE(row, 0) << company.toStdString() << " is not in the list";
        ASSERT_TRUE(clickRowButton(list, row, QStringLiteral("ButtonRight")));
        ASSERT_TRUE(WaitForScreen(TViewEnum::CaseData));
    }

    // Picks the entry with that text in a drop-down list, through the window.
    ::testing::AssertionResult Pick(ui::ComboBox* box, const QString& text) {
        ::testing::AssertionResult tapped = TapOn(box);
        if (!tapped) return tapped;
        if (!box->DroppedDown()) return ::testing::AssertionFailure() << "the list did not drop down";
        const int index = box->Items().IndexOf(text);
        if (index < 0) return ::testing::AssertionFailure() << text.toStdString() << " is not offered: "
                                                            << box->Items().ToStringList().join(u'|').toStdString();
        return TapOn(box->ListBox()->ItemByIndex(index));
    }
    // The back button of a screen's navigation header, then the screen before.
    void Back(TNavigationHeader* header, TViewEnum to) {
        ASSERT_TRUE(TapOn(header->btnLeft));
        ASSERT_TRUE(WaitForScreen(to));
        ASSERT_TRUE(Settle());
    }
    // The generated editor of a property on a screen or pop-up.
    static ui::Control* EditorOf(TDefaultViewController& editors, const QString& property) {
        TDetailViewBOEditorAdapter* adapter = editors.LayoutGenerator().GetBOEditorAdapter();
        TBOEditorAdpaterItem* item = adapter ? adapter->FindByPropertyName(property) : nullptr;
        return item ? item->editor : nullptr;
    }
    TCaseData& Overview() { return *Frame<TCaseData>(TViewEnum::CaseData); }
    TListViewDisplay& ItemList() { return *Frame<TListViewDisplay>(TViewEnum::ListViewDisplay); }
};

TEST_F(WorkingDay, TheAuditorsDay) {
    SetZone("America/New_York");
    SignInOnTheWelcomeScreen();
    // The first synchronisation brings the files without their documents: the file's
    // steps show "Get Photos and Documents" on the synchronisation screen.
    SynchroniseFromTheList(&TSynchronize::btnGetPhotos);
    OpenFile(QStringLiteral("Harbor Street Bakery"));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayOverview"));

    // ---- the assessment date: a week later, stepped in the date field's picker
    ASSERT_TRUE(TapText(QStringLiteral("Assessment Date")));
    auto* date = Find<ui::DateEdit>();
    ASSERT_NE(date, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(date));
    Key(Qt::Key_Escape);
    for (int day = 0; day < 7; ++day) Key(Qt::Key_Up);
    const QString pickedDate = date->Text();
    EXPECT_EQ(pickedDate, QStringLiteral("6/10/2025"));
    ASSERT_TRUE(TapText(QStringLiteral("Done"), Ancestor<TSubViewFrame>(date)));
    ASSERT_TRUE(Settle());

    // ---- the client named, on the client info
    ASSERT_TRUE(TapOn(Overview().btnClientInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ClientInfo));
    ASSERT_TRUE(Settle());
    TClientInfo& client = *Frame<TClientInfo>(TViewEnum::ClientInfo);
    ui::Control* company = EditorOf(*client.ClientController().generatedViewController, QStringLiteral("Company"));
    ASSERT_NE(company, nullptr);
    ASSERT_TRUE(Type(company, QStringLiteral("Harbor Street Bakery and Cafe"), true));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayClientInfo"));
    Back(client.NavigationHeader1, TViewEnum::CaseData);
    EXPECT_EQ(Overview().lblTitle->GetText(), QStringLiteral("Harbor Street Bakery and Cafe"));

    // ---- a building field and a utility, on the building info
    ASSERT_TRUE(TapOn(Overview().btnBuildingInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::BuildingInfo));
    ASSERT_TRUE(Settle());
    TBuildingInfo& building = *Frame<TBuildingInfo>(TViewEnum::BuildingInfo);
    ui::Control* yearBuilt = EditorOf(*building.BuildingController().generatedViewController, QStringLiteral("Year Built"));
    ASSERT_NE(yearBuilt, nullptr);
    ASSERT_TRUE(Type(yearBuilt, QStringLiteral("1962"), true));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(building.btnAddUtility));
    TSubControllerEditUtility* utility = building.BuildingController().tempSubController.get();
    ASSERT_NE(utility, nullptr);
    TSubViewFrmEditUtility& utilityView = *utility->EditView();
    ASSERT_TRUE(Pick(utilityView.cbVendor, QStringLiteral("Bay State Gas")));
    ASSERT_TRUE(Type(utilityView.EdtAccount, QStringLiteral("BSG-77120"), true));
    ASSERT_TRUE(Type(utilityView.EdtAnnualCost, QStringLiteral("2400"), true));
    ASSERT_TRUE(Type(utilityView.EdtUnitCost, QStringLiteral("1.2"), true));
    EXPECT_EQ(utilityView.edtAnnualUsage->GetText(), QStringLiteral("2000"));
    ASSERT_TRUE(Type(utilityView.edtFuelUnit, QStringLiteral("therm"), true));
    ASSERT_TRUE(TapOn(utilityView.btnDone));
    ASSERT_TRUE(Settle());
    Back(building.NavigationHeader1, TViewEnum::CaseData);

    // ---- an area with catalogue items, on the item list's add-items tab
    ASSERT_TRUE(TapOn(Overview().btnInventory));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ListViewDisplay));
    ASSERT_TRUE(Settle());
    TListViewDisplay& items = ItemList();
    ASSERT_TRUE(TapOn(items.btnAllItemsAdd));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(items.tcMode->ActiveTab(), items.taAddItems);
    ASSERT_TRUE(Type(items.edtAddAdrea, QStringLiteral("Back Office")));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(items.btnAddAreaMore));
    auto* areaInfo = dynamic_cast<TSubControllerLVAreaInfo*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(areaInfo, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(areaInfo->Frame()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("DayAddItems"));
}

}  // namespace
