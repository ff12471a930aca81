// Write-back from the editors into the item, and the follow-up tick: one run of
// validation, scripts and dynamic visibility per burst of changes on the fake clock;
// a failing script that leaves the typed value and marks its line; and a rendered
// screen typed into through the window host's key events.

#include "model/DynamicVisibility.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ComboEdit.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/items/DetailViewEdits.h"
#include "screens/items/Expander.h"
#include "screens/items/OperatingScheduleEditor.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/items/support/DetailViewFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace detailtest {
#include <functional>

namespace {

// Generates the full fixture into a scroll box on a form, changes it through its editors and
// checks the item, the calls recorded by FakeRules and the look of the lines. An editor writes
// into the item at once and raises OnBOChanged; validation, scripts and visibility follow 10 ms
// later, and since the clock is a fake one they run when a test advances it. So a test generates,
// changes, checks the item, advances the clock and then checks the rules. RenderedScreenTest adds
// a window host that takes real Qt events.
class WriteBackTest : public DetailViewTest {
protected:
    void SetUp() override {
        DetailViewTest::SetUp();
        MapFullFixture();
        form = std::make_unique<ui::Form>();
        // Scroll box and layout are created with the form or the scroll box as owner and live
        // until form.reset(); the raw pointers are not freed here.
        scroll = new ui::VertScrollBox(form.get());
        scroll->SetParent(form.get());
        scroll->SetAlign(ui::AlignLayout::Client);
        layoutParent = new ui::Layout(scroll);
        layoutParent->SetParent(scroll);
        layoutParent->SetAlign(ui::AlignLayout::Top);
        auto strategyOwned = std::make_unique<TLayoutStrategyOneColumn>();
        strategy = strategyOwned.get();
        auto rulesOwned = std::make_unique<FakeRules>();
        rules = rulesOwned.get();
        strategy->SetRules(std::move(rulesOwned));
        generator = std::make_unique<TLayoutGenerator>(std::move(strategyOwned), true);
        generator->OnBOChanged = [this](rtl::TObject* sender) {
            ++changeEvents;
            lastSender = sender;
        };
    }
    void TearDown() override {
        // The layout is cleared while its parent and the item exist, then the generator goes, and
        // the form, which owns the parent, goes last of the three.
        generator->ClearLayout(item, layoutParent);
        generator.reset();
        form.reset();
        DetailViewTest::TearDown();
    }
    void Generate() {
        generator->GenerateLayout(item, layoutParent, false, false);
        // Generation arms a tick of its own. It is run off here and the records are emptied, so
        // the counts in a test hold just what the test did.
        clock.Advance(10);  // the tick that follows the generation
        rules->changes.clear();
        rules->values.clear();
        rules->validations = 0;
        changeEvents = 0;
    }
    // Null when the line is missing or its editor is of another class.
    template <class T = ui::Control>
    T* Editor(const QString& name) const {
        TBOEditorAdpaterItem* i = generator->GetBOEditorAdapter()->FindByPropertyName(name);
        return i ? dynamic_cast<T*>(i->editor) : nullptr;
    }
    static ui::Control* LineOf(ui::Control* editor) { return editor->Parent()->Parent(); }
    static ui::Rectangle* FrameOf(ui::Control* editor) {
        for (ui::Control* c : LineOf(editor)->Controls())
            if (auto* r = dynamic_cast<ui::Rectangle*>(c)) return r;
        return nullptr;
    }
    // Types as the keyboard does, one character after the other.
    static void Type(ui::Control* field, const QString& text) {
        // Fresh variables for each character, because KeyDown takes both by reference and may
        // change them; key 0 marks a plain character. The field needs no focus.
        for (QChar c : text) {
            int key = 0;
            QChar ch = c;
            field->KeyDown(key, ch, {});
        }
    }
    TKelvaneExpander* Group(const QString& caption) const {
        for (ui::Control* c : layoutParent->Controls())
            if (auto* e = dynamic_cast<TKelvaneExpander*>(c); e && e->GetText() == caption) return e;
        return nullptr;
    }
    // One entry per line, so one validation run over the screen gives this many validations.
    int ItemsWithProperty() const { return int(generator->GetBOEditorAdapter()->GetItems().size()); }

