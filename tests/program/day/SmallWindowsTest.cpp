// Every screen and pop-up of the working day, and the New File Setup, in the windows
// of a landscape tablet (1280 by 800, also 2560 by 1600 pixels at scale 2), a portrait
// one (800 by 1280) and the two of 1024 by 768: the window is sized before the program
// starts, and each screen and pop-up is opened in it as a user opens it. Every button
// and field that shows on it is brought into the window by the wheel turned over the
// page through the window (a screen higher than the window scrolls) and is then on top
// at its middle; the New File Setup's last buttons are reached by a drag of the page.
// The last button of each screen and pop-up is then tapped where it shows, and the walk
// goes on through it. Each screen and pop-up is shot with its page at the end
// (SmallWindow*.png).

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/PageScrollBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "screens/account/AccountScreen.h"
#include "screens/account/CaseCompleteScreen.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/account/WelcomeScreen.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/FileNotesPopup.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/NewFileWithProgramScreen.h"
#include "screens/case/SideBarHome.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/PdfDocumentPopup.h"
#include "screens/drawings/DrawingsScreen.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/SubController.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/ExitChecklistPopup.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/InstallerTimesPopup.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemNotes.h"
#include "screens/items/MaterialListPopup.h"
#include "screens/photos/PhotoPopups.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/records/BuildingInfoScreen.h"
#include "screens/records/ClientInfoScreen.h"
#include "screens/records/UtilityEditorPopup.h"
#include "sync/SyncJob.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/program/day/support/WorkingDayFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <optional>

namespace {

using namespace daytest;

// One window of the suite. The name serves twice: as the suffix of the test case's name, where
// only letters, digits and underscores are allowed and no two may be alike, and as part of each
// shot's file name, so that the shots of one window don't overwrite those of another.
struct WindowSize {
    const char* name;
    int width;
    int height;
};

// The walk is cut into parts that share one running program, each starting on the screen where the
// part before it stopped. Points are in window coordinates throughout: what AbsoluteRect gives is
// compared with the window's size and handed to ObjectAtPoint or to an event unchanged.
class SmallWindows : public WorkingDayFixture, public ::testing::WithParamInterface<WindowSize> {
protected:
    // The base SetUp has to run first, since the host widget is used right after it. The program
    // itself is started later, by Start() in WelcomeAndSignIn.
    void SetUp() override {
        WorkingDayFixture::SetUp();
        // Sized before it shows: the program starts in this window.
        host->Widget()->resize(GetParam().width, GetParam().height);
    }

    // Both sizes come from the test parameter and not from the widget, so the checks hold the page
    // to the size asked for.
    float WindowWidth() const { return float(GetParam().width); }
    float WindowHeight() const { return float(GetParam().height); }

    // A point of the window over the page itself, where the wheel turns the page: no
    // list, scroll box, field or drawing surface lies under it.
    std::optional<ui::PointF> PagePoint() const {
        // A coarse grid is enough, as one free point will do. At 1280 by 800 it has 21 rows (y
        // from 40 to 780) and 24 columns (x from 4 to 1223). The search starts at the top left and
        // stops at the first hit.
        for (float y = 40; y < WindowHeight() - 4; y += 37)
            for (float x = 4; x < WindowWidth() - 4; x += 53) {
                bool onPage = false;
                // The first telling control on the way up from the hit one decides. If the page
                // box is met first, the point is on the page; if something that may keep the wheel
                // for itself is met first, it isn't. A chain that ends without the page box, as
                // over something laid outside it, doesn't count either.
                for (ui::Control* c = form->ObjectAtPoint({x, y}); c; c = c->Parent()) {
                    // Asked before the scroll box test below, so that the page's own box is never
                    // taken for an inner one.
                    if (c == form->sbScreens) {
                        onPage = true;
                        break;
                    }
                    if (dynamic_cast<ui::CustomScrollBox*>(c) || dynamic_cast<ui::Edit*>(c) ||
                        dynamic_cast<ui::ComboBox*>(c) || c->AutoCapture())
                        break;
                }
                if (onPage) return ui::PointF{x, y};
            }
        // With no free point there is no wheel turn: Wheel then returns false and its callers stop
        // turning.
        return std::nullopt;
    }

