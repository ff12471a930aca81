#pragma once
// The fixture of the screen tests: the main form with the screens a test program
// registers, in a window on the offscreen platform, over the application object on a
// real local database in a fresh documents folder. Around it: the secure store, the
// clipboard and the URL opener in memory, recorded dialogs, a fake clock (the screens'
// timers and the start-up's one-second delay run when the test advances it) and the
// in-process fake server of the synchronisation tests.
//
// A test drives the screens as a user does: taps on controls, typed keys and presses
// on list rows go to the window; Pump runs the main thread's calls until a condition
// holds. A test ends with nothing pending: no dialog left unanswered (unless it says
// so with ExpectPendingDialogs), no timer it armed left armed, no main-thread call
// left queued (calls that worker threads still running queue are theirs). TearDown
// checks this and fails the test that left something behind; then it runs what was
// left while the screens still exist and stops the timers, so nothing reaches the
// next test. tests/support/README.md shows a screen test.
//
// A test program derives its fixture and registers its screens in RegisterScreens
// (the home screen is a placeholder unless it registers another).

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/ScreenRegistry.h"
#include "platform/device/SecureStore.h"
#include "platform/device/UrlOpener.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Host.h"
#include "sync/SyncJob.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/support/FakeServer.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QList>
#include <functional>
#include <memory>
#include <vector>

class TIBF_File;
class TKOSettings;
namespace ui {
class Control;
class TabItem;
}  // namespace ui
namespace listview {
class TKOCustomListView;
}

namespace screentest {

// SetZone (from TimeZoneOverride) sets the process time zone for the test.
class ScreenFixture : public ::testing::Test, protected testsupport::TimeZoneOverride {
protected:
    static void SetUpTestSuite();

    ScreenFixture();
    ~ScreenFixture() override;
    void SetUp() override;
    void TearDown() override;

    // The screens of the test program; the default registers the placeholder home
    // screen only. Called once per test, before the main form is made.
    virtual void RegisterScreens(TScreenRegistry& registry, TKOApplication& application);

    // --- driving the window

