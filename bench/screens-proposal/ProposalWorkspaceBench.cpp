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
// proposal's measures with the documents written into the file. The deferred update
// after a cost edit is the recalculation of the proposal, then the timer's tick: the
// other cost grids' rows, the report server's model published again and the report
// page (about 100 KB) written to its file and loaded. Each benchmark is
// repeated; the program prints the medians' growth after the table. Time must grow no
// faster than the file.

#include "app/ApplicationObject.h"
#include "app/ProgramCaches.h"
#include "app/RttiWarmUp.h"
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

#include <algorithm>
#include <cstdio>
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

void Counters(benchmark::State& state, const StoredWorkspace& workspace) {
    state.counters["items"] = workspace.scale * kAreasAt1x * kItemsPerArea;
    state.counters["measures"] = workspace.scale * kMeasuresAt1x;
}

void BM_EnterWorkspace(benchmark::State& state) {
    StoredWorkspace& workspace = WorkspaceOf(int(state.range(0)));
    int areaRows = 0;
    for (auto _ : state) {
        workspace.Enter();
        state.PauseTiming();
        areaRows = workspace.controller().proposalDTOs->GetAreaCollectionItemCountInt();
        workspace.Leave();  // writes back and saves the file: not part of entering
        state.ResumeTiming();
    }
    Counters(state, workspace);
    state.counters["area_rows"] = areaRows;
    if (areaRows != workspace.scale * kAreasAt1x * 3) state.SkipWithError("the area grouping lacks rows");
}
BENCHMARK(BM_EnterWorkspace)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// One margin Apply over every row, answered Yes, and the write-back with the documents.
void BM_ApplyMargin(benchmark::State& state) {
    StoredWorkspace& workspace = WorkspaceOf(int(state.range(0)));
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope scope(dialogs);
    workspace.Enter();
    TControllerProposalNew& controller = workspace.controller();
    int margin = 10;
    for (auto _ : state) {
        workspace.screen->edtMargin->SetText(QString::number(++margin));
        dialogs.Script({ui::mrYes});
        controller.DoApplyMargin();
        rtl::MainThread::CheckSynchronize();
        controller.UpdateMeasureEngine();
    }
    Counters(state, workspace);
    state.counters["options"] = workspace.Options();
    workspace.Leave();
}
BENCHMARK(BM_ApplyMargin)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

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
    for (auto _ : state) {
        item->cost = ++cost * 10;
        controller.CalculateCostAndSavings();
        controller.UpdateProposal();
        controller.DeferredUpdateProposal();
    }
    Counters(state, workspace);
    state.counters["page_bytes"] = double(QFileInfo(page).size());
    if (QFileInfo(page).size() < 100000) state.SkipWithError("the report page was not written");
    workspace.Leave();
}
BENCHMARK(BM_DeferredUpdateAfterCostEdit)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The table of Google Benchmark, and the median real and CPU time per iteration of
// every argument of each benchmark over its repetitions (the CPU time tells the
// growth on a machine whose other work slows the wall clock).
class MedianGrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                const std::string name = run.run_name.function_name + "/" + run.run_name.args;
                m_real[name].push_back(run.real_accumulated_time / double(run.iterations));
                m_cpu[name].push_back(run.cpu_accumulated_time / double(run.iterations));
            }
    }
    void PrintGrowth(const char* name) const {
        PrintGrowth(name, "real", m_real);
        PrintGrowth(name, "CPU", m_cpu);
    }

private:
    using Times = std::map<std::string, std::vector<double>>;
    static double Median(const Times& times, const std::string& name) {
        const auto it = times.find(name);
        if (it == times.end() || it->second.empty()) return 0;
        std::vector<double> values = it->second;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
    static void PrintGrowth(const char* name, const char* kind, const Times& times) {
        const auto at = [&](int arg) { return Median(times, std::string(name) + "/" + std::to_string(arg)); };
        if (at(1) <= 0) return;
        std::printf("%s, median %s time: %.1f ms at 1x, %.1f ms at 4x, %.1f ms at 16x; %.2f and %.2f times the "
                    "time at 1x (proportional: 4 and 16)\n",
                    name, kind, at(1) * 1e3, at(4) * 1e3, at(16) * 1e3, at(4) / at(1), at(16) / at(1));
    }

    Times m_real;
    Times m_cpu;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    device::MemorySecureStore secrets;
    device::SecureStoreScope secretScope(&secrets);
    WarmUpRtti();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianGrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    current.reset();
    reporter.PrintGrowth("BM_EnterWorkspace");
    reporter.PrintGrowth("BM_ApplyMargin");
    reporter.PrintGrowth("BM_DeferredUpdateAfterCostEdit");
    benchmark::Shutdown();
    return 0;
}
