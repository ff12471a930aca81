// A fake of the program operator's server for trying the application by hand: the
// synchronisation tests' in-process fake server with the fuller fixture of a working
// day (DayFixture: a user, two programs, a catalogue, the class mappings and value
// lists, and a site assessment, an installation file and an inspection file) on a
// loopback port, until interrupted. It prints the address, user name and password to
// type on the welcome screen, and the folder where it keeps what the device uploads.
//
// Usage: kelvane_fake_server [--port N] [--received DIR]
//   Without --port it listens on port 18088, so that the address stays the same from
//   one start to the next, or on a free port when 18088 is taken (and says so).
//   --port N listens on port N (0: a free port) and ends with an error when N is taken.
//   --received DIR keeps the uploaded files, photos, activities and e-mails in DIR
//   (a new folder under the system's temporary folder without it).

#include "tests/sync/support/FakeServer.h"
#include "tools/fakeserver/DayFixture.h"
#include "tools/fakeserver/FixtureCompiler.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr int kDefaultPort = 18088;

void PrintUsage() {
    std::fprintf(stderr, "usage: kelvane_fake_server [--port N] [--received DIR]   (N from 0 to 65535; 0: a free port)\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The loopback port to listen on."),
                                        QStringLiteral("N"));
    parser.addOption(portOption);
    const QCommandLineOption receivedOption(QStringLiteral("received"),
                                            QStringLiteral("The folder that keeps what the device uploads."), QStringLiteral("DIR"));
    parser.addOption(receivedOption);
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
    QString received = parser.value(receivedOption);
    if (parser.isSet(receivedOption) && received.trimmed().isEmpty()) {
        PrintUsage();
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
    if (received.isEmpty()) {
        QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("kelvane-fake-server-XXXXXX")));
        folder.setAutoRemove(false);
        received = folder.path();
    }
    if (received.isEmpty() || !QDir().mkpath(received)) {
        std::fprintf(stderr, "The folder for the uploads cannot be made: %s\n", qPrintable(received));
        return 1;
    }
    std::unique_ptr<fakeserver::DayFixture> day;
    try {
        fakeserver::DayFixture::Options options;
        options.receivedFolder = QDir(received).absolutePath();
        day = std::make_unique<fakeserver::DayFixture>(*server, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The fake server's fixture could not be read: %s\n", e.what());
        return 1;
    }
    for (const QString& script : day->MissingScripts())
        std::printf("Note: %s is not installed (scripts/setup installs it): the report pages cannot sign and file without it.\n",
                    qPrintable(script));
    std::printf("Fake server listening at %s\n", qPrintable(server->Address()));
    std::printf("Service URL: %s\nUsername: %s\nPassword: %s\n", qPrintable(server->Address()),
                testsupport::FakeServer::UserName, testsupport::FakeServer::Password);
    std::printf("Files: Harbor Street Bakery (site assessment), Northside Dental (installation), "
                "Lakeview Public Library (inspection)\n");
    std::printf("Uploads are kept in %s\n", qPrintable(QDir(received).absolutePath()));
    std::printf("Press Ctrl+C to stop.\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    std::printf("Stopped after %d requests.\n", server->Count());
    return 0;
}