    // Shows the window and runs the start-up (one second after showing).
    void Start();
    // Ends this start of the program as the program ends (the screens closed, the
    // window, the form and the application object gone, jobs finished) and makes the
    // next start on the same documents folder and fake server: a new application
    // object, its screens and window. The secure store is whatever the test has
    // installed by then. Start() shows it.
    void Restart();
    // A tap in the middle of the control, through the window.
    void Tap(ui::Control* control);
    // A press and a release at a point of the window (logical points).
    void TapAt(QPointF at);
    // Taps the field, selects all it holds and types the text key by key in its place.
    void TypeInto(ui::Control* control, const QString& text);
    void Key(int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Runs the main thread's calls and events until `done` (false after the time-out).
    bool Pump(const std::function<bool()>& done, int timeoutMs = 30000);
    // Runs the main thread's queued calls until none is left (false when calls keep
    // coming for `timeoutMs`).
    bool Drain(int timeoutMs = 5000);
    // Advances the fake clock in steps of 16 ms until no timer armed since the test
    // began is left (every screen timer that falls due fires); false when timers are
    // still armed after `maxMs` (a repeating one).
    bool Settle(int maxMs = 5000);
    // Advances the fake clock in the list view's own ticks (16 ms) while it has
    // deferred work (the click report after a tap, fades, scrolling); a screen timer
    // falling due meanwhile fires too. False when the list is still busy after `maxMs`.
    bool SettleList(listview::TKOCustomListView* list, int maxMs = 2000);
    // Paints what is pending, then saves the window's picture as <name>.png in the
    // screenshots folder.
    QImage Screenshot(const QString& name);

    // Scrolls the row into view, paints so its objects exist and are placed, and
    // presses and releases in the middle of the row object `objectName` through the
    // window: the tap takes the list view's own path to OnButtonClick. Also for an
    // action button that is not drawn (its instance data not Visible): it answers
    // taps. Fails (with the reason) when the row or the object is missing or the
    // object's middle is not on the list.
    ::testing::AssertionResult clickRowButton(listview::TKOCustomListView* list, int row, const QString& objectName);

    // --- the store

    // A settings row of a user signed in on the fake server whose first
    // synchronisation is done, with the anchor row; the password in the secure store.
    TKOSettings* SignIn();
    // A project file under the anchor with its state row (unless `withState` is false),
    // saved. (StoredFileBuilder makes files with more in them.)
    TIBF_File* AddFile(const QString& company, bool done = false, const QString& configuration = QString(),
                       bool withState = true);
    // The store's file in the documents folder, and what a second reader finds there:
    // its bytes (a test failure when it does not open), its rows as text (DumpStore).
    QString StorePath() const;
    QByteArray StoreBytes() const;
    QStringList StoredRows() const;
    // The project files on the device.
    QList<TIBF_File*> LocalFiles() const;
    // The project file on the device with that ID (braced GUID text), or null.
    TIBF_File* LocalFile(const QString& id) const;

    // --- synchronising with the fake server
    // Runs the stages as the application's synchronisation job with the fake server's
    // user, to its end; true when it completed (else the job's error in `error`). The
    // progress texts the synchronisation screen shows are added to `progress`.
    bool Synchronise(const std::vector<TKVESyncStage>& stages, QString* error = nullptr, QStringList* progress = nullptr);
    // What the welcome screen does once the first synchronisation is done: the store
    // read anew, the class mappings and the program caches rebuilt, the files rehashed.
    void AfterFirstSynchronisation();
    // Signs in, runs the welcome screen's first synchronisation without logos and
    // photos (user, definitions, programs, catalogue, files) and what follows it; true
    // when the job completed (else its error in `error`).
    bool SynchroniseFirstTime(QString* error = nullptr);
    // Loads the catalogue a synchronisation unpacked, as the item list searches it;
    // true when its list is available.
    bool LoadUnpackedCatalogue();

    // --- the screens

    // The screen the presentation controller shows.
    TViewEnum Current() const;
    // The frame of class T on the screen's tab, or null.
    template <class T>
    T* Frame(TViewEnum view) const {
        return dynamic_cast<T*>(FrameOn(view));
    }
    ui::Control* FrameOn(TViewEnum view) const;

    // --- what a test leaves behind

    // The test ends with `count` dialogs waiting for an answer, on purpose.
    void ExpectPendingDialogs(int count) { m_expectedPendingDialogs = count; }
    // What is pending now, one line per kind (dialogs unanswered beyond those
    // expected, timers armed since the test began, main-thread calls queued); empty
    // when nothing is.
    QString PendingWork() const;
    // Fails the test (non-fatally) with PendingWork when something is pending.
    // TearDown calls it; a test may call it earlier.
    void VerifyNothingPending();

    device::MemorySecureStore secrets;
    device::SecureStoreScope storeScope;
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope dialogScope;
    ui::MemoryClipboard clipboard;
    ui::ClipboardServiceScope clipboardScope;
    // Every address a screen opens lands here; nothing reaches the desktop.
    device::FakeUrlOpener urls;
    device::UrlOpenerScope urlScope;
    rtl::FakeClock clock{46000.25};
    rtl::ClockScope clockScope;
    std::unique_ptr<testsupport::TempDocuments> documents;
    std::unique_ptr<testsupport::FakeServer> server;
    std::unique_ptr<TKOApplication> app;
    TScreenRegistry screens;
    std::unique_ptr<TViewMain> form;
    std::unique_ptr<ui::WindowHost> host;

private:
    // Timer ids below this one were armed before the test began.
    rtl::TimerId m_firstTimerId = 0;
    int m_expectedPendingDialogs = 0;
    // The timers armed since the test began and still active.
    std::vector<rtl::TimerId> ArmedTimers() const;
};

}  // namespace screentest
