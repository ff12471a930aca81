// Questions and messages over the program's web views on the display a user has (xcb,
// under the test's own Xvfb), with the dialogs drawn over the main form as the program
// draws them: the proposal workspace's report page ("Cost Saving Analysis") under the
// red minus's message and question, and a step page in the to-do pop-up under a
// message of the application. Each time the display shows the dialog where it stands
// (its box as the window draws it, its text in dark glyphs), a tap on its button
// through the window answers it, the page then shows what it held before (a mark its
// script keeps, how far it was scrolled, the ink on its canvas: it was not reloaded)
// and takes taps again, and the back arrow leaves the screen. A page that had the
// keyboard (a field typed into, a button a tap focused) has it again once the message
// is answered, the same element focused. Run in a process of its own
// (test_program_web_view_questions).

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Host.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/WebBrowser.h"
#include "screens/case/AuditStepInfoPopup.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/frames/WebContainer.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/program/day/support/WorkingDayFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

using namespace daytest;

class QuestionsOverWebViews : public WorkingDayFixture {
protected:
    // Gives the page a state of its own that only a reload would lose: a mark its script
    // keeps, a page taller than its view scrolled down some way, and a count of the
    // taps it takes (on a spot that stays in the middle of its view).
    void GiveThePageAState(ui::WebBrowser& browser) {
        const QString set = Evaluate(browser, QStringLiteral(
            "window.questionMark = 'kept ' + Math.random().toString(36).slice(2);"
            "document.body.style.minHeight = (3 * innerHeight) + 'px';"
            "window.scrollTo(0, 160);"
            "window.pageTaps = 0; document.addEventListener('click', () => ++window.pageTaps);"
            "const spot = document.createElement('div'); spot.id = 'tapSpot';"
            "spot.style.cssText = 'position: fixed; left: 40%; top: 40%; width: 20%; height: 10%;';"
            "document.body.appendChild(spot);"
            "window.questionMark")).toString();
        ASSERT_TRUE(set.startsWith(QStringLiteral("kept "))) << set.toStdString();
    }
    // The state as the page's script reports it: the mark, the scroll position, the
    // pixels of ink on its first canvas (none without one).
    QString PageState(ui::WebBrowser& browser) {
        return Evaluate(browser, QStringLiteral(
            "(function (c) { let ink = 0; if (c) { const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            " for (let i = 3; i < d.length; i += 4) if (d[i]) ++ink; }"
            " return [window.questionMark, window.scrollY, ink].join(' | '); })(document.querySelector('canvas'))"))
            .toString();
    }
    // The taps the page has taken since it was given its state.
    int PageTaps(ui::WebBrowser& browser) { return Evaluate(browser, QStringLiteral("window.pageTaps")).toInt(); }

    // The shown dialog's box, its text and its button with that caption (null when none).
    static ui::Control* DialogPart(ui::FormDialogs& dialogs, const QString& name, const QString& text = QString()) {
        ui::Control* found = nullptr;
        Walk(dialogs.Current(), [&](ui::Control* c) {
            auto* t = dynamic_cast<ui::Text*>(c);
            if (t && t->Name() == name && (text.isEmpty() || t->GetText() == text)) found = c;
            return found != nullptr;
        });
        return found;
    }

    // The display's picture once it shows the dialog where it stands: the dialog's box
    // as the window draws it (the display's pixels there are the window's own drawing,
    // no web view's; its text, buttons and lines above all) with its text in dark
    // glyphs, and the page's still picture dimmed around it. Waited for up to 30 s;
    // saved as <name>.png.
    void ExpectTheDisplayShowsTheDialog(const QString& name, ui::FormDialogs& dialogs, const QString& text,
                                        ui::WebBrowser& browser) {
        ui::Control* textControl = DialogPart(dialogs, QStringLiteral("dialogtext"), text);
        ASSERT_NE(textControl, nullptr) << "no dialog shows \"" << text.toStdString() << "\": " << ShownTexts().toStdString();
        const ui::RectF boxRect = textControl->Parent()->AbsoluteRect();
        const QRectF box(QPointF(boxRect.left, boxRect.top), QPointF(boxRect.right, boxRect.bottom));
        const ui::RectF textRect = textControl->AbsoluteRect();
        const QRectF glyphs(QPointF(textRect.left, textRect.top), QPointF(textRect.right, textRect.bottom));
        const ui::RectF page = browser.AbsoluteRect();
        ASSERT_TRUE(box.intersects(QRectF(QPointF(page.left, page.top), QPointF(page.right, page.bottom))))
            << "the dialog stands over the page";
        QImage picture;
        QImage drawn;
        double same = 0;
        double ink = 0;
        const bool shown = Pump([&] {
            host->Flush();
            picture = uitest::DisplayPicture(host->Widget());
            drawn = ui::RenderForm(*form, float(picture.devicePixelRatio()));
            same = uitest::SameShare(picture, drawn, box);
            ink = uitest::InkShown(picture, drawn, box);
            return same > 0.97 && ink > 0.95 && !uitest::InkBox(picture, glyphs, 0xFFFFFFFF, 127).isEmpty();
        });
        picture.save(uitest::ScreenshotDir() + u'/' + name + QStringLiteral(".png"));
        EXPECT_TRUE(shown) << name.toStdString() << ": the display does not show the dialog's box where it stands ("
                           << int(same * 100) << "% of it as the window draws it, " << int(ink * 100) << "% of its ink)";
        EXPECT_TRUE(browser.Covered()) << "the page's view gave way";
        // The page's picture shows through the dimming around the box, not a black hole.
        EXPECT_GT(uitest::LitShare(picture, QRectF(QPointF(page.left, page.top), QPointF(page.right, page.bottom))), 0.5);
    }
    // Taps the dialog's button with that caption through the window; it answers.
    void AnswerOnScreen(ui::FormDialogs& dialogs, const QString& caption) {
        ui::Control* button = DialogPart(dialogs, QStringLiteral("dialogbutton"), caption);
        ASSERT_NE(button, nullptr) << caption.toStdString();
        ASSERT_TRUE(TapOnScreen(button));
        ASSERT_EQ(dialogs.Current(), nullptr) << "the tap on " << caption.toStdString() << " did not answer";
        ASSERT_TRUE(Drain());
    }
    // The red minus's message that the only proposal cannot be deleted: opened by a tap
    // through the window and seen on the display (saved as <name>.png).
    void ShowTheCannotDeleteMessage(TProposalViewNew& proposal, ui::FormDialogs& dialogs, const QString& name,
                                    ui::WebBrowser& report) {
        ASSERT_TRUE(TapOnScreen(proposal.btnDeleteProposal));
        ASSERT_NE(dialogs.Current(), nullptr);
        ASSERT_NO_FATAL_FAILURE(ExpectTheDisplayShowsTheDialog(name, dialogs, kCannotDelete, report));
    }
    // OK tapped, and nothing covers the page any more.
    void AnswerOkAndUncover(ui::FormDialogs& dialogs, ui::WebBrowser& browser) {
        ASSERT_NO_FATAL_FAILURE(AnswerOnScreen(dialogs, QStringLiteral("OK")));
        ASSERT_TRUE(Pump([&] {
            host->Flush();
            return !browser.Covered();
        }));
    }
    // Runs the event loop until the events and calls posted so far (those a tap
    // through the window brought) have been handled: a call queued now runs after them.
    void HandleWhatWasPosted() {
        bool reached = false;
        QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(Pump([&] { return reached; })) << "the calls posted before a call queued now ran";
    }
    // The window made the active one, as the user's window is.
    void ActivateTheWindow() {
        QWidget* window = host->Widget();
        window->activateWindow();
        ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == window; }));
    }
    static inline const QString kCannotDelete =
        QStringLiteral("Could not delete proposal. There must be at least one proposal");
    // Once nothing covers it, the page shows through its own view again, as it was, and
    // takes a tap.
    void ExpectThePageAsItWas(ui::WebBrowser& browser, const QString& state) {
        ASSERT_TRUE(Pump([&] {
            host->Flush();
            return !browser.Covered();
        }));
        EXPECT_EQ(PageState(browser), state) << "the page kept its script, scroll position and canvas";
        const int taps = PageTaps(browser);
        ASSERT_TRUE(TapOnPage(browser, QStringLiteral("#tapSpot")));
        EXPECT_TRUE(Pump([&] { return PageTaps(browser) == taps + 1; })) << "the page takes taps again";
    }
    // A character typed on the keyboard: its press and release given to the window as
    // the window system gives them (they go to the widget that holds the keyboard: the
    // page's, or the window's own).
    void KeyThroughWindow(int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(host->Widget()->windowHandle(), &press);
        QCoreApplication::sendEvent(host->Widget()->windowHandle(), &release);
    }
    void KeyThroughWindow(QChar c) {
        KeyThroughWindow(c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - 'a') : 0, QString(c));
    }
    void TypeThroughWindow(const QString& text) {
        for (QChar c : text) KeyThroughWindow(c);
    }
    void SpaceThroughWindow() { KeyThroughWindow(Qt::Key_Space, QStringLiteral(" ")); }
    // A field at the top of the page, and a log of the elements the page's clicks
    // land on.
    void GiveThePageAField(ui::WebBrowser& browser) {
        const QString set = Evaluate(browser, QStringLiteral(
            "const field = document.createElement('input'); field.id = 'typeHere';"
            "field.style.cssText = 'position: fixed; left: 10%; top: 10%; width: 30%; height: 8%;';"
            "document.body.appendChild(field);"
            "window.clicks = []; document.addEventListener('click', e => window.clicks.push(e.target.id || e.target.tagName));"
            "'set'")).toString();
        ASSERT_EQ(set, QStringLiteral("set"));
    }
    QString FieldText(ui::WebBrowser& browser) {
        return Evaluate(browser, QStringLiteral("document.getElementById('typeHere').value")).toString();
    }
    QString FocusedElement(ui::WebBrowser& browser) {
        return Evaluate(browser, QStringLiteral("document.hasFocus() && document.activeElement ? document.activeElement.id : ''"))
            .toString();
    }
    QStringList Clicks(ui::WebBrowser& browser) {
        return Evaluate(browser, QStringLiteral("window.clicks.join('|')")).toString().split(u'|', Qt::SkipEmptyParts);
    }
    // The bakery's proposal workspace (`opened`) on its "Cost Saving Analysis" tab (its
    // header tapped through the window, at `tabHeader`), the report page loaded. Skipped, or
    // failed in continuous integration, as the first web view's test is, when another
    // program holds the report page's port.
    void OpenTheReportPage() {
        TProposalViewNew*& proposal = opened;
        SetZone("America/New_York");
        ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
        ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Harbor Street Bakery")));
        ASSERT_TRUE(TapOnScreen(Overview().btnProposals));
        ASSERT_TRUE(WaitForScreen(TViewEnum::EditProposalNew));
        ASSERT_TRUE(Settle());
        proposal = Frame<TProposalViewNew>(TViewEnum::EditProposalNew);
        if (const QString held = ReportPortTaken(); !held.isEmpty()) {
            if (testsupport::InContinuousIntegration()) FAIL() << held.toStdString();
            GTEST_SKIP() << held.toStdString();
        }
        tabHeader = ReportTabHeader(*proposal);
        uitest::TapThroughWindow(host->Widget(), tabHeader);
        ASSERT_EQ(proposal->tcProposalView->ActiveTab(), proposal->tabCostSavingAnalysis);
        ASSERT_TRUE(Pump([&] { return PageLoaded(*proposal); }, 120000)) << ReportStatus(*proposal).toStdString();
    }
    TProposalViewNew* opened = nullptr;
    QPointF tabHeader;
    // The report page is loaded anew: it waits to be signed and has no state of a test's.
    bool PageLoaded(TProposalViewNew& proposal) {
        return ReportStatus(proposal) == QLatin1String("sign above") &&
               Evaluate(*proposal.ProposalController().webCostAndSavings, QStringLiteral("typeof window.questionMark"))
                       .toString() == QLatin1String("undefined");
    }
    // The back arrow of a screen's header, tapped through the window, leads to `to`.
    void BackOnScreen(TNavigationHeader* header, TViewEnum to) {
        ASSERT_TRUE(TapOnScreen(header->btnLeft));
        ASSERT_TRUE(WaitForScreen(to));
        ASSERT_TRUE(Settle());
    }
};

