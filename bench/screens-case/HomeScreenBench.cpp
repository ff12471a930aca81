// The project list with many files on the device (a real store in a temporary
// documents folder, files made by the tests' file builder: an address, a stage with
// its assessment date, two areas of five items, audit steps, notes and a document;
// half of them with a state row):
// - entering the list: reading the anchor's files into the lookup with their captions
//   and dates, the badge's count, the rows with their chips and summaries, and the
//   first frame painted; with 50 and 500 files, and the time per file of each;
// - one keystroke in the search field over 500 files (the filter narrowing or
//   widening by one character, the rows rebuilt, the frame painted), which must stay
//   well inside a 16 ms frame.

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/ScreenBenchProcess.h"
#include "controls/listview/ListView.h"
#include "model/Settings.h"
#include "platform/device/SecureStore.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/PainterCanvas.h"
#include "screens/case/HomeScreen.h"
#include "tests/support/StoredFileBuilder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

const char* const kCities[] = {"Springfield", "Shelbyville", "Capital City", "Ogdenville", "North Haverbrook"};
const char* const kStreets[] = {"Main St", "Oak Ave", "Elm Rd", "Beach Rd", "Fir Ln", "Maple Dr", "Cedar Ct"};

// A signed-in account with `count` files, and the project list on a form of the
// tablet's size, prepared as at start-up.
class StoredList {
public:
    explicit StoredList(int count) : count(count) {
        rtl::SetDocumentsPath(folder.path());
        app = std::make_unique<TKOApplication>();
        app->OpenDatabase();
        testsupport::StoreSignedInUser(*app)->SetLastSync(45000.5);
        testsupport::StoredFileBuilder files(*app);
        for (int i = 0; i < count; ++i) {
            testsupport::FileBuilder file = files.File(QStringLiteral("Client %1 Company").arg(i));
            file.Address(QStringLiteral("%1 %2").arg(i + 1).arg(QLatin1String(kStreets[i % 7])),
                         QLatin1String(kCities[i % 5]), QStringLiteral("6%1").arg(2000 + i % 700), QStringLiteral("IL"))
                .State(i % 3 ? TEnumFileState::InProgress : TEnumFileState::New)
                .Kind(i % 4 == 3 ? 5 : 0)
                .Stage(1, 45000 + (i * 37) % 400)
                .ProjectSlot(1, QStringLiteral("P-%1").arg(i))
                .Area(QStringLiteral("Kitchen"), 5)
                .Area(QStringLiteral("Office"), 5, 2)
                .AuditSteps(4, i % 4)
                .ItemNotes(1, 2)
                .SignableDocuments(i % 2);
            if (i % 2) file.WithoutFileState();
            if (i % 10 == 0) file.MarkedAsDone();
            file.Attach();
        }
        files.SaveAll();

        form.SetBounds(0, 0, 768, 1024);
        home = new THome(&form, *app);
        home->SetAlign(ui::AlignLayout::Client);
        home->SetParent(&form);
        controller().PrepareView();
    }

    TControllerHome& controller() const { return home->HomeController(); }

    // Paints the form as the window would.
    void Paint() {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
    void Enter() {
        controller().BeforeEnterView();
        controller().AfterEnterView();
        Paint();
    }
    void Leave() {
        controller().BeforeLeaveView();
        controller().AfterLeaveView();
    }

    // Destroyed in reverse: the form with the screen before the application, the
    // folder last.
    const int count;
    QTemporaryDir folder;
    std::unique_ptr<TKOApplication> app;
    ui::Form form;
    THome* home = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

// The list of the size asked for, kept while the benchmarks of that size run (building
// 500 files takes longer than the measurement); one application at a time.
std::unique_ptr<StoredList> current;
StoredList& ListOf(int count) {
    if (!current || current->count != count) {
        current.reset();
        current = std::make_unique<StoredList>(count);
    }
    return *current;
}

void BM_EnterProjectList(benchmark::State& state) {
    const int count = int(state.range(0));
    StoredList& list = ListOf(count);
    list.Enter();
    for (auto _ : state) {
        state.PauseTiming();
        list.Leave();
        state.ResumeTiming();
        list.Enter();
    }
    // The time per file is printed after the table.
    state.counters["files"] = count;
    if (list.home->KOListView1->ItemCount() != count) state.SkipWithError("not every file is listed");
}
BENCHMARK(BM_EnterProjectList)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// A keystroke that narrows the filter ("spr" to "spri") or widens it back, each
// rebuilding the rows of the files that match (a fifth of them) and painting.
void BM_FilterKeystroke(benchmark::State& state) {
    const int count = int(state.range(0));
    StoredList& list = ListOf(count);
    list.Enter();
    ui::Edit* search = list.home->edtSearch;
    search->SetText(QStringLiteral("spr"));
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        search->SetText(longer ? QStringLiteral("spri") : QStringLiteral("spr"));
        list.Paint();
    }
    state.counters["files"] = count;
    state.counters["rows"] = list.home->KOListView1->ItemCount();
    search->SetText(QString());
    list.Leave();
}
BENCHMARK(BM_FilterKeystroke)->Arg(500)->Unit(benchmark::kMillisecond);

class PerFileReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    WarmUpRtti();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PerFileReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    current.reset();
    const auto small = reporter.seconds.find("BM_EnterProjectList/50");
    const auto large = reporter.seconds.find("BM_EnterProjectList/500");
    if (small != reporter.seconds.end() && large != reporter.seconds.end() && small->second > 0)
        std::printf("Entering the project list: %.1f us per file with 50 files, %.1f us per file with 500 (ratio %.2f)\n",
                    small->second / 50 * 1e6, large->second / 500 * 1e6, (large->second / 500) / (small->second / 50));
    benchmark::Shutdown();
    return 0;
}
