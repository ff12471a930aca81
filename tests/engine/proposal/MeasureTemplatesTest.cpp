// The measure templates of a file: its program's set and the custom templates.

#include "engine/proposal/MeasureTemplates.h"

#include "model/ProgramLibrary.h"
#include "tests/engine/proposal/support/ProposalCalculationFixture.h"

namespace {

// Checks which lists of measures TMeasureTemplates gathers for a file, and what it reads out of
// them. The fixture ties a file to a program and puts a fake cache into app, holding one library
// under the program's ID. SetFile therefore reaches that library only when the program names a
// library and the cache's id matches; tests break either link to see the library drop out. Lists
// are compared by address, so a test tells the fixture's own library from the shared custom
// templates without looking at their content.
class MeasureTemplatesTest : public ProposalCalculationFixture {
protected:
    void SetUp() override {
        ProposalCalculationFixture::SetUp();
        program.ID = rtl::TGUID::NewGuid();
        File()->Set_Program(&program);
        // The cache entry is keyed by the ID just given to the program, so the program needs its
        // ID first. A test that wants a miss overwrites cache.id afterwards.
        cache.id = program.ID;
        cache.measures = &library;
        app.measuresCache = &cache;
    }
    // Members of this class are destroyed before those of its base, so the file gives up its
    // pointer to program while program still exists.
    void TearDown() override { File()->Set_Program(nullptr); }

    TIBF_Program program;
    TMeasures library;
    FakeMeasuresCache cache;
};

TEST_F(MeasureTemplatesTest, TheFourCustomTemplates) {
    TMeasures set;
    TMeasureTemplates::AddCustomMeasures(set);
    ASSERT_EQ(set.items.Count(), 4);
    // The expected line break is a lone carriage return without a line feed. The comparison is
    // exact, down to the blank before each break in the area text, which the two control texts do
    // not have.
    const QString cr(QChar(13));
    struct Expected {
        const char* title;
        QString description;
        bool singleArea;
        bool control;
    };
    // The rows stand in the order in which the templates are appended, and their flags run through
    // the four combinations of single area and control.
    const Expected expected[] = {
        {"Custom Measure", QStringLiteral("This measure is not part of a program. Use it to create your own measure if needed"),
         false, false},
        {"Custom Area Measure",
         QStringLiteral("This measure is not part of a program. ") + cr +
             QStringLiteral("Use it to create your own measure if needed. ") + cr +
             QStringLiteral("This measure is specific to one area."),
         true, false},
        {"Custom Control Measure",
         QStringLiteral("This measure is not part of a program.") + cr +
             QStringLiteral("Use it to create your own measure if needed.") + cr +
             QStringLiteral("This measure allows creating control measures."),
         false, true},
        {"Custom Area Control Measure",
         QStringLiteral("This measure is not part of a program.") + cr +
             QStringLiteral("Use it to create your own measure if needed.") + cr +
             QStringLiteral("This measure allows creating control measures for a single area."),
         true, true},
    };
    QSet<QString> ids;
    for (int i = 0; i < 4; ++i) {
        const Measure& m = *set.items[i];
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(m.title, QString::fromLatin1(expected[i].title));
        EXPECT_EQ(m.description, expected[i].description);
        EXPECT_EQ(m.preCondition, QStringLiteral("None"));
        EXPECT_EQ(m.postCondition, QStringLiteral("None"));
        EXPECT_EQ(m.uniqueMeasureCode, QStringLiteral("Custom"));
        EXPECT_EQ(m.measureType, QStringLiteral("Custom"));
        EXPECT_EQ(m.isSingleAreaMeasure, expected[i].singleArea);
        // A scope handling record is what sets a control template apart; the other two leave the
        // pointer null, which is why its fields are read under a check.
        EXPECT_EQ(m.scopeHandling != nullptr, expected[i].control);
        if (m.scopeHandling) {
            EXPECT_TRUE(m.scopeHandling->allowExistingItems);
            EXPECT_TRUE(m.scopeHandling->allowItemsFromMultipleMeasures);
        }
        EXPECT_FALSE(m.preConditionParseTree);
        EXPECT_TRUE(m.transformations.IsEmpty());
        EXPECT_TRUE(m.preConditionScope.isEmpty());
        // 38 characters are the 32 digits of a GUID with its four hyphens and two braces.
        EXPECT_EQ(m.id.size(), 38);
        ids.insert(m.id);
    }
    EXPECT_EQ(ids.size(), 4);
    TMeasureTemplates::AddCustomMeasures(set);  // each call appends four more
    EXPECT_EQ(set.items.Count(), 8);
}

TEST_F(MeasureTemplatesTest, TheSetsOfAFile) {
    struct Case {
        const char* name;
        rtl::Nullable<QString> library;
        bool cached;
        bool ignoreCustom;
        std::vector<const TMeasures*> sets;
    };
    // The custom templates are one shared object, so the address taken here is the one SetFile is
    // expected to put into its list, after the program's library.
    const TMeasures* custom = &CustomMeasureTemplates();
    // A library that is null and one that is set but empty both count as none. The empty one is
    // tried with the custom templates ignored, which leaves no list at all.
    const Case cases[] = {
        {"program with library", QStringLiteral("stored"), true, false, {&library, custom}},
        {"custom ignored", QStringLiteral("stored"), true, true, {&library}},
        {"no library", rtl::Nullable<QString>(), true, false, {custom}},
        {"empty library", QString(), true, true, {}},
        {"not in the cache", QStringLiteral("stored"), false, false, {custom}},
    };
    for (const Case& c : cases) {
        program.SetMeasureLibrary(c.library);
        // A new GUID matches no program, so the lookup misses although the program still names its
        // library.
        cache.id = c.cached ? program.ID : rtl::TGUID::NewGuid();
        TMeasureTemplates templates;
        templates.SetFile(File(), c.ignoreCustom);
        EXPECT_EQ(std::vector<const TMeasures*>(templates.measures.begin(), templates.measures.end()), c.sets) << c.name;
    }
    // Without a file the custom templates are still supplied. SetFile appends to what is there and
    // does not start over, so two calls give 1 + 1 = 2 lists.
    TMeasureTemplates twice;
    twice.SetFile(nullptr, false);
    twice.SetFile(nullptr, false);
    EXPECT_EQ(twice.measures.size(), 2u);
}

TEST_F(MeasureTemplatesTest, ClassIdentifiersOfThePreConditionScopes) {
    program.SetMeasureLibrary(QStringLiteral("stored"));
    // Of these seven scopes two remain: the empty one and the two beginning with "scope" in either
    // case are dropped, and "lamp" and "FAN" repeat earlier ones when case is ignored. The first
    // spelling and the order of first appearance are kept.
    for (const char* scope : {"Lamp", "scopeFile", "", "lamp", "SCOPEAREA", "Fan", "FAN"})
        NewMeasure(library, QString::fromLatin1(scope))->preConditionScope = QString::fromLatin1(scope);
    TMeasureTemplates templates;
    templates.SetFile(File(), true);
    EXPECT_EQ(templates.GetProgramClassIdentifiers(&program), (QStringList{QStringLiteral("Lamp"), QStringLiteral("Fan")}));
}

}  // namespace
