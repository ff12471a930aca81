// The operating-schedule drop-down and hours field kept in step; the schedules as
// name=value text and back.

#include "screens/items/OperatingSchedulePicker.h"

#include "model/FileInfo.h"
#include "model/ModelRegistration.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

// Checks how a schedule drop-down and its hours field follow each other, and how schedules are
// written as text and read back. The fixture holds the list and both controls, which the helper's
// static functions are handed on each call. Where the two controls are tested, the drop-down is
// filled first; the test then changes one control and calls the matching change function itself.
// The codec tests compare the text before and after a refused change, since a failure must leave
// the schedules as they were.
class OperatingSchedulePickerTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first test of the suite, so the model types are registered before
    // Add makes a schedule.
    static void SetUpTestSuite() { RegisterModelTypes(); }
    // The object is owned by one vector and listed by plain pointer in the other. Growth of the
    // owning vector moves the unique_ptr and not the schedule, so pointers handed out earlier stay
    // valid. The order of the Add calls is the order of the drop-down, and it decides between
    // schedules with equal hours.
    const TIBF_OperatingSchedule* Add(const QString& name, rtl::Nullable<double> hours) {
        auto s = std::make_unique<TIBF_OperatingSchedule>();
        s->SetName(name);
        s->SetHoursPerYear(hours);
        owned.push_back(std::move(s));
        list.push_back(owned.back().get());
        return owned.back().get();
    }
    // Declared before list and so destroyed after it: the plain pointers in list do not outlive
    // their schedules.
    std::vector<std::unique_ptr<TIBF_OperatingSchedule>> owned;
    TOperatingScheduleList list;
    ui::ComboBox cb;
    ui::Edit edit;
};

TEST_F(OperatingSchedulePickerTest, FillingSelectsTheScheduleOfTheValue) {
    Add(QStringLiteral("Office"), 4368.0);
    Add(QStringLiteral("Around the clock"), 8736.0);
    // With the last argument true, "Manual Entry" takes index 0 and the schedule at list position
    // i sits at index i + 1.
    TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(cb, &edit, list, 8736.0, true);
    EXPECT_EQ(cb.Items().ToStringList(), (QStringList{"Manual Entry", "Office", "Around the clock"}));
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("Around the clock"));
    EXPECT_EQ(edit.GetText(), QStringLiteral("8736"));

    // No schedule has 5000 hours, so the selection falls back to the manual entry and the field
    // keeps the value.
    TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(cb, &edit, list, 5000.0, true);
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("Manual Entry"));
    EXPECT_EQ(edit.GetText(), QStringLiteral("5000"));
    // Without a manual entry the first schedule has to stand in. The field still shows 5000 and
    // not the 4368 of Office: filling shows the given value, not the hours of the selected
    // schedule.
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
    // A readable number that no schedule has does move the selection, unlike the unreadable text
    // before it.
    edit.SetText(QStringLiteral("1234"));
    TOperatingScheduleUXHelper::OperatingScheduleValueEditorChange(list, cb, edit);
    EXPECT_EQ(cb.SelectedText(), QStringLiteral("Manual Entry"));

    // Index 2 is "Second", after the manual entry and "First". Its 3000 hours replace the 1234
    // typed before.
    cb.SetItemIndex(2);
    TOperatingScheduleUXHelper::OperatingScheduleComboboxChange(list, cb, edit);
    EXPECT_EQ(edit.GetText(), QStringLiteral("3000"));
    // 77 belongs to no schedule, so it shows whether a pick has overwritten the field. Neither
    // pick below has hours to offer, and the typed value stays.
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
    // An empty message means the value is accepted. The lower limit is inclusive: 0.5 is refused,
    // 1 passes. 8760 is 365 x 24, the hours of a full year.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TOperatingScheduleUXHelper::NotAValidValueText(QString::fromLatin1(c.text)), QString::fromLatin1(c.message));
    }
    // Within the scope the dialogs go to the recorder. The valid "1" must open none, so a single
    // text is expected after two calls.
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope scope(dialogs);
    TOperatingScheduleUXHelper::ShowNotAValidValueMessage(QStringLiteral("0.5"));
    TOperatingScheduleUXHelper::ShowNotAValidValueMessage(QStringLiteral("1"));
    EXPECT_EQ(dialogs.Texts(), QStringList{"Hours per Year must be greater than or equal 1."});
}

// ---- the schedules as text --------------------------------------------------------------

