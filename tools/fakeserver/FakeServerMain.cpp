// A fake of the program operator's server for trying the application by hand: the
// synchronisation tests' in-process fake server (a user, two programs, a catalogue,
// two assigned files, value lists and class mappings) on a loopback port, until
// interrupted. It prints the address, user name and password to type on the welcome
// screen.
//
// Usage: kelvane_fake_server   (listens on a free loopback port)

#include "tests/sync/support/FakeServer.h"

#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (QCoreApplication::arguments().size() > 1) {
        std::fprintf(stderr, "usage: kelvane_fake_server\n");
        return 2;
    }
    // The signals that end the server are waited for, not delivered.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::unique_ptr<testsupport::FakeServer> server;
    try {
        server = std::make_unique<testsupport::FakeServer>();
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
