// The operating schedule pop-up over the item list of a fixture file with two named
// schedules, driven as a user does: the hours cleared, a schedule picked in the
// drop-down, the peak hours typed, Done, Cancel and a tap on the grey layer.

#include "app/StyledButtons.h"
#include "model/ProjectFile.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "screens/items/OperatingSchedulePopup.h"
#include "tests/screens/items/support/PopupFixture.h"

namespace {

class OperatingSchedulePopup : public itemlisttest::PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        StartSignedIn();
        TIBF_File* file = files->File(QStringLiteral("Acme")).Kind(0).Stage(1).Area(QStringLiteral("Kitchen"), 1).Save().file;
        for (const auto& [name, hours] : {std::pair{"Office hours", 2600.0}, std::pair{"Around the clock", 8760.0}}) {
            auto* schedule = new TIBF_OperatingSchedule();
            schedule->SetName(QString::fromUtf8(name));
            schedule->SetHoursPerYear(hours);
            file->Operating_Schedules()->Add(schedule);
            schedule->Set_File(file);
        }
        app->SaveAnchor();
        ItemListFixture::Open(file);
    }

    // A pop-up for 1000 hours and 300 peak hours; the close handler keeps the results.
    TSubControllerOperatingSchedule* OpenPopup() {
        auto popup = std::make_unique<TSubControllerOperatingSchedule>();
        popup->dto->operatingHoursPerYear = 1000;
        popup->dto->operatingHoursPerYearInPeak = 300;
        popup->dto->caption = QStringLiteral("T8 lamp");
        popup->dto->comment = QStringLiteral("Hours of the kitchen");
        return Show<TSubControllerOperatingSchedule>(std::move(popup), [this](TSubControllerOperatingSchedule& p) {
            result = *p.dto;
        });
    }

    TSubControllerOperatingScheduleDTO result;
};

TEST_F(OperatingSchedulePopup, ShowsTheInputAndReturnsTheTypedOrPickedHours) {
    TSubControllerOperatingSchedule* popup = OpenPopup();
    TSubViewFrmOperatingSchedule& f = *popup->Frame();
    EXPECT_EQ(f.lblTitle->GetText(), QStringLiteral("Operating Schedule for T8 lamp"));
    EXPECT_EQ(f.edtHoursPerYear->GetText(), QStringLiteral("1000"));
    EXPECT_EQ(f.edtPeakHoursPerYear->GetText(), QStringLiteral("300"));
    EXPECT_EQ(f.memComment->GetText(), QStringLiteral("Hours of the kitchen"));
    EXPECT_EQ(f.cbOperatingSchedules->SelectedText(), QStringLiteral("Manual Entry"));
    EXPECT_NEAR(f.Width(), HostFrame()->Width() * 0.9, 0.5);

    // Typed hours select their schedule; a picked schedule copies its hours.
    TypeInto(f.edtHoursPerYear, QStringLiteral("2600"));
    EXPECT_EQ(f.cbOperatingSchedules->SelectedText(), QStringLiteral("Office hours"));
    Tap(f.cbOperatingSchedules);
    ASSERT_TRUE(f.cbOperatingSchedules->DroppedDown());
    Tap(f.cbOperatingSchedules->ListBox()->ItemByIndex(2));
    EXPECT_EQ(f.edtHoursPerYear->GetText(), QStringLiteral("8760"));
    // The peak hours are never taken from the schedule.
    EXPECT_EQ(f.edtPeakHoursPerYear->GetText(), QStringLiteral("300"));
    TypeInto(f.edtPeakHoursPerYear, QStringLiteral("120"));
    Screenshot(QStringLiteral("ItemOperatingSchedulePopup"));
    Tap(f.btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(result.doChange);
    EXPECT_EQ(result.operatingHoursPerYear, 8760);
    EXPECT_EQ(result.operatingHoursPerYearInPeak, 120);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Held(), nullptr);
}

TEST_F(OperatingSchedulePopup, ClearedHoursReturnZero) {
    TSubControllerOperatingSchedule* popup = OpenPopup();
    TypeInto(popup->Frame()->edtHoursPerYear, QString());
    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(result.doChange);
    EXPECT_EQ(result.operatingHoursPerYear, 0);
    EXPECT_EQ(result.operatingHoursPerYearInPeak, 300);
    // A second tap while the first is handled does nothing.
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());
}

TEST_F(OperatingSchedulePopup, CancelAndTheGreyLayerKeepTheInputHours) {
    for (bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "Cancel");
        closes = 0;
        result = {};
        result.doChange = true;
        TSubControllerOperatingSchedule* popup = OpenPopup();
        TypeInto(popup->Frame()->edtHoursPerYear, QStringLiteral("4000"));
        // A tap on the frame itself closes nothing.
        Tap(popup->Frame()->lblTitle);
        EXPECT_EQ(closes, 0);
        if (overlay) TapOverlay(*popup);
        else Tap(popup->Frame()->btnCancel);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(result.doChange);
        EXPECT_EQ(result.operatingHoursPerYear, 1000);
        EXPECT_EQ(result.operatingHoursPerYearInPeak, 300);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Held(), nullptr);
    }
}

// Hours written with a comma are shown as typed and refused by Done, naming the field
// and the way to write them; the pop-up stays and returns nothing. Written with a
// point they are returned.
TEST_F(OperatingSchedulePopup, HoursWrittenWithACommaAreRefusedByName) {
    TSubControllerOperatingSchedule* popup = OpenPopup();
    TSubViewFrmOperatingSchedule& f = *popup->Frame();
    const struct {
        ui::Edit* edit;
        const char* caption;
    } fields[] = {{f.edtHoursPerYear, "Total Annual Hours"}, {f.edtPeakHoursPerYear, "Total Annual Peak Hours"}};
    for (const auto& field : fields) {
        for (const auto& [typed, written] : {std::pair{"17,5", "17.5"}, std::pair{"1,612.50", "1612.50"}}) {
            SCOPED_TRACE(std::string(field.caption) + " <- " + typed);
            const int before = int(DialogTexts().size());
            TypeInto(field.edit, QString::fromLatin1(typed));
            EXPECT_EQ(field.edit->GetText(), QString::fromLatin1(typed));
            Tap(f.btnDone);
            EXPECT_EQ(DialogTexts().mid(before),
                      QStringList{QStringLiteral("%1: \"%2\" is not a number; decimals are written with a point (%3)")
                                      .arg(QString::fromLatin1(field.caption), QString::fromLatin1(typed),
                                           QString::fromLatin1(written))});
            EXPECT_EQ(closes, 0);
        }
        TypeInto(field.edit, QStringLiteral("17.5"));
    }
    Tap(f.btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(result.doChange);
    EXPECT_EQ(result.operatingHoursPerYear, 17.5);
    EXPECT_EQ(result.operatingHoursPerYearInPeak, 17.5);
    EXPECT_TRUE(Settle());
}

}  // namespace