TEST(OperatingScheduleCodec, ASchedulesListGoesToTextAndBack) {
    TOperatingSchedulesEncodeDecode schedules;
    EXPECT_EQ(schedules.AddOperatingSchedule(QStringLiteral("Office"), 4368), 0);
    EXPECT_EQ(schedules.AddOperatingSchedule(QStringLiteral("Around the clock"), 8736), 1);
    // The name holds an equals sign on purpose: a line is split at its first one, so "Name.2=Shop
    // = late" gives the key Name.2 and the value "Shop = late".
    EXPECT_EQ(schedules.AddOperatingSchedule(QStringLiteral("Shop = late"), 3120.5), 2);
    const QString text = schedules.ToString();
    EXPECT_EQ(text, QStringLiteral("Name.0=Office\nHoursPerYear.0=4368\nName.1=Around the clock\nHoursPerYear.1=8736\n"
                                   "Name.2=Shop = late\nHoursPerYear.2=3120.5\n"));

    TOperatingSchedulesEncodeDecode decoded;
    decoded.FromString(text);
    ASSERT_EQ(decoded.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(decoded.GetName(i), schedules.GetName(i));
        EXPECT_EQ(decoded.GetHoursPerYear(i), schedules.GetHoursPerYear(i));
    }
    EXPECT_EQ(decoded.ToString(), text);
    QString name;
    EXPECT_TRUE(decoded.TryGetNameForHoursPerYear(8736, name));
    EXPECT_EQ(name, QStringLiteral("Around the clock"));
    double hours = 0;
    EXPECT_TRUE(decoded.TryGetHoursPerYearForName(QStringLiteral("Shop = late"), hours));
    EXPECT_EQ(hours, 3120.5);
    EXPECT_FALSE(decoded.TryGetHoursPerYearForName(QStringLiteral("office"), hours));  // letter case counts
    EXPECT_FALSE(decoded.TryGetNameForHoursPerYear(1, name));
    EXPECT_TRUE(decoded.NameExists(QStringLiteral("Office")));

    // One schedule of the list, as text of its own and back.
    const std::unique_ptr<TOperatingScheduleEncodeDecode> one = decoded.GetOperatingSchedule(2);
    // A schedule on its own is written without an index: Name= and not Name.2=.
    EXPECT_EQ(one->ToString(), QStringLiteral("Name=Shop = late\nHoursPerYear=3120.5\n"));
    TOperatingScheduleEncodeDecode copy;
    copy.FromString(one->ToString());
    EXPECT_EQ(copy.Name(), QStringLiteral("Shop = late"));
    EXPECT_EQ(copy.HoursPerYear(), 3120.5);

    // Removing one moves the later ones up; the text follows.
    decoded.RemoveOperatingSchedule(0);
    // The indexes in the text are positions in the list, so "Around the clock" goes from 1 to 0
    // and "Shop = late" from 2 to 1.
    EXPECT_EQ(decoded.ToString(), QStringLiteral("Name.0=Around the clock\nHoursPerYear.0=8736\n"
                                                 "Name.1=Shop = late\nHoursPerYear.1=3120.5\n"));
    decoded.SetName(1, QStringLiteral("Shop"));
    decoded.SetHoursPerYear(1, 2000);
    EXPECT_EQ(decoded.GetName(1), QStringLiteral("Shop"));
    EXPECT_EQ(decoded.GetHoursPerYear(1), 2000.0);
    decoded.Clear();
    EXPECT_EQ(decoded.Count(), 0);
    EXPECT_EQ(decoded.ToString(), QString());
}

