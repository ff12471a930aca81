// Qualification of measures: pre-conditions over the scopes, the qualified lists,
// post-conditions against the modified inventory and automatic replacements.

#include "engine/proposal/MeasureQualification.h"

#include "model/ProgramLibrary.h"
#include "platform/json/JsonBinding.h"
#include "tests/engine/proposal/support/ExpressionConditionEngine.h"
#include "documents/ExpressionDocuments.h"
#include "tests/engine/proposal/support/ProposalCalculationFixture.h"

namespace {


// Checks which measures qualify: by pre-conditions over the inventory as it stands, by
// post-conditions over the inventory as applied measures changed it, and which automatic
// replacements they offer. The fixture places a lamp and a fan in the Kitchen and a lamp in the
// Hall, and answers conditions through a replaceable rule instead of evaluating trees. Tests that
// go through the engine's measure list fill it before Bind or Calculate. For class scopes level 1
// tells that an item of the class was found, level 2 that the condition held. Some tests install
// the real expression engine, one installs none.
class MeasureQualificationTest : public ProposalCalculationFixture {
protected:
    void SetUp() override {
        ProposalCalculationFixture::SetUp();
        app.conditionEngines = &engines;
        lampA = AddItem(kitchen, QStringLiteral("Lamp A"), kLampHash, 1, QStringLiteral("Lamp"));
        fan = AddItem(kitchen, QStringLiteral("Fan"), kFanHash, 1, QStringLiteral("Fan"));
        lampB = AddItem(hall, QStringLiteral("Lamp B"), QStringLiteral("HASH-B"), 1, QStringLiteral("Lamp"));
        // The conditions hold for the Hall and for "Lamp B" (and for new LEDs).
        engines.rule = [this](const Expression* tree, TIBF_Area* area, TIBF_AreaItem* item) {
            // Trees are told apart by address only, so a null tree or any tree other than the
            // fixture's condition holds nowhere.
            if (tree != &condition) return false;
            // A file scope asks with neither area nor item. The null area is not the Hall, so file
            // conditions fail under this rule.
            if (!item) return area == hall;
            return item->Name() == QStringLiteral("Lamp B") || item->Name() == QStringLiteral("LED");
        };
    }

    // A measure with a pre- and post-condition (the same tree) of the scope.
    Measure* Conditioned(const QString& id, const QString& scope, bool withTree = true) {
        Measure* m = NewMeasure(measures, id);
        m->preConditionScope = scope;
        m->postConditionScope = scope;
        if (withTree) {
            // These are new, empty trees with addresses the rule does not know. Qualify, or a rule
            // wrapped by the test, has to map them to the fixture's condition; without that they
            // never hold.
            m->preConditionParseTree = std::make_unique<Expression>();
            m->postConditionParseTree = std::make_unique<Expression>();
        }
        return m;
    }
    // Points the measure's trees at the fixture's condition.
    struct Check {
        // The engine's return value and its two output flags, kept together so that one comparison
        // covers all three.
        bool result;
        bool level1;
        bool level2;
        bool operator==(const Check&) const = default;
    };
    // Asks about a single measure through a condition engine made for this call. It reads
    // engines.rule when a condition is evaluated, so a rule swapped in by a test applies here too.
    Check Qualify(const Measure* m, TIBF_Area* area, TIBF_AreaItem* item, bool post = false) {
        FakeConditionEngine exengine(
            [this, m, post](const Expression* tree, TIBF_Area* a, TIBF_AreaItem* i) {
                // The post flag picks which of the two trees counts as the measure's own. Only
                // that one is mapped to the fixture's condition; any other is passed on as null
                // and fails, so a check that used the wrong tree would show up.
                const Expression* own = post ? m->postConditionParseTree.get() : m->preConditionParseTree.get();
                return engines.rule(tree == own ? &condition : nullptr, a, i);
            },
            &engines.setups);
        // Starts with all flags false, so the comparison never reads an unset value.
        Check c{};
        c.result = engine.IsMeasureQualified(m, exengine, c.level1, c.level2, area, item, post);
        return c;
    }

