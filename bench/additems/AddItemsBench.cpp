// The add-items tab of the item list screen on a site assessment of 2,000 and of
// 20,000 items (ten per area, each item of its own kind) with 500 measures, on a real
// store with the 100,000-row catalogue loaded, as at run time:
// - the keystrokes in the catalogue search: the file's rows filtered, the catalogue
//   filtered, the search list refilled and the frame painted, for each character of
//   a query typed and deleted again, three times; each should fit a 16 ms frame;
// - the item landings: "led" typed into the search (the file's LED items listed
//   first), a file item that the area does not hold picked and the count dialog's
//   Done, which copies it into the area, saves the file and refreshes both lists;
//   five landings, each a different item. A landing costs 100 ms at most in a file of
//   2,000 items and 300 ms in one of 20,000, the first of a freshly opened file too.
// Each measurement runs in a fresh process on a fresh copy of the built folder (a
// landing changes the store); the repetitions of the two sizes are interleaved
// (2,000, 20,000, 2,000, ...) so a change of the machine's load falls on both. The
// driver prints, per size, the first keystroke and landing of each process beside the
// median of its taps (medians over the processes), against the budgets.
//
//   bench_add_items [--items=2000,20000] [--repetitions=5] [--folder=DIR] [--taps=FILE]
//
// The built folders are kept in the data folder (see bench/support/BenchStores.h).
// Internal modes: --build=DIR --items=N (one documents folder) and
// --measure=keys|land --documents=DIR (one measurement, one result line; with
// ADD_ITEMS_BENCH_PARTS=1 in the environment the keystroke mode also prints each
// keystroke and the parts of three of them).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/BenchStores.h"
#include "bench/support/ItemListScreen.h"
#include "bench/support/PerfWindow.h"
#include "bench/support/ResultChild.h"
#include "bench/support/ScreenBenchProcess.h"
#include "bench/support/TapFigures.h"
#include "casefile/AreaItemLookup.h"
#include "controls/listview/ListView.h"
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
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/CatalogueFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/StoredFileBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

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
constexpr int kLandings = 5;
const char* const kQuery = "led tube 4";
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

QString ItemName(int i) {
    static const char* const kinds[] = {"LED", "CFL", "T8", "T5", "Halogen", "Incandescent", "Boiler",
                                        "Furnace", "Heat pump", "Chiller", "Fan", "Pump", "Motor",
                                        "Refrigerator", "Freezer", "Water heater", "Thermostat", "Window"};
    static const char* const forms[] = {"tube", "bulb", "panel", "fixture", "high bay", "troffer",
                                        "wall pack", "exit sign", "downlight", "strip"};
    return QStringLiteral("%1 %2 #%3").arg(QLatin1String(kinds[(i / 10) % 18]), QLatin1String(forms[(i / 7) % 10])).arg(i);
}

int Build(const QString& folder, int items) {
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
    for (int a = 0; a < items / kItemsPerArea; ++a) builder.Area(QStringLiteral("Area %1").arg(a + 1), kItemsPerArea);
    testsupport::StoredFile file = builder.Save();
    for (size_t i = 0; i < file.items.size(); ++i)
        itemlisttest::SetItem(file.items[i], ItemName(int(i)), QStringLiteral("H-%1").arg(i), 1 + int(i % 4));
    itemlisttest::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        for (int m = 0; m < kMeasures; ++m) {
            Measure* measure = NewMeasure(measures, QStringLiteral("M-%1").arg(m), QStringLiteral("Collection"));
            const size_t i = size_t(m) * file.items.size() / kMeasures;
            itemlisttest::Exchange(*measure, QStringLiteral("T-%1").arg(m), QStringLiteral("H-%1").arg(i),
                                   QStringLiteral("LED retrofit %1").arg(m),
                                   {{itemlisttest::AreaID(file.areas[i / kItemsPerArea]), 1 + m % 4}});
        }
    });
    itemlisttest::Store(app);
    itemlisttest::WriteGeneratedCatalogue(folder, kCatalogueRows);
    return 0;
}

