// Item-script chaining driven by scripts: the chain's depth limit, each item run
// once per trigger in one chain (and again in the next chain), refusals, and
// recommended items whose changes go back into the measures document.

#include "engine/expression/DataAccessorSupport.h"
#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

// Checks how item scripts start other item scripts through TAVO. SetRules stores one script per
// item class in the program, and EvaluateFromFile starts a chain from a file script and returns
// the number of items evaluated, or -1 for a refused call, as text. The scripts leave their traces
// in item properties that the tests read through the item's fields: for a lamp, Count is I1, Label
// is S100_1, Result is S100_2 and Watts is F1. Recommended items have no place in an area yet, so
// their results are read back from the stored measures document.
class DataAccessorChaining : public ScriptFixture {
protected:
    // The program's item scripts: one rule set per class, storing its result in the
    // item's Result property.
    void SetRules(std::initializer_list<std::pair<const char*, QString>> scripts) {
        // Builds the complete document and stores it in one go, so a second call replaces the
        // earlier rules instead of adding to them.
        JSONProgramExpressions doc;
        for (const auto& [classIdentifier, script] : scripts) {
            std::unique_ptr<Expressions> exs = ScriptRuleSet(QString::fromLatin1(classIdentifier), script);
            exs->isStoreResultInItem = true;
            // Relies on ScriptRuleSet giving the rule set at least one script expression.
            exs->_scriptExpressions[0]->resultStoragePropertyName = L("Result");
            // release() gives up the ownership here, and the list takes the rule set over.
            doc.items.Add(exs.release());
        }
        file->_Program()->SetAreaItemScripts(doc.ToJSONString());
    }
    // `ids` is pasted in as script source, not as a string, so callers pass an array literal from
    // Ids or, to provoke a refusal, something like 'x'. Both placeholders are filled in one pass.
    QString EvaluateFromFile(const QString& ids, const char* trigger) {
        return RunFileText(L("function Run; begin Result := TAVO.EvaluateItemScripts(%1, '%2'); end;\n")
                               .arg(ids, QString::fromLatin1(trigger)));
    }
    // Gives a script array literal with each id in quotes, such as ['{A}', '{B}'].
    static QString Ids(std::initializer_list<const TIBF_AreaItem*> items) {
        QStringList ids;
        for (const TIBF_AreaItem* item : items) ids << L("'") + item->ID.ToString() + L("'");
        return L("[") + ids.join(L(", ")) + L("]");
    }
};

// Each lamp counts its runs and evaluates the lamp its Label names: the ninth call of
// the chain is refused, the calls above it complete.
TEST_F(DataAccessorChaining, ChainStopsAtDepthEight) {
    std::vector<TIBF_AreaItem*> lamps;
    for (int i = 0; i < 10; ++i) {
        lamps.push_back(AddItem(kitchen));
        // Count starts at 0 and not at null, so the number read later is the number of runs.
        lamps.back()->SetI1(0);
    }
    // Lamp 0 names lamp 1 and so on up to lamp 8 naming lamp 9; the last lamp has no Label and
    // would end the chain by itself if the limit did not.
    for (int i = 0; i < 9; ++i) lamps[i]->SetS100_1(lamps[i + 1]->ID.ToString());
    SetRules({{"Lamp", ItemScript("TAVO.SetProperty('Count', TAVO.GetProperty('Count') + 1);\n"
                                  "if TAVO.GetProperty('Label') <> '' then\n"
                                  "  Result := TAVO.EvaluateItemScripts([TAVO.GetProperty('Label')], 'OnItemInfoClose');")}});
    // The file's call counts only the item it was given, not those evaluated further down. The
    // scripts use the trigger name without "evaluate" in front, and both spellings are accepted.
    EXPECT_EQ(EvaluateFromFile(Ids({lamps[0]}), "evaluateOnItemInfoClose"), L("1"));
    for (int i = 0; i < 10; ++i) {
        // Lamp i runs at depth i + 1, so lamp 7 runs at depth 8 and lamps 8 and 9 are never
        // reached.
        EXPECT_EQ(lamps[i]->I1().ValueOrDefault(0), i < 8 ? 1 : 0) << i;
        // Lamps 0 to 6 store the 1 their own call returned; lamp 7 stores -1, because its call
        // would have been the ninth.
        EXPECT_EQ(lamps[i]->S100_2().ValueOrDefault(), i < 7 ? L("1") : i == 7 ? L("-1") : QString()) << i;
    }
    EXPECT_EQ(Lines(L("chain depth limit")),
              QStringList{L("TAVO.EvaluateItemScripts: chain depth limit (8) reached, call is skipped")});
    const QStringList done = Lines(L("=> evaluated"));
    ASSERT_EQ(done.size(), 8);
    // A call logs its line when it is finished, so the innermost one comes first and the file's
    // own call last.
    EXPECT_EQ(done.first(), L("TAVO.EvaluateItemScripts('OnItemInfoClose') => evaluated 1 item(s) at chain depth 8."));
    EXPECT_EQ(done.last(), L("TAVO.EvaluateItemScripts('evaluateOnItemInfoClose') => evaluated 1 item(s) at chain depth 1."));
}

