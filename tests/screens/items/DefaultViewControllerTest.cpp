// The default view controller: what it hands its generator (expression switch, notes
// rectangle, recommendation context), a generated screen typed into through the window
// host with the two change events in order, the program's scripts on and off (the
// fake rules and the real engine), refresh, and a view freed without a trace before
// the next object's view.

#include "documents/MeasuresAndProposals.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewEdits.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/items/Expander.h"
#include "tests/engine/expression/support/EngineTestSupport.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/items/support/DetailViewFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace detailtest {
namespace {

class DefaultViewControllerTest : public DetailViewTest {
protected:
    static void SetUpTestSuite() {
        RegisterDocumentsTypes();
        RegisterExpressionTypes();
    }
    void SetUp() override {
        DetailViewTest::SetUp();
        MapFullFixture();
        form = std::make_unique<ui::Form>();
        scroll = new ui::VertScrollBox(form.get());
        scroll->SetParent(form.get());
        scroll->SetAlign(ui::AlignLayout::Client);
        layoutParent = new ui::Layout(scroll);
        layoutParent->SetParent(scroll);
        layoutParent->SetAlign(ui::AlignLayout::Top);
        // What a screen keeps in its layout besides the form: it is not the form's to free.
        background = new ui::Rectangle(layoutParent);
        background->SetParent(layoutParent);
        background->SetAlign(ui::AlignLayout::Contents);
    }
    void TearDown() override {
        host.reset();  // the window goes before its form
        if (controller) controller->FreeView();
        controller.reset();
        form.reset();
        if (program) file->Set_Program(nullptr);
        program.reset();
        DetailViewTest::TearDown();
    }

    // A controller whose validators and scripts are the fake's (unless `realRules`),
    // recording its two events.
    void MakeController(bool noExpressions, bool realRules = false) {
        controller = std::make_unique<TDefaultViewController>(noExpressions, nullptr);
        if (!realRules) {
            auto owned = std::make_unique<FakeRules>();
            rules = owned.get();
            Strategy().SetRules(std::move(owned));
        }
        controller->OnBOChanged = [this](rtl::TObject* sender) {
            events << QStringLiteral("OnBOChanged");
            senders.push_back(sender);
        };
        controller->OnBOHadChanged = [this](rtl::TObject* sender) {
            events << QStringLiteral("OnBOHadChanged");
            senders.push_back(sender);
        };
    }
    TLayoutStrategyOneColumn& Strategy() const {
        return static_cast<TLayoutStrategyOneColumn&>(controller->LayoutGenerator().Strategy());
    }
    void Show(TIBF_AreaItem* object, ui::ComboBox* dropDown = nullptr) {
        controller->SetBusinessObject(object, false, nullptr, nullptr, QString());
        controller->CreateView(layoutParent, dropDown, false, false);
        clock.Advance(10);  // the tick that follows the generation (its scripts announce a change)
        events.clear();
        senders.clear();
    }
    void ShowWindow() {
        host = std::make_unique<ui::WindowHost>(*form);
        host->Show();
        host->Flush();
    }
    template <class T = ui::Control>
    T* Editor(const QString& name) const {
        TBOEditorAdpaterItem* i = controller->LayoutGenerator().GetBOEditorAdapter()->FindByPropertyName(name);
        return i ? dynamic_cast<T*>(i->editor) : nullptr;
    }
    // The children of the layout parent that the form put there.
    int GeneratedChildren() const {
        int n = 0;
        for (ui::Control* c : layoutParent->Controls()) n += c->Align() != ui::AlignLayout::Contents;
        return n;
    }
    TIBF_AreaItem* SecondItem() {
        auto* second = new TIBF_AreaItem();
        second->SetClassIdentifier(ClassId);
        second->SetName(QStringLiteral("Downlight"));
        second->SetArea(item->Area());
        item->Area()->AreaItems()->Add(second);
        fileStore->manager->Save(second);
        return second;
    }

    // A tap in the middle of the control, through the window.
    void Tap(ui::Control* control) {
        const ui::PointF p = control->LocalToAbsolute({control->Width() / 2, control->Height() / 2});
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p.x, p.y), QPointF(p.x, p.y), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p.x, p.y), QPointF(p.x, p.y), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(host->Widget(), &press);
        QApplication::sendEvent(host->Widget(), &release);
    }
    // Keys as the keyboard sends them to the window, down and up.
    void Press(int key, const QString& text = QString()) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(host->Widget(), &down);
        QApplication::sendEvent(host->Widget(), &up);
    }
    void TypeKeys(const QString& text) {
        for (QChar c : text) Press(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'), c);
    }

    ui::ComboBox inventory;  // the screen's drop-down of the groups; outlives the view
    std::unique_ptr<ui::Form> form;
    ui::VertScrollBox* scroll = nullptr;
    ui::Layout* layoutParent = nullptr;
    ui::Rectangle* background = nullptr;
    std::unique_ptr<ui::WindowHost> host;
    std::unique_ptr<TDefaultViewController> controller;
    FakeRules* rules = nullptr;
    QStringList events;
    std::vector<rtl::TObject*> senders;
    std::unique_ptr<TIBF_Program> program;
};

