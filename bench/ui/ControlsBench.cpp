// The standard controls at work: a read-only log memo growing line by line (each line
// appended, its end scrolled into view and the memo painted, as the synchronisation
// screens do), typing into a memo that already holds a long text, and one frame of a
// grid of ten thousand rows, which asks only for the rows it shows.

#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Memo.h"
#include "platform/ui/PainterCanvas.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

using namespace ui;

namespace {

struct MemoForm {
    Form form;
    Memo* memo = new Memo(&form);
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
    explicit MemoForm(bool wrap) {
        memo->SetBounds(20, 20, 700, 600);
        memo->SetWordWrap(wrap);
        memo->SetParent(&form);
    }
    void Paint() {
        QPainter painter(&image);
        PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
};

// Appending the n-th line of a log of `range(0)` lines, on average.
void BM_MemoLogAppend(benchmark::State& state) {
    const int lines = int(state.range(0));
    for (auto _ : state) {
        MemoForm f(true);
        f.memo->SetReadOnly(true);
        for (int i = 0; i < lines; ++i) {
            f.memo->AppendLine(QStringLiteral("[12:%1] Getting Catalog Items: %2 of 4000 read, the rest follows").arg(i % 60).arg(i * 10));
            f.memo->GoToTextEnd();
            f.Paint();
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_MemoLogAppend)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// One typed character in a memo of `range(0)` wrapped lines, then a frame.
void BM_MemoTypeIntoLongText(benchmark::State& state) {
    MemoForm f(true);
    QStringList text;
    for (int i = 0; i < state.range(0); ++i) text << QStringLiteral("Line %1 of a long note about the boiler room and its pipes").arg(i);
    f.memo->SetLines(text);
    f.memo->SetFocus();
    f.memo->GoToTextBegin();
    for (auto _ : state) {
        int key = 'A';
        QChar ch = QLatin1Char('a');
        f.form.DispatchKeyDown(key, ch, 0);
        f.Paint();
    }
}
BENCHMARK(BM_MemoTypeIntoLongText)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PaintGridOf10000Rows(benchmark::State& state) {
    Form form;
    auto* grid = new Grid(&form);
    grid->SetBounds(0, 0, 768, 1024);
    grid->SetRowHeight(50);
    grid->SetAlternatingRowBackground(true);
    for (int c = 0; c < 8; ++c) {
        auto* column = new StringColumn;
        column->SetHeader(QStringLiteral("Column %1").arg(c));
        column->SetWidth(96);
        grid->AddColumn(column);
    }
    grid->SetRowCount(10000);
    grid->SetParent(&form);
    grid->OnGetValue = [](rtl::TObject*, int col, int row, rtl::Variant& value) { value = QStringLiteral("$%1.%2").arg(row).arg(col); };
    grid->SetViewportPosition({0, 250000});
    QImage image(768, 1024, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
}
BENCHMARK(BM_PaintGridOf10000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
