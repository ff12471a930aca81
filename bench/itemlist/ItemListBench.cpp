// Entering the item list screen on an installation file of 2,000 and of 20,000 items
// (ten per area, each item of its own kind) with 500 measures (an exchange of one
// item each, a third of them installed, every fifth with an accessory), on a real
// store with the 100,000-row catalogue loaded, as at run time:
// - the file's load (the areas and their items read from the store) is measured
//   apart from entering;
// - entering is BeforeEnterView and AfterEnterView up to the first frame painted (the
//   installation's layout turns both switches on: the items with their options);
// - the keystrokes of a query typed into "Filter Items" one character at a time and
//   deleted again over the 20,000-item file (the rows rebuilt and the frame painted),
//   each of which should fit a 16 ms frame.
// Each measurement runs in a fresh process: the driver starts this program again
// with --measure for every repetition and prints the medians, the time per item at
// both sizes and their ratio, and the median and worst keystroke.
//
//   bench_item_list [--items=2000,20000] [--repetitions=5] [--folder=DIR]
//
// The documents folders (store and catalogue) are built once per size and kept in the
// folder (by default kelvane-item-list-bench under the temporary folder).
//
// Internal modes: --build=DIR --items=N (one documents folder) and
// --measure=enter|keystroke --documents=DIR (one measurement, one result line).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/ResultChild.h"
#include "bench/support/ScreenBenchProcess.h"
#include "controls/listview/ListView.h"
#include "model/FileInfo.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/device/SecureStore.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/PainterCanvas.h"
#include "screens/frames/SearchHeader.h"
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
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

using benchsupport::Median;
using benchsupport::Option;

constexpr int kItemsPerArea = 10;
constexpr int kMeasures = 500;
constexpr int kCatalogueRows = 100000;
const char* const kQuery = "led tube 4";
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long MaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A name of the kind the catalogue holds, one per item.
QString ItemName(int i) {
    static const char* const makers[] = {"Acme", "Borealis", "Cygnus", "Delta", "Everbright",
                                         "Fulcrum", "Granite", "Helios", "Ionic", "Juniper"};
    static const char* const kinds[] = {"LED", "CFL", "T8", "T5", "Halogen", "Incandescent", "Boiler",
                                        "Furnace", "Heat pump", "Chiller", "Fan", "Pump", "Motor",
                                        "Refrigerator", "Freezer", "Water heater", "Thermostat", "Window"};
    static const char* const forms[] = {"tube", "bulb", "panel", "fixture", "high bay", "troffer",
                                        "wall pack", "exit sign", "downlight", "strip"};
    static const char* const sizes[] = {"2ft", "4ft", "8ft", "15W", "32W", "60W", "100W", "1HP", "5HP", "80 gal"};
    return QStringLiteral("%1 %2 %3 %4 #%5")
        .arg(QLatin1String(makers[i % 10]), QLatin1String(kinds[(i / 10) % 18]), QLatin1String(forms[(i / 7) % 10]),
             QLatin1String(sizes[(i / 3) % 10]))
        .arg(i);
}

// ---- building a documents folder ------------------------------------------------------

int Build(const QString& folder, int items) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    rtl::SetDocumentsPath(folder);
    TKOApplication app;
    app.OpenDatabase();
    testsupport::StoreSignedInUser(app);
    testsupport::StoredFileBuilder files(app);
    testsupport::ProgramSwitches switches;
    switches.UsesRecommendations = true;
    TIBF_Program* program = files.AddProgram(QStringLiteral("Residential"), {}, switches);
    testsupport::FileBuilder builder = files.File(QStringLiteral("Benchmark Client"));
    builder.Kind(TEnumFileType::InstallationData).Program(program).Stage(1);
    const int areas = items / kItemsPerArea;
    for (int a = 0; a < areas; ++a) builder.Area(QStringLiteral("Area %1").arg(a + 1), kItemsPerArea, 1 + a % 3);
    testsupport::StoredFile file = builder.Save();
    for (size_t i = 0; i < file.items.size(); ++i)
        itemlisttest::SetItem(file.items[i], ItemName(int(i)), QStringLiteral("H-%1").arg(i), 1 + int(i % 4));
    itemlisttest::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        for (int m = 0; m < kMeasures; ++m) {
            Measure* measure = NewMeasure(measures, QStringLiteral("M-%1").arg(m), QStringLiteral("Collection"));
            const size_t i = size_t(m) * file.items.size() / kMeasures;
            const QString area = itemlisttest::AreaID(file.areas[i / kItemsPerArea]);
            TransformationV1* exchange =
                itemlisttest::Exchange(*measure, QStringLiteral("T-%1").arg(m), QStringLiteral("H-%1").arg(i),
                                       QStringLiteral("LED retrofit %1").arg(m), {{area, 1 + m % 4}});
            if (m % 3 == 0) itemlisttest::MarkTargets(*exchange, itemlisttest::TargetState::Installed, {area});
            if (m % 5 == 0)
                itemlisttest::Accessory(*measure, QStringLiteral("A-%1").arg(m), exchange->id,
                                        QStringLiteral("Sensor %1").arg(m), {{area, 1}});
        }
    });
    itemlisttest::Store(app);
    itemlisttest::WriteGeneratedCatalogue(folder, kCatalogueRows);
    return 0;
}

