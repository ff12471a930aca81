// Value-list mappings rebuilt from the stored library, and the temporary value-list
// overrides that scripts install.

#include "model/ClassMappings.h"
#include "tests/model/support/ClassMappingFixture.h"

#include <QSet>

namespace {

using ValueListMappingTest = ClassMappingLibraryTest;

// Six rows are saved and read back after one rebuild, so a row that cannot be mapped must not stop
// the others. The column is found without regard to case and reported in the property's own
// spelling: "floatvalue" gives FloatValue. A known data type keeps the spelling of its row, so
// "Double" and "INT32" come back unchanged.
TEST_F(ValueListMappingTest, RowsMapAValueListToAValueColumnWithItsDataType) {
    // For a row with mapped false the two expected texts stay empty, because the loop moves on
    // before it would compare them.
    struct Case {
        QString name, column, dataType;
        bool mapped;
        QString expectedColumn, expectedDataType;
    };
    const Case cases[] = {
        {QStringLiteral("Types"), QStringLiteral("StringValue"), QStringLiteral("string"), true,
         QStringLiteral("StringValue"), QStringLiteral("string")},
        {QStringLiteral("Sizes"), QStringLiteral("floatvalue"), QStringLiteral("Double"), true,
         QStringLiteral("FloatValue"), QStringLiteral("Double")},
        {QStringLiteral("Counts"), QStringLiteral("IntegerValue"), QStringLiteral("INT32"), true,
         QStringLiteral("IntegerValue"), QStringLiteral("INT32")},
        // Empty or unknown data types: the column's qualified type name.
        {QStringLiteral("NoType"), QStringLiteral("FloatValue"), QString(), true, QStringLiteral("FloatValue"),
         QStringLiteral("System.Nullable<System.Double>")},
        {QStringLiteral("Odd"), QStringLiteral("StringValue"), QStringLiteral("boolean"), true,
         QStringLiteral("StringValue"), QStringLiteral("System.string")},
        {QStringLiteral("NoColumn"), QStringLiteral("Missing"), QStringLiteral("string"), false, QString(), QString()},
    };
    // The rows must be stored before Rebuild, which fills the process-wide table from what the
    // library holds at that moment.
    for (const Case& c : cases) SaveValueListMapping(c.name, c.column, c.dataType);
    Rebuild();
    for (const Case& c : cases) {
        const auto mapping = ValueListClassMappings().GetMapping(c.name);
        ASSERT_EQ(mapping != nullptr, c.mapped) << c.name.toStdString();
        EXPECT_EQ(ValueListClassMappings().GetHasMapping(c.name), c.mapped) << c.name.toStdString();
        // NoColumn ends here: its null mapping was expected, and the checks below dereference the
        // pointer.
        if (!mapping) continue;
        EXPECT_EQ(mapping->ClassIdentifier(), c.name);
        EXPECT_EQ(mapping->RTTIProperty()->Name(), c.expectedColumn);
        EXPECT_EQ(mapping->DataType(), c.expectedDataType) << c.name.toStdString();
    }
    // Six rows saved less NoColumn leaves 5. The count also catches an entry made under a name
    // that the loop never asks for.
    EXPECT_EQ(ValueListClassMappings().GetMappings().size(), 5);
}

// Two rows share the name LampTypes and the one saved first wins. The row Later comes after the
// duplicate, so finding it proves that skipping a row does not end the load.
TEST_F(ValueListMappingTest, NamesAreExactAndADuplicateIsLoggedAndSkipped) {
    SaveValueListMapping(QStringLiteral("LampTypes"), QStringLiteral("StringValue"), QStringLiteral("string"));
    SaveValueListMapping(QStringLiteral("LampTypes"), QStringLiteral("FloatValue"), QStringLiteral("double"));
    SaveValueListMapping(QStringLiteral("Later"), QStringLiteral("FloatValue"), QStringLiteral("double"));
    Rebuild();
    EXPECT_TRUE(ValueListClassMappings().GetHasMapping(QStringLiteral("LampTypes")));
    EXPECT_FALSE(ValueListClassMappings().GetHasMapping(QStringLiteral("lamptypes")));
    EXPECT_FALSE(ValueListClassMappings().GetHasMapping(QString()));
    EXPECT_EQ(ValueListClassMappings().GetMapping(QStringLiteral("lamptypes")), nullptr);
    // StringValue comes from the first row; FloatValue here would mean that the second had
    // replaced it.
    EXPECT_EQ(ValueListClassMappings().GetMapping(QStringLiteral("LampTypes"))->RTTIProperty()->Name(),
              QStringLiteral("StringValue"));
    EXPECT_TRUE(ValueListClassMappings().GetHasMapping(QStringLiteral("Later")));
    // SetUp clears the log after its own rebuild, so the single line counted here comes from the
    // Rebuild of this test.
    EXPECT_EQ(LogLinesWith(QStringLiteral("Duplicate value list LampTypes in the value list mappings skipped")).size(),
              1);
}

// A mapping also serves as an accessor: it takes a value-list entry and reads or writes the column
// its row names. The entry lives on the stack and is not saved, so only the object in memory is
// involved.
TEST_F(ValueListMappingTest, TheMappedColumnIsReadAndWrittenTyped) {
    SaveValueListMapping(QStringLiteral("Sizes"), QStringLiteral("FloatValue"), QStringLiteral("double"));
    Rebuild();
    const auto mapping = ValueListClassMappings().GetMapping(QStringLiteral("Sizes"));
    TIBF_ValueList entry;
    entry.SetFloatValue(2.5);
    EXPECT_EQ(mapping->GetValue(&entry).AsDouble(), 2.5);
    mapping->SetValue(&entry, meta::TValue(4.0));
    EXPECT_EQ(entry.FloatValue(), rtl::Nullable<double>(4.0));
    // A null value must empty the nullable column. Storing 0 instead would fail the IsNull check
    // below.
    mapping->SetValue(&entry, meta::TValue::Null());
    EXPECT_TRUE(entry.FloatValue().IsNull());
}

// ---- temporary overrides -----------------------------------------------------------------

class TemporaryValueListOverridesTest : public ::testing::Test {
protected:
    // The store is shared by the whole process, so overrides left behind would show up in later
    // tests. TearDown runs even when an assertion has ended the test early.
    void TearDown() override { TemporaryValueListOverrides().Clear(); }
};

// Adding a name again replaces its whole list: T8 and T12 followed by LED leaves LED alone, not
// three entries.
TEST_F(TemporaryValueListOverridesTest, AnOverrideIsStoredByExactNameAndReplacedAsAWhole) {
    TTemporaryValueListOverrides& store = TemporaryValueListOverrides();
    store.AddOverride(QStringLiteral("LampTypes"), {QStringLiteral("T8"), QStringLiteral("T12")});
    store.AddOverride(QStringLiteral("LampTypes"), {QStringLiteral("LED")});
    store.AddOverride(QStringLiteral("Empty"), {});
    EXPECT_EQ(store.GetOverride(QStringLiteral("LampTypes")), QStringList{QStringLiteral("LED")});
    // GetOverride returns an optional, and an empty optional does not equal an empty list. The
    // comparison therefore separates an override that holds nothing from a name that has no
    // override.
    EXPECT_EQ(store.GetOverride(QStringLiteral("Empty")), QStringList());  // an override without entries
    EXPECT_FALSE(store.GetOverride(QStringLiteral("lamptypes")).has_value());
    EXPECT_FALSE(store.GetOverride(QStringLiteral("Unknown")).has_value());
    const QStringList names = store.GetValueListNames();
    // Compared as sets, which leaves the order of the names open.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{QStringLiteral("LampTypes"), QStringLiteral("Empty")}));

    store.Clear();
    EXPECT_TRUE(store.GetValueListNames().isEmpty());
    EXPECT_FALSE(store.GetOverride(QStringLiteral("LampTypes")).has_value());
}

// The store must keep a list of its own. Appending to the caller's list after AddOverride, or
// clearing the list that GetOverride returned, would change the final result if either shared its
// contents with the store.
TEST_F(TemporaryValueListOverridesTest, TheReturnedListAndTheAddedOneAreCopies) {
    TTemporaryValueListOverrides& store = TemporaryValueListOverrides();
    QStringList items{QStringLiteral("a"), QStringLiteral("b")};
    store.AddOverride(QStringLiteral("L"), items);
    items.append(QStringLiteral("c"));
    std::optional<QStringList> got = store.GetOverride(QStringLiteral("L"));
    ASSERT_TRUE(got.has_value());
    got->clear();
    EXPECT_EQ(store.GetOverride(QStringLiteral("L")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

}  // namespace
