// What the application object hands the measures engine: the measure templates of
// the stored programs with the four custom templates added once per process, and
// condition engines backed by the expression engine.

#include "engine/expression/MeasureConditionEngines.h"
#include "engine/proposal/MeasureQualification.h"
#include "engine/proposal/MeasureTemplates.h"
#include "tests/app/support/AppFixture.h"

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
