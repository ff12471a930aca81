// The data-access object's item properties, driven by scripts: reading variables in
// their order, writing a variable and the object behind it, writing another item of
// the file and an item a measure would install, and the default operating schedule.

#include "engine/expression/DataAccessorSupport.h"
#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

// The tests run short scripts through the Run helpers of ScriptFixture and then compare what the
// script returned, the fields of the objects behind the variables, and the log lines containing a
// given text. These are checked separately because a write can change a variable without changing
// its object. The class adds nothing of its own, and gtest builds a new fixture object for each
// test.
class DataAccessor : public ScriptFixture {};

TEST_F(DataAccessor, GetPropertyLooksTheSetsUpInOrder) {
    // The three texts differ so that the result tells which object answered. Both items fill
    // S100_1, but only the fan's mapping offers it under the file variable's name.
    fan->SetS100_1(L("item's own"));
    file->SetSelectedFundingSources(L("file's"));
    lamp->SetS100_1(L("old"));
    // The fan's mapping has a property named like the file's variable: the item wins.
    EXPECT_EQ(RunItem(fan, ItemScript("Result := TAVO.GetProperty('File.SelectedFundingSources');")), L("item's own"));
    // The lamp has no property of that name, so the lookup goes on to the file's variable. Its own
    // S100_1, "old", does not interfere.
    EXPECT_EQ(RunItem(lamp, ItemScript("Result := TAVO.GetProperty('File.SelectedFundingSources');")), L("file's"));
    // One name is read from each kind of set: item, file, building, user, utility and internal.
    // Level and Nope both come back as null, so the script cannot tell a known variable without a
    // value from an unknown name.
    EXPECT_EQ(RunItem(lamp, ItemScript("Result := Join([TAVO.GetProperty('Watts'), TAVO.GetProperty('File.ZIP'),\n"
                                 "  TAVO.GetProperty('File.BuildingInfo.Size'), TAVO.GetProperty('User.FullName'),\n"
                                 "  TAVO.GetProperty('Utility.Electricity.Usage'), TAVO.GetProperty('Level'),\n"
                                 "  TAVO.GetProperty('Internal.ClassIdentifier'), TAVO.GetProperty('Nope')]);")),
              L("60,12345,250,Pat Doe,5300,null,Lamp,null"));
    // Only the log tells the two nulls apart: Nope is reported, Level is not.
    EXPECT_EQ(Lines(L("TAVO.GetProperty()")),
              QStringList{L("Scripter error => TAVO.GetProperty(), property not found \"Nope\"")});
}

