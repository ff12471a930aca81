// Item rule runs and the event hooks: which rule sets run for an object, the result
// texts of the plain, JSON and completeness modes, the results written into the item,
// the run's internal variables, script rules through the script host, and what the
// hooks log, keep going after and store when they finish.

#include "model/Settings.h"
#include "platform/json/Json.h"
#include "casefile/FileStates.h"
#include "documents/MeasuresAndProposals.h"
#include "tests/engine/expression/support/EngineTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "tests/engine/support/GoldenText.h"
#include "tests/support/Literals.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using testsupport::L;

// A rule set for lamps on site-assessment files, run on adding and every other event.
std::unique_ptr<Expressions> RuleSet(const QString& tag = QString(), bool isExisting = true) {
    // Only class, kind and event flags are set here. Storing into the item, JSON mode and the
    // completeness query keep their defaults, so a test that needs one of them has to switch it on
    // itself.
    auto exs = std::make_unique<Expressions>();
    exs->classIdentifier = QStringLiteral("Lamp");
    exs->isExisting = isExisting;
    // Outside JSON mode the tag does not show up in the result text, so the tests use it as a
    // label to tell sets apart. In JSON mode it becomes the name the results stand under, and,
    // when results are stored, the property that takes the whole text.
    exs->jsonResultPropertyName = tag;
    exs->evaluateOnFTSiteAssessmentData = true;
    exs->evaluateOnAddToArea = exs->evaluateOnItemInfoOpen = exs->evaluateOnItemInfoClose = true;
    exs->evaluateOnItemInfoPropertyChange = exs->evaluateOnProposalCalculation = true;
    exs->evaluateOnBeforeItemDeleting = true;
    return exs;
}

// release() gives the rule up to the set's list, so the caller's pointer is empty afterwards.
// Rules are evaluated and appear in the result text in the order they are added.
Expressions& Add(Expressions& exs, std::unique_ptr<Expression> rule) {
    exs._expressions.Add(rule.release());
    return exs;
}

// The script text is a command for FakeScriptHost, not real script code. As the tests below show,
// "value:42" yields 42, "changed" yields the changed property's name, "nothing" yields no value,
// "throw:boom" raises an error and "complete:false" answers a completeness query.
Expressions& AddScript(Expressions& exs, const QString& name, const QString& script) {
    auto rule = std::make_unique<ScriptExpression>();
    rule->version = QStringLiteral("1.0");
    rule->script = script;
    rule->resultStoragePropertyName = name;
    exs._scriptExpressions.Add(rule.release());
    return exs;
}

// A rule that gives the value of a variable, errors included.
std::unique_ptr<Expression> Show(const QString& name) {
    // "?" with a condition that is constantly true hands its branch back untouched, so an unknown
    // variable shows up as "Property not found ..." instead of the message of another operator.
    // The variable's name doubles as the result name, which makes each entry of the result text
    // tell which variable it belongs to.
    return Rule(name, Op(QStringLiteral("?"), Lit(QStringLiteral("true")), Var(name)));
}

// Fixture with one file, one area and one lamp of 12 Watts. Tests either call Run, which evaluates
// a single set directly, or put sets into the program's rule text and go through the static hooks,
// which also select the sets, log and catch errors.
class ItemRuleRuns : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        file = NewFile();
        area = AddArea(file);
        lamp = AddItem(area);
        lamp->SetF1(12.0);
        // A new record for each test, so counts such as the number of prepared hosts start from
        // zero.
        hosts = std::make_shared<FakeScriptHost::Record>();
    }

    // The sets are written out as the program's JSON text, so the hooks have to read them back the
    // way they read any program's rules. The sets are moved into the document; a test that still
    // needs one must not touch its pointer after this call.
    void SetProgramRules(std::vector<std::unique_ptr<Expressions>> sets) {
        JSONProgramExpressions doc;
        for (auto& set : sets) doc.items.Add(set.release());
        file->_Program()->SetAreaItemScripts(doc.ToJSONString());
    }
    void SetProgramRule(std::unique_ptr<Expressions> set) {
        // A braced list cannot be used here, because an initializer list copies its elements and
        // unique_ptr cannot be copied.
        std::vector<std::unique_ptr<Expressions>> sets;
        sets.push_back(std::move(set));
        SetProgramRules(std::move(sets));
    }

    // One run on a fresh engine.
    QString Run(const Expressions& exs, TBOBaseObject* item, TModifiedProperties* modified = nullptr,
                const TransformationV1* transformation = nullptr, bool isDeleting = false,
                TBOBaseObject* existing = nullptr) {
        // A new engine for each call keeps variables of an earlier run from leaking into the next.
        // The measure ID is always "M1" and the name of the changed property is empty; tests that
        // need other values call CalculateExpressions themselves.
        TExpressionEngine engine;
        TModifiedProperties list;
        // The run needs a list to report changed properties into, so the local one stands in when
        // the caller does not ask for them.
        return engine.CalculateExpressions(exs, file, area, item, existing, modified ? *modified : list, transformation,
                                           QStringLiteral("M1"), isDeleting, false, QString(), false, false);
    }

    ScriptHostFactoryScope HostFactory() {
        // The lambda holds its own reference to the record, and each engine gets a separate fake
        // host that writes into it. What a host recorded can therefore still be read after its
        // engine is gone. Callers keep the returned scope in a local for as long as scripts are to
        // run.
        return ScriptHostFactoryScope(
            [record = hosts](TExpressionEngine&) { return std::make_unique<FakeScriptHost>(record); });
    }

    // The messages (without time, kind and thread) of the lines logged with the text.
    QStringList Lines(const QString& text) const {
        // The pattern expects two words, a bracketed field, the message and the thread ID. The dot
        // has to match line breaks too, since a logged message may contain some. An entry "d t [k]
        // boom [ThreadId: 7]" gives "boom".
        static const QRegularExpression entry(QStringLiteral("^\\S+ \\S+ \\[[^\\]]*\\] (.*) \\[ThreadId: \\d+\\]$"),
                                              QRegularExpression::DotMatchesEverythingOption);
        QStringList messages;
        for (const QString& line : Logged(text)) {
            const QRegularExpressionMatch m = entry.match(line);
            // A line of another shape is kept whole, so it makes a comparison fail visibly instead
            // of vanishing from the list.
            messages << (m.hasMatch() ? m.captured(1) : line);
        }
        return messages;
    }

    TIBF_File* file = nullptr;
    TIBF_Area* area = nullptr;
    TIBF_AreaItem* lamp = nullptr;
    std::shared_ptr<FakeScriptHost::Record> hosts;
};

// ---- rule selection ------------------------------------------------------------------------

QStringList Tags(const JSONProgramExpressions& rules) {
    // The order of the sets is kept, so comparing tags checks both which sets were chosen and in
    // which order they would run.
    QStringList tags;
    for (const Expressions* exs : rules.items) tags << exs->jsonResultPropertyName;
    return tags;
}

