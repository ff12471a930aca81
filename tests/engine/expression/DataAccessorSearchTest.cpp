// Global search and bulk retrieval driven by scripts: values and identifiers of the
// file's existing items and of the items its collector measures would install,
// single values by identifier, the bulk rows of recommended, exchanged and existing
// items, and their log.

#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

// The fixture file with a deleted lamp, a third area and measures: M1 (collector)
// adds lamps of 100 W in the kitchen (2), the hall (3) and the attic (4, deleted),
// exchanges the spare lamp for one of 20 W, exchanges the deleted lamp, adds a lamp
// of 7 W whose only target is deleted, adds a fan and exchanges a lamp the hall does
// not hold for one of 33 W; M2 (a proposal's clone, in
// proposal P1) adds a lamp of 55 W in the kitchen.
class DataAccessorSearch : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        SaveModule(L("Heating"), {{L("Heater"),
                                   L("IBF_AreaItem"),
                                   {{L("Watts"), L("F1"), L("double")}, {L("Installed"), L("LastModifiedDate"), L("date")}}}});
        Rebuild();
        gone = AddItem(hall);
        gone->SetF1(99.0);
        gone->SetAreaItemHashID(L("HASH-GONE"));
        MarkDeleted(gone);
        attic = AddArea(file);
        attic->SetName(L("Attic"));
        attic->SetCompareID(rtl::TGUID::NewGuid());

        TMeasures measures;
        Measure* m1 = AddMeasure(measures, L("M1"));
        AddTransformation(*m1, L("T1"), Template(100), L("add"), {{kitchen, 2}, {hall, 3}, {attic, 4, true}});
        AddTransformation(*m1, L("T2"), Template(20), L("exchange"), {{hall, 1}}, L("HASH-SPARE"));
        AddTransformation(*m1, L("T3"), Template(25), L("exchange"), {{hall, 1}}, L("HASH-GONE"));
        AddTransformation(*m1, L("T4"), Template(7), L("add"), {{attic, 1, true}});
        AddTransformation(*m1, L("T6"), fan, L("add"), {{kitchen, 1}});
        AddTransformation(*m1, L("T7"), Template(33), L("exchange"), {{hall, 1}}, L("HASH-NONE"));
        Measure* m2 = AddMeasure(measures, L("M2"));
        m2->usage = L("Proposal");
        AddTransformation(*m2, L("T5"), Template(55), L("add"), {{kitchen, 1}});
        Proposals proposals;
        auto* proposal = new Proposal();
        proposal->id = L("P1");
        proposal->measureIDs.Add(L("M2"));
        proposals.items.Add(proposal);
        StoreMeasures(measures, &proposals);
        log.Clear();
    }
    TIBF_AreaItem* Template(double watts) {
        auto* item = pool.Make<TIBF_AreaItem>();
        item->SetClassIdentifier(L("Lamp"));
        item->SetF1(watts);
        return item;
    }
    QString Compare(const TIBF_Area* area) const { return area->CompareID().ValueOrDefault().ToString(); }

    TIBF_AreaItem* gone = nullptr;
    TIBF_Area* attic = nullptr;
};

TEST_F(DataAccessorSearch, SearchValuesAndIdentifiers) {
    EXPECT_EQ(RunFileText(FileScript("Result := Join(TAVO.SearchGlobal('Lamp', 'Watts', True)) + '|' +\n"
                                     "  Join(TAVO.SearchGlobal('Lamp', 'Watts', False)) + '|' +\n"
                                     "  Join(TAVO.SearchGlobal('lamp', 'Watts', True)) + '|' +\n"
                                     "  Join(TAVO.SearchGlobal('Nope', 'Watts', True)) + '|' +\n"
                                     "  Join(TAVO.SearchGlobal('Lamp', 'Nope', False)) + '|' +\n"
                                     "  Join(TAVO.SearchGlobalExistingItemIDS('Lamp')) + '|' +\n"
                                     "  Join(TAVO.SearchGlobalExistingItemIDS('Nope')) + '|' +\n"
                                     "  Join(TAVO.SearchGlobalRecommendedItemIDS('Lamp')) + '|' +\n"
                                     "  Join(TAVO.SearchGlobalRecommendedItemIDS('Heater'));")),
              L("60,40|100,20,25,7,33||||%1,%2||[M1,M1,M1,M1,M1],[T1,T2,T3,T4,T7]|[],[]")
                  .arg(lamp->ID.ToString(), spare->ID.ToString()));
    EXPECT_EQ(Lines(L("Expression Engine SearchGlobal")),
              (QStringList{L("Expression Engine SearchGlobal: invalid class mapping for Nope"),
                           L("Expression Engine SearchGlobal: unknown property Nope for Lamp"),
                           L("Expression Engine SearchGlobal: invalid class mapping for Nope")}));
}

