// The report page beside a flood: 0, 6 or 32 clients loop GET /report/file (the project
// file of 20,000 items, written on the main thread) as a browser sends it for another
// site's page (an image: no Origin, Sec-Fetch-Site "cross-site", no secret), while the
// report page makes rounds of its own requests as the program's web view sends them
// (from its file: Origin "file://", "cross-site", the secret; six connections at once):
// the projections, the file, the proposal, the user, the configuration and the global
// properties. For reference, 6 clients that send the same request unmarked, as this
// device's own tools do, which the server serves.
//
// Each run is a process of its own (a fresh heap, a fresh server, the log of a fresh
// documents folder), the runs interleaved; a thread stands in for the application's
// main thread and answers the server's hand-offs. The time per iteration is one round
// of the page's requests; the counters are the page's answers (200 and others), the
// stand-in main thread's processor time while the page made its rounds (per cent of
// the wall time), the flood's answers (per second, and how many were 403, 200 or 503)
// and the log's growth. After the table come the medians over the repetitions.

#include "bench/reportserver/ReportServerBenchFixture.h"
#include "bench/support/FreshProcesses.h"
#include "documents/DocumentsRegistration.h"
#include "model/ModelRegistration.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "reportserver/ReportServerRegistration.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAreas = 20;
constexpr int kItemsPerArea = 1000;
constexpr int kPageRounds = 3;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One request on a connection of its own, its answer read until the server closes the
// connection (every request asks for that); the answer's status, 0 when none came
// within a minute.
int Exchange(int port, const QByteArray& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray head;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        for (qsizetype sent = 0; sent < request.size();) {
            const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
        const Clock::time_point until = Clock::now() + std::chrono::minutes(1);
        static thread_local std::vector<char> buffer(1 << 20);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) break;
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            if (head.size() < 16) head.append(buffer.data(), qsizetype(std::min<ssize_t>(n, 16)));
        }
    }
    ::close(fd);
    return head.startsWith("HTTP/1.") ? head.mid(9, 3).toInt() : 0;
}

QByteArray Request(int port, const QByteArray& target, const QList<QByteArray>& headers) {
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                         "\r\nConnection: close\r\n";
    for (const QByteArray& header : headers) request += header + "\r\n";
    return request + "\r\n";
}

// The answers of the flood's clients, by status.
struct FloodCounts {
    std::atomic<qint64> refused{0};      // 403
    std::atomic<qint64> served{0};       // 200
    std::atomic<qint64> unavailable{0};  // 503
    std::atomic<qint64> other{0};
    qint64 Total() const { return refused + served + unavailable + other; }
};

// Clients that each send the request again as soon as its answer has come.
class Flood {
public:
    Flood(int clients, int port, QByteArray request) {
        for (int i = 0; i < clients; ++i)
            m_clients.emplace_back([this, port, request] {
                while (!m_stop) {
                    const int status = Exchange(port, request);
                    (status == 403 ? counts.refused : status == 200 ? counts.served
                                                    : status == 503 ? counts.unavailable : counts.other)++;
                }
            });
    }
    ~Flood() {
        m_stop = true;
        for (std::thread& client : m_clients) client.join();
    }
    FloodCounts counts;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_clients;
};

// The program around the server: the file, the settings row, the published model, the
// log of its own documents folder.
struct Program {
    Program() {
        rtl::SetDocumentsPath(documents.path());
        logFile = logging::InitializeLogging(documents.path());
        app.file = data.file.get();
        app.settings = &settings.settings;
        auto model = std::make_shared<TRESTServiceModel>();
        model->resultProjections = reportbench::BenchProjections(2000);
        host.published.Publish(model);
        server = std::make_unique<TReportRESTServer>(&host, 0);
        server->StartServer();
    }
    ~Program() {
        server->StopServer();
        logging::FinalizeLogging();
    }
    qint64 LogBytes() const { return QFileInfo(logFile).size(); }
    // The lines of the log holding `text`.
    int LogLines(const QByteArray& text) const {
        QFile file(logFile);
        if (!file.open(QIODevice::ReadOnly)) return 0;
        return int(file.readAll().count(text));
    }

    QTemporaryDir documents;
    QString logFile;
    reportbench::BenchApplication app;
    ApplicationScope scope{&app};
    reportbench::BenchFile data{kAreas, kItemsPerArea};
    reportbench::BenchSettings settings;
    reportbench::BenchHost host;
    std::unique_ptr<TReportRESTServer> server;
    reportbench::StandInMainThread mainThread;
};

