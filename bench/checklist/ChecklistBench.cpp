// Opening the exit checklist of the item list on a file of 2,000 and of 20,000 items
// (ten per area, each item of its own kind, in 20 classes, a quarter of them failing
// the program's validator) with 500 collector measures (an exchange each), for a
// program of 500 measure templates (pre- and post-conditions on the 20 classes, half
// of them with condition trees):
// - entering the item list is done first and not measured;
// - opening is the "Checklist" button's work up to the first frame painted: the
//   missing classes, the validation of every item group and recommended item, the
//   pre- and post-qualification of every template and the first 200 rows.
// The checklist is opened five times in each process (closed with Done between): the
// first opening of a freshly loaded file, then four more. It opens within 300 ms at
// 2,000 items and within 1 s at 20,000.
// Each measurement runs in a fresh process on a fresh copy of the built folder: the
// driver starts this program again with --measure for every repetition, the sizes
// taking turns, and prints the first opening of each process beside the median of its
// openings (medians over the processes), the time per item at both sizes and their
// ratio.
//
//   bench_exit_checklist [--items=2000,20000] [--repetitions=5] [--folder=DIR] [--taps=FILE]
//
// The built folders are kept in the data folder (see bench/support/BenchStores.h).
//
// Internal modes: --build=DIR --items=N (one documents folder) and
// --measure --documents=DIR (one measurement, one result line).

#include "app/ApplicationObject.h"
#include "app/ProgramCaches.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/BenchStores.h"
#include "bench/support/ItemListScreen.h"
#include "bench/support/ResultChild.h"
#include "bench/support/ScreenBenchProcess.h"
#include "bench/support/TapFigures.h"
#include "controls/listview/ListView.h"
#include "model/ClassMappings.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/device/SecureStore.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Form.h"
#include "platform/ui/PainterCanvas.h"
#include "screens/items/ExitChecklistPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/StoredFileBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using benchsupport::Median;
using benchsupport::Option;

constexpr int kItemsPerArea = 10;
constexpr int kClasses = 20;
constexpr int kTemplates = 500;
constexpr int kMeasures = 500;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long MaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString ClassName(int i) { return QStringLiteral("Class%1").arg(i % kClasses, 2, 10, QLatin1Char('0')); }

QString WattsAbove(int n) {
    return QStringLiteral(R"({"_operator":">","_operand1":{"_type":"variable","_variable":"Watts"},)"
                          R"("_operand2":{"_type":"literal","_literal":"%1"}})")
        .arg(n);
}

QString ItemText(const QString& name, const QString& hash, const QString& classIdentifier, double watts) {
    TIBF_AreaItem item;
    item.SetName(name);
    item.SetClassIdentifier(classIdentifier);
    item.SetAreaItemHashID(hash);
    item.SetItemCount(1);
    item.SetF1(watts);
    return SerializeAreaItemToBase64(&item);
}

// ---- building a documents folder ------------------------------------------------------

void StoreClassMappings(orm::TObjectManager& manager) {
    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Bench"));
    for (int c = 0; c < kClasses; ++c) {
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(ClassName(c));
        auto* property = new TIBF_MappingProperty();
        property->SetName(QStringLiteral("Watts"));
        property->SetColumnName(QStringLiteral("F1"));
        property->SetDataType(QStringLiteral("double"));
        mapping->Properties()->Add(property);
        module->ClassMappings()->Add(mapping);
    }
    manager.Save(module);
    manager.Flush();
}

void DescribeProgram(TIBF_Program& program) {
    QStringList classes;
    QStringList validators;
    for (int c = 0; c < kClasses; ++c) {
        classes << QLatin1Char('"') + ClassName(c) + QLatin1Char('"');
        validators << QStringLiteral(
                          R"({"typeName":"%1","propertyName":"Watts","validator":{"validateOnExisting":true,)"
                          R"("validateOnRecommended":true,"validator":%2}})")
                          .arg(ClassName(c), WattsAbove(10));
    }
    program.SetClassIdentifiers(QStringLiteral(R"({"items":[%1]})").arg(classes.join(QLatin1Char(','))));
    program.SetModulePermissions(
        QStringLiteral(R"({"areaItemTypes":[],"areaItemProperties":[%1]})").arg(validators.join(QLatin1Char(','))));
    QStringList templates;
    for (int t = 0; t < kTemplates; ++t) {
        // A few scopes name classes the file does not have.
        const QString preScope = t % 25 == 0 ? QStringLiteral("Missing%1").arg(t) : ClassName(t);
        QString item = QStringLiteral(R"({"id":"T-%1","title":"Measure %2","uniqueMeasureCode":"M%1",)"
                                      R"("measureType":"Type %3","preConditionScope":"%4","postConditionScope":"%5")")
                           .arg(t)
                           .arg(t, 3, 10, QLatin1Char('0'))
                           .arg(t % 7)
                           .arg(preScope, ClassName(t + 1));
        if (t % 2 == 0) item += QStringLiteral(R"(,"preConditionParseTree":)") + WattsAbove(t % 50);
        if (t % 3 == 0) item += QStringLiteral(R"(,"postConditionParseTree":)") + WattsAbove(t % 30);
        templates << item + QLatin1Char('}');
    }
    program.SetMeasureLibrary(QStringLiteral(R"({"items":[%1]})").arg(templates.join(QLatin1Char(','))));
}

