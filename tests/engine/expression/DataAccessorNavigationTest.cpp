// Navigation requests driven by scripts: what each request records, the last
// successful one winning with its info line, failed requests leaving the pending one,
// and the requests that need the file.

#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

using T = TDataAccessorOpenItemType;

// Runs navigation calls in scripts and examines the one pending request that the engine's script
// host holds afterwards. Request puts the calls into a Join, so each call's result can be read
// next to the request that was left. SetUp adds to the fixture file what some calls look up: a
// document, and a measure with one transformation. Each Request uses an engine of its own, so
// requests compete only within one call of it.
class DataAccessorNavigation : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        file->SetSignableDocuments(L(R"({"documents":[{"name":"Contract"}]})"));
        TMeasures measures;
        Measure* m = AddMeasure(measures, L("M1"));
        // The kitchen is the only target of T1, so an inspection rating for T1 succeeds with the
        // kitchen's identifier and fails with any other area.
        AddTransformation(*m, L("T1"), lamp, L("add"), {{kitchen, 2}});
        StoreMeasures(measures);
    }
    // Runs the requests in one script; the request left, and the script's results.
    TDataAccessorOpenAction Request(const QString& calls, QString* results = nullptr) {
        TExpressionEngine engine;
        engine.BeginAuditScriptProcessing(file);
        // The calls become the elements of one array and run from left to right, so the n-th
        // joined value belongs to the n-th call.
        const QString value = RunFileText(L("function Run; begin Result := Join([%1]); end;\n").arg(calls), &engine);
        if (results) *results = value;
        // The action is returned by value, because the engine that holds it ends with this
        // function.
        return engine.ScriptHost()->OpenAction();
    }
};

TEST_F(DataAccessorNavigation, WhatEachRequestRecords) {
    const QString kitchenID = kitchen->CompareID().ValueOrDefault().ToString();
    // The cases show which requests record the spelling found in the file and which keep the
    // script's own. 'contract' becomes Contract and 'KITCHEN' becomes Kitchen, the latter in the
    // id and not in the name. The report name, the fuel type and the measure and transformation
    // identifiers stay as passed, as does an item identifier without braces.
    const struct {
        QString call;
        T type;
        QString name, id, areaID;
    } cases[] = {
        {L("TAVO.OpenDocument('contract')"), T::daotDocument, L("Contract"), {}, {}},
        {L("TAVO.OpenDocuments"), T::daotDocuments, {}, {}, {}},
        {L("TAVO.OpenArea('KITCHEN')"), T::daotArea, {}, L("Kitchen"), {}},
        {L("TAVO.OpenAreaItemExisting('hall', 'ceiling FAN')"), T::daotAreaItem, {}, fan->ID.ToString(), {}},
        {L("TAVO.OpenAreaItemExistingByID('%1')").arg(spare->ID.ToStringNoBraces()), T::daotAreaItem, {},
         spare->ID.ToStringNoBraces(), {}},
        {L("TAVO.OpenInfo"), T::daotInfo, {}, {}, {}},
        {L("TAVO.OpenClientInfo"), T::daotClientInfo, {}, {}, {}},
        {L("TAVO.OpenBuildingInfo"), T::daotBuildingInfo, {}, {}, {}},
        {L("TAVO.OpenProjectInfo"), T::daotProjectInfo, {}, {}, {}},
        {L("TAVO.OpenDrawings"), T::daotDrawings, {}, {}, {}},
        {L("TAVO.OpenReports"), T::daotReports, {}, {}, {}},
        {L("TAVO.OpenReport('Any name')"), T::daotReport, L("Any name"), {}, {}},
        {L("TAVO.OpenUtilityByFuelType('electricity')"), T::daotUtility, L("electricity"), {}, {}},
        {L("TAVO.OpenItemView"), T::daotItemView, {}, {}, {}},
        {L("TAVO.OpenInspectionRating('m1', 't1', '%1')").arg(kitchenID), T::daotInpsectionRating, L("m1"), L("t1"),
         kitchenID},
    };
    for (const auto& c : cases) {
        QString results;
        const TDataAccessorOpenAction action = Request(c.call, &results);
        EXPECT_EQ(results, L("True")) << c.call.toStdString();
        EXPECT_EQ(action.openItemType, c.type) << c.call.toStdString();
        EXPECT_EQ(action.openItemName, c.name) << c.call.toStdString();
        EXPECT_EQ(action.openItemID, c.id) << c.call.toStdString();
        EXPECT_EQ(action.openItemAreaID, c.areaID) << c.call.toStdString();
    }
    // Each case had a fresh engine, so no request found an earlier one to replace.
    EXPECT_TRUE(Lines(L("previous open action")).isEmpty());
}

