// Removing an existing item that occurs in many areas, from the "More..." menu of its
// row in the item list's all-items tab, on a real store: a site assessment file of N
// areas (100 and 1,000), each holding a copy of the item and four items of their own,
// with one measure replacing the item in every area and one measure per area replacing
// one of the area's own items.
// - entering the screen is done first and not measured;
// - the removal is the work after the confirmation is answered: the occurrences taken
//   out of the measures, the measures written into the file, each copy removed (its
//   history written and the store saved), the last save and the list rebuilt.
// Each measurement runs in a fresh process (the store's state would carry over): the
// driver starts this program again with --measure for every repetition and prints
// the medians, the time per area at both sizes and their ratio.
//
//   bench_all_items_removal [--areas=100,1000] [--repetitions=5] [--folder=DIR]
//
// The documents folders are built once per size and kept in the folder (by default
// kelvane-all-items-removal-bench under the temporary folder).
//
// Internal modes: --build=DIR --areas=N (one documents folder) and
// --measure --documents=DIR (one measurement, one result line).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/ResultChild.h"
#include "bench/support/ScreenBenchProcess.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/device/SecureStore.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/StoredFileBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using benchsupport::Median;
using benchsupport::Option;

constexpr int kOwnItemsPerArea = 4;
const QString kSharedHash = QStringLiteral("H-SHARED");
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---- building a documents folder ------------------------------------------------------

int Build(const QString& folder, int areas) {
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
    builder.Kind(TEnumFileType::SiteAssessmentData).Program(program).Stage(1);
    for (int a = 0; a < areas; ++a) builder.Area(QStringLiteral("Area %1").arg(a + 1), 1 + kOwnItemsPerArea);
    testsupport::StoredFile file = builder.Save();
    const int perArea = 1 + kOwnItemsPerArea;
    for (size_t i = 0; i < file.items.size(); ++i) {
        if (i % perArea == 0)
            itemlisttest::SetItem(file.items[i], QStringLiteral("T8 lamp"), kSharedHash, 2);
        else
            itemlisttest::SetItem(file.items[i], QStringLiteral("Item %1").arg(i), QStringLiteral("H-%1").arg(i), 1);
    }
    itemlisttest::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        Measure* shared = NewMeasure(measures, QStringLiteral("M-SHARED"), QStringLiteral("Collection"));
        TransformationV1* kit = itemlisttest::Exchange(*shared, QStringLiteral("T-SHARED"), kSharedHash,
                                                       QStringLiteral("LED lamp kit"), {});
        for (int a = 0; a < areas; ++a) {
            const QString area = itemlisttest::AreaID(file.areas[size_t(a)]);
            auto* target = new AreaTarget();
            target->areaCompareID = area;
            target->count = 2;
            kit->actionV1->targets.Add(target);
            Measure* own = NewMeasure(measures, QStringLiteral("M-%1").arg(a), QStringLiteral("Collection"));
            itemlisttest::Exchange(*own, QStringLiteral("T-%1").arg(a), QStringLiteral("H-%1").arg(a * perArea + 1),
                                   QStringLiteral("LED retrofit %1").arg(a), {{area, 1}});
        }
    });
    itemlisttest::Store(app);
    return 0;
}

// ---- one measurement ------------------------------------------------------------------------

struct Result {
    double enter = 0;
    double removal = 0;
    int removed = 0;  // copies no longer in the file's stage
};

Result MeasureRemoval(const QString& folder) {
    Result r;
    rtl::SetDocumentsPath(folder);
    TKOApplication app;
    app.OpenDatabase();
    ui::Form form;
    form.SetBounds(0, 0, 768, 1024);
    auto* screen = new TListViewDisplay(&form, app);
    screen->SetAlign(ui::AlignLayout::Client);
    screen->SetParent(&form);
    TControllerListViewDisplay& controller = screen->ListController();
    controller.PrepareView();
    app.StartupObject().ReloadSettings();
    app.StartupObject().CheckAnchorObject();
    TIBF_File* file = (*app.StartupObject().AnchorObject()->TransferFiles())[0];
    app.SetCurrentFile(file);

    const Clock::time_point enterStart = Clock::now();
    controller.BeforeEnterView();
    controller.AfterEnterView();
    r.enter = SecondsSince(enterStart);

    // The shared item's row selected, "Remove" chosen, the question answered OK.
    listview::TKOListView& list = *screen->lvAllItems;
    for (int i = 0; i < list.ItemCount(); ++i)
        if (list.Items().GetItem(i)->Text() == QLatin1String("T8 lamp")) list.SetItemIndex(i);
    if (!list.Selected()) {
        std::fprintf(stderr, "bench_all_items_removal: no row of the shared item\n");
        return r;
    }
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope dialogScope(dialogs);
    dialogs.Script({ui::mrOk});
    controller.DoAllItemsRemoveItem(nullptr);
    // The answer comes in a later turn of the main thread: the removal runs there.
    const Clock::time_point removalStart = Clock::now();
    rtl::MainThread::CheckSynchronize();
    r.removal = SecondsSince(removalStart);

    TAreaItemStageTest inStage(file->FileType(), GetFileStageID(file));
    for (TIBF_Area* area : *file->Areas())
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item->AreaItemHashID() == kSharedHash && !inStage.Contains(item)) ++r.removed;
    controller.BeforeLeaveView();
    controller.AfterLeaveView();
    return r;
}

