// The add-items tab of the item list screen on a site assessment of 2,000 and of
// 20,000 items (ten per area, each item of its own kind) with 500 measures, on a real
// store with the 100,000-row catalogue loaded, as at run time:
// - one keystroke in the catalogue search: the file's rows filtered, the catalogue
//   filtered, the search list refilled and the frame painted, for each character of
//   a query typed and deleted again; each should fit a 16 ms frame;
// - one item landing: a file item picked in the search and the count dialog's Done,
//   which copies it into the area, saves the file and refreshes both lists.
// Each measurement runs in a fresh process; the repetitions of the two sizes are
// interleaved (2,000, 20,000, 2,000, ...) so a change of the machine's load falls on
// both. The driver prints the medians, the landing's growth from the small file to the
// large one, and the keystroke against the frame.
//
//   bench_add_items [--items=2000,20000] [--repetitions=5] [--folder=DIR]
//
// Internal modes: --build=DIR --items=N (one documents folder) and --measure
// --documents=DIR (one measurement, one result line; with ADD_ITEMS_BENCH_PARTS=1 in
// the environment it also prints each keystroke and the parts of three of them).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/ResultChild.h"
#include "bench/support/ScreenBenchProcess.h"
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

struct Result {
    double keyMedian = 0;
    double keyWorst = 0;
    double land = 0;  // median of the landings
    int searchRows = 0;
};

Result MeasureTab(const QString& folder) {
    rtl::SetDocumentsPath(folder);
    TKOApplication app;
    app.OpenDatabase();
    itemlisttest::LoadCatalogue(app, 120000);
    ui::Form form;
    form.SetBounds(0, 0, 768, 1024);
    auto* screen = new TListViewDisplay(&form, app);
    screen->SetAlign(ui::AlignLayout::Client);
    screen->SetParent(&form);
    TControllerListViewDisplay& controller = screen->ListController();
    controller.PrepareView();
    app.StartupObject().ReloadSettings();
    app.StartupObject().CheckAnchorObject();
    app.SetCurrentFile((*app.StartupObject().AnchorObject()->TransferFiles())[0]);
    QImage image(768, 1024, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    };
    controller.BeforeEnterView();
    controller.AfterEnterView();
    controller.EnterAddItemsMode();
    screen->edtAddAdrea->SetText(QStringLiteral("Area 1"));
    paint();

    Result r;
    ui::Edit* search = screen->edtAddSearchCatalog;
    const QString query = QString::fromLatin1(kQuery);
    std::vector<double> keys;
    for (int round = 0; round < 3; ++round) {
        const auto key = [&](int n) {
            const Clock::time_point start = Clock::now();
            search->SetText(query.left(n));
            paint();
            keys.push_back(SecondsSince(start));
            if (qEnvironmentVariableIsSet("ADD_ITEMS_BENCH_PARTS"))
                std::fprintf(stderr, "  round %d \"%s\": %.2f ms\n", round, qPrintable(query.left(n)), keys.back() * 1e3);
        };
        for (int n = 1; n <= query.size(); ++n) key(n);
        for (int n = query.size() - 1; n >= 0; --n) key(n);
    }
    if (qEnvironmentVariableIsSet("ADD_ITEMS_BENCH_PARTS")) {
        for (int n : {1, 3, 0}) {
            const QString text = query.left(n);
            Clock::time_point t = Clock::now();
            controller.vmAddItem->addItemSearchLookup.Filter(text);
            const double lookup = SecondsSince(t);
            t = Clock::now();
            itemlisttest::Catalogue(app)->Filter(text, app.CurrentFile()->_Program(), QString(), true, true, QString(),
                                                 nullptr, {}, false, false);
            const double catalogue = SecondsSince(t);
            t = Clock::now();
            controller.FillExistingSearchList();
            const double fill = SecondsSince(t);
            t = Clock::now();
            paint();
            std::fprintf(stderr, "\"%s\": lookup %.2f, catalogue %.2f, fill %.2f (%d rows), paint %.2f ms\n",
                         qPrintable(text), lookup * 1e3, catalogue * 1e3, fill * 1e3,
                         screen->lvAddItemsSearch->ItemCount(), SecondsSince(t) * 1e3);
        }
    }
    std::sort(keys.begin(), keys.end());
    r.keyMedian = keys[keys.size() / 2];
    r.keyWorst = keys.back();
    r.searchRows = screen->lvAddItemsSearch->ItemCount();

    // Landings: a different file item each time, from the search's file rows.
    std::vector<double> lands;
    for (int n = 0; n < kLandings; ++n) {
        listview::TKOListViewItem* row = screen->lvAddItemsSearch->Items().GetItem(10 + n);
        if (!row) break;
        controller.DoAddItemsSearchButtonClick(row, QStringLiteral("ButtonMiddleRight"));
        if (!controller.itemCountDialog) break;
        controller.itemCountDialog->edtCount->SetText(QStringLiteral("2"));
        const Clock::time_point start = Clock::now();
        controller.DoAddItemCountDone();
        paint();
        lands.push_back(SecondsSince(start));
    }
    r.land = Median(lands);
    return r;
}