// An item runs once per trigger in one chain, also when it asks for itself again;
// for another trigger it runs; a new chain runs it again.
TEST_F(DataAccessorChaining, EachItemOncePerTriggerAndChain) {
    SetRules({{"Lamp", ItemScript("TAVO.SetProperty('Count', TAVO.GetProperty('Count') + 1);\n"
                                  "Result := IntToStr(TAVO.EvaluateItemScripts([TAVO.GetProperty('Internal.AreaItemID')], 'iteminfoclose'))\n"
                                  "  + IntToStr(TAVO.EvaluateItemScripts([TAVO.GetProperty('Internal.AreaItemID')], 'OnAddToArea'));")}});
    lamp->SetI1(0);
    // The lamp is listed twice, and the second mention is skipped and not counted.
    EXPECT_EQ(EvaluateFromFile(Ids({lamp, lamp}), "iteminfoclose"), L("1"));
    // close (from the file) -> close again: skipped, add: runs -> close and add: skipped.
    EXPECT_EQ(lamp->I1(), rtl::Nullable<int32_t>(2));
    // The inner run for the add trigger ends first; the outer run then writes its own result over
    // it: 0 for the skipped close and 1 for the add.
    EXPECT_EQ(lamp->S100_2(), L("01"));
    // Close inside the first run, close and add inside the add run, and the second mention in the
    // file's list: 1 + 2 + 1 = 4.
    EXPECT_EQ(Lines(L("was already evaluated")).size(), 4);
    EXPECT_EQ(Lines(L("was already evaluated")).first(),
              L("TAVO.EvaluateItemScripts: item %1 was already evaluated for trigger iteminfoclose in this chain, skipped")
                  .arg(lamp->ID.ToString()));
    EXPECT_EQ(EvaluateFromFile(Ids({lamp}), "ITEMINFOCLOSE"), L("1"));
    // The new chain adds the same two runs, 2 + 2 = 4. The trigger in capitals is accepted, so its
    // case does not matter.
    EXPECT_EQ(lamp->I1(), rtl::Nullable<int32_t>(4));
}

TEST_F(DataAccessorChaining, RefusalsAndUnknownItems) {
    SetRules({{"Lamp", ItemScript("TAVO.SetProperty('Count', 9);")}});
    spare->SetI1(0);
    TIBF_File* other = NewFile();
    // An item of another file: its id is well formed but must not be found from this one.
    TIBF_AreaItem* foreign = AddItem(AddArea(other));
    EXPECT_EQ(EvaluateFromFile(L("'x'"), "iteminfoclose"), L("-1"));
    EXPECT_EQ(EvaluateFromFile(Ids({lamp}), "OnSomething"), L("-1"));
    // An unknown id does not refuse the whole call: it is logged and passed over, and the spare
    // item alone is counted.
    EXPECT_EQ(EvaluateFromFile(Ids({foreign, spare}), "beforeitemdeleting"), L("1"));
    EXPECT_EQ(spare->I1(), rtl::Nullable<int32_t>(9));
    EXPECT_TRUE(foreign->I1().IsNull());
    TExpressionEngine engine;
    engine.BeginAuditScriptProcessing(nullptr);
    // Both calls get empty arrays and still return -1, so the missing file is noticed first; with
    // a file, an empty pair of arrays gives 0.
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.EvaluateItemScripts([], 'addtoarea'),\n"
                                     "  TAVO.EvaluateRecommendedItemScripts([[], []], 'addtoarea')]);"),
                          &engine),
              L("-1,-1"));
    EXPECT_EQ(Lines(L("TAVO.Evaluate")),
              (QStringList{L("TAVO.EvaluateItemScripts: ids is not a 1d array"),
                           L("TAVO.EvaluateItemScripts: unknown trigger OnSomething"),
                           L("TAVO.EvaluateItemScripts: unknown id %1").arg(foreign->ID.ToString()),
                           L("TAVO.EvaluateItemScripts('beforeitemdeleting') => evaluated 1 item(s) at chain depth 1."),
                           L("TAVO.EvaluateItemScripts: no file assigned"),
                           L("TAVO.EvaluateRecommendedItemScripts: no file assigned")}));
}

