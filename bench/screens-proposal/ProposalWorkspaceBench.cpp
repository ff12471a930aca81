// The proposal workspace on a large file (a real store in a temporary documents folder,
// the file made by the tests' file builder): 2,000 areas of 10 items each (20,000 items,
// ten kinds per area) and 500 collector measures, each exchanging one kind of item in
// four areas for either of two replacements, at 1x, and 4 and 16 times that.
//
// Entering is what the user waits for between the tap and the filled grid: the engine
// bound to the file, the clean-up of old proposals, the refresh chain (the items'
// proposal-calculation hooks, equalising, the calculation), the view model in both
// groupings, the grid filled and the first frame painted. A margin Apply is the
// confirmation's Yes over every row, then the write-back of every row into the
// proposal's measures with the documents written into the file, and the proposal's
// calculation on the new prices. The deferred update
// after a cost edit is the recalculation of the proposal, then the timer's tick: the
// other cost grids' rows, the report server's model published again and the report
// page (about 100 KB) written to its file and loaded. Each benchmark is
// repeated; the program prints the medians' growth after the table. Time must grow no
// faster than the file.
//
// By default each operation and size is measured in fresh processes, interleaved (a
// process that built and worked on a smaller file first carries a grown, fragmented
// heap into the next size), and the program prints the medians, their growth from the
// first size and the load average; --in-process runs every size in this process.
//
//   bench_screens_proposal [--scales=1,4,16] [--repetitions=5] [--in-process]

#include "app/ApplicationObject.h"
#include "app/ProgramCaches.h"
#include "bench/support/FreshProcesses.h"
#include "bench/support/GrowthReporter.h"
#include "app/RttiWarmUp.h"
#include "bench/support/ScreenBenchProcess.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/device/SecureStore.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PainterCanvas.h"
#include "platform/ui/Timer.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/proposal/ReportServerLink.h"
#include "tests/support/MeasureBuilders.h"
#include "tests/support/StoredFileBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kAreasAt1x = 2000;
constexpr int kItemsPerArea = 10;
constexpr int kMeasuresAt1x = 500;
constexpr int kAreasPerMeasure = kAreasAt1x / kMeasuresAt1x;

QString NewItem(const QString& name, double material, double labor) {
    TIBF_AreaItem item;
    item.SetName(name);
    item.SetClassIdentifier(QStringLiteral("Lighting"));
    item.SetMaterialCost(material);
    item.SetLaborCost(labor);
    return SerializeAreaItemToBase64(&item);
}

// The measures: measure m exchanges the kind m % 10 in its four areas for an LED or a
// CFL of that kind.
void BuildMeasures(TMeasures& measures, const std::vector<TIBF_Area*>& areas) {
    for (TIBF_Area* area : areas) {
        int n = 0;
        for (TIBF_AreaItem* item : *area->AreaItems()) item->SetAreaItemHashID(QStringLiteral("H-K%1").arg(n++));
    }
    const int count = int(areas.size()) / kAreasPerMeasure;
    for (int m = 0; m < count; ++m) {
        Measure* measure = NewMeasure(measures, QStringLiteral("M-%1").arg(m), QStringLiteral("Collection"));
        const int kind = m % kItemsPerArea;
        for (const char* replacement : {"LED", "CFL"}) {
            TransformationV1* t = NewTransformation(*measure, QStringLiteral("T-%1-%2").arg(m).arg(replacement),
                                                    QStringLiteral("exchange"), QStringLiteral("H-K%1").arg(kind));
            for (int a = m * kAreasPerMeasure; a < (m + 1) * kAreasPerMeasure; ++a) {
                auto* target = new AreaTarget();
                target->areaCompareID = areas[size_t(a)]->CompareID().Value().ToString();
                target->count = 1;
                t->actionV1->targets.Add(target);
            }
            t->actionV1->jsonObject = NewItem(QStringLiteral("%1 %2").arg(replacement).arg(kind), 20 + kind, 10);
            t->actionV1->unitItemCost = 20 + kind;
            t->actionV1->unitInstallationCost = 10;
        }
    }
}

// The program's report: a page of about 100 KB, stored as the server sends it (Base64 of
// a zlib stream).
void AddReport(TIBF_Program& program) {
    QString page = QStringLiteral("<!DOCTYPE html><html><body><table>");
    for (int row = 0; row < 2500; ++row) page += QStringLiteral("<tr><td>Row %1</td><td id=\"v%1\"></td></tr>").arg(row);
    page += QStringLiteral("</table></body></html>");
    ProgramReports reports;
    auto* report = new ProgramReport();
    report->id = QStringLiteral("R-1");
    report->title = QStringLiteral("Cost Saving Analysis");
    report->content = QString::fromLatin1(qCompress(page.toUtf8()).mid(4).toBase64());
    reports.reports.Add(report);
    program.SetReports(json::ObjectToJsonString(&reports));
}

