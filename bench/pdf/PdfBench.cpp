// The PDF layer on documents of 5 and 50 letter pages of text with a field on each:
// rendering the first page at the pop-up's fit zoom and at four times that (the whole
// page, and the part a view of the pop-up's size shows), and one
// fill (two text lines and the field hidden) with the save over the file and the
// render of the changed page. After the table it prints how each time grows from 5 to
// 50 pages against the growth of the saved file: the renders should not grow, the
// save at most as the file.

#include "platform/pdf/PdfDocument.h"

#include <benchmark/benchmark.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// A document of `pages` pages, each with 45 lines of text, a scanned stamp (an image of
// 200 by 250 pixels that does not compress, 150 kB) and a square field.
QString Fixture(int pages) {
    const QString path = Folder().filePath(QStringLiteral("doc%1.pdf").arg(pages));
    if (QFileInfo::exists(path)) return path;
    QPDF qpdf;
    qpdf.emptyPDF();
    QPDFObjectHandle font = qpdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper helper(qpdf);
    std::mt19937 noise(7);
    for (int p = 0; p < pages; ++p) {
        std::string content = "BT /F1 11 Tf 72 740 Td 14 TL\n";
        for (int line = 0; line < 45; ++line)
            content += "(Section " + std::to_string(p + 1) + "." + std::to_string(line + 1) +
                       ": the customer agrees to the measures listed in the proposal and their costs.) '\n";
        content += "ET\nq 100 0 0 125 400 60 cm /Im1 Do Q\n";
        std::string pixels(200 * 250 * 3, '\0');
        for (char& byte : pixels) byte = char(noise() & 0xFF);
        QPDFObjectHandle image = qpdf.newStream(pixels);
        image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(200));
        image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(250));
        image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
        image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        QPDFObjectHandle page = QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> /XObject << >> >> >>");
        page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
        page.getKey("/Resources").getKey("/XObject").replaceKey("/Im1", image);
        page.replaceKey("/Contents", qpdf.newStream(content));
        QPDFObjectHandle annotation = qpdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Square /Rect [100 60 300 120] /F 4 /C [1 0 0] /T (signature) >>"));
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({annotation}));
        helper.addPage(QPDFPageObjectHelper(qpdf.makeIndirectObject(page)), false);
    }
    const std::string fileName = path.toStdString();  // the writer keeps the pointer
    QPDFWriter writer(qpdf, fileName.c_str());
    writer.write();
    return path;
}

// The pop-up's fit zoom for a letter page in a view of 540 by 730 points at 96 pixels
// per inch, as device pixels per point.
double FitScale(const pdf::Document& document) {
    const QSizeF page = document.PageSize(0);
    return std::min(540.0 / page.width(), 730.0 / page.height()) * 96.0 / 72.0;
}

void BM_RenderAtFitZoom(benchmark::State& state) {
    const std::unique_ptr<pdf::Document> document = pdf::Document::Open(Fixture(int(state.range(0))));
    const double scale = FitScale(*document);
    for (auto _ : state) benchmark::DoNotOptimize(document->Render(0, scale));
}

void BM_RenderAtFourTimes(benchmark::State& state) {
    const std::unique_ptr<pdf::Document> document = pdf::Document::Open(Fixture(int(state.range(0))));
    const double scale = 4 * FitScale(*document);
    for (auto _ : state) benchmark::DoNotOptimize(document->Render(0, scale));
}

// What the pop-up's view shows at four times: a part of the page of the view's size.
void BM_RenderVisiblePartAtFourTimes(benchmark::State& state) {
    const std::unique_ptr<pdf::Document> document = pdf::Document::Open(Fixture(int(state.range(0))));
    const double scale = 4 * FitScale(*document);
    const QRect visible(int(200 * scale), int(300 * scale), int(540 * 96 / 72), int(730 * 96 / 72));
    for (auto _ : state) benchmark::DoNotOptimize(document->Render(0, scale, visible));
}

// One fill as the user sees it before Done: drawn into the document in memory and the
// page rendered again from the changed document, without a save.
void BM_FillAndRender(benchmark::State& state) {
    const std::unique_ptr<pdf::Document> document = pdf::Document::Open(Fixture(int(state.range(0))));
    const double scale = FitScale(*document);
    for (auto _ : state) {
        document->AddText(0, QStringLiteral("Jane Doe"), QStringLiteral("helvetica"), 12, 100, 108);
        benchmark::DoNotOptimize(document->Render(0, scale));
    }
}

std::map<int, double> g_savedBytes;

void BM_FillSaveAndRender(benchmark::State& state) {
    const int pages = int(state.range(0));
    const QString source = Fixture(pages);
    const QString target = Folder().filePath(QStringLiteral("filled%1.pdf").arg(pages));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        QFile::copy(source, target);
        const std::unique_ptr<pdf::Document> document = pdf::Document::Open(target);
        const double scale = FitScale(*document);
        state.ResumeTiming();
        document->AddText(0, QStringLiteral("Jane Doe"), QStringLiteral("helvetica"), 12, 100, 108);
        document->AddText(0, QStringLiteral("Signed on site"), QStringLiteral("helvetica"), 12, 100, 96);
        pdf::Annotation field = document->GetAnnotation(0, 0);
        field.Flags |= pdf::afNoView;
        document->SetAnnotation(0, 0, field);
        document->SaveAs(target);
        benchmark::DoNotOptimize(document->Render(0, scale));
    }
    g_savedBytes[pages] = double(QFileInfo(target).size());
    state.counters["file_kB"] = g_savedBytes[pages] / 1024;
}

BENCHMARK(BM_RenderAtFitZoom)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAtFourTimes)->Arg(5)->Arg(50)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderVisiblePartAtFourTimes)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndRender)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillSaveAndRender)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

// The console table, and the real time per iteration of each benchmark and argument.
class GrowthTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                m_seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.real_accumulated_time / double(run.iterations);
    }
    double Growth(const std::string& name) const {
        const auto at = [&](const char* arg) {
            const auto it = m_seconds.find(name + "/" + arg);
            return it == m_seconds.end() ? 0.0 : it->second;
        };
        return at("5") > 0 ? at("50") / at("5") : 0;
    }

private:
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GrowthTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    for (const char* name :
         {"BM_RenderAtFitZoom", "BM_RenderAtFourTimes", "BM_RenderVisiblePartAtFourTimes", "BM_FillAndRender",
          "BM_FillSaveAndRender"})
        std::printf("%s: time at 50 pages %.2f times the time at 5 pages\n", name, table.Growth(name));
    if (g_savedBytes[5] > 0)
        std::printf("saved file at 50 pages %.2f times its size at 5 pages\n", g_savedBytes[50] / g_savedBytes[5]);
    return 0;
}
