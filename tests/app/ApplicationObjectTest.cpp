// What the application object hands out: to the measures engine the measure
// templates of the stored programs with the four custom templates added once per
// process, and condition engines backed by the expression engine; to the screens the
// item hooks (the expression engine's, or a fake put in their place, shown on a small
// item screen driven through its window); and nothing of the store once the account's
// data are cleared.

#include "app/ProgramCaches.h"
#include "engine/expression/ItemHooks.h"
#include "engine/expression/MeasureConditionEngines.h"
#include "engine/proposal/MeasureQualification.h"
#include "engine/proposal/MeasureTemplates.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/meta/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/TextControl.h"
#include "tests/app/support/AppFixture.h"
#include "tests/support/FakeItemHooks.h"
#include "tests/support/HandedOutObjects.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <functional>

namespace {

using ApplicationObject = apptest::AppFixture;

TEST_F(ApplicationObject, GathersTheProgramsMeasureTemplatesAndTheCustomOnesAddedOnce) {
    auto* program = new TIBF_Program();
    program->SetMeasureLibrary(QStringLiteral(R"({"items":[{"id":"m1"},{"id":"m2"}]})"));
    Manager().Save(program);
    app->LoadProgramCaches();
    app->AddCustomMeasureTemplates();
    app->AddCustomMeasureTemplates();

    TIBF_File file;
    file.Set_Program(program);
    TMeasureTemplates templates;
    templates.SetFile(&file, false);
    ASSERT_EQ(templates.measures.size(), 2u);
    ASSERT_EQ(templates.measures[0]->items.Count(), 2);
    EXPECT_EQ(templates.measures[0]->items[0]->id, QStringLiteral("m1"));
    EXPECT_EQ(templates.measures[1]->items.Count(), 4);  // not eight: added once
    EXPECT_EQ(templates.measures[1]->items[0]->title, QStringLiteral("Custom Measure"));
    file.Set_Program(nullptr);
}

TEST_F(ApplicationObject, QualificationEvaluatesThroughTheExpressionEngine) {
    const std::unique_ptr<IMeasureConditionEngine> engine = NewMeasureConditionEngine();
    EXPECT_NE(dynamic_cast<ExpressionConditionEngine*>(engine.get()), nullptr);
    app.reset();
    EXPECT_EQ(NewMeasureConditionEngine(), nullptr);  // without an application: none
}

}  // namespace

// ---- the item hooks --------------------------------------------------------------------------

namespace {

using apptest::AppFixture;

// A rule set of the fixture program for the items of class "Lighting": switched on for
// the events named, it stores `wattage` into the mapped property "Wattage" (F1).
QString WattageRuleSet(const QStringList& events, const QString& wattage) {
    QString flags;
    for (const QString& event : events) flags += QStringLiteral("\"%1\":true,").arg(event);
    return QStringLiteral(R"({"classIdentifier":"Lighting","isExisting":true,"isStoreResultInItem":true,)"
                          R"("evaluateOnFTSiteAssessmentData":true,%1)"
                          R"("_expressions":[{"_operator":"=","_operand1":{"_type":"literal","_literal":"%2"},)"
                          R"("resultStoragePropertyName":"Wattage"}]})")
        .arg(flags, wattage);
}

// A rule set whose script answers the completeness question with `answer`.
QString CompletenessRuleSet(const char* answer) {
    return QStringLiteral(R"({"classIdentifier":"Lighting","isExisting":true,"evaluateOnFTSiteAssessmentData":true,)"
                          R"("evaluateOnIsCompleteQuery":true,"_scriptExpressions":[{"version":"7.1",)"
                          R"("script":"function IsComplete;\nbegin\n  Result := %1;\nend;\n",)"
                          R"("resultStoragePropertyName":"R"}]})")
        .arg(QString::fromLatin1(answer));
}

class ItemHooksFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        SignIn();
        SaveLightingMapping();
        stored = AddFile(1, 1);
        program = new TIBF_Program();
        Manager().Save(program);
        stored.file->Set_Program(program);
        app->SaveAnchor();
        app->SetCurrentFile(stored.file);
        item = stored.items[0];
        area = stored.areas[0];
    }
    void SetRules(const QStringList& sets) {
        program->SetAreaItemScripts(QStringLiteral("{\"items\":[") + sets.join(u',') + QStringLiteral("]}"));
    }
    double Wattage() const { return item->F1().ValueOrDefault(-1); }

    StoredFile stored;
    TIBF_Program* program = nullptr;
    TIBF_File* file() const { return stored.file; }
    TIBF_Area* area = nullptr;
    TIBF_AreaItem* item = nullptr;
};