int Build(const QString& folder, int items) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    rtl::SetDocumentsPath(folder);
    TKOApplication app;
    app.OpenDatabase();
    testsupport::StoreSignedInUser(app);
    StoreClassMappings(*app.ObjectManager());
    testsupport::StoredFileBuilder files(app);
    TIBF_Program* program = files.AddProgram(QStringLiteral("Residential"), {});
    DescribeProgram(*program);
    app.ObjectManager()->SaveOrUpdate(program);
    app.ObjectManager()->Flush();
    testsupport::FileBuilder builder = files.File(QStringLiteral("Benchmark Client"));
    builder.Kind(TEnumFileType::ProposalData).Program(program).Stage(1);
    const int areas = items / kItemsPerArea;
    for (int a = 0; a < areas; ++a) builder.Area(QStringLiteral("Area %1").arg(a + 1), kItemsPerArea, 1 + a % 3);
    testsupport::StoredFile file = builder.Save();
    for (size_t i = 0; i < file.items.size(); ++i) {
        TIBF_AreaItem* item = file.items[i];
        itemlisttest::SetItem(item, QStringLiteral("Item %1").arg(i), QStringLiteral("H-%1").arg(i), 1 + int(i % 4));
        item->SetClassIdentifier(ClassName(int(i)));
        item->SetF1(double(i % 40));  // 0 to 10: a quarter fail "Watts > 10"
    }
    itemlisttest::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        for (int m = 0; m < kMeasures; ++m) {
            Measure* measure = NewMeasure(measures, QStringLiteral("M-%1").arg(m), QStringLiteral("Collection"));
            const size_t i = size_t(m) * file.items.size() / kMeasures;
            const QString area = itemlisttest::AreaID(file.areas[i / kItemsPerArea]);
            TransformationV1* exchange =
                itemlisttest::Exchange(*measure, QStringLiteral("X-%1").arg(m), QStringLiteral("H-%1").arg(i),
                                       QStringLiteral("unused"), {{area, 1 + m % 4}});
            exchange->actionV1->jsonObject = ItemText(QStringLiteral("Retrofit %1").arg(m),
                                                      QStringLiteral("N-%1").arg(m), ClassName(m), double(m % 30));
        }
    });
    itemlisttest::Store(app);
    return 0;
}

// ---- one measurement ------------------------------------------------------------------------

constexpr int kOpenings = 5;

struct Result {
    benchsupport::Taps open;  // the checklist opened, to the first painted frame
    long maxRssKb = 0;
    int detailRows = 0;
    int measureRows = 0;
};