// A variable and the property behind it change together; success is logged only
// when the property was written.
TEST_F(DataAccessor, SetPropertyWritesTheVariableAndTheObject) {
    // The label starts with a text so that the later write of Null is a visible change.
    lamp->SetS100_1(L("old"));
    TModifiedProperties modified;
    // The reads follow the writes in the same script, so they show the variables as just changed.
    // The refused File.ZIP still reads 12345, while Internal.IsDeleting reads True although it has
    // no property behind it.
    EXPECT_EQ(RunItem(lamp, ItemScript("TAVO.SetProperty('Watts', 75);\n"
                                 "TAVO.SetProperty('Label', Null);\n"
                                 "TAVO.SetProperty('File.ProjectInfo.Budget', '1200.5');\n"
                                 "TAVO.SetProperty('File.ZIP', '99999');\n"
                                 "TAVO.SetProperty('Internal.IsDeleting', True);\n"
                                 "Result := Join([TAVO.GetProperty('Watts'), TAVO.GetProperty('Label'),\n"
                                 "  TAVO.GetProperty('File.ProjectInfo.Budget'), TAVO.GetProperty('File.ZIP'),\n"
                                 "  TAVO.GetProperty('Internal.IsDeleting')]);"),
                      nullptr, &modified),
              L("75,null,1200.5,12345,True"));
    EXPECT_EQ(lamp->F1(), rtl::Nullable<double>(75.0));
    EXPECT_TRUE(lamp->S100_1().IsNull());
    // The script passed the budget as text, and it arrives in the object as a number.
    EXPECT_EQ(project->F1(), rtl::Nullable<double>(1200.5));
    EXPECT_EQ(client->Zip(), L("12345"));
    // Five writes leave three entries, in the order written: File.ZIP and Internal.IsDeleting
    // changed no object. Entries carry the storage name, not the script's name, so Watts and the
    // budget both appear as F1.
    ASSERT_EQ(modified.size(), 3u);
    EXPECT_EQ(modified[0]->Name(), L("F1"));
    EXPECT_EQ(modified[1]->Name(), L("S100_1"));
    EXPECT_EQ(modified[2]->Name(), L("F1"));  // of the project information
    // Null is logged as empty text, hence the gap after 'Label'.
    EXPECT_EQ(Lines(L("SetProperty")),
              (QStringList{L("TAVO.SetProperty('Watts', 75) => success."), L("TAVO.SetProperty('Label', ) => success."),
                           L("TAVO.SetProperty('File.ProjectInfo.Budget', 1200.5) => success."),
                           L("Scripter error => Data.SetProperty(), property not found \"File.ZIP\"")}));
    EXPECT_EQ(Lines(L("No accessor")), QStringList{L("No accessor for property Internal.IsDeleting in Classmapping Lamp")});

    // A value the variable cannot take ends the script with its error.
    log.Clear();
    EXPECT_EQ(RunItem(lamp, ItemScript("TAVO.SetProperty('Watts', 'abc'); Result := 'on';")), QString());
    // File.ZIP logged the same prefix earlier, so without clearing the log this count would be
    // two.
    EXPECT_EQ(Lines(L("Scripter error =>")).size(), 1);
    // The failed conversion leaves the 75 from the first script in place.
    EXPECT_EQ(lamp->F1(), rtl::Nullable<double>(75.0));
}

TEST_F(DataAccessor, SetPropertyExistingWritesItemsOfTheFileOnly) {
    TIBF_File* other = NewFile();
    // This item exists but belongs to another file. Its 5 would become 45 if the identifier were
    // looked up beyond the current file.
    TIBF_AreaItem* foreign = AddItem(AddArea(other));
    foreign->SetF1(5.0);
    // A single arg call fills the four places, so each %1 becomes the spare item's identifier. The
    // valid write to the lamp comes last on purpose: reaching it proves that the failures before
    // it, even the 'abc' conversion, did not end the script as they do with SetProperty.
    const QString script = L("function Calculate(p);\nbegin\n"
                             "  TAVO.SetPropertyExisting('%1', 'Watts', 45);\n"
                             "  TAVO.SetPropertyExisting('%2', 'Watts', 45);\n"
                             "  TAVO.SetPropertyExisting('%3', 'Watts', 45);\n"
                             "  TAVO.SetPropertyExisting('%1', 'Nope', 1);\n"
                             "  TAVO.SetPropertyExisting('%1', 'Watts', 'abc');\n"
                             "  TAVO.SetPropertyExisting('%4', 'Watts', 61);\n"
                             "  Result := TAVO.GetProperty('Watts');\n"
                             "end;\n")
                             .arg(spare->ID.ToString(), foreign->ID.ToString(), rtl::TGUID::NewGuid().ToString(),
                                  lamp->ID.ToStringNoBraces().toLower());
    // The current item, named by its identifier in another spelling: its variable too.
    EXPECT_EQ(RunItem(lamp, script), L("61"));
    EXPECT_EQ(spare->F1(), rtl::Nullable<double>(45.0));
    EXPECT_EQ(foreign->F1(), rtl::Nullable<double>(5.0));
    EXPECT_EQ(lamp->F1(), rtl::Nullable<double>(61.0));
    const QStringList lines = Lines(L("SetPropertyExisting"));
    // Six calls give five lines here, because the write to the current item is logged as a plain
    // SetProperty. The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], L("TAVO.SetPropertyExisting('%1', 'Watts', 45) => success.").arg(spare->ID.ToString()));
    // An item of another file gets the same message as an identifier that nobody has.
    EXPECT_EQ(lines[1], L("Expression Engine SetPropertyExisting: unknown id %1").arg(foreign->ID.ToString()));
    // The third identifier is random, so only the text up to its opening brace can be compared.
    EXPECT_TRUE(lines[2].startsWith(L("Expression Engine SetPropertyExisting: unknown id {")));
    EXPECT_EQ(lines[3], L("Expression Engine SetPropertyExisting: unknown property Nope for Lamp"));
    EXPECT_TRUE(lines[4].startsWith(L("Scripter error => TAVO.SetPropertyExisting('%1', 'Watts', abc): ")
                                        .arg(spare->ID.ToString())))
        << lines[4].toStdString();
    EXPECT_EQ(Lines(L("TAVO.SetProperty('Watts', 61) => success.")).size(), 1);
}

