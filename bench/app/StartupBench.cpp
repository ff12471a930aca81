// Start-up of the application program to its first screen, each run in a fresh
// process: with an empty documents folder (the first run: the database is built, the
// settings created, the welcome screen presented) and with a database of 50 project
// files of 2,000 area items each under a signed-in account (the class mappings read,
// every file rehashed, the home screen presented). The time is what the program
// reports once the first screen is in front, from its first line of main, including
// the one second the splash waits before the start-up; "startup_ms" is the start-up
// itself (settings, first screen, rehash, caches).
//
// The store of 50 files is built once, in the bench's data folder, and copied into a
// fresh documents folder for every run.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "app/ViewControllerBase.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/device/SecureStore.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"
#include "casefile/FileStates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 50;
constexpr int kAreasPerFile = 20;
constexpr int kItemsPerArea = 100;

const QString kDataFolder = QStringLiteral(KELVANE_BENCH_DATA "/Startup50x2000");

QString StoreFile(const QString& documents) { return documents + QStringLiteral("/TAVO/KelvaneOne.sdb"); }

// Builds the documents folder of a signed-in account with 50 files of 2,000 items
// (20 areas of 100), whose class has a mapping so that its items hash.
void BuildLargeStore(const QString& documents) {
    QDir(documents).removeRecursively();
    QDir().mkpath(documents);
    rtl::SetDocumentsPath(documents);
    device::MemorySecureStore secrets;
    device::SecureStoreScope secretScope(&secrets);
    WarmUpRtti();
    TKOApplication app;
    TViewControllerBaseImpl welcome, home;
    app.PresentationController().RegisterViewController(TViewEnum::Welcome, &welcome);
    app.PresentationController().RegisterViewController(TViewEnum::Home, &home);
    app.OpenDatabase();
    TKelvaneObjectManager& manager = *app.Database()->ObjectManager();

    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Lighting"));
    auto* mapping = new TIBF_AreaItemClassMapping();
    mapping->SetClassIdentifier(QStringLiteral("Lighting"));
    for (int slot = 1; slot <= 3; ++slot) {
        auto* property = new TIBF_MappingProperty();
        property->SetName(QStringLiteral("Value%1").arg(slot));
        property->SetColumnName(QStringLiteral("F%1").arg(slot));
        property->SetDataType(QStringLiteral("double"));
        mapping->Properties()->Add(property);
    }
    module->ClassMappings()->Add(mapping);
    manager.Save(module);
    manager.Flush();

    TStartupObject& startup = app.StartupObject();
    startup.CreateInitialSettings();
    TKOSettings* settings = startup.Settings();
    settings->SetIsUserAndPasswordCorrect(true);
    settings->SyncState()->SetIsFirstSyncDone(true);
    settings->SetUserID(QStringLiteral("{0000000A-0000-0000-0000-000000000001}"));
    settings->SetFullName(QStringLiteral("Bench Auditor"));
    startup.CheckAnchorObject();
    app.SaveAnchor();

    for (int f = 0; f < kFiles; ++f) {
        auto* file = new TIBF_File();
        file->SetFileType(TEnumFileType::SiteAssessmentData);
        file->SetFileState(TEnumFileState::InProgress);
        file->SetConfiguration(QStringLiteral(R"({"stages":[{"stageID":1,"fileType":"SiteAssessmentData"}]})"));
        for (int a = 0; a < kAreasPerFile; ++a) {
            auto* area = new TIBF_Area();
            area->SetName(QStringLiteral("Area %1").arg(a));
            area->Set_File(file);
            file->Areas()->Add(area);
            for (int i = 0; i < kItemsPerArea; ++i) {
                auto* item = new TIBF_AreaItem();
                item->SetName(QStringLiteral("Item %1").arg(i % 40));  // groups of equal items
                item->SetClassIdentifier(QStringLiteral("Lighting"));
                item->SetF1(double(i % 7) * 10.0);
                item->SetF2(a);
                item->SetArea(area);
                area->AreaItems()->Add(item);
            }
        }
        startup.AnchorObject()->TransferFiles()->Add(file);
        app.SaveAnchor();
        AddFileState(file);
        app.SaveAnchor();
    }
    app.SetCurrentFile(nullptr);
}

const QString& LargeStoreTemplate() {
    static const QString documents = [] {
        const QString folder = kDataFolder;
        const QString marker = folder + QStringLiteral("/complete");
        if (!QFile::exists(marker)) {
            BuildLargeStore(folder);
            QFile(marker).open(QIODevice::WriteOnly);
        }
        return folder;
    }();
    return documents;
}

// Starts the program on the folder until its first screen; the milliseconds it
// reports (to the first screen, and of the start-up itself), or an error.
struct Run {
    QString screen;
    double totalMs = 0;
    double startupMs = 0;
    QString error;
};

Run StartProgram(const QString& documents) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KELVANE_APP_PROGRAM),
                  {QStringLiteral("--documents"), documents, QStringLiteral("--quit-when-ready")});
    Run run;
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        run.error = QStringLiteral("the program ended with %1: %2")
                        .arg(process.exitCode())
                        .arg(QString::fromUtf8(process.readAllStandardError()).right(400));
        return run;
    }
    static const QRegularExpression line(QStringLiteral("First screen: (\\w+) after (\\d+) ms \\(start-up (\\d+) ms\\)"));
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(process.readAllStandardOutput()));
    if (!m.hasMatch()) {
        run.error = QStringLiteral("no first screen reported");
        return run;
    }
    run.screen = m.captured(1);
    run.totalMs = m.captured(2).toDouble();
    run.startupMs = m.captured(3).toDouble();
    return run;
}

void Measure(benchmark::State& state, const QString& storeTemplate, const QString& expectedScreen) {
    double startupMs = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        if (!storeTemplate.isEmpty()) {
            QDir().mkpath(folder.path() + QStringLiteral("/TAVO"));
            QFile::copy(StoreFile(storeTemplate), StoreFile(folder.path()));
        }
        const Run run = StartProgram(folder.path());
        if (!run.error.isEmpty() || run.screen != expectedScreen) {
            state.SkipWithError(qPrintable(run.error.isEmpty() ? QStringLiteral("first screen ") + run.screen : run.error));
            return;
        }
        state.SetIterationTime(run.totalMs / 1000.0);
        startupMs += run.startupMs;
    }
    state.counters["startup_ms"] = benchmark::Counter(startupMs, benchmark::Counter::kAvgIterations);
}

void BM_StartToFirstScreen_EmptyDocuments(benchmark::State& state) { Measure(state, QString(), QStringLiteral("Welcome")); }

void BM_StartToFirstScreen_50FilesOf2000Items(benchmark::State& state) {
    Measure(state, LargeStoreTemplate(), QStringLiteral("Home"));
}

BENCHMARK(BM_StartToFirstScreen_EmptyDocuments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartToFirstScreen_50FilesOf2000Items)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    rtl::MainThread::Initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
