// Navigation between screens: the order in which a screen change runs the
// controllers' hooks around the tab switch, the history that going back pops, the
// deferred switch over two ticks of the timer, the modal return and the refusals.

#include "app/PresentationController.h"
#include "app/UnhandledException.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Dialogs.h"
#include "tests/app/support/NavigationRecorder.h"
#include "tests/support/LogCapture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using apptest::Navigation;
using V = TViewEnum;

// ---- the hook order of one screen change ----------------------------------------------

struct HookOrderCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from the other rows.
    const char* name;
    // An initializer_list does not own its elements. The copies that ValuesIn takes still point
    // into the arrays behind the table, so rows have to live in an object with static storage.
    std::initializer_list<V> walk;                       // screens presented before
    // May be null when the recording controllers' default answers will do.
    std::function<void(Navigation&)> arrange;            // answers set after the walk
    std::function<bool(TPresentationController&)> act;
    bool result;
    // Holds what act alone records; the hooks run by the walk are not expected here. The
    // comparison is exact, so a missing, extra or reordered hook fails the case.
    QStringList log;
    V current;
    // Oldest entry first, without the screen in front. "None" is the entry pushed by the first
    // screen change, when no screen was in front yet.
    QStringList history;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const HookOrderCase& c, std::ostream* os) { *os << c.name; }

// Has static storage so that the captureless lambdas in the table can take its address. Only the
// address is compared, never the value.
int modalData = 7;

// A plain change asks the screen in front first, then runs both Before hooks, the tab switch and
// both After hooks, with the screen being left ahead of the one entered. Going back puts
// CanGoBackView before all that. Presenting the screen already in front counts as a full change:
// Home is left, entered and pushed, giving None, Home. A refusal ends the sequence at the question
// that was answered with no, and leaves screen and history as they were.
const HookOrderCase kHookOrders[] = {
    {"FirstScreen", {}, nullptr, [](TPresentationController& p) { return p.PresentView(V::Home); }, true,
     {"Home.BeforeEnterView", "main.GotoView(Home)", "Home.AfterEnterView"}, V::Home, {"None"}},
    {"NextScreen", {V::Home}, nullptr, [](TPresentationController& p) { return p.PresentView(V::CaseData); }, true,
     {"Home.CanLeaveView", "Home.BeforeLeaveView", "CaseData.BeforeEnterView", "main.GotoView(CaseData)",
      "Home.AfterLeaveView", "CaseData.AfterEnterView"},
     V::CaseData, {"None", "Home"}},
    {"SameScreenAgain", {V::Home}, nullptr, [](TPresentationController& p) { return p.PresentView(V::Home); }, true,
     {"Home.CanLeaveView", "Home.BeforeLeaveView", "Home.BeforeEnterView", "main.GotoView(Home)",
      "Home.AfterLeaveView", "Home.AfterEnterView"},
     V::Home, {"None", "Home"}},
    {"LeaveRefused", {V::Home}, [](Navigation& n) { n[V::Home].canLeave = false; },
     [](TPresentationController& p) { return p.PresentView(V::CaseData); }, false, {"Home.CanLeaveView"}, V::Home,
     {"None"}},
    {"Back", {V::Home, V::CaseData}, nullptr, [](TPresentationController& p) { return p.Back(); }, true,
     {"CaseData.CanGoBackView", "CaseData.CanLeaveView", "CaseData.BeforeLeaveView", "Home.BeforeEnterView",
      "main.GotoView(Home)", "CaseData.AfterLeaveView", "Home.AfterEnterView"},
     V::Home, {"None"}},
    {"BackRefused", {V::Home, V::CaseData}, [](Navigation& n) { n[V::CaseData].canGoBack = false; },
     [](TPresentationController& p) { return p.Back(); }, false, {"CaseData.CanGoBackView"}, V::CaseData,
     {"None", "Home"}},
    {"BackLeaveRefused", {V::Home, V::CaseData}, [](Navigation& n) { n[V::CaseData].canLeave = false; },
     [](TPresentationController& p) { return p.Back(); }, false, {"CaseData.CanGoBackView", "CaseData.CanLeaveView"},
     V::CaseData, {"None", "Home"}},
    // The screen returned to decides and gets the data in place of its enter hooks.
    {"ModalReturn", {V::Home, V::CaseData}, nullptr,
     [](TPresentationController& p) { return p.BackFromModalView(&modalData); }, true,
     {"Home.CanLeaveView", "CaseData.BeforeLeaveView", "main.GotoView(Home)", "CaseData.AfterLeaveView",
      "Home.BackFromModalView"},
     V::Home, {"None"}},
    {"ModalReturnIgnoresTheCurrentScreensRefusal", {V::Home, V::CaseData},
     [](Navigation& n) {
         // Both answers of the screen in front are set to no, and the return still succeeds,
         // because a modal return puts CanLeaveView to Home, the top of the history, and asks
         // CaseData nothing.
         n[V::CaseData].canLeave = false;
         n[V::CaseData].canGoBack = false;
     },
     [](TPresentationController& p) { return p.BackFromModalView(nullptr); }, true,
     {"Home.CanLeaveView", "CaseData.BeforeLeaveView", "main.GotoView(Home)", "CaseData.AfterLeaveView",
      "Home.BackFromModalView"},
     V::Home, {"None"}},
    {"ModalReturnRefusedByTheTarget", {V::Home, V::CaseData}, [](Navigation& n) { n[V::Home].canLeave = false; },
     [](TPresentationController& p) { return p.BackFromModalView(nullptr); }, false, {"Home.CanLeaveView"},
     V::CaseData, {"None", "Home"}},
};

