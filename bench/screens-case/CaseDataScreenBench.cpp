// Entering the project overview of a large file (a real store in a temporary documents
// folder, the file made by the tests' file builder): 2,000 areas of 10 items each
// (20,000 items) at 1x, and 4 and 16 times that, with a program of 30 step scripts
// (a third read the area names, a third the document names, a third set their state
// alone). Entering is what the user waits for between the tap and the filled
// screen: the publication of the report server's model (a measures engine on the file),
// the counts of the boxes, the evaluation of the 30 steps, the filled to-do list and
// the first frame painted. The step evaluation alone is measured as well. Time must
// grow no faster than the file: the program prints the growth after the table.

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "controls/listview/ListView.h"
#include "documents/ExpressionDocuments.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/device/SecureStore.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Form.h"
#include "platform/ui/PainterCanvas.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "bench/support/GrowthReporter.h"
#include "screens/case/CaseDataScreen.h"
#include "tests/support/StoredFileBuilder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <memory>

namespace {

constexpr int kAreasAt1x = 2000;
constexpr int kItemsPerArea = 10;
constexpr int kSteps = 30;

QString StepScript(int n) {
    AuditScriptExpression script;
    script.order = n;
    script.title = QStringLiteral("Step %1").arg(n);
    script.scriptID = QStringLiteral("S%1").arg(n);
    switch (n % 3) {
    case 0:
        script.script = QStringLiteral(
            "procedure HandleState;\nbegin\n"
            "  State.isCompleted := VarArrayHighBound(TAVO.GetAreaNames, 1) >= 0;\n"
            "  TAVO.SetAuditStepDetailText('Areas walked');\n"
            "end;\n");
        break;
    case 1:
        script.script = QStringLiteral(
            "procedure HandleState;\nbegin\n"
            "  State.isEnabled := VarArrayHighBound(TAVO.GetDocumentNames, 1) >= 0;\n"
            "end;\n");
        break;
    default:
        script.script = QStringLiteral(
            "procedure HandleState;\nbegin\n"
            "  State.isCompleted := False;\n"
            "  State.rightButtonText := 'Go';\n"
            "end;\n");
        break;
    }
    script.evaluateOnFTSiteAssessmentData = true;
    return json::ObjectToJsonString(&script);
}

// A signed-in account with one site assessment of `scale` times 2,000 areas under a
// program of 30 step scripts, open as the current file, and the overview on a form of
// the tablet's size, prepared as at start-up.
class StoredOverview {
public:
    explicit StoredOverview(int scale) : scale(scale) {
        rtl::SetDocumentsPath(folder.path());
        app = std::make_unique<TKOApplication>();
        app->OpenDatabase();
        testsupport::StoreSignedInUser(*app);
        testsupport::StoredFileBuilder files(*app);
        TIBF_Program* program = files.AddProgram(QStringLiteral("Commercial Lighting"));
        QStringList scripts;
        for (int n = 0; n < kSteps; ++n) scripts << StepScript(n);
        program->SetAuditScriptItems(QStringLiteral("{\"scripts\": [") + scripts.join(QLatin1Char(',')) + QStringLiteral("]}"));
        app->SaveAnchor();
        testsupport::FileBuilder file = files.File(QStringLiteral("Harbour Warehouse"));
        file.Address(QStringLiteral("1 Dock Rd"), QStringLiteral("Springfield"), QStringLiteral("62701"), QStringLiteral("IL"))
            .State(TEnumFileState::InProgress)
            .Program(program)
            .Stage(1, 45000)
            .FileNotes(2, 3)
            .SignableDocuments(3);
        for (int a = 0; a < scale * kAreasAt1x; ++a) file.Area(QStringLiteral("Area %1").arg(a), kItemsPerArea);
        app->SetCurrentFile(file.Save().file);

        form.SetBounds(0, 0, 768, 1024);
        screen = new TCaseData(&form, *app);
        screen->SetAlign(ui::AlignLayout::Client);
        screen->SetParent(&form);
        controller().PrepareView();
    }

    TControllerCaseData& controller() const { return screen->CaseDataController(); }

    void Paint() {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
    // Entering as the presentation controller does, then the list's tick (the timer
    // the screen arms) and the first frame; the time of each part is added up.
    void Enter() {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        controller().BeforeEnterView();  // the configuration and the published model
        const auto t1 = Clock::now();
        controller().AfterEnterView();  // the texts, the counts, the step evaluation
        const auto t2 = Clock::now();
        controller().timer->SetEnabled(false);
        controller().FillAuditStepList();
        const auto t3 = Clock::now();
        Paint();
        const auto t4 = Clock::now();
        const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        beforeMs += ms(t1 - t0);
        afterMs += ms(t2 - t1);
        fillMs += ms(t3 - t2);
        paintMs += ms(t4 - t3);
        ++entries;
    }
    void Leave() {
        controller().BeforeLeaveView();
        controller().AfterLeaveView();
    }

    const int scale;
    QTemporaryDir folder;
    std::unique_ptr<TKOApplication> app;
    ui::Form form;
    TCaseData* screen = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
    double beforeMs = 0, afterMs = 0, fillMs = 0, paintMs = 0;
    int entries = 0;
};

// The file of the scale asked for, kept while the benchmarks of that scale run; one
// application at a time.
std::unique_ptr<StoredOverview> current;
StoredOverview& OverviewOf(int scale) {
    if (!current || current->scale != scale) {
        current.reset();
        current = std::make_unique<StoredOverview>(scale);
    }
    return *current;
}

void BM_EnterOverview(benchmark::State& state) {
    StoredOverview& overview = OverviewOf(int(state.range(0)));
    overview.Enter();
    // The list as the user sees it once entered (leaving empties it).
    const int rows = overview.screen->lvAuditSteps->ItemCount();
    overview.Leave();
    overview.beforeMs = overview.afterMs = overview.fillMs = overview.paintMs = 0;
    overview.entries = 0;
    for (auto _ : state) {
        overview.Enter();
        state.PauseTiming();
        overview.Leave();  // stamps and saves the file: not part of entering
        state.ResumeTiming();
    }
    const double n = overview.entries;
    state.counters["areas"] = overview.scale * kAreasAt1x;
    state.counters["items"] = overview.scale * kAreasAt1x * kItemsPerArea;
    state.counters["model_ms"] = overview.beforeMs / n;
    state.counters["counts_steps_ms"] = overview.afterMs / n;
    state.counters["list_ms"] = overview.fillMs / n;
    state.counters["paint_ms"] = overview.paintMs / n;
    if (rows != kSteps) state.SkipWithError(("listed " + std::to_string(rows) + " of the steps").c_str());
}
BENCHMARK(BM_EnterOverview)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The evaluation of the 30 steps alone (on entering and after every pop-up).
void BM_EvaluateSteps(benchmark::State& state) {
    StoredOverview& overview = OverviewOf(int(state.range(0)));
    overview.Enter();
    for (auto _ : state) overview.controller().EvaluateAuditStepEnabledCompleted();
    overview.Leave();
    state.counters["items"] = overview.scale * kAreasAt1x * kItemsPerArea;
}
BENCHMARK(BM_EvaluateSteps)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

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
    benchsupport::GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    current.reset();
    reporter.PrintGrowth("BM_EnterOverview", 1);
    reporter.PrintGrowth("BM_EvaluateSteps", 1);
    benchmark::Shutdown();
    return 0;
}