// ---- what the generator is given ------------------------------------------------------------

TEST_F(DefaultViewControllerTest, TheSwitchAndTheNotesRectangleReachTheStrategy) {
    ui::Rectangle notes;
    const struct {
        const char* name;
        std::function<std::unique_ptr<TDefaultViewController>()> make;
        bool evaluates;
        ui::Rectangle* notesRect;
    } cases[] = {
        {"parameterless", [] { return std::make_unique<TDefaultViewController>(); }, false, nullptr},
        {"no expressions", [&] { return std::make_unique<TDefaultViewController>(true, &notes); }, false, &notes},
        {"expressions", [&] { return std::make_unique<TDefaultViewController>(false, &notes); }, true, &notes},
        {"expressions, no notes", [] { return std::make_unique<TDefaultViewController>(false, nullptr); }, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TDefaultViewController> made = c.make();
        const TLayoutStrategyBase& strategy = made->LayoutGenerator().Strategy();
        EXPECT_TRUE(dynamic_cast<const TLayoutStrategyOneColumn*>(&strategy));
        EXPECT_EQ(strategy.isEvaluateExpressions, c.evaluates);
        EXPECT_EQ(strategy.notesRect, c.notesRect);
        EXPECT_EQ(made->GetBO(), nullptr);
    }
}

TEST_F(DefaultViewControllerTest, TheRecommendationContextGoesToTheStrategyAndOnlyBusinessObjectsAreShown) {
    MakeController(false);
    TIBF_AreaItem* existing = SecondItem();
    TransformationV1 transformation;
    controller->SetBusinessObject(item, true, existing, &transformation, QStringLiteral("M-17"));
    EXPECT_EQ(controller->GetBO(), item);
    EXPECT_TRUE(Strategy().isForRecommendedItem);
    EXPECT_EQ(Strategy().existingItem, existing);
    EXPECT_EQ(Strategy().transformation, &transformation);
    EXPECT_EQ(Strategy().measureID, QStringLiteral("M-17"));

    // Another class is an invalid cast; the object shown stays.
    ui::Rectangle notABusinessObject;
    try {
        controller->SetBusinessObject(&notABusinessObject, false, nullptr, nullptr, QString());
        ADD_FAILURE() << "no error";
    } catch (const meta::EInvalidCast& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid class typecast"));
    }
    EXPECT_EQ(controller->GetBO(), item);

    // No object to show: a clear error instead of a crash.
    controller->SetBusinessObject(nullptr, false, nullptr, nullptr, QString());
    try {
        controller->CreateView(layoutParent, nullptr, false, false);
        ADD_FAILURE() << "no error";
    } catch (const EDetailViewError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("CreateView: no business object is set"));
    }
    EXPECT_EQ(GeneratedChildren(), 0);
}

// The form opens with every group expanded, forced or not (nothing caches a collapsed
// group); the extra height leaves room below it for the virtual keyboard.
TEST_F(DefaultViewControllerTest, GroupsOpenExpandedAndTheExtraHeightIsAdded) {
    MakeController(true);
    float plainHeight = 0;
    const struct {
        bool forceExpanded;
        bool addExtraHeight;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forceExpanded << c.addExtraHeight);
        controller->SetBusinessObject(item, false, nullptr, nullptr, QString());
        controller->CreateView(layoutParent, nullptr, c.forceExpanded, c.addExtraHeight);
        int expanders = 0;
        for (ui::Control* child : layoutParent->Controls())
            if (auto* expander = dynamic_cast<TKelvaneExpander*>(child)) {
                ++expanders;
                EXPECT_TRUE(expander->IsExpanded()) << expander->GetText().toStdString();
            }
        EXPECT_EQ(expanders, 3);
        if (plainHeight == 0) plainHeight = layoutParent->Height();
        EXPECT_FLOAT_EQ(layoutParent->Height(), plainHeight + (c.addExtraHeight ? 550 : 0));
        controller->FreeView();
    }
}

// ---- the screen as a user has it -------------------------------------------------------------

