// Test entry: a Qt core application on the main thread, the pinned format
// settings and a private documents folder, so no test touches the user's data.

#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "tests/support/RunStatus.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    QTemporaryDir documents;
    rtl::SetDocumentsPath(documents.path());
    return testsupport::RunStatus(RUN_ALL_TESTS());
}