std::optional<Result> RunChild(const QString& documents) {
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild(
        "bench_add_items", {QStringLiteral("--measure"), QStringLiteral("--documents=") + documents}, 4);
    if (!fields) return std::nullopt;
    const QList<QByteArray>& f = *fields;
    return Result{f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toInt()};
}

int Drive(const std::vector<int>& sizes, int repetitions, const QString& folder) {
    std::vector<QString> documents;
    for (int items : sizes) {
        documents.push_back(QDir(folder).filePath(QStringLiteral("items-%1").arg(items)));
        if (QFileInfo::exists(documents.back() + QStringLiteral("/TAVO/CSV/searchIndex.csv"))) continue;
        std::fprintf(stderr, "bench_add_items: building the file of %d items\n", items);
        if (!benchsupport::RunBuilderChild(
                {QStringLiteral("--build=") + documents.back(), QStringLiteral("--items=%1").arg(items)}))
            return 1;
    }
    std::vector<std::vector<Result>> results(sizes.size());
    for (int rep = 0; rep < repetitions; ++rep)
        for (size_t s = 0; s < sizes.size(); ++s) {
            const std::optional<Result> m = RunChild(documents[s]);
            if (!m) {
                std::fprintf(stderr, "bench_add_items: the measurement of %d items failed\n", sizes[s]);
                return 1;
            }
            std::fprintf(stderr, "  %6d items #%d: keystroke median %.2f ms, worst %.2f ms; landing %.1f ms\n",
                         sizes[s], rep + 1, m->keyMedian * 1e3, m->keyWorst * 1e3, m->land * 1e3);
            results[s].push_back(*m);
        }
    std::printf("\nMedians of %d fresh processes per size, sizes interleaved; catalogue of %d rows\n\n", repetitions,
                kCatalogueRows);
    // The budget of one landing: 100 ms for a typical file, 300 ms for a large one.
    const auto budget = [](int items) { return items <= 2000 ? 0.1 : 0.3; };
    std::printf("%8s | %12s | %12s | %12s | %9s | %5s\n", "items", "key med ms", "key worst ms", "landing ms",
                "budget ms", "holds");
    std::vector<double> land;
    for (size_t s = 0; s < sizes.size(); ++s) {
        std::vector<double> keyMedian, keyWorst, lands;
        for (const Result& r : results[s]) {
            keyMedian.push_back(r.keyMedian);
            keyWorst.push_back(r.keyWorst);
            lands.push_back(r.land);
        }
        land.push_back(Median(lands));
        std::printf("%8d | %12.2f | %12.2f | %12.1f | %9.0f | %5s\n", sizes[s], Median(keyMedian) * 1e3,
                    Median(keyWorst) * 1e3, land.back() * 1e3, budget(sizes[s]) * 1e3,
                    land.back() <= budget(sizes[s]) ? "yes" : "no");
    }
    if (sizes.size() >= 2)
        std::printf("\nOne landing at %d items takes %.2f times the time at %d items (%.1f times the items)\n",
                    sizes.back(), land.back() / land.front(), sizes.front(), double(sizes.back()) / sizes.front());
    std::printf("One keystroke in the catalogue search (file rows and catalogue filtered, list refilled, frame "
                "painted): see the key columns against the 16 ms frame\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--measure"))) {
        const auto documents = Option(args, QStringLiteral("documents"));
        if (!documents) return 2;
        logging::SetDebugOutputSink([](const QString&) {});
        WarmUpRtti();
        const Result r = MeasureTab(*documents);
        std::printf("RESULT %.9f %.9f %.9f %d\n", r.keyMedian, r.keyWorst, r.land, r.searchRows);
        return 0;
    }
    if (const auto folder = Option(args, QStringLiteral("build"))) {
        WarmUpRtti();
        return Build(*folder, Option(args, QStringLiteral("items")).value_or(QStringLiteral("2000")).toInt());
    }
    const std::vector<int> sizes =
        benchsupport::IntListOption(args, QStringLiteral("items"), QStringLiteral("2000,20000"));
    const int repetitions = Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt();
    const QString folder =
        Option(args, QStringLiteral("folder")).value_or(QDir::temp().filePath(QStringLiteral("kelvane-add-items-bench")));
    return Drive(sizes, repetitions, folder);
}