class HookOrder : public ::testing::TestWithParam<HookOrderCase> {};

// Each case builds its own Navigation, so answers and history never carry over from one row to the
// next.
TEST_P(HookOrder, RunsTheHooksAroundTheTabSwitch) {
    const HookOrderCase& c = GetParam();
    Navigation n{V::Home, V::CaseData};
    n.Walk(c.walk);
    // Has to follow the walk: with Home.canLeave already false, as in
    // ModalReturnRefusedByTheTarget, the walk could not get from Home to CaseData. Calling an
    // empty std::function would throw, hence the test.
    if (c.arrange) c.arrange(n);
    EXPECT_EQ(c.act(n.presentation), c.result);
    EXPECT_EQ(n.log, c.log);
    EXPECT_EQ(n.presentation.GetCurrentView(), c.current);
    EXPECT_EQ(n.History(), c.history);
}

// TEST_P alone runs nothing; this line supplies the rows. The generator turns the first one into
// Table/HookOrder.RunsTheHooksAroundTheTabSwitch/FirstScreen.
INSTANTIATE_TEST_SUITE_P(Table, HookOrder, ::testing::ValuesIn(kHookOrders),
                         [](const ::testing::TestParamInfo<HookOrderCase>& info) { return std::string(info.param.name); });

// The hook table records only that BackFromModalView was called; this checks that the caller's
// pointer arrives unchanged.
TEST(PresentationController, ModalReturnHandsTheDataToTheScreenReturnedTo) {
    Navigation n{V::Home, V::CaseData};
    n.Walk({V::Home, V::CaseData});
    ASSERT_TRUE(n.presentation.BackFromModalView(&modalData));
    EXPECT_EQ(n[V::Home].modalData, &modalData);
    EXPECT_EQ(n.presentation.CurrentController(), &n[V::Home]);
    // An empty history has nothing to return to.
    n.presentation.ClearStack();
    // ClearStack removes even the "None" entry. The modal return then raises instead of returning
    // false, unlike a refusal by the target screen.
    EXPECT_THROW(n.presentation.BackFromModalView(nullptr), rtl::EListError);
}

// ---- history ---------------------------------------------------------------------------