TEST_F(QuestionsOverWebViews, TheRedMinusAsksOverTheReportPageAndIsAnswered) {
    ASSERT_NO_FATAL_FAILURE(OpenTheReportPage());
    if (IsSkipped()) return;
    TProposalViewNew& proposal = *opened;
    ui::WebBrowser& report = *proposal.ProposalController().webCostAndSavings;
    const auto pageLoaded = [&] { return PageLoaded(proposal); };
    ASSERT_NO_FATAL_FAILURE(GiveThePageAState(report));
    // A stroke on its canvas, through the window: the page holds a signature.
    ASSERT_TRUE(BringIntoSight(report, QStringLiteral("canvas")));
    const QRectF canvas = PagePlace(report, QStringLiteral("canvas"));
    ASSERT_TRUE(StrokeOnPage({canvas.center() - QPointF(60, 10), canvas.center(), canvas.center() + QPointF(60, 12)}));
    const QString state = PageState(report);
    ASSERT_FALSE(state.endsWith(QStringLiteral(" | 0"))) << "the stroke drew on the canvas: " << state.toStdString();

    ui::FormDialogs shown(*form);
    ui::DialogServiceScope shownScope(shown);
    // The only proposal: the minus says why it cannot delete it.
    ASSERT_NO_FATAL_FAILURE(
        ShowTheCannotDeleteMessage(proposal, shown, QStringLiteral("WebViewQuestionCannotDelete"), report));
    ASSERT_NO_FATAL_FAILURE(AnswerOnScreen(shown, QStringLiteral("OK")));
    ASSERT_NO_FATAL_FAILURE(ExpectThePageAsItWas(report, state));

    // A second proposal (the page shows it, loaded anew), then the question over it,
    // answered No.
    ASSERT_TRUE(TapOnScreen(proposal.btnAddProposal));
    ASSERT_TRUE(Advance(pageLoaded, 120000)) << ReportStatus(proposal).toStdString();
    ASSERT_NO_FATAL_FAILURE(GiveThePageAState(report));
    const QString secondState = PageState(report);
    ASSERT_TRUE(TapOnScreen(proposal.btnDeleteProposal));
    ASSERT_NE(shown.Current(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectTheDisplayShowsTheDialog(QStringLiteral("WebViewQuestionDeleteProposal"), shown,
                                                           QStringLiteral("Do you want to delete the current Proposal?"), report));
    ASSERT_NO_FATAL_FAILURE(AnswerOnScreen(shown, QStringLiteral("No")));
    ASSERT_NO_FATAL_FAILURE(ExpectThePageAsItWas(report, secondState));
    Shot(QStringLiteral("WebViewQuestionAnswered"));

    ASSERT_NO_FATAL_FAILURE(BackOnScreen(proposal.NavigationHeader1, TViewEnum::CaseData));
    ExpectNoFailureLogged();
}

// The report page holds the keyboard (its field was tapped and typed into). The red
// minus opens its message over the page, and at once, before the event loop turns (the
// page's view still shows there, its picture not yet taken), a tap on the page and a
// key are given through the window: neither reaches the page (the page's clicks and
// its field show them not, though what the page took after them came in order after
// them). Once the message is answered, the keyboard is the page's again: typing goes
// on in its field. When the keyboard was the form's instead (a tap on the screen
// outside the page), the page does not take it after a message, whether the program
// brought it of itself (the window not painted since that tap) or a later tap did.
TEST_F(QuestionsOverWebViews, NothingReachesThePageUnderAMessageAndItsKeyboardComesBack) {
    ASSERT_NO_FATAL_FAILURE(OpenTheReportPage());
    if (IsSkipped()) return;
    TProposalViewNew& proposal = *opened;
    ui::WebBrowser& report = *proposal.ProposalController().webCostAndSavings;
    ASSERT_NO_FATAL_FAILURE(GiveThePageAState(report));
    ASSERT_NO_FATAL_FAILURE(GiveThePageAField(report));
    QWidget* window = host->Widget();
    ASSERT_NO_FATAL_FAILURE(ActivateTheWindow());

    // The keyboard to the page: its field tapped, typed into.
    ASSERT_TRUE(TapOnPage(report, QStringLiteral("#typeHere")));
    ASSERT_TRUE(Pump([&] { return FocusedElement(report) == QLatin1String("typeHere"); })) << FocusedElement(report).toStdString();
    ASSERT_TRUE(uitest::InWebView(QApplication::focusWidget()));
    TypeThroughWindow(QStringLiteral("ab"));
    ASSERT_TRUE(Pump([&] { return FieldText(report) == QLatin1String("ab"); })) << FieldText(report).toStdString();
    ASSERT_TRUE(BringIntoSight(report, QStringLiteral("#tapSpot")));
    const QPointF spot = PagePlace(report, QStringLiteral("#tapSpot")).center();
    const QStringList clicksBefore = Clicks(report);

    ui::FormDialogs shown(*form);
    ui::DialogServiceScope shownScope(shown);
    ASSERT_TRUE(TapOnScreen(proposal.btnDeleteProposal));
    ASSERT_NE(shown.Current(), nullptr);
    ASSERT_TRUE(uitest::InWebView(window->childAt(spot.toPoint()))) << "the page's view still shows there";
    uitest::TapThroughWindow(window, spot);
    KeyThroughWindow(u'x');
    ASSERT_NO_FATAL_FAILURE(
        ExpectTheDisplayShowsTheDialog(QStringLiteral("WebViewMessageRightAfterItOpened"), shown, kCannotDelete, report));
    ASSERT_NO_FATAL_FAILURE(AnswerOkAndUncover(shown, report));
    EXPECT_TRUE(uitest::InWebView(QApplication::focusWidget())) << "the page has the keyboard again";
    TypeThroughWindow(QStringLiteral("cd"));
    ASSERT_TRUE(Pump([&] { return FieldText(report).endsWith(QLatin1String("cd")); })) << FieldText(report).toStdString();
    EXPECT_EQ(FieldText(report), QStringLiteral("abcd")) << "the key given under the message did not reach the page";
    // A tap on the field now: the page's clicks after the earlier ones show it alone.
    ASSERT_TRUE(TapOnPage(report, QStringLiteral("#typeHere")));
    ASSERT_TRUE(Pump([&] { return Clicks(report).size() > clicksBefore.size(); }));
    EXPECT_EQ(Clicks(report).mid(clicksBefore.size()), QStringList{QStringLiteral("typeHere")})
        << "the tap given under the message did not reach the page";

    // The keyboard to the form (a tap on the screen outside the page that changes
    // nothing there, so that the window need not paint), the tap handled, then a
    // message the program brings of itself (no tap brought it): once it is answered,
    // the keyboard stays the form's. So it does after the red minus's message.
    uitest::TapThroughWindow(window, tabHeader);
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == window; }));
    ASSERT_NO_FATAL_FAILURE(HandleWhatWasPosted());
    const QString ofItself = QStringLiteral("A message no tap brought");
    ui::Dialogs::ShowMessage(ofItself);
    ASSERT_NO_FATAL_FAILURE(
        ExpectTheDisplayShowsTheDialog(QStringLiteral("WebViewMessageNoTapBrought"), shown, ofItself, report));
    ASSERT_NO_FATAL_FAILURE(AnswerOkAndUncover(shown, report));
    EXPECT_EQ(QApplication::focusWidget(), window) << "the page took the keyboard after a message no tap brought";
    ASSERT_NO_FATAL_FAILURE(
        ShowTheCannotDeleteMessage(proposal, shown, QStringLiteral("WebViewMessageWithTheKeyboardInTheForm"), report));
    ASSERT_NO_FATAL_FAILURE(AnswerOkAndUncover(shown, report));
    EXPECT_EQ(QApplication::focusWidget(), window);
    TypeThroughWindow(QStringLiteral("z"));
    // The page's field takes the next key only once it is tapped: "z" went elsewhere.
    ASSERT_TRUE(TapOnPage(report, QStringLiteral("#typeHere")));
    ASSERT_TRUE(Pump([&] { return uitest::InWebView(QApplication::focusWidget()); }));
    TypeThroughWindow(QStringLiteral("e"));
    ASSERT_TRUE(Pump([&] { return FieldText(report).endsWith(QLatin1String("e")); })) << FieldText(report).toStdString();
    EXPECT_EQ(FieldText(report), QStringLiteral("abcde"));
    Shot(QStringLiteral("WebViewKeyboardBackAfterTheMessage"));

    ASSERT_NO_FATAL_FAILURE(BackOnScreen(proposal.NavigationHeader1, TViewEnum::CaseData));
    ExpectNoFailureLogged();
}