    FakeConditionEngines engines;
    Expression condition;
    TIBF_AreaItem* lampA = nullptr;
    TIBF_AreaItem* fan = nullptr;
    TIBF_AreaItem* lampB = nullptr;
};

TEST_F(MeasureQualificationTest, PreConditionsOverTheScopes) {
    Bind();
    const Check yes{true, true, true};
    const Check no{false, false, false};
    struct Case {
        const char* name;
        const char* scope;
        bool tree;
        TIBF_Area* area;
        TIBF_AreaItem* item;
        Check expected;
    };
    // Area scope passes only the area on. In "area, given with item" the Hall is asked without
    // lampA; with the item passed along, the rule would go by the name "Lamp A" and say no. Class
    // names and the two scope words match in any case here, as "LAMP" and "scopefile" show.
    const Case cases[] = {
        // Without a condition every scope qualifies, except a class nothing carries.
        {"file, no tree", "scopeFile", false, nullptr, nullptr, yes},
        {"none, no tree", "", false, nullptr, nullptr, yes},
        {"class, no tree", "LAMP", false, nullptr, nullptr, yes},
        {"class of no item, no tree", "Fridge", false, nullptr, nullptr, no},
        {"class in an area without it, no tree", "Lamp", false, attic, nullptr, no},
        {"class, other item, no tree", "Lamp", false, nullptr, fan, no},
        // File scope: the condition over no area and no item.
        {"file", "scopefile", true, kitchen, lampA, no},
        // Area scope: the given area, else any area.
        {"area, given", "scopeArea", true, kitchen, nullptr, no},
        {"area, given with item", "SCOPEAREA", true, hall, lampA, yes},
        {"area, any", "scopeArea", true, nullptr, nullptr, yes},
        // Class scope: an item of the class found (level 1), the condition holds (level 2).
        {"class, whole file", "lamp", true, nullptr, nullptr, yes},
        {"class, area whose lamp fails", "Lamp", true, kitchen, nullptr, {false, true, false}},
        {"class, item that fails", "Lamp", true, nullptr, lampA, {false, true, false}},
        {"class, item in its area", "Lamp", true, nullptr, lampB, yes},
        {"class of no item", "Fridge", true, nullptr, nullptr, no},
        // No scope: every item of the file (level 1 on the way), of the area, or the item.
        {"none, whole file", "", true, nullptr, nullptr, yes},
        {"none, area", "", true, kitchen, nullptr, no},
        {"none, item", "", true, nullptr, lampB, yes},
    };
    for (const Case& c : cases) {
        Measure* m = Conditioned(QString::fromLatin1(c.name), QString::fromLatin1(c.scope), c.tree);
        EXPECT_EQ(Qualify(m, c.area, c.item), c.expected) << c.name;
    }
}

TEST_F(MeasureQualificationTest, AConditionThatHoldsNowhere) {
    // Replaces the rule outright, so even the Hall and Lamp B fail and only the level flags can
    // differ.
    engines.rule = [](const Expression*, TIBF_Area*, TIBF_AreaItem*) { return false; };
    Measure* m = Conditioned(QStringLiteral("m"), QString());
    Bind();
    EXPECT_EQ(Qualify(m, nullptr, nullptr), (Check{false, true, false}));  // items were looked at
    // With an area given and no scope, level 1 stays false although the Kitchen has items; it is
    // set on the way only when the whole file is searched.
    EXPECT_EQ(Qualify(m, kitchen, nullptr), (Check{false, false, false}));
}

TEST_F(MeasureQualificationTest, ListsOfQualifiedMeasures) {
    Conditioned(QStringLiteral("no tree"), QStringLiteral("Fridge"), false);
    Conditioned(QStringLiteral("fridge"), QStringLiteral("Fridge"));
    Conditioned(QStringLiteral("lamp"), QStringLiteral("Lamp"));
    Conditioned(QStringLiteral("file"), QStringLiteral("scopeFile"));
    Conditioned(QStringLiteral("area"), QStringLiteral("scopeArea"));
    Conditioned(QStringLiteral("area lower"), QStringLiteral("scopearea"));
    Bind();
    std::vector<Measure*> all;
    // The order of this list matters: the results come back in the same order and are read by
    // position below.
    for (Measure* m : engine.GetMeasures()->items) all.push_back(m);
    // The conditions see the template's own tree through the fixture's rule.
    engines.rule = [this, inner = engines.rule](const Expression* tree, TIBF_Area* a, TIBF_AreaItem* i) {
        // inner is a copy of the old rule taken before the assignment. Calling engines.rule from
        // here instead would make the rule call itself without end.
        return inner(tree ? &condition : nullptr, a, i);
    };

    std::vector<Measure*> qualified;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    // Set to zero here so that the count belongs to the next call alone.
    engines.setups = 0;
    engine.GetListOfPrequalifiedMeasures(all, qualified, results);
    EXPECT_EQ(engines.setups, 1);  // prepared once for all measures
    // "no tree" and "fridge" fail because the file has no fridge, and "file" fails because the
    // rule is asked without an area. "lamp" holds through Lamp B, and both area measures hold
    // through the Hall.
    EXPECT_EQ(IDs(qualified), (std::vector<QString>{QStringLiteral("lamp"), QStringLiteral("area"),
                                                    QStringLiteral("area lower")}));
    // Measures that fail get a result too, so there is one entry for each measure handed in. The
    // size is asserted first because the entries are indexed next.
    ASSERT_EQ(results.size(), all.size());
    EXPECT_EQ(results[0]->measureID, QStringLiteral("no tree"));
    EXPECT_FALSE(results[0]->level1Qualified);  // no fridge in the file
    EXPECT_TRUE(results[2]->level1Qualified && results[2]->level2Qualified);

    engine.GetListOfPrequalifiedMeasuresForSpecificAreaItem(all, lampA, kitchen, qualified, results);
    // The three measures of the previous call are gone, so the lists are refilled by a call and
    // not appended to.
    EXPECT_TRUE(qualified.empty());  // the lamp of the Kitchen fails; no area scope holds there
    EXPECT_TRUE(results[2]->level1Qualified);
    EXPECT_FALSE(results[2]->level2Qualified);
    engine.GetListOfPrequalifiedMeasuresForSpecificAreaItem(all, lampB, hall, qualified, results);
    EXPECT_EQ(IDs(qualified), (std::vector<QString>{QStringLiteral("lamp"), QStringLiteral("area"),
                                                    QStringLiteral("area lower")}));
    // A deleted item ends the check before any measure is looked at, so even the list of results
    // stays empty.
    lampB->SetHistory(HistoryText("iosDeleted"));
    engine.GetListOfPrequalifiedMeasuresForSpecificAreaItem(all, lampB, hall, qualified, results);
    EXPECT_TRUE(qualified.empty());
    EXPECT_TRUE(results.empty());

    // Per area only "scopeFile" and "scopeArea" written so are evaluated; class scopes never qualify.
    engine.GetListOfPrequalifiedMeasuresForSpecificArea(all, hall, qualified);
    // "no tree" passes although its scope is the class Fridge, because it has no condition to
    // evaluate. "area lower" is missing since its scope is compared exactly here, unlike in the
    // whole file's list.
    EXPECT_EQ(IDs(qualified), (std::vector<QString>{QStringLiteral("no tree"), QStringLiteral("area")}));
}

// The whole file's list gives for every measure what checking it alone gives, and a
// class scope evaluates its condition on the items of its class only, in file order.
TEST_F(MeasureQualificationTest, TheFilesListAgreesWithEachMeasureCheckedAlone) {
    // The class is written in capitals so that the scopes "Lamp" and "lamp" must find it ignoring
    // case.
    TIBF_AreaItem* atticLamp = AddItem(attic, QStringLiteral("Attic lamp"), QStringLiteral("HASH-C"), 1,
                                       QStringLiteral("LAMP"));
    AddItem(attic, QStringLiteral("Unknown"), QStringLiteral("HASH-D"), 1, QString());
    const char* const scopes[] = {"Lamp", "lamp", "FAN", "Fridge", "", "scopeFile", "scopeArea"};
    // Each scope gives a bare measure and then one with a tree, so the seven scopes make fourteen
    // measures and position 1 is "Lamp tree".
    for (const char* scope : scopes)
        for (bool tree : {false, true})
            Conditioned(QString::fromLatin1(scope) + (tree ? QStringLiteral(" tree") : QStringLiteral(" bare")),
                        QString::fromLatin1(scope), tree);
    Bind();
    std::vector<Measure*> all;
    for (Measure* m : engine.GetMeasures()->items) all.push_back(m);
    // The condition holds for the attic's lamp only; each evaluation is recorded.
    std::vector<const TIBF_AreaItem*> asked;
    // This rule ignores the tree, so the measures' own trees need no mapping. File and area scopes
    // ask with a null item, which is never the attic's lamp, so their conditions fail.
    engines.rule = [&](const Expression*, TIBF_Area*, TIBF_AreaItem* item) {
        asked.push_back(item);
        return item == atticLamp;
    };

    std::vector<Measure*> qualified;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    engine.GetListOfPrequalifiedMeasures(all, qualified, results);
    ASSERT_EQ(results.size(), all.size());
    std::vector<QString> alone;
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]->id.toStdString());
        const Check check = Qualify(all[i], nullptr, nullptr);
        EXPECT_EQ(results[i]->measureID, all[i]->id);
        EXPECT_EQ(results[i]->level1Qualified, check.level1);
        EXPECT_EQ(results[i]->level2Qualified, check.level2);
        if (check.result) alone.push_back(all[i]->id);
    }
    // The two ways of checking have to agree in content and in order.
    EXPECT_EQ(IDs(qualified), alone);
    // The written list keeps both ways from being wrong alike. "FAN tree" is missing because the
    // fan fails the rule, both Fridge measures because no item has the class, and the ids that
    // begin with a blank come from the empty scope.
    EXPECT_EQ(alone, (std::vector<QString>{QStringLiteral("Lamp bare"), QStringLiteral("Lamp tree"),
                                           QStringLiteral("lamp bare"), QStringLiteral("lamp tree"),
                                           QStringLiteral("FAN bare"), QStringLiteral(" bare"),
                                           QStringLiteral(" tree"), QStringLiteral("scopeFile bare"),
                                           QStringLiteral("scopeArea bare")}));
    // A class scope with a condition: the lamps in file order until one holds.
    Measure* lampTree = all[1];
    ASSERT_EQ(lampTree->id, QStringLiteral("Lamp tree"));
    // Drops what the earlier calls recorded, so that only the next one is compared.
    asked.clear();
    engine.GetListOfPrequalifiedMeasures({lampTree}, qualified, results);
    // The fan and the item without a class are never asked. The search passes the lamps of the
    // Kitchen and the Hall, which fail, and ends at the attic's.
    EXPECT_EQ(asked, (std::vector<const TIBF_AreaItem*>{lampA, lampB, atticLamp}));
}