    // One notch of the wheel through the window; towards the page's end when `down`.
    bool Wheel(bool down) {
        // Looked up anew for every notch, because the last one may have moved a list or a field
        // under the earlier point.
        const std::optional<ui::PointF> at = PagePoint();
        if (!at) return false;
        const QPointF p(at->x, at->y);
        // An angle delta of 120 is one notch of a common mouse wheel in Qt, and a negative one
        // turns towards the end of the page. The pixel delta stays empty, as it does for a plain
        // wheel.
        QWheelEvent wheel(p, host->Widget()->mapToGlobal(p), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent to the host widget and not to the page box, so the event takes the same way through
        // the window as a real one. sendEvent handles it before it returns, which is why a local
        // event object will do and why callers can read the new positions at once.
        QApplication::sendEvent(host->Widget(), &wheel);
        return true;
    }

    // The page brought to its end by the wheel.
    void WheelToTheEnd() {
        // The limit of 80 notches ends the loop when the page doesn't move. Nothing is reported in
        // that case; a page already at its end gets no notch at all.
        for (int i = 0; i < 80 && form->sbScreens->ViewportPosition().y < form->sbScreens->MaxViewportPosition().y; ++i)
            if (!Wheel(true)) break;
    }

    // The point by which a control is judged and looked for. It changes with every scroll, so
    // callers work it out again after a turn and don't keep it.
    static ui::PointF Middle(const ui::Control* c) {
        const ui::RectF r = c->AbsoluteRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The control is brought into the window by the wheel and is then on top at its
    // middle.
    ::testing::AssertionResult Reach(ui::Control* control) {
        // Each round measures afresh and picks its direction: in a window 800 high, a middle at
        // 950 turns the page down and one at -30 turns it up. It stops as soon as the middle is
        // inside, so the control's edges may still stick out. After 80 rounds the check below
        // gives the verdict.
        for (int turn = 0; turn < 80; ++turn) {
            const ui::PointF m = Middle(control);
            if (m.y >= 0 && m.y < WindowHeight()) break;
            if (!Wheel(m.y >= WindowHeight())) return ::testing::AssertionFailure() << "no place for the wheel";
        }
        // Measured once more because the loop may have run out of rounds. The wheel moves the page
        // only up and down, so a middle beyond the left or right edge is found here and can't be
        // mended by turning.
        const ui::PointF m = Middle(control);
        if (m.x < 0 || m.x >= WindowWidth() || m.y < 0 || m.y >= WindowHeight())
            return ::testing::AssertionFailure() << "its middle stays at (" << m.x << ", " << m.y << "), off the window";
        ui::Control* hit = form->ObjectAtPoint(m);
        // The hit control may be the target or something inside it, such as the text on a button.
        for (ui::Control* c = hit; c; c = c->Parent())
            if (c == control) return ::testing::AssertionSuccess();
        // It may also be a parent of the target, when the inner part leaves the hit to what it
        // sits in. Anything else on top, or nothing at all, means that a tap at the middle
        // wouldn't get to the target; a null hit matches neither loop.
        for (ui::Control* c = control; c; c = c->Parent())
            if (c == hit) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "covered by " << (hit ? hit->Name().toStdString() : std::string("nothing"));
    }

    // Inside what clips it (a list's rows, an inner scroll box's content, a part hidden
    // on purpose are reached by their own scrolling, or not at all).
    bool InsideItsClip(const ui::Control* control) const {
        // Only the middle has to be inside, the same point that Reach tests, so a control that is
        // partly cut off still counts.
        const ui::PointF m = Middle(control);
        // The climb ends at the page box, so a control that is merely below the window stays a
        // target: the wheel can bring it in. Inner scroll boxes rule a control out wherever it
        // lies in them, because the wheel over the page doesn't move their content.
        for (const ui::Control* p = control->Parent(); p && p != form->sbScreens; p = p->Parent()) {
            if (dynamic_cast<const ui::CustomScrollBox*>(p)) return false;
            if (p->ClipChildren() && !p->AbsoluteRect().Contains(m)) return false;
        }
        return true;
    }

    // The buttons and fields a user taps under `root`.
    std::vector<ui::Control*> Targets(ui::Control* root) const {
        // Filled with a parent before its children, in the order of the control tree. The pointers
        // hold only as long as the screen isn't rebuilt, which suits the caller: it turns the
        // wheel between them but taps nothing.
        std::vector<ui::Control*> targets;
        // A std::function, because the lambda calls itself for the children.
        std::function<void(ui::Control*)> walk = [&](ui::Control* c) {
            // A hidden control takes its whole subtree with it, whatever its children say of their
            // own visibility.
            if (!c->Visible()) return;
            // A list follows the finger itself; its rows are reached by scrolling it.
            if (c != root && c->AutoCapture() && !dynamic_cast<ui::Edit*>(c)) return;
            // A control collapsed to a point or less can't be tapped and is left out. A
            // TKelvaneButton counts even with no click handler and no focus, so a button that
            // isn't wired up must still be in reach.
            const bool taps = c->HitTest() && c->AbsoluteEnabled() && c->Width() > 1 && c->Height() > 1 &&
                              (c->OnClick || c->CanFocus() || dynamic_cast<TKelvaneButton*>(c));
            // A pop-up's frame is no button, even if it takes hits or focus. It is only kept off
            // the list here; the walk below still goes into its children.
            if (taps && !dynamic_cast<TSubViewFrame*>(c) && InsideItsClip(c)) targets.push_back(c);
            for (ui::Control* child : c->Controls()) walk(child);
        };
        walk(root);
        return targets;
    }

    // Every button and field under `root` can be reached; the page is then shot at its
    // end, with `last` (tapped by the caller) in the window.
    void ExpectEverythingReachable(const QString& name, ui::Control* root, ui::Control* last = nullptr) {
        // Adds the screen's name to every failure below, as the same checks run for all screens.
        SCOPED_TRACE(name.toStdString());
        // Settled before anything is measured, since positions read during a movement would be out
        // of date. An ASSERT leaves only this function: callers that use it without
        // ASSERT_NO_FATAL_FAILURE go on to their next step.
        ASSERT_TRUE(Settle());
        ASSERT_NE(root, nullptr);
        const std::vector<ui::Control*> targets = Targets(root);
        // Without this check a root that shows nothing to tap would pass, the loop having nothing
        // to test.
        EXPECT_FALSE(targets.empty());
        // EXPECT and not ASSERT, so that one run names every control out of reach. The targets are
        // tried one after another from wherever the last one left the page, so the wheel may turn
        // both ways.
        for (ui::Control* target : targets) {
            const QString label = target->Name().isEmpty() ? target->ClassName() : target->Name();
            EXPECT_TRUE(Reach(target)) << label.toStdString();
        }
        // To the end first and then to `last`: when that one lies higher up, such as a back arrow
        // in the header, Reach may turn the page back, and the shot shows the page where `last` is
        // in view.
        WheelToTheEnd();
        if (last) EXPECT_TRUE(Reach(last)) << "the last button " << last->Name().toStdString();
        Shot(QStringLiteral("SmallWindow%1%2").arg(QLatin1String(GetParam().name), name));
    }

    // Reached, then tapped where it shows.
    ::testing::AssertionResult ReachAndTap(ui::Control* control) {
        ::testing::AssertionResult reached = Reach(control);
        // Handed on as it is, so the caller's ASSERT prints why the control was out of reach. No
        // tap is sent in that case.
        if (!reached) return reached;
        return TapOn(control);
    }

    // A drag of the page through the window from its middle, by `dy` points.
    void DragPage(float dy) {
        // The press lands on whatever is at the window's middle, so the page has to follow a drag
        // that begins on one of its controls too.
        const QPointF from(WindowWidth() / 2, WindowHeight() / 2);
        // The last argument holds the buttons that are down once the event has happened: the left
        // one for press and moves, none for the release.
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, host->Widget()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(host->Widget(), &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Ten equal steps with the clock 16 ms further each time, about one frame, so the gesture
        // has a speed like that of a finger. With dy at -230 each step goes 23 points up, which
        // takes the page towards its end.
        for (int i = 1; i <= 10; ++i) {
            clock.Advance(16);
            send(QEvent::MouseMove, from + QPointF(0, dy * float(i) / 10), Qt::LeftButton);
        }
        // Released at the point of the tenth move, so the release adds no distance. The page is
        // then left to settle before anyone measures it.
        send(QEvent::MouseButtonRelease, from + QPointF(0, dy), Qt::NoButton);
        ASSERT_TRUE(Settle());
    }

    // The back arrow of the screen's navigation header, reached and tapped.
    void GoBack(TNavigationHeader* header, TViewEnum to) {
        // A failed ASSERT returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well. The wait for the screen comes before settling,
        // since what is touched next belongs to the new screen.
        ASSERT_TRUE(ReachAndTap(header->btnLeft));
        ASSERT_TRUE(WaitForScreen(to));
        ASSERT_TRUE(Settle());
    }

    void ToTheOverview(const QString& company) {
        // If another file's overview is open, it is left for Home first, and the file is then
        // opened from there.
        if (Current() == TViewEnum::CaseData) {
            ASSERT_NO_FATAL_FAILURE(GoBack(Overview().NavigationHeader1, TViewEnum::Home));
        }
        ASSERT_NO_FATAL_FAILURE(OpenFile(company));
    }

    void WelcomeAndSignIn();
    void HomeSynchronisationAndAccount();
    void NewFileSetup();
    void TheAuditorsScreens();
    void TheItemList();
    void PhotosNotesDrawingsProposalDocuments();
    void InstallerAndInspector();
};

void SmallWindows::WelcomeAndSignIn() {
    Start();
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    TWelcome& welcome = *Frame<TWelcome>(TViewEnum::Welcome);
    // Checked before anything is typed, so the reach of the button is tested on the empty form
    // too.
    ExpectEverythingReachable(QStringLiteral("Welcome"), &welcome, welcome.btnFinalizeAccountSetup);
    // Each field is brought in again before typing, as the check above left the page at the button
    // and not at the fields.
    ASSERT_TRUE(Reach(welcome.edtURL));
    ASSERT_TRUE(Type(welcome.edtURL, server->Address()));
    ASSERT_TRUE(Reach(welcome.edtUsername));
    ASSERT_TRUE(Type(welcome.edtUsername, QString::fromLatin1(testsupport::FakeServer::UserName)));
    ASSERT_TRUE(Reach(welcome.edtPassword));
    ASSERT_TRUE(Type(welcome.edtPassword, QString::fromLatin1(testsupport::FakeServer::Password)));
    ASSERT_TRUE(ReachAndTap(welcome.btnFinalizeAccountSetup));
    // Two waits, because the controller's flag and the worker thread are separate things: the walk
    // goes on only when both say that the synchronisation is over.
    ASSERT_TRUE(Pump([&] { return !welcome.WelcomeController().IsSynchronizing(); }, 120000));
    ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    // The Welcome page may have been turned to its end by then; that position must not carry over
    // to Home.
    EXPECT_EQ(form->sbScreens->ViewportPosition().y, 0) << "a screen comes with its top in view";
}

void SmallWindows::HomeSynchronisationAndAccount() {
    THome& home = *Frame<THome>(TViewEnum::Home);
    ExpectEverythingReachable(QStringLiteral("Home"), &home, home.SideBarHome1->btnSync);
    ASSERT_TRUE(ReachAndTap(home.SideBarHome1->btnSync));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Synchronize));
    TSynchronize& sync = *Frame<TSynchronize>(TViewEnum::Synchronize);
    ASSERT_TRUE(ReachAndTap(sync.btnGetPhotos));
    // The controller drops its thread when the run is over; the worker itself is waited for after
    // that, so the log is complete when the screen is checked.
    ASSERT_TRUE(Pump([&] { return sync.SynchronizeController().syncThread == nullptr; }, 120000));
    ASSERT_TRUE(Pump([] { return !TKVESyncThread::HasActiveWorker(); }));
    ExpectEverythingReachable(QStringLiteral("Synchronize"), &sync, sync.btnClose);
    // The log's last line shows in the window with the page at its end.
    {
        const ui::RectF log = sync.memLog->AbsoluteRect();
        // Measured right after the check above, which left the page at its end. The height is
        // tested too, because a log squeezed to almost nothing would also lie inside the window.
        EXPECT_LE(log.bottom, WindowHeight());
        EXPECT_GT(log.Height(), 60);
    }
    ASSERT_TRUE(ReachAndTap(sync.btnClose));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Home));

