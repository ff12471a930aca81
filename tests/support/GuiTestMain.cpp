// Entry of the test programs that show controls: what the shared test main sets up
// (main thread, pinned format settings, a private documents folder), on a widget
// application instead of a core one, on the offscreen platform unless another is asked
// for: KELVANE_TEST_DISPLAY=xvfb runs it on the X display a user has (xcb), on an Xvfb
// of its own (XvfbDisplay.h).

#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/RunStatus.h"
#include "tests/support/XvfbDisplay.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<testsupport::XvfbDisplay> display;
    if (const std::optional<int> status = testsupport::StartTestDisplay(display)) return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window host is a widget, so the application is a widget application.
    QApplication app(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    QTemporaryDir documents;
    rtl::SetDocumentsPath(documents.path());
    const int failed = RUN_ALL_TESTS();
    testsupport::KeepGlDriversLoaded();
    return testsupport::RunStatus(failed);
}
