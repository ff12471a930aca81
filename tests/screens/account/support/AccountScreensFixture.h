#pragma once
// The account screens on the main form in a window on the offscreen platform: the
// application object over a real local database in a fresh documents folder, the
// secure store and the clipboard in memory, recorded dialogs, a fake clock (the
// screens' timers and the start-up's one-second delay run when the test advances it)
// and the in-process fake server. A test drives the screens as a user does: taps on
// controls and typed keys go to the window, the synchronisation jobs run on their
// worker threads against the fake server, and Pump runs the main thread's calls
// until a condition holds.

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/ScreenRegistry.h"
#include "platform/device/SecureStore.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Host.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/support/FakeServer.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

class TIBF_File;
class TKOSettings;
class TWelcome;
class TAccount;
class TSynchronize;
class TCaseComplete;
namespace ui {
class Control;
}

namespace accounttest {

class AccountScreensFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();

    AccountScreensFixture();
    ~AccountScreensFixture() override;
    void SetUp() override;
    void TearDown() override;

    // Shows the window and runs the start-up (one second after showing).
    void Start();
    // A tap in the middle of the control, through the window.
    void Tap(ui::Control* control);
    // Taps the field, selects all it holds and types the text key by key in its place.
    void TypeInto(ui::Control* control, const QString& text);
    void Key(int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Runs the main thread's calls and events until `done` (false after the time-out).
    bool Pump(const std::function<bool()>& done, int timeoutMs = 30000);
    // Saves the window's picture as <name>.png in the screenshots folder.
    QImage Screenshot(const QString& name);

    // A settings row of a user signed in on the fake server whose first
    // synchronisation is done, with the anchor row; the password in the secure store.
    TKOSettings* SignIn();
    // A project file under the anchor with its state row (unless `withState` is false),
    // saved.
    TIBF_File* AddFile(const QString& company, bool done = false, const QString& configuration = QString(),
                       bool withState = true);
    // The project files on the device.
    QList<TIBF_File*> LocalFiles() const;

    TWelcome* WelcomeFrame() const;
    TAccount* AccountFrame() const;
    TSynchronize* SynchronizeFrame() const;
    TCaseComplete* CaseCompleteFrame() const;
    TViewEnum Current() const;

    device::MemorySecureStore secrets;
    device::SecureStoreScope storeScope;
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope dialogScope;
    ui::MemoryClipboard clipboard;
    ui::ClipboardServiceScope clipboardScope;
    rtl::FakeClock clock{46000.25};
    rtl::ClockScope clockScope;
    std::unique_ptr<testsupport::TempDocuments> documents;
    std::unique_ptr<testsupport::FakeServer> server;
    std::unique_ptr<TKOApplication> app;
    TScreenRegistry screens;
    std::unique_ptr<TViewMain> form;
    std::unique_ptr<ui::WindowHost> host;
};

}  // namespace accounttest