    // The frame is fetched before its screen is opened, so that the probe's target is already in
    // place when the Account screen comes up.
    TAccount& account = *Frame<TAccount>(TViewEnum::Account);
    // The connection probe asks the fake server instead of a host on the internet.
    account.AccountController().probeTarget.defaultHost = QStringLiteral("127.0.0.1");
    account.AccountController().probeTarget.port = server->Port();
    account.AccountController().probeTarget.configFile.clear();
    ASSERT_TRUE(ReachAndTap(home.SideBarHome1->btnAccount));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Account));
    ExpectEverythingReachable(QStringLiteral("Account"), &account, account.btnCopyToClipboard);
    // Emptied first, so that text found afterwards can only come from the tap.
    clipboard.SetText(QString());
    ASSERT_TRUE(ReachAndTap(account.btnCopyToClipboard));
    EXPECT_FALSE(clipboard.GetText().isEmpty()) << "the log is copied";
    ASSERT_TRUE(ReachAndTap(account.btnLeft));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Home));
    ASSERT_TRUE(Settle());
}

// The New File Setup: its last buttons below an 800-high window reached by a drag of
// the page; Cancel, then Create File.
void SmallWindows::NewFileSetup() {
    THome& home = *Frame<THome>(TViewEnum::Home);
    // Counted before both rounds, to be compared with the total after them.
    const int files = int(LocalFiles().size());
    for (bool create : {false, true}) {
        ASSERT_TRUE(ReachAndTap(home.SideBarHome1->btnNewFile));
        ASSERT_TRUE(WaitForScreen(TViewEnum::NewFileWithProgram));
        ASSERT_TRUE(Settle());
        TNewFileWithProgram& setup = *Frame<TNewFileWithProgram>(TViewEnum::NewFileWithProgram);
        TKelvaneButton* button = create ? setup.btnContinue : setup.btnCancel;
        // In a window high enough for the button there is nothing to drag, and the checks after
        // this block still hold.
        if (Middle(button).y >= WindowHeight()) {
            // Brings the middle to 80 points above the lower edge. With the middle at 950 in a
            // window of 800 the drag is -(950 - 800 + 80) = -230, and the button ends at 720,
            // provided the page goes that far.
            DragPage(-(Middle(button).y - WindowHeight() + 80));
            EXPECT_GT(form->sbScreens->ViewportPosition().y, 0);
        }
        // Asked before ReachAndTap, which would turn the wheel and so hide a drag that did
        // nothing.
        EXPECT_LT(Middle(button).y, WindowHeight()) << "brought into the window by the drag";
        if (create) ExpectEverythingReachable(QStringLiteral("NewFileSetup"), &setup, setup.btnContinue);
        ASSERT_TRUE(ReachAndTap(button));
        // Waits for the screen to change and also for no further switch to be pending, so that the
        // screen read below is the final one and not a stop on the way.
        ASSERT_TRUE(Advance([&] {
            return Current() != TViewEnum::NewFileWithProgram && !app->PresentationController().IsSwitchPending();
        }));
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Drain());
        // The new file opens on its client info.
        if (create) {
            ASSERT_EQ(Current(), TViewEnum::ClientInfo);
            ASSERT_NO_FATAL_FAILURE(GoBack(Frame<TClientInfo>(TViewEnum::ClientInfo)->NavigationHeader1, TViewEnum::CaseData));
            ASSERT_NO_FATAL_FAILURE(GoBack(Overview().NavigationHeader1, TViewEnum::Home));
        }
        // Both rounds have to end here, because the next one starts with Home's New File button.
        ASSERT_EQ(Current(), TViewEnum::Home);
    }
    EXPECT_EQ(int(LocalFiles().size()), files + 1) << "Cancel made no file, Create File one";
}