// The fourth set spells its class in capitals and is still expected for the lamp: the class is
// compared without regard to case. Only an item that is a recommendation and not also existing is
// narrowed to the sets with isExisting false; in every other row both kinds apply, and the fan's
// set never does.
TEST_F(ItemRuleRuns, RuleSelectionByClassAndKind) {
    std::vector<std::unique_ptr<Expressions>> sets;
    sets.push_back(RuleSet(L("existing"), true));
    sets.push_back(RuleSet(L("recommended"), false));
    sets.push_back(RuleSet(L("fan"), true));
    sets.back()->classIdentifier = L("Fan");
    sets.push_back(RuleSet(L("LAMP"), true));
    sets.back()->classIdentifier = L("LAMP");
    SetProgramRules(std::move(sets));

    const struct {
        rtl::Nullable<bool> recommendation, existingAndRecommended;
        QStringList tags;
    } cases[] = {
        {{}, {}, {L("existing"), L("recommended"), L("LAMP")}},
        {false, false, {L("existing"), L("recommended"), L("LAMP")}},
        {true, {}, {L("recommended")}},
        {true, false, {L("recommended")}},
        {true, true, {L("existing"), L("recommended"), L("LAMP")}},
    };
    for (const auto& c : cases) {
        // Both flags are written for each row, null included, so no row depends on what the one
        // before it left in the lamp.
        lamp->SetIsRecommendationItem(c.recommendation);
        lamp->SetIsExistingAndRecommended(c.existingAndRecommended);
        EXPECT_EQ(Tags(*TExpressionEngine::GetItemSEpressions(lamp, file)), c.tags);
    }
    // The lamp's class was found each time, so the message that goes with the fallback to the
    // item's own texts must not appear.
    EXPECT_TRUE(Logged(L("did not find matching data")).isEmpty());
}

// No entry of the item's class, or no usable program text: the item's own expression
// texts, in order.
TEST_F(ItemRuleRuns, RuleSelectionFallsBackToTheItemsOwnTexts) {
    // The program gets rules for lamps only, so the fan has to use its own five texts. Two are
    // readable, the second is never set, the third is "null" and the fourth is broken; the result
    // is the two readable ones in the order of their slots.
    TIBF_AreaItem* fan = AddItem(area, L("Fan"));
    fan->SetSExpressions1(json::ObjectToJsonString(RuleSet(L("own 1")).get()));
    fan->SetSExpressions3(L("null"));
    fan->SetSExpressions4(L("{broken"));
    fan->SetSExpressions5(json::ObjectToJsonString(RuleSet(L("own 2")).get()));
    std::vector<std::unique_ptr<Expressions>> sets;
    sets.push_back(RuleSet(L("a")));
    sets.push_back(RuleSet(L("b")));
    SetProgramRules(std::move(sets));

    EXPECT_EQ(Tags(*TExpressionEngine::GetItemSEpressions(fan, file)), (QStringList{L("own 1"), L("own 2")}));
    // The message counts the program's sets, here the two lamp sets, not the texts found in the
    // item.
    EXPECT_EQ(Lines(L("GetItemSEpressions: did not find")),
              QStringList{L("GetItemSEpressions: did not find matching data in program. Program has 2 items")});
    // Just the broken text is worth a log line. An unset text and "null" are both ordinary ways of
    // having no rules and are skipped silently.
    EXPECT_EQ(Logged(L("GetItemSEpressions: an expression text of Fan is not readable")).size(), 1);

    // With no usable program rules the fallback happens without the "did not find" message, which
    // is kept for programs that have rules but none for the class. An empty item list counts as
    // having no rules.
    for (const char* text : {"", "null", "NULL", "{\"items\":[]}", "{not json"}) {
        log.Clear();
        file->_Program()->SetAreaItemScripts(QString::fromUtf8(text));
        EXPECT_EQ(Tags(*TExpressionEngine::GetItemSEpressions(fan, file)).size(), 2) << text;
        EXPECT_TRUE(Logged(L("did not find matching data")).isEmpty()) << text;
    }
    // The log is cleared at the start of each round, so this sees the lines of the last text only,
    // the one that is not JSON. It is reported once although the selection still succeeds through
    // the fan's own texts.
    EXPECT_EQ(Logged(L("GetItemSEpressions: the program's rules are not readable")).size(), 1);
    // A null item gives an empty list and not a null pointer. A null file merely takes away the
    // program's rules, so the fan's two own texts are still found.
    EXPECT_TRUE(TExpressionEngine::GetItemSEpressions(nullptr, file)->items.IsEmpty());
    EXPECT_EQ(TExpressionEngine::GetItemSEpressions(fan, nullptr)->items.Count(), 2);
}

// Information objects are matched to a program text by their type, so the set applies to the
// client although its class identifier is "whatever". For the building no text was set, and the
// result is an empty list.
TEST_F(ItemRuleRuns, InformationObjectsTakeTheirProgramTexts) {
    auto client = pool.Make<TIBF_ClientInfo>();
    client->SetClassIdentifier(L("ClientMap"));
    auto exs = RuleSet(L("client"));
    exs->classIdentifier = L("whatever");  // not filtered
    JSONProgramExpressions doc;
    doc.items.Add(exs.release());
    file->_Program()->SetClientInfoScripts(doc.ToJSONString());
    EXPECT_EQ(Tags(*TExpressionEngine::GetItemSEpressions(client, file)), QStringList{L("client")});
    EXPECT_TRUE(TExpressionEngine::GetItemSEpressions(pool.Make<TIBF_BuildingInfo>(), file)->items.IsEmpty());
}

// ---- result texts ----------------------------------------------------------------------------

TEST_F(ItemRuleRuns, PlainAndJsonResultTexts) {
    // Each result is written as a JSON string, whatever its type: the number 1 becomes "1" and the
    // truth value becomes "true".
    auto plain = RuleSet();
    Add(*plain, Rule(L("A"), Op(L("="), Lit(L("1")))));
    Add(*plain, Rule(L("B"), Op(L("="), Lit(L("true")))));
    EXPECT_EQ(Run(*plain, lamp), L(R"({"A":"1","B":"true"})"));

    auto json = RuleSet(L("R"));
    // In JSON mode the results are nested under the set's tag and the outer braces are left out.
    // The text is a fragment to be put into a larger object and cannot be parsed on its own.
    json->isJSONResult = true;
    Add(*json, Rule(L("A"), Op(L("="), Lit(L("x")))));
    EXPECT_EQ(Run(*json, lamp), L(R"("R":{"A":"x"})"));

    // Names and values are escaped as JSON strings: the text stays readable.
    auto quoted = RuleSet();
    // The value holds one backslash, two quotes and a line break. The raw string below shows each
    // of them escaped, and parsing the text must give the original name back.
    Add(*quoted, Rule(L("say \"hi\""), Op(L("="), Lit(L("back\\slash \"quoted\"\n")))));
    const QString text = Run(*quoted, lamp);
    EXPECT_EQ(text, L(R"({"say \"hi\"":"back\\slash \"quoted\"\n"})"));
    const auto parsed = json::Parse(text);
    EXPECT_EQ(parsed->AsObject()->Pairs().front().name, L("say \"hi\""));

    // A set that applies but has no rules gives "{}". That differs from the empty text of a set
    // that does not apply or of a deleted item.
    auto empty = RuleSet();
    EXPECT_EQ(Run(*empty, lamp), L("{}"));
}