TEST_F(DataAccessor, SetPropertyRecommendedWritesTheMeasuresDocument) {
    TMeasures measures;
    Measure* m = AddMeasure(measures, L("M1"));
    AddTransformation(*m, L("T1"), lamp, L("add"), {{kitchen, 2}});
    StoreMeasures(measures);
    // Taken after StoreMeasures; an earlier copy would differ merely because the measures were
    // stored.
    const QString before = file->FileMeasures().ValueOrDefault();

    // The first call spells both identifiers in lower case and still finds M1 and T1. The four
    // calls after it fail, yet the script runs on to 'done'.
    EXPECT_EQ(RunFileText(FileScript("TAVO.SetPropertyRecommended('m1', 't1', 'Watts', 80);\n"
                              "TAVO.SetPropertyRecommended('M1', 'T1', 'TRANSFORMATION.ItemCount', 3);\n"
                              "TAVO.SetPropertyRecommended('M1', 'T9', 'Watts', 1);\n"
                              "TAVO.SetPropertyRecommended('M1', 'T1', 'Nope', 1);\n"
                              "TAVO.SetPropertyRecommended('M1', 'T1', 'Watts', 'abc');\n"
                              "Result := 'done';")),
              L("done"));
    EXPECT_NE(file->FileMeasures().ValueOrDefault(), before);
    // The measures are read back, so the checks see what was stored and not the local object built
    // above.
    const std::unique_ptr<TMeasures> stored = StoredMeasures();
    const std::unique_ptr<TIBF_AreaItem> installed =
        ReadRecommendedItem(stored->items[0]->transformations[0]);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->F1(), rtl::Nullable<double>(80.0));
    // The transformation was made from the lamp but holds its own item: that one now has 80, while
    // the lamp keeps 60.
    EXPECT_EQ(lamp->F1(), rtl::Nullable<double>(60.0));
    const QStringList lines = Lines(L("SetPropertyRecommended"));
    ASSERT_EQ(lines.size(), 5);
    // Identifiers are logged as the script wrote them, not as the document spells them.
    EXPECT_EQ(lines[0], L("TAVO.SetPropertyRecommended('m1', 't1', 'Watts', 80) => success."));
    EXPECT_EQ(lines[1], L("Expression Engine SetPropertyRecommended: property TRANSFORMATION.ItemCount is read only"));
    EXPECT_EQ(lines[2], L("Expression Engine SetPropertyRecommended: transformation not found for property Watts, "
                          "measureID M1, transformationID T9"));
    EXPECT_EQ(lines[3], L("Expression Engine SetPropertyRecommended: unknown property Nope for measureID M1, "
                          "transformationID T1, classIdentifier Lamp"));
    EXPECT_TRUE(lines[4].startsWith(L("Scripter error => TAVO.SetPropertyRecommended('M1', 'T1', 'Watts', abc): ")));
}