void SmallWindows::TheAuditorsScreens() {
    ASSERT_NO_FATAL_FAILURE(ToTheOverview(QStringLiteral("Harbor Street Bakery")));
    ExpectEverythingReachable(QStringLiteral("Overview"), &Overview(), Overview().SideBarCaseData1->btnCaseComplete);

    // The assessment date pop-up.
    ASSERT_TRUE(Reach(FindText(QStringLiteral("Assessment Date"))));
    ASSERT_TRUE(TapText(QStringLiteral("Assessment Date")));
    ASSERT_TRUE(Settle());
    // The pop-up is known by its date field: the frame is the field's ancestor, and Done is looked
    // for inside that frame only, so that the same word elsewhere can't be taken for it.
    auto* date = Find<ui::DateEdit>();
    ASSERT_NE(date, nullptr);
    ui::Control* dateDone = FindText(QStringLiteral("Done"), Ancestor<TSubViewFrame>(date));
    ExpectEverythingReachable(QStringLiteral("AssessmentDate"), Ancestor<TSubViewFrame>(date), dateDone);
    ASSERT_TRUE(ReachAndTap(dateDone));
    ASSERT_TRUE(Settle());

    ASSERT_TRUE(ReachAndTap(Overview().btnClientInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ClientInfo));
    TClientInfo& client = *Frame<TClientInfo>(TViewEnum::ClientInfo);
    ExpectEverythingReachable(QStringLiteral("ClientInfo"), &client, client.NavigationHeader1->btnLeft);
    ASSERT_NO_FATAL_FAILURE(GoBack(client.NavigationHeader1, TViewEnum::CaseData));

    ASSERT_TRUE(ReachAndTap(Overview().btnBuildingInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::BuildingInfo));
    TBuildingInfo& building = *Frame<TBuildingInfo>(TViewEnum::BuildingInfo);
    ExpectEverythingReachable(QStringLiteral("BuildingInfo"), &building, building.btnAddUtility);
    ASSERT_TRUE(ReachAndTap(building.btnAddUtility));
    // A plain pointer to what the controller owns, so it is good only while the pop-up is open and
    // isn't used after Cancel.
    TSubControllerEditUtility* utility = building.BuildingController().tempSubController.get();
    ASSERT_NE(utility, nullptr);
    ExpectEverythingReachable(QStringLiteral("UtilityEditor"), utility->EditView(), utility->EditView()->btnDone);
    // The editor is left by Cancel, which has no field of its own here and is found by its text
    // within the editor.
    ASSERT_TRUE(ReachAndTap(FindText(QStringLiteral("Cancel"), utility->EditView())));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_NO_FATAL_FAILURE(GoBack(building.NavigationHeader1, TViewEnum::CaseData));
}

