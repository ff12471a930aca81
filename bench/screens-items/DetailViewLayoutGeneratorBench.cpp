// The generated detail screen of an area item whose class maps 120 properties (50
// texts, 50 decimals, 20 whole numbers in six groups): generating the screen, and one
// write-back cycle (a character typed into a field, written into the item, followed by
// the 10 ms tick with validation of every line, the property-change scripts and the
// dynamic visibility). Both should stay inside a frame (16 ms), and so should the first
// frame: generating the screen and painting it.

#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/Shapes.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "tests/support/FakeApplication.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

// Measures a generated detail screen from a class mapping stored in a temporary database. World
// builds the mapping, the item and the form, and hands a counting rules engine to the generator
// through its layout strategy. The first two benchmarks generate the layout and clear it again in
// each round; the third generates it once and types into one field. Time in the write-back
// benchmark moves only when the fake clock is advanced, so each tick runs inside the measured loop
// rather than whenever real time allows.
const QString ClassId = QStringLiteral("Bench Fixture");

// The program's validators and scripts, counting the validations (a tick validates
// every line).
class CountingRules : public TDetailViewRulesEngine {
public:
    // Counts the call and leaves the verdict and the list of broken rules to the base class, so
    // the real validation cost stays in the measurement.
    bool IsValidProperty(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                         std::vector<TValidationResultObject>& broken, bool recommended) override {
        ++validations;
        return TDetailViewRulesEngine::IsValidProperty(bo, property, broken, recommended);
    }
    int64_t validations = 0;
};

// Members are destroyed in reverse order, so the form goes before the clock and application
// scopes, and those before the objects they point to.
struct World {
    World() {
        rtl::SetDocumentsPath(documents.path());  // a store of its own
        db = std::make_unique<TLocalDatabase>();
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Bench"));
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(ClassId);
        // The number gives both the name and the group: n = 7 becomes "Property 7" in "Group 1".
        // With n running from 0 to 119, each of the six groups gets 20 properties.
        auto add = [&](const QString& column, int n) {
            auto* property = new TIBF_MappingProperty();
            property->SetName(QStringLiteral("Property %1").arg(n));
            property->SetColumnName(column);
            property->SetDataType(QStringLiteral("string"));
            property->SetDisplayGroup(QStringLiteral("Group %1").arg(n % 6));
            mapping->Properties()->Add(property);
        };
        int n = 0;
        // The counter runs on through the three loops: texts take numbers 0 to 49, decimals 50 to
        // 99 and whole numbers 100 to 119, while column numbers start at 1 in each loop.
        for (int i = 1; i <= 50; ++i) add(QStringLiteral("S100_%1").arg(i), n++);
        for (int i = 1; i <= 50; ++i) add(QStringLiteral("F%1").arg(i), n++);
        for (int i = 1; i <= 20; ++i) add(QStringLiteral("I%1").arg(i), n++);
        module->ClassMappings()->Add(mapping);
        // The mapping must be saved before the lookups below are initialized from the same object
        // manager.
        db->ObjectManager()->Save(module);
        ValueListClassMappings().Initialize(*db->ObjectManager());
        AreaItemClassMappings().Initialize(*db->ObjectManager());

        item = std::make_unique<TIBF_AreaItem>();
        item->SetClassIdentifier(ClassId);
        item->SetF1(0.5);
        item->SetF2(12345.67);
        item->SetS100_1(QStringLiteral("Troffer"));
        form.SetSize(768, 1024);
        parent = new ui::Layout(&form);
        parent->SetParent(&form);
        parent->SetAlign(ui::AlignLayout::Top);
        auto strategy = std::make_unique<TLayoutStrategyOneColumn>();
        auto counting = std::make_unique<CountingRules>();
        // The pointer is taken before ownership moves into the strategy and then the generator; it
        // is valid only while the generator lives.
        rules = counting.get();
        strategy->SetRules(std::move(counting));
        generator = std::make_unique<TLayoutGenerator>(std::move(strategy), true);
    }
    ~World() {
        // Clearing needs the generator, the item and the parent layout alive, so it comes before
        // the resets. After the generating benchmarks the layout is already cleared, and this
        // clears it a second time.
        generator->ClearLayout(item.get(), parent);
        generator.reset();
        item.reset();
        db.reset();
    }
    QTemporaryDir documents;
    FakeApplication app;
    ApplicationScope scope{&app};
    rtl::FakeClock clock;
    rtl::ClockScope clockScope{clock};
    std::unique_ptr<TLocalDatabase> db;
    std::unique_ptr<TIBF_AreaItem> item;
    ui::Form form;
    ui::Layout* parent = nullptr;
    CountingRules* rules = nullptr;
    std::unique_ptr<TLayoutGenerator> generator;
};

void BM_GenerateDetailScreen(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        w.generator->GenerateLayout(w.item.get(), w.parent, false, false);
        state.PauseTiming();
        // Clearing is left out of the timing, but each round needs it to start from an empty
        // parent.
        w.generator->ClearLayout(w.item.get(), w.parent);
        state.ResumeTiming();
    }
    state.counters["properties"] = 120;
}
BENCHMARK(BM_GenerateDetailScreen)->Unit(benchmark::kMillisecond);

// The first frame of the generated screen: generation and one paint of the form.
void BM_GenerateAndPaintDetailScreen(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        w.generator->GenerateLayout(w.item.get(), w.parent, false, false);
        benchmark::DoNotOptimize(ui::RenderForm(w.form));
        state.PauseTiming();
        w.generator->ClearLayout(w.item.get(), w.parent);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateAndPaintDetailScreen)->Unit(benchmark::kMillisecond);

void BM_WriteBackCycle(benchmark::State& state) {
    World w;
    w.generator->GenerateLayout(w.item.get(), w.parent, false, false);
    // Runs the tick due after generation, so its work falls outside both the timing and the
    // validation count taken below.
    w.clock.Advance(10);
    // "Property 7" is the eighth text, column S100_8, which the item leaves unset. The cast relies
    // on a text line having an Edit as its editor.
    auto* field = static_cast<ui::Edit*>(w.generator->GetBOEditorAdapter()->FindByPropertyName(
        QStringLiteral("Property 7"))->editor);
    const int64_t before = w.rules->validations;
    int64_t cycles = 0;
    for (auto _ : state) {
        int key = 0;
        QChar ch = u'x';
        ++cycles;
        field->KeyDown(key, ch, {});
        w.clock.Advance(10);
        // Keeps the text from growing without end: once it passes 90 characters it is emptied, and
        // the tick that follows is run untimed too.
        if (field->GetText().size() > 90) {
            state.PauseTiming();
            field->SetText(QString());
            w.clock.Advance(10);
            state.ResumeTiming();
        }
    }
    state.counters["lines"] = double(w.generator->GetBOEditorAdapter()->GetItems().size());
    // The difference also spans the untimed ticks after emptying, which are not counted as cycles.
    // With no cycles the result is 0 instead of a division by zero.
    state.counters["validations_per_cycle"] = cycles ? double(w.rules->validations - before) / double(cycles) : 0;
}
BENCHMARK(BM_WriteBackCycle)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform plugin when constructed; a
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    RegisterModelTypes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