// A signed-in account with one site assessment of `scale` times the file, open as the
// current file, and the workspace on a form of the tablet's size, prepared as at
// start-up (its report server on a free port).
class StoredWorkspace {
public:
    explicit StoredWorkspace(int scale) : scale(scale) {
        rtl::SetDocumentsPath(folder.path());
        app = std::make_unique<TKOApplication>();
        app->OpenDatabase();
        testsupport::StoreSignedInUser(*app);
        testsupport::StoredFileBuilder files(*app);
        TIBF_Program* program = files.AddProgram(QStringLiteral("Commercial Lighting"));
        AddReport(*program);
        testsupport::FileBuilder file = files.File(QStringLiteral("Harbour Warehouse"));
        file.Address(QStringLiteral("1 Dock Rd"), QStringLiteral("Springfield"), QStringLiteral("62701"), QStringLiteral("IL"))
            .Program(program)
            .Stage(1, 45000);
        for (int a = 0; a < scale * kAreasAt1x; ++a) file.Area(QStringLiteral("Area %1").arg(a), kItemsPerArea);
        file.Measures([](TMeasures& measures, Proposals&, const std::vector<TIBF_Area*>& areas) {
            BuildMeasures(measures, areas);
        });
        app->SetCurrentFile(file.Save().file);
        app->Caches().LoadProgram(*program);

        servers = std::make_unique<TReportServerLink>(*app, 0);
        form.SetBounds(0, 0, 768, 1024);
        screen = new TProposalViewNew(&form, *app, *servers);
        screen->SetAlign(ui::AlignLayout::Client);
        screen->SetParent(&form);
        controller().PrepareView();
        // The first entry makes "Proposal 1" with its measures; later entries show it.
        Enter();
        Leave();
    }
    ~StoredWorkspace() { screen->ProgramClosing(); }

    TControllerProposalNew& controller() const { return screen->ProposalController(); }

