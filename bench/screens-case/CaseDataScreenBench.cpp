// Entering the project overview of a large file (a real store in a temporary documents
// folder, the file made by the tests' file builder): 2,000 areas of 10 items each
// (20,000 items) at 1x, and 4 and 16 times that, with a program of 30 step scripts
// (a third read the area names, a third the document names, a third set their state
// alone). Entering is what the user waits for between the tap and the filled
// screen: the publication of the report server's model (a measures engine on the file),
// the counts of the boxes, the evaluation of the 30 steps, the filled to-do list and
// the first frame painted. The step evaluation alone is measured as well. Time must
// grow no faster than the file.
//
// Each measurement runs in a fresh process: the driver starts this program again with
// --measure=SCALE for every repetition, the three scales interleaved (each repetition
// in another order), so that a change of the machine's load falls on every scale. A
// child builds its file, enters once unmeasured, then enters --entries times (leaving
// in between: the save on leaving is not part of entering) and evaluates the steps
// alone as often, and prints the median of its entries. The driver prints the medians
// over the repetitions, wall and processor time, and the growth from 1x to 4x and 16x.
//
//   bench_case_overview [--scales=1,4,16] [--repetitions=5] [--entries=3]

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/ResultChild.h"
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
#include "screens/case/CaseDataScreen.h"
#include "tests/support/StoredFileBuilder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using benchsupport::Median;
using benchsupport::Option;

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

// A time in wall and processor milliseconds (the processor time leaves out the waits
// for a core on a loaded machine).
struct Span {
    double wall = 0;
    double cpu = 0;
    Span operator+(const Span& other) const { return {wall + other.wall, cpu + other.cpu}; }
};

// The parts of one entry.
struct Times {
    Span model, countsSteps, list, paint, enter;
};

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

