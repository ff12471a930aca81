// The controlled-items pop-up of an existing control item in a file of 20,000 items
// (2,000 areas of ten, every item a controllable class), on a real store:
// - Open: Present over a form of the tablet's size (every other item gathered as a
//   candidate, the candidates sorted, put into the lookup) and the first frame
//   painted;
// - Keystroke: one more character typed into the search ("area 1" to "area 12"), the
//   grid's rows following the filter and the frame painted; it should fit a 16 ms
//   frame.
//
//   bench_controlled_items [--benchmark_filter=...]

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "bench/support/ScreenBenchProcess.h"
#include "model/ProjectFile.h"
#include "platform/device/SecureStore.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PainterCanvas.h"
#include "platform/ui/Shapes.h"
#include "screens/items/ControlledItemsPopups.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/StoredFileBuilder.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 20000;
constexpr int kItemsPerArea = 10;

// The application on a documents folder holding the file, the file current.
class Session {
public:
    Session() {
        rtl::SetDocumentsPath(folder.path());
        app.OpenDatabase();
        testsupport::StoreSignedInUser(app);
        testsupport::StoredFileBuilder files(app);
        testsupport::FileBuilder builder = files.File(QStringLiteral("Benchmark Client"));
        builder.Kind(TEnumFileType::SiteAssessmentData).Stage(1);
        for (int a = 0; a < kItems / kItemsPerArea; ++a) builder.Area(QStringLiteral("Area %1").arg(a + 1), kItemsPerArea);
        testsupport::StoredFile made = builder.Save();
        for (size_t i = 0; i < made.items.size(); ++i)
            itemlisttest::SetItem(made.items[i], QStringLiteral("Lamp %1").arg(i % 97), QStringLiteral("H-%1").arg(i), 1 + int(i % 4));
        itemlisttest::Store(app);
        file = made.file;
        control = made.items[5];
        app.SetCurrentFile(file);
        form.SetBounds(0, 0, 768, 1024);
        host = new ui::Rectangle(&form);
        host->SetAlign(ui::AlignLayout::Client);
        host->SetParent(&form);
    }
    std::unique_ptr<TSubControllerControlledItemsExisting> Open() {
        auto popup = std::make_unique<TSubControllerControlledItemsExisting>();
        popup->dto->currentFile = file;
        popup->dto->currentControlItem = control;
        popup->Present(host);
        Paint();
        return popup;
    }
    void Paint() {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }

    QTemporaryDir folder;
    TKOApplication app;
    TIBF_File* file = nullptr;
    TIBF_AreaItem* control = nullptr;
    ui::Form form;
    ui::Rectangle* host = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

// Made in main, after the GUI application and before the benchmarks; freed before it.
Session* gSession = nullptr;

Session& TheSession() { return *gSession; }

void BM_OpenControlledItems(benchmark::State& state) {
    Session& session = TheSession();
    int rows = 0;
    for (auto _ : state) {
        std::unique_ptr<TSubControllerControlledItemsExisting> popup = session.Open();
        rows = popup->Frame()->sgControlledItems->RowCount();
        state.PauseTiming();
        popup.reset();
        state.ResumeTiming();
    }
    state.counters["candidates"] = rows;
}
BENCHMARK(BM_OpenControlledItems)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ControlledItemsSearchKeystroke(benchmark::State& state) {
    Session& session = TheSession();
    std::unique_ptr<TSubControllerControlledItemsExisting> popup = session.Open();
    ui::Edit& search = *popup->Frame()->edtSearch;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        search.SetText(QStringLiteral("area 1"));
        session.Paint();
        state.ResumeTiming();
        search.SetText(QStringLiteral("area 12"));
        session.Paint();
        rows = popup->Frame()->sgControlledItems->RowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ControlledItemsSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    logging::SetDebugOutputSink([](const QString&) {});
    WarmUpRtti();
    benchmark::Initialize(&argc, argv);
    auto session = std::make_unique<Session>();
    gSession = session.get();
    benchmark::RunSpecifiedBenchmarks();
    gSession = nullptr;
    session.reset();
    benchmark::Shutdown();
    return 0;
}