using ApplicationItemHooks = ItemHooksFixture;

// The application hands out the expression engine's hooks: each hook runs the rule set
// of the fixture program switched on for its event, and only that one.
TEST_F(ApplicationItemHooks, EachHookRunsTheProgramsRulesOfItsEvent) {
    ASSERT_EQ(app->ItemHooks(), &ExpressionItemHooks());
    ASSERT_EQ(&ItemHooks(), &ExpressionItemHooks());
    using Run = std::function<TModifiedProperties(IItemHooks&, TIBF_File*, TIBF_Area*, TIBF_AreaItem*)>;
    const QStringList allEvents{"evaluateOnAddToArea", "evaluateOnItemInfoOpen", "evaluateOnItemInfoClose",
                                "evaluateOnItemInfoPropertyChange", "evaluateOnProposalCalculation",
                                "evaluateOnBeforeItemDeleting"};
    const struct {
        const char* hook;
        const char* event;
        const char* wattage;
        Run run;
    } hooks[] = {
        {"HandleOnItemAdd", "evaluateOnAddToArea", "11",
         [](IItemHooks& h, TIBF_File* f, TIBF_Area* a, TIBF_AreaItem* i) {
             return h.HandleOnItemAdd(f, a, i, nullptr, nullptr, QString());
         }},
        {"HandleOnItemInfoOpen", "evaluateOnItemInfoOpen", "12",
         [](IItemHooks& h, TIBF_File* f, TIBF_Area* a, TIBF_AreaItem* i) {
             return h.HandleOnItemInfoOpen(f, a, i, nullptr, nullptr, QString());
         }},
        {"HandleOnItemInfoClose", "evaluateOnItemInfoClose", "13",
         [](IItemHooks& h, TIBF_File* f, TIBF_Area* a, TIBF_AreaItem* i) {
             return h.HandleOnItemInfoClose(f, a, i, nullptr, nullptr, QString());
         }},
        {"HandleOnItemInfoPropertyChange", "evaluateOnItemInfoPropertyChange", "14",
         [](IItemHooks& h, TIBF_File* f, TIBF_Area* a, TIBF_AreaItem* i) {
             return h.HandleOnItemInfoPropertyChange(f, a, i, nullptr, nullptr, QString(), QStringLiteral("Wattage"));
         }},
        {"HandleOnProposalCalculation", "evaluateOnProposalCalculation", "15",
         [](IItemHooks& h, TIBF_File* f, TIBF_Area* a, TIBF_AreaItem* i) {
             return h.HandleOnProposalCalculation(f, a, i, nullptr, nullptr, QString());
         }},
        {"HandleOnBeforeItemDeleting", "evaluateOnBeforeItemDeleting", "16",
         [](IItemHooks& h, TIBF_File* f, TIBF_Area* a, TIBF_AreaItem* i) {
             return h.HandleOnBeforeItemDeleting(f, a, i, nullptr, nullptr, QString());
         }},
    };
    const meta::PropertyInfo* f1 = meta::ClassOf(item)->FindProperty(u"F1");
    for (const auto& h : hooks) {
        SCOPED_TRACE(h.hook);
        QStringList others = allEvents;
        others.removeAll(QString::fromLatin1(h.event));
        SetRules({WattageRuleSet({QString::fromLatin1(h.event)}, QString::fromLatin1(h.wattage)),
                  WattageRuleSet(others, QStringLiteral("-1"))});
        item->SetF1(0.0);
        const TModifiedProperties changed = h.run(ItemHooks(), file(), area, item);
        EXPECT_EQ(Wattage(), QString::fromLatin1(h.wattage).toDouble());
        EXPECT_EQ(changed, TModifiedProperties{f1});
    }

    // The completeness question: the program's scripts answer it.
    const struct {
        std::vector<const char*> answers;
        bool complete;
    } questions[] = {{{"True"}, true}, {{"True", "False"}, false}, {{}, true}};
    for (const auto& q : questions) {
        QStringList sets;
        for (const char* answer : q.answers) sets << CompletenessRuleSet(answer);
        SetRules(sets);
        EXPECT_EQ(ItemHooks().HandleOnIsCompleteQuery(file(), area, item, nullptr, nullptr, QString()), q.complete)
            << sets.join(u'\n').toStdString();
    }
}