void SmallWindows::TheItemList() {
    ASSERT_TRUE(ReachAndTap(Overview().btnInventory));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ListViewDisplay));
    TListViewDisplay& items = ItemList();
    ExpectEverythingReachable(QStringLiteral("AllItems"), &items, items.btnAllItemsAdd);
    ASSERT_TRUE(ReachAndTap(items.btnAllItemsAdd));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Reach(items.edtAddAdrea));
    ASSERT_TRUE(Type(items.edtAddAdrea, QStringLiteral("Back Office")));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(ReachAndTap(items.btnAddAreaMore));
    // The list controller keeps its current pop-up in this one member, whichever kind it is. The
    // cast therefore also proves that the tap opened the expected one; the same is done for the
    // item's info, the installer's times and the inspection.
    auto* areaInfo = dynamic_cast<TSubControllerLVAreaInfo*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(areaInfo, nullptr);
    ExpectEverythingReachable(QStringLiteral("AreaInfo"), areaInfo->Frame(), areaInfo->Frame()->btnDone);
    ASSERT_TRUE(ReachAndTap(areaInfo->Frame()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());

    ASSERT_TRUE(Reach(items.edtAddSearchCatalog));
    ASSERT_TRUE(Type(items.edtAddSearchCatalog, QStringLiteral("T8")));
    ASSERT_TRUE(Settle());
    // Checked with the search results on show. The root is the same frame as for AllItems, but
    // other controls are visible in it now, so the targets differ.
    ExpectEverythingReachable(QStringLiteral("AddItems"), &items, items.btnAddItemsBack);
    const int t8 = RowOf(items.lvAddItemsSearch, QStringLiteral("T8 Fluorescent 4ft 32W"), true);
    ASSERT_GE(t8, 0);
    ASSERT_TRUE(clickRowButton(items.lvAddItemsSearch, t8, QStringLiteral("ButtonMiddleRight")));
    ASSERT_TRUE(SettleList(items.lvAddItemsSearch));
    // The count dialog has its own member in the controller, apart from the other pop-ups, and is
    // tested for null before use.
    TfrmItemCount* count = items.ListController().itemCountDialog.get();
    ASSERT_NE(count, nullptr);
    ExpectEverythingReachable(QStringLiteral("ItemCount"), count, count->btnDone);
    ASSERT_TRUE(Reach(count->edtCount));
    ASSERT_TRUE(Type(count->edtCount, QStringLiteral("6")));
    ASSERT_TRUE(ReachAndTap(count->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());

    // Nothing is tapped between the count's Done and this line: the item's info comes up by itself
    // once the count is entered. The texts on show are printed if something else came instead.
    auto* info = dynamic_cast<TSubControllerItemInfo*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(info, nullptr) << ShownTexts().toStdString();
    ExpectEverythingReachable(QStringLiteral("ItemInfo"), info->Frame(), info->Frame()->btnDone);
    ASSERT_TRUE(ReachAndTap(info->Frame()->layNotes->btnAddNote));
    ASSERT_TRUE(Settle());
    {
        // Looked for by name, since a memo of another kind could be on show as well. The dialog is
        // the nearest rectangle around it and limits both the search for Done and the check.
        auto* memo = Find<ui::Memo>([](ui::Memo* m) { return m->Name() == QLatin1String("memoNoteDialog"); });
        ASSERT_NE(memo, nullptr) << "no note dialog";
        ui::Control* dialog = Ancestor<ui::Rectangle>(memo);
        ui::Control* done = FindText(QStringLiteral("Done"), dialog);
        ExpectEverythingReachable(QStringLiteral("NoteDialog"), dialog, done);
        ASSERT_TRUE(Reach(memo));
        ASSERT_TRUE(Type(memo, QStringLiteral("Ballast hums")));
        ASSERT_TRUE(ReachAndTap(done));
        ASSERT_TRUE(Drain());
        ASSERT_TRUE(Settle());
    }
    // The item's info stayed open under the note dialog, so `info` is still good here.
    ASSERT_TRUE(ReachAndTap(info->Frame()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    // From the area's items back to the list of all items, where the checklist button is.
    ASSERT_TRUE(ReachAndTap(items.btnAddItemsBack));
    ASSERT_TRUE(Settle());

    ASSERT_TRUE(ReachAndTap(items.btnAllItemsChecklist));
    ASSERT_TRUE(Settle());
    auto* checklist = Find<TSubViewFrmExitChecklist>();
    ASSERT_NE(checklist, nullptr);
    ExpectEverythingReachable(QStringLiteral("ExitChecklist"), checklist, checklist->btnDone);
    ASSERT_TRUE(ReachAndTap(checklist->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_NO_FATAL_FAILURE(GoBack(items.NavigationHeader1, TViewEnum::CaseData));
}

void SmallWindows::PhotosNotesDrawingsProposalDocuments() {
    // This pop-up and the notes below are found by their type and have to be closed in turn, as
    // the buttons that follow are on the overview beneath them.
    ASSERT_TRUE(ReachAndTap(Overview().SideBarCaseData1->btnPhotoNotes));
    ASSERT_TRUE(Settle());
    auto* photos = Find<TSubViewFrmAreaItemPhotos>();
    ASSERT_NE(photos, nullptr);
    ExpectEverythingReachable(QStringLiteral("Photos"), photos, photos->btnDone);
    ASSERT_TRUE(ReachAndTap(photos->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());

    ASSERT_TRUE(ReachAndTap(Overview().SideBarCaseData1->btnNotesAndMeasures));
    ASSERT_TRUE(Settle());
    auto* notes = Find<TSubViewFrmAreaItemNotes>();
    ASSERT_NE(notes, nullptr);
    ExpectEverythingReachable(QStringLiteral("Notes"), notes, notes->btnDone);
    ASSERT_TRUE(ReachAndTap(notes->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());

    // In spite of its name this button leads to the Drawings screen.
    ASSERT_TRUE(ReachAndTap(Overview().SideBarCaseData1->btnOrphanChecklist));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Drawings));
    TDrawings& drawings = *Frame<TDrawings>(TViewEnum::Drawings);
    ExpectEverythingReachable(QStringLiteral("Drawings"), &drawings, drawings.NavigationHeader1->btnLeft);
    ASSERT_NO_FATAL_FAILURE(GoBack(drawings.NavigationHeader1, TViewEnum::CaseData));

    ASSERT_TRUE(ReachAndTap(Overview().btnProposals));
    ASSERT_TRUE(WaitForScreen(TViewEnum::EditProposalNew));
    TProposalViewNew& proposal = *Frame<TProposalViewNew>(TViewEnum::EditProposalNew);
    ExpectEverythingReachable(QStringLiteral("Proposal"), &proposal, proposal.btnEditPrice);
    ASSERT_TRUE(ReachAndTap(proposal.btnEditPrice));
    ASSERT_TRUE(Settle());
    // The prices show on the proposal screen itself, so the root stays the same and the wait is
    // for settling, not for another screen.
    ExpectEverythingReachable(QStringLiteral("ProposalPrices"), &proposal, proposal.btnApplyMargin);
    ASSERT_NO_FATAL_FAILURE(GoBack(proposal.NavigationHeader1, TViewEnum::CaseData));

    ASSERT_TRUE(ReachAndTap(Overview().btnDocuments));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Attachments));
    TAttachments& attachments = *Frame<TAttachments>(TViewEnum::Attachments);
    ExpectEverythingReachable(QStringLiteral("Documents"), &attachments, attachments.NavigationHeader1->btnLeft);
    const int agreementRow = RowOf(attachments.KOListView1, QStringLiteral("Service Agreement"));
    ASSERT_GE(agreementRow, 0);
    ASSERT_TRUE(clickRowButton(attachments.KOListView1, agreementRow, QStringLiteral("ButtonMiddleRight")));
    ASSERT_TRUE(SettleList(attachments.KOListView1));
    // Row buttons open their pop-up through the controller, so the cast tells whether this row
    // gave a PDF document.
    auto* pdfPopup = dynamic_cast<TPdfDocumentCasePopup*>(attachments.AttachmentsController().tempSubController.get());
    ASSERT_NE(pdfPopup, nullptr);
    TSubViewFrmPDF& pdf = *pdfPopup->Popup()->PdfView();
    ExpectEverythingReachable(QStringLiteral("PdfDocument"), &pdf, pdf.btnCancel);
    ASSERT_TRUE(ReachAndTap(pdf.btnCancel));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_NO_FATAL_FAILURE(GoBack(attachments.NavigationHeader1, TViewEnum::CaseData));

    ASSERT_TRUE(ReachAndTap(Overview().SideBarCaseData1->btnCaseComplete));
    ASSERT_TRUE(WaitForScreen(TViewEnum::CaseComplete));
    TCaseComplete& complete = *Frame<TCaseComplete>(TViewEnum::CaseComplete);
    ExpectEverythingReachable(QStringLiteral("CaseComplete"), &complete, complete.btnConfirm);
    ASSERT_TRUE(ReachAndTap(complete.btnConfirm));
    // Confirming may lead to more than one screen, so the wait is for leaving this one with no
    // switch pending, and not for a named screen. The block below then goes Home if the overview
    // came up.
    ASSERT_TRUE(Advance([&] { return Current() != TViewEnum::CaseComplete && !app->PresentationController().IsSwitchPending(); }));
    ASSERT_TRUE(Settle());
    if (Current() == TViewEnum::CaseData) {
        ASSERT_NO_FATAL_FAILURE(GoBack(Overview().NavigationHeader1, TViewEnum::Home));
    }
}

void SmallWindows::InstallerAndInspector() {
    // Two files are used because the same row checkbox opens different pop-ups: the installer's
    // times in this one, the inspection state in the next.
    ASSERT_NO_FATAL_FAILURE(ToTheOverview(QStringLiteral("Northside Dental")));
    ASSERT_TRUE(ReachAndTap(Overview().SideBarCaseData1->btnMaterialList));
    ASSERT_TRUE(Settle());
    auto* materials = Find<TSubViewMaterialList>();
    ASSERT_NE(materials, nullptr);
    ExpectEverythingReachable(QStringLiteral("MaterialList"), materials, materials->btnDone);
    ASSERT_TRUE(ReachAndTap(materials->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());

    ASSERT_NO_FATAL_FAILURE(OpenAreaOnTheItemList(QStringLiteral("Waiting Room")));
    TListViewDisplay& items = ItemList();
    const int led = RowOf(items.lvAddItemsInArea, QStringLiteral("LED Tube 4ft 15W"));
    ASSERT_GE(led, 0);
    ASSERT_TRUE(clickRowButton(items.lvAddItemsInArea, led, QStringLiteral("Checkbox")));
    ASSERT_TRUE(SettleList(items.lvAddItemsInArea));
    auto* times = dynamic_cast<TSubControllerInstallerTimes*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(times, nullptr);
    ExpectEverythingReachable(QStringLiteral("InstallerTimes"), times->Frame(), times->Frame()->btnDone);
    ASSERT_TRUE(ReachAndTap(times->Frame()->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(ReachAndTap(items.btnAddItemsBack));
    ASSERT_TRUE(Settle());
    // Back on the overview, from where ToTheOverview goes Home and opens the next file.
    ASSERT_NO_FATAL_FAILURE(GoBack(items.NavigationHeader1, TViewEnum::CaseData));

    ASSERT_NO_FATAL_FAILURE(ToTheOverview(QStringLiteral("Lakeview Public Library")));
    ASSERT_NO_FATAL_FAILURE(OpenAreaOnTheItemList(QStringLiteral("Reading Room")));
    const int tube = RowOf(items.lvAddItemsInArea, QStringLiteral("LED Tube 4ft 18W"));
    ASSERT_GE(tube, 0);
    ASSERT_TRUE(clickRowButton(items.lvAddItemsInArea, tube, QStringLiteral("Checkbox")));
    ASSERT_TRUE(SettleList(items.lvAddItemsInArea));
    auto* inspection = dynamic_cast<TSubControllerInspectionState*>(items.ListController().tempSubControllerUsesARC.get());
    ASSERT_NE(inspection, nullptr);
    // The last stop of the walk, so after Done the item list is simply left open.
    ExpectEverythingReachable(QStringLiteral("InspectionState"), inspection->Frame(), inspection->Frame()->btnDone);
    ASSERT_TRUE(ReachAndTap(inspection->Frame()->btnDone));
    ASSERT_TRUE(Settle());
}

// The parts can't be reordered or run alone, as each needs the screen and the files left by the
// one before. A fatal failure in a part ends the test here, while failed reach checks are only
// noted and the walk goes on.
TEST_P(SmallWindows, EveryScreenAndPopUpCanBeFinished) {
    // Set before the program starts, so that its dates don't depend on the machine's own time
    // zone.
    SetZone("America/New_York");
    ASSERT_NO_FATAL_FAILURE(WelcomeAndSignIn());
    ASSERT_NO_FATAL_FAILURE(HomeSynchronisationAndAccount());
    ASSERT_NO_FATAL_FAILURE(NewFileSetup());
    ASSERT_NO_FATAL_FAILURE(TheAuditorsScreens());
    ASSERT_NO_FATAL_FAILURE(TheItemList());
    ASSERT_NO_FATAL_FAILURE(PhotosNotesDrawingsProposalDocuments());
    ASSERT_NO_FATAL_FAILURE(InstallerAndInspector());
}

// Each size runs the whole walk with a fixture of its own. The last argument names the cases by
// window and not by index, as in Windows/SmallWindows.EveryScreenAndPopUpCanBeFinished/1280x800.
INSTANTIATE_TEST_SUITE_P(Windows, SmallWindows,
                         ::testing::Values(WindowSize{"1280x800", 1280, 800}, WindowSize{"800x1280", 800, 1280},
                                           WindowSize{"1024x768", 1024, 768}, WindowSize{"768x1024", 768, 1024}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) { return std::string(info.param.name); });

}  // namespace