TEST_F(MeasureQualificationTest, PostConditionsLookAtTheNewItemsOfTheModifiedInventory) {
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // The installed item is replaced by one of class "Led", which the scope "led" below has to
    // find ignoring case.
    Transform(*m, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 1}},
              QStringLiteral("LED"))->actionV1->jsonObject = ItemText(QStringLiteral("LED"), QStringLiteral("Led"));
    Transform(*m, QStringLiteral("t2"), QStringLiteral("remove"), kFanHash, {{kKitchen, 1}});
    // Only m1 is part of the proposal. The measures that follow carry conditions and change
    // nothing in the inventory.
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    Measure* led = Conditioned(QStringLiteral("led"), QStringLiteral("led"));
    Measure* fans = Conditioned(QStringLiteral("fans"), QStringLiteral("Fan"), false);
    Measure* lamps = Conditioned(QStringLiteral("lamps"), QStringLiteral("Lamp"));
    Measure* none = Conditioned(QStringLiteral("none"), QString());
    // Has to run before the post checks, as it applies the proposal and so produces the modified
    // inventory they look at.
    Calculate(QStringLiteral("p1"));
    engines.rule = [this, inner = engines.rule](const Expression* tree, TIBF_Area* a, TIBF_AreaItem* i) {
        return inner(tree ? &condition : nullptr, a, i);
    };
    const auto post = [&](const Measure* measure, TIBF_Area* area, TIBF_AreaItem* item) {
        Check c{};
        c.result = engine.IsMeasurePostQualified(measure, c.level1, c.level2, area, item);
        return c;
    };
    // The new item is named "LED", one of the two names the rule accepts.
    EXPECT_EQ(post(led, kitchen, nullptr), (Check{true, true, true}));
    EXPECT_EQ(post(led, nullptr, nullptr), (Check{true, true, true}));
    // The Kitchen's lamp was exchanged and its fan removed: neither counts any more.
    EXPECT_EQ(post(lamps, kitchen, nullptr), (Check{false, false, false}));
    EXPECT_EQ(post(fans, kitchen, nullptr), (Check{false, false, false}));
    // Nothing was installed in the Hall, so there is no new item to find.
    EXPECT_EQ(post(led, hall, nullptr), (Check{false, false, false}));
    EXPECT_EQ(post(none, kitchen, nullptr), (Check{true, true, true}));
    // A given item is checked itself; with an area, a deleted one never qualifies.
    EXPECT_EQ(post(none, nullptr, lampB), (Check{true, true, true}));
    lampB->SetHistory(HistoryText("iosDeleted"));
    EXPECT_EQ(post(none, hall, lampB), (Check{false, false, false}));
}