TEST_F(DefaultViewControllerTest, TypingWritesBackAndRaisesBothEventsInOrder) {
    item->SetF1(60.0);
    item->SetOperating_Schedule(3000.0);
    MakeController(false);
    Show(item, &inventory);
    EXPECT_EQ(rules->setups, 1);
    EXPECT_EQ(inventory.Items().ToStringList(), (QStringList{"General", "Details", "Lists"}));
    EXPECT_EQ(GeneratedChildren(), 3);
    EXPECT_EQ(item->boEditorAdapter, controller->LayoutGenerator().GetBOEditorAdapter());
    rules->changes.clear();
    ShowWindow();

    Tap(Editor("Fixture Note"));
    ASSERT_TRUE(Editor("Fixture Note")->IsFocused());
    TypeKeys(QStringLiteral("Hall"));
    EXPECT_EQ(item->S100_2().ValueOrDefault(), QStringLiteral("Hall"));
    // Each keystroke: OnBOChanged, then OnBOHadChanged, both with the item.
    QStringList expected;
    for (int i = 0; i < 4; ++i) expected << QStringLiteral("OnBOChanged") << QStringLiteral("OnBOHadChanged");
    EXPECT_EQ(events, expected);
    for (rtl::TObject* sender : senders) EXPECT_EQ(sender, item);
    EXPECT_TRUE(controller->IsBOChanged());
    EXPECT_TRUE(item->IsChanged());

    // One tick after the burst: the scripts run once, for the property typed into.
    EXPECT_TRUE(rules->changes.isEmpty());
    clock.Advance(10);
    EXPECT_EQ(rules->changes, QStringList{"Fixture Note"});
    EXPECT_EQ(rules->values.last().AsString(), QStringLiteral("Hall"));

    controller->ClearBOChanged();
    EXPECT_FALSE(controller->IsBOChanged());
    for (const auto& i : controller->LayoutGenerator().GetBOEditorAdapter()->GetItems()) EXPECT_FALSE(i->isChanged);

    host->Flush();
    const QImage shot = uitest::RenderAndSave(*form, QStringLiteral("DefaultViewControllerFixtureLight"));
    // The typed text is drawn in its field.
    const ui::Control* note = Editor("Fixture Note");
    const ui::PointF topLeft = note->LocalToAbsolute({0, 0});
    EXPECT_FALSE(uitest::InkBox(shot, QRectF(topLeft.x + 2, topLeft.y + 4, 100, note->Height() - 8), 0xFFFFFFFF)
                     .isEmpty());
    uitest::RenderAndSave(*form, QStringLiteral("DefaultViewControllerFixtureLight@2x"), 2);
}

TEST_F(DefaultViewControllerTest, FreeViewLeavesNothingAndTheNextObjectIsShown) {
    MakeController(false);
    Show(item, &inventory);
    ShowWindow();
    Tap(Editor("Wattage"));
    TypeKeys(QStringLiteral("75"));
    EXPECT_EQ(item->F1().ValueOrDefault(), 75.0);
    rules->changes.clear();

    // Freed before the tick of the last keystroke: nothing of the old form runs later.
    controller->FreeView();
    EXPECT_EQ(GeneratedChildren(), 0);
    EXPECT_EQ(layoutParent->ChildrenCount(), 1);  // the screen's own Contents child stays
    EXPECT_EQ(layoutParent->Children(0), background);
    EXPECT_EQ(item->boEditorAdapter, nullptr);
    EXPECT_TRUE(controller->LayoutGenerator().GetBOEditorAdapter()->GetItems().empty());
    EXPECT_EQ(controller->LayoutGenerator().inventoryComboBox, nullptr);
    EXPECT_EQ(inventory.Count(), 0);
    EXPECT_EQ(controller->GetBO(), nullptr);
    clock.Advance(50);
    EXPECT_TRUE(rules->changes.isEmpty());
    host->Flush();

    // The next object on the same controller and parent.
    TIBF_AreaItem* second = SecondItem();
    controller->SetBusinessObject(second, false, nullptr, nullptr, QString());
    controller->CreateView(layoutParent, &inventory, false, false);
    EXPECT_EQ(GeneratedChildren(), 3);
    EXPECT_EQ(inventory.Count(), 3);
    EXPECT_EQ(second->boEditorAdapter, controller->LayoutGenerator().GetBOEditorAdapter());
    clock.Advance(10);
    EXPECT_EQ(rules->changes, QStringList{QString()});  // the opening run; no change carried over
    host->Flush();
    Tap(Editor("Wattage"));
    TypeKeys(QStringLiteral("9"));
    EXPECT_EQ(second->F1().ValueOrDefault(), 9.0);
    EXPECT_EQ(item->F1().ValueOrDefault(), 75.0);
    ASSERT_FALSE(senders.empty());
    EXPECT_EQ(senders.back(), second);
    controller->FreeView();
    EXPECT_EQ(GeneratedChildren(), 0);
    EXPECT_EQ(second->boEditorAdapter, nullptr);
}