struct HistoryCase {
    const char* name;
    std::initializer_list<V> walk;
    // May chain calls with &&, which stops at the first one refused, so the result tells whether
    // the whole chain went through.
    std::function<bool(TPresentationController&)> act;
    bool result;
    V current;
    QStringList history;
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

// After Home, CaseData, ListViewDisplay the history is None, Home, CaseData. Back takes CaseData
// off the end and shows it. An insert goes on the end first, so BackViewWithInsert(BuildingInfo)
// shows BuildingInfo and leaves the three entries alone. With several inserts the first argument
// is shown and the rest lie below it in reverse: ClientInfo, BuildingInfo, Drawings ends as None,
// Home, Drawings, BuildingInfo with ClientInfo in front. BackTwo drops CaseData and shows Home,
// leaving None; with only None, Home it refuses.
const HistoryCase kHistories[] = {
    {"BackFromTheThird", {V::Home, V::CaseData, V::ListViewDisplay}, [](TPresentationController& p) { return p.Back(); },
     true, V::CaseData, {"None", "Home"}},
    {"BackTwice", {V::Home, V::CaseData, V::ListViewDisplay},
     [](TPresentationController& p) { return p.Back() && p.Back(); }, true, V::Home, {"None"}},
    {"TheFirstScreenCannotBeLeftByGoingBack", {V::Home, V::CaseData, V::ListViewDisplay},
     [](TPresentationController& p) { return p.Back() && p.Back() && p.Back(); }, false, V::Home, {"None"}},
    {"BackViewWithInsert", {V::Home, V::CaseData, V::ListViewDisplay},
     [](TPresentationController& p) { return p.BackViewWithInsert(V::BuildingInfo); }, true, V::BuildingInfo,
     {"None", "Home", "CaseData"}},
    {"BackViewWithTwoInserts", {V::Home, V::CaseData},
     [](TPresentationController& p) { return p.BackViewWithTwoInserts(V::ClientInfo, V::BuildingInfo); }, true,
     V::ClientInfo, {"None", "Home", "BuildingInfo"}},
    {"BackViewWithThreeInserts", {V::Home, V::CaseData},
     [](TPresentationController& p) { return p.BackViewWithThreeInserts(V::ClientInfo, V::BuildingInfo, V::Drawings); },
     true, V::ClientInfo, {"None", "Home", "Drawings", "BuildingInfo"}},
    {"BackViewWithAnEmptyInsertIsBack", {V::Home, V::CaseData},
     [](TPresentationController& p) { return p.BackViewWithInsert(TNullableView()); }, true, V::Home, {"None"}},
    {"BackTwo", {V::Home, V::CaseData, V::ListViewDisplay}, [](TPresentationController& p) { return p.BackTwo(); },
     true, V::Home, {"None"}},
    {"BackTwoNeedsThreeEntries", {V::Home, V::CaseData}, [](TPresentationController& p) { return p.BackTwo(); },
     false, V::CaseData, {"None", "Home"}},
    {"PresentViewWithRemoveCurrent", {V::Home, V::CaseData, V::ListViewDisplay},
     [](TPresentationController& p) { return p.PresentViewWithRemoveCurrent(V::Drawings, true); }, true, V::Drawings,
     {"None", "Home"}},
    {"PresentViewWithInsert", {V::Home},
     [](TPresentationController& p) { return p.PresentViewWithInsert(V::ClientInfo, V::BuildingInfo); }, true,
     V::ClientInfo, {"None", "Home", "BuildingInfo"}},
    {"HomeKeepsOnlyTheScreenThatWasInFront", {V::Home, V::CaseData, V::ListViewDisplay},
     [](TPresentationController& p) { return p.Home(); }, true, V::Home, {"ListViewDisplay"}},
};

class History : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(History, FollowsTheScreenChanges) {
    const HistoryCase& c = GetParam();
    // Registers every screen the rows walk to or insert, since presenting an unregistered one
    // raises.
    Navigation n{V::Home, V::CaseData, V::ListViewDisplay, V::BuildingInfo, V::ClientInfo, V::Drawings};
    n.Walk(c.walk);
    EXPECT_EQ(c.act(n.presentation), c.result);
    EXPECT_EQ(n.presentation.GetCurrentView(), c.current);
    EXPECT_EQ(n.History(), c.history);
}

INSTANTIATE_TEST_SUITE_P(Table, History, ::testing::ValuesIn(kHistories),
                         [](const ::testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.name); });

