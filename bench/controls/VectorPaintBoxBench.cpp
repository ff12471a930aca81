// The vector paint box on a surface of the tablet's drawing area (728 by 984):
// rendering a sketch of 5,000 free-hand strokes into the drawing bitmap, a pen move
// over such a sketch, and finding the area link under a tap among 1,000 links, both
// on its own and as a whole tap of the view tool.

#include "controls/common/VectorPaintBox.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "documents/DrawingDocument.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <random>

using namespace ui;

namespace {

constexpr float SurfaceWidth = 728;
constexpr float SurfaceHeight = 984;

struct Surface {
    Form form;
    TVectorPaintBox* box = new TVectorPaintBox(&form);
    Surface() {
        box->SetBounds(20, 20, SurfaceWidth, SurfaceHeight);
        box->SetParent(&form);
        box->ResizeBitmap();
    }
};

// Strokes as the simplification leaves them: 4 to 16 kept points, each a short hop
// from the last, 1 to 6 units thick, in one of a few pen colours.
std::unique_ptr<TDrawingDTO> Strokes(int count) {
    std::mt19937 random(30);
    std::uniform_real_distribution<float> x(0, SurfaceWidth), y(0, SurfaceHeight), hop(-40, 40);
    std::uniform_int_distribution<int> points(4, 16), thickness(1, 6), colour(0, 3);
    const TAlphaColor colours[] = {0xFF000000, 0xFF1F4FBF, 0xFFCC0000, 0xFF008800};
    auto drawing = std::make_unique<TDrawingDTO>();
    for (int i = 0; i < count; ++i) {
        PathData path;
        PointF p(x(random), y(random));
        path.MoveTo(p);
        for (int k = points(random); k > 1; --k) {
            p = PointF(std::clamp(p.x + hop(random), 0.f, SurfaceWidth), std::clamp(p.y + hop(random), 0.f, SurfaceHeight));
            path.LineTo(p);
        }
        auto* entry = new TPathDataDTO();
        entry->pathType = TPathDataEntryType::path;
        entry->pathData = path.Data();
        entry->foreGroundColor = colours[colour(random)];
        entry->BackGroundColor = 0xFFFFFFFF;
        entry->LineThickness = thickness(random);
        entry->BoundingRectangle = std::make_unique<TDrawingRect>();
        drawing->data.Add(entry);
    }
    return drawing;
}

// The whole sketch rendered afresh into a bitmap of the surface's size: what the
// first DrawPathes after opening a drawing costs.
void BM_RenderSketch(benchmark::State& state) {
    Surface s;
    const auto drawing = Strokes(int(state.range(0)));
    s.box->FromDTO(drawing.get());
    Bitmap bitmap(s.box->GetWidth(), s.box->GetHeight());
    for (auto _ : state) {
        Canvas& canvas = bitmap.GetCanvas();
        s.box->RenderSketch(canvas);
        canvas.EndScene();
    }
    state.counters["strokes"] = double(s.box->PathDataEntries().size());
}
BENCHMARK(BM_RenderSketch)->Arg(5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly();

// One pen move over a sketch of 5,000 strokes: the stroke under way grows by a
// point and the bitmap is rendered again (the settled strokes are kept rendered).
void BM_PenMove(benchmark::State& state) {
    Surface s;
    const auto drawing = Strokes(int(state.range(0)));
    s.box->FromDTO(drawing.get());
    s.box->DrawPathes();
    s.box->MouseDown(MouseButton::Left, ssLeft | ssTouch, 100, 100);
    int i = 0;
    for (auto _ : state) {
        ++i;
        s.box->MouseMove(ssLeft | ssTouch, 100 + float(i % 500), 100 + float(i % 37));
    }
    s.box->MouseLeave();
}
BENCHMARK(BM_PenMove)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(5)->DisplayAggregatesOnly();

// 1,000 links on a grid over the surface, overlapping their neighbours (a square
// is 60 wide, the grid step 25), so a tap lies in up to four of them. They come
// from a drawing: AddAreaLink renders the sketch for every link it adds.
void AddLinks(TVectorPaintBox& box, int count) {
    TDrawingDTO drawing;
    for (int i = 0; i < count; ++i) {
        auto* link = new TLinkAreaDTO();
        link->name = QStringLiteral("Area %1").arg(i);
        link->position = std::make_unique<TDrawingPoint>();
        link->position->x = 40 + 25 * (i % 26);
        link->position->y = 40 + 25 * (i / 26);
        drawing.areaLinks.Add(link);
    }
    box.FromDTO(&drawing);
}

// Where the tap lands: on the link added last (found first), on the link added
// first (found last), or on no link (every link looked at).
PointF TapPoint(int where) {
    switch (where) {
    case 0: return {40.f + 25.f * float(999 % 26), 40.f + 25.f * float(999 / 26)};
    case 1: return {20, 20};
    default: return {SurfaceWidth - 5, SurfaceHeight - 5};
    }
}

void BM_AreaLinkAt(benchmark::State& state) {
    Surface s;
    AddLinks(*s.box, 1000);
    const PointF tap = TapPoint(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(s.box->AreaLinkAt(tap));
    state.counters["links"] = double(s.box->LinkAreaEntries().size());
}
BENCHMARK(BM_AreaLinkAt)->ArgName("last0_first1_none2")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A whole tap of the view tool: press and release on the surface, the link under it
// reported through OnAreaLinkClick.
void BM_TapOnAreaLinks(benchmark::State& state) {
    Surface s;
    AddLinks(*s.box, 1000);
    s.box->SetFuncDraw(TFunctionDraw::fdNone);
    int reported = 0;
    s.box->OnAreaLinkClick = [&](rtl::TObject*, TAreaLinkEntry*) { ++reported; };
    const PointF tap = TapPoint(int(state.range(0)));
    for (auto _ : state) {
        s.box->MouseDown(MouseButton::Left, ssLeft | ssTouch, tap.x, tap.y);
        s.box->MouseUp(MouseButton::Left, ssTouch, tap.x, tap.y);
    }
    benchmark::DoNotOptimize(reported);
}
BENCHMARK(BM_TapOnAreaLinks)->ArgName("last0_first1_none2")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
