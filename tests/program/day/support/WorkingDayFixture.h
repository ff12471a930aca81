#pragma once
// A working day through the program's window: the screens the program registers
// (ProgramScreens) on the main form, the report server on its own port with the
// program's web views (QtWebEngine) adding its secret, the fake server with the fuller
// fixture of a working day, the take-photo service, location and camera as fakes, over
// the shared screen fixture (a real store in a fresh documents folder, recorded
// dialogs, a fake clock, the secure store in memory). A second start makes the
// application, the form and the window anew on the same documents folder.
//
// The user's hands: taps on controls and on list rows, typed text, the screens' timers
// advanced, waits on conditions (never on time alone).

#include "platform/device/Camera.h"
#include "platform/device/Location.h"
#include "platform/device/TakePhoto.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/ui/WebBrowser.h"
#include "platform/webview/WebEngineView.h"
#include "screens/proposal/ReportServerLink.h"
#include "tests/support/ScreenFixture.h"
#include "tools/fakeserver/DayFixture.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace ui {
class Control;
}

namespace daytest {

class WorkingDayFixture : public screentest::ScreenFixture {
protected:
    // Every package the program carries, the report server's included, as the program
    // warms them up.
    static void SetUpTestSuite();

    WorkingDayFixture();
    ~WorkingDayFixture() override;
    void SetUp() override;
    void TearDown() override;
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;

    // ---- the user's hands

    // The first visible control under `root` (the whole form without one) whose text
    // is `text` (a button's, a label's), or null.
    ui::Control* FindText(const QString& text, ui::Control* root = nullptr) const;
    // Taps the control with that text; fails the test when none shows or something
    // else is on top of its middle.
    ::testing::AssertionResult TapText(const QString& text, ui::Control* root = nullptr);
    // A tap on the control, failing when it is hidden, disabled or covered.
    ::testing::AssertionResult TapOn(ui::Control* control);
    // Taps the field (failing as TapOn does), selects what it holds and types the text
    // in its place key by key; `enter` ends it with Return.
    ::testing::AssertionResult Type(ui::Control* field, const QString& text, bool enter = false);
    // The topmost shown control of class T under `root` (the whole form without one)
    // that `match` accepts, or null.
    template <class T>
    T* Find(const std::function<bool(T*)>& match = {}, ui::Control* root = nullptr) const {
        T* found = nullptr;
        Walk(root ? root : FormRoot(), [&](ui::Control* c) {
            auto* t = dynamic_cast<T*>(c);
            if (t && (!match || match(t))) found = t;
            return found != nullptr;
        });
        return found;
    }
    // The nearest ancestor of class T of the control, or null.
    template <class T>
    static T* Ancestor(ui::Control* control) {
        for (ui::Control* c = control ? control->Parent() : nullptr; c; c = c->Parent())
            if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    // Every shown text under `root`, topmost first, one per line (for messages).
    QString ShownTexts(ui::Control* root = nullptr) const;
    // Advances the screens' timers until the screen is in front (the deferred
    // switches), running the main thread's calls meanwhile.
    bool WaitForScreen(TViewEnum view, int timeoutMs = 30000);
    // Advances the clock in small steps while running the main thread's calls until
    // `done` holds (screens whose work follows timers and queued calls).
    bool Advance(const std::function<bool()>& done, int timeoutMs = 60000);
    // Saves the window's picture, with the web views' pictures drawn in their places.
    QImage Shot(const QString& name);

    // ---- starts

    // Closes the window as the program ends and makes the application, the form and
    // the window anew on the same documents folder, then starts.
    void SecondStart();

    fakeserver::DayFixture& Day() { return *day; }
    // How long SetUp waits for the report server's port to be free.
    static constexpr int kReportPortWaitMs = 120000;
    // Nothing listens on the report server's port of this machine's loopback interface.
    static bool ReportPortIsFree();
    // Waits until it is (at most kReportPortWaitMs); false when it is still taken.
    static bool WaitForReportPort();
    ui::Control* FormRoot() const;
    // Visits the shown controls under `root`, the topmost first (children from the
    // last to the first, each before its parent), until `visit` returns true.
    static bool Walk(ui::Control* root, const std::function<bool(ui::Control*)>& visit);

    std::unique_ptr<fakeserver::DayFixture> day;
    std::unique_ptr<TReportServerLink> reportServers;
    webview::WebEngineViewFactory webViews;
    ui::WebViewFactoryScope webViewScope{&webViews};
    device::FakeTakePhoto takePhoto;
    device::TakePhotoServiceScope takePhotoScope{&takePhoto};
    device::FakeLocationService location;
    device::LocationServiceScope locationScope{&location};
    device::FakeCamera camera;
    device::CameraScope cameraScope{&camera};
    ui::FakeApplicationEvents applicationEvents;
    ui::ApplicationEventServiceScope applicationEventScope{&applicationEvents};
};

}  // namespace daytest