// A refusal does not roll the history back, so a caller that gets false may find it longer or
// shorter than before.
TEST(PresentationController, ARefusedGoingBackKeepsWhatItPushedOrPopped) {
    Navigation n{V::Home, V::CaseData, V::ListViewDisplay, V::BuildingInfo};
    n.Walk({V::Home, V::CaseData, V::ListViewDisplay});
    // canGoBack keeps its default, so the refusal comes from CanLeaveView, after the history has
    // already been changed.
    n[V::ListViewDisplay].canLeave = false;
    EXPECT_FALSE(n.presentation.BackViewWithInsert(V::BuildingInfo));
    EXPECT_EQ(n.History(), (QStringList{"None", "Home", "CaseData", "BuildingInfo"}));
    // Starts from the four entries left above. BackTwo drops BuildingInfo before the screen in
    // front refuses, which leaves three.
    EXPECT_FALSE(n.presentation.BackTwo());
    EXPECT_EQ(n.History(), (QStringList{"None", "Home", "CaseData"}));
    EXPECT_EQ(n.presentation.GetCurrentView(), V::ListViewDisplay);
}

// ---- registry and failures ----------------------------------------------------------------

TEST(PresentationController, AnUnregisteredScreenRaisesBeforeAnythingChanges) {
    Navigation n{V::Home};
    n.Walk({V::Home});
    // All three calls share one Navigation, so anything left behind by one would also show up in
    // the checks after the next.
    for (const auto& present : std::vector<std::function<void()>>{
             [&] { n.presentation.PresentView(V::NotePhoto); },
             [&] { n.presentation.PresentViewWithWaitMessage(V::NotePhoto, QStringLiteral("Wait")); },
             [&] { n.presentation.PresentViewWithRemoveCurrent(V::NotePhoto, false); }}) {
        // Caught by hand because EXPECT_THROW would not give access to the message text.
        try {
            present();
            ADD_FAILURE() << "no exception";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("View not registered: 7"));
        }
        // An empty log shows that the lookup comes before everything else: Home was not even asked
        // whether it can be left, and no wait message appeared.
        EXPECT_TRUE(n.log.isEmpty()) << n.log.join(u", ").toStdString();
        EXPECT_EQ(n.presentation.GetCurrentView(), V::Home);
        EXPECT_EQ(n.History(), QStringList{"None"});
    }
}

TEST(PresentationController, AScreenNumberRegistersOnce) {
    Navigation n{V::Home};
    apptest::RecordingController other(QStringLiteral("Other"), n.log);
    // A second registration raises; it neither replaces the first controller nor is silently
    // ignored.
    EXPECT_THROW(n.presentation.RegisterViewController(V::Home, &other), rtl::EListError);
    // The first registration stays.
    n.presentation.PresentView(V::Home);
    EXPECT_EQ(n.presentation.CurrentController(), &n[V::Home]);
}

TEST(PresentationController, PreparesEveryRegisteredControllerOnce) {
    Navigation n{V::Welcome, V::Home, V::Drawings};
    n.presentation.InitializeControllers();
    // Sorted in a copy because the order of preparation is not part of the rule. The comparison
    // still counts: a controller prepared twice would give a fourth entry.
    QStringList prepared = n.log;
    prepared.sort();
    EXPECT_EQ(prepared, (QStringList{"Drawings.PrepareView", "Home.PrepareView", "Welcome.PrepareView"}));
}

