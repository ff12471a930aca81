/*
 * Stops a running synchronisation at the program's end, waiting in a loop that keeps serving the
 * main thread's calls.
 */
#include "program/ProgramEnd.h"

#include "app/MainForm.h"
#include "platform/log/Log.h"
#include "platform/rtl/MainThread.h"
#include "sync/SyncJob.h"

void AbandonTheSynchronisation() {
    if (!TKVESyncThread::HasActiveWorker()) return;
    TKVESyncThread::AbandonRunning();
    LogMessage(ltInfo, QStringLiteral("Waiting for the synchronisation to stop"));
    while (TKVESyncThread::HasActiveWorker()) rtl::MainThread::CheckSynchronize(10);
}

void StoreOnLostDisplay(TViewMain& form) {
    LogMessage(ltInfo, QStringLiteral("The connection to the display is lost: the program ends"));
    // Stored first, because the wait below has no time limit.
    form.FormClose();
    AbandonTheSynchronisation();
}
