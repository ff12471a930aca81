// The item info pop-up on a real store, as at run time, each measurement in a fresh
// process that loads the stored file as the application does (settings, anchor, class
// mappings, the file and its measures):
// - opening it (Present: the item found by hash, its 120 mapped properties generated
//   into the editor panel, the lock checked against the file's measures) for an item
//   of a site assessment of 20,000 items, five times (closed between);
// - Done after a rename that changes the item's hash, answered "Yes" to the all-areas
//   question: the change copied into every copy of the item, the notes re-keyed, the
//   measure filters changed, the measures written back and the anchor saved; five
//   times (a new name each time). Run for 500 copies in files of 20,000 and 5,000
//   items and for 50 copies in files of 20,000 and 2,000 items: the copying grows
//   with the copies, not with the file. Done with 50 copies in the file of 20,000
//   items costs 30 ms at most; the driver prints its ratio to the same Done in the
//   file of 2,000 items (first tap and median; printed, not judged).
// Done's timed part is a PerfWindow (bench/support/PerfWindow.h): a profile of the
// taps alone.
// Each process works on a fresh copy of the built folder (Done saves the file); the
// driver prints the first tap of each process beside the median of its taps (medians
// over the processes), the files taking turns.
//
//   bench_item_info [--repetitions=5] [--folder=DIR] [--taps=FILE]
//
// The built folders are kept in the data folder (see bench/support/BenchStores.h).
// Internal modes: --build=DIR --items=N --copies=C (one documents folder) and
// --measure=open|done --documents=DIR (one measurement, one result line).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/BenchStores.h"
#include "bench/support/PerfWindow.h"
#include "bench/support/ResultChild.h"
#include "bench/support/ScreenBenchProcess.h"
#include "bench/support/TapFigures.h"
#include "casefile/AreaItemNoteHelper.h"
#include "casefile/StageHelpers.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/device/SecureStore.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "screens/items/ItemInfoPopup.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/StoredFileBuilder.h"

#include <QGuiApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kBenchClass = QStringLiteral("Bench Lamp");
constexpr int kItemsPerArea = 10;
constexpr int kTaps = 5;
using Clock = std::chrono::steady_clock;
using benchsupport::Option;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---- building a documents folder ------------------------------------------------------

// 120 mapped properties: the name, 50 texts, 50 decimals, 19 whole numbers, in six
// groups.
void MapBenchClass(TKOApplication& app) {
    orm::TObjectManager& manager = *app.ObjectManager();
    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Bench"));
    auto* mapping = new TIBF_AreaItemClassMapping();
    mapping->SetClassIdentifier(kBenchClass);
    int n = 0;
    const auto add = [&](const QString& name, const QString& column, const QString& type) {
        auto* property = new TIBF_MappingProperty();
        property->SetName(name);
        property->SetColumnName(column);
        property->SetDataType(type);
        property->SetDisplayGroup(n == 0 ? QString() : QStringLiteral("Group %1").arg(n % 6));
        mapping->Properties()->Add(property);
        ++n;
    };
    add(QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("string"));
    for (int i = 1; i <= 50; ++i)
        add(QStringLiteral("Text %1").arg(i), QStringLiteral("S100_%1").arg(i), QStringLiteral("string"));
    for (int i = 1; i <= 50; ++i)
        add(QStringLiteral("Decimal %1").arg(i), QStringLiteral("F%1").arg(i), QStringLiteral("double"));
    for (int i = 1; i <= 19; ++i)
        add(QStringLiteral("Whole %1").arg(i), QStringLiteral("I%1").arg(i), QStringLiteral("int32"));
    module->ClassMappings()->Add(mapping);
    manager.Save(module);
    AreaItemClassMappings().Initialize(manager);
}