// The named schedule is set (or made and saved), and the file's default hours move to
// the new value in the file, its areas and its items that had the old one.
TEST_F(DataAccessor, SetDefaultOperatingSchedule) {
    auto* lighting = pool.Make<TIBF_OperatingSchedule>();
    // The lower-case name has to be matched by the script's 'Lighting'.
    lighting->SetName(L("lighting"));
    lighting->SetHoursPerYearInPeak(10.0);
    file->Operating_Schedules()->Add(lighting);
    file->SetDefault_Operating_Schedule(3000.0);
    file->SetDefault_Operating_ScheduleInPeak(500.0);
    // 3000 equals the file's old default and must move with it; 1000 marks the area and the item
    // that have hours of their own and must stay.
    kitchen->SetDefault_Operating_Schedule(3000.0);
    hall->SetDefault_Operating_Schedule(1000.0);
    lamp->SetOperating_Schedule(3000.0);
    lamp->SetOperating_ScheduleInPeak(500.0);
    spare->SetOperating_Schedule(1000.0);
    fan->SetOperating_Schedule(3000.0);  // follows the file's old default, not its area's

    // The two flags choose which hours are written. True, False takes the 2000 and ignores the 0,
    // so the in-peak hours stay at 10 here and at 500 in the lamp.
    RunFile(FileScript("TAVO.SetDefaultOperatingSchedule('Lighting', 2000, 0, True, False);"));
    EXPECT_EQ(file->Operating_Schedules()->Count(), 1);
    EXPECT_EQ(lighting->HoursPerYear(), rtl::Nullable<double>(2000.0));
    EXPECT_EQ(lighting->HoursPerYearInPeak(), rtl::Nullable<double>(10.0));
    EXPECT_EQ(file->Default_Operating_Schedule(), rtl::Nullable<double>(2000.0));
    EXPECT_EQ(kitchen->Default_Operating_Schedule(), rtl::Nullable<double>(2000.0));
    EXPECT_EQ(hall->Default_Operating_Schedule(), rtl::Nullable<double>(1000.0));
    EXPECT_EQ(lamp->Operating_Schedule(), rtl::Nullable<double>(2000.0));
    EXPECT_EQ(spare->Operating_Schedule(), rtl::Nullable<double>(1000.0));
    EXPECT_EQ(fan->Operating_Schedule(), rtl::Nullable<double>(2000.0));
    EXPECT_EQ(lamp->Operating_ScheduleInPeak(), rtl::Nullable<double>(500.0));
    // Changing a schedule that already exists saves nothing; only a new one does, as the next call
    // shows.
    EXPECT_EQ(app.saveAnchorCalls, 0);

    // The flags are now the other way round, and no schedule has this name, so one is made.
    RunFile(FileScript("TAVO.SetDefaultOperatingSchedule('Night', 0, 700, False, True);"));
    ASSERT_EQ(file->Operating_Schedules()->Count(), 2);
    // The script's call made this object, so the test hands it to the pool that holds its other
    // objects.
    TIBF_OperatingSchedule* night = pool.Adopt(file->Operating_Schedules()->GetItem(1));
    EXPECT_EQ(night->Name(), L("Night"));
    // The yearly hours stay null and do not become the 0 that was passed, since their flag is
    // False.
    EXPECT_TRUE(night->HoursPerYear().IsNull());
    EXPECT_EQ(night->HoursPerYearInPeak(), rtl::Nullable<double>(700.0));
    EXPECT_EQ(night->_File(), file);
    EXPECT_EQ(app.saveAnchorCalls, 1);
    EXPECT_EQ(file->Default_Operating_Schedule(), rtl::Nullable<double>(2000.0));
    EXPECT_EQ(file->Default_Operating_ScheduleInPeak(), rtl::Nullable<double>(700.0));
    // The lamp had the old in-peak default of 500, so it follows to 700.
    EXPECT_EQ(lamp->Operating_ScheduleInPeak(), rtl::Nullable<double>(700.0));

    // Without building information nothing happens.
    file->SetBuildingInfo(nullptr);
    RunFile(FileScript("TAVO.SetDefaultOperatingSchedule('Lighting', 1, 1, True, True);"));
    // The schedule exists and both flags are set, yet its hours stay at 2000: the missing building
    // information stops the call before the schedule is touched.
    EXPECT_EQ(lighting->HoursPerYear(), rtl::Nullable<double>(2000.0));
    EXPECT_EQ(file->Default_Operating_Schedule(), rtl::Nullable<double>(2000.0));
}

}  // namespace