TEST_F(DataAccessorSearch, SingleValuesByIdentifier) {
    TIBF_File* other = NewFile();
    TIBF_AreaItem* foreign = AddItem(AddArea(other));
    const QString script = L("function Run;\nbegin\n  Result := Join([\n"
                             "    TAVO.GetPropertyGlobal('Lamp', '%1', 'Watts'),\n"
                             "    TAVO.GetPropertyGlobal('Fan', '%1', 'Speed'),\n"
                             "    TAVO.GetPropertyGlobal('Heater', '%1', 'Installed'),\n"
                             "    TAVO.GetPropertyGlobal('Lamp', '%2', 'Watts'),\n"
                             "    TAVO.GetPropertyGlobal('Lamp', '%1', 'Nope'),\n"
                             "    TAVO.GetPropertyGlobalRecommended('M1', 'T1', 'transformation.itemcount'),\n"
                             "    TAVO.GetPropertyGlobalRecommended('m1', 't1', 'Transformation.%3.ItemCount'),\n"
                             "    TAVO.GetPropertyGlobalRecommended('M1', 'T1', 'Watts'),\n"
                             "    TAVO.GetPropertyGlobalRecommended('M1', 'T4', 'Watts'),\n"
                             "    TAVO.GetPropertyGlobalRecommended('M1', 'T1', 'Transformation.Other')]);\n"
                             "end;\n")
                             .arg(spare->ID.ToString(), foreign->ID.ToString(), Compare(hall).toLower());
    // The item's own class is not compared; a date-time property gives null; an item
    // of another file is unknown; a transformation whose first target is deleted is absent.
    EXPECT_EQ(RunFileText(script), L("40,40,null,null,null,5,3,100,null,null"));
    EXPECT_EQ(Lines(L("GetPropertyGlobal")),
              (QStringList{L("Expression Engine GetPropertyGlobal: unknown id %1 for Lamp").arg(foreign->ID.ToString()),
                           L("Expression Engine GetPropertyGlobal: unknown property Nope for Lamp"),
                           L("Expression Engine GetPropertyGlobalRecommended: transformation not found for property "
                             "Watts, measureID M1, transformationID T4"),
                           L("Expression Engine GetPropertyGlobalRecommended: unknown property Transformation.Other "
                             "for measureID M1, transformationID T1, classIdentifier Lamp")}));
}

// A transformation's item count is held at the 32-bit bounds, as every other count
// sum is, whatever counts a measures document brings; a sum that comes back within
// them is exact.
TEST_F(DataAccessorSearch, TransformationItemCountHeldAtBounds) {
    TMeasures measures;
    Measure* measure = AddMeasure(measures, L("M9"));
    AddTransformation(*measure, L("Up"), Template(1), L("add"), {{kitchen, INT32_MAX}, {hall, 1}});
    AddTransformation(*measure, L("Down"), Template(1), L("add"), {{kitchen, INT32_MIN}, {hall, -1}});
    AddTransformation(*measure, L("Back"), Template(1), L("add"), {{kitchen, INT32_MAX}, {hall, 1}, {attic, -5}});
    StoreMeasures(measures);
    EXPECT_EQ(RunFileText(FileScript("Result := Join([\n"
                                     "  TAVO.GetPropertyGlobalRecommended('M9', 'Up', 'Transformation.ItemCount'),\n"
                                     "  TAVO.GetPropertyGlobalRecommended('M9', 'Down', 'Transformation.ItemCount'),\n"
                                     "  TAVO.GetPropertyGlobalRecommended('M9', 'Back', 'Transformation.ItemCount')]);")),
              L("2147483647,-2147483648,2147483643"));
}

// The row summary a script makes: area, existing (oid, count, state, values),
// recommended (count, values).
const char* kRows =
    "function Rows(r): String;\n"
    "var i, row;\n"
    "begin\n"
    "  Result := IntToStr(r.items.Count);\n"
    "  for i := 0 to r.items.Count - 1 do\n"
    "  begin\n"
    "    row := r.items[i];\n"
    "    Result := Result + ';' + row.areaID;\n"
    "    if row.hasRecommendation then Result := Result + ' rec ' + IntToStr(row.recommendedCount) + ' '\n"
    "      + Join(row.recommendedValues) + ' ' + FloatToStr(row.unitItemCost) + ' ' + row.recommendedInspectionState;\n"
    "    if row.hasExisting then Result := Result + ' ex ' + row.existingOID + ' ' + IntToStr(row.existingCount) + ' '\n"
    "      + IntToStr(row.existingInstallationState) + ' ' + Join(row.existingValues);\n"
    "  end;\n"
    "end;\n";