    void Enter() {
        controller().BeforeEnterView();
        controller().AfterEnterView();
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
    void Leave() {
        controller().BeforeLeaveView();
        controller().AfterLeaveView();
    }
    int Options() const { return controller().proposalDTOs ? int(controller().proposalDTOs->AllItemRows().size()) : 0; }

    const int scale;
    QTemporaryDir folder;
    std::unique_ptr<TKOApplication> app;
    std::unique_ptr<TReportServerLink> servers;
    ui::Form form;
    TProposalViewNew* screen = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

std::unique_ptr<StoredWorkspace> current;
StoredWorkspace& WorkspaceOf(int scale) {
    if (!current || current->scale != scale) {
        current.reset();
        current = std::make_unique<StoredWorkspace>(scale);
    }
    return *current;
}

// The CPU time of the whole process (every thread, user and system) in seconds: on a
// shared machine it tells the growth that the wall clock blurs with others' work.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The page faults of the process so far (minor and major).
double PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

// Adds the CPU time and the page faults of the timed part, per iteration.
class TimedPart {
public:
    void Start() {
        m_cpu -= ProcessCpuSeconds();
        m_faults -= PageFaults();
    }
    void Stop() {
        m_cpu += ProcessCpuSeconds();
        m_faults += PageFaults();
    }
    void Report(benchmark::State& state) const {
        const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["cpu_ms"] = m_cpu / n * 1e3;
        state.counters["page_faults"] = m_faults / n;
    }

private:
    double m_cpu = 0;
    double m_faults = 0;
};

void Counters(benchmark::State& state, const StoredWorkspace& workspace) {
    state.counters["items"] = workspace.scale * kAreasAt1x * kItemsPerArea;
    state.counters["measures"] = workspace.scale * kMeasuresAt1x;
}

void BM_EnterWorkspace(benchmark::State& state) {
    StoredWorkspace& workspace = WorkspaceOf(int(state.range(0)));
    int areaRows = 0;
    TimedPart timed;
    for (auto _ : state) {
        timed.Start();
        workspace.Enter();
        timed.Stop();
        state.PauseTiming();
        areaRows = workspace.controller().proposalDTOs->GetAreaCollectionItemCountInt();
        workspace.Leave();  // writes back and saves the file: not part of entering
        state.ResumeTiming();
    }
    Counters(state, workspace);
    timed.Report(state);
    state.counters["area_rows"] = areaRows;
    if (areaRows != workspace.scale * kAreasAt1x * 3) state.SkipWithError("the area grouping lacks rows");
}
BENCHMARK(BM_EnterWorkspace)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// One margin Apply over every row, answered Yes, with its write-back and calculation.
void BM_ApplyMargin(benchmark::State& state) {
    StoredWorkspace& workspace = WorkspaceOf(int(state.range(0)));
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope scope(dialogs);
    workspace.Enter();
    TControllerProposalNew& controller = workspace.controller();
    int margin = 10;
    TimedPart timed;
    for (auto _ : state) {
        timed.Start();
        workspace.screen->edtMargin->SetText(QString::number(++margin));
        dialogs.Script({ui::mrYes});
        controller.DoApplyMargin();
        rtl::MainThread::CheckSynchronize();
        timed.Stop();
        // The deferred update it arms (the report page) is not part of the Apply.
        controller.deferTimer->SetEnabled(false);
    }
    Counters(state, workspace);
    timed.Report(state);
    state.counters["options"] = workspace.Options();
    workspace.Leave();
}
BENCHMARK(BM_ApplyMargin)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// A cost edit and its deferred update: the cost item's new value, the recalculation, then
// what the timer's tick runs (rows, publication, the report page written and loaded).
void BM_DeferredUpdateAfterCostEdit(benchmark::State& state) {
    StoredWorkspace& workspace = WorkspaceOf(int(state.range(0)));
    workspace.Enter();
    TControllerProposalNew& controller = workspace.controller();
    AdditionalCostItem* item = controller.measureEngine->AddAddtionalProposalItem(controller.currentProposal->id);
    item->title = QStringLiteral("Permit");
    const QString page = QDir(GetHTMLTempFolder()).filePath(QStringLiteral("tempReport.html"));
    double cost = 0;
    TimedPart timed;
    for (auto _ : state) {
        timed.Start();
        item->cost = ++cost * 10;
        controller.CalculateCostAndSavings();
        controller.UpdateProposal();
        controller.DeferredUpdateProposal();
        timed.Stop();
    }
    Counters(state, workspace);
    timed.Report(state);
    state.counters["page_bytes"] = double(QFileInfo(page).size());
    if (QFileInfo(page).size() < 100000) state.SkipWithError("the report page was not written");
    workspace.Leave();
}
BENCHMARK(BM_DeferredUpdateAfterCostEdit)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

const std::vector<std::string> kOperations = {"BM_EnterWorkspace", "BM_ApplyMargin", "BM_DeferredUpdateAfterCostEdit"};

// All sizes in this process, one after the other (what one size leaves in the heap
// carries over to the next): Google Benchmark's table and the growth of each operation.
int InProcess(int argc, char** argv) {
    std::vector<char*> args = benchsupport::BenchmarkArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchsupport::GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    current.reset();
    for (const std::string& name : kOperations) reporter.PrintGrowth(name.c_str(), 1);
    benchmark::Shutdown();
    return 0;
}

// Each operation and size in processes of their own, interleaved; the medians and
// the growth from the first size to each other size.
int Drive(const benchsupport::GrowthOptions& options) {
    const std::vector<std::string> operations = options.Selected(kOperations);
    benchsupport::FreshProcessDriver driver(benchsupport::ScaledNames(operations, options.scales), options.repetitions,
                                            options.passOn);
    if (!driver.Run()) return 1;
    const int first = options.scales.front();
    const bool met = benchsupport::PrintGrowthTable(driver, operations, options.scales,
                                                    double(options.scales.back()) / first);
    std::printf("\nGrowth from %dx of the median real time, of the median CPU time of the process and of its page\n"
                "faults in the timed part (proportional: the ratio of the sizes)\n",
                first);
    for (const std::string& operation : operations) {
        const std::string base = benchsupport::ScaledName(operation, first);
        for (const char* kind : {"real", "cpu_ms", "page_faults"}) {
            std::printf("%-18s %-12s", operation.c_str(), kind);
            for (int scale : options.scales) {
                const std::string name = benchsupport::ScaledName(operation, scale);
                const bool real = std::string(kind) == "real";
                const double value = real ? driver.Seconds(name).value_or(0) * 1e3 : driver.Counter(name, kind).value_or(0);
                const double from = real ? driver.Seconds(base).value_or(0) * 1e3 : driver.Counter(base, kind).value_or(0);
                std::printf(" | %2dx %11.1f (%5.2f)", scale, value, from > 0 ? value / from : 0);
            }
            std::printf("\n");
        }
    }
    driver.PrintLoad();
    (void)met;  // the table marks an operation over the goal
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    WarmUpRtti();
    int status = 0;
    if (benchsupport::IsFreshChild(argc, argv)) {
        status = benchsupport::RunFreshChild(argc, argv);
    } else {
        const benchsupport::GrowthOptions options =
            benchsupport::ReadGrowthOptions(QCoreApplication::arguments(), {1, 4, 16});
        status = options.inProcess ? InProcess(argc, argv) : Drive(options);
    }
    current.reset();
    return status;
}
