// Screen steering driven by item scripts: visibilities and colours recorded in the
// item's dynamic visibilities (handed back to the item after the run), value-list
// overrides, and the bulk rules.

#include "model/ClassMappings.h"
#include "model/DynamicVisibility.h"
#include "model/programlibrary/ValueLists.h"
#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

// Runs scripts on an item and checks what they leave behind: visibilities and colours kept by the
// item, value-list overrides kept in a shared store, and messages written into a property. SetUp
// defines a class Shade, whose Color property has a value list, and puts one such item in the
// kitchen. RunItem runs a script for an item, and Recorded then reads back what the item keeps.
// Since a later run starts from that state, tests with several runs reset it in between.
class DataAccessorScreens : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        SaveValueListMapping(L("Colors"), L("StringValue"), L("string"));
        SaveModule(L("Decor"), {{L("Shade"),
                                 L("IBF_AreaItem"),
                                 {{L("Color"), L("S100_1"), L("string"), L("Colors")},
                                  {L("Size"), L("F1"), L("double")},
                                  {L("Note"), L("S100_2"), L("string")}}}});
        // The class has to be known before an item of it is made, so this stands after the saves
        // and before AddItem.
        Rebuild();
        shade = AddItem(kitchen, L("Shade"));
        // Lines logged while setting up would otherwise be counted by the tests.
        log.Clear();
    }
    void TearDown() override {
        // The overrides are held outside the fixture, so those set by one test would still be
        // there for the next.
        TemporaryValueListOverrides().Clear();
        ScriptFixture::TearDown();
    }
    // The visibility recorded for the name, and its colour, as the item keeps them.
    static QString Recorded(const TBOBaseObject* item, const QString& name) {
        // The caller owns the returned object, so it is held in a unique_ptr. It may be null when
        // the item keeps nothing.
        const std::unique_ptr<JSONDynamicVisibilities> vis(item->GetDynamicVisibilities());
        // A dash stands for no entry, which differs from an entry that is shown without a colour
        // ("shown 0").
        if (!vis || !vis->HasItem(name)) return L("-");
        return (vis->IsVisible(name) ? L("shown ") : L("hidden ")) + QString::number(vis->GetBackgroundColor(name));
    }

    // Made anew for each test. Color is held in S100_1, Size in F1 and Note in S100_2, which the
    // tests set directly to prepare a rule.
    TIBF_AreaItem* shade = nullptr;
};

