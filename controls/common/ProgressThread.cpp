/*
 * Runs a derived class's work on a detached thread that deletes the object at the end, so it must
 * be created with new.
 */
#include "controls/common/ProgressThread.h"

#include "platform/log/Log.h"
#include "platform/rtl/MainThread.h"

#include <exception>
#include <thread>

TProgressThread::TProgressThread(TProgressProc progressProc) : FProgressProc(std::move(progressProc)) {}

TProgressThread::~TProgressThread() = default;

void TProgressThread::Start() {
    // A second run would delete the object twice.
    if (FStarted) return;
    FStarted = true;
    std::thread([this] { Run(); }).detach();
}

void TProgressThread::Run() {
    try {
        Execute();
    } catch (const std::exception& e) {
        LogFormat(ltExcept, "Progress thread failed: %s", {QString::fromUtf8(e.what())});
    }
    delete this;
}

void TProgressThread::ProgressStep(int value) {
    // Stored before the call, so the progress method already sees it in ProgressValue.
    FProgressValue.store(value);
    if (!FProgressProc) return;
    rtl::MainThread::Synchronize([this, value] { FProgressProc(value); });
}
