// The memory a photo reply takes: the photos client fetching a photo from a peer on
// loopback that writes the reply as it goes (so the peer itself holds none of it),
// each run in a fresh process of its own (bench/support/FreshProcesses.h):
// - a photo of 200 MiB (a reply of 294,337,161 bytes), refused as it comes, its
//   length announced (Content-Length) or not (the closed connection ends it): the
//   process's peak resident memory (VmHWM) and its rise over the resident memory just
//   before, and how much of the reply the peer got to send;
// - photos of exactly 64 MiB and of 64 MiB and one byte, in the replies the server
//   writes (Base64 in lines of 76, each line break "\r\n" in JSON): the first arrives,
//   the second is refused; their peak memory beside.
//
//   bench_photo_reply [--repetitions=3]

#include "bench/support/FreshProcesses.h"
#include "sync/PhotosClient.h"
#include "sync/ServerConnection.h"
#include "sync/SyncRegistration.h"
#include "tests/platform/net/support/StreamingPeer.h"

#include <QCoreApplication>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

const QByteArray kReplyStart = R"({"name":"portal://big.jpg","data":")";

// The reply's length: the Base64 of `photoBytes` bytes in lines of 76 characters
// joined by "\r\n" as JSON writes it (4 characters), in the envelope.
qint64 ReplyBytes(qint64 photoBytes) {
    const qint64 base64 = (photoBytes + 2) / 3 * 4;
    return kReplyStart.size() + base64 + (base64 - 1) / 76 * 4 + 2;
}

// The photo reply of `photoBytes` zero bytes, its head first, made 64 KiB at a time.
std::function<QByteArray()> PhotoReply(qint64 photoBytes, bool announced) {
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    head += announced ? "Content-Length: " + QByteArray::number(ReplyBytes(photoBytes)) + "\r\n"
                      : QByteArray("Connection: close\r\n");
    head += "\r\n" + kReplyStart;
    return [piece = head, left = photoBytes, ended = false]() mutable -> QByteArray {
        static const QByteArray fullLine = QByteArray(57, '\0').toBase64();  // 76 characters
        while (piece.size() < 64 * 1024 && left > 0) {
            piece += left >= 57 ? fullLine : QByteArray(int(left), '\0').toBase64();
            left -= 57;
            if (left > 0) piece += "\\r\\n";
        }
        if (left <= 0 && !ended) {
            piece += "\"}";
            ended = true;
        }
        return std::exchange(piece, QByteArray());
    };
}

// Fetches the photo of `photoBytes` bytes; its counters: peak_mb (VmHWM), rss_mb (just
// before), arrived (1 when the client took it), sent_mb (the reply's bytes the peer
// got to send) and reply_mb (the reply's length).
void Fetch(benchmark::State& state, qint64 photoBytes, bool announced) {
    testsupport::StreamingPeer peer(PhotoReply(photoBytes, announced));
    bool arrived = false;
    {
        TKVEToken session(peer.Url().chopped(1));
        TKVEPhotos photos(&session);
        QString error;
        const double before = benchsupport::ProcessStatusMb("VmRSS");
        benchsupport::ResetPeakResidentMemory();
        for (auto _ : state) {
            QByteArray data;
            arrived = photos.GetPhoto(QStringLiteral("portal://big.jpg"), 0, error, data);
            if (arrived && data.size() != photoBytes) state.SkipWithError("the photo arrived changed");
        }
        state.counters["peak_mb"] = benchsupport::ProcessStatusMb("VmHWM");
        state.counters["rss_mb"] = before;
        if (!arrived) std::fprintf(stderr, "    refused: %s\n", qPrintable(error));
    }
    state.counters["arrived"] = arrived ? 1 : 0;
    state.counters["reply_mb"] = double(ReplyBytes(photoBytes)) / kMiB;
    state.counters["sent_mb"] = double(peer.Finish()) / kMiB;
}

void BM_RefusedPhoto200MiB(benchmark::State& state) { Fetch(state, 200 * kMiB, state.range(0) != 0); }
void BM_PhotoAtTheBound(benchmark::State& state) { Fetch(state, 64 * kMiB + state.range(0), true); }

BENCHMARK(BM_RefusedPhoto200MiB)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoAtTheBound)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    RegisterSyncTypes();
    if (benchsupport::IsFreshChild(argc, argv)) return benchsupport::RunFreshChild(argc, argv);
    int repetitions = 3;
    QStringList passOn;
    for (const QString& a : QCoreApplication::arguments().mid(1)) {
        if (a.startsWith(QStringLiteral("--repetitions="))) repetitions = std::max(1, a.mid(14).toInt());
        else if (a.startsWith(QStringLiteral("--benchmark_")) && !a.startsWith(QStringLiteral("--benchmark_filter=")))
            passOn << a;
        else if (!a.startsWith(QStringLiteral("--benchmark_filter="))) {
            std::fprintf(stderr, "usage: bench_photo_reply [--repetitions=N]\n");
            return 2;
        }
    }
    const std::vector<std::string> names = {"BM_RefusedPhoto200MiB/1/iterations:1", "BM_RefusedPhoto200MiB/0/iterations:1",
                                            "BM_PhotoAtTheBound/0/iterations:1", "BM_PhotoAtTheBound/1/iterations:1"};
    benchsupport::FreshProcessDriver driver(names, repetitions, passOn);
    if (!driver.Run()) return 1;
    std::printf("\nMedians of %d fresh processes each; the reply's bound: %lld bytes\n", repetitions,
                static_cast<long long>(TKVEPhotos::MaxReplyBytes(TKVEPhotos::kMaxPhotoBytes)));
    const struct {
        const char* name;
        const char* what;
    } rows[] = {
        {"BM_RefusedPhoto200MiB/1/iterations:1", "photo of 200 MiB, length announced"},
        {"BM_RefusedPhoto200MiB/0/iterations:1", "photo of 200 MiB, length not announced"},
        {"BM_PhotoAtTheBound/0/iterations:1", "photo of exactly 64 MiB"},
        {"BM_PhotoAtTheBound/1/iterations:1", "photo of 64 MiB and one byte"},
    };
    for (const auto& row : rows) {
        const auto peak = driver.Counter(row.name, "peak_mb");
        const auto rss = driver.Counter(row.name, "rss_mb");
        const auto arrived = driver.HighestCounter(row.name, "arrived");
        const auto sent = driver.Counter(row.name, "sent_mb");
        const auto reply = driver.Counter(row.name, "reply_mb");
        if (!peak || !rss || !arrived || !sent || !reply) continue;
        std::printf("%-40s %s: peak resident memory (VmHWM) %.0f MiB, %.0f MiB over the %.0f MiB before; the peer sent "
                    "%.1f of the reply's %.1f MiB\n",
                    row.what, *arrived > 0 ? "arrived" : "refused", *peak, *peak - *rss, *rss, *sent, *reply);
    }
    driver.PrintLoad();
    return 0;
}
