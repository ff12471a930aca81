// Entry of the test programs that show controls: what the shared test main sets up
// (main thread, pinned format settings, a private documents folder), on a widget
// application instead of a core one, on the offscreen platform unless another is asked
// for.

#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window host is a widget, so the application is a widget application.
    QApplication app(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    QTemporaryDir documents;
    rtl::SetDocumentsPath(documents.path());
    return RUN_ALL_TESTS();
}
