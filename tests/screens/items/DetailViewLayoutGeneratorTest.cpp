// Layout generation: which properties are shown in which order (permissions, class
// mapping), which groups in which order, the editors of each kind with their value
// lists and limits, read-only and invalid lines, the error texts, refresh and tear-down.

#include "model/programlibrary/ValueLists.h"
#include "screens/items/DetailViewLayoutGenerator.h"

#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ComboEdit.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "screens/items/DetailViewEdits.h"
#include "screens/items/Expander.h"
#include "screens/items/OperatingScheduleEditor.h"
#include "tests/screens/items/support/DetailViewFixture.h"

#include <gtest/gtest.h>

namespace detailtest {
namespace {

// Maps an item's columns, generates a layout into a plain parent control and reads the result back
// in two ways: lines and editors through the generator's editor adapter, groups through the
// parent's controls. Validation answers come from FakeRules, which a test can fill before it
// generates. A layout has to be cleared before the next one is generated into the same parent, and
// the tests that generate more than once do so. The failing-step test replaces the whole generator
// and its strategy for each step.
class LayoutGeneratorTest : public DetailViewTest {
protected:
    void SetUp() override {
        DetailViewTest::SetUp();
        parent = std::make_unique<ui::Layout>();
        parent->SetWidth(700);
        // Raw pointers are taken before each move: the rules pass to the strategy and the strategy
        // to the generator. Both pointers are good only while this generator lives, so a test that
        // replaces it must not use them afterwards.
        auto strategyOwned = std::make_unique<TLayoutStrategyOneColumn>();
        strategy = strategyOwned.get();
        auto rulesOwned = std::make_unique<FakeRules>();
        rules = rulesOwned.get();
        strategy->SetRules(std::move(rulesOwned));
        generator = std::make_unique<TLayoutGenerator>(std::move(strategyOwned), true);
    }
    void TearDown() override {
        // Cleared while item, parent and generator all still exist. ClearLayout also resets
        // item->boEditorAdapter, so the item does not keep a pointer to the adapter of a generator
        // that is gone.
        if (generator) generator->ClearLayout(item, parent.get());
        generator.reset();
        parent.reset();
        DetailViewTest::TearDown();
    }
    void Generate() { generator->GenerateLayout(item, parent.get(), false, false); }
    // Gives the message of the EDetailViewError that Generate raised, or an empty string when it
    // raised none. An exception of an unrelated type passes through and fails the test.
    QString GenerateError() {
        try {
            Generate();
        } catch (const EDetailViewError& e) {
            return e.Message();
        }
        return QString();
    }
    // The property names of the lines, top to bottom.
    QStringList Lines() const {
        QStringList names;
        for (const auto& i : generator->GetBOEditorAdapter()->GetItems()) names << i->boProperty->Name();
        return names;
    }
    QStringList Groups() const {
        QStringList names;
        for (ui::Control* c : parent->Controls())
            if (auto* e = dynamic_cast<TKelvaneExpander*>(c)) names << e->GetText();
        return names;
    }
    // Null when no line shows the property. The dynamic_cast checks in the tests give null for
    // that too, so a missing line and a wrong editor class both fail there.
    ui::Control* EditorOf(const QString& name) const {
        TBOEditorAdpaterItem* i = generator->GetBOEditorAdapter()->FindByPropertyName(name);
        return i ? i->editor : nullptr;
    }
    // The editor sits in an editor area and that area in the line, hence two steps up; the frame
    // is the first rectangle among the line's direct children. The editor must not be null.
    static ui::Rectangle* FrameOfLine(ui::Control* editor) {
        for (ui::Control* c : editor->Parent()->Parent()->Controls())
            if (auto* r = dynamic_cast<ui::Rectangle*>(c)) return r;
        return nullptr;
    }
    // Limits the item's class to the named properties. The class identifier is lowered for both
    // the allowed classes and the map key, so the two entries agree; the property names stay as
    // given.
    void AllowOnly(const QStringList& names) {
        permissions.allowAllItems = false;
        permissions.allowedAreaItemClassIdentifiers = QStringList{ClassId.toLower()};
        auto entry = std::make_unique<TAreaItemPermission>();
        entry->className = ClassId.toLower();
        entry->allowAllProperties = false;
        entry->allowedProperties = names;
        permissions.areaItemPermissions[ClassId.toLower()] = std::move(entry);
    }
    static MappingRow Text(const QString& name, const QString& column, const QString& group = QString()) {
        MappingRow row{name, column, QStringLiteral("string")};
        row.displayGroup = group;
        return row;
    }