// Rules name properties as the class mapping knows them, and the values land in generic fields:
// Result in S100_2, Flag in B2, Level in I2 and Summary in SUnlimited_1. With 12 Watts the first
// rule gives 12 + 1 = 13 and the second 12 > 10 = true.
TEST_F(ItemRuleRuns, ResultsStoredInTheItem) {
    auto plain = RuleSet();
    plain->isStoreResultInItem = true;
    Add(*plain, Rule(L("Result"), Op(L("+"), Var(L("Watts")), Lit(L("1")))));
    Add(*plain, Rule(L("Flag"), Op(L(">"), Var(L("Watts")), Lit(L("10")))));
    Add(*plain, Rule(L("Nope"), Op(L("="), Lit(L("1")))));
    TModifiedProperties modified;
    EXPECT_EQ(Run(*plain, lamp, &modified), L(R"({"Result":"13","Flag":"true","Nope":"1"})"));
    EXPECT_EQ(lamp->S100_2().ValueOrDefault(), L("13"));
    EXPECT_EQ(lamp->B2(), rtl::Nullable<bool>(true));
    // Nope is not mapped for lamps. Its value still appears in the result text, but nothing is
    // written, it is not reported as changed, and the missing accessor is logged.
    ASSERT_EQ(modified.size(), 2u);
    EXPECT_EQ(modified[0]->Name(), L("S100_2"));
    EXPECT_EQ(modified[1]->Name(), L("B2"));
    EXPECT_EQ(Lines(L("No accessor for property")), QStringList{L("No accessor for property Nope in Classmapping Lamp")});

    // JSON mode stores the whole text under its name, not the single results.
    auto json = RuleSet(L("Summary"));
    json->isJSONResult = json->isStoreResultInItem = true;
    Add(*json, Rule(L("Level"), Op(L("="), Lit(L("7")))));
    EXPECT_EQ(Run(*json, lamp, &modified), L(R"("Summary":{"Level":"7"})"));
    EXPECT_EQ(lamp->SUnlimited_1().ValueOrDefault(), L(R"("Summary":{"Level":"7"})"));
    // Level is mapped to I2, so a null here proves that its single result was not stored beside
    // the whole text.
    EXPECT_TRUE(lamp->I2().IsNull());
    // The list still held two entries from the run before, so one entry now shows that a run
    // starts the list anew instead of appending to it.
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified[0]->Name(), L("SUnlimited_1"));

    // An item whose class has no mapping gets nothing written.
    TIBF_AreaItem* unknown = AddItem(area, L("Unknown"));
    Run(*plain, unknown);
    // The set has three rules, and the missing mapping is logged three times.
    EXPECT_EQ(Lines(L("Classmapping for Unknown")).size(), 3);
}

// How each kind of result is written into each data type of mapped property.
TEST_F(ItemRuleRuns, ResultConversionForTheDataTypes) {
    // "=" turns its literal into a truth value or number where it can, while "?" hands the literal
    // over as text; that is how the rows reach each conversion. A truth value stored as text
    // becomes -1 or 0, not "true", but 1 in an integer. Halves round to the even neighbour: 2.5
    // gives 2, 3.5 gives 4 and -2.5 gives -2. An error is kept as text in a text property, and
    // becomes 0 in an integer or False in a Boolean.
    const struct {
        const char* target;  // Title "string", Result "Nullable<System.String>", Level integer, Ratio double, Flag Boolean
        std::shared_ptr<Expression> tree;
        const char* stored;  // the property's value as text afterwards
    } cases[] = {
        {"Title", Op(L("="), Lit(L("true"))), "-1"},
        {"Result", Op(L("="), Lit(L("false"))), "0"},
        {"Title", Op(L("="), Lit(L("0.1"))), "0.1"},
        {"Result", Op(L("+"), Lit(L("x")), Lit(L("1"))), "Invalid datatype in operator add"},
        {"Level", Op(L("="), Lit(L("2.5"))), "2"},
        {"Level", Op(L("="), Lit(L("3.5"))), "4"},
        {"Level", Op(L("="), Lit(L("-2.5"))), "-2"},
        {"Level", Op(L("="), Lit(L("true"))), "1"},
        {"Level", Op(L("?"), Lit(L("true")), Lit(L("12"))), "12"},
        {"Level", Op(L("+"), Lit(L("x")), Lit(L("1"))), "0"},
        {"Ratio", Op(L("="), Lit(L("2.25"))), "2.25"},
        {"Ratio", Op(L("="), Lit(L("false"))), "0"},
        {"Ratio", Op(L("?"), Lit(L("true")), Lit(L("1.5"))), "1.5"},
        {"Flag", Op(L("="), Lit(L("0.5"))), "True"},
        {"Flag", Op(L("="), Lit(L("0"))), "False"},
        {"Flag", Op(L("?"), Lit(L("true")), Lit(L("TRUE"))), "True"},
        {"Flag", Op(L("?"), Lit(L("true")), Lit(L("0"))), "False"},
        {"Flag", Op(L("+"), Lit(L("x")), Lit(L("1"))), "False"},
    };
    const TAreaItemClassMappingAccessor mapping(lamp);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto exs = RuleSet();
        exs->isStoreResultInItem = true;
        // The rule list takes a raw pointer over, while the tree in the table stays with its
        // shared_ptr. A clone keeps the two from owning the same tree.
        exs->_expressions.Add(Expression::Clone(c.tree.get()).release());
        exs->_expressions[0]->resultStoragePropertyName = QString::fromLatin1(c.target);
        Run(*exs, lamp);
        const meta::TValue value = mapping.GetPropertyAccessorByString(QString::fromLatin1(c.target))->GetValue(lamp);
        // Booleans are spelled out here, so the expected texts do not depend on how the value type
        // would write them.
        EXPECT_EQ(value.GetTag() == meta::TValue::Tag::Boolean ? (value.AsBoolean() ? L("True") : L("False"))
                                                                : value.AsString(),
                  QString::fromLatin1(c.stored));
    }

    // Text that is no number ends the run; the hook logs it and runs the next set.
    auto failing = RuleSet(L("first"));
    // "?" delivers "abc" as text, and an integer property cannot take it. The error leaves
    // CalculateExpressions as an exception, so a direct caller sees it, whereas the hook further
    // down catches it for each set separately.
    failing->isStoreResultInItem = true;
    Add(*failing, Rule(L("Level"), Op(L("?"), Lit(L("true")), Lit(L("abc")))));
    EXPECT_ANY_THROW(Run(*failing, lamp));
    auto next = RuleSet(L("second"));
    Add(*next, Rule(L("A"), Op(L("="), Lit(L("1")))));
    std::vector<std::unique_ptr<Expressions>> sets;
    sets.push_back(std::move(failing));
    sets.push_back(std::move(next));
    SetProgramRules(std::move(sets));
    TExpressionEngine::HandleOnItemAdd(file, area, lamp, nullptr, nullptr, QString());
    // The failed set is logged together with its own JSON. Only the start of that JSON is
    // compared, which keeps the check independent of the set's remaining fields.
    const QStringList failure = Lines(L("TExpressionEngine.HandleOnAddAreaItem exception"));
    ASSERT_EQ(failure.size(), 1);
    EXPECT_TRUE(failure[0].startsWith(L("TExpressionEngine.HandleOnAddAreaItem exception 'abc' is not a valid integer "
                                        "value in expression: {\"importBasicFileData\":false")))
        << failure[0].toStdString();
    // The failed set produces no result line, and the set behind it still ran.
    EXPECT_EQ(Lines(L("TExpressionEngine.HandleOnAddAreaItem result:")),
              QStringList{L("TExpressionEngine.HandleOnAddAreaItem result: {\"A\":\"1\"}")});
}

