// A fake of the program operator's server for trying the application by hand: the
// synchronisation tests' in-process fake server (a user, two programs, a catalogue,
// two assigned files, value lists and class mappings) on a loopback port, until
// interrupted. It prints the address, user name and password to type on the welcome
// screen.
//
// Usage: kelvane_fake_server [--port N]
//   Without --port it listens on port 18088, so that the address stays the same from
//   one start to the next, or on a free port when 18088 is taken (and says so).
//   --port N listens on port N (0: a free port) and ends with an error when N is taken.

#include "tests/sync/support/FakeServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr int kDefaultPort = 18088;

void PrintUsage() { std::fprintf(stderr, "usage: kelvane_fake_server [--port N]   (N from 0 to 65535; 0: a free port)\n"); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The loopback port to listen on."),
                                        QStringLiteral("N"));
    parser.addOption(portOption);
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        PrintUsage();
        return 2;
    }
    int port = kDefaultPort;
    const bool portGiven = parser.isSet(portOption);
    if (portGiven) {
        bool ok = false;
        port = parser.value(portOption).trimmed().toInt(&ok);
        if (!ok || port < 0 || port > 65535) {
            PrintUsage();
            return 2;
        }
    }
    // The signals that end the server are waited for, not delivered.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::unique_ptr<testsupport::FakeServer> server;
    try {
        try {
            server = std::make_unique<testsupport::FakeServer>(nullptr, port);
        } catch (const std::exception&) {
            if (portGiven) throw;
            std::printf("Port %d is in use; listening on a free port instead.\n", kDefaultPort);
            server = std::make_unique<testsupport::FakeServer>(nullptr, 0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The fake server could not start: %s\n", e.what());
        return 1;
    }
    std::printf("Fake server listening at %s\n", qPrintable(server->Address()));
    std::printf("Service URL: %s\nUsername: %s\nPassword: %s\n", qPrintable(server->Address()),
                testsupport::FakeServer::UserName, testsupport::FakeServer::Password);
    std::printf("Press Ctrl+C to stop.\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    std::printf("Stopped after %d requests.\n", server->Count());
    return 0;
}
