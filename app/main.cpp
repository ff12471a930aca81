// Application entry: the start-up steps that exist so far. It sets the documents
// folder, opens the log file of this start, registers the model's classes, opens
// (builds, validates, updates, checks) the local database, rebuilds the value-list
// and class-mapping tables from the stored library, and reports what the store
// holds and which parts of the application are not built yet.
//
// Exit status: 0 after a start, also when the store check found rows that refer to
// missing rows (reported in one line); 1 when the store cannot be read or opened,
// when it cannot take changes (a read-only file, a table that refuses rows), and for
// an empty --documents folder name.

#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "platform/log/Log.h"
#include "platform/log/Version.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "serialization/SerializationRegistration.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

namespace {

// Registers every reflected class: the model's and the JSON documents'.
void RegisterClasses() {
    QElapsedTimer timer;
    timer.start();
    RegisterSerializationTypes();  // registers the model's classes first
    LogFormat(ltInfo, QStringLiteral("Classes registered in %d ms"), {static_cast<int>(timer.elapsed())});
}

int64_t CountRows(TKelvaneObjectManager& manager, const QString& className) {
    const auto* cls = dynamic_cast<const meta::ClassInfo*>(meta::FindTypeBySimpleName(className));
    return cls ? manager.CreateCriteria(cls).RowCount() : 0;
}

// The one line that tells the user what the store check found.
QString StoreCheckLine(const TStoreCheck& check, const QString& logFile) {
    QString line = check.Writable ? QStringLiteral("The local database needs attention: ")
                                  : QStringLiteral("The local database cannot take changes: ");
    line += check.Problems.first();
    if (check.Problems.size() > 1) line += QStringLiteral(" (and %1 more)").arg(check.Problems.size() - 1);
    return line + QStringLiteral(". Nothing was deleted or rebuilt; see the log %1").arg(logFile);
}

}  // namespace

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
    if (parser.isSet(documents)) {
        // An empty folder name would silently mean the default folder.
        if (parser.value(documents).trimmed().isEmpty()) {
            std::fprintf(stderr, "The --documents option needs a folder; an empty name is refused.\n");
            return 1;
        }
        rtl::SetDocumentsPath(parser.value(documents));
    }

    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());

    QString logFile;
    try {
        logFile = logging::InitializeLogging(rtl::DocumentsPath());
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "Cannot start: %s\n", qPrintable(e.Message()));
        return 1;
    }
    LogMessage(ltInfo, QStringLiteral("Start ") + GetBuildText() + QStringLiteral(", documents folder ") + rtl::DocumentsPath());
    std::printf("KelvaneOne %s\n", qPrintable(GetBuildText()));
    std::printf("Documents folder: %s\n", qPrintable(rtl::DocumentsPath()));
    std::printf("Log file: %s\n", qPrintable(logFile));

    int rc = 0;
    try {
        RegisterClasses();
        auto database = std::make_unique<TLocalDatabase>();
        const TStoreCheck& check = database->StoreCheck();
        if (!check.IsSound()) {
            std::fprintf(stderr, "%s\n", qPrintable(StoreCheckLine(check, logFile)));
            // Nothing can be saved: the start ends with an error once the store is reported.
            if (!check.Writable) rc = 1;
        }
        TKelvaneObjectManager& manager = *database->ObjectManager();
        ValueListClassMappings().Initialize(manager);
        AreaItemClassMappings().Initialize(manager);
        std::printf("Local database: %s/TAVO/KelvaneOne.sdb\n", qPrintable(rtl::DocumentsPath()));
        std::printf("Stored: %lld programs, %lld project files, %lld areas, %lld area items\n",
                    static_cast<long long>(CountRows(manager, QStringLiteral("TIBF_Program"))),
                    static_cast<long long>(CountRows(manager, QStringLiteral("TIBF_File"))),
                    static_cast<long long>(CountRows(manager, QStringLiteral("TIBF_Area"))),
                    static_cast<long long>(CountRows(manager, QStringLiteral("TIBF_AreaItem"))));
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Start-up failed: ") + QString::fromUtf8(e.what()));
        std::fprintf(stderr, "Start-up failed: %s\n", e.what());
        rc = 1;
    }

    std::printf("Not built yet: application shell and screens, synchronisation with the server, expression and\n"
                "script engine runs, measures engine, report server and PDF documents. Nothing further to run.\n");
    LogMessage(ltInfo, QStringLiteral("Application shell not built yet; exiting"));
    logging::FinalizeLogging();
    return rc;
}