// The lamps the measures would install run their scripts; a changed item goes back
// into the measures document, an unchanged one does not. Inside the evaluation,
// neither a nested one nor SetPropertyRecommended is allowed.
TEST_F(DataAccessorChaining, RecommendedItems) {
    auto* installed = pool.Make<TIBF_AreaItem>();
    installed->SetClassIdentifier(L("Lamp"));
    installed->SetF1(100.0);
    TMeasures measures;
    Measure* m = AddMeasure(measures, L("M1"));
    AddTransformation(*m, L("T1"), installed, L("add"), {{kitchen, 1}});
    AddTransformation(*m, L("T2"), fan, L("add"), {{kitchen, 1}});
    StoreMeasures(measures);
    // The lamp script tries both forbidden calls from inside its own evaluation. The nested one
    // returns -1, which goes into Result in front of the measure and transformation ids.
    SetRules({{"Lamp", ItemScript("TAVO.SetProperty('Watts', TAVO.GetProperty('Watts') + 1);\n"
                                  "TAVO.SetPropertyRecommended('M1', 'T1', 'Watts', 5);\n"
                                  "Result := IntToStr(TAVO.EvaluateRecommendedItemScripts(TAVO.SearchGlobalRecommendedItemIDS('Lamp'), 'addtoarea'))\n"
                                  "  + TAVO.GetProperty('Internal.MeasureID') + TAVO.GetProperty('Internal.TransformationID');")},
              {"Fan", ItemScript("Result := 'fan';")}});
    // The fan's stored text is kept to be compared letter by letter after the run.
    const QString fanBefore = StoredMeasures()->items[0]->transformations[1]->actionV1->jsonObject;

    EXPECT_EQ(RunFileText(FileScript("Result := Join([\n"
                                     "  TAVO.EvaluateRecommendedItemScripts(TAVO.SearchGlobalRecommendedItemIDS('Lamp'), 'OnItemInfoOpen'),\n"
                                     "  TAVO.EvaluateRecommendedItemScripts([['M1', 'M1', 'M9'], ['T2', 'T1', 'T1']], 'OnItemInfoOpen'),\n"
                                     "  TAVO.EvaluateRecommendedItemScripts('x', 'OnItemInfoOpen'),\n"
                                     "  TAVO.EvaluateRecommendedItemScripts([['M1'], ['T1', 'T2']], 'OnItemInfoOpen'),\n"
                                     "  TAVO.EvaluateRecommendedItemScripts([['M1'], ['T1']], 'Nope')]);")),
              L("1,2,-1,-1,-1"));
    const std::unique_ptr<TMeasures> stored = StoredMeasures();
    const std::unique_ptr<TIBF_AreaItem> item = ReadRecommendedItem(stored->items[0]->transformations[0]);
    ASSERT_NE(item, nullptr);
    // The first call finds T1 by search and the second names it in a pair, so 100 becomes 102. Had
    // SetPropertyRecommended gone through, the value 5 would have interfered.
    EXPECT_EQ(item->F1(), rtl::Nullable<double>(102.0));  // one run per call
    EXPECT_EQ(item->S100_2(), L("-1M1T1"));
    // The fan was evaluated, being one of the two items the second call counted, yet its stored
    // text stays as it was.
    EXPECT_EQ(stored->items[0]->transformations[1]->actionV1->jsonObject, fanBefore);
    EXPECT_EQ(Lines(L("SetPropertyRecommended")).size(), 2);
    EXPECT_EQ(Lines(L("SetPropertyRecommended")).first(),
              L("TAVO.SetPropertyRecommended: cannot be used while EvaluateRecommendedItemScripts is running, call is "
                "skipped"));
    EXPECT_EQ(Lines(L("nested recommended")).size(), 2);
    // The first two lines come from the two runs of T1. The M9 line follows because that pair
    // stands last in the second call, and then each of the three calls that return -1 adds one.
    EXPECT_EQ(Lines(L("TAVO.EvaluateRecommendedItemScripts: ")),
              (QStringList{L("TAVO.EvaluateRecommendedItemScripts: nested recommended evaluations are not supported, call "
                             "is skipped"),
                           L("TAVO.EvaluateRecommendedItemScripts: nested recommended evaluations are not supported, call "
                             "is skipped"),
                           L("TAVO.EvaluateRecommendedItemScripts: transformation not found for measureID M9, "
                             "transformationID T1"),
                           L("TAVO.EvaluateRecommendedItemScripts: pairs is not in the SearchGlobalRecommendedItemIDS "
                             "format"),
                           L("TAVO.EvaluateRecommendedItemScripts: measure and transformation id arrays do not match"),
                           L("TAVO.EvaluateRecommendedItemScripts: unknown trigger Nope")}));

    // An empty pair of arrays evaluates nothing and writes nothing.
    const QString before = file->FileMeasures().ValueOrDefault();
    file->SetFileMeasures(before);
    // Empty arrays are a valid list of pairs, so the answer is 0 and not the -1 of a refusal.
    EXPECT_EQ(RunFileText(FileScript("Result := TAVO.EvaluateRecommendedItemScripts([[], []], 'addtoarea');")), L("0"));
    EXPECT_EQ(file->FileMeasures().ValueOrDefault(), before);
}

}  // namespace