TEST_F(DefaultViewControllerTest, UpdateViewShowsNewValuesAndAReplacedObjectLetsGoOfTheForm) {
    MakeController(true);
    Show(item);
    item->SetS100_2(QStringLiteral("changed elsewhere"));
    controller->UpdateView(layoutParent);
    EXPECT_EQ(Editor<ui::Edit>("Fixture Note")->GetText(), QStringLiteral("changed elsewhere"));
    EXPECT_FALSE(controller->IsBOChanged());

    // The same form on another object of the class.
    TIBF_AreaItem* second = SecondItem();
    second->SetS100_2(QStringLiteral("second"));
    controller->SetBusinessObject(second, false, nullptr, nullptr, QString());
    EXPECT_EQ(item->boEditorAdapter, nullptr);
    controller->UpdateView(layoutParent);
    EXPECT_EQ(second->boEditorAdapter, controller->LayoutGenerator().GetBOEditorAdapter());
    EXPECT_EQ(Editor<ui::Edit>("Fixture Note")->GetText(), QStringLiteral("second"));
    Editor<ui::Edit>("Fixture Note")->SetText(QStringLiteral("typed"));
    EXPECT_EQ(second->S100_2().ValueOrDefault(), QStringLiteral("typed"));
    EXPECT_EQ(item->S100_2().ValueOrDefault(), QStringLiteral("changed elsewhere"));

    // UpdateGroupStatus arms the follow-up: the validators judge the lines again.
    clock.Advance(10);
    const int validations = rules->validations;
    controller->UpdateGroupStatus();
    clock.Advance(10);
    EXPECT_GT(rules->validations, validations);
}

// ---- the program's scripts on and off ----------------------------------------------------------

TEST_F(DefaultViewControllerTest, TheNoExpressionsSwitchKeepsEveryScriptFromRunning) {
    const struct {
        bool noExpressions;
        int setups;
        QStringList changes;
    } cases[] = {
        {true, 0, {}},
        {false, 1, {QString(), QStringLiteral("Wattage")}},  // the opening run, then the typed property
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noExpressions);
        MakeController(c.noExpressions);
        Show(item);
        ShowWindow();
        Tap(Editor("Wattage"));
        TypeKeys(QStringLiteral("40"));
        clock.Advance(10);
        EXPECT_EQ(rules->setups, c.setups);
        EXPECT_EQ(rules->changes, c.changes);
        EXPECT_GT(rules->validations, 0);  // the validators judge the lines either way
        host.reset();
        controller->FreeView();
    }
}

// The program's own rule through the real expression engine: "Fixture Note" := Wattage x 2.
TEST_F(DefaultViewControllerTest, TheProgramsRuleRunsOnlyWithExpressionsOn) {
    auto exs = std::make_unique<Expressions>();
    exs->classIdentifier = ClassId;
    exs->isExisting = true;
    exs->isStoreResultInItem = true;
    exs->evaluateOnItemInfoPropertyChange = true;
    exs->evaluateOnFTSiteAssessmentData = true;
    auto rule = Rule(QStringLiteral("Fixture Note"), Op(QStringLiteral("*"), Var(QStringLiteral("Wattage")),
                                                        Lit(QStringLiteral("2"))));
    exs->_expressions.Add(rule.release());
    JSONProgramExpressions doc;
    doc.items.Add(exs.release());
    program = std::make_unique<TIBF_Program>();
    program->SetAreaItemScripts(doc.ToJSONString());
    file->SetFileType(TEnumFileType::SiteAssessmentData);
    file->Set_Program(program.get());

    for (bool noExpressions : {true, false}) {
        SCOPED_TRACE(noExpressions);
        item->SetS100_2(QStringLiteral("by hand"));
        item->SetF1(rtl::Nullable<double>());
        MakeController(noExpressions, true);
        Show(item);
        ShowWindow();
        Tap(Editor("Wattage"));
        TypeKeys(QStringLiteral("75"));
        clock.Advance(10);
        EXPECT_EQ(item->F1().ValueOrDefault(), 75.0);
        const QString note = noExpressions ? QStringLiteral("by hand") : QStringLiteral("150");
        EXPECT_EQ(item->S100_2().ValueOrDefault(), note);
        EXPECT_EQ(Editor<ui::Edit>("Fixture Note")->GetText(), note);  // the editor shows what the rule wrote
        host.reset();
        controller->FreeView();
    }
}

}  // namespace
}  // namespace detailtest