// Post-qualifying a list in turn gives for each measure what checking it alone gives
// right after the measures before it and itself were applied: the new items follow
// each measure that changes the inventory, also for a template that is no measure of
// the file and so changes nothing itself.
TEST_F(MeasureQualificationTest, PostQualifyingInTurnFollowsTheMeasuresApplied) {
    // "exLamp" exchanges the kitchen's lamp for an LED, "exFan" its fan for a pump.
    Measure* exLamp = NewMeasure(measures, QStringLiteral("exLamp"));
    Transform(*exLamp, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 1}})
        ->actionV1->jsonObject = ItemText(QStringLiteral("LED"), QStringLiteral("Led"));
    Measure* exFan = NewMeasure(measures, QStringLiteral("exFan"));
    Transform(*exFan, QStringLiteral("t2"), QStringLiteral("exchange"), kFanHash, {{kKitchen, 1}})
        ->actionV1->jsonObject = ItemText(QStringLiteral("Pump"), QStringLiteral("Pump"));
    // Owns the templates. The plain pointers taken from it stay valid while the vector grows,
    // since only the owning pointers move and not the measures.
    std::vector<std::unique_ptr<Measure>> templates;
    const auto templateOf = [&](const QString& id, const QString& scope, bool withTree) {
        // Not added to the fixture's measures, so the engine knows no measure with this id and
        // applying it leaves the inventory as it was.
        auto m = std::make_unique<Measure>();
        m->id = id;
        m->postConditionScope = scope;
        if (withTree) m->postConditionParseTree = std::make_unique<Expression>();
        templates.push_back(std::move(m));
        return templates.back().get();
    };
    Measure* ledTree = templateOf(QStringLiteral("led tree"), QStringLiteral("LED"), true);
    Measure* ledBare = templateOf(QStringLiteral("led bare"), QStringLiteral("led"), false);
    Measure* pumpTree = templateOf(QStringLiteral("pump tree"), QStringLiteral("Pump"), true);
    Measure* pumpBare = templateOf(QStringLiteral("pump bare"), QStringLiteral("Pump"), false);
    Measure* anyTree = templateOf(QStringLiteral("any tree"), QString(), true);
    Measure* areaTree = templateOf(QStringLiteral("area tree"), QStringLiteral("scopeArea"), true);
    Measure* fileBare = templateOf(QStringLiteral("file bare"), QStringLiteral("scopeFile"), false);
    // The same template stands before and after an exchange, so a changed answer can only come
    // from the inventory at that point of the list.
    const std::vector<Measure*> inTurn = {ledTree, ledBare, anyTree, exLamp,  ledTree,  ledBare, pumpTree,
                                          pumpBare, anyTree, exFan,  pumpTree, pumpBare, areaTree, fileBare};
    Bind();
    // Every tree is the fixture's condition: it holds for the LED, not for the pump.
    engines.rule = [this, inner = engines.rule](const Expression* tree, TIBF_Area* a, TIBF_AreaItem* i) {
        return inner(tree ? &condition : nullptr, a, i);
    };

    std::vector<Check> alone;
    for (size_t i = 0; i < inTurn.size(); ++i) {
        // Starts again from unapplied data for each position and applies measures 0 to i. Each
        // answer is thus worked out independently of the run in turn, which carries its state
        // along.
        engine.InitializeViewItemData();
        for (size_t j = 0; j <= i; ++j) engine.CalculateViewItemDataForMeasureRecursively(inTurn[j]->id);
        Check c{};
        // No area and no item are given, so the new items of the whole file are searched.
        c.result = engine.IsMeasurePostQualified(inTurn[i], c.level1, c.level2, nullptr, nullptr);
        alone.push_back(c);
    }
    const std::vector<std::unique_ptr<TMeasureQualificationResult>> results =
        PostQualifyMeasuresInTurn(engine, inTurn);
    ASSERT_EQ(results.size(), inTurn.size());
    for (size_t i = 0; i < inTurn.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(inTurn[i]->id).arg(i).toStdString());
        EXPECT_EQ(results[i]->measureID, inTurn[i]->id);
        EXPECT_EQ(results[i]->level1Qualified, alone[i].level1);
        EXPECT_EQ(results[i]->level2Qualified, alone[i].level2);
    }
    // What the new items make of the templates before and after the exchanges.
    const std::vector<Check> expected = {
        {false, false, false}, {false, false, false}, {false, false, false}, {true, true, true},
        {true, true, true},    {true, true, true},    {false, false, false}, {false, false, false},
        {true, true, true},    {true, true, true},    {false, true, false},  {true, true, true},
        {true, true, true},    {true, true, true}};
    // Entries 0 to 2 fail as nothing has been installed yet. From entry 3 on the LED is there, and
    // exLamp qualifies through it. Entry 10 finds the pump (level 1), but the condition fails for
    // it (level 2), while entry 11, without a condition, passes. Entry 12 holds through the Hall.
    EXPECT_EQ(alone, expected);
    // The view item data is left as the last measure left it.
    EXPECT_EQ(engine.AnalyzedMeasures().size(), size_t(2));
}