// ---- the run's variables ----------------------------------------------------------------------

TEST_F(ItemRuleRuns, InternalVariablesOfARun) {
    // Each rule shows one variable, and the expected lists below follow the order of these names.
    // Position 2, for instance, is Internal.AreaItemID and position 5 is
    // Internal.IstransformationDefined.
    auto exs = RuleSet();
    for (const char* name : {"Internal.IsDeleting", "Existing.IsDefined", "Internal.AreaItemID",
                             "Internal.AreaItemHashID", "Internal.MustBeChanged", "Internal.IstransformationDefined",
                             "Internal.MeasureID", "Internal.TransformationID", "Existing.Watts",
                             "Existing.Internal.AreaItemID", "Existing.Internal.MustBeChanged"})
        Add(*exs, Show(QString::fromLatin1(name)));
    lamp->SetAreaItemHashID(L("H1"));
    TIBF_AreaItem* existing = AddItem(area);
    existing->SetF1(40.0);
    existing->SetMustBeChanged(true);
    existing->ID = rtl::TGUID::Empty();  // not stored yet

    // Reads the values of a result text in document order, without their names. The parsed
    // document is held in a local because the loop walks through nodes it owns.
    auto Values = [](const QString& text) {
        QStringList values;
        const std::unique_ptr<json::Node> document = json::Parse(text);
        for (const json::Object::Pair& pair : document->AsObject()->Pairs())
            values << pair.value->AsString()->Value();
        return values;
    };
    const QString notFound = L("Property not found ");
    // Existing.IsDefined is there even without an existing item and says false, so rules can ask
    // before they read other Existing variables. With no transformation its variables are not
    // defined at all, the measure ID included, although Run passes "M1".
    EXPECT_EQ(Values(Run(*exs, lamp)),
              (QStringList{L("false"), L("false"), lamp->ID.ToString(), L("H1"), L("false"),
                           notFound + L("Internal.IstransformationDefined"), notFound + L("Internal.MeasureID"),
                           notFound + L("Internal.TransformationID"), notFound + L("Existing.Watts"),
                           notFound + L("Existing.Internal.AreaItemID"),
                           notFound + L("Existing.Internal.MustBeChanged")}));

    // Deleting, with an existing item and a transformation whose targets stand.
    TransformationV1 transformation;
    transformation.id = L("T1");
    transformation.actionV1 = std::make_unique<TransformationActionV1>();
    for (int i = 0; i < 3; ++i) transformation.actionV1->targets.Add(new AreaTarget());
    // The existing item's values now appear under the Existing prefix. Its empty ID is shown as
    // "not assigned" and not as a string of zeros, and Internal.MustBeChanged remains that of the
    // lamp while Existing.Internal.MustBeChanged is true.
    EXPECT_EQ(Values(Run(*exs, lamp, nullptr, &transformation, true, existing)),
              (QStringList{L("true"), L("true"), lamp->ID.ToString(), L("H1"), L("false"), L("true"), L("M1"),
                           L("T1"), L("40"), L("not assigned"), L("true")}));

    // One deleted target of three: the transformation counts as absent.
    transformation.actionV1->targets[1]->isDeleted = true;
    lamp->ID = rtl::TGUID::Empty();
    const QStringList values = Values(Run(*exs, lamp, nullptr, &transformation));
    EXPECT_EQ(values[2], L("not assigned"));
    EXPECT_EQ(values[5], L("false"));
    EXPECT_EQ(values[6], notFound + L("Internal.MeasureID"));
}

// Sets that do not apply and deleted items give an empty text; the hooks log it.
TEST_F(ItemRuleRuns, SetsThatDoNotApply) {
    // The set is flagged for site-assessment files only, so on a file of another type it yields an
    // empty text and not "{}".
    auto exs = RuleSet();
    Add(*exs, Rule(L("A"), Op(L("="), Lit(L("1")))));
    file->SetFileType(TEnumFileType::ConsolidatedSiteAssessmentData);
    EXPECT_EQ(Run(*exs, lamp), QString());
    // The file type is put back first, so that the next empty text can only come from the lamp's
    // deleted state.
    file->SetFileType(TEnumFileType::SiteAssessmentData);
    lamp->SetHistory(L(R"({"stages":[],"itemState":"iosDeleted"})"));
    EXPECT_EQ(Run(*exs, lamp), QString());
    SetProgramRule(std::move(exs));
    TExpressionEngine::HandleOnItemInfoOpen(file, area, lamp, nullptr, nullptr, QString());
    // A set that was skipped still gets its result line, with nothing after the colon.
    EXPECT_EQ(Lines(L("TExpressionEngine.HandleOnItemInfoOpen result:")),
              QStringList{L("TExpressionEngine.HandleOnItemInfoOpen result: ")});
}

// Each hook runs the sets of its event, logs under its name and tells of missing data.
TEST_F(ItemRuleRuns, HooksRunTheSetsOfTheirEvent) {
    using Hook = TModifiedProperties (*)(TIBF_File*, TIBF_Area*, TBOBaseObject*, TBOBaseObject*,
                                         const TransformationV1*, const QString&);
    // Each row ties a hook to the flag that selects its sets and to the name it logs under. The
    // name is not always that of the method: HandleOnItemAdd logs as HandleOnAddAreaItem.
    const struct {
        const char* logName;
        Hook hook;
        bool Expressions::*flag;
    } hooks[] = {
        {"TExpressionEngine.HandleOnAddAreaItem", &TExpressionEngine::HandleOnItemAdd, &Expressions::evaluateOnAddToArea},
        {"TExpressionEngine.HandleOnItemInfoOpen", &TExpressionEngine::HandleOnItemInfoOpen,
         &Expressions::evaluateOnItemInfoOpen},
        {"TExpressionEngine.HandleOnItemInfoClose", &TExpressionEngine::HandleOnItemInfoClose,
         &Expressions::evaluateOnItemInfoClose},
        {"TExpressionEngine.HandleOnProposalCalculation", &TExpressionEngine::HandleOnProposalCalculation,
         &Expressions::evaluateOnProposalCalculation},
        {"TExpressionEngine.HandleOnBeforeItemDeleting", &TExpressionEngine::HandleOnBeforeItemDeleting,
         &Expressions::evaluateOnBeforeItemDeleting},
    };
    for (const auto& h : hooks) {
        SCOPED_TRACE(h.logName);
        log.Clear();
        auto on = RuleSet(L("on"));
        // RuleSet switches the events on, so the five in the table are cleared first and the one
        // under test is set again through the member pointer. The property-change flag stays on in
        // both sets, and none of these hooks may react to it.
        on->evaluateOnAddToArea = on->evaluateOnItemInfoOpen = on->evaluateOnItemInfoClose = false;
        on->evaluateOnProposalCalculation = on->evaluateOnBeforeItemDeleting = false;
        (*on).*(h.flag) = true;
        on->isStoreResultInItem = true;
        // The rule reads Internal.IsDeleting, so its value also shows which hook ran it: the
        // deleting hook passes true and the other four pass false.
        Add(*on, Rule(L("Result"), Op(L("?"), Var(L("Internal.IsDeleting")), Lit(L("deleting")), Lit(L("kept")))));
        auto off = RuleSet(L("off"));
        off->evaluateOnAddToArea = off->evaluateOnItemInfoOpen = off->evaluateOnItemInfoClose = false;
        off->evaluateOnProposalCalculation = off->evaluateOnBeforeItemDeleting = false;
        Add(*off, Rule(L("Title"), Op(L("="), Lit(L("off")))));
        std::vector<std::unique_ptr<Expressions>> sets;
        sets.push_back(std::move(on));
        sets.push_back(std::move(off));
        SetProgramRules(std::move(sets));

        const TModifiedProperties modified = h.hook(file, area, lamp, nullptr, nullptr, QString());
        const bool deleting = QString::fromLatin1(h.logName).endsWith(L("Deleting"));
        const QString value = deleting ? L("deleting") : L("kept");
        // The whole list is compared, so a result line from the "off" set would fail the check as
        // well.
        EXPECT_EQ(Lines(QString::fromLatin1(h.logName) + L(" result:")),
                  QStringList{QString::fromLatin1(h.logName) + L(" result: {\"Result\":\"") + value + L("\"}")});
        EXPECT_EQ(lamp->S100_2().ValueOrDefault(), value);
        EXPECT_EQ(lamp->Name(), QString());
        ASSERT_EQ(modified.size(), 1u);

        // A null item must be reported and not evaluated. The lines of the call before are still
        // in the log, but the filter text leaves them out.
        h.hook(file, area, nullptr, nullptr, nullptr, QString());
        EXPECT_EQ(Lines(L(" missing data")), QStringList{QString::fromLatin1(h.logName) + L(" missing data")});
    }
    log.Clear();
    // This hook takes the changed property's name as an extra argument and so does not fit the
    // Hook type of the table.
    TExpressionEngine::HandleOnItemInfoPropertyChange(file, area, nullptr, nullptr, nullptr, QString(), L("Watts"));
    EXPECT_EQ(Lines(L(" missing data")), QStringList{L("TExpressionEngine.HandleOnItemInfoPropertyChange missing data")});
}

