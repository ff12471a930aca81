/*
 * Drives the whole program through its user interface: finds controls in the form's tree, taps and
 * types into them, and waits for the work this starts. The screens' walks are built from small
 * steps: TapOn and Type act on a control, Pump, Drain and Settle let work finish, and
 * WaitForScreen confirms a switch of screen. Web pages are measured by script but receive their
 * input as events of the native window. The walks assert fatally, which ends only the walk itself,
 * so a caller that has to stop too wraps the call in ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/program/day/support/WorkingDayFixture.h"

#include "app/MainForm.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/RttiWarmUp.h"
#include "app/StyledButtons.h"
#include "controls/common/VectorPaintBox.h"
#include "controls/listview/ListView.h"
#include "platform/json/JsonParser.h"
#include "platform/log/WorkerThread.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "program/ProgramScreens.h"
#include "reportserver/ReportServerRegistration.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/account/WelcomeScreen.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/SideBarHome.h"
#include "screens/case/UploadFilePopup.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "screens/drawings/DrawingsScreen.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewEditorAdapter.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/items/ItemListView.h"
#include "screens/photos/PhotoPopups.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "sync/SyncJob.h"
#include "sync/SyncRegistration.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/platform/webview/support/WebEngineTestRun.h"
#include "tests/support/RowProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace daytest {

namespace {

// Controls of other kinds give empty text, just as a text control with nothing in it does.
QString TextOf(const ui::Control* control) {
    if (const auto* text = dynamic_cast<const ui::TextControl*>(control)) return text->GetText();
    if (const auto* text = dynamic_cast<const ui::Text*>(control)) return text->GetText();
    return QString();
}

// A hidden control ends the descent, so browsers below it are left out even when they are visible
// themselves.
void CollectBrowsers(ui::Control* root, std::vector<ui::WebBrowser*>& browsers) {
    if (!root->Visible()) return;
    if (auto* browser = dynamic_cast<ui::WebBrowser*>(root)) browsers.push_back(browser);
    for (ui::Control* child : root->Controls()) CollectBrowsers(child, browsers);
}

}  // namespace

void WorkingDayFixture::SetUpTestSuite() {
    ScreenFixture::SetUpTestSuite();
    WarmUpRtti({RegisterSyncTypes, RegisterReportServerTypes});
}

// Both lambdas look at reportServers when they are called, not here: the link is made later, in
// RegisterScreens, and replaced in SecondStart. While there is none they answer with port 0 and an
// empty secret.
WorkingDayFixture::WorkingDayFixture()
    : webStorage(webviewtest::NewProfileFolder()),
      webViews(webview::LocalServerAccess{TReportServerLink::SecretHeader(),
                                          [this] { return reportServers ? reportServers->RunningPort() : 0; },
                                          [this] { return reportServers ? reportServers->RunningSecret() : QByteArray(); }},
               webStorage) {}

WorkingDayFixture::~WorkingDayFixture() = default;

void WorkingDayFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    // The report server on the port the report templates address, as in the program.
    reportServers = std::make_unique<TReportServerLink>(application);
    // The link is passed by reference, so it has to exist before the screens are registered.
    registry = ProgramScreens(application, *reportServers);
}

void WorkingDayFixture::SetUp() {
    // The report page addresses the report server's own port. Another program may hold
    // it for a while (a test of another checkout): the day waits for it, once per
    // program (when that wait runs out, the program's later tests only look).
    static testsupport::PortWait reportPort(TReportRESTServer::kDefaultPort, kReportPortWaitMs);
    // Stands before ScreenFixture::SetUp so that a skipped test has made nothing; TearDown
    // recognises that case by the null app.
    KELVANE_SKIP_WHEN_PORT_HELD(reportPort.Free(QStringLiteral("the report page of the day")));
    ScreenFixture::SetUp();
    // Needs the fake server, so it can only follow the base class's SetUp.
    day = std::make_unique<fakeserver::DayFixture>(*server);
}

void WorkingDayFixture::TearDown() {
    if (!app) return;  // skipped before anything was made
    ScreenFixture::TearDown();
    reportServers.reset();
}

ui::Control* WorkingDayFixture::FormRoot() const { return form.get(); }

// Visits the children from last to first and each control after its own children. For a root with
// children A and B, where B holds C, the order is C, B, A, root. The first visit that returns true
// ends the whole walk, and a hidden control is skipped together with everything below it.
bool WorkingDayFixture::Walk(ui::Control* root, const std::function<bool(ui::Control*)>& visit) {
    if (!root || !root->Visible()) return false;
    const std::vector<ui::Control*>& children = root->Controls();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (Walk(*child, visit)) return true;
    return visit(root);
}

// The comparison is exact, including case and spaces. With the same text in several places the
// first in Walk's order is returned, so a later sibling wins over an earlier one and a child over
// its parent. A null `root` searches the whole form.
ui::Control* WorkingDayFixture::FindText(const QString& text, ui::Control* root) const {
    ui::Control* found = nullptr;
    Walk(root ? root : FormRoot(), [&](ui::Control* c) {
        if (TextOf(c) == text) found = c;
        return found != nullptr;
    });
    return found;
}

QString WorkingDayFixture::ShownTexts(ui::Control* root) const {
    QStringList texts;
    Walk(root ? root : FormRoot(), [&](ui::Control* c) {
        const QString text = TextOf(c);
        // The three texts are put in by a single arg call, so a "%2" inside a shown text stays as
        // it is instead of being replaced by the class name.
        if (!text.isEmpty()) texts << QStringLiteral("%1 (%2 %3)").arg(text, c->ClassName(), c->Name());
        // Never stops the walk, so the texts of all visible controls are gathered.
        return false;
    });
    return texts.join(u'\n');
}

::testing::AssertionResult WorkingDayFixture::Pick(ui::ComboBox* box, const QString& text) {
    ::testing::AssertionResult tapped = TapOn(box);
    if (!tapped) return tapped;
    // The item tapped below belongs to the dropped-down list, so a tap that did not open it has to
    // be told apart from a missing entry.
    if (!box->DroppedDown()) return ::testing::AssertionFailure() << "the list did not drop down";
    const int index = box->Items().IndexOf(text);
    if (index < 0)
        return ::testing::AssertionFailure() << text.toStdString() << " is not offered: "
                                             << box->Items().ToStringList().join(u'|').toStdString();
    // The index found in Items is used for the list box as well, so both must hold the entries in
    // the same order.
    return TapOn(box->ListBox()->ItemByIndex(index));
}

void WorkingDayFixture::TapCell(ui::Grid* grid, int col, int row) {
    // Scrolled before the cell is measured, so that the rectangle is that of the row in its final
    // place.
    grid->ScrollToRow(row);
    const ui::RectF cell = grid->CellRect(col, row);
    // The middle of the cell, taken from grid to form coordinates. A cell from 100 to 180 across
    // and 40 to 60 down is tapped at (140, 50) within the grid. Unlike TapOn, nothing checks here
    // whether another control covers that point.
    const ui::PointF at = grid->LocalToAbsolute(ui::PointF((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    TapAt(QPointF(at.x, at.y));
}

// One text for each item and in item order, so an index into the result is also a row number;
// RowOf relies on this.
QStringList WorkingDayFixture::RowTexts(listview::TKOListView* list) {
    QStringList texts;
    for (int i = 0; i < list->Items().Count(); ++i) texts << screentest::ProbeRow(*list, i).Text;
    return texts;
}

// Gives -1 when no row has the text. `last` decides between duplicates: for the rows A, B, A the
// text A is row 0 without it and row 2 with it.
int WorkingDayFixture::RowOf(listview::TKOListView* list, const QString& text, bool last) {
    const QStringList texts = RowTexts(list);
    return int(last ? texts.lastIndexOf(text) : texts.indexOf(text));
}

// Null when there is no adapter or it has no item for the property. The result can go straight to
// Type or TapOn, which report a null control as a failure.
ui::Control* WorkingDayFixture::EditorOf(TDefaultViewController& editors, const QString& property) {
    TDetailViewBOEditorAdapter* adapter = editors.LayoutGenerator().GetBOEditorAdapter();
    TBOEditorAdpaterItem* item = adapter ? adapter->FindByPropertyName(property) : nullptr;
    return item ? item->editor : nullptr;
}

::testing::AssertionResult WorkingDayFixture::Type(ui::Control* field, const QString& text, bool enter) {
    ::testing::AssertionResult tapped = TapOn(field);
    // Nothing is typed when the field is hidden, disabled or covered, so the text cannot land in
    // another control.
    if (!tapped) return tapped;
    TypeInto(field, text);
    if (enter) Key(Qt::Key_Return);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WorkingDayFixture::TapOn(ui::Control* control) {
    if (!control) return ::testing::AssertionFailure() << "no control";
    // Asks about the parents too: a control can be visible itself and still sit on a hidden panel.
    if (!control->ParentedVisible()) return ::testing::AssertionFailure() << control->Name().toStdString() << " is hidden";
    if (!control->AbsoluteEnabled())
        return ::testing::AssertionFailure() << control->Name().toStdString() << " is disabled";
    const ui::RectF r = control->AbsoluteRect();
    const ui::PointF middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The control that takes a hit at the middle. Going up from it accepts a child that lies on
    // the wanted control, such as a label on a button. If nothing takes the hit, neither loop can
    // match and the failure names "nothing".
    ui::Control* hit = form->ObjectAtPoint(middle);
    for (ui::Control* c = hit; c; c = c->Parent())
        if (c == control) {
            Tap(control);
            return ::testing::AssertionSuccess();
        }
    // A control that takes no hits itself (a label on a button) is reached through
    // the control under it that does.
    for (ui::Control* c = control; c; c = c->Parent())
        if (c == hit) {
            Tap(control);
            return ::testing::AssertionSuccess();
        }
    return ::testing::AssertionFailure() << control->Name().toStdString() << " is covered by "
                                         << (hit ? hit->Name().toStdString() + " (" + hit->ClassName().toStdString() + ")"
                                                 : std::string("nothing"));
}

::testing::AssertionResult WorkingDayFixture::TapText(const QString& text, ui::Control* root) {
    ui::Control* control = FindText(text, root);
    if (!control) return ::testing::AssertionFailure() << "nothing shows \"" << text.toStdString() << "\"";
    return TapOn(control);
}

::testing::AssertionResult WorkingDayFixture::TapOnScreen(ui::Control* control) {
    if (!control) return ::testing::AssertionFailure() << "no control";
    // As TapOn checks it: shown, enabled, on top in the control tree.
    const ui::RectF r = control->AbsoluteRect();
    const QPointF middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QWidget* window = host->Widget();
    // ObjectAtPoint knows only the form's own controls. A native child widget, such as a web view,
    // can lie above them and would take a real tap, so the widget stack is asked separately; null
    // or the window itself means that nothing native is in the way.
    QWidget* under = window->childAt(middle.toPoint());
    if (under && under != window)
        return ::testing::AssertionFailure() << control->Name().toStdString() << " lies under a native "
                                             << under->metaObject()->className() << " of the window";
    if (!control->ParentedVisible()) return ::testing::AssertionFailure() << control->Name().toStdString() << " is hidden";
    if (!control->AbsoluteEnabled())
        return ::testing::AssertionFailure() << control->Name().toStdString() << " is disabled";
    ui::Control* hit = form->ObjectAtPoint({float(middle.x()), float(middle.y())});
    bool reached = false;
    // The same two ways to reach the control as in TapOn: first up from the hit, then up from the
    // control.
    for (ui::Control* c = hit; c && !reached; c = c->Parent()) reached = c == control;
    for (ui::Control* c = control; c && !reached; c = c->Parent()) reached = c == hit;
    if (!reached)
        return ::testing::AssertionFailure() << control->Name().toStdString() << " is covered by "
                                             << (hit ? hit->Name().toStdString() + " (" + hit->ClassName().toStdString() + ")"
                                                     : std::string("nothing"));
    // Goes in through the native window and not through Tap, so the event takes the route of a
    // real one.
    uitest::TapThroughWindow(window, middle);
    return ::testing::AssertionSuccess();
}

QVariant WorkingDayFixture::Evaluate(ui::WebBrowser& browser, const QString& script) {
    // The page has up to two minutes to answer.
    return uitest::EvaluateInPage(browser, script, 120000);
}

QRectF WorkingDayFixture::PagePlace(ui::WebBrowser& browser, const QString& selector) {
    // The selector is pasted between single quotes, so it must not contain one itself. A selector
    // that matches nothing gives an empty list and with it a null rectangle.
    const QVariantList box =
        Evaluate(browser, QStringLiteral("(function (e) { if (!e) return []; const b = e.getBoundingClientRect();"
                                         " return [b.left, b.top, b.width, b.height]; })(document.querySelector('%1'))")
                              .arg(selector))
            .toList();
    if (box.size() != 4) return QRectF();
    const ui::RectF at = browser.AbsoluteRect();
    // The script measures from the corner of the page's visible part, so adding the browser's
    // corner gives form coordinates. With the browser at (200, 100), a box of 20, 30, 300, 40
    // becomes a rectangle at (220, 130), 300 wide and 40 high.
    return QRectF(at.left + box[0].toDouble(), at.top + box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
}

::testing::AssertionResult WorkingDayFixture::BringIntoSight(ui::WebBrowser& browser, const QString& selector) {
    const ui::RectF b = browser.AbsoluteRect();
    const QRectF view(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
    QRectF place;
    // Each turn measures the element anew and turns the wheel by one notch, for 40 turns at most.
    // With the view's bottom at 700 and the element's at 820 the notch is -120, which scrolls
    // down; an element that does not reach below the view gets +120, which scrolls up.
    for (int turn = 0; turn < 40; ++turn) {
        place = PagePlace(browser, selector);
        // An element without width or height counts as empty too, so one that is not displayed is
        // reported like one that does not exist.
        if (place.isEmpty()) return ::testing::AssertionFailure() << "the page has no " << selector.toStdString();
        // The whole element has to fit in the view. One larger than the view never does, and the
        // loop then runs out into the failure below.
        if (view.contains(place)) return ::testing::AssertionSuccess();
        // A notch of the wheel over the page, towards the element.
        const int delta = place.bottom() > view.bottom() ? -120 : 120;
        const QPointF at = view.center();
        QWheelEvent wheel(at, host->Widget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent to the native window and not to a widget, so Qt itself passes it on to what lies
        // under the pointer.
        QCoreApplication::sendEvent(host->Widget()->windowHandle(), &wheel);
        // The condition is never true, so this just handles events for 150 ms and lets the page
        // scroll before it is measured again.
        testsupport::PumpUntil([] { return false; }, 150);
    }
    return ::testing::AssertionFailure() << selector.toStdString() << " does not come into sight";
}

::testing::AssertionResult WorkingDayFixture::StrokeOnPage(const QList<QPointF>& points) {
    if (points.size() < 2) return ::testing::AssertionFailure() << "a stroke needs two points";
    QWidget* window = host->Widget();
    for (int i = 0; i < points.size(); ++i) {
        const QPointF at = points[i];
        // Checked for each point before its event is sent, so a stroke that leaves the web view
        // stops there with a failure.
        QWidget* under = window->childAt(at.toPoint());
        if (!uitest::InWebView(under))
            return ::testing::AssertionFailure() << "no web view under (" << at.x() << ", " << at.y() << ") to take the stroke: "
                                                 << (under ? under->metaObject()->className() : "the window itself");
        // The first point gets a press and a move, the last a move and the release. Three points
        // thus send press, move, move, move, release. The moves name no button of their own but
        // report the left one as held, as Qt does for a drag.
        if (i == 0) uitest::MouseThroughWindow(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        uitest::MouseThroughWindow(window, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        if (i == points.size() - 1) uitest::MouseThroughWindow(window, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // The page takes each event in its own turn, as a hand's come.
        testsupport::PumpUntil([] { return false; }, 16);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WorkingDayFixture::TapOnPage(ui::WebBrowser& browser, const QString& selector) {
    ::testing::AssertionResult seen = BringIntoSight(browser, selector);
    if (!seen) return seen;
    // Measured again, because scrolling has moved the element and BringIntoSight returns only
    // whether it succeeded.
    const QPointF at = PagePlace(browser, selector).center();
    QWidget* under = host->Widget()->childAt(at.toPoint());
    if (!uitest::InWebView(under))
        return ::testing::AssertionFailure() << "no web view under " << selector.toStdString() << " to take the tap: "
                                             << (under ? under->metaObject()->className() : "the window itself");
    uitest::TapThroughWindow(host->Widget(), at);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WorkingDayFixture::SignAndFileTheReport(ui::WebBrowser& report) {
    ::testing::AssertionResult seen = BringIntoSight(report, QStringLiteral("canvas"));
    if (!seen) return seen;
    // A signature: a wave across the canvas, as a finger writes it.
    const QRectF canvas = PagePlace(report, QStringLiteral("canvas"));
    QList<QPointF> stroke;
    // 41 points from 10 to 90 percent of the width, swinging by 30 percent of the height around
    // the middle, so the stroke stays inside the canvas. On a canvas 400 wide, x runs from 40
    // through 200 at i = 20 to 360. The sine's argument ends at 13.3, a little over two full
    // waves.
    for (int i = 0; i <= 40; ++i) {
        const double x = canvas.left() + canvas.width() * (0.1 + 0.8 * i / 40.0);
        const double y = canvas.center().y() + canvas.height() * 0.3 * std::sin(i / 3.0);
        stroke << QPointF(x, y);
    }
    ::testing::AssertionResult drawn = StrokeOnPage(stroke);
    if (!drawn) return drawn;
    // The canvas holds ink now: read from its pixels.
    const int ink = Evaluate(report, QStringLiteral("(function (c) { const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
                                                    " let n = 0; for (let i = 3; i < d.length; i += 4) if (d[i]) ++n; return n; })"
                                                    "(document.querySelector('canvas'))"))
                        .toInt();
    // The script looks at every fourth byte from index 3 on, the alpha of each pixel, and counts
    // those that are not zero. An untouched, transparent canvas gives 0.
    if (ink == 0) return ::testing::AssertionFailure() << "the stroke left no ink on the canvas";
    const QString button = QStringLiteral("File the signed report");
    // The empty object stands in for a missing button, so the script returns empty text instead of
    // failing and the comparison reports the absence. The label has to match exactly.
    if (Evaluate(report, QStringLiteral("(document.querySelector('#send') || {}).textContent || ''")).toString() != button)
        return ::testing::AssertionFailure() << "the page has no button \"" << button.toStdString() << "\"";
    return TapOnPage(report, QStringLiteral("#send"));
}

// The timeout counts real time, while the test's clock is moved by 10 in each turn with 5 ms of
// event handling after it. Work that waits on that clock therefore gets on without the test
// sleeping for it. A condition that already holds returns true without moving the clock at all.
bool WorkingDayFixture::Advance(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs) return false;
        clock.Advance(10);
        testsupport::PumpUntil([] { return false; }, 5);
    }
    return true;
}

QString WorkingDayFixture::ReportPortTaken() const {
    // Empty text means that the server runs on the port the page needs. No link, a server that is
    // not running and one on another port all give the explanation.
    if (reportServers && reportServers->RunningPort() == TReportRESTServer::kDefaultPort) return QString();
    return QStringLiteral("port %1 of this machine was taken by another program before the program's report server "
                          "started; the report page needs it")
        .arg(TReportRESTServer::kDefaultPort);
}

bool WorkingDayFixture::WaitForScreen(TViewEnum view, int timeoutMs) {
    // The current view alone is not enough: while a switch is still pending, the next tap could
    // meet a screen that is about to change.
    return Advance([&] { return Current() == view && !app->PresentationController().IsSwitchPending(); }, timeoutMs);
}

QImage WorkingDayFixture::Shot(const QString& name) {
    QImage window = Screenshot(name);
    // The pages are grabbed from their web views one by one and painted over the window's picture,
    // each at its browser's place. Without a visible browser the picture is returned as it was
    // taken.
    std::vector<ui::WebBrowser*> browsers;
    CollectBrowsers(form.get(), browsers);
    if (browsers.empty()) return window;
    QPainter painter(&window);
    const qreal scale = window.devicePixelRatio() > 0 ? window.devicePixelRatio() : 1;
    for (ui::WebBrowser* browser : browsers) {
        // A covered one draws its still picture in the window's own picture.
        if (!browser->View() || browser->Covered()) continue;
        const QImage page = browser->View()->Grab();
        // A view that yields no picture leaves the window's own picture as it is at that place.
        if (page.isNull()) continue;
        const ui::RectF at = browser->AbsoluteRect();
        painter.drawImage(QRectF(at.left, at.top, at.right - at.left, at.bottom - at.top), page);
    }
    // Ended before the image is saved and returned, so that nothing is painting on it any more.
    painter.end();
    (void)scale;
    window.save(uitest::ScreenshotDir() + u'/' + name + QStringLiteral(".png"));
    return window;
}

// ---- the screens' walks --------------------------------------------------------------------

void WorkingDayFixture::SignInOnTheWelcomeScreen() {
    Start();
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    TWelcome& welcome = *Frame<TWelcome>(TViewEnum::Welcome);
    ASSERT_TRUE(Type(welcome.edtURL, server->Address()));
    ASSERT_TRUE(Type(welcome.edtUsername, QString::fromLatin1(testsupport::FakeServer::UserName)));
    ASSERT_TRUE(Type(welcome.edtPassword, QString::fromLatin1(testsupport::FakeServer::Password)));
    ASSERT_TRUE(TapOn(welcome.btnFinalizeAccountSetup));
    // The controller and the worker thread are waited for one after the other, and the Home screen
    // is expected only when both are done. The first wait allows two minutes, as a whole
    // synchronisation runs in it.
    ASSERT_TRUE(Pump([&] { return !welcome.WelcomeController().IsSynchronizing(); }, 120000));
    ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
}

// `button` points to a member of the screen, so the caller chooses which of its buttons starts the
// run before the screen exists.
void WorkingDayFixture::SynchroniseFromTheList(TKelvaneButton* TSynchronize::*button) {
    ASSERT_EQ(Current(), TViewEnum::Home);
    ASSERT_TRUE(TapOn(Frame<THome>(TViewEnum::Home)->SideBarHome1->btnSync));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Synchronize));
    TSynchronize& sync = *Frame<TSynchronize>(TViewEnum::Synchronize);
    ASSERT_TRUE(TapOn(sync.*button));
    // A null syncThread is the controller's sign that the run has ended; the worker itself is
    // waited for separately.
    ASSERT_TRUE(Pump([&] { return sync.SynchronizeController().syncThread == nullptr; }, 120000));
    ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
    // Not fatal, so that a failed run prints the screen's log and the walk still closes the screen
    // and returns to Home.
    EXPECT_EQ(sync.lblComplete->GetText(), QStringLiteral("Sync Complete")) << sync.memLog->GetText().toStdString();
    ASSERT_TRUE(TapOn(sync.btnClose));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
}

void WorkingDayFixture::OpenFile(const QString& company) {
    ASSERT_EQ(Current(), TViewEnum::Home);
    listview::TKOListView* list = Frame<THome>(TViewEnum::Home)->KOListView1;
    const int row = RowOf(list, company);
    // RowOf gives -1 for a missing company; the message then lists the rows that are there.
    ASSERT_GE(row, 0) << company.toStdString() << " is not in the list: " << RowTexts(list).join(u'|').toStdString();
    ASSERT_TRUE(clickRowButton(list, row, QStringLiteral("ButtonRight")));
    ASSERT_TRUE(WaitForScreen(TViewEnum::CaseData));
    // The to-do list is evaluated and filled on the overview's timer.
    ASSERT_TRUE(Settle());
}

// `header` is that of the screen being left and `to` the screen expected behind it.
void WorkingDayFixture::Back(TNavigationHeader* header, TViewEnum to) {
    ASSERT_TRUE(TapOn(header->btnLeft));
    ASSERT_TRUE(WaitForScreen(to));
    ASSERT_TRUE(Settle());
}

void WorkingDayFixture::WriteNote(const QString& text) {
    auto* memo = Find<ui::Memo>([](ui::Memo* m) { return m->Name() == QLatin1String("memoNoteDialog"); });
    ASSERT_NE(memo, nullptr) << "no note dialog";
    ASSERT_TRUE(Type(memo, text));
    // Looked for only inside the rectangle around the memo, so a "Done" shown elsewhere on the
    // form is not tapped by mistake.
    ASSERT_TRUE(TapText(QStringLiteral("Done"), Ancestor<ui::Rectangle>(memo)));
    ASSERT_TRUE(Drain());
}

void WorkingDayFixture::TakeAPhotoOnTheOverview(const QString& shot) {
    // Counted beforehand because earlier photos of the same test are in the list too; the walk has
    // to add exactly one.
    const size_t taken = takePhoto.Calls().size();
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnPhotoNotes));
    ASSERT_TRUE(Settle());
    auto* photos = Find<TSubViewFrmAreaItemPhotos>();
    ASSERT_NE(photos, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(photos->btnTakePhoto));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    ASSERT_EQ(takePhoto.Calls().size(), taken + 1);
    // Taken while the photo view is still open; an empty name means no picture.
    if (!shot.isEmpty()) Shot(shot);
    ASSERT_TRUE(TapOn(photos->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
}

void WorkingDayFixture::MarkAnAreaOnTheDrawing(const QString& area, const QString& shot) {
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnOrphanChecklist));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Drawings));
    ASSERT_TRUE(Settle());
    TDrawings& drawings = *Frame<TDrawings>(TViewEnum::Drawings);
    ASSERT_TRUE(TapOn(drawings.pLinkArea));
    ASSERT_TRUE(Settle());
    // The tap on the drawing means something only in this mode, so the mode is confirmed before
    // the point is touched.
    ASSERT_EQ(drawings.fDrawBox->FuncDraw(), TFunctionDraw::fdLinkArea);
    const size_t markers = drawings.fDrawBox->LinkAreaEntries().size();
    {
        // The point is given in the draw box's own coordinates and converted, so it stays the same
        // place on the box wherever the layout puts it.
        const ui::PointF at = drawings.fDrawBox->LocalToAbsolute(ui::PointF(420, 300));
        TapAt(QPointF(at.x, at.y));
    }
    ASSERT_TRUE(drawings.rectItemSelection->Visible()) << ShownTexts().toStdString();
    ASSERT_TRUE(Type(drawings.edtFilter, area));
    ASSERT_TRUE(TapOn(drawings.btnOkArea));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    // One marker more than before shows that the link was really added and not just that the
    // selection closed.
    ASSERT_EQ(drawings.fDrawBox->LinkAreaEntries().size(), markers + 1);
    if (!shot.isEmpty()) Shot(shot);
}

void WorkingDayFixture::OpenTheProposals() {
    ASSERT_TRUE(TapOn(Overview().btnProposals));
    ASSERT_TRUE(WaitForScreen(TViewEnum::EditProposalNew));
    ASSERT_TRUE(Settle());
}

void WorkingDayFixture::ApplyAMargin(const QString& margin) {
    // A fatal failure in the inner walk would otherwise only end that walk, and this one would go
    // on with a screen that never opened.
    ASSERT_NO_FATAL_FAILURE(OpenTheProposals());
    TProposalViewNew& proposal = Proposals();
    ASSERT_TRUE(TapOn(proposal.btnEditPrice));
    ASSERT_TRUE(Settle());
    // Not fatal: the margin can still be applied when the default tax differs.
    EXPECT_EQ(proposal.edtTax->GetText(), QStringLiteral("6.25")) << "the program's default tax, in percent";
    ASSERT_TRUE(Type(proposal.edtMargin, margin));
    // The answer has to be in place before the tap, since the question is asked in the course of
    // applying the margin.
    dialogs.Script({ui::mrYes});
    ASSERT_TRUE(TapOn(proposal.btnApplyMargin));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
}

QPointF WorkingDayFixture::ReportTabHeader(TProposalViewNew& proposal) {
    ui::TabControl* tabs = proposal.tcProposalView;
    // The third tab, counted from 0. Its rectangle is relative to the tab control, so the
    // control's corner is added: a header from 200 to 300 across in a control that starts at 50 is
    // tapped at x = 300.
    const ui::RectF header = tabs->TabRect(2);
    const ui::RectF at = tabs->AbsoluteRect();
    return QPointF(at.left + (header.left + header.right) / 2, at.top + (header.top + header.bottom) / 2);
}

void WorkingDayFixture::OpenTheReportTab(TProposalViewNew& proposal) {
    TapAt(ReportTabHeader(proposal));
    // Also guards the fixed index in ReportTabHeader: with the tabs in another order the tap would
    // open a different one and fail here.
    ASSERT_EQ(proposal.tcProposalView->ActiveTab(), proposal.tabCostSavingAnalysis);
}

void WorkingDayFixture::OpenAreaOnTheItemList(const QString& area) {
    ASSERT_TRUE(TapOn(Overview().btnInventory));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ListViewDisplay));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(ItemList().btnAllItemsAdd));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Type(ItemList().edtAddAdrea, area));
    ASSERT_TRUE(Settle());
    // The area picked in the drop-down that follows the typing.
    ui::ListBox& areas = *ItemList().lbAreas;
    // The list may be closed already after the typing; the typed text then stands as it is and
    // there is nothing to pick.
    if (areas.ParentedVisible()) {
        const int index = areas.IndexOfText(area);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(TapOn(areas.ItemByIndex(index)));
        ASSERT_TRUE(Settle());
    }
    // Holds on both paths, so the list cannot cover what the caller taps next.
    ASSERT_FALSE(areas.ParentedVisible());
}

// Answers at any stage of loading: a fixed text while there is no web view, empty text while the
// page has no status element, and the element's text after that. A caller can therefore ask
// repeatedly until the wanted status appears.
QString WorkingDayFixture::ReportStatus(TProposalViewNew& proposal) {
    ui::WebBrowser* browser = proposal.ProposalController().webCostAndSavings;
    if (!browser || !browser->View()) return QStringLiteral("no web view");
    return Evaluate(*browser, QStringLiteral("(document.getElementById('status') || {}).textContent || ''")).toString();
}

bool WorkingDayFixture::TapPdfField(TSubControllerPDF& popup, const QString& name) {
    TPdfView& view = *popup.PdfView()->FPdfView;
    // The view counts pages from 1, the document from 0, so page 3 on the view is asked for as 2.
    // Fields on other pages are not found.
    const int page = view.PageNumber() - 1;
    for (const pdf::Annotation& annotation : popup.Pdf()->Annotations(page)) {
        // A field is known by the "name" in the JSON that its annotation carries as author text.
        // Annotations without such an object or with another name are passed over.
        const std::unique_ptr<json::Node> description = json::Parse(annotation.AuthorText);
        const json::Object* object = description ? description->AsObject() : nullptr;
        const json::Node* named = object ? object->Find(u"name") : nullptr;
        if (!named || named->ValueText() != name) continue;
        const pdf::PageRect& r = annotation.Rectangle;
        // The middle of the field goes through three systems: page coordinates, then the view at
        // its present size, then the form, where the tap lands. Using the present size keeps the
        // point right at whatever size the page is shown.
        const QPointF local = popup.Pdf()->Geometry(page).PageToDevice(
            QSizeF(view.Width(), view.Height()), QPointF((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        const ui::PointF at = view.LocalToAbsolute(ui::PointF(float(local.x()), float(local.y())));
        TapAt(QPointF(at.x, at.y));
        // Says that the place was tapped, not that anything opened; FillPdfText checks for the
        // editor itself.
        return true;
    }
    return false;
}

void WorkingDayFixture::FillPdfText(TSubControllerPDF& popup, const QString& field, const QString& text) {
    ASSERT_TRUE(TapPdfField(popup, field)) << field.toStdString();
    ASSERT_TRUE(popup.PdfView()->layTextEditor->Visible()) << field.toStdString();
    ASSERT_TRUE(Type(popup.PdfView()->memTextEditor, text));
    // Committing closes the editor, which the next line confirms, so that another field can be
    // filled right after this one.
    ASSERT_TRUE(TapOn(popup.PdfView()->btnCommitSignature));
    ASSERT_FALSE(popup.PdfView()->layTextEditor->Visible());
}

void WorkingDayFixture::UploadFromTheOverview() {
    TControllerCaseData& overview = Overview().CaseDataController();
    // The connectivity probe as the program has it: no testurl, so it connects to the
    // fake server itself (no public host is reachable where the tests run).
    ASSERT_TRUE(overview.uploadConnection.probeTarget.defaultHost.isEmpty());
    ASSERT_TRUE(TapOn(Overview().SideBarCaseData1->btnUploadFile));
    // The popup is held by the overview's controller under its base type; the cast is null when
    // the tap opened something else or nothing.
    auto* upload = dynamic_cast<TSubControllerUploadFile*>(overview.tempSubController.get());
    ASSERT_NE(upload, nullptr);
    // The Done button becoming enabled is the sign that the upload has ended, but not that it went
    // well, which is why the status text is read afterwards.
    ASSERT_TRUE(Pump([&] { return upload->view->btnDone->Enabled(); }, 120000));
    Shot(QStringLiteral("DayUpload"));
    // Without its first letter, so that "Error" and "error" are both caught. Not fatal, so the
    // popup is still closed.
    EXPECT_FALSE(upload->view->memStatus->GetText().contains(QStringLiteral("rror")))
        << upload->view->memStatus->GetText().toStdString();
    ASSERT_TRUE(TapOn(upload->view->btnDone));
    // Advance and not Pump, because the test's clock has to move for the way back to Home.
    ASSERT_TRUE(Advance([&] { return Current() == TViewEnum::Home && !app->PresentationController().IsSwitchPending(); }));
    ASSERT_TRUE(Settle());
}

void WorkingDayFixture::ExpectNoFailureLogged() {
    static const QRegularExpression failure(QStringLiteral("\\[EXCEPT\\]|\\[SCRIPT ERROR\\]"));
    // The lines that carry either marker are kept and printed together, so one failure shows
    // everything that went wrong.
    const QStringList lines = log.Lines().filter(failure);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
}

// This and the two accessors below look the frame up on each call, so they give the new form's
// screen after SecondStart; a reference kept from before it is dead.
TCaseData& WorkingDayFixture::Overview() const { return *Frame<TCaseData>(TViewEnum::CaseData); }

TListViewDisplay& WorkingDayFixture::ItemList() const { return *Frame<TListViewDisplay>(TViewEnum::ListViewDisplay); }

TProposalViewNew& WorkingDayFixture::Proposals() const { return *Frame<TProposalViewNew>(TViewEnum::EditProposalNew); }

// ---- starts -----------------------------------------------------------------------------------

void WorkingDayFixture::SecondStart() {
    // The program ends: the screens stop their work, the jobs finish, everything goes.
    form->FormClose();
    Pump([] { return !TKVESyncThread::HasActiveWorker() && TWorkerThread::RunningCount() == 0; }, 30000);
    Drain();
    // Taken down in the reverse order of making: the host was built on the form, the form on the
    // application and the registry, and the report server link on the application. Each goes
    // before what it was built on.
    host.reset();
    form.reset();
    reportServers.reset();
    app.reset();
    Drain();
    // The program has let its report server's port go (another program of this
    // machine may hold it for a while: waited for).
    EXPECT_EQ(testsupport::WaitForFreePort(TReportRESTServer::kDefaultPort, kReportPortWaitMs, QStringLiteral("the second start")),
              QString());
    // The next start on the same documents folder.
    app = std::make_unique<TKOApplication>();
    // Emptied and filled again, because the former entries were registered for the application and
    // link that are now gone.
    screens = TScreenRegistry();
    RegisterScreens(screens, *app);
    form = std::make_unique<TViewMain>(*app, screens);
    host = std::make_unique<ui::WindowHost>(*form);
    Start();
}

}  // namespace daytest
