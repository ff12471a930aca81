// The record screens' number fields typed through the window with a decimal comma,
// with thousands separators and with a point: the first two are refused when the
// field's value is taken (Create, leaving the screen, Done), naming the field and the
// way to write the number, and nothing is stored for them; the third is stored as
// typed. What was stored is read through a second store manager.

#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/Edit.h"
#include "screens/records/OperatingScheduleScreens.h"
#include "screens/records/TieredCostScreens.h"
#include "screens/records/UtilityEditorPopup.h"
#include "screens/records/UtilityRows.h"
#include "tests/screens/records/support/RecordsFixture.h"

#include <functional>
#include <memory>
#include <optional>

namespace {

// Keeps the utility popup's controller between the steps of a field and offers a fresh reading of
// the database. As a member the controller is still destroyed in TearDown if a test ends early.
class RecordNumberFields : public recordstest::RecordsFixture {
protected:
    void TearDown() override {
        // The popup is destroyed and its pending work drained before the base fixture takes down
        // what the popup was shown on.
        utilityEditor.reset();
        Drain();
        RecordsFixture::TearDown();
    }
    // The store as a second manager reads it now.
    std::unique_ptr<orm::TObjectManager> SecondStore() const {
        // A new connection to the same database file gives a manager with objects of its own, so
        // values changed only in the program's memory do not show. Callers hold the manager in a
        // local for as long as they read what Find returned.
        return std::make_unique<orm::TObjectManager>(
            std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    }

    std::unique_ptr<TSubControllerEditUtility> utilityEditor;
};

// Each refusal starts with the field's caption and ends with the number rewritten. A lone comma is
// taken for the decimal sign, so 17,5 becomes 17.5; a comma followed by a point is taken for a
// thousands separator and dropped, so 1,612.50 becomes 1612.50.
const QString kCommaRefusal = QStringLiteral("%1: \"17,5\" is not a number; decimals are written with a point (17.5)");
const QString kGroupedRefusal =
    QStringLiteral("%1: \"1,612.50\" is not a number; decimals are written with a point (1612.50)");

TEST_F(RecordNumberFields, ACommaIsShownAndRefusedByNameAndAPointIsStored) {
    StartWith();
    TIBF_Utility* utility = AddUtility({QStringLiteral("Gas"), QStringLiteral("Acme Gas"), QString(), 0.5});
    TIBF_OperatingSchedule* schedule = AddSchedule(QStringLiteral("Standard"), 4368.0);
    // The second manager has its own objects, so the records are looked up there by ID and not by
    // these pointers.
    const rtl::TGUID utilityID = utility->ID, scheduleID = schedule->ID;
    // The popup's controller gets a raw pointer to this row, so the row lives outside the lambdas.
    // The field's close step destroys the controller before the next open step replaces the row.
    auto utilityRow = std::make_unique<TControllerUtilityDTO>();

    // One number field: how to show it, the edit, how its value is taken, whether the
    // screen took it (it went on), and the number as stored afterwards (none: nothing).
    struct Field {
        const char* caption;
        std::function<void()> open;
        std::function<ui::Edit*()> edit;
        std::function<void()> take;
        std::function<bool()> taken;
        std::function<std::optional<double>()> stored;
        std::function<void()> close;
    };
    // The frames are looked up when a step runs, since the table below is built before its screens
    // are opened.
    auto newTier = [&] { return Frame<TNewTieredCost>(TViewEnum::NewTieredCost); };
    auto editSchedule = [&] { return Frame<TViewEditOperatingSchedule>(TViewEnum::ViewEditOperatingSchedule); };
    const Field fields[] = {
        {"Cost Per Unit",
         [&] {
             // The new tier goes to the current utility, so this is set before the screen opens;
             // the stored step then looks for the tier under the same utility.
             app->currentUtility = utility;
             Open(TViewEnum::NewTieredCost);
             TypeInto(newTier()->edtName, QStringLiteral("Block"));
         },
         [&] { return newTier()->edtCostPerUnit; }, [&] { Tap(newTier()->btnContinue); },
         [&] { return Current() != TViewEnum::NewTieredCost; },
         [&]() -> std::optional<double> {
             auto store = SecondStore();
             const TIBF_Utility* stored = store->Find<TIBF_Utility>(utilityID);
             // No tier at all means nothing was stored. A tier without a cost would read as -1 and
             // so fail the comparison with either expected result.
             if (!stored || stored->TieredCosts()->Count() == 0) return std::nullopt;
             return stored->TieredCosts()->Last()->CostPerUnit().ValueOrDefault(-1);
         },
         [&] {
             // Only a refused number leaves the screen in front and in need of Cancel.
             if (Current() == TViewEnum::NewTieredCost) Tap(newTier()->btnCancel);
         }},
        {"Hours Per Year",
         [&] {
             app->currentOperatingSchedule = schedule;
             Open(TViewEnum::ViewEditOperatingSchedule);
         },
         [&] { return editSchedule()->edtHoursPerYear; },
         [&] {
             dialogs.Script({ui::mrNo});  // the question whether the items follow the hours
             Tap(editSchedule()->NavigationHeader1->btnLeft);
         },
         [&] { return Current() != TViewEnum::ViewEditOperatingSchedule; },
         [&]() -> std::optional<double> {
             auto store = SecondStore();
             const TIBF_OperatingSchedule* stored = store->Find<TIBF_OperatingSchedule>(scheduleID);
             // This record exists from the start with 4368 hours, so finding 4368 again means the
             // typed text was not stored.
             if (!stored || stored->HoursPerYear().ValueOrDefault(-1) == 4368) return std::nullopt;
             return stored->HoursPerYear().ValueOrDefault(-1);
         },
         [&] {
             if (Current() != TViewEnum::ViewEditOperatingSchedule) return;
             // The screen does not let go while the hours do not read, so the first value is typed
             // back; the stored 4368 stays as it was for the next text.
             TypeInto(editSchedule()->edtHoursPerYear, QStringLiteral("4368"));
             Tap(editSchedule()->NavigationHeader1->btnLeft);
         }},
        {"Unit Cost",
         [&] {
             utilityRow = std::make_unique<TControllerUtilityDTO>();
             utilityRow->fuelType = QStringLiteral("Gas");
             utilityRow->providerName = QStringLiteral("Acme Gas");
             utilityRow->unitCost = 0.5;
             utilityRow->jsonData = NewUtilityData();
             utilityEditor = std::make_unique<TSubControllerEditUtility>(nullptr);
             utilityEditor->dto = utilityRow.get();
             utilityEditor->Present(FrameOn(TViewEnum::Home));
             Drain();
         },
         [&] { return utilityEditor->EditView()->EdtUnitCost; }, [&] { Tap(utilityEditor->EditView()->btnDone); },
         [&] { return utilityRow->isOkNewUtility; },
         [&]() -> std::optional<double> {
             // This value is read from the row, not the database. The row starts with a cost of
             // 0.5, so the flag decides whether there is a new value to report.
             if (!utilityRow->isOkNewUtility) return std::nullopt;
             return utilityRow->unitCost;
         },
         [&] {
             utilityEditor.reset();
             Drain();
         }},
    };
    // The accepted text comes last on purpose. A tier stored for 17.5 stays on the utility, and a
    // refusal tested after it would find that tier instead of nothing.
    const struct {
        const char* typed;
        const QString* refusal;  // null: taken
    } texts[] = {{"17,5", &kCommaRefusal}, {"1,612.50", &kGroupedRefusal}, {"17.5", nullptr}};

    for (const Field& field : fields) {
        for (const auto& t : texts) {
            SCOPED_TRACE(std::string(field.caption) + " <- " + t.typed);
            field.open();
            // Messages add up over the whole test, so the count before typing lets the check below
            // see those of this attempt alone: exactly one for a refusal.
            const qsizetype shown = dialogs.Texts().size();
            TypeInto(field.edit(), QString::fromLatin1(t.typed));
            EXPECT_EQ(field.edit()->GetText(), QString::fromLatin1(t.typed));  // the comma is shown
            if (QByteArray(t.typed) == "17,5" && QByteArray(field.caption) == "Cost Per Unit")
                Screenshot(QStringLiteral("RecordsNumberWithACommaTyped"));
            field.take();
            Settle();
            Drain();
            if (t.refusal) {
                EXPECT_FALSE(field.taken());
                EXPECT_EQ(dialogs.Texts().mid(shown), QStringList{t.refusal->arg(QString::fromLatin1(field.caption))});
                EXPECT_EQ(field.stored(), std::nullopt);
            } else {
                EXPECT_TRUE(field.taken());
                EXPECT_EQ(field.stored(), std::optional<double>(17.5));
            }
            field.close();
            Settle();
            Drain();
        }
    }
}

}  // namespace