    std::unique_ptr<ui::Form> form;
    ui::VertScrollBox* scroll = nullptr;
    ui::Layout* layoutParent = nullptr;
    TLayoutStrategyOneColumn* strategy = nullptr;
    FakeRules* rules = nullptr;
    std::unique_ptr<TLayoutGenerator> generator;
    int changeEvents = 0;
    rtl::TObject* lastSender = nullptr;
};

// ---- the follow-up tick --------------------------------------------------------------------

TEST_F(WriteBackTest, ABurstOfChangesRunsTheFollowUpOnceForTheLastProperty) {
    Generate();
    Type(Editor("Wattage"), QStringLiteral("75"));
    Type(Editor("Fixture Note"), QStringLiteral("Hall"));
    // Every keystroke was written and announced at once.
    EXPECT_EQ(item->F1().Value(), 75.0);
    EXPECT_EQ(item->S100_2().Value(), QStringLiteral("Hall"));
    // Two characters in Wattage and four in Fixture Note.
    EXPECT_EQ(changeEvents, 6);
    EXPECT_EQ(lastSender, item);
    EXPECT_TRUE(generator->IsBOChanged());
    EXPECT_TRUE(app.isModified);

    // The clock stood still while typing, so the tick is due 10 ms after all six changes: not at
    // 9, but at 10.
    clock.Advance(9);
    EXPECT_TRUE(rules->changes.isEmpty());
    EXPECT_EQ(rules->validations, 0);
    clock.Advance(1);
    // Wattage changed too, but the script run is told of the last property only. One validation
    // per line proves a single run.
    EXPECT_EQ(rules->changes, QStringList{"Fixture Note"});
    EXPECT_EQ(rules->values.value(0).AsString(), QStringLiteral("Hall"));
    EXPECT_EQ(rules->validations, ItemsWithProperty());
    clock.Advance(100);
    EXPECT_EQ(rules->changes.size(), 1);
}

TEST_F(WriteBackTest, WhatTheScriptsChangedIsShownWithoutArmingTheTickAgain) {
    Generate();
    const meta::PropertyInfo* noteColumn = Accessor(QStringLiteral("Fixture Note"))->RTTIProperty();
    // The script writes past the editor and returns the column it changed, so the refresh can pick
    // up the new text.
    rules->script = [noteColumn](TBOBaseObject* bo) {
        static_cast<TIBF_AreaItem*>(bo)->SetS100_2(QStringLiteral("from script"));
        return TModifiedProperties{noteColumn};
    };
    Type(Editor("Wattage"), QStringLiteral("60"));
    clock.Advance(10);
    EXPECT_EQ(Editor<ui::Edit>("Fixture Note")->GetText(), QStringLiteral("from script"));
    // Had the refreshed editor counted as a change, a second run would have been recorded by now.
    clock.Advance(100);
    EXPECT_EQ(rules->changes, QStringList{"Wattage"});
}

TEST_F(WriteBackTest, AFailingScriptKeepsTheTypedValueAndMarksItsLine) {
    Generate();
    // Throws before it returns, so there is no list of changed properties to go by.
    rules->script = [](TBOBaseObject*) -> TModifiedProperties { throw rtl::Exception(QStringLiteral("division by zero")); };
    Type(Editor("Wattage"), QStringLiteral("7"));
    clock.Advance(10);
    EXPECT_EQ(item->F1().Value(), 7.0);
    EXPECT_EQ(Editor<ui::Edit>("Wattage")->GetText(), QStringLiteral("7"));
    EXPECT_TRUE(FrameOf(Editor("Wattage"))->Visible());
    EXPECT_EQ(LogLinesWith(QStringLiteral("division by zero")).size(), 1);

    // The screen goes on working.
    rules->script = nullptr;
    // Typed after the 7 that is still in the field, which makes 75.
    Type(Editor("Wattage"), QStringLiteral("5"));
    clock.Advance(10);
    EXPECT_EQ(item->F1().Value(), 75.0);
    // The failed run is recorded as well, so two runs stand in the list; the good one hides the
    // frame again.
    EXPECT_EQ(rules->changes.size(), 2);
    EXPECT_FALSE(FrameOf(Editor("Wattage"))->Visible());
}

TEST_F(WriteBackTest, TheTickMarksInvalidLines) {
    Generate();
    rules->invalid = {QStringLiteral("Name")};
    rules->throwing = QStringLiteral("Wattage");
    Type(Editor("Fixture Note"), QStringLiteral("x"));
    EXPECT_FALSE(FrameOf(Editor("Name"))->Visible());
    clock.Advance(10);
    EXPECT_TRUE(FrameOf(Editor("Name"))->Visible());
    EXPECT_FALSE(FrameOf(Editor("Fixture Note"))->Visible());
    // A validator that raises marks its line; the lines after it are still judged.
    EXPECT_TRUE(FrameOf(Editor("Wattage"))->Visible());
    EXPECT_EQ(LogLinesWith(QStringLiteral("validator of Wattage broke")).size(), 1);
    EXPECT_EQ(rules->validations, ItemsWithProperty());
    EXPECT_EQ(rules->changes, QStringList{"Fixture Note"});
}

TEST_F(WriteBackTest, ScriptVisibilityHidesLinesAndGroupsAndColoursFrames) {
    auto* notes = new ui::Rectangle(form.get());
    notes->SetParent(form.get());
    // Handed over before the generation; the rectangle lies on the form, outside the generated
    // layout.
    strategy->notesRect = notes;
    Generate();
    rules->invalid = {QStringLiteral("Name")};
    rules->script = [](TBOBaseObject* bo) {
        // Wattage is hidden by name, Lamp Count gets a colour only, and the prefix "group." with
        // the lower-case caption addresses the group Lists.
        JSONDynamicVisibilities vis;
        vis.AddOrModify(QStringLiteral("Wattage"), false);
        vis.AddOrModifyColor(QStringLiteral("Lamp Count"), 0xFF00AA00);
        vis.AddOrModify(QStringLiteral("group.lists"), false);
        bo->SetDynamicVisibilities(&vis);
        return TModifiedProperties();
    };
    TKelvaneExpander* details = Group(QStringLiteral("Details"));
    // Measured before the change, for the expected sizes are differences: the Wattage line goes,
    // and what lies below it moves up by its height.
    const float detailsHeight = details->Height();
    const float wattageHeight = LineOf(Editor("Wattage"))->Height();
    const float countY = LineOf(Editor("Lamp Count"))->Position().y;
    const float parentHeight = layoutParent->Height();
    Type(Editor("Fixture Note"), QStringLiteral("x"));
    clock.Advance(10);

    EXPECT_FALSE(LineOf(Editor("Wattage"))->Visible());
    EXPECT_FLOAT_EQ(details->Height(), detailsHeight - wattageHeight);
    EXPECT_FLOAT_EQ(LineOf(Editor("Lamp Count"))->Position().y, countY - wattageHeight);
    EXPECT_FALSE(Group(QStringLiteral("Lists"))->Visible());
    // More than the line's height is gone, because the hidden group Lists no longer takes room
    // either.
    EXPECT_LT(layoutParent->Height(), parentHeight - wattageHeight);
    ui::Rectangle* coloured = FrameOf(Editor("Lamp Count"));
    EXPECT_TRUE(coloured->Visible());
    EXPECT_EQ(coloured->Stroke().color, 0xFF00AA00u);
    // Once the scripts set visibilities, a line without colour shows no frame, valid or not.
    EXPECT_FALSE(FrameOf(Editor("Name"))->Visible());
    // No entry for the notes rectangle: shown without border.
    EXPECT_TRUE(notes->Visible());
    EXPECT_EQ(notes->Stroke().kind, ui::BrushKind::None);
}

// ---- conversions through the editors --------------------------------------------------------

TEST_F(WriteBackTest, NullableNumberFields) {
    Generate();
    auto* count = Editor<ui::Edit>("Lamp Count");
    // Written at every key: first 1, then 12.
    Type(count, QStringLiteral("1"));
    EXPECT_EQ(item->I1().Value(), 1);
    Type(count, QStringLiteral("2"));
    EXPECT_EQ(item->I1().Value(), 12);
    count->SetText(QString());
    EXPECT_FALSE(item->I1().HasValue());
    // A sign alone is the start of a number: it stays in the field, writes nothing and brings up
    // no message.
    Type(count, QStringLiteral("-"));
    EXPECT_FALSE(item->I1().HasValue());
    EXPECT_EQ(count->GetText(), QStringLiteral("-"));
    count->SetText(QStringLiteral("1a"));  // pasted past the filter
    EXPECT_EQ(dialogs.Texts(), QStringList{"1a is not a valid integer number"});

    auto* watts = Editor<ui::Edit>("Wattage");
    Type(watts, QStringLiteral("."));
    EXPECT_FALSE(item->F1().HasValue());
    EXPECT_EQ(dialogs.Texts().size(), 1);
    watts->SetText(QStringLiteral("0.1"));
    EXPECT_EQ(item->F1().Value(), 0.1);
    watts->SetText(QStringLiteral("12345.67"));
    EXPECT_EQ(item->F1().Value(), 12345.67);
    count->SetText(QStringLiteral("16777217"));
    EXPECT_EQ(item->I1().Value(), 16777217);
}

TEST_F(WriteBackTest, NumberBoxesKeepEveryDigit) {
    Generate();
    auto* area = new ui::Layout(form.get());
    area->SetParent(form.get());
    float height = 0;
    // Built directly, because the generated lines for these two nullable columns hold text fields
    // and not number boxes. Both boxes write into the same item.
    auto* whole = static_cast<TKelvaneNumberBox*>(
        strategy->CreateEditorOfKind(TEditorKind::Integer, Accessor(QStringLiteral("Lamp Count")), area, height));
    auto* decimal = static_cast<TKelvaneNumberBox*>(
        strategy->CreateEditorOfKind(TEditorKind::Double, Accessor(QStringLiteral("Wattage")), area, height));
    Type(whole, QStringLiteral("16777217"));
    EXPECT_EQ(item->I1().Value(), 16777217);
    Type(decimal, QStringLiteral("0.1"));
    EXPECT_EQ(item->F1().Value(), 0.1);
    // Emptied first, as typing adds to the text that is there.
    decimal->SetText(QString());
    Type(decimal, QStringLiteral("12345.67"));
    EXPECT_EQ(item->F1().Value(), 12345.67);
}

TEST_F(WriteBackTest, ChecksDatesAndLists) {
    Generate();
    auto* led = Editor<ui::CheckBox>("Is LED");
    led->SetIsChecked(true);
    EXPECT_EQ(item->B1().Value(), true);
    led->SetIsChecked(false);
    ASSERT_TRUE(item->B1().HasValue());  // false, not null
    EXPECT_FALSE(item->B1().Value());

    auto* date = Editor<ui::DateEdit>("Installed");
    const rtl::TDateTime march14 = 46095;
    date->SetDateTime(march14);
    EXPECT_DOUBLE_EQ(item->LastModifiedDate(), march14 + 1.0 / 86400);
    changeEvents = 0;
    // One second from the stored 00:00:01 and therefore the same date: nothing is written and no
    // change is announced.
    date->SetDateTime(march14 + 2.0 / 86400);
    EXPECT_DOUBLE_EQ(item->LastModifiedDate(), march14 + 1.0 / 86400);
    EXPECT_EQ(changeEvents, 0);

    auto* lamps = Editor<ui::ComboBox>("Lamps per Fixture");
    // Index 0 is 9, as the list is sorted by number.
    lamps->SetItemIndex(0);
    EXPECT_EQ(item->I2().Value(), 9);
    auto* ballast = Editor<ui::ComboEdit>("Ballast Factor");
    ballast->SetItemIndex(0);
    EXPECT_EQ(item->F2().Value(), 0.88);
    // The editable list takes free text; what is no number stores null and does not keep the 0.88.
    ballast->SetText(QStringLiteral("abc"));
    EXPECT_FALSE(item->F2().HasValue());
}

TEST_F(WriteBackTest, TheScheduleEditorFollowsTypedHoursAndPickedSchedules) {
    Generate();
    auto* schedule = Editor<TOperatingScheduleEditor>("Operating_Schedule");
    ASSERT_TRUE(schedule);
    // The link runs both ways: 2000 hours select schedule A, and picking B at index 2 writes its
    // 3000 back into field and item.
    schedule->numberEdit->SetText(QStringLiteral("2000"));
    EXPECT_EQ(item->Operating_Schedule().Value(), 2000.0);
    EXPECT_EQ(schedule->comboBox->SelectedText(), QStringLiteral("A"));
    schedule->comboBox->SetItemIndex(2);
    EXPECT_EQ(schedule->numberEdit->GetText(), QStringLiteral("3000"));
    EXPECT_EQ(item->Operating_Schedule().Value(), 3000.0);
    // No schedule has 2500 hours, so the drop-down falls back to the manual entry while the hours
    // are kept.
    schedule->numberEdit->SetText(QStringLiteral("2500"));
    EXPECT_EQ(schedule->comboBox->SelectedText(), QStringLiteral("Manual Entry"));
    EXPECT_EQ(item->Operating_Schedule().Value(), 2500.0);
    schedule->comboBox->SetItemIndex(0);  // the manual entry writes nothing
    EXPECT_EQ(item->Operating_Schedule().Value(), 2500.0);
    EXPECT_EQ(schedule->numberEdit->GetText(), QStringLiteral("2500"));
    clock.Advance(10);
    EXPECT_EQ(rules->changes.last(), QStringLiteral("Operating_Schedule"));
}

// The generated number fields: a number written with a comma (or, in a whole-number
// field, with a point) is shown as typed, the property goes back to the value it had
// when the field was entered, and leaving the field names the refusal; written with a
// point it is taken.
TEST_F(WriteBackTest, NumbersWrittenWithACommaAreRefusedByNameAndTheValueStays) {
    // Values to fall back on, set before the generation and all different from the 17.5 typed
    // later.
    item->SetF1(4.0);
    item->SetI1(3);
    item->SetOperating_Schedule(2000.0);
    Generate();
    auto* area = new ui::Layout(form.get());
    area->SetParent(form.get());
    float height = 0;
    auto* box = static_cast<TKelvaneNumberBox*>(
        strategy->CreateEditorOfKind(TEditorKind::Double, Accessor(QStringLiteral("Wattage")), area, height));
    auto* schedule = Editor<TOperatingScheduleEditor>("Operating_Schedule");
    ASSERT_TRUE(schedule);
    auto* name = Editor<ui::Edit>("Name");
    ASSERT_TRUE(name);
    // A null would read as -1, a value that no step here writes, so a lost value shows up. I1 is
    // widened to double to share the type of the others.
    const auto f1 = [&] { return item->F1().ValueOrDefault(-1); };
    const auto i1 = [&] { return double(item->I1().ValueOrDefault(-1)); };
    const auto hours = [&] { return item->Operating_Schedule().ValueOrDefault(-1); };
    // The last entry is the number box, a second editor on the same column as the first entry, so
    // it is entered with the 17.5 that the first one left behind.
    const struct {
        const char* caption;
        ui::Edit* edit;
        std::function<double()> value;
        bool whole;
    } fields[] = {
        {"Wattage", Editor<ui::Edit>("Wattage"), f1, false},
        {"Lamp Count", Editor<ui::Edit>("Lamp Count"), i1, true},
        {"Operating_Schedule", schedule->numberEdit, hours, false},
        {"Wattage", box, f1, false},
    };
    for (const auto& field : fields) {
        ASSERT_TRUE(field.edit) << field.caption;
        // The accepted text comes last, so both refusals happen with the starting value in place.
        for (const char* typed : {"17,5", "1,612.50", "17.5"}) {
            SCOPED_TRACE(std::string(field.caption) + " <- " + typed);
            // Read before the focus arrives, since the value at that moment is what a refused text
            // must restore.
            const double entered = field.value();
            const int before = int(dialogs.Texts().size());
            field.edit->SetFocus();
            // Selected so that the typing replaces the old text.
            field.edit->SelectAll();
            Type(field.edit, QString::fromLatin1(typed));
            EXPECT_EQ(field.edit->GetText(), QString::fromLatin1(typed));
            // Moving the focus away is what brings up the refusal.
            name->SetFocus();
            const QString caption = QString::fromLatin1(field.caption);
            QString refusal;
            // A whole-number field refuses all three texts, 17.5 included. Elsewhere the message
            // proposes a reading: the comma in 17,5 becomes the point, the one in 1,612.50 is
            // dropped as a separator of thousands.
            if (field.whole)
                refusal = QStringLiteral("%1: \"%2\" is not a whole number; whole numbers are written with digits only")
                              .arg(caption, QString::fromLatin1(typed));
            else if (QByteArray(typed) == "17,5")
                refusal = caption + QStringLiteral(": \"17,5\" is not a number; decimals are written with a point (17.5)");
            else if (QByteArray(typed) == "1,612.50")
                refusal = caption +
                          QStringLiteral(": \"1,612.50\" is not a number; decimals are written with a point (1612.50)");
            if (refusal.isEmpty()) {
                // Only messages added since "before" count, as earlier rounds have left theirs in
                // the list.
                EXPECT_EQ(dialogs.Texts().mid(before), QStringList());
                EXPECT_EQ(field.value(), 17.5);
            } else {
                EXPECT_EQ(dialogs.Texts().mid(before), QStringList{refusal});
                EXPECT_EQ(field.value(), entered);
            }
        }
    }
}

// ---- the rendered screen, typed into through the window ----------------------------------

class RenderedScreenTest : public WriteBackTest {
protected:
    void TearDown() override {
        host.reset();  // the window goes before its form
        WriteBackTest::TearDown();
    }
    // Presses and releases in the middle of the control, in absolute coordinates. sendEvent
    // delivers at once, so the effect can be checked on the next line.
    void Click(ui::Control* control) {
        const ui::PointF p = control->LocalToAbsolute({control->Width() / 2, control->Height() / 2});
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p.x, p.y), QPointF(p.x, p.y), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p.x, p.y), QPointF(p.x, p.y), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(host->Widget(), &press);
        QApplication::sendEvent(host->Widget(), &release);
    }
    void Key(int key, const QString& text = QString()) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(host->Widget(), &down);
        QApplication::sendEvent(host->Widget(), &up);
    }
    void TypeKeys(const QString& text) {
        // The text argument carries the real character; the key code is exact for digits and the
        // point and Key_A for the rest, so H goes out as Key_A with the text H.
        for (QChar c : text) Key(c.isDigit() ? Qt::Key_0 + c.digitValue() : (c == u'.' ? Qt::Key_Period : Qt::Key_A), c);
    }
    std::unique_ptr<ui::WindowHost> host;
};