// A button of the report page that a tap focused (as the page's own "Sign again" is
// focused when tapped) has the keyboard again once the message over the page is
// answered: the same element is focused and Space presses it, as it did before.
TEST_F(QuestionsOverWebViews, AButtonATapFocusedHasTheKeyboardAgainAfterTheMessage) {
    ASSERT_NO_FATAL_FAILURE(OpenTheReportPage());
    if (IsSkipped()) return;
    TProposalViewNew& proposal = *opened;
    ui::WebBrowser& report = *proposal.ProposalController().webCostAndSavings;
    const QString set = Evaluate(report, QStringLiteral(
        "const button = document.createElement('button'); button.id = 'pressHere'; button.textContent = 'Press here';"
        "button.style.cssText = 'position: fixed; left: 10%; top: 10%; width: 30%; height: 8%;';"
        "window.presses = 0; button.addEventListener('click', () => ++window.presses);"
        "document.body.appendChild(button); 'set'")).toString();
    ASSERT_EQ(set, QStringLiteral("set"));
    const auto presses = [&] { return Evaluate(report, QStringLiteral("window.presses")).toInt(); };
    ASSERT_NO_FATAL_FAILURE(ActivateTheWindow());

    ASSERT_TRUE(TapOnPage(report, QStringLiteral("#pressHere")));
    ASSERT_TRUE(Pump([&] { return presses() == 1 && FocusedElement(report) == QLatin1String("pressHere"); }))
        << FocusedElement(report).toStdString();
    SpaceThroughWindow();
    ASSERT_TRUE(Pump([&] { return presses() == 2; })) << "Space presses the focused button";

    ui::FormDialogs shown(*form);
    ui::DialogServiceScope shownScope(shown);
    ASSERT_NO_FATAL_FAILURE(
        ShowTheCannotDeleteMessage(proposal, shown, QStringLiteral("WebViewMessageOverAFocusedButton"), report));
    ASSERT_NO_FATAL_FAILURE(AnswerOkAndUncover(shown, report));
    EXPECT_TRUE(uitest::InWebView(QApplication::focusWidget())) << "the page has the keyboard again";
    EXPECT_TRUE(Pump([&] { return FocusedElement(report) == QLatin1String("pressHere"); }))
        << "focused: " << FocusedElement(report).toStdString();
    SpaceThroughWindow();
    EXPECT_TRUE(Pump([&] { return presses() == 3; })) << "Space presses the button again";
    Shot(QStringLiteral("WebViewButtonKeyboardBackAfterTheMessage"));

    ASSERT_NO_FATAL_FAILURE(BackOnScreen(proposal.NavigationHeader1, TViewEnum::CaseData));
    ExpectNoFailureLogged();
}