// The hooks keep a program's rules while its text stays the same: a changed text
// (even one of the same length), another program's text, a text that is not
// readable (logged on every call) and the first text again each give their own
// rules.
TEST_F(ItemRuleRuns, HooksFollowTheProgramsCurrentRuleText) {
    // The values used below, "one", "two" and "six", have the same length, so the rule texts do
    // too. Rules kept by text length alone would give a stale result here.
    const auto rulesGiving = [](const QString& value) {
        auto set = RuleSet(L("set"));
        set->isStoreResultInItem = true;
        Add(*set, Rule(L("Result"), Op(L("="), Lit(value))));
        JSONProgramExpressions doc;
        doc.items.Add(set.release());
        return doc.ToJSONString();
    };
    TIBF_File* other = NewFile();
    TIBF_AreaItem* otherLamp = AddItem(AddArea(other));
    other->_Program()->SetAreaItemScripts(rulesGiving(L("six")));
    const auto resultOf = [&](TIBF_File* f, TIBF_AreaItem* item) {
        // The stored result is emptied before each call; a hook that runs nothing then returns an
        // empty text and not the value of an earlier call.
        item->SetS100_2(QString());
        TExpressionEngine::HandleOnItemAdd(f, item->Area(), item, nullptr, nullptr, QString());
        return item->S100_2().ValueOrDefault();
    };

    file->_Program()->SetAreaItemScripts(rulesGiving(L("one")));
    EXPECT_EQ(resultOf(file, lamp), L("one"));
    EXPECT_EQ(resultOf(file, lamp), L("one"));
    file->_Program()->SetAreaItemScripts(rulesGiving(L("two")));
    EXPECT_EQ(resultOf(file, lamp), L("two"));
    // Going to the other program and back checks that the rules kept for one program are not
    // handed to the other.
    EXPECT_EQ(resultOf(other, otherLamp), L("six"));
    EXPECT_EQ(resultOf(file, lamp), L("two"));

    log.Clear();
    file->_Program()->SetAreaItemScripts(L("{broken"));
    for (int call = 0; call < 3; ++call) EXPECT_EQ(resultOf(file, lamp), QString());
    // An unreadable text is reported on each of the three calls, so the failure must not be
    // remembered silently. The lamp has no expression texts of its own, which is why no result is
    // stored meanwhile.
    EXPECT_EQ(Logged(L("the program's rules are not readable")).size(), 3);

    file->_Program()->SetAreaItemScripts(rulesGiving(L("one")));
    EXPECT_EQ(resultOf(file, lamp), L("one"));
    EXPECT_EQ(resultOf(other, otherLamp), L("six"));
}

// A file-set-up of a later set empties the file's variables; the minimal ones are set
// up again after it, so a rule of that set still finds them.
TEST_F(ItemRuleRuns, FileVariablesSurviveALaterSetUp) {
    auto* client = pool.Make<TIBF_ClientInfo>();
    client->SetZip(L("10115"));
    file->SetClientInfo(client);
    auto first = RuleSet(L("first"));
    Add(*first, Show(L("File.ZIP")));
    auto second = RuleSet(L("second"));
    // importBasicFileData makes the second set load the file's variables anew within the same hook
    // call. The first set relies on the minimal variables alone.
    second->importBasicFileData = true;
    Add(*second, Show(L("File.ZIP")));
    Add(*second, Show(L("User.UserName")));
    std::vector<std::unique_ptr<Expressions>> sets;
    sets.push_back(std::move(first));
    sets.push_back(std::move(second));
    SetProgramRules(std::move(sets));
    TExpressionEngine::HandleOnItemAdd(file, area, lamp, nullptr, nullptr, QString());
    // User.UserName is empty but defined: an unknown variable would show "Property not found"
    // here. File.ZIP has the same value before and after the reload.
    EXPECT_EQ(Lines(L("HandleOnAddAreaItem result:")),
              (QStringList{L(R"(TExpressionEngine.HandleOnAddAreaItem result: {"File.ZIP":"10115"})"),
                           L(R"(TExpressionEngine.HandleOnAddAreaItem result: {"File.ZIP":"10115","User.UserName":""})")}));
}

// ---- script rules -------------------------------------------------------------------------------

