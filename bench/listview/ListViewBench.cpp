// Filtering a list of 100,000 rows as a search text grows letter by letter (each
// letter sets a new filter over the rows' texts and details), with the rows' objects
// made (as a screen's rows have them) and without, against a plain loop that keeps
// the matching strings of the same rows; and creating the objects of the rows a
// screen shows (24 rows of six objects) in a list of 100,000 rows; and one frame of a
// scrolling list of 10,000 and of 100,000 multi-detail rows painted into an image (the
// frame budget is 16 ms, and the second should cost no more than the first).

#include "bench/support/RatioReporter.h"
#include "controls/listview/AppearanceRegistry.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "platform/ui/Form.h"
#include "platform/ui/PainterCanvas.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace listview;

namespace {

constexpr int RowCount = 100000;
const char* const Search = "troffer 9";

QString TitleOf(int i) {
    static const char* const kinds[] = {"LED troffer", "T8 fluorescent", "Refrigerator", "Exhaust fan", "Boiler"};
    return QStringLiteral("%1 %2").arg(QLatin1String(kinds[i % 5])).arg(i);
}
QString DetailOf(int i) { return QStringLiteral("Area %1 - %2 in area").arg(i % 97).arg(i % 13 + 1); }

TKOListViewItems::TPredicate Containing(const QString& part) {
    return [part](const QString& s) { return s.contains(part, Qt::CaseInsensitive); };
}

// A row layout of six objects, as the presets have.
class TBenchRowObjects : public TKOPresetItemObjects {
public:
    TBenchRowObjects() {
        Detail().DefaultValues()->SetVisible(true);
        Detail().RestoreDefaults();
        Accessory().DefaultValues()->SetVisible(true);
        Accessory().RestoreDefaults();
        for (TKOCommonObjectAppearance* a : std::initializer_list<TKOCommonObjectAppearance*>{
                 &Text(), &Detail(), &Image(), &Accessory(), &TextButton(), &GlyphButton()})
            AddObject(a, true);
    }
    static TItemAppearanceObjectsClass StaticClass() {
        static const TAppearanceClass cls("TBenchRowObjects", TKOPresetItemObjects::StaticClass(), &MakeAppearanceObjects<TBenchRowObjects>);
        return &cls;
    }
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
    TItemAppearanceObjectsClass GetGroupClass() const override { return StaticClass(); }
};

// A list of 100,000 rows; the published list view gives every row the objects of its
// default layout as the rows are filled (as a screen's list has them), the bare list
// view (no layout) none.
template <class TList>
struct BigList {
    TList list;
    BigList() {
        list.SetSize(768, 1024);
        list.Items().BeginUpdate();
        for (int i = 0; i < RowCount; ++i) {
            TKOListViewItem* row = list.Items().Add();
            row->SetText(TitleOf(i));
            row->SetDetail(DetailOf(i));
        }
        list.Items().EndUpdate();
    }
};

template <class TList>
void FilterGrowingText(benchmark::State& state) {
    BigList<TList> big;
    const QString search = QString::fromLatin1(Search);
    int shown = 0;
    for (auto _ : state) {
        for (int n = 1; n <= search.size(); ++n) {
            big.list.Items().SetFilter(Containing(search.left(n)));
            shown += big.list.Items().Count();
        }
        big.list.Items().SetFilter(nullptr);
    }
    benchmark::DoNotOptimize(shown);
    state.counters["rows"] = RowCount;
    state.counters["filters"] = double(search.size());
}
void BM_FilterGrowingText(benchmark::State& state) { FilterGrowingText<TKOListView>(state); }
void BM_FilterGrowingTextBareRows(benchmark::State& state) { FilterGrowingText<TKOCustomListView>(state); }
BENCHMARK(BM_FilterGrowingText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterGrowingTextBareRows)->Unit(benchmark::kMillisecond);

void BM_FilterPlainLoop(benchmark::State& state) {
    std::vector<std::pair<QString, QString>> rows;
    rows.reserve(RowCount);
    for (int i = 0; i < RowCount; ++i) rows.emplace_back(TitleOf(i), DetailOf(i));
    const QString search = QString::fromLatin1(Search);
    std::vector<const std::pair<QString, QString>*> kept;
    kept.reserve(RowCount);
    int shown = 0;
    for (auto _ : state) {
        for (int n = 1; n <= search.size(); ++n) {
            const auto matches = Containing(search.left(n));
            kept.clear();
            for (const auto& row : rows)
                if (matches(row.first) || matches(row.second)) kept.push_back(&row);
            shown += int(kept.size());
        }
    }
    benchmark::DoNotOptimize(shown);
    state.counters["rows"] = RowCount;
}
BENCHMARK(BM_FilterPlainLoop)->Unit(benchmark::kMillisecond);

void BM_CreateVisibleRowObjects(benchmark::State& state) {
    registry::RegisterAppearance(TBenchRowObjects::StaticClass(), "BenchRow", {TRegisterAppearanceOption::Item});
    {
        BigList<TKOListView> big;
        big.list.SetItemAppearanceName("BenchRow");
        const int visible = 1024 / 44 + 1;
        const int first = RowCount / 2;
        for (auto _ : state) {
            for (int i = first; i < first + visible; ++i) {
                TKOListViewItem* row = big.list.Items()[i];
                row->Objects().Clear();
                row->CreateObjects();
            }
        }
        state.counters["rows"] = visible;
        state.counters["objects"] = big.list.Items()[first]->Count();
    }
    registry::UnregisterAppearance(TBenchRowObjects::StaticClass());
}
BENCHMARK(BM_CreateVisibleRowObjects)->Unit(benchmark::kMicrosecond);

// A form filled by a list of multi-detail rows (90 high: a title, two detail lines, two
// action buttons with captions, a check box and a background), painted once so every
// row has its objects.
struct MultiDetailForm {
    ui::Form form;
    TKOListView* list;
    explicit MultiDetailForm(int rows) {
        list = new TKOListView(&form);
        list->SetParent(&form);
        list->SetBounds(0, 0, 768, 1024);
        list->SetItemAppearanceName("MultiDetailItem");
        list->ItemAppearance().SetItemHeight(90);
        auto& m = *dynamic_cast<TKOMultiDetailItemAppearance*>(list->ItemAppearanceObjects().ItemObjects());
        m.ActionButtonLeft.SetVisible(false);
        m.ActionButtonMiddleLeft.SetVisible(false);
        m.Checkbox.SetVisible(true);
        for (TKOActionButtonObjectAppearance* b : {&m.ActionButtonRight, &m.ActionButtonMiddleRight, &m.Checkbox}) {
            TKOActionButtonAppearanceData& d = b->AppearanceData();
            d.BackGroundGlyphSize = 44;
            d.ForeGroundGlyphSize = 26;
            d.ShowText = b != &m.Checkbox;
            d.TextPosition = TKOActionButtonTextPosition::bottom;
            d.Font.SetSize(10);
        }
        list->Items().BeginUpdate();
        for (int i = 0; i < rows; ++i) {
            TKOListViewItem* row = list->Items().Add();
            row->SetText(TitleOf(i));
            row->SetData("det1", meta::TValue(DetailOf(i)));
            row->SetData("det2", meta::TValue(QStringLiteral("Lighting - %1 W").arg(i % 60 + 10)));
            for (const char* name : {"ButtonRight", "ButtonMiddleRight", "Checkbox"}) {
                auto b = std::make_unique<TKOActionButtonInstanceData>();
                b->Visible = true;
                b->BackgroundGlyph = "C";
                b->ForegroundGlyph = "q";
                b->Text = "Info";
                row->SetData(name, std::move(b));
            }
            auto background = std::make_unique<TKOBackgroundInstanceData>();
            background->Color = 0xFFFFFFFF;
            background->borderColor = 0xFFC8C8C8;
            background->borderSides = ui::SideBottom;
            row->SetData("Background", std::move(background));
        }
        list->Items().EndUpdate();
    }
};

// One frame of a list scrolling by 7 points a frame, painted into a window-sized image.
void BM_ScrollingFrame(benchmark::State& state) {
    const int rows = int(state.range(0));
    MultiDetailForm f(rows);
    QImage image(768, 1024, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        f.form.PaintTo(canvas);
    }
    const float middle = float(f.list->GetMaxScrollViewPos()) / 2;
    float position = middle;
    for (auto _ : state) {
        position += 7;
        if (position > middle + 2000) position = middle;
        f.list->SetScrollViewPos(position);
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        f.form.PaintTo(canvas);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ScrollingFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* filter : {"BM_FilterGrowingText", "BM_FilterGrowingTextBareRows"})
        if (const auto r = reporter.Ratio(filter, "BM_FilterPlainLoop")) std::printf("%s / BM_FilterPlainLoop = %.2f\n", filter, *r);
    benchmark::Shutdown();
    return 0;
}