// Hooks put in place of the engine's take the application's calls, its own removal of
// an item included, until they are taken away again.
TEST_F(ApplicationItemHooks, HooksPutInPlaceTakeTheCallsUntilTakenAway) {
    SetRules({WattageRuleSet({"evaluateOnBeforeItemDeleting", "evaluateOnAddToArea"}, QStringLiteral("40"))});
    FakeItemHooks fake;
    app->SetItemHooks(&fake);
    EXPECT_EQ(&ItemHooks(), &fake);
    TIBF_AreaItem* second = new TIBF_AreaItem();
    second->SetClassIdentifier(QStringLiteral("Lighting"));
    second->SetArea(area);
    area->AreaItems()->Add(second);
    app->SaveAnchor();
    app->RemoveAreaItem(second);
    ASSERT_EQ(fake.CallNames(), QStringList{"HandleOnBeforeItemDeleting"});
    EXPECT_EQ(fake.calls[0].item, second);
    EXPECT_EQ(fake.calls[0].file, file());
    EXPECT_EQ(fake.calls[0].area, area);

    app->SetItemHooks(nullptr);
    EXPECT_EQ(&ItemHooks(), &ExpressionItemHooks());
    ItemHooks().HandleOnItemAdd(file(), area, item, nullptr, nullptr, QString());
    EXPECT_EQ(Wattage(), 40.0);
    EXPECT_EQ(fake.calls.size(), 1u);
}

// ---- a small item screen on the hooks ----------------------------------------------------------

// An item's info screen as the item screens build theirs, on the hooks the application
// services hand out: opening runs the open hook and shows the item as the hook left it
// with the properties it changed; "+10 W" raises the wattage and runs the change hook;
// "Check" asks whether the item is complete; "Close" runs the close hook.
class ItemInfoTestScreen {
public:
    ItemInfoTestScreen(TIBF_File* file, TIBF_Area* area, TIBF_AreaItem* item) : file(file), area(area), item(item) {
        auto label = [this](float top) {
            auto* l = new ui::Label(&form);
            l->SetBounds(20, top, 500, 40);
            l->SetParent(&form);
            return l;
        };
        auto button = [this](const QString& text, float left) {
            auto* b = new ui::Button(&form);
            b->SetText(text);
            b->SetBounds(left, 200, 120, 44);
            b->SetParent(&form);
            return b;
        };
        lblWattage = label(20);
        lblChanged = label(70);
        lblComplete = label(120);
        btnMore = button(QStringLiteral("+10 W"), 20);
        btnCheck = button(QStringLiteral("Check"), 160);
        btnClose = button(QStringLiteral("Close"), 300);
        btnMore->OnClick = [this](rtl::TObject*) {
            this->item->SetF1(this->item->F1().ValueOrDefault() + 10);
            Show(ItemHooks().HandleOnItemInfoPropertyChange(this->file, this->area, this->item, nullptr, nullptr,
                                                            QString(), QStringLiteral("Wattage")));
        };
        btnCheck->OnClick = [this](rtl::TObject*) {
            const bool complete =
                ItemHooks().HandleOnIsCompleteQuery(this->file, this->area, this->item, nullptr, nullptr, QString());
            lblComplete->SetText(complete ? QStringLiteral("Complete") : QStringLiteral("Incomplete"));
        };
        btnClose->OnClick = [this](rtl::TObject*) {
            Show(ItemHooks().HandleOnItemInfoClose(this->file, this->area, this->item, nullptr, nullptr, QString()));
        };
    }
    void Open() { Show(ItemHooks().HandleOnItemInfoOpen(file, area, item, nullptr, nullptr, QString())); }

    ui::Form form;
    ui::Label* lblWattage;
    ui::Label* lblChanged;
    ui::Label* lblComplete;
    ui::Button* btnMore;
    ui::Button* btnCheck;
    ui::Button* btnClose;

private:
    void Show(const TModifiedProperties& changed) {
        lblWattage->SetText(QString::number(item->F1().ValueOrDefault()) + QStringLiteral(" W"));
        QStringList names;
        for (const meta::PropertyInfo* property : changed) names << property->Name();
        lblChanged->SetText(names.join(QStringLiteral(", ")));
    }
    TIBF_File* file;
    TIBF_Area* area;
    TIBF_AreaItem* item;
};

class ItemInfoScreen : public ItemHooksFixture {
protected:
    void Click(ui::Control* control) {
        const ui::PointF p = control->LocalToAbsolute({control->Width() / 2, control->Height() / 2});
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p.x, p.y), QPointF(p.x, p.y), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p.x, p.y), QPointF(p.x, p.y), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(host->Widget(), &press);
        QApplication::sendEvent(host->Widget(), &release);
    }
    // The item's screen, shown in its window.
    ItemInfoTestScreen& Open() {
        screen = std::make_unique<ItemInfoTestScreen>(file(), area, item);
        host = std::make_unique<ui::WindowHost>(screen->form);
        host->Show();
        screen->Open();
        return *screen;
    }
    void TearDown() override {
        host.reset();  // the window goes before its form
        screen.reset();
        app->SetItemHooks(nullptr);
        ItemHooksFixture::TearDown();
    }
    FakeItemHooks fake;
    std::unique_ptr<ItemInfoTestScreen> screen;
    std::unique_ptr<ui::WindowHost> host;
};