// One file: `items` items in areas of ten, the first item of the first `copies` areas
// being copies of one lamp (the same content, so the same hash); a note on it and a
// measure per ten copies filtered on its hash.
int Build(const QString& folder, int items, int copies) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    rtl::SetDocumentsPath(folder);
    TKOApplication app;
    app.OpenDatabase();
    testsupport::StoreSignedInUser(app);
    MapBenchClass(app);
    testsupport::StoredFileBuilder files(app);
    testsupport::FileBuilder builder = files.File(QStringLiteral("Benchmark Client"));
    builder.Kind(TEnumFileType::SiteAssessmentData).Stage(1);
    for (int a = 0; a < items / kItemsPerArea; ++a) builder.Area(QStringLiteral("Area %1").arg(a + 1), kItemsPerArea);
    testsupport::StoredFile made = builder.Save();
    for (size_t i = 0; i < made.items.size(); ++i) {
        TIBF_AreaItem* item = made.items[i];
        const bool copy = i % kItemsPerArea == 0 && int(i / kItemsPerArea) < copies;
        itemlisttest::SetItem(item, copy ? QStringLiteral("Lamp") : QStringLiteral("Item %1").arg(i),
                              QStringLiteral("H"), 2);
        item->SetClassIdentifier(kBenchClass);
        item->SetMustBeChanged(true);
        app.UpdateHash(item, true, false);
    }
    const QString hash = made.items[0]->AreaItemHashID();
    TAreaItemNoteHelper notes;
    notes.FromJson(QString());
    notes.AddTextNote(hash, QStringLiteral("Flickers"));
    made.file->SetAreaItemNotes(notes.ToJson());
    itemlisttest::EditMeasures(made.file, [&](TMeasures& measures, Proposals&) {
        Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
        for (int c = 0; c < copies; c += 10)
            itemlisttest::Exchange(*m, QStringLiteral("T-%1").arg(c), hash, QStringLiteral("LED"),
                                   {{itemlisttest::AreaID(made.areas[size_t(c)])}});
    });
    itemlisttest::Store(app);
    return 0;
}

// ---- one measurement ------------------------------------------------------------------------

// The stored file loaded as the application loads it, with the pop-up's host on a form
// of the tablet's size; the lamp is the first item of the first area.
class Session {
public:
    explicit Session(const QString& folder) {
        rtl::SetDocumentsPath(folder);
        app.OpenDatabase();
        app.StartupObject().ReloadSettings();
        app.StartupObject().CheckAnchorObject();
        ValueListClassMappings().Initialize(*app.ObjectManager());
        AreaItemClassMappings().Initialize(*app.ObjectManager());
        file = (*app.StartupObject().AnchorObject()->TransferFiles())[0];
        app.SetCurrentFile(file);
        engine = std::make_unique<TMeasuresEngine>();
        engine->SetFile(file);
        target = (*(*file->Areas())[0]->AreaItems())[0];
        for (const TIBF_AreaItem* copy : GetAreaItemsWithHash(file, target->AreaItemHashID()))
            areaIDs << itemlisttest::AreaID(copy->Area());
        form.SetBounds(0, 0, 768, 1024);
        host = new ui::Layout(&form);
        host->SetAlign(ui::AlignLayout::Client);
        host->SetParent(&form);
    }
    ~Session() { engine.reset(); }

    std::unique_ptr<TSubControllerItemInfo> Popup(const QStringList& areas) {
        auto popup = std::make_unique<TSubControllerItemInfo>(app);
        popup->dto.areaItemHash = target->AreaItemHashID();
        popup->dto.areaIDs = areas;
        popup->dto.measureEngine = engine.get();
        popup->dto.doNotEvaluateExpressions = true;
        return popup;
    }

    TKOApplication app;
    TIBF_File* file = nullptr;
    std::unique_ptr<TMeasuresEngine> engine;
    TIBF_AreaItem* target = nullptr;
    QStringList areaIDs;
    ui::Form form;
    ui::Layout* host = nullptr;
};

struct Result {
    benchsupport::Taps taps;
    int copies = 0;  // items with the lamp's hash after the last tap
};

Result MeasureOpen(const QString& folder) {
    Session s(folder);
    std::vector<double> open;
    for (int n = 0; n < kTaps; ++n) {
        std::unique_ptr<TSubControllerItemInfo> popup = s.Popup({s.areaIDs.first()});
        const Clock::time_point start = Clock::now();
        popup->Present(s.host);
        open.push_back(SecondsSince(start));
        popup.reset();
        rtl::MainThread::CheckSynchronize();
    }
    return {benchsupport::TapsOf(open), int(s.areaIDs.size())};
}

Result MeasureDone(const QString& folder) {
    Session s(folder);
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope scope(dialogs);
    std::vector<double> done;
    for (int n = 0; n < kTaps; ++n) {
        std::unique_ptr<TSubControllerItemInfo> popup = s.Popup(s.areaIDs);
        popup->Present(s.host);
        s.target->SetName(QStringLiteral("Lamp %1").arg(n + 1));
        dialogs.Script({ui::mrYes});
        {
            const benchsupport::PerfWindow window;
            const Clock::time_point start = Clock::now();
            popup->Done();
            rtl::MainThread::CheckSynchronize();  // the answer: the copies, notes, filters and the save
            done.push_back(SecondsSince(start));
        }
        popup.reset();
        rtl::MainThread::CheckSynchronize();
    }
    // Every copy followed.
    return {benchsupport::TapsOf(done), int(GetAreaItemsWithHash(s.file, s.target->AreaItemHashID()).size())};
}