TEST_F(MeasureQualificationTest, AutomaticReplacementsWhoseChoiceHolds) {
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    for (int i = 0; i < 3; ++i) {
        auto* r = new AutomaticAreaItemReplacement();
        r->id = QStringLiteral("r%1").arg(i);
        // A deliberately wrong position, to show below that it is replaced by the entry's place in
        // the measure's list.
        r->arrayIndex = 99;
        // The new tree is not the fixture's condition, so the rule answers false. r0 and r2 have
        // no choice condition and are offered.
        if (i == 1) r->choiceConditionParseTree = std::make_unique<Expression>();  // holds for nothing
        m->automaticAreaItems.Add(r);
    }
    Bind();
    Measure* bound = engine.GetMeasure(QStringLiteral("m1"));
    const auto found = engine.GetAutomaticReplacementItems(bound, lampA, nullptr);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->id, QStringLiteral("r0"));
    EXPECT_EQ(found[1]->id, QStringLiteral("r2"));
    // The numbering covers r1 as well, although it was not chosen, and r2 keeps 2, its place in
    // the measure and not in the answer.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bound->automaticAreaItems[i]->arrayIndex, i);
    EXPECT_TRUE(engine.GetAutomaticReplacementItems(bound, nullptr, nullptr).empty());

    AutomaticAreaItemReplacement* first = nullptr;
    EXPECT_TRUE(engine.TryGetAutomaticReplacementItem(bound, lampA, first));
    EXPECT_EQ(first->id, QStringLiteral("r0"));
    // first still points to r0 from the call before. A call that finds nothing must set it to
    // null, so that a caller can't go on with an old choice.
    EXPECT_FALSE(engine.TryGetAutomaticReplacementItem(bound, nullptr, first));
    EXPECT_EQ(first, nullptr);
}

