// A synchronisation of 200 project files of 500 area items each against a server on
// loopback: the job downloads the assigned files (reads and stores them), then
// uploads them all as modified (writes and sends them) and removes them from the
// device. The job's own timings split each run into network (waiting for the
// server), JSON (writing and reading object-graph JSON) and store (the local
// database), reported as counters in seconds per run.

#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/log/WorkerThread.h"
#include "platform/net/HttpServer.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "casefile/FileStates.h"
#include "sync/ServerConnection.h"
#include "sync/SyncJob.h"
#include "sync/SyncRegistration.h"
#include "tests/sync/support/SyncTestApplication.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>

namespace {

constexpr int kFiles = 200;
constexpr int kAreas = 5;
constexpr int kItemsPerArea = 100;

// The identity of file `n` and of everything in it: the template's marker replaced.
const QByteArray kMarker = "FFFFFFFF-";
QByteArray Marker(int n) { return QByteArray::number(n + 1, 16).rightJustified(8, '0').toUpper() + '-'; }
QString FileID(int n) { return QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(QString::fromLatin1(Marker(n).chopped(1))); }

// The object-graph text of a file of 500 items whose identities all carry the marker.
QByteArray TemplateText() {
    testsupport::FileSeed seed(QStringLiteral("{FFFFFFFF-0000-4000-8000-000000000000}"), QStringLiteral("Bench Co"),
                               testsupport::FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, kAreas, kItemsPerArea);
    TIBF_File* file = testsupport::BuildFileGraph(seed);
    int serial = 0;
    auto id = [&serial] { return rtl::TGUID::FromString(QStringLiteral("{FFFFFFFF-0000-4000-8000-%1}").arg(++serial, 12, 10, QLatin1Char('0'))); };
    file->ClientInfo()->ID = id();
    for (TIBF_Area* area : *file->Areas()) {
        area->ID = id();
        for (TIBF_AreaItem* item : *area->AreaItems()) {
            item->ID = id();
            item->SetS100_1(QStringLiteral("T8 fluorescent, 4 ft"));
            item->SetF1(32.5);
            item->SetOperating_Schedule(3120.0);
        }
    }
    const QByteArray text = TKelvaneJsonSerializer().ToJson(file).toUtf8();
    testsupport::FreeGraph(file);
    return text;
}

// The server: tokens, the assigned files, each file's text, and uploads taken and dropped.
class BenchServer {
public:
    BenchServer() : m_template(TemplateText()) {
        m_server = std::make_unique<net::HttpServer>([this](const net::HttpServerRequest& request, net::HttpServerReply& reply) {
            Answer(request, reply);
        });
        m_port = m_server->Listen();
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    qint64 TemplateBytes() const { return m_template.size(); }
    qint64 UploadedBytes() const { return m_uploaded.load(); }

private:
    void Answer(const net::HttpServerRequest& request, net::HttpServerReply& reply) {
        reply.contentType = "application/json";
        const QString route = request.path.mid(request.path.indexOf(QLatin1String("/kve/v1/")) + 8);
        if (route == QLatin1String("Tokens/Token")) {
            reply.body = request.method == "POST" ? R"({"token":"benchtoken","userID":"u1","fullName":"Bench","BearerToken":"benchbearer"})" : "";
        } else if (route == QLatin1String("Files/AssignedFiles")) {
            QByteArray list = "[";
            for (int n = 0; n < kFiles; ++n)
                list += (n ? "," : "") + QStringLiteral(R"({"id":"%1","fileInfo":{"fileType":"SiteAssessmentData"},"clientInfo":{"company":"Bench Co"}})")
                                             .arg(FileID(n))
                                             .toUtf8();
            reply.body = list + "]";
        } else if (route == QLatin1String("Files/File")) {
            const QString id = request.QueryValue(QStringLiteral("id"));
            QByteArray text = m_template;
            reply.body = text.replace(kMarker, id.mid(1, 9).toLatin1());
        } else if (route == QLatin1String("Files/PostOrPutFile")) {
            m_uploaded += request.body.size();
            reply.body = "{\"ID\":\"" + request.QueryValue(QStringLiteral("id")).toUtf8() + "\"}";
        } else {
            reply.body = "";
        }
    }

    QByteArray m_template;
    std::atomic<qint64> m_uploaded{0};
    std::unique_ptr<net::HttpServer> m_server;
    int m_port = 0;
};

BenchServer& Server() {
    static BenchServer server;
    return server;
}

// Runs the stage list to its end from the main thread; the job's timings go into `sum`.
bool RunJob(testsupport::SyncTestApplication& app, const std::vector<TKVESyncStage>& stages, TKVESyncTimings& sum) {
    auto* job = new TKVESyncThread(Server().Address(), QStringLiteral("bench"), QStringLiteral("secret"), &app);
    bool done = false;
    bool completed = false;
    job->OnDone = [&](rtl::TObject* sender) {
        auto* j = static_cast<TKVESyncThread*>(sender);
        completed = j->Outcome() == TKVEJobOutcome::Completed;
        sum.network += j->Timings().network;
        sum.json += j->Timings().json;
        sum.store += j->Timings().store;
        done = true;
        delete j;
    };
    job->SetStages(stages);
    job->Execute();
    while (!done || TWorkerThread::RunningCount() > 0) rtl::MainThread::CheckSynchronize(10);
    return completed;
}

void BM_SyncTwoHundredFiles(benchmark::State& state) {
    QTemporaryDir documents;
    rtl::SetDocumentsPath(documents.path());
    testsupport::SyncTestApplication app;
    TKVESyncTimings sum;
    for (auto _ : state) {
        // Down: 200 files read and stored; then each marked modified, and up: written,
        // sent and removed from the device.
        if (!RunJob(app, {kvessConnect, kvessGetFiles, kvessDisConnect}, sum)) state.SkipWithError("the download failed");
        state.PauseTiming();
        {
            auto lock = app.Lock();
            for (TIBF_File* file : app.LocalFiles()) SetFileModified(file);
            SaveSettingsRow();
        }
        state.ResumeTiming();
        if (!RunJob(app, {kvessConnect, kvessPostFiles, kvessDisConnect}, sum)) state.SkipWithError("the upload failed");
        if (!app.LocalFiles().isEmpty()) state.SkipWithError("files were left on the device");
    }
    const double runs = double(state.iterations());
    auto seconds = [runs](std::chrono::nanoseconds ns) { return std::chrono::duration<double>(ns).count() / runs; };
    state.counters["network_s"] = seconds(sum.network);
    state.counters["json_s"] = seconds(sum.json);
    state.counters["store_s"] = seconds(sum.store);
    state.counters["file_MB"] = double(Server().TemplateBytes()) / (1024.0 * 1024.0);
}

BENCHMARK(BM_SyncTwoHundredFiles)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    RegisterSyncTypes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("%d files of %d items, %.1f MB of object-graph JSON each\n", kFiles, kAreas * kItemsPerArea,
                double(Server().TemplateBytes()) / (1024.0 * 1024.0));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
