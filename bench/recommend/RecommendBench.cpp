// Recommending measures in the item list screen, on a real store, as at run time:
// - one measure landing in an area: a site assessment of 2,000 and of 20,000 items
//   (ten per area) with 500 measures and the 100,000-row catalogue loaded; in the
//   add-items tab on the first area, "Recommend?" on its first item, a replacement
//   used in another measure picked, and the count dialog's Done timed up to the
//   refreshed lists and a painted frame (a new exchange in the collector measure,
//   the file saved);
// - the Done of the recommendations pop-up of the all-items tab applying one option
//   to an item that occurs in 250 and in 1,000 areas (each area holds it and nine
//   other items): an exchange with one target per area, the file saved.
// Each measurement runs in a fresh process on a fresh copy of the built folder, with
// five landings or pop-ups; the repetitions of the sizes are interleaved so a change of
// the machine's load falls on all of them. The driver prints the first tap of each
// process beside the median of its taps (medians over the processes) and the growth
// from the small file to the large one.
//
//   bench_recommend [--repetitions=5] [--folder=DIR] [--taps=FILE]
//
// The built folders are kept in the data folder (see bench/support/BenchStores.h).
// Internal modes: --build=DIR --kind=land|popup --size=N (one documents folder) and
// --measure --kind=land|popup --documents=DIR (one measurement, one result line).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/BenchStores.h"
#include "bench/support/ItemListScreen.h"
#include "bench/support/ResultChild.h"
#include "bench/support/ScreenBenchProcess.h"
#include "bench/support/TapFigures.h"
#include "controls/listview/ListView.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasureTemplates.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/device/SecureStore.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/PainterCanvas.h"
#include "screens/frames/ItemCount.h"
#include "screens/items/AllItemsRecommendPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/CatalogueFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/StoredFileBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using benchsupport::Median;
using benchsupport::Option;

constexpr int kItemsPerArea = 10;
constexpr int kMeasures = 500;
constexpr int kCatalogueRows = 100000;
constexpr int kSamples = 5;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A site assessment of `areas` areas of ten items with 500 measures, each exchanging
// one item. With `sharedLamp` the first item of every area is the same "Old Lamp".
int Build(const QString& folder, int areas, bool sharedLamp, bool catalogue) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    rtl::SetDocumentsPath(folder);
    TKOApplication app;
    app.OpenDatabase();
    testsupport::StoreSignedInUser(app);
    testsupport::StoredFileBuilder files(app);
    TIBF_Program* program = files.AddProgram(QStringLiteral("Residential"), {}, testsupport::ProgramSwitches{});
    testsupport::FileBuilder builder = files.File(QStringLiteral("Benchmark Client"));
    builder.Kind(TEnumFileType::SiteAssessmentData).Program(program).Stage(1);
    for (int a = 0; a < areas; ++a) builder.Area(QStringLiteral("Area %1").arg(a + 1), kItemsPerArea);
    testsupport::StoredFile file = builder.Save();
    for (size_t i = 0; i < file.items.size(); ++i) {
        const bool lamp = sharedLamp && i % kItemsPerArea == 0;
        itemlisttest::SetItem(file.items[i], lamp ? QStringLiteral("Old Lamp") : QStringLiteral("Item #%1").arg(i),
                              lamp ? QStringLiteral("H-OLD") : QStringLiteral("H-%1").arg(i), 1 + int(i % 4));
    }
    itemlisttest::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        for (int m = 0; m < kMeasures; ++m) {
            Measure* measure = NewMeasure(measures, QStringLiteral("M-%1").arg(m), QStringLiteral("Collection"));
            measure->programID = QStringLiteral("P-1");
            const size_t i = 1 + size_t(m) * (file.items.size() - 1) / kMeasures;
            itemlisttest::Exchange(*measure, QStringLiteral("T-%1").arg(m), QStringLiteral("H-%1").arg(i),
                                   QStringLiteral("LED retrofit %1").arg(m),
                                   {{itemlisttest::AreaID(file.areas[i / kItemsPerArea]), 1 + m % 4}});
        }
    });
    itemlisttest::Store(app);
    if (catalogue) itemlisttest::WriteGeneratedCatalogue(folder, kCatalogueRows);
    return 0;
}

struct Screen {
    TKOApplication app;
    ui::Form form;
    TListViewDisplay* screen = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};

    explicit Screen(const QString& folder, bool catalogue) {
        rtl::SetDocumentsPath(folder);
        app.OpenDatabase();
        // The built-in custom templates, which the start-up adds once per process.
        if (CustomMeasureTemplates().items.IsEmpty()) AddCustomMeasureTemplates();
        if (catalogue) itemlisttest::LoadCatalogue(app, 120000);
        screen = benchsupport::PreparedItemListScreen(form, app);
        app.StartupObject().ReloadSettings();
        app.StartupObject().CheckAnchorObject();
        app.SetCurrentFile((*app.StartupObject().AnchorObject()->TransferFiles())[0]);
        Controller().BeforeEnterView();
        Controller().AfterEnterView();
    }
    TControllerListViewDisplay& Controller() { return screen->ListController(); }
    void Paint() {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
};