TEST_F(MeasureQualificationTest, TheProgramsTemplatesOfferAutomaticReplacements) {
    TIBF_Program program;
    program.ID = rtl::TGUID::NewGuid();
    program.SetMeasureLibrary(QStringLiteral("stored"));
    File()->Set_Program(&program);
    TMeasures library;
    Measure* lamps = NewMeasure(library, QStringLiteral("lamps"));
    // The scope limits the template to lamps, which is why the fan below is offered nothing.
    lamps->preConditionScope = QStringLiteral("Lamp");
    // Without a choice condition the replacement holds for whatever item the scope lets through.
    lamps->automaticAreaItems.Add(new AutomaticAreaItemReplacement());
    FakeMeasuresCache cache;
    // The cache is tied to this id, so it has to be the id the file's program carries.
    cache.id = program.ID;
    cache.measures = &library;
    app.measuresCache = &cache;
    Bind();
    EXPECT_TRUE(engine.CheckProgramHasAutomaticReplacementItemsForAreaItem(lampA));
    EXPECT_FALSE(engine.CheckProgramHasAutomaticReplacementItemsForAreaItem(fan));
    // The fixture's file outlives the local program, so the link is removed before the program is
    // destroyed.
    File()->Set_Program(nullptr);
}

TEST_F(MeasureQualificationTest, WithoutAnExpressionEngineNoConditionHolds) {
    // Takes away the engines that SetUp installed, before the measures are bound and qualified.
    app.conditionEngines = nullptr;
    Conditioned(QStringLiteral("plain"), QStringLiteral("Lamp"), false);
    Conditioned(QStringLiteral("conditioned"), QStringLiteral("Lamp"));
    Bind();
    std::vector<Measure*> all{engine.GetMeasure(QStringLiteral("plain")), engine.GetMeasure(QStringLiteral("conditioned"))};
    std::vector<Measure*> qualified;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    engine.GetListOfPrequalifiedMeasures(all, qualified, results);
    // The lamp class is found without any engine, so the measure with no condition still
    // qualifies; only the one with a tree fails.
    EXPECT_EQ(IDs(qualified), (std::vector<QString>{QStringLiteral("plain")}));
    // The lack is logged once for the call, although the file has two lamps the condition could be
    // asked for.
    EXPECT_EQ(log.LinesWith(QStringLiteral("no expression engine is installed")).size(), 1);
}

