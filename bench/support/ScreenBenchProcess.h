#pragma once
// What a benchmark of screens sets up first in main: the offscreen platform unless
// the environment names another, the GUI application, the main thread, pinned number
// formats, and a secure store held in memory for the process.

#include "platform/device/SecureStore.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"

#include <QGuiApplication>

namespace benchsupport {

class ScreenBenchProcess {
public:
    ScreenBenchProcess(int& argc, char** argv) : app(argc, argv) {
        rtl::MainThread::Initialize();
        rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    }

private:
    // Before the application, which reads it.
    struct OffscreenPlatform {
        OffscreenPlatform() {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    };
    OffscreenPlatform platform;
    QGuiApplication app;
    device::MemorySecureStore secrets;
    device::SecureStoreScope secretScope{&secrets};
};

}  // namespace benchsupport