// ---- the driver ------------------------------------------------------------------------------

struct Series {
    QString mode;  // open or done
    int items;
    int copies;
    QString built;
};

// The budget of Done with 50 copies in a file of 20,000 items: 30 ms; the others have
// none of their own.
double BudgetSeconds(const Series& s) {
    return s.mode == QLatin1String("done") && s.items == 20000 && s.copies == 50 ? 0.03 : 0;
}

int Drive(const QStringList& args, int repetitions) {
    benchsupport::BenchStores stores("bench_item_info", args);
    benchsupport::TapTable table("bench_item_info", args);
    std::vector<Series> series = {{QStringLiteral("open"), 20000, 50, {}},
                                  {QStringLiteral("done"), 20000, 500, {}},
                                  {QStringLiteral("done"), 5000, 500, {}},
                                  {QStringLiteral("done"), 20000, 50, {}},
                                  {QStringLiteral("done"), 2000, 50, {}}};
    for (Series& s : series) {
        const std::optional<QString> folder =
            stores.Built(QStringLiteral("items-%1-copies-%2").arg(s.items).arg(s.copies),
                         {QStringLiteral("--items=%1").arg(s.items), QStringLiteral("--copies=%1").arg(s.copies)});
        if (!folder) return 1;
        s.built = *folder;
    }
    for (int rep = 0; rep < repetitions; ++rep)
        for (const Series& s : series) {
            const std::unique_ptr<QTemporaryDir> copy = stores.FreshCopy(s.built);
            if (!copy) return 1;
            const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild(
                "bench_item_info", {QStringLiteral("--measure=") + s.mode, QStringLiteral("--documents=") + copy->path()},
                5);
            if (!fields) return 1;
            const benchsupport::Taps taps = benchsupport::TapsFromFields(*fields, 0);
            const int copies = (*fields)[4].toInt();
            const bool open = s.mode == QLatin1String("open");
            std::fprintf(stderr, "  %s %6d items, %3d copies #%d: first %.1f ms, median %.1f ms (%d copies after)\n",
                         open ? "open" : "Done", s.items, s.copies, rep + 1, taps.first * 1e3, taps.median * 1e3,
                         copies);
            if (copies != s.copies)
                std::fprintf(stderr, "bench_item_info: %d copies of the item where %d were built\n", copies, s.copies);
            table.Add(open ? QStringLiteral("item info opened (120 properties)")
                           : QStringLiteral("item info Done, hash change in every copy"),
                      QStringLiteral("%1 items, %2 copies").arg(s.items).arg(s.copies), BudgetSeconds(s), taps);
        }
    std::printf("\nbench_item_info: %d fresh processes per file, the files taking turns\n", repetitions);
    table.Print();
    const QString doneRow = QStringLiteral("item info Done, hash change in every copy");
    const auto large = table.Medians(doneRow, QStringLiteral("20000 items, 50 copies"));
    const auto small = table.Medians(doneRow, QStringLiteral("2000 items, 50 copies"));
    if (large && small && small->first > 0 && small->second > 0)
        std::printf("Done with 50 copies, 20,000 items to 2,000 items: %.2fx first tap, %.2fx median\n",
                    large->first / small->first, large->second / small->second);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    logging::SetDebugOutputSink([](const QString&) {});
    WarmUpRtti();
    if (const auto mode = Option(args, QStringLiteral("measure"))) {
        const auto documents = Option(args, QStringLiteral("documents"));
        if (!documents) return 2;
        const Result r = *mode == QLatin1String("open") ? MeasureOpen(*documents) : MeasureDone(*documents);
        std::printf("RESULT %s %d\n", qPrintable(benchsupport::TapFields(r.taps)), r.copies);
        return 0;
    }
    if (const auto folder = Option(args, QStringLiteral("build")))
        return Build(*folder, Option(args, QStringLiteral("items")).value_or(QStringLiteral("20000")).toInt(),
                     Option(args, QStringLiteral("copies")).value_or(QStringLiteral("50")).toInt());
    return Drive(args, Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt());
}
