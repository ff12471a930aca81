// Entry of the web view test: what QtWebEngine needs before the application object
// (shared GL contexts, no sandbox as root), a widget application on the offscreen
// platform, the main thread and a private documents folder.

#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/webview/WebEngineView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    webview::PrepareWebEngine();
    QApplication app(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    QTemporaryDir documents;
    rtl::SetDocumentsPath(documents.path());
    return RUN_ALL_TESTS();
}