TEST_F(DataAccessorScreens, VisibilitiesAndColours) {
    // WATTS finds the entry made for Watts and gives False. Label has no entry and counts as
    // visible. Nope is not a property, so its colour is refused.
    EXPECT_EQ(RunItem(lamp, ItemScript("TAVO.SetVisibility('Watts', False);\n"
                                       "TAVO.SetVisibility('Group.Lighting', False);\n"
                                       "TAVO.SetVisibility('Nope', False);\n"
                                       "Result := Join([TAVO.GetVisibility('WATTS'), TAVO.GetVisibility('Label'),\n"
                                       "  TAVO.SetBackgroundColor('Watts', KelvaneDangerRed),\n"
                                       "  TAVO.SetBackgroundColor('Nope', 1)]);")),
              L("False,True,True,False"));
    // The colour is kept unsigned but logged signed: 4294967296 - 3407872 = 4291559424, the same
    // 32 bits as the -3407872 in the log line below.
    EXPECT_EQ(Recorded(lamp, L("watts")), L("hidden 4291559424"));
    EXPECT_EQ(Recorded(lamp, L("group.lighting")), L("hidden 0"));
    EXPECT_EQ(Recorded(lamp, L("nope")), L("-"));
    // A group name is accepted without a check that the group exists, hence the note in its line.
    // Nope has no success line.
    EXPECT_EQ(Lines(L("TAVO.Set")),
              (QStringList{L("TAVO.SetVisibility('Watts', 0) => success."),
                           L("TAVO.SetVisibility('Group.Lighting', 0) => success. Note that group must exist."),
                           L("TAVO.SetBackgroundColor('Watts', -3407872) => success.")}));
    EXPECT_EQ(Lines(L("property not found")),
              (QStringList{L("Scripter error => Data.SetVisibility(), property not found \"Nope\""),
                           L("Scripter error => Data.SetBackgroundColor(), property not found \"Nope\"")}));
    // The names of the available properties are logged in quotes, one to a line. Two calls failed
    // on Nope, but the list is written once.
    const QStringList listed = Lines(L("\""));
    EXPECT_TRUE(listed.contains(L("\"Watts\"")));
    EXPECT_TRUE(listed.contains(L("\"Internal.ClassIdentifier\"")));
    EXPECT_EQ(Lines(L("List of registered available properties:")).size(), 1);

    // A later run starts from what the item keeps.
    EXPECT_EQ(RunItem(lamp, ItemScript("Result := Join([TAVO.GetVisibility('Watts'), TAVO.GetVisibility('group.lighting')]);")),
              L("False,False"));

    // Outside an item run: nothing to record.
    log.Clear();
    // A file script has no item, so hiding Watts records nothing and reading it back gives the
    // default True. The colour and the override are refused.
    EXPECT_EQ(RunFileText(FileScript("TAVO.SetVisibility('Watts', False);\n"
                                     "Result := Join([TAVO.GetVisibility('Watts'), TAVO.SetBackgroundColor('Watts', 1),\n"
                                     "  TAVO.OverrideValueListItems('Color', ['a'])]);")),
              L("True,False,False"));
    EXPECT_EQ(Lines(L("property not found")).size(), 2);
    EXPECT_EQ(Lines(L("OverrideValueListItems")),
              QStringList{L("TDataAccessor.OverrideValueListItems: classmapping for  is invalid")});
}

TEST_F(DataAccessorScreens, ValueListOverrides) {
    TModifiedProperties modified;
    // Only the first call can work: the others name an unknown property, pass a text instead of an
    // array, and name a property without a value list.
    EXPECT_EQ(RunItem(shade, ItemScript("Result := Join([TAVO.OverrideValueListItems('color', ['Red', 'Green', 3]),\n"
                                        "  TAVO.OverrideValueListItems('Nope', ['x']),\n"
                                        "  TAVO.OverrideValueListItems('Color', 'Red'),\n"
                                        "  TAVO.OverrideValueListItems('Note', ['x'])]);"),
                      nullptr, &modified),
              L("True,False,False,False"));
    // The override is stored under the name of the value list, Colors, and not under that of the
    // property. The number 3 becomes a text like the other items.
    EXPECT_EQ(TemporaryValueListOverrides().GetOverride(L("Colors")), (QStringList{L("Red"), L("Green"), L("3")}));
    ASSERT_EQ(modified.size(), 1u);
    // Only the successful call reports a modified property, and it does so by the field name
    // S100_1, not by Color.
    EXPECT_EQ(modified[0]->Name(), L("S100_1"));
    EXPECT_EQ(Lines(L("TDataAccessor.OverrideValueListItems")),
              (QStringList{L("TDataAccessor.OverrideValueListItems: no accessor for property Nope in Classmapping Shade"),
                           L("TDataAccessor.OverrideValueListItems: items is not an array"),
                           L("TDataAccessor.OverrideValueListItems: property Note has no value list")}));
}

