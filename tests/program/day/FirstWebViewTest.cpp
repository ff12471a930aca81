// The first web view of a run on the display a user has (xcb, under the test's own
// Xvfb): a step page opened with "Info..." on the overview's to-do list is the first
// web view of the program, then the proposal workspace's report page. Each renders
// (the page's own script reports what it shows, and the window as the display shows it
// is not black and has that text drawn) and the window lives on. Run in a process of
// its own (test_program_first_web_view), so that nothing shows a web view before. Then
// what the web engine wrote is looked for: nothing in the home folder.

#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/WebBrowser.h"
#include "screens/case/AuditStepInfoPopup.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/documents/DocumentPopup.h"
#include "screens/frames/WebContainer.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/program/day/support/WorkingDayFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <QWindow>

namespace {

using namespace daytest;

class FirstWebView : public WorkingDayFixture {
protected:
    // Where the text of the first element that `selector` names lies in the window
    // (points): the box of the element's contents in the page, moved to the browser's
    // place. Empty when the page has no such element or it holds no text.
    QRectF TextPlace(ui::WebBrowser& browser, const QString& selector) {
        const QVariantList box =
            Evaluate(browser, QStringLiteral("(function (e) { if (!e) return []; const r = document.createRange();"
                                             " r.selectNodeContents(e); const b = r.getBoundingClientRect();"
                                             " return [b.left, b.top, b.width, b.height]; })(document.querySelector('%1'))")
                                  .arg(selector))
                .toList();
        if (box.size() != 4) return QRectF();
        const ui::RectF at = browser.AbsoluteRect();
        return QRectF(at.left + box[0].toDouble(), at.top + box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
    }
    // The display's picture of the window once the place of `browser` shows its page
    // there: nine in ten of its pixels not black, and dark glyphs where the page has the
    // text of `selector` (the display shows what the page's script has written; waited
    // for up to 30 s). Saved as <name>.png.
    QImage PictureWithPage(const QString& name, ui::WebBrowser& browser, const QString& selector) {
        host->Flush();
        // Nothing lies over the page: its own view shows it, not a still picture.
        EXPECT_FALSE(browser.Covered()) << name.toStdString();
        const QRectF text = TextPlace(browser, selector);
        EXPECT_FALSE(text.isEmpty()) << selector.toStdString();
        QImage picture;
        const bool shown = Pump([&] {
            picture = uitest::DisplayPicture(host->Widget());
            return LitShare(picture, browser.AbsoluteRect()) > 0.9 &&
                   !uitest::InkBox(picture, text, 0xFFFFFFFF, 127).isEmpty();
        });
        picture.save(uitest::ScreenshotDir() + u'/' + name + QStringLiteral(".png"));
        EXPECT_TRUE(shown) << name.toStdString() << ": the display does not show the page's " << selector.toStdString();
        return picture;
    }
    // The share of pixels in `rect` (window points) that are not black.
    static double LitShare(const QImage& shot, const ui::RectF& rect) {
        return uitest::LitShare(shot, QRectF(QPointF(rect.left, rect.top), QPointF(rect.right, rect.bottom)));
    }
    // The window is still shown on the display.
    void ExpectTheWindowLives() {
        QWidget* window = host->Widget();
        ASSERT_TRUE(window->isVisible());
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_TRUE(window->windowHandle()->isExposed());
    }
};

TEST_F(FirstWebView, TheStepPageThenTheReportPageRenderOnTheDisplay) {
    SetZone("America/New_York");
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Harbor Street Bakery")));

    // "Info..." of the step "Client and Project": the step page in the to-do pop-up.
    listview::TKOListView* steps = Overview().lvAuditSteps;
    const int row = RowOf(steps, QStringLiteral("Client and Project"));
    ASSERT_GE(row, 0) << RowTexts(steps).join(u'|').toStdString();
    ASSERT_TRUE(clickRowButton(steps, row, QStringLiteral("ButtonRight")));
    ASSERT_TRUE(Settle());
    auto* popup = dynamic_cast<TSubControllerAuditStepInfo*>(Overview().CaseDataController().tempSubController.get());
    ASSERT_NE(popup, nullptr) << ShownTexts().toStdString();
    ASSERT_NE(popup->htmlContainer, nullptr);
    TKelvaneWebContainer& step = *popup->htmlContainer;
    const QString stepScript = QStringLiteral(
        "document.readyState == 'complete' && document.querySelector('h3') ? "
        "document.querySelector('h3').textContent + ' | ' + typeof jQuery : ''");
    QString stepShows;
    ASSERT_TRUE(Pump([&] {
        stepShows = Evaluate(step, stepScript).toString();
        return !stepShows.isEmpty();
    }, 60000));
    EXPECT_EQ(stepShows, QStringLiteral("Client and project | function"));
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowLives());
    const QImage stepShot = PictureWithPage(QStringLiteral("FirstWebViewStepPage"), step, QStringLiteral("h3"));
    ASSERT_FALSE(stepShot.isNull());
    EXPECT_GT(LitShare(stepShot, ui::RectF(0, 0, form->Width(), form->Height())), 0.9);
    EXPECT_GT(LitShare(stepShot, step.AbsoluteRect()), 0.9);
    ASSERT_TRUE(TapOn(popup->view->btnDone));
    ASSERT_TRUE(Settle());