// The count dialog's Done of a recommendation, kSamples landings.
benchsupport::Taps MeasureLanding(const QString& folder) {
    Screen s(folder, true);
    TControllerListViewDisplay& c = s.Controller();
    c.EnterAddItemsMode();
    s.screen->edtAddAdrea->SetText(QStringLiteral("Area 1"));
    s.Paint();
    std::vector<double> lands;
    for (int n = 0; n < kSamples; ++n) {
        listview::TKOListViewItem* row = s.screen->lvAddItemsInArea->Items().GetItem(0);
        if (!row) break;
        c.DoAddItemsRecommendButton(row);
        if (c.addItemModeData.mode != TAddItemMode::aiModeRecommend) break;
        // A replacement used in another measure: each landing makes a new exchange.
        auto replacement = std::make_shared<TViewModelReplacementTableData>();
        replacement->itemType = TViewModelReplacementTableDataType::fromUsedInOtherMeasure;
        replacement->measureID = QStringLiteral("M-%1").arg(100 + n);
        replacement->transformationID = QStringLiteral("T-%1").arg(100 + n);
        replacement->classIdentifier = c.addItemModeData.areaItemExisting->ClassIdentifier();
        c.addItemModeData.itemReplacement = replacement;
        c.ShowItemCountDialog(s.screen->lvAddItemsSearch, nullptr, ui::RectF{0, 0, 400, 80},
                              [&c] { c.DoAddMeasureCountDone(); }, nullptr, 2, false);
        const Clock::time_point start = Clock::now();
        c.DoAddMeasureCountDone();
        s.Paint();
        lands.push_back(SecondsSince(start));
        rtl::MainThread::CheckSynchronize();
    }
    if (qEnvironmentVariableIsSet("RECOMMEND_BENCH_PARTS")) {
        const Measure* custom = c.GetCustomCollectorMeasure();
        std::fprintf(stderr, "  landings %zu; exchanges in the collector measure %lld\n", lands.size(),
                     qlonglong(custom ? custom->transformations.Count() : 0));
        Clock::time_point t = Clock::now();
        s.app.SaveAnchor();
        const double save = SecondsSince(t);
        t = Clock::now();
        c.SetAddItemMode(TAddItemMode::aiModeAddExisting);
        const double mode = SecondsSince(t);
        t = Clock::now();
        c.RefreshItemsInArea();
        const double area = SecondsSince(t);
        t = Clock::now();
        c.FillExistingAndMeasureLookup(false);
        const double lookup = SecondsSince(t);
        t = Clock::now();
        c.FillExistingSearchList();
        const double list = SecondsSince(t);
        t = Clock::now();
        s.Paint();
        std::fprintf(stderr, "  save %.1f, mode %.1f, area rows %.1f, file rows %.1f, search list %.1f, paint %.1f ms\n",
                     save * 1e3, mode * 1e3, area * 1e3, lookup * 1e3, list * 1e3, SecondsSince(t) * 1e3);
    }
    return lands.size() == size_t(kSamples) ? benchsupport::TapsOf(lands) : benchsupport::Taps{};
}

// The pop-up's Done applying one option to the old lamp in every area, kSamples
// pop-ups.
benchsupport::Taps MeasurePopupDone(const QString& folder) {
    Screen s(folder, false);
    TControllerListViewDisplay& c = s.Controller();
    const TExistingAndRecommendedDTO* entry = nullptr;
    for (const auto& e : c.existingAndRecommendedDTOs->items)
        if (e->itemHash == QLatin1String("H-OLD")) entry = e.get();
    if (!entry) return {};
    std::vector<double> dones;
    for (int n = 0; n < kSamples; ++n) {
        TSubControllerAllItemsExistingRecommend popup(s.app);
        popup.dto.existingItem = entry;
        popup.dto.measureEngine = c.measureEngine.get();
        popup.Present(s.screen);
        auto option = std::make_unique<TSCRecommendedItem>();
        option->itemType = TSCRecommendedItemType::ritAdded;
        option->originType = TViewModelReplacementTableDataType::fromUsedInOtherMeasure;
        option->measureID = QStringLiteral("M-%1").arg(200 + n);
        option->transformationID = QStringLiteral("T-%1").arg(200 + n);
        option->UnitCost = 12;
        popup.recommendedItems.push_back(std::move(option));
        const Clock::time_point start = Clock::now();
        popup.Done();
        dones.push_back(SecondsSince(start));
    }
    if (qEnvironmentVariableIsSet("RECOMMEND_BENCH_PARTS")) {
        const Measure* custom = nullptr;
        for (const Measure* m : c.measureEngine->GetCollectorMeasures())
            if (m->programID.isEmpty()) custom = m;
        std::fprintf(stderr, "  areas %lld; transformations %lld, targets of the last %lld\n",
                     qlonglong(entry->occurenceAreas.size()),
                     qlonglong(custom ? custom->transformations.Count() : 0),
                     qlonglong(custom && !custom->transformations.IsEmpty()
                                   ? custom->transformations.Items().back()->actionV1->targets.Count()
                                   : 0));
    }
    return benchsupport::TapsOf(dones);
}

