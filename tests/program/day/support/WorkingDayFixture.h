#pragma once
// A working day through the program's window: the screens the program registers
// (ProgramScreens) on the main form, the report server on its own port with the
// program's web views (QtWebEngine) adding its secret, the fake server with the fuller
// fixture of a working day, the take-photo service, location and camera as fakes, over
// the shared screen fixture (a real store in a fresh documents folder, recorded
// dialogs, a fake clock, a keyring in memory). A second start makes the
// application, the form and the window anew on the same documents folder.
//
// The user's hands: taps on controls and on list rows, typed text, the screens' timers
// advanced, waits on conditions (never on time alone). The helpers that fail with an
// assertion are called through ASSERT_NO_FATAL_FAILURE.

#include "app/ViewEnum.h"
#include "platform/device/Camera.h"
#include "platform/device/Location.h"
#include "platform/device/SecureStore.h"
#include "platform/device/TakePhoto.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/ui/WebBrowser.h"
#include "platform/webview/WebEngineView.h"
#include "screens/proposal/ReportServerLink.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScreenFixture.h"
#include "tools/fakeserver/DayFixture.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TCaseData;
class TDefaultViewController;
class TKelvaneButton;
class TListViewDisplay;
class TNavigationHeader;
class TProposalViewNew;
class TSubControllerPDF;
class TSynchronize;
namespace listview {
class TKOListView;
}
namespace ui {
class ComboBox;
class Control;
class Grid;
}  // namespace ui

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

    // The first shown control under `root` (the whole form without one), the topmost
    // first, whose text is `text` (a button's, a label's), or null.
    ui::Control* FindText(const QString& text, ui::Control* root = nullptr) const;
    // Taps the control with that text; fails when none shows or something else is on
    // top of its middle.
    ::testing::AssertionResult TapText(const QString& text, ui::Control* root = nullptr);
    // A tap on the control, failing when it is hidden, disabled or covered.
    ::testing::AssertionResult TapOn(ui::Control* control);
    // Taps the field (failing as TapOn does), selects what it holds and types the text
    // in its place key by key; `enter` ends it with Return.
    ::testing::AssertionResult Type(ui::Control* field, const QString& text, bool enter = false);
    // Picks the entry with that text in a drop-down list, through the window.
    ::testing::AssertionResult Pick(ui::ComboBox* box, const QString& text);
    // A tap in the middle of a grid's cell, through the window.
    void TapCell(ui::Grid* grid, int col, int row);
    // ---- the user's hands and eyes on the display (through the window, as the window
    // system delivers input: the widget under a point gets it, a web view's where one
    // shows there)

    // A tap on the control through the window; fails as TapOn does, and when something
    // else than the window's own drawing (a web view) lies over its middle.
    ::testing::AssertionResult TapOnScreen(ui::Control* control);
    // What the script gives in the browser's page (waited for; invalid after 30 s).
    QVariant Evaluate(ui::WebBrowser& browser, const QString& script);
    // Where the first element that `selector` names lies in the window (points), as the
    // page lays it out; empty when there is none. Read from the page's layout, no
    // function of the page called.
    QRectF PagePlace(ui::WebBrowser& browser, const QString& selector);
    // Turns the mouse wheel over the page until the element lies whole inside the
    // browser's place (as far as the page scrolls); fails when it never does.
    ::testing::AssertionResult BringIntoSight(ui::WebBrowser& browser, const QString& selector);
    // A stroke of the mouse through the window: pressed at the first point, moved over
    // the others, released at the last (window points). Fails unless the web view's
    // widget lies under every point and took every event.
    ::testing::AssertionResult StrokeOnPage(const QList<QPointF>& points);
    // A tap through the window in the middle of the page's element; fails as
    // StrokeOnPage does, or when the page has no such element.
    ::testing::AssertionResult TapOnPage(ui::WebBrowser& browser, const QString& selector);
    // Signs on the report page's canvas with a stroke of the mouse, then taps its
    // button "File the signed report", both through the window.
    ::testing::AssertionResult SignAndFileTheReport(ui::WebBrowser& report);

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
    // The texts of a list's rows, and the row that shows `text` (the last one when
    // `last`; -1 when none).
    static QStringList RowTexts(listview::TKOListView* list);
    static int RowOf(listview::TKOListView* list, const QString& text, bool last = false);
    // The generated editor of a property on a screen or pop-up, or null.
    static ui::Control* EditorOf(TDefaultViewController& editors, const QString& property);

    // Advances the screens' timers until the screen is in front (the deferred
    // switches), running the main thread's calls meanwhile.
    bool WaitForScreen(TViewEnum view, int timeoutMs = 30000);
    // Advances the clock in small steps while running the main thread's calls until
    // `done` holds (screens whose work follows timers and queued calls).
    bool Advance(const std::function<bool()>& done, int timeoutMs = 60000);
    // Saves the window's picture, with the web views' pictures drawn in their places.
    QImage Shot(const QString& name);
    // Why the report page cannot be read here, or empty: the page addresses the port of
    // the templates, and another program (a test of another checkout) took it before
    // the program's report server started.
    QString ReportPortTaken() const;

    // ---- the screens' walks

    // The welcome screen: the fake server's address, user name and password typed,
    // "Finalize Account Setup", the first synchronisation, then the project list.
    void SignInOnTheWelcomeScreen();
    // The synchronisation screen from the project list's sidebar; `button` runs a job,
    // waited for; "Close" goes back to the list.
    void SynchroniseFromTheList(TKelvaneButton* TSynchronize::*button);
    // Opens the file of the project list's row that shows `company`; its overview.
    void OpenFile(const QString& company);
    // The back button of a screen's navigation header, then the screen before.
    void Back(TNavigationHeader* header, TViewEnum to);
    // The note dialog over the form: the text typed, then Done.
    void WriteNote(const QString& text);
    // A photo taken with the overview's photo pop-up (the take-photo fake's picture),
    // kept with Done; `shot` names the pop-up's picture (none when empty).
    void TakeAPhotoOnTheOverview(const QString& shot = QString());
    // From the overview, the drawings with a marker placed that names the area `area`
    // (made when the screen is left); `shot` names the drawing's picture.
    void MarkAnAreaOnTheDrawing(const QString& area, const QString& shot = QString());
    // From the overview, the proposal workspace in front, its timers run out.
    void OpenTheProposals();
    // From the overview, the proposal workspace with the margin typed and applied (its
    // question answered Yes).
    void ApplyAMargin(const QString& margin);
    // The middle of the workspace's Cost Saving Analysis tab header, in window points.
    static QPointF ReportTabHeader(TProposalViewNew& proposal);
    // The Cost Saving Analysis tab tapped through the window; it is the active tab.
    void OpenTheReportTab(TProposalViewNew& proposal);
    // The overview's item list, on its add-items tab with the area of that name picked.
    void OpenAreaOnTheItemList(const QString& area);
    // What the report page's status line says ("filed" once it sent everything).
    QString ReportStatus(TProposalViewNew& proposal);
    // Taps the PDF field named `name` on the shown page of the PDF pop-up, through the
    // window; false when the page has no such field.
    bool TapPdfField(TSubControllerPDF& popup, const QString& name);
    // A text field of the PDF pop-up filled through its editor.
    void FillPdfText(TSubControllerPDF& popup, const QString& field, const QString& text);
    // "Upload File" on the overview: the file goes to the fake server; the project list
    // follows when the server took it.
    void UploadFromTheOverview();
    // The log holds no exception and no script error.
    void ExpectNoFailureLogged();

    TCaseData& Overview() const;
    TListViewDisplay& ItemList() const;
    TProposalViewNew& Proposals() const;

    // ---- starts

    // Closes the window as the program ends and makes the application, the form and
    // the window anew on the same documents folder, then starts.
    void SecondStart();

    fakeserver::DayFixture& Day() { return *day; }
    // How long the first SetUp of the program waits for the report server's port to be free.
    static constexpr int kReportPortWaitMs = 120000;
    ui::Control* FormRoot() const;
    // Visits the shown controls under `root`, the topmost first (children from the
    // last to the first, each before its parent), until `visit` returns true.
    static bool Walk(ui::Control* root, const std::function<bool(ui::Control*)>& visit);

    testsupport::LogCapture log;
    // A desktop with a Secret Service: the password signed in with is there at the
    // second start.
    device::MemorySecureStore keyring{device::SecretLifetime::Device};
    device::SecureStoreScope keyringScope{&keyring};
    std::unique_ptr<fakeserver::DayFixture> day;
    std::unique_ptr<TReportServerLink> reportServers;
    // The folder of the web views' profiles (their cache and storage), which the
    // program keeps in its documents folder: never in the user's data folder.
    const QString webStorage;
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
