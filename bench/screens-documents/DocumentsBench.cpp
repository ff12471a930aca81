// The documents screens' heavy work:
// - a page turn in the image document pop-up with pages of 2048 by 2732 (the tablet's
//   camera size): a stroke on the shown page, then ">" writes it (JPEG at quality 93
//   of the full image) and reads and shows the next page; budget: under one second;
// - an e-mail with three PDF documents of 2.5, 10 and 40 MB each attached, from the
//   files to the request body that is sent (read, encoded in Base64 lines, written
//   as the JSON request body): what the user waits for before the upload starts. The
//   time per megabyte must stay the same as the size grows.

#include "documents/SignableDocuments.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Form.h"
#include "screens/documents/DocumentEmail.h"
#include "screens/documents/DocumentPopup.h"
#include "sync/EmailClient.h"
#include "sync/EmailModel.h"
#include "sync/SyncRegistration.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>
#include <map>
#include <memory>

namespace {

constexpr int kPageWidth = 2048;
constexpr int kPageHeight = 2732;
constexpr int kPages = 4;

// A photograph-like page (gradients and text) as JPEG.
QByteArray PageJpeg(int page) {
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    for (int y = 0; y < kPageHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kPageWidth; ++x) line[x] = qRgb((x * 255 / kPageWidth + page * 40) % 256, y * 255 / kPageHeight, (x ^ y) & 0xFF);
    }
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Sans"), 48));
    for (int row = 0; row < 40; ++row) painter.drawText(100, 100 + row * 64, QStringLiteral("Page %1, line %2 of the contract").arg(page).arg(row));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 93);
    return bytes;
}

class PagedDocument {
public:
    PagedDocument() {
        rtl::SetDocumentsPath(folder.path());
        const QString photos = QDir(folder.path()).filePath(QStringLiteral("TAVO/Photos"));
        QDir().mkpath(photos);
        document.name = QStringLiteral("Contract");
        document.isStoredAsPhotos = true;
        for (int page = 0; page < kPages; ++page) {
            const QString name = QStringLiteral("page%1.jpg").arg(page);
            QFile file(QDir(photos).filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(PageJpeg(page));
            document.pages.Add(QStringLiteral("mobile://") + name);
        }
        form.SetBounds(0, 0, 768, 1024);
        popup.dto->document = &document;
        popup.Present(&form);
    }
    // A stroke across the shown part of the page.
    void Stroke(int turn) {
        TImagePaintBox& box = *popup.DocumentView()->ImagePaintBox1;
        const float y = 50.f + float(turn % 10) * 20.f;
        box.MouseDown(ui::MouseButton::Left, ui::ssLeft, 20, y);
        for (int x = 30; x < 600; x += 10) box.MouseMove(ui::ssLeft, float(x), y + float(x % 40));
        box.MouseUp(ui::MouseButton::Left, 0, 600, y);
    }

    QTemporaryDir folder;
    TSignableDocument document;
    ui::Form form;
    TSubControllerDocument popup;
};

void BM_PageTurn(benchmark::State& state) {
    PagedDocument paged;
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        paged.Stroke(turn);
        state.ResumeTiming();
        // ">" (back to the first page at the end): the page drawn on is written, the
        // next one read and shown.
        paged.popup.GoToPage(paged.popup.currentPageIndex + 1 < kPages ? paged.popup.currentPageIndex + 1 : 0);
        ++turn;
    }
    state.counters["pages"] = kPages;
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

std::map<int, double> attachmentSeconds;

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_Attachments(benchmark::State& state) {
    const int tenthsOfMegabytes = int(state.range(0));
    const qint64 bytes = qint64(tenthsOfMegabytes) * 1024 * 1024 / 10;
    QTemporaryDir folder;
    std::vector<documentemail::TEmailDocument> documents;
    for (int i = 0; i < 3; ++i) {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("doc%1.pdf").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray content(int(bytes), '\0');
        for (qint64 k = 0; k < bytes; ++k) content[int(k)] = char((k * 2654435761u) >> 13);
        file.write(content);
        documents.push_back({QStringLiteral("Document %1").arg(i), path});
    }
    qint64 sent = 0;
    const long faultsBefore = MinorFaults();
    for (auto _ : state) {
        QString unreadable;
        std::unique_ptr<TKVEModel_Email> message = documentemail::BuildEmail(
            QStringLiteral("client@example.com"), QStringLiteral("Offer"), QStringLiteral("Hello"), documents, unreadable);
        const QByteArray body = EmailRequestBody(message.get());
        sent = body.size();
        benchmark::DoNotOptimize(body.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 3 * bytes);
    state.counters["MB_each"] = double(tenthsOfMegabytes) / 10;
    state.counters["body_bytes"] = double(sent);
    // Pages of fresh memory taken per megabyte attached: they cost time of their own.
    state.counters["faults_per_MB"] =
        double(MinorFaults() - faultsBefore) / double(state.iterations()) / (3 * double(tenthsOfMegabytes) / 10);
}
BENCHMARK(BM_Attachments)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

class SecondsReporter : public benchmark::ConsoleReporter {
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    rtl::MainThread::Initialize();
    RegisterSyncTypes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto turn = reporter.seconds.find("BM_PageTurn/real_time");
    if (turn != reporter.seconds.end())
        std::printf("Page turn of %d by %d pages: %.0f ms (budget 1000 ms)\n", kPageWidth, kPageHeight, turn->second * 1e3);
    const auto perMegabyte = [&](int arg) {
        const auto it = reporter.seconds.find("BM_Attachments/" + std::to_string(arg) + "/real_time");
        return it == reporter.seconds.end() ? 0.0 : it->second / (3 * arg / 10.0) * 1e3;
    };
    if (perMegabyte(25) > 0)
        std::printf("Attachments: %.2f ms per MB at 2.5 MB each, %.2f at 10 MB, %.2f at 40 MB (ratio %.2f)\n", perMegabyte(25),
                    perMegabyte(100), perMegabyte(400), perMegabyte(400) / perMegabyte(25));
    benchmark::Shutdown();
    return 0;
}