// ---- the driver ------------------------------------------------------------------------------

std::optional<Result> RunChild(const QStringList& arguments) {
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild("bench_all_items_removal", arguments, 3);
    if (!fields) return std::nullopt;
    const QList<QByteArray>& f = *fields;
    Result r;
    r.enter = f[0].toDouble();
    r.removal = f[1].toDouble();
    r.removed = f[2].toInt();
    return r;
}

int Drive(const std::vector<int>& sizes, int repetitions, const QString& folder) {
    struct Row {
        int areas;
        double enter, removal;
        int removed;
    };
    std::vector<Row> rows;
    std::vector<std::vector<double>> enter(sizes.size()), removal(sizes.size());
    std::vector<int> removed(sizes.size(), 0);
    for (size_t s = 0; s < sizes.size(); ++s) {
        const QString documents = QDir(folder).filePath(QStringLiteral("areas-%1").arg(sizes[s]));
        if (!QFileInfo::exists(documents + QStringLiteral("/TAVO/KelvaneOne.sdb"))) {
            std::fprintf(stderr, "bench_all_items_removal: building the file of %d areas in %s\n", sizes[s],
                         qPrintable(documents));
            if (!benchsupport::RunBuilderChild(
                    {QStringLiteral("--build=") + documents, QStringLiteral("--areas=%1").arg(sizes[s])}))
                return 1;
        }
    }
    // The sizes take turns, each measurement on a fresh copy of its folder (the removal
    // changes the store).
    for (int r = 0; r < repetitions; ++r) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            const QString documents = QDir(folder).filePath(QStringLiteral("areas-%1").arg(sizes[s]));
            const QString copy = QDir(folder).filePath(QStringLiteral("run-%1").arg(sizes[s]));
            QDir(copy).removeRecursively();
            QDir().mkpath(copy + QStringLiteral("/TAVO"));
            if (!QFile::copy(documents + QStringLiteral("/TAVO/KelvaneOne.sdb"), copy + QStringLiteral("/TAVO/KelvaneOne.sdb")))
                return 1;
            const std::optional<Result> m =
                RunChild({QStringLiteral("--measure"), QStringLiteral("--documents=") + copy});
            if (!m) return 1;
            std::fprintf(stderr, "  %5d areas #%d: enter %.1f ms, removal %.1f ms, %d copies removed\n", sizes[s],
                         r + 1, m->enter * 1e3, m->removal * 1e3, m->removed);
            enter[s].push_back(m->enter);
            removal[s].push_back(m->removal);
            removed[s] = m->removed;
        }
    }
    for (size_t s = 0; s < sizes.size(); ++s)
        rows.push_back({sizes[s], Median(enter[s]), Median(removal[s]), removed[s]});

    std::printf("\nMedians of %d fresh processes per size: entering the screen, and removing the item that\n"
                "occurs in every area after the confirmation (measures, copies, saves, the list rebuilt)\n\n",
                repetitions);
    // The budget of the removal holds at 1,000 areas (5,000 items): 200 ms.
    constexpr double kBudgetSeconds = 0.2;
    std::printf("%8s | %8s | %9s | %11s | %10s | %9s | %5s\n", "areas", "removed", "enter ms", "removal ms", "ms/area",
                "budget ms", "holds");
    for (const Row& row : rows) {
        std::printf("%8d | %8d | %9.1f | %11.1f | %10.3f", row.areas, row.removed, row.enter * 1e3, row.removal * 1e3,
                    row.removal * 1e3 / row.areas);
        if (row.areas == 1000)
            std::printf(" | %9.0f | %5s\n", kBudgetSeconds * 1e3, row.removal <= kBudgetSeconds ? "yes" : "no");
        else
            std::printf(" | %9s | %5s\n", "-", "-");
    }
    if (rows.size() >= 2)
        std::printf("\nRemoval: time per area at %d areas is %.2f times the time per area at %d areas (flat: 1)\n",
                    rows.back().areas,
                    (rows.back().removal / rows.back().areas) / (rows.front().removal / rows.front().areas),
                    rows.front().areas);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--measure"))) {
        const auto documents = Option(args, QStringLiteral("documents"));
        if (!documents) return 2;
        // No log file here, and no console: the log's lines cost what writing a file costs.
        logging::SetDebugOutputSink([](const QString&) {});
        WarmUpRtti();
        const Result r = MeasureRemoval(*documents);
        std::printf("RESULT %.9f %.9f %d\n", r.enter, r.removal, r.removed);
        return 0;
    }
    if (const auto folder = Option(args, QStringLiteral("build"))) {
        WarmUpRtti();
        return Build(*folder, Option(args, QStringLiteral("areas")).value_or(QStringLiteral("100")).toInt());
    }
    const std::vector<int> sizes =
        benchsupport::IntListOption(args, QStringLiteral("areas"), QStringLiteral("100,1000"));
    const int repetitions = Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt();
    const QString folder = Option(args, QStringLiteral("folder"))
                               .value_or(QDir::temp().filePath(QStringLiteral("kelvane-all-items-removal-bench")));
    return Drive(sizes, repetitions, folder);
}
