// Entering the item list screen on an installation file of 2,000 and of 20,000 items
// (ten per area, each item of its own kind) with 500 measures (an exchange of one
// item each, a third of them installed, every fifth with an accessory), on a real
// store with the 100,000-row catalogue loaded, as at run time:
// - the file's load (the areas and their items read from the store) is measured
//   apart from entering;
// - entering is BeforeEnterView and AfterEnterView up to the first frame painted (the
//   installation's layout turns both switches on: the items with their options): the
//   first entry of the process, then four more after leaving the screen (its leave,
//   which saves the file, not timed); 200 ms at most at 2,000 items, 1 s at 20,000.
//   The window was drawn once before, as the program's screens before it were;
// - the keystrokes of a query typed into "Filter Items" one character at a time and
//   deleted again, three times, over the 20,000-item file (the rows rebuilt and the
//   frame painted), each of which should fit a 16 ms frame.
// Each measurement runs in a fresh process on a fresh copy of the built folder: the
// driver starts this program again with --measure for every repetition, the sizes
// taking turns, and prints the first tap of each process beside the median of its
// taps (medians over the processes), the time per item at both sizes and their ratio.
//
//   bench_item_list [--items=2000,20000] [--repetitions=5] [--folder=DIR] [--taps=FILE]
//
// The built folders (store and catalogue) are kept in the data folder (see
// bench/support/BenchStores.h).
//
// Internal modes: --build=DIR --items=N (one documents folder) and
// --measure=enter|keystroke --documents=DIR (one measurement, one result line).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/BenchStores.h"
#include "bench/support/ItemListScreen.h"
#include "bench/support/PerfWindow.h"
#include "bench/support/ResultChild.h"
#include "bench/support/ScreenBenchProcess.h"
#include "bench/support/TapFigures.h"
#include "controls/listview/ListView.h"
#include "documents/ProposalDocuments.h"
#include "model/FileInfo.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/StrUtils.h"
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
    double load = 0;            // the file's areas and items read
    benchsupport::Taps enter;   // entering to the first painted frame
    benchsupport::Taps keys;    // keystrokes (keystroke mode)
    long maxRssKb = 0;
    int rows = 0;
    int entries = 0;
};

constexpr int kEntries = 5;

// The application on a built folder with the screen on a form of the tablet's size,
// prepared as at start-up.
class Session {
public:
    explicit Session(const QString& folder) {
        rtl::SetDocumentsPath(folder);
        app.OpenDatabase();
        itemlisttest::LoadCatalogue(app, 120000);
        screen = benchsupport::PreparedItemListScreen(form, app);
        // The window has been drawn before the screen is entered, as in the program
        // (the splash and the screens before it): the first entry's frame does not
        // pay for setting up the painting and the fonts.
        Paint();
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
        if (!qEnvironmentVariableIsSet("ITEM_LIST_BENCH_PARTS")) {
            app.SetCurrentFile(File());
            controller.BeforeEnterView();
            controller.AfterEnterView();
            Paint();
            return;
        }
        // The steps of entering, each timed (wall and processor time of this thread).
        double cpu = benchsupport::ThreadCpuSeconds();
        Clock::time_point t = Clock::now();
        QString steps;
        const auto step = [&](const char* name) {
            const double nowCpu = benchsupport::ThreadCpuSeconds();
            steps += QStringLiteral("%1 %2/%3, ")
                         .arg(QLatin1String(name))
                         .arg(SecondsSince(t) * 1e3, 0, 'f', 1)
                         .arg((nowCpu - cpu) * 1e3, 0, 'f', 1);
            cpu = nowCpu;
            t = Clock::now();
        };
        app.SetCurrentFile(File());
        step("current file");
        controller.BeforeEnterView();
        step("before enter");
        controller.AfterEnterView();
        step("after enter");
        Paint();
        step("paint");
        std::fprintf(stderr, "  %s\n", qPrintable(steps));
    }
    void Leave() {
        TControllerListViewDisplay& controller = screen->ListController();
        controller.BeforeLeaveView();
        controller.AfterLeaveView();
    }