TEST(PresentationController, AHookThatRaisesStopsTheSwitchAndKeepsTheScreenInFront) {
    Navigation n{V::Home, V::CaseData};
    n.Walk({V::Home});
    // This hook runs after Home.BeforeLeaveView and before the tab switch, so neither GotoView nor
    // an After hook may appear in the log.
    n[V::CaseData].throwIn = QStringLiteral("BeforeEnterView");
    EXPECT_THROW(n.presentation.PresentView(V::CaseData), rtl::Exception);
    EXPECT_EQ(n.log, (QStringList{"Home.CanLeaveView", "Home.BeforeLeaveView", "CaseData.BeforeEnterView"}));
    EXPECT_EQ(n.presentation.GetCurrentView(), V::Home);
    EXPECT_EQ(n.presentation.CurrentController(), &n[V::Home]);
    EXPECT_EQ(n.History(), QStringList{"None"});
}

TEST(PresentationController, AControllerThatOverridesNothingNeverBlocks) {
    QStringList log;
    apptest::RecordingMainView main(log);
    // Base class objects used directly, to pin its default answers. They and the main view are
    // declared before the presentation so that they outlive the pointers it is given.
    TViewControllerBaseImpl home, other;
    TPresentationController p;
    p.SetControllerMain(&main);
    p.RegisterViewController(V::Home, &home);
    p.RegisterViewController(V::Account, &other);
    EXPECT_TRUE(p.PresentView(V::Home));
    EXPECT_TRUE(p.PresentView(V::Account));
    // Returns from Account to Home and uses up the Home entry, so Account is presented once more
    // to give Back somewhere to go.
    EXPECT_TRUE(p.BackFromModalView(nullptr));
    EXPECT_TRUE(p.PresentView(V::Account));
    EXPECT_TRUE(p.Back());
    EXPECT_EQ(p.GetCurrentView(), V::Home);
}

// ---- the deferred switch -----------------------------------------------------------------

class DeferredSwitch : public ::testing::Test {
protected:
    // Members are built in declaration order, so each scope receives an object that already exists
    // and ends before that object does. Timers then tick only when a test advances the clock.
    DeferredSwitch() : scope(clock), dialogScope(dialogs) {}
    rtl::FakeClock clock;
    rtl::ClockScope scope;
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope dialogScope;
};

TEST_F(DeferredSwitch, ShowsTheWaitMessageAndSpreadsTheHooksOverTwoTicks) {
    Navigation n{V::Home, V::CaseData};
    n.Walk({V::Home});
    // True means the switch was accepted, not that it has happened: the leave question is answered
    // at once, while the other hooks wait for the ticks.
    EXPECT_TRUE(n.presentation.PresentViewWithWaitMessage(V::CaseData, QStringLiteral("Loading ...")));
    EXPECT_EQ(n.log, (QStringList{"Home.CanLeaveView", "main.ShowWaitMessage(Loading ...)"}));
    EXPECT_EQ(n.presentation.GetCurrentView(), V::Home);

    // A tick is due every 10, so at 9 nothing may have run yet.
    clock.Advance(9);
    EXPECT_EQ(n.log.size(), 2);
    clock.Advance(1);  // the first tick: only the screen in front is told it is left
    EXPECT_EQ(n.log.mid(2), QStringList{"Home.BeforeLeaveView"});
    EXPECT_EQ(n.presentation.GetCurrentView(), V::Home);
    EXPECT_TRUE(n.main.waitMessageShown);

    clock.Advance(10);  // the second tick
    // The message is hidden last, so it stays up while the new screen's enter hooks do their work.
    EXPECT_EQ(n.log.mid(3), (QStringList{"CaseData.BeforeEnterView", "main.GotoView(CaseData)", "Home.AfterLeaveView",
                                         "CaseData.AfterEnterView", "main.HideWaitMessage"}));
    EXPECT_EQ(n.presentation.GetCurrentView(), V::CaseData);
    EXPECT_EQ(n.History(), (QStringList{"None", "Home"}));
    EXPECT_FALSE(n.presentation.IsSwitchPending());

    // Emptied so that a timer still running after the second tick would show up as new entries.
    n.log.clear();
    clock.Advance(100);  // nothing further
    EXPECT_TRUE(n.log.isEmpty());
}