TEST_F(QuestionsOverWebViews, AMessageOverTheStepPageIsSeenAndAnswered) {
    SetZone("America/New_York");
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Harbor Street Bakery")));
    listview::TKOListView* steps = Overview().lvAuditSteps;
    const int row = RowOf(steps, QStringLiteral("Client and Project"));
    ASSERT_GE(row, 0) << RowTexts(steps).join(u'|').toStdString();
    ASSERT_TRUE(clickRowButton(steps, row, QStringLiteral("ButtonRight")));
    ASSERT_TRUE(Settle());
    auto* popup = dynamic_cast<TSubControllerAuditStepInfo*>(Overview().CaseDataController().tempSubController.get());
    ASSERT_NE(popup, nullptr) << ShownTexts().toStdString();
    ASSERT_NE(popup->htmlContainer, nullptr);
    TKelvaneWebContainer& step = *popup->htmlContainer;
    ASSERT_TRUE(Pump([&] {
        return Evaluate(step, QStringLiteral("document.readyState == 'complete' && !!document.querySelector('h3')")).toBool();
    }, 60000));
    ASSERT_NO_FATAL_FAILURE(GiveThePageAState(step));
    const QString state = PageState(step);

    // The application's message (as a screen reports something) over the pop-up.
    ui::FormDialogs shown(*form);
    ui::DialogServiceScope shownScope(shown);
    const QString message = QStringLiteral("The project file was saved.");
    app->ShowMessage(message);
    ASSERT_NO_FATAL_FAILURE(ExpectTheDisplayShowsTheDialog(QStringLiteral("WebViewMessageOverStepPage"), shown, message, step));
    ASSERT_NO_FATAL_FAILURE(AnswerOnScreen(shown, QStringLiteral("OK")));
    ASSERT_NO_FATAL_FAILURE(ExpectThePageAsItWas(step, state));

    // The pop-up closes with its Done, and the back arrow leaves the overview.
    ASSERT_TRUE(TapOnScreen(popup->view->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_NO_FATAL_FAILURE(BackOnScreen(Overview().NavigationHeader1, TViewEnum::Home));
    ExpectNoFailureLogged();
}

}  // namespace