// The add-items tab of the built file entered on a form of the tablet's size, the
// first area chosen, as a user finds it after opening the file.
class Session {
public:
    explicit Session(const QString& folder) {
        rtl::SetDocumentsPath(folder);
        app.OpenDatabase();
        itemlisttest::LoadCatalogue(app, 120000);
        screen = benchsupport::PreparedItemListScreen(form, app);
        app.StartupObject().ReloadSettings();
        app.StartupObject().CheckAnchorObject();
        app.SetCurrentFile((*app.StartupObject().AnchorObject()->TransferFiles())[0]);
        TControllerListViewDisplay& c = Controller();
        c.BeforeEnterView();
        c.AfterEnterView();
        c.EnterAddItemsMode();
        screen->edtAddAdrea->SetText(QStringLiteral("Area 1"));
        Paint();
    }
    TControllerListViewDisplay& Controller() { return screen->ListController(); }
    void Paint() {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
    // A keystroke: the search text set (the lists refilled) and the frame painted.
    double Key(const QString& text) {
        const Clock::time_point start = Clock::now();
        screen->edtAddSearchCatalog->SetText(text);
        Paint();
        return SecondsSince(start);
    }
    // The items of the area the tab adds to.
    int ItemsInArea() {
        for (TIBF_Area* area : *app.CurrentFile()->Areas())
            if (area->Name() == QLatin1String("Area 1")) return int(area->AreaItems()->Count());
        return 0;
    }

    TKOApplication app;
    ui::Form form;
    TListViewDisplay* screen = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

struct Result {
    benchsupport::Taps taps;
    int rows = 0;    // search rows after the last keystroke, or items landed in the area
};

Result MeasureKeys(const QString& folder) {
    Session s(folder);
    const QString query = QString::fromLatin1(kQuery);
    std::vector<double> keys;
    for (int round = 0; round < 3; ++round) {
        const auto key = [&](int n) {
            keys.push_back(s.Key(query.left(n)));
            if (qEnvironmentVariableIsSet("ADD_ITEMS_BENCH_PARTS"))
                std::fprintf(stderr, "  round %d \"%s\": %.2f ms\n", round, qPrintable(query.left(n)), keys.back() * 1e3);
        };
        for (int n = 1; n <= query.size(); ++n) key(n);
        for (int n = query.size() - 1; n >= 0; --n) key(n);
    }
    if (qEnvironmentVariableIsSet("ADD_ITEMS_BENCH_PARTS")) {
        TControllerListViewDisplay& controller = s.Controller();
        for (int n : {1, 3, 0}) {
            const QString text = query.left(n);
            Clock::time_point t = Clock::now();
            controller.vmAddItem->addItemSearchLookup.Filter(text);
            const double lookup = SecondsSince(t);
            t = Clock::now();
            itemlisttest::Catalogue(s.app)->Filter(text, s.app.CurrentFile()->_Program(), QString(), true, true,
                                                   QString(), nullptr, {}, false, false);
            const double catalogue = SecondsSince(t);
            t = Clock::now();
            controller.FillExistingSearchList();
            const double fill = SecondsSince(t);
            t = Clock::now();
            s.Paint();
            std::fprintf(stderr, "\"%s\": lookup %.2f, catalogue %.2f, fill %.2f (%d rows), paint %.2f ms\n",
                         qPrintable(text), lookup * 1e3, catalogue * 1e3, fill * 1e3,
                         s.screen->lvAddItemsSearch->ItemCount(), SecondsSince(t) * 1e3);
        }
    }
    return {benchsupport::TapsOf(keys), s.screen->lvAddItemsSearch->ItemCount()};
}

// The landings: "led" typed, then a different file item each time (the rows from the
// eleventh on: the first ten are the area's own LED items), so each copy lands anew.
Result MeasureLandings(const QString& folder) {
    Session s(folder);
    TControllerListViewDisplay& controller = s.Controller();
    for (int n = 1; n <= 3; ++n) s.Key(QStringLiteral("led").left(n));
    const int before = s.ItemsInArea();
    std::vector<double> lands;
    for (int n = 0; n < kLandings; ++n) {
        listview::TKOListViewItem* row = s.screen->lvAddItemsSearch->Items().GetItem(10 + n);
        if (!row) break;
        controller.DoAddItemsSearchButtonClick(row, QStringLiteral("ButtonMiddleRight"));
        if (!controller.itemCountDialog) break;
        controller.itemCountDialog->edtCount->SetText(QStringLiteral("2"));
        const benchsupport::PerfWindow profiled(n == 0);
        const Clock::time_point start = Clock::now();
        controller.DoAddItemCountDone();
        s.Paint();
        lands.push_back(SecondsSince(start));
    }
    return {benchsupport::TapsOf(lands), s.ItemsInArea() - before};
}

std::optional<Result> RunChild(const QString& mode, const QString& documents) {
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild(
        "bench_add_items", {QStringLiteral("--measure=") + mode, QStringLiteral("--documents=") + documents}, 5);
    if (!fields) return std::nullopt;
    return Result{benchsupport::TapsFromFields(*fields, 0), (*fields)[4].toInt()};
}

// The budget of one landing: 100 ms for a typical file, 300 ms for a large one; of a
// keystroke, a 16 ms frame.
double LandingBudget(int items) { return items <= 2000 ? 0.1 : 0.3; }
constexpr double kFrameSeconds = 0.016;

int Drive(const QStringList& args, const std::vector<int>& sizes, int repetitions) {
    benchsupport::BenchStores stores("bench_add_items", args);
    benchsupport::TapTable table("bench_add_items", args);
    std::vector<QString> built;
    for (int items : sizes) {
        const std::optional<QString> folder =
            stores.Built(QStringLiteral("items-%1").arg(items), {QStringLiteral("--items=%1").arg(items)});
        if (!folder) return 1;
        built.push_back(*folder);
    }
    for (int rep = 0; rep < repetitions; ++rep)
        for (size_t s = 0; s < sizes.size(); ++s)
            for (const QString& mode : {QStringLiteral("keys"), QStringLiteral("land")}) {
                const std::unique_ptr<QTemporaryDir> copy = stores.FreshCopy(built[s]);
                if (!copy) return 1;
                const std::optional<Result> m = RunChild(mode, copy->path());
                if (!m) {
                    std::fprintf(stderr, "bench_add_items: the measurement of %d items failed\n", sizes[s]);
                    return 1;
                }
                const QString size = QStringLiteral("%1 items").arg(sizes[s]);
                if (mode == QLatin1String("keys")) {
                    std::fprintf(stderr, "  %6d items #%d: keystroke first %.2f ms, median %.2f ms, worst %.2f ms\n",
                                 sizes[s], rep + 1, m->taps.first * 1e3, m->taps.median * 1e3, m->taps.worst * 1e3);
                    table.Add(QStringLiteral("catalogue search keystroke"), size, kFrameSeconds, m->taps);
                } else {
                    std::fprintf(stderr, "  %6d items #%d: landing first %.1f ms, median %.1f ms (%d copies landed)\n",
                                 sizes[s], rep + 1, m->taps.first * 1e3, m->taps.median * 1e3, m->rows);
                    if (m->rows != kLandings)
                        std::fprintf(stderr, "bench_add_items: %d of %d landings copied an item into the area\n",
                                     m->rows, kLandings);
                    table.Add(QStringLiteral("item landing"), size, LandingBudget(sizes[s]), m->taps);
                }
            }
    std::printf("\nbench_add_items: %d fresh processes per size and kind, sizes interleaved; catalogue of %d rows\n",
                repetitions, kCatalogueRows);
    table.Print(true);
    const auto small = table.Medians(QStringLiteral("item landing"), QStringLiteral("%1 items").arg(sizes.front()));
    const auto large = table.Medians(QStringLiteral("item landing"), QStringLiteral("%1 items").arg(sizes.back()));
    if (sizes.size() >= 2 && small && large)
        std::printf("A landing (median) at %d items takes %.2f times the time at %d items (%.1f times the items)\n",
                    sizes.back(), large->second / small->second, sizes.front(), double(sizes.back()) / sizes.front());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (const auto mode = Option(args, QStringLiteral("measure"))) {
        const auto documents = Option(args, QStringLiteral("documents"));
        if (!documents) return 2;
        logging::SetDebugOutputSink([](const QString&) {});
        WarmUpRtti();
        const Result r = *mode == QLatin1String("land") ? MeasureLandings(*documents) : MeasureKeys(*documents);
        std::printf("RESULT %s %d\n", qPrintable(benchsupport::TapFields(r.taps)), r.rows);
        return 0;
    }
    if (const auto folder = Option(args, QStringLiteral("build"))) {
        WarmUpRtti();
        return Build(*folder, Option(args, QStringLiteral("items")).value_or(QStringLiteral("2000")).toInt());
    }
    const std::vector<int> sizes =
        benchsupport::IntListOption(args, QStringLiteral("items"), QStringLiteral("2000,20000"));
    const int repetitions = Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt();
    WarmUpRtti();
    return Drive(args, sizes, repetitions);
}