std::optional<benchsupport::Taps> RunChild(const QString& kind, const QString& documents) {
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild(
        "bench_recommend",
        {QStringLiteral("--measure"), QStringLiteral("--kind=") + kind, QStringLiteral("--documents=") + documents}, 4);
    if (!fields) return std::nullopt;
    const benchsupport::Taps taps = benchsupport::TapsFromFields(*fields, 0);
    if (taps.count != kSamples) return std::nullopt;
    return taps;
}

struct Series {
    QString kind;
    int size;  // items (landing) or areas (pop-up)
    QString built;
};

int Drive(const QStringList& args, int repetitions) {
    benchsupport::BenchStores stores("bench_recommend", args);
    benchsupport::TapTable table("bench_recommend", args);
    std::vector<Series> series = {{QStringLiteral("land"), 2000, {}},
                                  {QStringLiteral("land"), 20000, {}},
                                  {QStringLiteral("popup"), 250, {}},
                                  {QStringLiteral("popup"), 1000, {}}};
    for (Series& s : series) {
        const std::optional<QString> folder =
            stores.Built(QStringLiteral("%1-%2").arg(s.kind).arg(s.size),
                         {QStringLiteral("--kind=") + s.kind, QStringLiteral("--size=%1").arg(s.size)});
        if (!folder) return 1;
        s.built = *folder;
    }
    // The budget of a measure landing: 100 ms for a typical file, 300 ms for a large one;
    // the pop-up's Done has none of its own.
    for (int rep = 0; rep < repetitions; ++rep)
        for (const Series& s : series) {
            const std::unique_ptr<QTemporaryDir> copy = stores.FreshCopy(s.built);
            if (!copy) return 1;
            const std::optional<benchsupport::Taps> m = RunChild(s.kind, copy->path());
            if (!m) {
                std::fprintf(stderr, "bench_recommend: the measurement %s %d failed\n", qPrintable(s.kind), s.size);
                return 1;
            }
            std::fprintf(stderr, "  %s %6d #%d: first %.2f ms, median %.2f ms\n", qPrintable(s.kind), s.size, rep + 1,
                         m->first * 1e3, m->median * 1e3);
            const bool landing = s.kind == QLatin1String("land");
            table.Add(landing ? QStringLiteral("measure landing (Done to refreshed lists)")
                              : QStringLiteral("pop-up Done, one option in every area"),
                      landing ? QStringLiteral("%1 items").arg(s.size) : QStringLiteral("%1 areas").arg(s.size),
                      landing ? (s.size <= 2000 ? 0.1 : 0.3) : 0, *m);
        }
    std::printf("\nbench_recommend: %d fresh processes per size (each with %d operations), sizes interleaved\n",
                repetitions, kSamples);
    table.Print();
    const auto at = [&](const Series& s) {
        return table.Medians(s.kind == QLatin1String("land") ? QStringLiteral("measure landing (Done to refreshed lists)")
                                                             : QStringLiteral("pop-up Done, one option in every area"),
                             s.kind == QLatin1String("land") ? QStringLiteral("%1 items").arg(s.size)
                                                             : QStringLiteral("%1 areas").arg(s.size));
    };
    const auto land2k = at(series[0]), land20k = at(series[1]), pop250 = at(series[2]), pop1k = at(series[3]);
    if (land2k && land20k)
        std::printf("\nLanding (median): %.2f times the time for %.1f times the items (%.3f us per item at %d, %.3f at "
                    "%d)\n",
                    land20k->second / land2k->second, 10.0, land2k->second * 1e6 / series[0].size, series[0].size,
                    land20k->second * 1e6 / series[1].size, series[1].size);
    if (pop250 && pop1k)
        std::printf("Pop-up Done (median): %.2f times the time for %.1f times the areas (%.3f ms per area at %d, %.3f "
                    "at %d)\n",
                    pop1k->second / pop250->second, 4.0, pop250->second * 1e3 / series[2].size, series[2].size,
                    pop1k->second * 1e3 / series[3].size, series[3].size);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString kind = Option(args, QStringLiteral("kind")).value_or(QString());
    if (args.contains(QStringLiteral("--measure"))) {
        const auto documents = Option(args, QStringLiteral("documents"));
        if (!documents) return 2;
        logging::SetDebugOutputSink([](const QString&) {});
        WarmUpRtti();
        const benchsupport::Taps r =
            kind == QLatin1String("land") ? MeasureLanding(*documents) : MeasurePopupDone(*documents);
        std::printf("RESULT %s\n", qPrintable(benchsupport::TapFields(r)));
        return 0;
    }
    if (const auto folder = Option(args, QStringLiteral("build"))) {
        WarmUpRtti();
        const int size = Option(args, QStringLiteral("size")).value_or(QStringLiteral("2000")).toInt();
        if (kind == QLatin1String("land")) return Build(*folder, size / kItemsPerArea, false, true);
        return Build(*folder, size, true, false);
    }
    const int repetitions = Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt();
    WarmUpRtti();
    return Drive(args, repetitions);
}