TEST_F(DeferredSwitch, GoingBackPopsTheHistoryAfterTheSecondTick) {
    Navigation n{V::Home, V::CaseData};
    n.Walk({V::Home, V::CaseData});
    EXPECT_TRUE(n.presentation.BackWithWaitMessage(QStringLiteral("Back")));
    // The entry is still there while the switch is pending; it goes only when the switch
    // completes.
    EXPECT_EQ(n.History(), (QStringList{"None", "Home"}));
    // Covers both ticks of 10 in one step.
    clock.Advance(20);
    EXPECT_EQ(n.presentation.GetCurrentView(), V::Home);
    EXPECT_EQ(n.History(), QStringList{"None"});
    // One entry left: no going back, with or without the message.
    EXPECT_FALSE(n.presentation.BackWithWaitMessage(QStringLiteral("Back")));
}

TEST_F(DeferredSwitch, IsRefusedLikeAnImmediateOne) {
    Navigation n{V::Home, V::CaseData};
    n.Walk({V::Home, V::CaseData});
    n[V::CaseData].canLeave = false;
    EXPECT_FALSE(n.presentation.PresentViewWithWaitMessage(V::Home, QStringLiteral("Wait")));
    // Reset so that the second refusal can come only from canGoBack.
    n[V::CaseData].canLeave = true;
    n[V::CaseData].canGoBack = false;
    EXPECT_FALSE(n.presentation.BackWithWaitMessage(QStringLiteral("Wait")));
    // A refusal must come before the message is shown, since no tick would follow to hide it.
    EXPECT_FALSE(n.main.waitMessageShown);
    EXPECT_FALSE(n.presentation.IsSwitchPending());
}

TEST_F(DeferredSwitch, AnImmediateSwitchInBetweenCancelsTheRestAndTakesTheMessageAway) {
    Navigation n{V::Home, V::CaseData, V::Drawings};
    n.Walk({V::Home});
    n.presentation.PresentViewWithWaitMessage(V::CaseData, QStringLiteral("Wait"));
    // Stops between the ticks: Home has been told it is being left, but CaseData has not been
    // touched.
    clock.Advance(10);
    EXPECT_TRUE(n.presentation.PresentView(V::Drawings));
    clock.Advance(100);
    // The dot limits the filter to CaseData's own hooks; an entry such as main.GotoView(CaseData)
    // would not match. The check of the current view covers the switch itself.
    EXPECT_TRUE(n.log.filter(QStringLiteral("CaseData.")).isEmpty()) << n.log.join(u", ").toStdString();
    EXPECT_EQ(n.presentation.GetCurrentView(), V::Drawings);
    // Home appears once, so the cancelled switch pushed nothing of its own.
    EXPECT_EQ(n.History(), (QStringList{"None", "Home"}));
    // The message would otherwise cover the screen with nothing left to hide it.
    EXPECT_FALSE(n.main.waitMessageShown);
}

TEST_F(DeferredSwitch, AHookThatRaisesOnATickIsReportedAndTheMessageGoes) {
    testsupport::LogCapture log;
    Navigation n{V::Home, V::CaseData};
    n.Walk({V::Home});
    // The last hook of the switch, so the checks below show that the current view and the history
    // change only after every hook has returned.
    n[V::CaseData].throwIn = QStringLiteral("AfterEnterView");
    n.presentation.PresentViewWithWaitMessage(V::CaseData, QStringLiteral("Wait"));
    // The exception must not leave Advance: it is caught within the tick and turned into one
    // dialog and one log line.
    clock.Advance(20);
    EXPECT_EQ(dialogs.Texts(), QStringList{"CaseData failed in AfterEnterView"});
    EXPECT_EQ(log.LinesWith(QStringLiteral("CaseData failed in AfterEnterView")).size(), 1);
    EXPECT_FALSE(n.main.waitMessageShown);
    EXPECT_EQ(n.presentation.GetCurrentView(), V::Home);
    EXPECT_EQ(n.History(), QStringList{"None"});
    // The application goes on: the next switch works.
    n[V::CaseData].throwIn.clear();
    EXPECT_TRUE(n.presentation.PresentView(V::CaseData));
}

}  // namespace