// The screen against the fake: what the fake changes and reports is shown, its
// completeness answer is, and every call reaches it with the screen's file, area and
// item, in the order the user caused them.
TEST_F(ItemInfoScreen, ShowsWhatTheHooksChangedAndAnswered) {
    app->SetItemHooks(&fake);
    fake.SetReply(FakeItemHooks::THook::ItemInfoOpen, {{{QStringLiteral("F1"), meta::TValue(75.0)}}, {}});
    fake.SetReply(FakeItemHooks::THook::ItemInfoPropertyChange, {{}, {QStringLiteral("F2"), QStringLiteral("Name")}});
    fake.isComplete = false;
    ItemInfoTestScreen& screen = Open();
    EXPECT_EQ(screen.lblWattage->GetText(), QStringLiteral("75 W"));
    EXPECT_EQ(screen.lblChanged->GetText(), QStringLiteral("F1"));

    Click(screen.btnMore);
    EXPECT_EQ(screen.lblWattage->GetText(), QStringLiteral("85 W"));
    EXPECT_EQ(screen.lblChanged->GetText(), QStringLiteral("F2, Name"));
    Click(screen.btnCheck);
    EXPECT_EQ(screen.lblComplete->GetText(), QStringLiteral("Incomplete"));
    fake.isComplete = true;
    Click(screen.btnCheck);
    EXPECT_EQ(screen.lblComplete->GetText(), QStringLiteral("Complete"));
    Click(screen.btnClose);
    EXPECT_EQ(screen.lblChanged->GetText(), QString());

    EXPECT_EQ(fake.CallNames(), (QStringList{"HandleOnItemInfoOpen", "HandleOnItemInfoPropertyChange Wattage",
                                             "HandleOnIsCompleteQuery", "HandleOnIsCompleteQuery",
                                             "HandleOnItemInfoClose"}));
    for (const FakeItemHooks::TCall& call : fake.calls) {
        EXPECT_EQ(call.file, file());
        EXPECT_EQ(call.area, area);
        EXPECT_EQ(call.item, item);
    }
}

// The same screen without a fake runs the program's rules.
TEST_F(ItemInfoScreen, WithoutAFakeTheProgramsRulesRun) {
    SetRules({WattageRuleSet({"evaluateOnItemInfoOpen"}, QStringLiteral("60")), CompletenessRuleSet("False")});
    ItemInfoTestScreen& screen = Open();
    EXPECT_EQ(screen.lblWattage->GetText(), QStringLiteral("60 W"));
    EXPECT_EQ(screen.lblChanged->GetText(), QStringLiteral("F1"));
    Click(screen.btnCheck);
    EXPECT_EQ(screen.lblComplete->GetText(), QStringLiteral("Incomplete"));
}

}  // namespace

// ---- forgetting the store's objects ------------------------------------------------------------