TEST_F(RenderedScreenTest, TypingIntoTheGeneratedScreenWritesIntoTheItem) {
    item->SetS100_1(QStringLiteral("LED"));
    item->SetI2(10);
    item->SetF2(1.15);
    item->SetOperating_Schedule(3000.0);
    item->SetLastModifiedDate(46095 + 1.0 / 86400);
    item->SetS100_3(QStringLiteral("read only"));
    Generate();
    // Set after the generation, so the tick after the typing is the first to judge by it.
    rules->invalid = {QStringLiteral("Fixture Note")};
    host = std::make_unique<ui::WindowHost>(*form);
    host->Show();
    host->Flush();
    // Reset here, so that the check below shows the effect of the typing.
    app.isModified = false;

    Click(Editor("Fixture Note"));
    EXPECT_TRUE(Editor("Fixture Note")->IsFocused());
    TypeKeys(QStringLiteral("Hall"));
    EXPECT_EQ(item->S100_2().Value(), QStringLiteral("Hall"));
    EXPECT_TRUE(app.isModified);

    // Return: on past the read-only line to the next text or number field.
    Key(Qt::Key_Return);
    EXPECT_TRUE(Editor("Wattage")->IsFocused());
    TypeKeys(QStringLiteral("0.1"));
    EXPECT_EQ(item->F1().Value(), 0.1);
    Key(Qt::Key_Return);
    EXPECT_TRUE(Editor("Lamp Count")->IsFocused());
    TypeKeys(QStringLiteral("12"));
    EXPECT_EQ(item->I1().Value(), 12);
    clock.Advance(10);
    // Three fields were typed into without moving the clock, so one tick reports the last of them.
    EXPECT_EQ(rules->changes, QStringList{"Lamp Count"});

    const QImage shot = uitest::RenderAndSave(*form, QStringLiteral("DetailScreenFixtureLight"));
    // The invalid line's frame is drawn in the frame's red.
    EXPECT_TRUE(FrameOf(Editor("Wattage")) && !FrameOf(Editor("Wattage"))->Visible());
    EXPECT_FALSE(uitest::InkBox(shot, QRectF(0, 0, 768, 100), 0xFFFFFFFF).isEmpty());
    const QImage shot2 = uitest::RenderAndSave(*form, QStringLiteral("DetailScreenFixtureLight@2x"), 2);
    EXPECT_EQ(shot2.width(), 768 * 2);
}