    TKOApplication app;
    ui::Form form;
    TListViewDisplay* screen = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

// The parts of reading the file's measures and decoding their new items, on this
// thread alone (ITEM_LIST_BENCH_PARTS=1 in the environment).
void PrintDecodingParts(TIBF_File* file) {
    Clock::time_point t = Clock::now();
    const std::unique_ptr<TMeasures> measures = ReadMeasuresDocument(file->FileMeasures());
    const double read = SecondsSince(t);
    std::vector<QString> texts;
    for (const Measure* m : measures->items)
        for (const TransformationV1* tr : m->transformations)
            if (tr && tr->actionV1 && !tr->actionV1->jsonObject.isEmpty()) texts.push_back(tr->actionV1->jsonObject);
    double base64 = 0, utf16 = 0, parse = 0, item = 0;
    for (const QString& text : texts) {
        t = Clock::now();
        const QByteArray bytes = rtl::DecodeBase64(text);
        base64 += SecondsSince(t);
        t = Clock::now();
        const QString json = QString::fromUtf8(bytes);
        utf16 += SecondsSince(t);
        t = Clock::now();
        const std::unique_ptr<json::Node> document = json::Parse(json);
        parse += SecondsSince(t);
        t = Clock::now();
        benchmark::DoNotOptimize(TDeSerializeStringToAreaItem::ReadAreaItem(*document));
        item += SecondsSince(t);
    }
    std::fprintf(stderr, "measures read %.1f ms (%lld chars); %zu new items: base64 %.1f, utf-16 %.1f, parse %.1f, "
                 "item %.1f ms\n",
                 read * 1e3, qlonglong(file->FileMeasures().ValueOrDefault(QString()).size()), texts.size(), base64 * 1e3,
                 utf16 * 1e3, parse * 1e3, item * 1e3);
}

Result MeasureScreen(const QString& mode, const QString& folder) {
    Result r;
    Session session(folder);
    const Clock::time_point loadStart = Clock::now();
    session.Load();
    r.load = SecondsSince(loadStart);
    if (qEnvironmentVariableIsSet("ITEM_LIST_BENCH_PARTS_FIRST")) PrintDecodingParts(session.File());
    const int entries = mode == QLatin1String("keystroke") ? 1 : kEntries;
    std::vector<double> enter;
    for (int n = 0; n < entries; ++n) {
        if (n > 0) session.Leave();
        const benchsupport::PerfWindow profiled(n == 0);
        const Clock::time_point enterStart = Clock::now();
        session.Enter();
        enter.push_back(SecondsSince(enterStart));
        if (qEnvironmentVariableIsSet("ITEM_LIST_BENCH_PARTS"))
            std::fprintf(stderr, "entry %d: %.1f ms, %lld decodes, %d kept\n", n, enter.back() * 1e3,
                         qlonglong(TDecodedAreaItems::Shared().Decodes()), TDecodedAreaItems::Shared().Count());
    }
    r.enter = benchsupport::TapsOf(enter);
    if (qEnvironmentVariableIsSet("ITEM_LIST_BENCH_PARTS")) PrintDecodingParts(session.File());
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
        r.keys = benchsupport::TapsOf(keys);
    }
    r.maxRssKb = MaxRssKb();
    return r;
}

std::optional<Result> RunChild(const QStringList& arguments) {
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild("bench_item_list", arguments, 12);
    if (!fields) return std::nullopt;
    const QList<QByteArray>& f = *fields;
    Result r;
    r.load = f[0].toDouble();
    r.enter = benchsupport::TapsFromFields(f, 1);
    r.keys = benchsupport::TapsFromFields(f, 5);
    r.maxRssKb = f[9].toLong();
    r.rows = f[10].toInt();
    r.entries = f[11].toInt();
    return r;
}

// The budget of entering at a file of that many items: 200 ms for a typical file, 1 s
// for a large one; of a keystroke, a 16 ms frame.
double BudgetSeconds(int items) { return items <= 2000 ? 0.2 : 1.0; }
constexpr double kFrameSeconds = 0.016;