class Session {
public:
    explicit Session(const QString& folder) {
        rtl::SetDocumentsPath(folder);
        app.OpenDatabase();
        app.StartupObject().ReloadSettings();
        app.StartupObject().CheckAnchorObject();
        ValueListClassMappings().Initialize(*app.ObjectManager());
        AreaItemClassMappings().Initialize(*app.ObjectManager());
        app.LoadProgramCaches();
        screen = benchsupport::PreparedItemListScreen(form, app);
    }
    TIBF_File* File() const { return (*app.StartupObject().AnchorObject()->TransferFiles())[0]; }
    void Paint() {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
    void Enter() {
        TControllerListViewDisplay& controller = screen->ListController();
        app.SetCurrentFile(File());
        controller.BeforeEnterView();
        controller.AfterEnterView();
        Paint();
    }

    TKOApplication app;
    ui::Form form;
    TListViewDisplay* screen = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

Result MeasureOpening(const QString& folder) {
    Result r;
    Session session(folder);
    session.Enter();
    TControllerListViewDisplay& controller = session.screen->ListController();
    std::vector<double> open;
    for (int n = 0; n < kOpenings; ++n) {
        const Clock::time_point start = Clock::now();
        controller.DoChecklistClick();
        session.Paint();
        open.push_back(SecondsSince(start));
        auto* checklist = dynamic_cast<TSubControllerExitCheckList*>(controller.tempSubControllerUsesARC.get());
        if (!checklist) break;
        r.detailRows = int(checklist->MissingDetailDataObjects().size());
        r.measureRows = checklist->Frame()->lvQualificationDetails->ItemCount();
        // Done: the pop-up closes and is released on a later turn.
        checklist->Done();
        rtl::MainThread::CheckSynchronize();
        controller.tempSubControllerUsesARC.reset();
    }
    r.open = benchsupport::TapsOf(open);
    r.maxRssKb = MaxRssKb();
    return r;
}

// ---- the driver ------------------------------------------------------------------------------

std::optional<Result> RunChild(const QStringList& arguments) {
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild("bench_exit_checklist", arguments, 7);
    if (!fields) return std::nullopt;
    const QList<QByteArray>& f = *fields;
    Result r;
    r.open = benchsupport::TapsFromFields(f, 0);
    r.maxRssKb = f[4].toLong();
    r.detailRows = f[5].toInt();
    r.measureRows = f[6].toInt();
    return r;
}

// The budget of opening at a file of that many items: 300 ms for a typical file, 1 s
// for a large one.
double BudgetSeconds(int items) { return items <= 2000 ? 0.3 : 1.0; }

int Drive(const QStringList& args, const std::vector<int>& sizes, int repetitions) {
    benchsupport::BenchStores stores("bench_exit_checklist", args);
    benchsupport::TapTable table("bench_exit_checklist", args);
    std::vector<QString> built;
    for (int items : sizes) {
        const std::optional<QString> folder =
            stores.Built(QStringLiteral("items-%1").arg(items), {QStringLiteral("--items=%1").arg(items)});
        if (!folder) return 1;
        built.push_back(*folder);
    }
    // The sizes take turns, so that a change in the machine's load falls on both.
    std::vector<std::vector<double>> rss(sizes.size());
    std::vector<Result> last(sizes.size());
    for (int r = 0; r < repetitions; ++r) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            const std::unique_ptr<QTemporaryDir> copy = stores.FreshCopy(built[s]);
            if (!copy) return 1;
            const std::optional<Result> m =
                RunChild({QStringLiteral("--measure"), QStringLiteral("--documents=") + copy->path()});
            if (!m) return 1;
            std::fprintf(stderr,
                         "  %6d items #%d: open first %.1f ms, median %.1f ms, %d missing detail rows, %d measure rows, "
                         "max RSS %.1f MB\n",
                         sizes[s], r + 1, m->open.first * 1e3, m->open.median * 1e3, m->detailRows, m->measureRows,
                         m->maxRssKb / 1024.0);
            table.Add(QStringLiteral("opening the exit checklist"), QStringLiteral("%1 items").arg(sizes[s]),
                      BudgetSeconds(sizes[s]), m->open);
            rss[s].push_back(m->maxRssKb / 1024.0);
            last[s] = *m;
        }
    }
    std::printf("\nbench_exit_checklist: %d fresh processes per size, the sizes taking turns; %d measure templates\n",
                repetitions, kTemplates);
    table.Print();
    for (size_t s = 0; s < sizes.size(); ++s)
        std::printf("%d items: %d missing detail rows, %d measure rows, peak memory %.1f MB\n", sizes[s],
                    last[s].detailRows, last[s].measureRows, Median(rss[s]));
    const auto small = table.Medians(QStringLiteral("opening the exit checklist"), QStringLiteral("%1 items").arg(sizes.front()));
    const auto large = table.Medians(QStringLiteral("opening the exit checklist"), QStringLiteral("%1 items").arg(sizes.back()));
    if (sizes.size() >= 2 && small && large)
        std::printf("Opening (first): time per item at %d items is %.2f times the time per item at %d items (flat: 1)\n",
                    sizes.back(), (large->first / sizes.back()) / (small->first / sizes.front()), sizes.front());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--measure"))) {
        const auto documents = Option(args, QStringLiteral("documents"));
        if (!documents) return 2;
        logging::SetDebugOutputSink([](const QString&) {});
        WarmUpRtti();
        const Result r = MeasureOpening(*documents);
        std::printf("RESULT %s %ld %d %d\n", qPrintable(benchsupport::TapFields(r.open)), r.maxRssKb, r.detailRows,
                    r.measureRows);
        return 0;
    }
    if (const auto folder = Option(args, QStringLiteral("build"))) {
        WarmUpRtti();
        return Build(*folder, Option(args, QStringLiteral("items")).value_or(QStringLiteral("2000")).toInt());
    }
    const std::vector<int> sizes =
        benchsupport::IntListOption(args, QStringLiteral("items"), QStringLiteral("2000,20000"));
    const int repetitions = Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt();
    WarmUpRtti();
    return Drive(args, sizes, repetitions);
}