// ---- one measurement ------------------------------------------------------------------------

struct Result {
    double load = 0;   // the file's areas and items read
    double enter = 0;  // entering to the first painted frame
    double keyMedian = 0;
    double keyWorst = 0;
    long maxRssKb = 0;
    int rows = 0;
    int entries = 0;
};

// The application on a built folder with the screen on a form of the tablet's size,
// prepared as at start-up.
class Session {
public:
    explicit Session(const QString& folder) {
        rtl::SetDocumentsPath(folder);
        app.OpenDatabase();
        itemlisttest::LoadCatalogue(app, 120000);
        form.SetBounds(0, 0, 768, 1024);
        screen = new TListViewDisplay(&form, app);
        screen->SetAlign(ui::AlignLayout::Client);
        screen->SetParent(&form);
        screen->ListController().PrepareView();
    }
    TIBF_File* File() const { return (*app.StartupObject().AnchorObject()->TransferFiles())[0]; }
    void Paint() {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
    // Reads the settings and the anchor with the file, then its areas and items, from
    // the store.
    void Load() {
        app.StartupObject().ReloadSettings();
        app.StartupObject().CheckAnchorObject();
        for (TIBF_Area* area : *File()->Areas())
            for (TIBF_AreaItem* item : *area->AreaItems()) benchmark::DoNotOptimize(item);
    }
    void Enter() {
        TControllerListViewDisplay& controller = screen->ListController();
        app.SetCurrentFile(File());
        controller.BeforeEnterView();
        controller.AfterEnterView();
        Paint();
    }

    TKOApplication app;
    ui::Form form;
    TListViewDisplay* screen = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

Result MeasureScreen(const QString& mode, const QString& folder) {
    Result r;
    Session session(folder);
    const Clock::time_point loadStart = Clock::now();
    session.Load();
    r.load = SecondsSince(loadStart);
    const Clock::time_point enterStart = Clock::now();
    session.Enter();
    r.enter = SecondsSince(enterStart);
    TControllerListViewDisplay& controller = session.screen->ListController();
    r.rows = session.screen->lvAllItems->ItemCount();
    r.entries = controller.itemLookupAllItems ? controller.itemLookupAllItems->TotalCount() : 0;
    if (mode == QLatin1String("keystroke")) {
        ui::Edit* search = session.screen->SearchHeader1->edtSearch;
        const QString query = QString::fromLatin1(kQuery);
        std::vector<double> keys;
        for (int round = 0; round < 3; ++round) {
            // Typed, then deleted, one character at a time.
            const auto key = [&](int n) {
                const Clock::time_point start = Clock::now();
                search->SetText(query.left(n));
                const double filtered = SecondsSince(start);
                session.Paint();
                keys.push_back(SecondsSince(start));
                if (round == 0)
                    std::fprintf(stderr, "    \"%s\": %.2f ms (rows %.2f ms, frame %.2f ms), %d rows\n",
                                 qPrintable(query.left(n)), keys.back() * 1e3, filtered * 1e3,
                                 (keys.back() - filtered) * 1e3, session.screen->lvAllItems->ItemCount());
            };
            for (int n = 1; n <= query.size(); ++n) key(n);
            for (int n = query.size() - 1; n >= 0; --n) key(n);
        }
        std::sort(keys.begin(), keys.end());
        r.keyMedian = keys[keys.size() / 2];
        r.keyWorst = keys.back();
    }
    r.maxRssKb = MaxRssKb();
    return r;
}

// ---- the driver ------------------------------------------------------------------------------

std::optional<Result> RunChild(const QStringList& arguments) {
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild("bench_item_list", arguments, 7);
    if (!fields) return std::nullopt;
    const QList<QByteArray>& f = *fields;
    Result r;
    r.load = f[0].toDouble();
    r.enter = f[1].toDouble();
    r.keyMedian = f[2].toDouble();
    r.keyWorst = f[3].toDouble();
    r.maxRssKb = f[4].toLong();
    r.rows = f[5].toInt();
    r.entries = f[6].toInt();
    return r;
}

// The budget of entering at a file of that many items: 200 ms for a typical file, 1 s
// for a large one.
double BudgetSeconds(int items) { return items <= 2000 ? 0.2 : 1.0; }

int Drive(const std::vector<int>& sizes, int repetitions, const QString& folder) {
    struct Row {
        int items;
        double load, enter, rssMb;
        int rows, entries;
    };
    const auto documentsOf = [&folder](int items) {
        return QDir(folder).filePath(QStringLiteral("items-%1").arg(items));
    };
    for (int items : sizes) {
        const QString documents = documentsOf(items);
        if (!QFileInfo::exists(documents + QStringLiteral("/TAVO/CSV/searchIndex.csv"))) {
            std::fprintf(stderr, "bench_item_list: building the file of %d items in %s\n", items, qPrintable(documents));
            if (!benchsupport::RunBuilderChild(
                    {QStringLiteral("--build=") + documents, QStringLiteral("--items=%1").arg(items)}))
                return 1;
        }
    }
    // The sizes take turns, so that a change in the machine's load falls on both.
    std::vector<std::vector<double>> load(sizes.size()), enter(sizes.size()), rss(sizes.size());
    std::vector<Result> last(sizes.size());
    for (int r = 0; r < repetitions; ++r) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            const std::optional<Result> m =
                RunChild({QStringLiteral("--measure=enter"), QStringLiteral("--documents=") + documentsOf(sizes[s])});
            if (!m) return 1;
            std::fprintf(stderr, "  %6d items #%d: load %.1f ms, enter %.1f ms, %d rows of %d entries, max RSS %.1f MB\n",
                         sizes[s], r + 1, m->load * 1e3, m->enter * 1e3, m->rows, m->entries, m->maxRssKb / 1024.0);
            load[s].push_back(m->load);
            enter[s].push_back(m->enter);
            rss[s].push_back(m->maxRssKb / 1024.0);
            last[s] = *m;
        }
    }
    std::vector<Row> rows;
    for (size_t s = 0; s < sizes.size(); ++s)
        rows.push_back({sizes[s], Median(load[s]), Median(enter[s]), Median(rss[s]), last[s].rows, last[s].entries});
    std::optional<Result> keys;
    if (!sizes.empty()) {
        keys = RunChild({QStringLiteral("--measure=keystroke"), QStringLiteral("--documents=") + documentsOf(sizes.back())});
        if (!keys) return 1;
    }