int Drive(const QStringList& args, const std::vector<int>& sizes, int repetitions) {
    benchsupport::BenchStores stores("bench_item_list", args);
    benchsupport::TapTable table("bench_item_list", args);
    std::vector<QString> built;
    for (int items : sizes) {
        const std::optional<QString> folder =
            stores.Built(QStringLiteral("items-%1").arg(items), {QStringLiteral("--items=%1").arg(items)});
        if (!folder) return 1;
        built.push_back(*folder);
    }
    const auto measure = [&](const QString& mode, size_t s) -> std::optional<Result> {
        const std::unique_ptr<QTemporaryDir> copy = stores.FreshCopy(built[s]);
        if (!copy) return std::nullopt;
        return RunChild({QStringLiteral("--measure=") + mode, QStringLiteral("--documents=") + copy->path()});
    };
    // The sizes take turns, so that a change in the machine's load falls on both; the
    // keystrokes over the largest file follow each round.
    std::vector<std::vector<double>> load(sizes.size()), rss(sizes.size());
    std::vector<Result> last(sizes.size());
    for (int r = 0; r < repetitions; ++r) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            const std::optional<Result> m = measure(QStringLiteral("enter"), s);
            if (!m) return 1;
            std::fprintf(stderr,
                         "  %6d items #%d: load %.1f ms, enter first %.1f ms, median %.1f ms, %d rows of %d entries, "
                         "max RSS %.1f MB\n",
                         sizes[s], r + 1, m->load * 1e3, m->enter.first * 1e3, m->enter.median * 1e3, m->rows,
                         m->entries, m->maxRssKb / 1024.0);
            table.Add(QStringLiteral("entering the item list"), QStringLiteral("%1 items").arg(sizes[s]),
                      BudgetSeconds(sizes[s]), m->enter);
            load[s].push_back(m->load);
            rss[s].push_back(m->maxRssKb / 1024.0);
            last[s] = *m;
        }
        if (sizes.empty()) continue;
        const std::optional<Result> k = measure(QStringLiteral("keystroke"), sizes.size() - 1);
        if (!k) return 1;
        std::fprintf(stderr, "  %6d items #%d: keystroke first %.2f ms, median %.2f ms, worst %.2f ms\n", sizes.back(),
                     r + 1, k->keys.first * 1e3, k->keys.median * 1e3, k->keys.worst * 1e3);
        table.Add(QStringLiteral("\"Filter Items\" keystroke"), QStringLiteral("%1 items").arg(sizes.back()),
                  kFrameSeconds, k->keys);
    }

    std::printf("\nbench_item_list: %d fresh processes per size, the sizes taking turns\n", repetitions);
    table.Print(true);
    std::printf("\nThe file's load (areas and items from the store) and peak memory, medians:\n");
    std::printf("%8s | %8s | %8s | %9s | %8s\n", "items", "rows", "entries", "load ms", "RSS MB");
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf("%8d | %8d | %8d | %9.1f | %8.1f\n", sizes[s], last[s].rows, last[s].entries,
                    Median(load[s]) * 1e3, Median(rss[s]));
    const auto small = table.Medians(QStringLiteral("entering the item list"), QStringLiteral("%1 items").arg(sizes.front()));
    const auto large = table.Medians(QStringLiteral("entering the item list"), QStringLiteral("%1 items").arg(sizes.back()));
    if (sizes.size() >= 2 && small && large)
        std::printf("\nEntering (first): time per item at %d items is %.2f times the time per item at %d items (flat: 1)\n",
                    sizes.back(), (large->first / sizes.back()) / (small->first / sizes.front()), sizes.front());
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
        std::printf("RESULT %.9f %s %s %ld %d %d\n", r.load, qPrintable(benchsupport::TapFields(r.enter)),
                    qPrintable(benchsupport::TapFields(r.keys)), r.maxRssKb, r.rows, r.entries);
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
