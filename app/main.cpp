// Application entry: the start-up steps that exist so far. It sets the documents
// folder, opens the log file of this start and reports which parts of the
// application are not built yet.

#include "model/KelvaneMobileTypes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KelvaneOne"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Field application for energy-efficiency programs"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption documents(QStringLiteral("documents"), QStringLiteral("Documents folder."), QStringLiteral("DIR"));
    parser.addOption(documents);
    parser.process(app);
    if (parser.isSet(documents)) rtl::SetDocumentsPath(parser.value(documents));

    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());

    const QString logFile = logging::InitializeLogging(rtl::DocumentsPath());
    LogMessage(ltInfo, QStringLiteral("Start ") + GetBuildText() + QStringLiteral(", documents folder ") + rtl::DocumentsPath());

    std::printf("KelvaneOne %s\n", qPrintable(GetBuildText()));
    std::printf("Documents folder: %s\n", qPrintable(rtl::DocumentsPath()));
    std::printf("Log file: %s\n", qPrintable(logFile));
    std::printf("Not built yet: local database, synchronisation, screens. Nothing further to run.\n");
    LogMessage(ltInfo, QStringLiteral("Application shell not built yet; exiting"));
    logging::FinalizeLogging();
    return 0;
}