// The last successful request wins; the info line is written for the second; failed
// requests leave the pending one with their lines.
TEST_F(DataAccessorNavigation, LastSuccessfulRequestWins) {
    // The item has a valid identifier but belongs to another file, so looking it up by identifier
    // in this file must fail.
    TIBF_File* other = NewFile();
    TIBF_AreaItem* foreign = AddItem(AddArea(other));
    QString results;
    // Only the first two of the ten calls succeed. The eight after them fail on a missing area,
    // document, item, fuel type, transformation or target area, and Hall must still be pending at
    // the end.
    const TDataAccessorOpenAction action =
        Request(L("TAVO.OpenReports, TAVO.OpenArea('Hall'), TAVO.OpenArea('Garage'), TAVO.OpenDocument('Lease'),\n"
                  "TAVO.OpenAreaItemExisting('Garage', 'x'), TAVO.OpenAreaItemExisting('Hall', 'Lamp'),\n"
                  "TAVO.OpenAreaItemExistingByID('%1'), TAVO.OpenUtilityByFuelType('Gas'),\n"
                  "TAVO.OpenInspectionRating('M1', 'T9', 'a'), TAVO.OpenInspectionRating('M1', 'T1', 'a')")
                    .arg(foreign->ID.ToString()),
                &results);
    EXPECT_EQ(results, L("True,True,False,False,False,False,False,False,False,False"));
    EXPECT_EQ(action.openItemType, T::daotArea);
    EXPECT_EQ(action.openItemID, L("Hall"));
    // The fuel type request writes this line although it fails, so the line alone does not prove
    // that the pending request was replaced.
    EXPECT_EQ(Lines(L("previous open action")),
              (QStringList{L("TDataAccessor.OpenArea: a previous open action will be ignored!"),
                           L("TDataAccessor.OpenUtilityByFuelType: a previous open action will be ignored!")}));
    // The lines come in call order. The first five give the names in lower case, the inspection
    // rating lines give them as passed. The failed lookup by identifier is worded "was found" and
    // so does not match this filter; it is checked further down.
    EXPECT_EQ(Lines(L("not found")),
              (QStringList{L("TDataAccessor.OpenArea: area garage not found"),
                           L("TDataAccessor.OpenDocument: document lease not found"),
                           L("TDataAccessor.OpenAreaItemExisting: area garage not found"),
                           L("TDataAccessor.OpenAreaItemExisting: area item lamp not found in area hall"),
                           L("TDataAccessor.OpenUtilityByFuelType: utilityFuelType gas was not found"),
                           L("Expression Engine OpenInspectionRating: transformation not found for measureID M1, "
                             "transformationID T9"),
                           L("Expression Engine OpenInspectionRating: target area a not found for measureID M1, "
                             "transformationID T1")}));
    // The items are listed only when the area was found but the item was not. That holds for Lamp
    // in Hall; the request for Garage fails before there is an area to list.
    EXPECT_EQ(Lines(L("List of area items in this area:")).size(), 1);
    EXPECT_EQ(Lines(L("Spare lamp")), QStringList{L("Spare lamp")});
    EXPECT_EQ(Lines(L("OpenAreaItemExistingByID")),
              QStringList{L("TDataAccessor.OpenAreaItemExistingByID: no item with the id %1 was found")
                              .arg(foreign->ID.ToString())});
}

TEST_F(DataAccessorNavigation, AreaNamesAndRequestsWithoutFile) {
    // No engine is passed here, and the names come in the order of the file's areas.
    EXPECT_EQ(RunFileText(FileScript("Result := Join(TAVO.GetAreaNames);")), L("Kitchen,Hall"));
    TExpressionEngine engine;
    // A run without a file is allowed: the calls must answer with an empty list or False and leave
    // no request behind.
    engine.BeginAuditScriptProcessing(nullptr);
    // Nothing replaces the %1 here, so the last call gets it as literal text. The empty name list
    // appears as [] because it is an array nested in the joined one.
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.GetAreaNames, TAVO.OpenReports, TAVO.OpenReport('x'),\n"
                                     "  TAVO.OpenAreaItemExistingByID('%1')]);"),
                          &engine),
              L("[],False,False,False"));
    EXPECT_EQ(engine.ScriptHost()->OpenAction().openItemType, T::daotNone);
    // Three lines for four calls: the request by item identifier returns False without writing
    // this one.
    EXPECT_EQ(Lines(L("FFileref not assigned")),
              (QStringList{L("TDataAccessor.GetAreaNames: FFileref not assigned"),
                           L("TDataAccessor.OpenReports: FFileref not assigned"),
                           L("TDataAccessor.OpenReport: FFileref not assigned")}));
}

}  // namespace