TEST_F(ItemRuleRuns, ScriptRulesThroughTheScriptHost) {
    // The scope has to stay alive in this local; the engines created below find their script host
    // through it.
    const auto factory = HostFactory();
    auto exs = RuleSet();
    exs->isStoreResultInItem = true;
    Add(*exs, Rule(L("Result"), Op(L("="), Lit(L("expr")))));
    AddScript(*exs, L("Level"), L("value:42"));
    AddScript(*exs, L("Title"), L("changed"));
    AddScript(*exs, L("Label"), L("nothing"));
    // The fake host leaves this value behind as a global script property, and the run must write
    // it into the file's own field, checked below.
    hosts->globalValue = L("kept");
    TExpressionEngine engine;
    TModifiedProperties modified;
    // "Watts" is passed as the name of the changed property. The script "changed" returns that
    // name, so it ends up in Title and from there in the lamp's name.
    const QString text = engine.CalculateExpressions(*exs, file, area, lamp, nullptr, modified, nullptr, QString(),
                                                     false, false, L("Watts"), false, false);
    // The expression rule comes first in the text, followed by the script rules in their own
    // order. A script without a value gives an empty text here.
    EXPECT_EQ(text, L(R"({"Result":"expr","Level":"42","Title":"Watts","Label":""})"));
    EXPECT_EQ(lamp->I2(), rtl::Nullable<int32_t>(42));
    EXPECT_EQ(lamp->Name(), L("Watts"));
    // The script gave no value, so the field stays null instead of becoming an empty text. The
    // property still counts as written, which brings the list to four entries for four rules.
    EXPECT_TRUE(lamp->S100_1().IsNull());
    EXPECT_EQ(modified.size(), 4u);
    EXPECT_EQ(hosts->prepared, 1);
    // The host is given the item for the run and lets go of it at the end, recorded as "-".
    // Otherwise it would keep a pointer to an object that may be gone by the next run.
    EXPECT_EQ(hosts->currentItems, (QStringList{L("Lamp"), L("-")}));
    EXPECT_TRUE(file->GlobalScriptProperties().ValueOrDefault().contains(L("\"value\":\"kept\"")));

    // A failing script ends the run; the host lets go of the item all the same.
    auto failing = RuleSet();
    AddScript(*failing, L("Level"), L("throw:boom"));
    // Outside completeness mode a script error is passed on to the caller. The same engine is used
    // again, so its host must not be prepared a second time.
    EXPECT_ANY_THROW(engine.CalculateExpressions(*failing, file, area, lamp, nullptr, modified, nullptr, QString(),
                                                 false, false, QString(), false, false));
    EXPECT_EQ(hosts->prepared, 1);  // once per engine
    EXPECT_EQ(hosts->currentItems.last(), L("-"));
}

TEST_F(ItemRuleRuns, ScriptRulesWithoutHost) {
    // Without a host the run still completes: the script rule gives an empty value and the skipped
    // rules are logged once under the item's class.
    const ScriptHostFactoryScope noHost(nullptr);
    auto exs = RuleSet();
    AddScript(*exs, L("Level"), L("value:42"));
    EXPECT_EQ(Run(*exs, lamp), L(R"({"Level":""})"));
    EXPECT_EQ(Lines(L("Script rules of")), QStringList{L("Script rules of Lamp not run: no script host")});
}

TEST_F(ItemRuleRuns, Completeness) {
    const auto factory = HostFactory();
    // The completeness flag changes what a run returns: a single truth value as text in place of a
    // JSON object.
    auto Set = [](std::initializer_list<const char*> scripts) {
        auto exs = RuleSet();
        exs->evaluateOnIsCompleteQuery = true;
        for (const char* script : scripts) AddScript(*exs, L("IsComplete"), QString::fromLatin1(script));
        return exs;
    };
    // A script without an answer is passed over, and the first false stands even though a later
    // script says true. A decided answer is written with a capital letter.
    EXPECT_EQ(Run(*Set({"nothing", "complete:false", "complete:true"}), lamp), L("False"));
    EXPECT_EQ(Run(*Set({"complete:true"}), lamp), L("True"));
    // With no answer from any script the item counts as complete. This default is written in lower
    // case, and it is logged because nobody decided it.
    EXPECT_EQ(Run(*Set({"nothing"}), lamp), L("true"));
    EXPECT_EQ(Lines(L("CalculateIsQueryCompleteExpression has")),
              QStringList{L("CalculateIsQueryCompleteExpression has no implementation for IsComplete. Returning true "
                            "as completeness value by default.")});
    // Unlike other script rules, a completeness script that fails does not throw out of the run.
    // The error is logged and the text stays empty.
    EXPECT_EQ(Run(*Set({"throw:boom"}), lamp), QString());
    EXPECT_EQ(Lines(L("CalculateIsQueryCompleteExpression failed")),
              QStringList{L("CalculateIsQueryCompleteExpression failed: boom")});

    // The hook: any false answers false; a text that is no truth value is logged.
    const struct {
        std::vector<std::vector<const char*>> sets;
        bool answer;
        int exceptions;
    } cases[] = {{{{"complete:true"}, {"complete:false"}}, false, 0},
                 {{{"complete:true"}, {"throw:boom"}}, true, 1},
                 {{{"nothing"}}, true, 0},
                 {{}, true, 0}};
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<Expressions>> sets;
        for (const auto& scripts : c.sets) {
            auto set = RuleSet();
            set->evaluateOnIsCompleteQuery = true;
            for (const char* script : scripts) AddScript(*set, L("IsComplete"), QString::fromLatin1(script));
            sets.push_back(std::move(set));
        }
        SetProgramRules(std::move(sets));
        log.Clear();
        EXPECT_EQ(TExpressionEngine::HandleOnIsCompleteQuery(file, area, lamp, nullptr, nullptr, QString()), c.answer);
        const QStringList results = Lines(L("HandleOnIsCompleteQuery result:"));
        ASSERT_FALSE(results.isEmpty());
        EXPECT_EQ(results.last(), L("TExpressionEngine.HandleOnIsCompleteQuery result: ") +
                                      (c.answer ? L("True") : L("False")));
        EXPECT_EQ(Lines(L("HandleOnIsCompleteQuery exception")).size(), c.exceptions);
    }
    // A null item counts as complete.
    EXPECT_TRUE(TExpressionEngine::HandleOnIsCompleteQuery(file, area, nullptr, nullptr, nullptr, QString()));
}

// The hooks finish their engine: the dynamic UI configuration as scripts left it goes
// into the file's state row and the settings are saved. An engine that is only
// destroyed stores nothing.
TEST_F(ItemRuleRuns, HooksFinishTheirEngine) {
    // Scripts can change the dynamic UI configuration, so a script rule and a host are needed for
    // there to be something to store.
    const auto factory = HostFactory();
    auto* settings = new TKOSettings();
    Manager().Save(settings);
    app.settings = settings;
    TKOFileState* state = AddFileState(file);
    ASSERT_NE(state, nullptr);

    auto exs = RuleSet();
    AddScript(*exs, L("Level"), L("value:1"));
    {
        // The block ends the engine's life before the check. The run itself changed the
        // configuration inside the engine, yet the state row must remain null, since destroying
        // the engine is not finishing it.
        TExpressionEngine engine;
        TModifiedProperties modified;
        engine.CalculateExpressions(*exs, file, area, lamp, nullptr, modified, nullptr, QString(), false, false,
                                    QString(), false, false);
    }
    EXPECT_TRUE(state->DynamicUIConfiguration().IsNull());

    SetProgramRule(std::move(exs));
    TExpressionEngine::HandleOnItemAdd(file, area, lamp, nullptr, nullptr, QString());
    EXPECT_TRUE(state->DynamicUIConfiguration().ValueOrDefault().contains(L("\"skipGetPhotos\":true")));
    // The row is read from the database too, which shows that the hook saved the state and did not
    // just change the object in memory.
    EXPECT_TRUE(
        db->ObjectManager()->Connection().QueryText(L("SELECT DYNAMIC_UICONFIGURATION FROM KOFILE_STATE")).contains(
            L("\"skipGetPhotos\":true")));
    // The services must not keep pointing at this test's settings after it ends.
    app.settings = nullptr;
}

