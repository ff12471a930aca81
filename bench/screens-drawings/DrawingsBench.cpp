// Entering the drawings screen on a file whose only drawing is one free-hand path of
// 1,500,000 segments (about 13 MB of drawings text, as a server may send one): the
// document read, the path built, the tiles laid out, the sketch rendered and the
// first frame of the screen painted; beside it, the same text read as JSON alone (the
// least any entering costs). Each run is a process of its own, the two interleaved;
// the medians over the repetitions and their ratio are printed at the end.
//   bench_screens_drawings [--repetitions=N] (5 unless given)

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "bench/support/FreshProcesses.h"
#include "bench/support/ScreenBenchProcess.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Form.h"
#include "platform/ui/PainterCanvas.h"
#include "screens/drawings/DrawingsScreen.h"
#include "tests/support/StoredFileBuilder.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kSegments = 1'500'000;

// The drawings text: one drawing holding one path of `segments` line segments, a walk
// of short hops over the drawing area in whole units (three digits each way, so about
// nine characters a segment).
QString DrawingsText(int segments) {
    std::mt19937 random(107);
    std::uniform_int_distribution<int> hop(-6, 6);
    int x = 400, y = 400;
    QString path;
    path.reserve(segments * 9 + 16);
    path += QStringLiteral("M%1,%2 ").arg(x).arg(y);
    for (int i = 0; i < segments; ++i) {
        x = std::clamp(x + hop(random), 100, 699);
        y = std::clamp(y + hop(random), 100, 699);
        path += u'L';
        path += QString::number(x);
        path += u',';
        path += QString::number(y);
        path += u' ';
    }
    return QStringLiteral(R"({"drawings":[{"title":"Ground floor","id":"{6F0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D}",)"
                          R"("data":[{"pathType":"path","pathData":")") +
           path +
           QStringLiteral(R"(","foreGroundColor":4278190080,"backGroundColor":4294967295,"lineThickness":2.0,)"
                          R"("noFill":false,"boundingRectangle":{"left":0.0,"top":0.0,"right":0.0,"bottom":0.0}}],)"
                          R"("areaLinks":[],"targetSize":{"cx":728.0,"cy":700.0}}]})");
}

// A signed-in account with one file holding the drawing, and the drawings screen on a
// form of the tablet's size, prepared as at start-up.
class StoredDrawing {
public:
    StoredDrawing() {
        rtl::SetDocumentsPath(folder.path());
        app = std::make_unique<TKOApplication>();
        app->OpenDatabase();
        testsupport::StoreSignedInUser(*app);
        testsupport::StoredFileBuilder files(*app);
        TIBF_File* file = files.File(QStringLiteral("Acme Bakery"))
                              .Address(QStringLiteral("12 Main St"), QStringLiteral("Springfield"),
                                       QStringLiteral("62701"), QStringLiteral("IL"))
                              .Stage(1)
                              .Area(QStringLiteral("Kitchen"), 2)
                              .Save()
                              .file;
        file->SetFileDrawings(DrawingsText(kSegments));
        app->SaveAnchor();
        app->SetCurrentFile(file);
        form.SetBounds(0, 0, 768, 1024);
        screen = new TDrawings(&form, *app);
        screen->SetAlign(ui::AlignLayout::Client);
        screen->SetParent(&form);
        screen->DrawingsController().PrepareView();
    }

    void Enter() {
        TControllerDrawings& controller = screen->DrawingsController();
        controller.BeforeEnterView();
        controller.AfterEnterView();
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }

    // Destroyed in reverse: the form with the screen before the application, the
    // folder last.
    QTemporaryDir folder;
    std::unique_ptr<TKOApplication> app;
    ui::Form form;
    TDrawings* screen = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

void BM_EnterDrawings(benchmark::State& state) {
    StoredDrawing drawing;
    for (auto _ : state) drawing.Enter();
    const TVectorPaintBox& box = *drawing.screen->fDrawBox;
    if (box.PathDataEntries().size() != 1 || box.PathDataEntries().front()->pathData().Count() != kSegments + 1)
        state.SkipWithError("the drawing is not shown whole");
    state.counters["text_mb"] = double(drawing.app->CurrentFile()->FileDrawings().ValueOrDefault(QString()).size()) / 1e6;
}
BENCHMARK(BM_EnterDrawings)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadDrawingsTextAsJson(benchmark::State& state) {
    const QString text = DrawingsText(kSegments);
    for (auto _ : state) {
        std::unique_ptr<json::Node> document = json::Parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.counters["text_mb"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_ReadDrawingsTextAsJson)->Iterations(1)->Unit(benchmark::kMillisecond);

int Drive() {
    int repetitions = 5;
    for (const QString& a : QCoreApplication::arguments().mid(1))
        if (a.startsWith(QStringLiteral("--repetitions="))) repetitions = std::max(1, a.mid(14).toInt());
    const std::string enter = "BM_EnterDrawings/iterations:1";
    const std::string read = "BM_ReadDrawingsTextAsJson/iterations:1";
    benchsupport::FreshProcessDriver driver({enter, read}, repetitions);
    if (!driver.Run()) return 1;
    std::printf("\nA drawing of one path of %d segments (%.1f MB of drawings text), medians of %d interleaved runs, "
                "each in a fresh process:\n",
                kSegments, driver.Counter(enter, "text_mb").value_or(0), driver.Repetitions());
    std::printf("  entering the drawings screen (to its first frame): %10.1f ms\n", driver.Seconds(enter).value_or(0) * 1e3);
    std::printf("  reading the drawings text as JSON:                 %10.1f ms\n", driver.Seconds(read).value_or(0) * 1e3);
    if (const std::optional<double> ratio = driver.Ratio(enter, read))
        std::printf("Entering the drawings screen: %.2f times reading its drawings text as JSON (goal: at most 5)\n", *ratio);
    driver.PrintLoad();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    WarmUpRtti();
    if (benchsupport::IsFreshChild(argc, argv)) return benchsupport::RunFreshChild(argc, argv);
    return Drive();
}