// `clients` loop the flood's request beside the page's rounds.
void PageBesideFlood(benchmark::State& state, bool markedCrossSite) {
    Program program;
    const int port = program.server->Port();
    const QList<QByteArray> image = markedCrossSite
                                        ? QList<QByteArray>{"Accept: */*", "Sec-Fetch-Site: cross-site",
                                                            "Sec-Fetch-Mode: no-cors", "Sec-Fetch-Dest: image"}
                                        : QList<QByteArray>{"Accept: */*"};
    const QList<QByteArray> page = {"Accept: application/json", "Origin: file://", "Sec-Fetch-Site: cross-site",
                                    "Sec-Fetch-Mode: cors", "Sec-Fetch-Dest: empty",
                                    TReportRESTServer::kPageSecretHeader + ": " + program.server->PageSecret()};
    const QList<QByteArray> targets = {"/report/resultProjections", "/report/file",      "/report/proposal",
                                       "/report/user",              "/report/configXML", "/report/globals"};

    Flood flood(int(state.range(0)), port, Request(port, "/report/file", image));
    // The flood under way before the page begins.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const qint64 floodBefore = flood.counts.Total();
    const qint64 logBefore = program.LogBytes();
    const double cpuBefore = program.mainThread.CpuSeconds();
    const Clock::time_point start = Clock::now();
    int ok = 0;
    int failed = 0;
    int unavailable = 0;  // of the failed: 503
    int unanswered = 0;   // of the failed: no answer
    for (auto _ : state) {
        const Clock::time_point round = Clock::now();
        std::vector<std::future<int>> answers;
        for (const QByteArray& target : targets)
            answers.push_back(std::async(std::launch::async, [&, target] { return Exchange(port, Request(port, target, page)); }));
        for (std::future<int>& answer : answers) {
            const int status = answer.get();
            (status == 200 ? ok : failed)++;
            if (status == 503) ++unavailable;
            if (status == 0) ++unanswered;
        }
        state.SetIterationTime(SecondsSince(round));
    }
    const double wall = SecondsSince(start);
    const double cpu = program.mainThread.CpuSeconds() - cpuBefore;
    const qint64 floodAnswers = flood.counts.Total() - floodBefore;
    const qint64 logGrowth = program.LogBytes() - logBefore;
    state.counters["page_200"] = ok;
    state.counters["page_failed"] = failed;
    state.counters["page_503"] = unavailable;
    state.counters["page_unanswered"] = unanswered;
    state.counters["main_cpu_s_per_round"] = cpu / kPageRounds;
    state.counters["main_cpu_pct"] = wall > 0 ? cpu / wall * 100 : 0;
    state.counters["flood_per_s"] = wall > 0 ? double(floodAnswers) / wall : 0;
    state.counters["flood_403"] = double(flood.counts.refused);
    state.counters["flood_200"] = double(flood.counts.served);
    state.counters["flood_503"] = double(flood.counts.unavailable);
    state.counters["flood_other"] = double(flood.counts.other);
    state.counters["log_kb_per_s"] = wall > 0 ? double(logGrowth) / 1024 / wall : 0;
    // Requests the server answered 503 because the main thread did not take their work in
    // time (or too many waited for it).
    state.counters["main_thread_busy"] = program.LogLines("refused, the main thread is busy");
}

void BM_PageBesideCrossSiteFlood(benchmark::State& state) { PageBesideFlood(state, true); }
void BM_PageBesideUnmarkedFlood(benchmark::State& state) { PageBesideFlood(state, false); }

BENCHMARK(BM_PageBesideCrossSiteFlood)->Arg(0)->Arg(6)->Arg(32)->Iterations(kPageRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageBesideUnmarkedFlood)->Arg(6)->Iterations(kPageRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string Name(const char* function, int clients) {
    return std::string(function) + "/" + std::to_string(clients) + "/iterations:" + std::to_string(kPageRounds) + "/manual_time";
}

// The driver's own option: --repetitions=N (5 unless given).
int Drive() {
    int repetitions = 5;
    for (const QString& a : QCoreApplication::arguments().mid(1))
        if (a.startsWith(QStringLiteral("--repetitions="))) repetitions = std::max(1, a.mid(14).toInt());
    const std::vector<std::pair<std::string, const char*>> runs = {
        {Name("BM_PageBesideCrossSiteFlood", 0), "no flood"},
        {Name("BM_PageBesideCrossSiteFlood", 6), "6 clients, cross-site"},
        {Name("BM_PageBesideCrossSiteFlood", 32), "32 clients, cross-site"},
        {Name("BM_PageBesideUnmarkedFlood", 6), "6 clients, unmarked (served as a tool's)"},
    };
    std::vector<std::string> names;
    for (const auto& run : runs) names.push_back(run.first);
    benchsupport::FreshProcessDriver driver(names, repetitions);
    if (!driver.Run()) return 1;
    std::printf("\nThe report page beside GET /report/file looped by other clients (a file of %d items), medians of %d "
                "interleaved runs, each in a fresh process:\n",
                kAreas * kItemsPerArea, driver.Repetitions());
    std::printf("%-42s %9s %8s %8s %8s %8s %9s %10s %10s %9s %9s %9s %9s %9s %9s\n", "", "round ms", "page 200", "page bad",
                "of: 503", "of: none", "bad,worst", "main cpu %", "main cpu s", "flood /s", "flood 403", "flood 200",
                "flood 503", "log KB/s", "busy 503");
    for (const auto& [name, label] : runs) {
        const auto counter = [&](const char* key) { return driver.Counter(name, key).value_or(-1); };
        std::printf("%-42s %9.0f %8.0f %8.0f %8.0f %8.0f %9.0f %10.1f %10.2f %9.1f %9.0f %9.0f %9.0f %9.1f %9.0f\n", label,
                    driver.Seconds(name).value_or(0) * 1e3, counter("page_200"), counter("page_failed"),
                    counter("page_503"), counter("page_unanswered"),
                    driver.HighestCounter(name, "page_failed").value_or(-1), counter("main_cpu_pct"),
                    counter("main_cpu_s_per_round"), counter("flood_per_s"), counter("flood_403"), counter("flood_200"),
                    counter("flood_503"), counter("log_kb_per_s"), counter("main_thread_busy"));
    }
    std::printf("(page: %d rounds of 6 requests per run; main cpu: the stand-in main thread's processor time while "
                "the page made its rounds, per cent of the wall time and seconds per round; flood counts: the whole "
                "run, from 1 s before the page's rounds to their end; busy 503: answers of 503 because the main "
                "thread did not take the work in time; bad,worst: the page's failed requests in the worst run)\n",
                kPageRounds);
    driver.PrintLoad();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv);
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    RegisterModelTypes();
    RegisterDocumentsTypes();
    RegisterReportServerTypes();
    if (benchsupport::IsFreshChild(argc, argv)) return benchsupport::RunFreshChild(argc, argv);
    return Drive();
}