// The detail screen's pair on one engine: set-up evaluates nothing; each edit runs the
// property-change sets with the item as it now is.
TEST_F(ItemRuleRuns, DetailScreenPair) {
    auto exs = RuleSet();
    exs->isStoreResultInItem = true;
    Add(*exs, Rule(L("Result"), Op(L("*"), Var(L("Watts")), Lit(L("2")))));
    SetProgramRule(std::move(exs));

    TExpressionEngine engine;
    // Set-up loads the variables, as the check for File.ZIP shows, and leaves the result unset.
    engine.SetupHandleOnItemInfoPropertyChange(file, area, lamp, nullptr, nullptr, QString());
    EXPECT_TRUE(lamp->S100_2().IsNull());
    EXPECT_TRUE(engine.FileData().contains(L("File.ZIP")));

    // The lamp is changed after set-up. The rule must give 30 * 2 = 60; working from the item as
    // it was at set-up would give 24.
    lamp->SetF1(30.0);
    TModifiedProperties modified = engine.HandleOnItemInfoPropertyChangeNoCF(file, area, lamp, nullptr, nullptr,
                                                                             QString(), L("Watts"), rtl::Variant(30.0));
    EXPECT_EQ(lamp->S100_2().ValueOrDefault(), L("60"));
    EXPECT_EQ(modified.size(), 1u);
    EXPECT_EQ(Lines(L("HandleOnItemInfoPropertyChangeNoCF result:")),
              QStringList{L(R"(TExpressionEngine.HandleOnItemInfoPropertyChangeNoCF result: {"Result":"60"})")});

    // An unknown property, a class without mapping and a null item are each logged with their own
    // message, and none of them throws. The engine can go on being used after each.
    engine.HandleOnItemInfoPropertyChangeNoCF(file, area, lamp, nullptr, nullptr, QString(), L("Nope"), rtl::Variant());
    EXPECT_EQ(Lines(L("unknown property name")),
              QStringList{L("TExpressionEngine.HandleOnItemInfoPropertyChangeNoCF: unknown property name: Nope")});
    TIBF_AreaItem* unknown = AddItem(area, L("Unknown"));
    engine.HandleOnItemInfoPropertyChangeNoCF(file, area, unknown, nullptr, nullptr, QString(), L("Watts"),
                                              rtl::Variant(1));
    EXPECT_EQ(Lines(L("invalid classmapping")),
              QStringList{L("TExpressionEngine.HandleOnItemInfoPropertyChangeNoCF: invalid classmapping for : Unknown")});
    engine.HandleOnItemInfoPropertyChangeNoCF(file, area, nullptr, nullptr, nullptr, QString(), L("Watts"),
                                              rtl::Variant(1));
    EXPECT_EQ(Lines(L("NoCF missing data")).size(), 1);
}

// ---- golden hook results -----------------------------------------------------------------------