TEST_F(DataAccessorSearch, BulkRows) {
    JSONModel_AreaItemHistoryItems history;
    auto* stage = new JSONModel_AreaItemHistoryStage();
    stage->stageID = 3;
    stage->state = JSONModel_AreaItemHistoryItemState::hisInstalled;
    history.stages.Add(stage);
    lamp->SetHistory(JSONModel_AreaItemHistoryItems::ToString(&history));
    lamp->SetItemCount(4);
    app.lastFileStageID = 3;

    const QString script =
        QString::fromLatin1(kRows) +
        L("function Run;\nbegin\n"
          "  Result := Rows(TAVO.RetrieveGlobalPropertiesRecommendedAndExistingBulk('LAMP', ['Watts', 'Label', 'Nope'], False, ''))\n"
          "    + '|' + Rows(TAVO.RetrieveGlobalPropertiesRecommendedAndExistingBulk('Lamp', [], True, 'p1'))\n"
          "    + '|' + Rows(TAVO.RetrieveGlobalPropertiesRecommendedAndExistingBulk('Lamp', ['Watts'], True, 'P9'))\n"
          "    + '|' + Rows(TAVO.RetrieveGlobalPropertiesRecommendedAndExistingBulk('Lamp', 'Watts', False, ''))\n"
          "    + '|' + Rows(TAVO.RetrieveGlobalPropertiesRecommendedAndExistingBulk('Nope', ['Watts'], False, ''));\n"
          "end;\n");
    const QString k = Compare(kitchen), h = Compare(hall);
    const QString expected =
        // Recommended rows in measure, transformation and target order (the deleted
        // target, the exchanges of a deleted and of a missing item and the fan left
        // out), the exchange
        // with its existing item, then the existing lamp no exchange covers. A lamp
        // without an entry for the stage counts with the state a new entry gets on an
        // assessment (hisAssessed).
        L("4;%1 rec 2 100,null,null 12.5 pending;%2 rec 3 100,null,null 12.5 pending;"
          "%2 rec 1 20,null,null 12.5 pending ex %3 1 0 40,null,null;%1 ex %4 4 3 60,null,null")
            .arg(k, h, spare->ID.ToString(), lamp->ID.ToString()) +
        L("|3;%1 rec 1  12.5 pending;%1 ex %4 4 3 ;%2 ex %3 1 1 ").arg(k, h, spare->ID.ToString(), lamp->ID.ToString()) +
        L("|0|0|0");
    EXPECT_EQ(RunFileText(script), expected);
    const QString prefix = L("Expression Engine RetrieveGlobalPropertiesRecommendedAndExistingBulk: ");
    EXPECT_EQ(Lines(prefix + L("unknown property")).size(), 5);  // one per row and item
    EXPECT_EQ(Lines(L("existing item")),
              (QStringList{prefix + L("existing item HASH-NONE not found in area Hall for lamp"),
                           prefix + L("existing item area %1 not found for lamp").arg(h)}));
    EXPECT_EQ(Lines(prefix + L("invalid")),
              (QStringList{prefix + L("invalid proposalID P9"), prefix + L("invalid class mapping for nope")}));
    EXPECT_EQ(Lines(prefix + L("arrayOfPropertyNames")),
              QStringList{prefix + L("arrayOfPropertyNames is null or empty for lamp")});
}

TEST_F(DataAccessorSearch, BulkResultLog) {
    RunFile(FileScript("TAVO.LogTDataAccessorBulkResult(TAVO.RetrieveGlobalPropertiesRecommendedAndExistingBulk('Nope', [], False, ''));"));
    EXPECT_EQ(Lines(L("TAVO.LogString")),
              (QStringList{L("TAVO.LogString => TAVO.LogTDataAccessorBulkResult-> Start"), L("TAVO.LogString => Item Count: 0"),
                           L("TAVO.LogString => TAVO.LogTDataAccessorBulkResult-> End")}));
    log.Clear();
    RunFile(FileScript("TAVO.LogTDataAccessorBulkResult(TAVO.RetrieveGlobalPropertiesRecommendedAndExistingBulk('Lamp', ['Watts'], True, 'P1'));"));
    const QStringList lines = KindLines(L("TAVO.LogString"));
    ASSERT_GE(lines.size(), 30);
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{L("SCRIPT LOG: TAVO.LogString => TAVO.LogTDataAccessorBulkResult-> Start"),
                           L("SCRIPT LOG: TAVO.LogString => Item Count: 3"), L("SCRIPT LOG: TAVO.LogString => ItemIndex: 0"),
                           L("SCRIPT LOG: TAVO.LogString => AreaID: ") + Compare(kitchen),
                           L("SCRIPT LOG: TAVO.LogString => hasExisting: False")}));
    EXPECT_TRUE(lines.contains(L("SCRIPT LOG: TAVO.LogString => unitItemCost: 12.5")));
    EXPECT_TRUE(lines.contains(L("SCRIPT LOG: TAVO.LogString => recommendedInspectionState: pending")));
    const qsizetype values = lines.indexOf(L("SCRIPT LOG: TAVO.LogString => recommendedValues->"));
    ASSERT_GE(values, 0);
    EXPECT_EQ(lines.mid(values + 1, 3), (QStringList{L("SCRIPT LOG: TAVO.LogString => IsArray:"),
                                                      L("SCRIPT LOG: TAVO.LogString => 0: 55"),
                                                      L("SCRIPT LOG: TAVO.LogString => ")}));
    EXPECT_EQ(lines.last(), L("SCRIPT LOG: TAVO.LogString => TAVO.LogTDataAccessorBulkResult-> End"));
}

}  // namespace
