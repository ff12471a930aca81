// A process that synchronises a documents folder with a server ("Sync All"), for the
// test that kills it in the middle of a download. Arguments: the documents folder,
// the server address.

#include "platform/log/WorkerThread.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "sync/SyncJob.h"
#include "sync/SyncRegistration.h"
#include "tests/sync/support/SyncTestApplication.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 2;
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    rtl::SetDocumentsPath(QString::fromLocal8Bit(argv[1]));
    RegisterSyncTypes();
    testsupport::SyncTestApplication app;
    auto* job = new TKVESyncThread(QString::fromLocal8Bit(argv[2]), QStringLiteral("auditor"), QStringLiteral("secret"), &app);
    bool finished = false;
    job->OnDone = [&finished](rtl::TObject* sender) {
        finished = true;
        delete static_cast<TKVESyncThread*>(sender);
    };
    job->OnCancelled = [&finished](rtl::TObject*) { finished = true; };
    job->SetStages({kvessConnect, kvessGetUser, kvessPostPhotos, kvessPostFiles, kvessPostUploadActivities,
                    kvessGetDefinitions, kvessGetPrograms, kvessGetFiles, kvessPostDownloadActivities,
                    kvessUpdateAreaItems, kvessGetLogos, kvessUpdateUser, kvessDisConnect});
    job->Execute();
    while (!finished || TWorkerThread::RunningCount() > 0) rtl::MainThread::CheckSynchronize(10);
    return 0;
}