// valInRange 10..20 with both colours left alone: shown at 10, 15 and 20, hidden at 9
// and 21. A row of seven elements is ignored; valAlways needs no variable.
TEST_F(DataAccessorScreens, BulkValidation) {
    const struct {
        double size;
        const char* size_;
        bool shown;
    } cases[] = {{10, "10", true}, {15, "15", true}, {20, "20", true}, {9, "9", false}, {21, "21", false}};
    for (const auto& c : cases) {
        shade->SetF1(c.size);
        // Entries from the previous size would still be on the item, and a row that did nothing
        // could then pass unnoticed.
        shade->SetDynamicVisibility(QString());
        // A row holds the property, the rule, two operands, the colours for a true and a false
        // outcome, and the visibilities for the same two. A colour of -1 leaves the colour alone,
        // valDontChange the visibility.
        RunItem(shade, ItemScript("TAVO.BulkValidation([\n"
                                  "  ['Size', valInRange, 10, 20, -1, -1, valTrue, valFalse],\n"
                                  "  ['Color', valEquals, 'x', 0, -1, -1, valTrue, valFalse, 0],\n"
                                  "  ['Note', valAlways, 0, 0, KelvaneLightGreen, -1, valDontChange, valFalse],\n"
                                  "  ['Color', 99, 0, 0, 1, 1, valFalse, valFalse],\n"
                                  "  'not a row']);"));
        EXPECT_EQ(Recorded(shade, L("size")), c.shown ? L("shown 0") : L("hidden 0")) << c.size_;
        // Both rows for Color do nothing: one has nine elements, the other the unknown rule 99.
        // The text that is not a row does not stop the run either.
        EXPECT_EQ(Recorded(shade, L("color")), L("-")) << c.size_;
        // The row sets only a colour, and the entry this creates counts as shown.
        EXPECT_EQ(Recorded(shade, L("note")), L("shown 4292276181")) << c.size_;
    }
    // Null and empty tests; a missing variable reads as null after its error line.
    shade->SetS100_1(QString());
    shade->SetDynamicVisibility(QString());
    log.Clear();
    // Size still holds 21 from the last pass of the loop and Color has just been emptied, so both
    // rules are true, and both rows hide on true.
    RunItem(shade, ItemScript("TAVO.BulkValidation([\n"
                              "  ['Color', valIsNullOrEmpty, 0, 0, -1, -1, valFalse, valTrue],\n"
                              "  ['Nope', valIsNullOrEmpty, 0, 0, 7, 8, valTrue, valTrue],\n"
                              "  ['Size', valIsNotNullOrEmpty, 0, 0, -1, -1, valFalse, valTrue]]);"));
    EXPECT_EQ(Recorded(shade, L("color")), L("hidden 0"));
    EXPECT_EQ(Recorded(shade, L("size")), L("hidden 0"));
    EXPECT_EQ(Lines(L("TAVO.GetProperty()")),
              QStringList{L("Scripter error => TAVO.GetProperty(), property not found \"Nope\"")});
}

TEST_F(DataAccessorScreens, BulkTavoMessage) {
    shade->SetF1(15.0);
    // With a size of 15 both valGreater rules are true. Without a sixth element the first row wins
    // (big); with 1 and 0 there, the row with 0 wins (medium). In the last case 15 is not less
    // than 10 and the other row has seven elements, so no message is written.
    const struct {
        const char* rules;
        const char* message;
    } cases[] = {
        {"[['Size', valGreater, 10, 0, 'big'], ['Size', valGreater, 5, 0, 'medium']]", "big"},
        {"[['Size', valGreater, 10, 0, 'big', 1], ['Size', valGreater, 5, 0, 'medium', 0]]", "medium"},
        {"[['Size', valLess, 10, 0, 'small'], ['Size', valGreater, 5, 0, 'medium', 0, 9]]", "unchanged"},
    };
    for (const auto& c : cases) {
        // The marker shows whether a message was written at all, and removes the one from the
        // previous case.
        shade->SetS100_2(L("unchanged"));
        // The second argument names the property that receives the message, so the result is read
        // from Note's field S100_2.
        RunItem(shade, L("function Calculate(p);\nbegin\n  TAVO.BulkTavoMessage(%1, 'Note');\nend;\n")
                           .arg(QString::fromLatin1(c.rules)));
        EXPECT_EQ(shade->S100_2(), QString::fromLatin1(c.message)) << c.rules;
    }
}

}  // namespace
