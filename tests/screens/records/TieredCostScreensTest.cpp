// The tiered cost screens on the main form, presented as a host would after setting
// currentUtility or currentTieredCost, and driven through the window: what Create
// stores from empty, number and non-number texts; what leaving the view and edit
// screen writes back (an emptied name, an untouched null cost).

#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/QuitSignals.h"
#include "screens/records/TieredCostScreens.h"
#include "tests/screens/records/support/RecordsFixture.h"

#include <QWidget>
#include <csignal>

namespace {

// Drives the tiered cost views by typing and tapping, then compares the resulting TIBF_TieredCost
// with expected values. The creation test starts from a utility and reads the new tier from that
// utility's list, while the editing tests start from one stored tier built by EditABlock. The quit
// tests go further: they end the program with the edit view open, restart it and look the tier up
// by ID in the database file. Current utility or tier has to be set on app before the view is
// opened.
class TieredCosts : public recordstest::RecordsFixture {
protected:
    TNewTieredCost* New() const { return Frame<TNewTieredCost>(TViewEnum::NewTieredCost); }
    TViewEditTieredCost* Edit() const { return Frame<TViewEditTieredCost>(TViewEnum::ViewEditTieredCost); }
    // A gas utility's stored tier "Block" of 50 units without a cost, presented on the
    // view and edit screen.
    TIBF_TieredCost* EditABlock() {
        StartWith();
        TIBF_Utility* utility = AddUtility({QStringLiteral("Gas"), QStringLiteral("Acme Gas"), QString(), 0.5});
        auto* tier = new TIBF_TieredCost();
        tier->SetName(QStringLiteral("Block"));
        tier->SetMaxUnit(50.0);
        utility->TieredCosts()->Add(tier);
        tier->SetUtility(utility);
        // The tier is saved before the view opens, so the quit tests begin from a stored row and
        // any later difference comes from the edit.
        app->SaveAnchor();
        app->currentTieredCost = tier;
        Open(TViewEnum::ViewEditTieredCost);
        return tier;
    }
};

TEST_F(TieredCosts, CreateStoresTheTierWithNullForTextThatIsNoNumber) {
    StartWith();
    TIBF_Utility* utility = AddUtility({QStringLiteral("Gas"), QStringLiteral("Acme Gas"), QString(), 0.5});
    const struct {
        const char* name;
        const char* maxUnits;
        const char* cost;
        const char* storedName;
        // Empty braces mean null, which differs from a stored 0. Each text converts on its own: in
        // the second row "1.2.3" has two points and gives a null cost, yet "12.5" beside it is
        // still stored as 12.5.
        rtl::Nullable<double> storedMax;
        rtl::Nullable<double> storedCost;
    } cases[] = {
        {"", "", "", "Unnamed Tiered Cost", {}, {}},
        {"First block", "12.5", "1.2.3", "First block", 12.5, {}},
        {"Second block", "100", "0.25", "Second block", 100.0, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedName);
        app->currentUtility = utility;
        Open(TViewEnum::NewTieredCost);
        // From the second pass on, this also shows that the name typed for the previous tier is
        // gone when the view opens again.
        EXPECT_EQ(New()->edtName->GetText(), QString());
        TypeInto(New()->edtName, QString::fromLatin1(c.name));
        TypeInto(New()->edtMaxUnits, QString::fromLatin1(c.maxUnits));
        TypeInto(New()->edtCostPerUnit, QString::fromLatin1(c.cost));
        if (*c.name) Screenshot(QStringLiteral("RecordsNewTieredCost"));
        Tap(New()->btnContinue);
        Settle();
        EXPECT_EQ(Current(), TViewEnum::Home);
        // Last() is the tier just created only because new tiers go to the end of the list.
        TIBF_TieredCost* tier = utility->TieredCosts()->Last();
        EXPECT_EQ(tier->Name(), QString::fromLatin1(c.storedName));
        EXPECT_EQ(tier->MaxUnit(), c.storedMax);
        EXPECT_EQ(tier->CostPerUnit(), c.storedCost);
        EXPECT_EQ(tier->Utility(), utility);
        EXPECT_TRUE(app->ObjectManager()->IsAttached(tier));
    }
    EXPECT_EQ(utility->TieredCosts()->Count(), 3);
    // Cancel adds nothing.
    Open(TViewEnum::NewTieredCost);
    // A name is typed first, so that a Cancel that stored the entry would show up as a fourth
    // tier.
    TypeInto(New()->edtName, QStringLiteral("Dropped"));
    Tap(New()->btnCancel);
    Settle();
    EXPECT_EQ(utility->TieredCosts()->Count(), 3);
}

TEST_F(TieredCosts, LeavingTheViewAndEditScreenWritesTheFieldsBack) {
    TIBF_TieredCost* tier = EditABlock();
    EXPECT_EQ(Edit()->edtName->GetText(), QStringLiteral("Block"));
    EXPECT_EQ(Edit()->edtMaxUnits->GetText(), QStringLiteral("50"));
    // A null cost shows as empty text, not as "0". The field is left alone below, and the last
    // check expects null again after the round trip.
    EXPECT_EQ(Edit()->edtCostPerUnit->GetText(), QString());
    TypeInto(Edit()->edtName, QString());
    TypeInto(Edit()->edtMaxUnits, QStringLiteral("75.5"));
    Screenshot(QStringLiteral("RecordsViewEditTieredCost"));
    LeaveBy(*Edit()->NavigationHeader1);
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_EQ(tier->Name(), QStringLiteral("Unnamed Tiered Cost"));
    EXPECT_EQ(tier->MaxUnit(), rtl::Nullable<double>(75.5));
    EXPECT_EQ(tier->CostPerUnit(), rtl::Nullable<double>());
}

// The program ends with the view and edit screen in front (a close request to the
// window, a SIGTERM): the fields are stored as its leave writes them, and saved.
class TieredCostQuit : public TieredCosts, public ::testing::WithParamInterface<bool> {};

TEST_P(TieredCostQuit, TheFieldsAreStoredAsTheLeaveWritesThem) {
    const bool signal = GetParam();
    // The ID is copied, since the tier is found again after the restart through a different object
    // manager, where the pointer is of no use.
    const rtl::TGUID tierID = EditABlock()->ID;
    TypeInto(Edit()->edtName, QStringLiteral("Winter block"));
    TypeInto(Edit()->edtCostPerUnit, QStringLiteral("0.31"));
    if (signal) {
        // SIGTERM by default ends the process, so the QuitSignals object must exist before the
        // raise and stay in scope until the window has closed.
        const ui::QuitSignals quitSignals(*host);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(Pump([&] { return !host->Widget()->isVisible(); }));
    } else {
        host->Widget()->close();
    }
    EXPECT_TRUE(Settle());
    // The edit view is still current, so the fields were written without navigating Home first.
    EXPECT_EQ(Current(), TViewEnum::ViewEditTieredCost);
    Restart();
    Start();
    // A separate object manager on the same file reads what was saved, not objects the application
    // holds in memory.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_TieredCost* stored = store.Find<TIBF_TieredCost>(tierID);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Name(), QStringLiteral("Winter block"));
    // The maximum was not typed into, so 50 must survive being written back with the two changed
    // fields.
    EXPECT_EQ(stored->MaxUnit(), rtl::Nullable<double>(50.0));
    EXPECT_EQ(stored->CostPerUnit(), rtl::Nullable<double>(0.31));
}

// Bool() runs the test with false and then true, named CloseRequest and Sigterm.
INSTANTIATE_TEST_SUITE_P(Endings, TieredCostQuit, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "Sigterm" : "CloseRequest");
});

}  // namespace
