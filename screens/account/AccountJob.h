#pragma once
// The synchronisation job of the account screens: made for the saved account, its
// stage, progress and end events handed to the screen controller's handlers.

#include "model/Settings.h"
#include "sync/SyncJob.h"

namespace accountscreens {

// A new job for the settings' service URL, user name and password; the caller sets
// what a cancel does, the stages, and starts it.
template <class Controller>
TKVESyncThread* NewAccountJob(const TKOSettings& settings, IConnectionServices* services, Controller* controller,
                              void (Controller::*stageStart)(TKVESyncStage),
                              void (Controller::*stageProgress)(TKVESyncStage, const QString&),
                              void (Controller::*stageEnd)(TKVESyncStage, bool),
                              void (Controller::*done)(TKVESyncThread*)) {
    auto* job = new TKVESyncThread(settings.PortalURL(), settings.Username(), settings.Password(), services);
    job->OnStageStart = [controller, stageStart](rtl::TObject*, TKVESyncStage, TKVESyncStage current, bool) {
        (controller->*stageStart)(current);
    };
    job->OnStageEnd = [controller, stageEnd](rtl::TObject*, TKVESyncStage, TKVESyncStage current, bool ok) {
        (controller->*stageEnd)(current, ok);
    };
    job->OnStageProgress = [controller, stageProgress](rtl::TObject*, TKVESyncStage current, const QString& message,
                                                       bool) { (controller->*stageProgress)(current, message); };
    job->OnDone = [controller, done](rtl::TObject* sender) { (controller->*done)(static_cast<TKVESyncThread*>(sender)); };
    return job;
}

}  // namespace accountscreens