    std::unique_ptr<ui::Layout> parent;
    TLayoutStrategyOneColumn* strategy = nullptr;
    FakeRules* rules = nullptr;
    std::unique_ptr<TLayoutGenerator> generator;
};

// ---- what is shown, in which order -------------------------------------------------------

TEST_F(LayoutGeneratorTest, PropertiesFollowThePermissionListElseTheMapping) {
    MapFixture({Text("Alpha", "S100_1"), Text("Beta", "S100_2"), Text("Gamma", "S100_3")});
    Generate();
    EXPECT_EQ(Lines(), (QStringList{"Alpha", "Beta", "Gamma"}));

    generator->ClearLayout(item, parent.get());
    // Lower-case names find Alpha and Beta, so the lookup ignores case, and Gamma drops out
    // because it is not listed.
    AllowOnly({"beta", "alpha", "missing"});
    Generate();
    EXPECT_EQ(Lines(), (QStringList{"Beta", "Alpha"}));  // list order; a name without property skipped
}

TEST_F(LayoutGeneratorTest, GroupsGeneralFirstOrAsTheDisplayGroupListNamesThem) {
    const std::vector<MappingRow> rows = {Text("A", "S100_1", "Details"), Text("B", "S100_2"),
                                          Text("C", "S100_3", "Extra"), Text("D", "S100_4", "details")};
    // With an empty list General moves to the front and the others keep the order of their first
    // row: A, C, D give Details, Extra, details. With a list just the named groups appear, in list
    // order, and a name without rows such as Missing adds nothing.
    struct Case {
        const char* displayGroups;
        QStringList groups;
    } cases[] = {
        {"", {"General", "Details", "Extra", "details"}},
        {"Details,General", {"Details", "General"}},  // Extra is not named; "details" differs in case
        {"Missing,Extra", {"Extra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayGroups);
        MapFixture(rows, QString::fromLatin1(c.displayGroups));
        Generate();
        EXPECT_EQ(Groups(), c.groups);
        generator->ClearLayout(item, parent.get());
    }
}

TEST_F(LayoutGeneratorTest, AnObjectWithoutValidMappingShowsNothing) {
    MapFixture({Text("Alpha", "S100_1")});
    // The mapping made above belongs to another class identifier, so the generator finds none and
    // returns without an error or an empty group.
    item->SetClassIdentifier(QStringLiteral("Unmapped"));
    Generate();
    EXPECT_TRUE(Groups().isEmpty());
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(LayoutGeneratorTest, GroupsAreSizedToTheirLinesAndTheParentToTheGroups) {
    MapFullFixture();
    Generate();
    double groupsHeight = 0;
    float lastY = -1;
    for (ui::Control* c : parent->Controls()) {
        EXPECT_GT(c->Position().y, lastY);  // stacked in creation order
        lastY = c->Position().y;
        auto* expander = dynamic_cast<TKelvaneExpander*>(c);
        ASSERT_TRUE(expander);
        double lines = 0;
        for (ui::Control* line : expander->Content()->Controls()) lines += line->Height();
        EXPECT_FLOAT_EQ(expander->Height(), float(lines + TKelvaneExpander::HeaderHeight)) << expander->GetText().toStdString();
        EXPECT_TRUE(expander->IsExpanded());
        groupsHeight += expander->Height() + 20;  // margins 10 and 10
    }
    EXPECT_FLOAT_EQ(parent->Height(), float(groupsHeight));
    // A text line: caption 40 high (the line's 50 less the margins), so (40 + 10) x 1.1.
    EXPECT_FLOAT_EQ(EditorOf("Name")->Parent()->Parent()->Height(), 55.0f);
    EXPECT_EQ(rules->setups, 1);  // the scripts were prepared once
}

// ---- editors ---------------------------------------------------------------------------------

TEST_F(LayoutGeneratorTest, EveryMappedKindGetsItsEditor) {
    MapFullFixture();
    item->SetS100_1(QStringLiteral("LED"));
    item->SetI2(10);
    item->SetF2(1.15);
    // 3000 are the hours of schedule B, which is why the drop-down selects B and the number field
    // shows 3000.
    item->SetOperating_Schedule(3000.0);
    Generate();

    EXPECT_EQ(Groups(), (QStringList{"General", "Details", "Lists"}));
    EXPECT_TRUE(dynamic_cast<TKelvaneEdit*>(EditorOf("Name")));
    EXPECT_TRUE(dynamic_cast<TKelvaneEdit*>(EditorOf("Fixture Note")));
    EXPECT_TRUE(dynamic_cast<TKelvaneEdit*>(EditorOf("Wattage")));
    EXPECT_TRUE(dynamic_cast<TKelvaneEdit*>(EditorOf("Lamp Count")));
    EXPECT_TRUE(dynamic_cast<ui::CheckBox*>(EditorOf("Is LED")));
    EXPECT_TRUE(dynamic_cast<ui::DateEdit*>(EditorOf("Installed")));

    auto* schedule = dynamic_cast<TOperatingScheduleEditor*>(EditorOf("Operating_Schedule"));
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->comboBox->Items().ToStringList(), (QStringList{"Manual Entry", "A", "B"}));
    EXPECT_EQ(schedule->comboBox->SelectedText(), QStringLiteral("B"));
    EXPECT_EQ(schedule->numberEdit->GetText(), QStringLiteral("3000"));

    // Closed lists sorted by text and by number; the entry that is no number left out.
    auto* type = dynamic_cast<ui::ComboBox*>(EditorOf("Lamp Type"));
    ASSERT_TRUE(type);
    EXPECT_EQ(type->Items().ToStringList(), (QStringList{"CFL", "LED", "T8"}));
    EXPECT_EQ(type->SelectedText(), QStringLiteral("LED"));
    auto* lamps = dynamic_cast<ui::ComboBox*>(EditorOf("Lamps per Fixture"));
    ASSERT_TRUE(lamps);
    // Sorted as text the order would be 10, 100, 9.
    EXPECT_EQ(lamps->Items().ToStringList(), (QStringList{"9", "10", "100"}));
    EXPECT_EQ(lamps->SelectedText(), QStringLiteral("10"));
    EXPECT_EQ(LogLinesWith(QStringLiteral("\"abc\" is not a number")).size(), 1);
    // Manual entry allowed: an editable drop-down showing the value.
    auto* ballast = dynamic_cast<ui::ComboEdit*>(EditorOf("Ballast Factor"));
    ASSERT_TRUE(ballast);
    EXPECT_EQ(ballast->Items().ToStringList(), (QStringList{"0.88", "1.15"}));
    EXPECT_EQ(ballast->GetText(), QStringLiteral("1.15"));
}

TEST_F(LayoutGeneratorTest, ValueListVariants) {
    // Manual entry with an empty list leaves nothing to drop down, so a plain text field is built
    // in place of the editable drop-down.
    MappingRow empty{QStringLiteral("Empty Manual"), QStringLiteral("S100_4"), QStringLiteral("string"),
                     QStringLiteral("EmptyList"), true};
    MappingRow closed{QStringLiteral("Closed"), QStringLiteral("S100_1"), QStringLiteral("string"),
                      QStringLiteral("LampTypes")};
    MappingRow boolList{QStringLiteral("Flag"), QStringLiteral("B1"), QStringLiteral("boolean"),
                        QStringLiteral("LampTypes")};
    MapFixture({empty, closed});
    // A closed list does not take a foreign value in: the drop-down stays without selection.
    item->SetS100_1(QStringLiteral("Halogen"));  // not in the list
    Generate();
    EXPECT_TRUE(dynamic_cast<TKelvaneEdit*>(EditorOf("Empty Manual")));  // manual entry, no entries
    auto* combo = dynamic_cast<ui::ComboBox*>(EditorOf("Closed"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->ItemIndex(), -1);

    generator->ClearLayout(item, parent.get());
    // Mapped alone, after the clearing, since its error ends the generation. A boolean has no
    // editor with a value list, and the step puts its own name in front of the text.
    MapFixture({boolList});
    EXPECT_EQ(GenerateError(), QStringLiteral("Error in GenerateControls: Unsupported value list property type: Flag"));
}

TEST_F(LayoutGeneratorTest, TextEditorsTakeTheColumnSizeLessOne) {
    MapFixture({Text("Name", "Name"), Text("Note", "S100_2"), Text("Long", "S8000_1")});
    Generate();
    // One character is kept free: a column of 128 allows 127, one of 100 allows 99 and one of 8000
    // allows 7999.
    EXPECT_EQ(static_cast<ui::Edit*>(EditorOf("Name"))->MaxLength(), 127);
    EXPECT_EQ(static_cast<ui::Edit*>(EditorOf("Note"))->MaxLength(), 99);
    EXPECT_EQ(static_cast<ui::Edit*>(EditorOf("Long"))->MaxLength(), 7999);
}

TEST_F(LayoutGeneratorTest, AnUnknownDataTypeStopsTheGroupWithItsText) {
    MapFixture({Text("Alpha", "S100_1"), MappingRow{QStringLiteral("Watts"), QStringLiteral("F1"), QStringLiteral("float")}});
    EXPECT_EQ(GenerateError(), QStringLiteral("Error in GenerateControls: Unkown property type: Watts"));
    EXPECT_EQ(Groups(), QStringList{"General"});  // what was built stays until cleared
}

// A strategy whose steps fail on request.
class FailingStrategy : public TLayoutStrategyOneColumn {
public:
    ui::Control* GenerateDisplayGroup(const QString& name, const QString& image, ui::Control* parent) override {
        if (failing == 1) throw rtl::Exception(QStringLiteral("no group"));
        return TLayoutStrategyOneColumn::GenerateDisplayGroup(name, image, parent);
    }
    void AdjustGroupSize(ui::Control* group) override {
        if (failing == 2) throw rtl::Exception(QStringLiteral("no size"));
        TLayoutStrategyOneColumn::AdjustGroupSize(group);
    }
    void ReorderGroupContent(ui::Control* group) override {
        if (failing == 3) throw rtl::Exception(QStringLiteral("no order"));
        TLayoutStrategyOneColumn::ReorderGroupContent(group);
    }
    void ExpressionEngineInit() override {
        if (failing == 4) throw rtl::Exception(QStringLiteral("no scripts"));
        TLayoutStrategyOneColumn::ExpressionEngineInit();
    }
    // Number of the step that throws, counted as in the overrides above from 1 to 4; 0 lets every
    // step run.
    int failing = 0;
};

TEST_F(LayoutGeneratorTest, EachStepNamesItselfWhenItFails) {
    MapFixture({Text("Alpha", "S100_1")});
    // Indexed by step - 1. The first three carry the text of the inner exception; the last one
    // drops "no scripts" and names the step alone.
    const char* const messages[] = {
        "Error in addgroup/generate display group: no group",
        "Error in addgroup/adjust groupsize: no size",
        "Error in addgroup/reorder content: no order",
        "Error in after processing",
    };
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        auto owned = std::make_unique<FailingStrategy>();
        owned->failing = step;
        owned->SetRules(std::make_unique<FakeRules>());
        // The old generator still has to remove what it built, from the parent and from the item,
        // before it is replaced and freed.
        generator->ClearLayout(item, parent.get());
        generator = std::make_unique<TLayoutGenerator>(std::move(owned), true);
        EXPECT_EQ(GenerateError(), QString::fromLatin1(messages[step - 1]));
    }
}

TEST_F(LayoutGeneratorTest, ReadOnlyAndInvalidLines) {
    MapFullFixture();
    // Set before Generate, so the marks checked below come from the generation itself and need no
    // clock tick.
    rules->invalid = {QStringLiteral("Fixture Note")};
    rules->throwing = QStringLiteral("Wattage");
    Generate();
    EXPECT_TRUE(FrameOfLine(EditorOf("Wattage"))->Visible());  // a validator that raises marks its line
    EXPECT_FALSE(EditorOf("Remarks")->Parent()->Enabled());
    EXPECT_TRUE(EditorOf("Name")->Parent()->Enabled());
    EXPECT_TRUE(FrameOfLine(EditorOf("Fixture Note"))->Visible());
    EXPECT_FALSE(FrameOfLine(EditorOf("Name"))->Visible());

    // The frame doubles as a button: a click on it explains the failure, first the rule's message
    // and then the expression that failed.
    FrameOfLine(EditorOf("Fixture Note"))->Click();
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].text, QStringLiteral("Fixture Note is required\n\rFailed: Fixture Note <> ''"));
    EXPECT_EQ(dialogs.Records()[0].type, ui::MsgDlgType::Information);
    EXPECT_EQ(dialogs.Records()[0].buttons, ui::MsgDlgButtons(ui::mbOK));
}

TEST_F(LayoutGeneratorTest, ACreatorWithoutObjectLeavesSeeSidebar) {
    MapFixture({MappingRow{QStringLiteral("Closed"), QStringLiteral("S100_1"), QStringLiteral("string"),
                           QStringLiteral("LampTypes")}});
    // The group is put together by hand, because GenerateControls is called directly here, with
    // null as its second argument.
    TNodeHolder group(0, QStringLiteral("General"), QString());
    group.Add(Accessor(QStringLiteral("Closed")));
    ui::Control* groupControl = strategy->GenerateDisplayGroup(QStringLiteral("General"), QString(), parent.get());
    strategy->GenerateControls(group, nullptr, groupControl);
    auto* expander = static_cast<TKelvaneExpander*>(groupControl);
    ASSERT_EQ(expander->Content()->ChildrenCount(), 1);
    // The third child of the line is the editor area; its first child is normally the editor, here
    // the text.
    ui::Control* editorArea = expander->Content()->Children(0)->Children(2);
    auto* text = dynamic_cast<ui::Text*>(editorArea->Children(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetText(), QStringLiteral("See Sidebar"));
    EXPECT_TRUE(generator->GetBOEditorAdapter()->GetItems().empty());
}

// ---- refresh and tear-down ---------------------------------------------------------------

TEST_F(LayoutGeneratorTest, UpdateLayoutShowsValuesChangedElsewhereWithoutWritingThem) {
    MapFullFixture();
    Generate();
    item->SetS100_2(QStringLiteral("changed"));
    item->SetF1(12345.67);
    item->SetB1(true);
    // The override replaces the entries of LampTypes, so the refresh has to reload the list before
    // it can select Induction, which the old entries lacked.
    TemporaryValueListOverrides().AddOverride(QStringLiteral("LampTypes"), {QStringLiteral("Induction")});
    item->SetS100_1(QStringLiteral("Induction"));
    generator->UpdateLayout(item, parent.get());
    // The flag is reset after the refresh, so the checks below, the one after the 10 ms tick
    // included, show that nothing raises it later.
    generator->ClearBoChanged();

    EXPECT_EQ(static_cast<ui::Edit*>(EditorOf("Fixture Note"))->GetText(), QStringLiteral("changed"));
    EXPECT_EQ(static_cast<ui::Edit*>(EditorOf("Wattage"))->GetText(), QStringLiteral("12345.67"));
    EXPECT_TRUE(static_cast<ui::CheckBox*>(EditorOf("Is LED"))->IsChecked());
    auto* type = static_cast<ui::ComboBox*>(EditorOf("Lamp Type"));
    EXPECT_EQ(type->Items().ToStringList(), QStringList{"Induction"});  // the list reloaded
    EXPECT_EQ(type->SelectedText(), QStringLiteral("Induction"));
    EXPECT_FALSE(generator->IsBOChanged());
    for (const auto& i : generator->GetBOEditorAdapter()->GetItems()) EXPECT_FALSE(i->isChanged);
    clock.Advance(10);
    EXPECT_FALSE(generator->IsBOChanged());
}

TEST_F(LayoutGeneratorTest, ClearLayoutDetachesAndFrees) {
    MapFullFixture();
    // Aligned as Contents, the one kind of child in this test that ClearLayout must leave in the
    // parent.
    auto contents = new ui::Layout(parent.get());
    contents->SetParent(parent.get());
    contents->SetAlign(ui::AlignLayout::Contents);
    Generate();
    EXPECT_EQ(item->boEditorAdapter, generator->GetBOEditorAdapter());
    // Without a parent the item is detached but no control is freed: three groups and the Contents
    // child make 4.
    generator->ClearLayout(item, nullptr);
    EXPECT_EQ(item->boEditorAdapter, nullptr);
    EXPECT_EQ(parent->ChildrenCount(), 4);  // nothing freed without a parent

    generator->ClearLayout(item, parent.get());
    EXPECT_EQ(parent->ChildrenCount(), 1);  // the Contents child stays
    EXPECT_TRUE(generator->GetBOEditorAdapter()->GetItems().empty());
}

TEST_F(LayoutGeneratorTest, TheInventoryDropDownListsTheGroupsAndScrollsToOne) {
    MapFullFixture();
    // Form and combo are locals of the test, so the layout must be cleared before it ends;
    // ClearLayout empties the combo and drops the generator's pointer to it.
    ui::Form form;
    auto* scroll = new ui::VertScrollBox(&form);
    scroll->SetParent(&form);
    scroll->SetAlign(ui::AlignLayout::Client);
    auto* layoutParent = new ui::Layout(scroll);
    layoutParent->SetParent(scroll);  // into the scroll box's content
    layoutParent->SetAlign(ui::AlignLayout::Top);
    ui::ComboBox combo;
    generator->inventoryComboBox = &combo;
    generator->GenerateLayout(item, layoutParent, false, false);
    EXPECT_EQ(combo.Items().ToStringList(), (QStringList{"General", "Details", "Lists"}));
    EXPECT_EQ(combo.ItemIndex(), 0);
    EXPECT_FLOAT_EQ(scroll->ViewportPosition().y, 0);
    combo.SetItemIndex(2);
    // Each entry carries its group control as object, which is how a choice finds the position to
    // scroll to.
    auto* lists = static_cast<ui::Control*>(combo.Items().Objects(2));
    EXPECT_GT(lists->Position().y, 0);
    // The scroll stops at the end of the content: a group at 500 with a maximum of 300 would give
    // 300.
    EXPECT_FLOAT_EQ(scroll->ViewportPosition().y, std::min(lists->Position().y, scroll->MaxViewportPosition().y));
    generator->ClearLayout(item, layoutParent);
    EXPECT_EQ(generator->inventoryComboBox, nullptr);
    EXPECT_EQ(combo.Count(), 0);
}

}  // namespace
}  // namespace detailtest