TEST_F(MeasureQualificationTest, RetiredChecksRaise) {
    Bind();
    // Both calls pass a null measure, so the error has to be raised before the measure is used.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { engine.IsMeasureApplicableForPreCondition(nullptr, {}); },
             [&] { engine.IsMeasureApplicableForPreConditionAndSpecificAreaItem(nullptr, lampA); }}) {
        // Caught by hand because the text of the error is checked as well as its type.
        try {
            call();
            ADD_FAILURE() << "no error raised";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Method needs to be converted to class identifiers"));
        }
    }
}

// The expression engine itself: only a boolean true result lets a condition hold.
TEST_F(MeasureQualificationTest, ConditionsEvaluatedByTheExpressionEngine) {
    ExpressionConditionEngines real;
    app.conditionEngines = &real;
    // Builds a tree of one operator over two literals, in the JSON form that conditions are read
    // from.
    const auto tree = [](const char* op, const char* a, const char* b) {
        return json::JsonToObject<Expression>(QStringView(QStringLiteral(
            R"({"_operator":"%1","_operand1":{"_type":"literal","_literal":"%2"},)"
            R"("_operand2":{"_type":"literal","_literal":"%3"}})").arg(QString::fromLatin1(op), QString::fromLatin1(a),
                                                                       QString::fromLatin1(b))));
    };
    struct Case {
        const char* id;
        const char* op;
        const char* a;
        const char* b;
    };
    // 7 == 7 gives true and qualifies, 7 == 8 gives false, and 1 + 1 gives a result that is no
    // boolean. That last one must not pass merely because it is not zero.
    for (const Case& c : {Case{"equal", "==", "7", "7"}, Case{"unequal", "==", "7", "8"}, Case{"number", "+", "1", "1"}}) {
        Measure* m = NewMeasure(measures, QString::fromLatin1(c.id));
        m->preConditionScope = QStringLiteral("scopeFile");
        m->preConditionParseTree = tree(c.op, c.a, c.b);
    }
    Bind();
    std::vector<Measure*> all;
    for (Measure* m : engine.GetMeasures()->items) all.push_back(m);
    std::vector<Measure*> qualified;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    engine.GetListOfPrequalifiedMeasures(all, qualified, results);
    EXPECT_EQ(IDs(qualified), (std::vector<QString>{QStringLiteral("equal")}));
    // A file scope does not depend on the area asked about, so the Kitchen gives the same answer
    // as the whole file.
    engine.GetListOfPrequalifiedMeasuresForSpecificArea(all, kitchen, qualified);
    EXPECT_EQ(IDs(qualified), (std::vector<QString>{QStringLiteral("equal")}));
}

