/*
 * Builds the data for recommendation tests and reads the resulting measures back as plain text.
 * SetUp replaces the base fixture's catalogue, LampFile stores a file with known items and
 * remembers its areas, and MapClasses then rehashes those items under class mappings. The readers
 * go through the measure engine of the screen's controller, so the screen must have bound its
 * measures before Measures, CustomMeasures or TapRecommend's results are examined. Describe joins
 * ItemName and AreaName into one comparable line for each transformation.
 */
#include "tests/screens/items/support/RecommendFixture.h"

#include "app/ApplicationObject.h"
#include "controls/listview/ListView.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/orm/ObjectManager.h"
#include "casefile/StageHelpers.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/CatalogueFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"

#include <gtest/gtest.h>

namespace itemlisttest {

namespace {

// The order must match the CatalogueItem enum, since CatalogueCaption finds a row by its place. A
// row inserted in the middle shifts every later enum value onto the wrong caption.
std::vector<CatalogueRow> RecommendCatalogue() {
    return {
        {QStringLiteral("LED lamp kit 4ft"), QStringLiteral("Lamp"), true},
        {QStringLiteral("LED lamp (generic)"), QStringLiteral("Lamp"), true, false, true},
        {QStringLiteral("LED tube 4ft"), QStringLiteral("Lamp"), true},
        {QStringLiteral("LED retrofit upper"), QStringLiteral("LAMP"), true},
        {QStringLiteral("Occupancy sensor"), QStringLiteral("Sensor"), true},
        {QStringLiteral("Fluorescent troffer 2x4"), QStringLiteral("Fixture")},
    };
}

}  // namespace

void RecommendFixture::SetUp() {
    // The base set-up comes first because ResetCatalogue uses the documents folder and the
    // application.
    AddItemsFixture::SetUp();
    ResetCatalogue();
}

void RecommendFixture::ResetCatalogue() {
    WriteCatalogue(documents->Path(), RecommendCatalogue());
    ASSERT_TRUE(LoadCatalogue(*app));
}

// The enum starts at 1 and the vector at 0: LedTube is 3, so index 2 gives "LED tube 4ft".
QString RecommendFixture::CatalogueCaption(CatalogueItem item) { return RecommendCatalogue()[size_t(item) - 1].caption; }

testsupport::StoredFile RecommendFixture::LampFile(
    const std::function<void(TMeasures&, const testsupport::StoredFile&)>& measures) {
    testsupport::ProgramSwitches switches;
    switches.UsesRecommendations = true;
    TIBF_Program* program = files->AddProgram(QStringLiteral("Lighting program"), {}, switches);
    testsupport::StoredFile file = files->File(QStringLiteral("Acme"))
                                       .Kind(0)
                                       .Stage(1)
                                       .Program(program)
                                       .Area(QStringLiteral("Kitchen"), 2)
                                       .Area(QStringLiteral("Office"), 1)
                                       .Area(QStringLiteral("Hall"), 1)
                                       .Save();
    // Areas and items come back in the order they were added. Kitchen has two items, so items 0
    // and 1 are its own, item 2 is the office's and item 3 the hall's.
    kitchen = file.areas[0];
    office = file.areas[1];
    hall = file.areas[2];
    oldLamp = file.items[0];
    oldFixture = file.items[1];
    SetItem(file.items[0], QStringLiteral("Old Lamp"), QStringLiteral("H-OLD"), 3);
    SetItem(file.items[1], QStringLiteral("Old Fixture"), QStringLiteral("H-FIX"), 2);
    SetItem(file.items[2], QStringLiteral("Old Lamp"), QStringLiteral("H-OLD"), 5);
    SetItem(file.items[3], QStringLiteral("Old Lamp"), QStringLiteral("H-OLD"), 1);
    // All four items become lamps first, then the one fixture is set back to its own class.
    for (TIBF_AreaItem* item : file.items) item->SetClassIdentifier(QStringLiteral("Lamp"));
    oldFixture->SetClassIdentifier(QStringLiteral("Fixture"));
    // The edit runs after the items have their names and classes, so the callback can build
    // measures from the finished file. Store comes last and takes in both.
    if (measures)
        EditMeasures(file.file, [&](TMeasures& document, Proposals&) { measures(document, file); });
    Store(*app);
    return file;
}

void RecommendFixture::MapClasses(const testsupport::StoredFile& file) {
    // The flag keeps a second call in the same test from saving another mapping module; rehashing
    // below still happens on each call.
    if (!classesMapped) {
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Lighting"));
        // Class identifiers compare ignoring case: "Lamp" maps "LAMP" too.
        for (const char* cls : {"Lamp", "Sensor", "Fixture"}) {
            auto* mapping = new TIBF_AreaItemClassMapping();
            mapping->SetClassIdentifier(QString::fromLatin1(cls));
            module->ClassMappings()->Add(mapping);
        }
        app->ObjectManager()->Save(module);
        // The mappings are loaded from the object manager, so the module has to be saved before
        // this.
        AreaItemClassMappings().Initialize(*app->ObjectManager());
        classesMapped = true;
    }
    for (TIBF_AreaItem* item : file.items) app->UpdateHash(item, true, false);
    Store(*app);
}

TMeasures& RecommendFixture::Measures() const {
    // A missing engine and an engine without measures end in the same exception.
    TMeasures* measures = Controller().measureEngine ? Controller().measureEngine->GetMeasures() : nullptr;
    if (!measures) throw std::runtime_error("no measures bound");
    return *measures;
}

std::vector<Measure*> RecommendFixture::CustomMeasures() const {
    std::vector<Measure*> found;
    for (Measure* m : Measures().items)
        if (m && m->title == QLatin1String("Custom Measure")) found.push_back(m);
    return found;
}

// An empty name means the transformation has no action, while "?" means its stored item could not
// be turned back into an object.
QString RecommendFixture::ItemName(const TransformationV1& transformation) {
    if (!transformation.actionV1) return QString();
    const std::unique_ptr<TIBF_AreaItem> item =
        TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(transformation.actionV1->jsonObject);
    return item ? item->Name() : QStringLiteral("?");
}

QString RecommendFixture::AreaName(const QString& areaID) const {
    const TIBF_Area* area = Controller().GetAreaByCompareID(areaID);
    // An unknown area shows its raw ID, so a failed comparison still tells which target was meant.
    return area ? area->Name() : areaID;
}

QStringList RecommendFixture::Describe(const Measure* measure) const {
    QStringList lines;
    if (!measure) return lines;
    for (const TransformationV1* t : measure->transformations) {
        // An operation on the LED tube with 3 in the kitchen and a deleted 5 in the office reads
        // "<operation> LED tube 4ft: Kitchen x3 Office x5 deleted".
        QString line = t->operation + QLatin1Char(' ') + ItemName(*t) + QLatin1Char(':');
        if (t->actionV1)
            for (const AreaTarget* target : t->actionV1->targets)
                line += QStringLiteral(" %1 x%2%3")
                            .arg(AreaName(target->areaCompareID))
                            .arg(target->count)
                            .arg(target->isDeleted ? QStringLiteral(" deleted") : QString());
        lines << line;
    }
    return lines;
}

::testing::AssertionResult RecommendFixture::TapRecommend(int row) {
    ::testing::AssertionResult tapped =
        clickRowButton(Screen().lvAddItemsInArea, row, QStringLiteral("ButtonMiddleRight"));
    // The list and then the screen are settled even if the tap failed; the result is returned for
    // the test to assert.
    SettleList(Screen().lvAddItemsInArea);
    Settle();
    return tapped;
}

}  // namespace itemlisttest