namespace {

// A file of the signed-in user with its program, an area, an item, a utility with a
// tiered cost, an operating schedule and a control link, all stored.
struct WorkedFile {
    TIBF_File* file = nullptr;
    TIBF_Area* area = nullptr;
    TIBF_AreaItem* item = nullptr;
    TIBF_Utility* utility = nullptr;
    TIBF_TieredCost* tieredCost = nullptr;
    TIBF_OperatingSchedule* schedule = nullptr;
    TIBF_ControlAreaItem* control = nullptr;
};

class AccountObjects : public AppFixture {
protected:
    WorkedFile Work(const QString& programTitle) {
        const StoredFile stored = AddFile(1, 1);
        WorkedFile w;
        w.file = stored.file;
        w.area = stored.areas[0];
        w.item = stored.items[0];
        auto* program = new TIBF_Program();
        program->SetTitle(programTitle);
        program->SetMeasureLibrary(QStringLiteral(R"({"items":[{"id":"m1"}]})"));
        Manager().Save(program);
        w.file->Set_Program(program);
        w.utility = new TIBF_Utility();
        w.utility->Set_File(w.file);
        w.file->Utilities()->Add(w.utility);
        w.tieredCost = new TIBF_TieredCost();
        w.tieredCost->SetUtility(w.utility);
        w.utility->TieredCosts()->Add(w.tieredCost);
        w.schedule = new TIBF_OperatingSchedule();
        w.schedule->Set_File(w.file);
        w.file->Operating_Schedules()->Add(w.schedule);
        w.control = new TIBF_ControlAreaItem();
        w.control->SetControl(w.item);
        w.control->SetAreaItemLinkID(rtl::TGUID::NewGuid());
        w.item->ControlledItems()->Add(w.control);
        app->SaveAnchor();
        return w;
    }
    // What the screens hand one another while the file is open.
    void HandOver(const WorkedFile& w) {
        app->SetCurrentFile(w.file);
        app->currentArea = w.area;
        app->currentAreaItem = w.item;
        app->currentUtility = w.utility;
        app->currentTieredCost = w.tieredCost;
        app->currentOperatingSchedule = w.schedule;
        app->currentControlAreaItem = w.control;
    }
    QStringList Read() const { return testsupport::ReadHandedOutObjects(*app); }
};

// The items decoded from transport texts while a file is open are kept while it
// stays open and freed once another file, or none, is open.
TEST_F(AccountObjects, TheItemsDecodedForAFileAreFreedWhenItCloses) {
    SignIn(QStringLiteral("{0000000A-0000-0000-0000-000000000001}"), QStringLiteral("Ann Auditor"));
    const WorkedFile first = Work(QStringLiteral("Lighting 2024"));
    HandOver(first);
    TDecodedAreaItems& store = TDecodedAreaItems::Shared();
    const std::weak_ptr<const TIBF_AreaItem> kept = store.View(SerializeAreaItemToBase64(first.item));
    ASSERT_FALSE(kept.expired());

    app->SetCurrentFile(first.file);  // the same file again
    EXPECT_FALSE(kept.expired());
    app->SetCurrentFile(nullptr);
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(store.Count(), 0);
}

// The account's data are cleared and another user signs in: nothing of the first
// user's store is held (reading what the application hands out touches no freed
// object), the caches and the scripts' value lists are empty until loaded again, and
// the new user's file opens with its own program.
TEST_F(AccountObjects, AChangeOfUserLeavesNothingOfTheFirstUsersStore) {
    auto lookup = std::make_unique<apptest::FakeAreaItemLookup>();
    apptest::FakeAreaItemLookup* fakeLookup = lookup.get();
    app->SetAreaItemLookup(std::move(lookup));
    SignIn(QStringLiteral("{0000000A-0000-0000-0000-000000000001}"), QStringLiteral("Ann Auditor"));
    SaveLightingMapping();
    const WorkedFile first = Work(QStringLiteral("Lighting 2024"));
    HandOver(first);
    app->LoadProgramCaches();
    TemporaryValueListOverrides().AddOverride(QStringLiteral("Lamps"), {QStringLiteral("LED")});
    ASSERT_EQ(Read().size(), 10);
    ASSERT_EQ(app->Caches().programsMeasures().size(), 1u);

    // Logout: the account's data go, and with them every object of the store.
    app->ResetAccountObjects();
    app->Database()->ClearObjectManager();
    EXPECT_EQ(Read(), QStringList());
    EXPECT_EQ(app->GetLastFileStageID(), 0);
    EXPECT_EQ(app->currentProposalIndex, -1);
    EXPECT_TRUE(app->Caches().programsMeasures().empty());
    EXPECT_TRUE(TemporaryValueListOverrides().GetValueListNames().isEmpty());
    EXPECT_EQ(fakeLookup->Log().filter(QStringLiteral("ClearFilter")), QStringList{"ClearFilter"});
    EXPECT_EQ(app->ItemHooks(), &ExpressionItemHooks());

    // Another user signs in and opens a file of theirs.
    app->StartupObject().ReloadSettings();
    SignIn(QStringLiteral("{0000000B-0000-0000-0000-000000000002}"), QStringLiteral("Blake Builder"));
    const WorkedFile second = Work(QStringLiteral("Heating 2025"));
    app->LoadProgramCaches();
    app->SetCurrentFile(second.file);
    EXPECT_EQ(Read(), (QStringList{QStringLiteral("file ") + second.file->ID.ToString(),
                                   QStringLiteral("program Heating 2025"), QStringLiteral("user Blake Builder"),
                                   QStringLiteral("anchor ") + app->StartupObject().AnchorObject()->ID.ToString()}));
    EXPECT_EQ(app->GetUserID(), QStringLiteral("{0000000B-0000-0000-0000-000000000002}"));
    EXPECT_EQ(app->GetAreaItemExistingCount(app->CurrentFile()), 1);
    EXPECT_EQ(app->Caches().programsMeasures().size(), 2u);  // both programs are stored
}

}  // namespace