// Two lamps with one identifier: the user is told of the duplicate when the file's
// measures are qualified, also when no condition reaches a lamp (the only measure's
// condition is over the fans), and told once.
TEST_F(MeasureQualificationTest, ADuplicateIdentifierNoConditionReachesIsReported) {
    ExpressionConditionEngines real;
    app.conditionEngines = &real;
    // Identifiers as stored objects have them, the lamps' alike.
    for (TIBF_Area* area : *File()->Areas()) {
        // Every area and item first gets an identifier of its own, so that the lamps made alike
        // below are the only duplicate that can be reported.
        area->ID = rtl::TGUID::NewGuid();
        for (TIBF_AreaItem* item : *area->AreaItems()) item->ID = rtl::TGUID::NewGuid();
    }
    lampB->ID = lampA->ID;
    Measure* m = NewMeasure(measures, QStringLiteral("fans"));
    m->preConditionScope = QStringLiteral("Fan");
    m->preConditionParseTree = json::JsonToObject<Expression>(QStringView(QStringLiteral(
        R"({"_operator":"==","_operand1":{"_type":"literal","_literal":"7"},"_operand2":{"_type":"literal","_literal":"7"}})")));
    Bind();
    // Removes anything shown up to and including the binding, so that the list compared below
    // comes from qualifying alone.
    app.messages.clear();
    std::vector<Measure*> qualified;
    std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
    engine.GetListOfPrequalifiedMeasures({m}, qualified, results);
    // The duplicate is reported but stops nothing: the fan is found, 7 == 7 holds and the measure
    // qualifies.
    EXPECT_EQ(IDs(qualified), (std::vector<QString>{QStringLiteral("fans")}));
    // The whole list is compared, so a second message, for the other lamp or for another pass over
    // the items, would fail the test.
    EXPECT_EQ(app.messages,
              QStringList{QStringLiteral("Duplicates not allowed for property %1 in Lamp").arg(lampA->ID.ToString())});
}

TEST(ScopeFromStringTest, KindsOfScopeTexts) {
    EXPECT_EQ(ScopeFromString(QString()), TMeasureScopeKind::none);
    EXPECT_EQ(ScopeFromString(QStringLiteral("scopeFile")), TMeasureScopeKind::file);
    EXPECT_EQ(ScopeFromString(QStringLiteral("SCOPEFILE")), TMeasureScopeKind::file);
    EXPECT_EQ(ScopeFromString(QStringLiteral("scopearea")), TMeasureScopeKind::area);
    // Whatever is neither empty nor one of the two scope words is taken as a class name. The bare
    // word "scope" is not enough to be read as a scope.
    EXPECT_EQ(ScopeFromString(QStringLiteral("scope")), TMeasureScopeKind::classIdentifier);
}

}  // namespace