class Stopwatch {
public:
    // The time since the last lap (or the start).
    Span Lap() {
        const Clock::time_point wall = Clock::now();
        const double cpu = CpuMs();
        const Span span{std::chrono::duration<double, std::milli>(wall - m_wall).count(), cpu - m_cpu};
        m_wall = wall;
        m_cpu = cpu;
        return span;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_wall = Clock::now();
    double m_cpu = CpuMs();
};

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
    // the screen arms) and the first frame.
    Times Enter() {
        Times t;
        Stopwatch watch;
        controller().BeforeEnterView();  // the configuration and the published model
        t.model = watch.Lap();
        controller().AfterEnterView();  // the texts, the counts, the step evaluation
        t.countsSteps = watch.Lap();
        controller().timer->SetEnabled(false);
        controller().FillAuditStepList();
        t.list = watch.Lap();
        Paint();
        t.paint = watch.Lap();
        t.enter = t.model + t.countsSteps + t.list + t.paint;
        return t;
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
};

// The figures of one process, in the order of the RESULT line: entering, its parts and
// the step evaluation alone, each wall then processor milliseconds.
constexpr int kFigures = 12;
const char* const kFigureNames[kFigures / 2] = {"enter", "model", "counts+steps", "list", "paint", "steps alone"};

// One process: the file of `scale`, entered `entries` times after one unmeasured entry,
// and the steps evaluated alone as often; the medians, and the rows listed.
int Measure(int scale, int entries) {
    StoredOverview overview(scale);
    overview.Enter();
    // The list as the user sees it once entered (leaving empties it).
    const int rows = overview.screen->lvAuditSteps->ItemCount();
    overview.Leave();
    std::vector<std::vector<double>> figures(kFigures);
    for (int e = 0; e < entries; ++e) {
        const Times t = overview.Enter();
        overview.Leave();  // stamps and saves the file: not part of entering
        int f = 0;
        for (const Span& span : {t.enter, t.model, t.countsSteps, t.list, t.paint}) {
            figures[f++].push_back(span.wall);
            figures[f++].push_back(span.cpu);
        }
    }
    overview.Enter();
    for (int e = 0; e < entries; ++e) {
        Stopwatch watch;
        overview.controller().EvaluateAuditStepEnabledCompleted();
        const Span steps = watch.Lap();
        figures[10].push_back(steps.wall);
        figures[11].push_back(steps.cpu);
    }
    overview.Leave();
    std::printf("RESULT %d", rows);
    for (const std::vector<double>& values : figures) std::printf(" %.3f", Median(values));
    std::printf("\n");
    return rows == kSteps ? 0 : 3;
}

std::optional<std::vector<double>> RunChild(int scale, int entries) {
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild(
        "bench_case_overview", {QStringLiteral("--measure=%1").arg(scale), QStringLiteral("--entries=%1").arg(entries)},
        1 + kFigures);
    if (!fields) return std::nullopt;
    std::vector<double> figures;
    for (int f = 0; f < kFigures; ++f) figures.push_back((*fields)[1 + f].toDouble());
    return figures;
}

int Drive(const std::vector<int>& scales, int repetitions, int entries) {
    // figures[scale index][figure] over the repetitions.
    std::vector<std::vector<std::vector<double>>> figures(scales.size(), std::vector<std::vector<double>>(kFigures));
    for (int r = 0; r < repetitions; ++r) {
        for (size_t k = 0; k < scales.size(); ++k) {
            // Each repetition starts at another scale.
            const size_t s = (k + size_t(r)) % scales.size();
            const std::optional<std::vector<double>> m = RunChild(scales[s], entries);
            if (!m) return 1;
            std::fprintf(stderr, "  %2dx #%d: enter %.1f ms (processor %.1f ms), steps alone %.1f ms\n", scales[s], r + 1,
                         (*m)[0], (*m)[1], (*m)[10]);
            for (int f = 0; f < kFigures; ++f) figures[s][size_t(f)].push_back((*m)[size_t(f)]);
        }
    }
    std::vector<std::vector<double>> medians(scales.size(), std::vector<double>(kFigures));
    for (size_t s = 0; s < scales.size(); ++s)
        for (int f = 0; f < kFigures; ++f) medians[s][size_t(f)] = Median(figures[s][size_t(f)]);

    std::printf("\nMedians of %d fresh processes per scale (repetitions interleaved; each process the median of %d "
                "entries), milliseconds, wall / processor\n\n",
                repetitions, entries);
    std::printf("%6s | %8s |", "scale", "items");
    for (const char* name : kFigureNames) std::printf(" %19s |", name);
    std::printf("\n");
    for (size_t s = 0; s < scales.size(); ++s) {
        std::printf("%5dx | %8d |", scales[s], scales[s] * kAreasAt1x * kItemsPerArea);
        for (int f = 0; f < kFigures; f += 2)
            std::printf(" %9.1f / %7.1f |", medians[s][size_t(f)], medians[s][size_t(f) + 1]);
        std::printf("\n");
    }
    if (scales.size() < 2 || medians[0][0] <= 0) return 0;
    std::printf("\nGrowth against %dx (proportional: the scale's ratio), wall / processor:\n", scales[0]);
    for (int f = 0; f < kFigures; f += 2) {
        std::printf("  %-13s", kFigureNames[f / 2]);
        for (size_t s = 1; s < scales.size(); ++s)
            std::printf("  at %dx: %6.2f / %6.2f", scales[s], medians[s][size_t(f)] / medians[0][size_t(f)],
                        medians[s][size_t(f) + 1] / medians[0][size_t(f) + 1]);
        std::printf("\n");
    }
    // The counts are what entering spends in AfterEnterView besides the step evaluation.
    const auto counts = [&](size_t s, int cpu) {
        return medians[s][size_t(4 + cpu)] - medians[s][size_t(10 + cpu)];
    };
    if (counts(0, 0) > 0 && counts(0, 1) > 0) {
        std::printf("  %-13s", "counts");
        for (size_t s = 1; s < scales.size(); ++s) {
            // A noisy wall time can leave less than nothing: no ratio then.
            const auto ratio = [&](int cpu) { return counts(s, cpu) > 0 ? counts(s, cpu) / counts(0, cpu) : 0.0; };
            std::printf("  at %dx: %6.2f / %6.2f", scales[s], ratio(0), ratio(1));
        }
        std::printf("   (counts+steps less the steps alone)\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int entries = std::max(1, Option(args, QStringLiteral("entries")).value_or(QStringLiteral("3")).toInt());
    if (const auto scale = Option(args, QStringLiteral("measure"))) {
        rtl::MainThread::Initialize();
        rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
        device::MemorySecureStore secrets;
        device::SecureStoreScope secretScope(&secrets);
        WarmUpRtti();
        return Measure(scale->toInt(), entries);
    }
    // Other arguments (scripts/bench passes Google Benchmark's) are ignored.
    std::vector<int> scales;
    for (const QString& scale : Option(args, QStringLiteral("scales")).value_or(QStringLiteral("1,4,16")).split(u','))
        if (scale.toInt() > 0) scales.push_back(scale.toInt());
    const int repetitions = std::max(1, Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt());
    return Drive(scales, repetitions, entries);
}
