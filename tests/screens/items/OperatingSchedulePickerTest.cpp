// The operating-schedule drop-down and hours field kept in step.

#include "screens/items/OperatingSchedulePicker.h"

#include "model/FileInfo.h"
#include "model/ModelRegistration.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class OperatingSchedulePickerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelTypes(); }
    const TIBF_OperatingSchedule* Add(const QString& name, rtl::Nullable<double> hours) {
        auto s = std::make_unique<TIBF_OperatingSchedule>();
        s->SetName(name);
        s->SetHoursPerYear(hours);
        owned.push_back(std::move(s));
        list.push_back(owned.back().get());
        return owned.back().get();
    }
    std::vector<std::unique_ptr<TIBF_OperatingSchedule>> owned;
    TOperatingScheduleList list;
    ui::ComboBox cb;
    ui::Edit edit;
};

TEST_F(OperatingSchedulePickerTest, FillingSelectsTheScheduleOfTheValue) {
    Add(QStringLiteral("Office"), 4368.0);
    Add(QStringLiteral("Around the clock"), 8736.0);
    TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(cb, &edit, list, 8736.0, true);
    EXPECT_EQ(cb.Items().ToStringList(), (QStringList{"Manual Entry", "Office", "Around the clock"}));
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("Around the clock"));
    EXPECT_EQ(edit.GetText(), QStringLiteral("8736"));

    TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(cb, &edit, list, 5000.0, true);
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("Manual Entry"));
    EXPECT_EQ(edit.GetText(), QStringLiteral("5000"));
    TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(cb, &edit, list, 5000.0, false);
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("Office"));
    EXPECT_EQ(edit.GetText(), QStringLiteral("5000"));
    TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(cb, &edit, list, {}, true);
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("Manual Entry"));
    EXPECT_EQ(edit.GetText(), QString());
}

TEST_F(OperatingSchedulePickerTest, TypedHoursSelectAndPickedSchedulesFill) {
    Add(QStringLiteral("First"), 3000.0);
    Add(QStringLiteral("Second"), 3000.0);
    Add(QStringLiteral("No hours"), {});
    TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(cb, &edit, list, {}, true);
    edit.SetText(QStringLiteral("3000"));
    TOperatingScheduleUXHelper::OperatingScheduleValueEditorChange(list, cb, edit);
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("First"));  // equal hours: the first
    edit.SetText(QStringLiteral("abc"));
    TOperatingScheduleUXHelper::OperatingScheduleValueEditorChange(list, cb, edit);
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("First"));  // no number: unchanged
    edit.SetText(QStringLiteral("1234"));
    TOperatingScheduleUXHelper::OperatingScheduleValueEditorChange(list, cb, edit);
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("Manual Entry"));

    cb.SetItemIndex(2);
    TOperatingScheduleUXHelper::OperatingScheduleComboboxChange(list, cb, edit);
    EXPECT_EQ(edit.GetText(), QStringLiteral("3000"));
    edit.SetText(QStringLiteral("77"));
    for (int index : {0, 3}) {  // the manual entry and a schedule without hours
        cb.SetItemIndex(index);
        TOperatingScheduleUXHelper::OperatingScheduleComboboxChange(list, cb, edit);
        EXPECT_EQ(edit.GetText(), QStringLiteral("77"));
    }
    EXPECT_EQ(TOperatingScheduleUXHelper::GetNameFromHoursPerYear(list, 3000), QStringLiteral("First"));
}

TEST_F(OperatingSchedulePickerTest, WhyTypedHoursAreRefused) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Hours per Year must not be empty"},
        {"x1", "Hours per Year is not a valid floating point number"},
        {"0.5", "Hours per Year must be greater than or equal 1."},
        {"1", ""},
        {"8760", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TOperatingScheduleUXHelper::NotAValidValueText(QString::fromLatin1(c.text)), QString::fromLatin1(c.message));
    }
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope scope(dialogs);
    TOperatingScheduleUXHelper::ShowNotAValidValueMessage(QStringLiteral("0.5"));
    TOperatingScheduleUXHelper::ShowNotAValidValueMessage(QStringLiteral("1"));
    EXPECT_EQ(dialogs.Texts(), QStringList{"Hours per Year must be greater than or equal 1."});
}

}  // namespace
