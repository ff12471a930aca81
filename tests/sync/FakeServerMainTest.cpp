// The fake server program (scripts/fake-server) as a user starts it: on its fixed
// port when that is free, so the Service URL stays the same from one start to the
// next; on a free port, saying so, when it is taken; on the port --port names, or
// not at all when that one is taken; refusing a port that is no number.

#include "tests/sync/support/FakeServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::FakeServer;

constexpr int kFixedPort = 18088;

// A started fake server program; stopped (SIGTERM) when it goes.
struct Started {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString out;
    int port = -1;

    explicit Started(const QStringList& arguments) {
        process->start(QStringLiteral(KELVANE_FAKE_SERVER_PROGRAM), arguments);
        // Until it is listening, or has ended.
        for (int waited = 0; waited < 30000 && !out.contains(QStringLiteral("Press Ctrl+C")); waited += 50) {
            if (process->state() == QProcess::NotRunning) break;
            process->waitForReadyRead(50);
            out += QString::fromUtf8(process->readAllStandardOutput());
        }
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Service URL: http://127\\.0\\.0\\.1:(\\d+)$"), QRegularExpression::MultilineOption)
                .match(out);
        if (m.hasMatch()) port = m.captured(1).toInt();
    }
    ~Started() {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(10000);
        }
    }
    // Stops it as Ctrl+C does; its exit code.
    int Stop() {
        process->terminate();
        EXPECT_TRUE(process->waitForFinished(10000));
        out += QString::fromUtf8(process->readAllStandardOutput());
        return process->exitCode();
    }
    // Waits for it to end by itself; its exit code.
    int Ended() {
        if (process->state() != QProcess::NotRunning) {
            EXPECT_TRUE(process->waitForFinished(10000));
        }
        out += QString::fromUtf8(process->readAllStandardOutput());
        return process->exitCode();
    }
    QString Err() { return QString::fromUtf8(process->readAllStandardError()); }
};

// A port that was free a moment ago.
int FreePort() { return FakeServer().Port(); }

const QString kFallbackNote = QStringLiteral("Port 18088 is in use; listening on a free port instead.");

TEST(FakeServerMain, ListensOnTheFixedPortOrSaysItTookAnother) {
    {
        // Free unless another program holds it: then the note says so.
        Started first({});
        ASSERT_GT(first.port, 0) << first.out.toStdString();
        EXPECT_EQ(first.port == kFixedPort, !first.out.contains(kFallbackNote)) << first.out.toStdString();
        EXPECT_EQ(first.Stop(), 0);
        EXPECT_TRUE(first.out.contains(QStringLiteral("Stopped after 0 requests."))) << first.out.toStdString();
    }
    // Taken: held here, or by someone else.
    std::unique_ptr<FakeServer> holder;
    try {
        holder = std::make_unique<FakeServer>(nullptr, kFixedPort);
    } catch (const std::exception&) {
    }
    Started second({});
    ASSERT_GT(second.port, 0) << second.out.toStdString();
    EXPECT_NE(second.port, kFixedPort);
    EXPECT_TRUE(second.out.startsWith(kFallbackNote)) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains(QStringLiteral("Username: auditor\nPassword: secret\n"))) << second.out.toStdString();
}

TEST(FakeServerMain, PortOptionNamesThePortAndAStartOnATakenOneEnds) {
    const int port = FreePort();
    Started first({QStringLiteral("--port"), QString::number(port)});
    ASSERT_EQ(first.port, port) << first.out.toStdString();
    EXPECT_FALSE(first.out.contains(kFallbackNote));

    // A restart on the same port while the first still runs ends with the reason.
    Started second({QStringLiteral("--port=") + QString::number(port)});
    EXPECT_EQ(second.Ended(), 1);
    EXPECT_EQ(second.port, -1);
    EXPECT_EQ(second.Err(), QStringLiteral("The fake server could not start: Cannot listen on 127.0.0.1:%1\n").arg(port));

    // Once the first has stopped, the same address serves again.
    EXPECT_EQ(first.Stop(), 0);
    Started third({QStringLiteral("--port"), QString::number(port)});
    EXPECT_EQ(third.port, port) << third.out.toStdString();
}

TEST(FakeServerMain, RefusesAPortThatIsNoPortNumber) {
    for (const char* value : {"abc", "-1", "65536", ""}) {
        Started run({QStringLiteral("--port"), QString::fromLatin1(value)});
        EXPECT_EQ(run.Ended(), 2) << value;
        EXPECT_TRUE(run.Err().startsWith(QStringLiteral("usage: kelvane_fake_server [--port N]"))) << value;
    }
    Started stray({QStringLiteral("8080")});
    EXPECT_EQ(stray.Ended(), 2);
}

}  // namespace