// Every hook on a table of items (existing, recommended, both, deleted, of a class the
// program has no rules for, an information object), with the program's rules, then
// with changed rules, with a text that is not readable and with the first rules
// again: the result texts, what each call changed and logged and the items' values
// afterwards, byte for byte as before.
TEST_F(ItemRuleRuns, HookResultsForATableOfItemsAreUnchanged) {
    // The two variants differ in the limit of Flag, 40 or 20, and in whether the failing set also
    // runs on adding. Rules kept from the previous pass would therefore show in the recorded text.
    const auto programText = [](int variant) {
        auto lamps = RuleSet(L("lamps"));
        lamps->isStoreResultInItem = true;
        lamps->evaluateOnIsCompleteQuery = false;
        Add(*lamps, Rule(L("Ratio"), Op(L("*"), Var(L("Watts")), Var(L("Count")))));
        Add(*lamps, Rule(L("Flag"), Op(L(">"), Var(L("Watts")), Lit(variant == 1 ? L("40") : L("20")))));
        Add(*lamps, Rule(L("Result"), Op(L("?"), Var(L("Existing.IsDefined")), Lit(L("replaces")), Var(L("Label")))));
        // The half makes the rounding visible: a Count of 3 gives 3.5, stored as 4, and a Count of
        // 1 gives 1.5, stored as 2.
        Add(*lamps, Rule(L("Level"), Op(L("+"), Var(L("Count")), Lit(L("0.5")))));
        Add(*lamps, Rule(L("Title"), Op(L("?"), Var(L("Internal.IstransformationDefined")), Var(L("Internal.MeasureID")),
                                         Lit(L("no measure")))));
        // The rule reads the property it writes. Once the deleting hook has put "deleting" there,
        // later hooks and passes read that value, so the order of the calls is part of the
        // expected text.
        Add(*lamps, Rule(L("Label"), Op(L("?"), Var(L("Internal.IsDeleting")), Lit(L("deleting")), Var(L("Label")))));
        Add(*lamps, Rule(L("Summary"), Op(L("="), Var(L("Internal.AreaItemHashID")))));
        // The tag Summary is also the name of a mapped property, which takes the whole JSON text.
        // For the recommended lamp of 60 Watts, half is 30.
        auto recommended = RuleSet(L("Summary"), false);
        recommended->isJSONResult = recommended->isStoreResultInItem = true;
        Add(*recommended, Rule(L("half"), Op(L("/"), Var(L("Watts")), Lit(L("2")))));
        Add(*recommended, Rule(L("zip"), Op(L("="), Var(L("File.ZIP")))));
        auto failing = RuleSet(L("failing"));
        failing->isStoreResultInItem = true;
        failing->evaluateOnAddToArea = variant == 1;
        // "abc" cannot be stored in an integer, so this set ends in a logged exception; the two
        // sets after it show that the hooks go on.
        Add(*failing, Rule(L("Level"), Op(L("="), Lit(L("abc")))));
        auto completeness = RuleSet(L("complete"));
        completeness->evaluateOnIsCompleteQuery = true;
        // This set is meant for proposal files, and the test's file is a site assessment, so its
        // value "never" must not reach any item.
        auto offFile = RuleSet(L("other files"));
        offFile->evaluateOnFTSiteAssessmentData = false;
        offFile->evaluateOnFTProposalData = true;
        Add(*offFile, Rule(L("Result"), Op(L("="), Lit(L("never")))));
        JSONProgramExpressions doc;
        // Each set is released into the document, and the order here is the order in which the
        // hooks run them.
        for (auto* set : {lamps.release(), recommended.release(), failing.release(), completeness.release(),
                          offFile.release()})
            doc.items.Add(set);
        return doc.ToJSONString();
    };
    auto* client = pool.Make<TIBF_ClientInfo>();
    client->SetClassIdentifier(L("ClientMap"));
    client->SetZip(L("10115"));
    file->SetClientInfo(client);
    auto clientRules = RuleSet(L("client"));
    clientRules->classIdentifier = L("whatever");
    clientRules->isStoreResultInItem = true;
    // The rule multiplies its own property, so the value grows by half with each run that stores
    // it and reveals a run too many or too few.
    Add(*clientRules, Rule(L("Rebate"), Op(L("*"), Var(L("Rebate")), Lit(L("1.5")))));
    JSONProgramExpressions clientDoc;
    clientDoc.items.Add(clientRules.release());
    file->_Program()->SetClientInfoScripts(clientDoc.ToJSONString());
    client->SetF1(10.0);

    // Rows without a replaced item or a transformation leave the last two members at null.
    struct Row {
        const char* name;
        TBOBaseObject* object;
        TBOBaseObject* existing = nullptr;
        const TransformationV1* transformation = nullptr;
    };
    TIBF_AreaItem* existing = lamp;
    existing->SetF1(12.0);
    existing->SetI1(3);
    existing->SetS100_1(L("T8"));
    existing->SetB1(true);
    existing->SetAreaItemHashID(L("HASH-1"));
    TIBF_AreaItem* recommended = AddItem(area);
    recommended->SetIsRecommendationItem(true);
    recommended->SetF1(60.0);
    recommended->SetI1(2);
    recommended->SetAreaItemHashID(L("HASH-2"));
    // With both flags set the item takes the sets of both kinds, and it is the one row that has a
    // replaced item and a transformation.
    TIBF_AreaItem* both = AddItem(area);
    both->SetIsRecommendationItem(true);
    both->SetIsExistingAndRecommended(true);
    both->SetF1(41.0);
    both->SetI1(1);
    both->SetS100_1(L("LED"));
    TIBF_AreaItem* deleted = AddItem(area);
    deleted->SetHistory(L(R"({"stages":[],"itemState":"iosDeleted"})"));
    deleted->SetF1(5.0);
    TIBF_AreaItem* fan = AddItem(area, L("Fan"));
    fan->SetF1(3.0);
    // The program has no rules for fans, so these come from the item's own text, even in the pass
    // with the broken program text. Adding 1 to Speed each time makes the number of runs visible.
    auto fanRules = RuleSet(L("own"));
    fanRules->classIdentifier = L("Fan");
    fanRules->isStoreResultInItem = true;
    Add(*fanRules, Rule(L("Speed"), Op(L("+"), Var(L("Speed")), Lit(L("1")))));
    fan->SetSExpressions1(json::ObjectToJsonString(fanRules.get()));
    TransformationV1 transformation;
    transformation.id = L("T1");
    transformation.actionV1 = std::make_unique<TransformationActionV1>();
    transformation.actionV1->targets.Add(new AreaTarget());
    const Row rows[] = {{"existing", existing},
                        {"recommended", recommended},
                        {"both, replacing", both, existing, &transformation},
                        {"deleted", deleted},
                        {"fan", fan},
                        {"client", client}};

    using Hook = TModifiedProperties (*)(TIBF_File*, TIBF_Area*, TBOBaseObject*, TBOBaseObject*,
                                         const TransformationV1*, const QString&);
    const std::pair<const char*, Hook> hooks[] = {
        {"add", &TExpressionEngine::HandleOnItemAdd},
        {"open", &TExpressionEngine::HandleOnItemInfoOpen},
        {"close", &TExpressionEngine::HandleOnItemInfoClose},
        {"proposal", &TExpressionEngine::HandleOnProposalCalculation},
        {"deleting", &TExpressionEngine::HandleOnBeforeItemDeleting},
    };
    const auto names = [](const TModifiedProperties& modified) {
        QStringList list;
        // A null entry is written as "?" so that it shows in the text instead of crashing the
        // test.
        for (const meta::PropertyInfo* property : modified) list << (property ? property->Name() : L("?"));
        return list.join(QLatin1Char(','));
    };
    const auto number = [](const rtl::Nullable<double>& v) {
        return v.HasValue() ? rtl::FloatToStrGeneral(v.Value(), 15) : L("null");
    };
    const auto integer = [](const rtl::Nullable<int32_t>& v) {
        return v.HasValue() ? QString::number(v.Value()) : L("null");
    };
    const auto truth = [](const rtl::Nullable<bool>& v) {
        return v.HasValue() ? (v.Value() ? L("true") : L("false")) : L("null");
    };
    // Null fields are spelled out for numbers and truth values, but a null text and an empty one
    // look alike here.
    const auto values = [&](const TBOBaseObject* object) {
        QStringList list;
        if (const auto* item = dynamic_cast<const TIBF_AreaItem*>(object)) {
            list << L("F1=") + number(item->F1()) << L("F2=") + number(item->F2()) << L("I1=") + integer(item->I1())
                 << L("I2=") + integer(item->I2()) << L("B1=") + truth(item->B1()) << L("B2=") + truth(item->B2())
                 << L("S100_1=") + item->S100_1().ValueOrDefault() << L("S100_2=") + item->S100_2().ValueOrDefault()
                 << L("SUnlimited_1=") + item->SUnlimited_1().ValueOrDefault() << L("Name=") + item->Name();
        } else if (const auto* info = dynamic_cast<const TIBF_ClientInfo*>(object)) {
            list << L("F1=") + number(info->F1()) << L("Zip=") + info->Zip();
        }
        return list.join(L(" | "));
    };

    QString text;
    // Writes a heading and the log lines since the previous record, then clears the log so that
    // each call shows only its own lines. Lines strips time and thread ID, which would otherwise
    // differ from run to run.
    const auto record = [&](const QString& what) {
        text += what + QLatin1Char('\n');
        for (const QString& line : Lines(QString())) text += L("  log: ") + line + QLatin1Char('\n');
        log.Clear();
    };
    // The last text equals the first, but the results need not: the items keep the values the
    // earlier passes stored. The client's rules stand in another program text and stay the same
    // throughout.
    const QString passes[] = {programText(1), programText(2), L("{broken"), programText(1)};
    int pass = 0;
    for (const QString& rules : passes) {
        ++pass;
        file->_Program()->SetAreaItemScripts(rules);
        log.Clear();
        for (const Row& row : rows) {
            for (const auto& [name, hook] : hooks) {
                const TModifiedProperties modified =
                    hook(file, area, row.object, row.existing, row.transformation, L("M1"));
                record(QStringLiteral("pass %1 | %2 | %3 | changed: %4")
                           .arg(pass)
                           .arg(QString::fromLatin1(row.name), QString::fromLatin1(name), names(modified)));
            }
            const TModifiedProperties changed = TExpressionEngine::HandleOnItemInfoPropertyChange(
                file, area, row.object, row.existing, row.transformation, L("M1"), L("Watts"));
            record(QStringLiteral("pass %1 | %2 | change | changed: %3")
                       .arg(pass)
                       .arg(QString::fromLatin1(row.name), names(changed)));
            const bool complete = TExpressionEngine::HandleOnIsCompleteQuery(file, area, row.object, row.existing,
                                                                             row.transformation, L("M1"));
            record(QStringLiteral("pass %1 | %2 | complete: %3")
                       .arg(pass)
                       .arg(QString::fromLatin1(row.name), complete ? L("true") : L("false")));
            // The detail screen uses one engine for set-up and edit, unlike the static hooks
            // above, so a new one is made for each row.
            TExpressionEngine engine;
            engine.SetupHandleOnItemInfoPropertyChange(file, area, row.object, row.existing, row.transformation,
                                                       L("M1"));
            const TModifiedProperties edited = engine.HandleOnItemInfoPropertyChangeNoCF(
                file, area, row.object, row.existing, row.transformation, L("M1"), L("Watts"), rtl::Variant(44.0));
            record(QStringLiteral("pass %1 | %2 | detail screen | changed: %3")
                       .arg(pass)
                       .arg(QString::fromLatin1(row.name), names(edited)));
            text += QStringLiteral("pass %1 | %2 | values: %3\n").arg(pass).arg(QString::fromLatin1(row.name), values(row.object));
        }
    }
    // Rows, hooks, passes and stored values build on each other, so adding or reordering any of
    // them changes the text from that point on.
    testsupport::ExpectGolden(QStringLiteral(KELVANE_GOLDEN_DIR), L("HookResults.txt"), text);
}

}  // namespace