// A stored 0 (the empty date) shows as an empty date editor, not 12/30/1899; its
// picker opened and closed, and the screen refreshed, store nothing (the 0 stays 0);
// a date picked through the keys (the first step of an empty date: today) is stored.
// Read back through a second manager on the file's store.
TEST_F(RenderedScreenTest, AnEmptyDateShowsEmptyAndIsNotWrittenUntilPicked) {
    item->SetLastModifiedDate(0);
    fileStore->manager->SaveOrUpdate(item);
    fileStore->manager->Flush();
    // Saves what the item holds now and reads it with a new manager, so the answer comes from the
    // store and not from the object in memory. -1 stands for an item that was not found.
    const auto stored = [this] {
        fileStore->manager->SaveOrUpdate(item);
        fileStore->manager->Flush();
        std::unique_ptr<orm::TObjectManager> again = fileStore->NewManager();
        const TIBF_AreaItem* read = again->Find<TIBF_AreaItem>(item->ID);
        EXPECT_NE(read, nullptr);
        return read ? double(read->LastModifiedDate()) : -1.0;
    };
    Generate();
    host = std::make_unique<ui::WindowHost>(*form);
    host->Show();
    auto* date = Editor<ui::DateEdit>("Installed");
    ASSERT_TRUE(date);
    EXPECT_TRUE(date->IsEmpty());
    EXPECT_EQ(date->Text(), QString());
    uitest::RenderAndSave(*form, QStringLiteral("DetailScreenEmptyDate"));
    Click(date);
    EXPECT_TRUE(date->IsPickerOpened());
    // Closing the picker without a choice must store nothing; the two ticks and the refresh around
    // it give a wrong write the chance to happen.
    Key(Qt::Key_Escape);
    clock.Advance(10);
    generator->UpdateLayout(item, layoutParent);
    clock.Advance(10);
    EXPECT_TRUE(date->IsEmpty());
    EXPECT_EQ(stored(), 0.0);

    // The date editor still has the focus from the click. The first step up from an empty date
    // gives today, stored at 00:00:01.
    Key(Qt::Key_Up);
    EXPECT_EQ(date->Text(), rtl::DateToStr(rtl::Date()));
    EXPECT_DOUBLE_EQ(stored(), rtl::Date() + 1.0 / 86400);
}

TEST_F(RenderedScreenTest, ReturnIntoACollapsedGroupExpandsIt) {
    Generate();
    host = std::make_unique<ui::WindowHost>(*form);
    host->Show();
    TKelvaneExpander* details = Group(QStringLiteral("Details"));
    Click(details->Button());
    EXPECT_FALSE(details->IsExpanded());
    EXPECT_FLOAT_EQ(details->Height(), TKelvaneExpander::HeaderHeight);
    Click(Editor("Fixture Note"));
    // The next field after Fixture Note is Wattage inside the collapsed group: Return opens that
    // group instead of passing over it.
    Key(Qt::Key_Return);
    EXPECT_TRUE(details->IsExpanded());
    EXPECT_TRUE(Editor("Wattage")->IsFocused());
    uitest::RenderAndSave(*form, QStringLiteral("DetailScreenFocusExpands"));
}

}  // namespace
}  // namespace detailtest
