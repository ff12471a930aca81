// The file photos pop-up over a screen of the tablet's size, for a file whose FileNotes
// holds 300, 1,200 or 4,800 photo notes (1x, 4x, 16x; a real store in a temporary
// documents folder, the first photo's file on the device):
// - opening: reading the notes document, filling the grid, showing the first picture
//   and painting the frame; should grow no faster than the photos;
// - adding one photo: a picked 3000 by 2000 picture scaled into 1024 by 1024, written
//   as a JPEG, listed, and Done writing the notes document and saving; should stay
//   about flat (the JPEG dominates).
// Run pinned with repetitions for medians, e.g.
//   taskset -c 2-7 bench_screens_photos --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "bench/support/ScreenBenchProcess.h"
#include "casefile/AreaItemNoteHelper.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/device/SecureStore.h"
#include "platform/device/TakePhoto.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/PainterCanvas.h"
#include "platform/ui/Shapes.h"
#include "screens/photos/PhotoPopups.h"
#include "bench/support/GrowthReporter.h"
#include "tests/support/StoredFileBuilder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kBasePhotos = 300;

QImage SitePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(220, 170, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(250, 250, 250));
    for (int i = 0; i < 40; ++i) painter.drawRect((i * 137) % width, (i * 89) % height, width / 20, height / 25);
    return image;
}

// A signed-in account with one file of `count` photo notes, and a host screen on a form.
class StoredPhotos {
public:
    explicit StoredPhotos(int count) : count(count) {
        rtl::SetDocumentsPath(folder.path());
        app = std::make_unique<TKOApplication>();
        app->OpenDatabase();
        testsupport::StoreSignedInUser(*app);
        testsupport::StoredFileBuilder files(*app);
        file = files.File(QStringLiteral("Acme Bakery")).Stage(1).Area(QStringLiteral("Kitchen"), 5).Save().file;
        TAreaItemNoteHelper notes;
        notes.FromJson(QString());
        for (int i = 0; i < count; ++i)
            notes.AddPhotoNote(QString(), TPhotosEncodeDecode::NewPhotoFileName(QStringLiteral(".jpg")),
                               QStringLiteral("Photo %1 of the site").arg(i));
        SitePicture(1024, 683).save(TPhotosEncodeDecode::PhotoFilePath(notes.GetPhotoNotes().first()->photoPath), "JPG");
        stored = notes.ToJson();
        file->SetFileNotes(stored);
        app->SaveAnchor();
        app->SetCurrentFile(file);
        form.SetBounds(0, 0, 768, 1024);
        host = new ui::Layout(&form);
        host->SetAlign(ui::AlignLayout::Client);
        host->SetParent(&form);
    }

    void Paint() {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
    // Opens the pop-up and shows the first photo, as a tap on its caption does.
    TSubControllerFilePhotos& Open() {
        popup = std::make_unique<TSubControllerFilePhotos>();
        popup->dto->title = QStringLiteral("Acme Bakery");
        popup->Present(host);
        popup->ShowRowPhoto(0);
        Paint();
        return *popup;
    }
    void Close() {
        popup.reset();
        while (rtl::MainThread::CheckSynchronize()) {
        }
    }

    const int count;
    QTemporaryDir folder;
    std::unique_ptr<TKOApplication> app;
    TIBF_File* file = nullptr;
    QString stored;
    ui::Form form;
    ui::Layout* host = nullptr;
    std::unique_ptr<TSubControllerFilePhotos> popup;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

std::unique_ptr<StoredPhotos> current;
StoredPhotos& PhotosOf(int count) {
    if (!current || current->count != count) {
        current.reset();
        current = std::make_unique<StoredPhotos>(count);
    }
    return *current;
}

void BM_OpenFilePhotos(benchmark::State& state) {
    const int count = int(state.range(0));
    StoredPhotos& photos = PhotosOf(count);
    for (auto _ : state) {
        TSubControllerFilePhotos& popup = photos.Open();
        benchmark::DoNotOptimize(popup.RowCount());
        state.PauseTiming();
        if (popup.PhotosView()->sgNotes->RowCount() != count || popup.PhotosView()->imgPhoto->Bitmap().IsEmpty())
            state.SkipWithError("the photos are not listed or the first is not shown");
        photos.Close();
        state.ResumeTiming();
    }
    state.counters["photos"] = count;
}
BENCHMARK(BM_OpenFilePhotos)->Arg(kBasePhotos)->Arg(4 * kBasePhotos)->Arg(16 * kBasePhotos)->Unit(benchmark::kMillisecond);

void BM_AddOnePhoto(benchmark::State& state) {
    const int count = int(state.range(0));
    StoredPhotos& photos = PhotosOf(count);
    const QImage picked = SitePicture(3000, 2000);
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList before = QDir(GetPhotoFolder()).entryList(QDir::Files);
        TSubControllerFilePhotos& popup = photos.Open();
        state.ResumeTiming();
        popup.PhotoTaken(device::ScaledIntoBox(picked, 1024, 1024));
        popup.DeferTimerTick();
        popup.Done();
        state.PauseTiming();
        photos.Close();
        // Back to the stored state: the new file removed, the document restored.
        for (const QString& name : QDir(GetPhotoFolder()).entryList(QDir::Files))
            if (!before.contains(name)) QFile::remove(QDir(GetPhotoFolder()).filePath(name));
        photos.file->SetFileNotes(photos.stored);
        state.ResumeTiming();
    }
    state.counters["photos"] = count;
}
BENCHMARK(BM_AddOnePhoto)->Arg(kBasePhotos)->Arg(4 * kBasePhotos)->Arg(16 * kBasePhotos)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    WarmUpRtti();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchsupport::GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    current.reset();
    reporter.PrintGrowth("BM_OpenFilePhotos", kBasePhotos);
    reporter.PrintGrowth("BM_AddOnePhoto", kBasePhotos);
    benchmark::Shutdown();
    return 0;
}
