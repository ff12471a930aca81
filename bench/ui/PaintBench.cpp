// Painting a form of 200 controls (40 rows of a background with a bottom border, a
// title, a detail line, an icon glyph and a round badge) into an image the size of
// the form, as one frame of the window does; the frame budget is 16 ms. Also the
// same form into the recording canvas (the tree walk without pixels) and the align
// pass after a resize.

#include "platform/ui/Form.h"
#include "platform/ui/PainterCanvas.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/Shapes.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace ui;

namespace {

// The form is the constructor argument of every control, while SetParent builds the tree: a row
// goes on the form and its title, detail, glyph and badge go inside the row. The whole tree is
// built between BeginUpdate and EndUpdate.
struct Form200 {
    Form form;
    int controls = 0;
    Form200() {
        form.BeginUpdate();
        for (int i = 0; i < 40; ++i) {
            auto* row = new Rectangle(&form);
            // Forty rows of height 25 take 1000 units, so all of them fit into the 1024 high image
            // and none is left out of the measured frame.
            row->SetAlign(AlignLayout::Top);
            row->SetHeight(25);
            row->SetFillColor(i % 2 ? 0xFFFFFFFF : 0xFFF4F4F4);
            row->SetStrokeColor(0xFF777777);
            row->SetSides(SideBottom);
            row->SetParent(&form);
            auto* title = new Text(&form);
            title->SetBounds(40, 0, 400, 25);
            title->SetFont({QString(), 14, FontBold});
            title->SetHorzTextAlign(TextAlign::Leading);
            title->SetText(QStringLiteral("Area item %1: LED tube, 4 ft").arg(i + 1));
            title->SetParent(row);
            auto* detail = new Text(&form);
            detail->SetBounds(450, 0, 220, 25);
            detail->SetFont({QString(), 12, 0});
            detail->SetColor(0xFF555555);
            detail->SetTrimming(TextTrimming::Character);
            detail->SetWordWrap(false);
            detail->SetText(QStringLiteral("Count %1, 2,080 hours a year, replaced").arg(i * 3));
            detail->SetParent(row);
            auto* glyph = new Text(&form);
            glyph->SetBounds(8, 1, 24, 24);
            glyph->SetFont({IconFontFamily(), 24, 0});
            glyph->SetColor(0xFF009900);
            glyph->SetText(QStringLiteral("U"));
            glyph->SetParent(row);
            auto* badge = new Rectangle(&form);
            badge->SetBounds(700, 4, 40, 17);
            badge->SetFillColor(0xFFCC0000);
            badge->SetStrokeKind(BrushKind::None);
            badge->SetXRadius(8);
            badge->SetYRadius(8);
            badge->SetParent(row);
            // One row and its four children; 40 passes give the 200 that PaintFrame reports as a
            // counter. Keep it in step when a control is added to the row.
            controls += 5;
        }
        form.EndUpdate();
    }
};

void PaintFrame(benchmark::State& state, float scale) {
    Form200 f;
    QImage image(int(768 * scale), int(1024 * scale), QImage::Format_ARGB32_Premultiplied);
    // The image holds scale times more pixels each way, but the painter keeps working in points:
    // at scale 2 it has 1536 x 2048 pixels and is still 768 x 1024 to the form.
    image.setDevicePixelRatio(scale);
    for (auto _ : state) {
        // Painter and canvas are made anew for each frame, so their set-up is part of the measured
        // time. The canvas is declared second and so goes before the painter it draws on.
        QPainter painter(&image);
        PainterCanvas canvas(painter, scale);
        f.form.PaintTo(canvas);
    }
    state.counters["controls"] = f.controls;
}

void BM_PaintForm200(benchmark::State& state) { PaintFrame(state, 1); }
BENCHMARK(BM_PaintForm200)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();

void BM_PaintForm200AtTwoPixelsPerPoint(benchmark::State& state) { PaintFrame(state, 2); }
BENCHMARK(BM_PaintForm200AtTwoPixelsPerPoint)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();

void BM_RecordForm200(benchmark::State& state) {
    Form200 f;
    RecordingCanvas canvas;
    for (auto _ : state) {
        canvas.Reset();
        f.form.PaintTo(canvas);
    }
}
BENCHMARK(BM_RecordForm200)->Unit(benchmark::kMicrosecond);

void BM_RealignForm200(benchmark::State& state) {
    Form200 f;
    bool wide = false;
    for (auto _ : state) {
        // Flipping first makes the widths run 1024, 768, 1024 and so on, so each pass asks for a
        // width other than the one before.
        wide = !wide;
        f.form.SetSize(wide ? 1024 : 768, 1024);
    }
}
BENCHMARK(BM_RealignForm200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first. A value set by the caller is kept; an unset or empty one becomes offscreen, which
    // needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt has by now removed its own options from argc and argv, and this call removes the
    // benchmark ones; whatever remains is reported below and ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