    // The report page of the proposal workspace, which reads the report server.
    ASSERT_NO_FATAL_FAILURE(OpenTheProposals());
    TProposalViewNew& proposal = Proposals();
    // Another program that took the report page's port before the program started
    // (a test of another checkout) would answer the page instead: the rest is skipped
    // then, and fails in continuous integration.
    if (const QString held = ReportPortTaken(); !held.isEmpty()) {
        if (testsupport::InContinuousIntegration()) FAIL() << held.toStdString();
        GTEST_SKIP() << held.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(OpenTheReportTab(proposal));
    // The page shows what it read: the client, and the totals it works out last.
    ui::WebBrowser& report = *proposal.ProposalController().webCostAndSavings;
    const QString reportScript = QStringLiteral(
        "(document.getElementById('total') || {}).textContent ? "
        "document.getElementById('client').textContent + ' | ' + document.getElementById('total').textContent : ''");
    QString reportShows;
    ASSERT_TRUE(Pump([&] {
        reportShows = Evaluate(report, reportScript).toString();
        return !reportShows.isEmpty() || ReportStatus(proposal).startsWith(u"failed");
    }, 120000));
    EXPECT_TRUE(reportShows.startsWith(QStringLiteral("Harbor Street Bakery | $"))) << reportShows.toStdString() << " / "
                                                                                 << ReportStatus(proposal).toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowLives());
    const QImage reportShot = PictureWithPage(QStringLiteral("FirstWebViewReportPage"), report, QStringLiteral("#total"));
    EXPECT_GT(LitShare(reportShot, report.AbsoluteRect()), 0.9);

    // Signed on its canvas and filed with its button, through the window, the page files its
    // report: its page images open over it, Done files them.
    ASSERT_EQ(ReportStatus(proposal), QStringLiteral("sign above"));
    ASSERT_TRUE(SignAndFileTheReport(report));
    ASSERT_TRUE(Pump([&] { return Find<TSubViewFrmDocument>() != nullptr || ReportStatus(proposal).startsWith(u"failed"); },
                     180000));
    ASSERT_NE(Find<TSubViewFrmDocument>(), nullptr) << ReportStatus(proposal).toStdString();
    ASSERT_TRUE(TapOn(Find<TSubViewFrmDocument>()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Pump([&] { return ReportStatus(proposal) == QLatin1String("filed"); }, 60000)) << ReportStatus(proposal).toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectTheWindowLives());
    ASSERT_NO_FATAL_FAILURE(Back(proposal.NavigationHeader1, TViewEnum::CaseData));
    ExpectNoFailureLogged();

    // What the web engine wrote lies where the program keeps it: each profile's storage
    // in the folder the program gives it (in its documents folder), the profile's
    // preferences in the per-user data folder that the program moves into a documents
    // folder the user names (as the test program's entry does). The home folder, a new
    // user's, holds nothing.
    const QString userData = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(userData.isEmpty());
    for (const QString& profile : {QStringLiteral("EdgeCache_AuditStep"), QStringLiteral("EdgeCache_Proposal")}) {
        EXPECT_TRUE(QDir(webStorage).exists(profile)) << profile.toStdString();
        EXPECT_TRUE(QDir(userData).exists(QCoreApplication::applicationName() + QStringLiteral("/QtWebEngine/") + profile))
            << profile.toStdString();
    }
    EXPECT_EQ(QDir(QDir::homePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

}  // namespace