    std::printf("\nMedians of %d fresh processes per size, the sizes taking turns: the file's load (areas and\n"
                "items from the store), entering the screen up to the first painted frame, peak memory\n\n",
                repetitions);
    std::printf("%8s | %8s | %8s | %9s | %9s | %8s | %8s | %9s | %5s\n", "items", "rows", "entries", "load ms",
                "enter ms", "us/item", "RSS MB", "budget ms", "holds");
    for (const Row& row : rows)
        std::printf("%8d | %8d | %8d | %9.1f | %9.1f | %8.2f | %8.1f | %9.0f | %5s\n", row.items, row.rows,
                    row.entries, row.load * 1e3, row.enter * 1e3, row.enter * 1e6 / row.items, row.rssMb,
                    BudgetSeconds(row.items) * 1e3, row.enter <= BudgetSeconds(row.items) ? "yes" : "no");
    if (rows.size() >= 2)
        std::printf("\nEntering: time per item at %d items is %.2f times the time per item at %d items (flat: 1)\n",
                    rows.back().items, (rows.back().enter / rows.back().items) / (rows.front().enter / rows.front().items),
                    rows.front().items);
    if (keys)
        std::printf("One keystroke in \"Filter Items\" over %d entries (\"%s\" typed and deleted, rows rebuilt and "
                    "painted): median %.2f ms, worst %.2f ms (frame: 16 ms)\n",
                    keys->entries, kQuery, keys->keyMedian * 1e3, keys->keyWorst * 1e3);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (const auto mode = Option(args, QStringLiteral("measure"))) {
        const auto documents = Option(args, QStringLiteral("documents"));
        if (!documents) return 2;
        // No log file here, and no console: the log's lines cost what writing a file costs.
        logging::SetDebugOutputSink([](const QString&) {});
        WarmUpRtti();
        const Result r = MeasureScreen(*mode, *documents);
        std::printf("RESULT %.9f %.9f %.9f %.9f %ld %d %d\n", r.load, r.enter, r.keyMedian, r.keyWorst, r.maxRssKb,
                    r.rows, r.entries);
        return 0;
    }
    if (const auto folder = Option(args, QStringLiteral("build"))) {
        WarmUpRtti();
        return Build(*folder, Option(args, QStringLiteral("items")).value_or(QStringLiteral("2000")).toInt());
    }
    const std::vector<int> sizes =
        benchsupport::IntListOption(args, QStringLiteral("items"), QStringLiteral("2000,20000"));
    const int repetitions = Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt();
    const QString folder = Option(args, QStringLiteral("folder"))
                               .value_or(QDir::temp().filePath(QStringLiteral("kelvane-item-list-bench")));
    return Drive(sizes, repetitions, folder);
}