TEST(OperatingScheduleCodec, TextsThatAreReadOrRefused) {
    const QString before = QStringLiteral("Name.0=Office\nHoursPerYear.0=4368\n");
    // Keys are matched without regard to letter case and lines may come in any order, but an index
    // has one spelling (00 is refused) and the indexes must run from 0 without a gap. Hours take a
    // decimal point or an exponent (1E3), not a comma. Line numbers in the messages count from 1.
    const struct {
        const char* text;
        const char* error;  // empty: read
        // Compared just for texts that are read; in the rows with an error the 0 is not looked at.
        int count;
    } cases[] = {
        {"", "", 0},
        {"\r\n\n", "", 0},
        {"Name.0=A\r\nHoursPerYear.0=10\r\nname.1=B\rhoursperyear.1=1E3", "", 2},  // CR LF, CR, letter case
        {"HoursPerYear.0=1\nName.0=A", "", 1},  // any order
        {"Name.0=Office\nnonsense", "Line 2 (\"nonsense\") is not a name=value pair", 0},
        {"=5", "Line 1 (\"=5\") has no name", 0},
        {"Name.0=A\nHoursPerYear.0=ten",
         "Line 2 (\"HoursPerYear.0=ten\"): Hours per Year is not a valid floating point number", 0},
        {"Name.0=A\nHoursPerYear.0=1,5",
         "Line 2 (\"HoursPerYear.0=1,5\"): Hours per Year is not a valid floating point number", 0},
        {"Name.0=A\nHoursPerYear.0=1\nName.0=B", "Line 3 (\"Name.0=B\") gives the name Name.0 again", 0},
        {"Name.0=A\nHoursPerYear.0=1\nColour.0=red",
         "Line 3 (\"Colour.0=red\"): not a Name.<index> or HoursPerYear.<index> pair", 0},
        {"Name.00=A\nHoursPerYear.0=1", "Line 1 (\"Name.00=A\"): not a Name.<index> or HoursPerYear.<index> pair", 0},
        {"Name.1=B\nHoursPerYear.1=1", "The operating schedule 0 has no Name.0", 0},
        {"Name.0=A", "The operating schedule 0 has no HoursPerYear.0", 0},
        {"Name.0=\nHoursPerYear.0=1", "Line 1 (\"Name.0=\"): an operating schedule needs a name", 0},
        {"Name.0=A\nHoursPerYear.0=1\nName.1=A\nHoursPerYear.1=2",
         "Line 3 (\"Name.1=A\"): an operating schedule named A exists already", 0},
        {"Name.999999=A", "Line 1 (\"Name.999999=A\"): the index 999999 is past the list", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TOperatingSchedulesEncodeDecode schedules;
        // Starting from a filled list shows both outcomes: a text that is read replaces the old
        // schedules, so the empty text leaves 0 and not 1, and a refused text leaves Office in
        // place.
        schedules.FromString(before);
        QString error;
        try {
            schedules.FromString(QString::fromLatin1(c.text));
        } catch (const rtl::EConvertError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        if (error.isEmpty()) {
            EXPECT_EQ(schedules.Count(), c.count);
        } else {
            EXPECT_EQ(schedules.ToString(), before);  // nothing changed
        }
    }

    // One schedule: its two names only, the hours a number.
    TOperatingScheduleEncodeDecode one(QStringLiteral("Office"), 4368);
    // In the first two texts Name=A is good and the line after it is not. Office must still be
    // there afterwards, so no value may be taken over before the whole text has been accepted.
    for (const char* text : {"Name=A\nHoursPerYear=x", "Name=A\nColour=red", "Name"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(one.FromString(QString::fromLatin1(text)), rtl::EConvertError);
        EXPECT_EQ(one.ToString(), QStringLiteral("Name=Office\nHoursPerYear=4368\n"));
    }
    // An empty text is not an error here: it resets the schedule to no name and 0 hours.
    one.FromString(QString());
    EXPECT_EQ(one.Name(), QString());
    EXPECT_EQ(one.HoursPerYear(), 0.0);
}

TEST(OperatingScheduleCodec, ChangesThatWouldSpoilTheTextAreRefused) {
    TOperatingSchedulesEncodeDecode schedules;
    schedules.AddOperatingSchedule(QStringLiteral("Office"), 4368);
    const QString before = schedules.ToString();
    // The refused values are those the text could not carry back: a second Office or an empty name
    // would be rejected on reading, a line break would split the name's line, and NaN or infinity
    // is no ordinary number of hours.
    EXPECT_THROW(schedules.AddOperatingSchedule(QStringLiteral("Office"), 1), rtl::EArgumentException);
    EXPECT_THROW(schedules.AddOperatingSchedule(QString(), 1), rtl::EArgumentException);
    EXPECT_THROW(schedules.AddOperatingSchedule(QStringLiteral("Two\nlines"), 1), rtl::EArgumentException);
    EXPECT_THROW(schedules.AddOperatingSchedule(QStringLiteral("Never"), std::nan("")), rtl::EArgumentException);
    EXPECT_THROW(schedules.SetHoursPerYear(0, HUGE_VAL), rtl::EArgumentException);
    EXPECT_EQ(schedules.ToString(), before);
    // The list has one schedule, so 0 is the one valid index and these are its nearest neighbours
    // on either side.
    for (int index : {-1, 1}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(schedules.GetName(index), rtl::EListError);
        EXPECT_THROW(schedules.RemoveOperatingSchedule(index), rtl::EListError);
    }
    TOperatingScheduleEncodeDecode one;
    // A lone CR ends a line on reading, just as LF does, so it is barred from names as well.
    EXPECT_THROW(one.SetName(QStringLiteral("a\rb")), rtl::EArgumentException);
}

}  // namespace
