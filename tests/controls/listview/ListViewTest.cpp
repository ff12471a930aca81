// The list view control: what it starts with, its setters and their clamps, the row
// geometry (GetItemRect, ScrollTo), edit mode with its events, deferred reports on
// the fake clock, painting on the recording canvas, and a list shown in the window
// host and driven with Qt's mouse events, kept as a screenshot.

#include "controls/listview/ListView.h"

#include "controls/listview/ListItemControls.h"
#include "controls/listview/ScrollBar.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Host.h"
#include "platform/ui/RecordingCanvas.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QWidget>
#include <functional>

using namespace listview;
using ui::RectF;

namespace {

// The scope puts in a set of services without a timer, so the constructor has to throw before a
// list exists. The message must name the service that is needed. FAIL is reached if construction
// goes through.
TEST(ListViewConstruction, NeedsATimerService) {
    TListViewServicesScope none(TListViewServices{});
    try {
        TKOListView list;
        FAIL() << "created";
    } catch (const EUnsupportedPlatformService& e) {
        EXPECT_TRUE(e.Message().contains("IFMXTimerService"));
    }
}

// Fixture with a list of 300 by 440 points that stands in no form, so tests call its methods and
// painting directly. It uses desktop services unless a derived fixture passes true. Ten rows of 44
// points fill its height exactly, which the sums below rely on.
class Control : public lvtest::ListViewTest {
protected:
    explicit Control(bool tablet = false) : lvtest::ListViewTest(tablet) { list.SetSize(300, 440); }
    TKOListView list;
};

TEST_F(Control, StartsWithItsDefaults) {
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.Selected(), nullptr);
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_EQ(list.ScrollViewPos(), 0);
    EXPECT_EQ(list.ItemSpaces().Value(), ui::Bounds(10, 0, 11, 0));
    EXPECT_EQ(list.SideSpace(), 0);
    EXPECT_FALSE(list.Transparent());
    EXPECT_TRUE(list.AllowSelection());
    EXPECT_FALSE(list.AlternatingColors());
    EXPECT_TRUE(list.ShowSelection());
    EXPECT_TRUE(list.CanSwipeDelete());
    EXPECT_FALSE(list.AutoTapScroll());
    EXPECT_EQ(list.AutoTapTreshold(), 8);
    EXPECT_FALSE(list.DisableMouseWheel());
    EXPECT_EQ(list.DeleteButtonText(), "Delete");
    EXPECT_FALSE(list.EditMode());
    EXPECT_FALSE(list.SearchVisible());
    EXPECT_TRUE(list.SearchAlwaysOnTop());
    EXPECT_FALSE(list.SelectionCrossfade());
    EXPECT_FALSE(list.PullToRefresh());
    EXPECT_EQ(list.DeleteButtonIndex(), -1);
    EXPECT_FALSE(list.HasRecurrentTimer()) << "nothing pending";
    EXPECT_TRUE(list.CanFocus());
    EXPECT_TRUE(list.AutoCapture());
    EXPECT_TRUE(list.ClipChildren());
    ASSERT_NE(list.ScrollBar(), nullptr);
    EXPECT_EQ(list.ScrollBar()->Width(), 7);
    EXPECT_EQ(list.ScrollBar()->Align(), ui::AlignLayout::Right);
    EXPECT_FALSE(list.ScrollBar()->Visible()) << "the desktop shows it when the rows need it";
    // The hidden scroll bar takes no space, so the client area has the full width of 300.
    EXPECT_EQ(list.GetClientRect(), RectF(0, 0, 300, 440));
}

TEST_F(Control, SettersClampTheirValues) {
    list.SetSideSpace(-5);
    EXPECT_EQ(list.SideSpace(), 0);
    list.SetSideSpace(4);
    EXPECT_EQ(list.SideSpace(), 4);
    // Side space also moves the rows down, so it goes back to 0 before the sums on the content
    // height.
    list.SetSideSpace(0);

    list.ItemAppearance().SetItemAppearance("TestItem");
    lvtest::AddRows(list, 20);  // 20 x 44 = 880 points in 440
    list.SetScrollViewPos(-20);
    EXPECT_EQ(list.ScrollViewPos(), 0);
    list.SetScrollViewPos(10000);
    // The furthest position is 880 - 440 = 440, where the last row ends at the bottom of the view.
    EXPECT_EQ(list.ScrollViewPos(), 440) << "the content height less the view";
    EXPECT_EQ(list.GetMaxScrollViewPos(), 440);
    // An index past the end becomes -1 and is not clamped to the last row. Any negative value
    // gives -1 as well.
    list.SetItemIndex(50);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetItemIndex(-7);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetSelected(list.Items()[3]);
    EXPECT_EQ(list.ItemIndex(), 3);
    list.SetSelected(nullptr);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetDeleteButtonText("Remove");
    EXPECT_EQ(list.DeleteButtonText(), "Remove");
}

TEST_F(Control, ItemRectsFollowTheScrollPositionAndSideSpace) {
    list.ItemAppearance().SetItemAppearance("TestItem");
    lvtest::AddRows(list, 20);
    // 300 less the bar's width of 7 leaves 293. Twenty rows do not fit into 440 points, so the bar
    // is shown.
    EXPECT_EQ(list.GetItemRect(0), RectF(0, 0, 293, 44)) << "the visible scroll bar takes its width on the desktop";
    // An index outside the rows gives an empty rectangle, not an exception.
    EXPECT_EQ(list.GetItemRect(-1), RectF());
    EXPECT_EQ(list.GetItemRect(20), RectF());
    list.SetScrollViewPos(30);
    // Row 2 starts at 88 in the content, so scrolling by 30 puts it at 58.
    EXPECT_EQ(list.GetItemRect(2), RectF(0, 58, 293, 102));
    list.SetScrollViewPos(0);
    list.SetSideSpace(5);
    // The space is taken at the left, the right and the top: row 1 runs from 5 to 293 - 5 = 288
    // and starts at 44 + 5 = 49.
    EXPECT_EQ(list.GetItemRect(1), RectF(5, 49, 288, 93));
    list.Items()[0]->SetHeight(60);
    // The first row now ends at 60, and the side space of 5 is added to that.
    EXPECT_EQ(list.GetItemRect(1).top, 65) << "a row's own height moves the rows below";
}

TEST_F(Control, ScrollToMovesTheLeastDistance) {
    list.ItemAppearance().SetItemAppearance("TestItem");
    lvtest::AddRows(list, 20);
    list.ScrollTo(5);  // visible: rows 0..9 (0..440)
    EXPECT_EQ(list.ScrollViewPos(), 0);
    list.ScrollTo(12);  // bottom at 572: aligned with the view's bottom
    EXPECT_EQ(list.ScrollViewPos(), 572 - 440);
    list.ScrollTo(1);  // top at 44, above the view: aligned with its top
    EXPECT_EQ(list.ScrollViewPos(), 44);
    // An index that names no row leaves the position alone.
    list.ScrollTo(99);
    EXPECT_EQ(list.ScrollViewPos(), 44);
    // Row 19 ends at 880, so aligning its bottom gives 880 - 440 = 440, the furthest position
    // there is.
    list.ScrollTo(19);
    EXPECT_EQ(list.ScrollViewPos(), 440);
}

// The same list with tablet services, where headers are pinned and the scroll bar takes no width.
class TabletControl : public Control {
protected:
    TabletControl() : Control(true) {}
};

TEST_F(TabletControl, ScrollToLeavesRoomForThePinnedHeader) {
    list.ItemAppearance().SetItemAppearance("TestItem");
    list.ItemAppearance().SetHeaderAppearance("Other");
    lvtest::AddRows(list, 20);
    list.Items()[0]->SetPurpose(TKOListItemPurpose::Header);
    EXPECT_EQ(list.GetItemRect(0), RectF(0, 0, 300, 44)) << "no scroll bar space on the tablet";
    // Scrolling down to 400 first puts row 5, which starts at 220, above the view, so ScrollTo has
    // to move up. Aligning it with the top would put it under the pinned header, so the position
    // stops 44 points earlier, at 176.
    list.SetScrollViewPos(400);
    list.ScrollTo(5);
    EXPECT_EQ(list.ScrollViewPos(), 5 * 44 - 44) << "below its section's header";
}

TEST_F(Control, EditModeUnchecksClearsTheSelectionAndReportsEveryAttempt) {
    list.ItemAppearance().SetItemAppearance("TestItem");
    list.SetItemEditAppearanceName("TestEdit");
    lvtest::AddRows(list, 3);
    QStringList log;
    list.OnEditModeChanging = [&log](rtl::TObject*, bool& handled) {
        log << "changing";
        // Setting the flag refuses the switch.
        handled = true;
    };
    list.OnEditModeChange = [&log, this](rtl::TObject*) { log << QStringLiteral("change %1").arg(list.EditMode()); };
    // A checked row and a selection are prepared, as both must be cleared even when the switch is
    // then refused.
    list.Items()[1]->SetChecked(true);
    list.SetItemIndex(2);
    list.SetEditMode(true);
    EXPECT_FALSE(list.EditMode()) << "refused";
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_FALSE(list.Items().AnyChecked(true));
    // The change event follows a refused attempt too. It logs 0 because the handler reads the mode
    // after the attempt.
    EXPECT_EQ(log, (QStringList{"changing", "change 0"}));

    log.clear();
    list.OnEditModeChanging = nullptr;
    list.SetEditMode(true);
    EXPECT_TRUE(list.EditMode());
    EXPECT_EQ(list.GetEditModeTransitionAlpha(), 1) << "no animated switch on the desktop";
    EXPECT_EQ(log, QStringList{"change 1"});
    log.clear();
    // With an unchanged value neither event is raised, unlike a refused switch.
    list.SetEditMode(true);
    EXPECT_TRUE(log.isEmpty()) << "the same value changes nothing";
    EXPECT_EQ(list.GetItemHeight(0), 44);
}

TEST_F(TabletControl, EditModeTransitionRunsATenthOfASecondOnTheTimer) {
    list.ItemAppearance().SetItemAppearance("TestItem");
    list.SetItemEditAppearanceName("TestEdit");
    lvtest::AddRows(list, 2);
    list.SetEditMode(true);
    EXPECT_TRUE(list.HasRecurrentTimer());
    EXPECT_EQ(list.GetEditModeTransitionAlpha(), 0);
    // The transition takes 100 ms, so 48 ms give 0.48. Another 64 ms make 112, past the end, where
    // the value must stop at 1 and the timer must be let go.
    Advance(48);
    EXPECT_NEAR(list.GetEditModeTransitionAlpha(), 0.48, 1e-4);
    Advance(64);
    EXPECT_EQ(list.GetEditModeTransitionAlpha(), 1);
    EXPECT_FALSE(list.HasRecurrentTimer()) << "nothing left to do";
    EXPECT_TRUE(list.Items()[0]->Objects().GlyphButton()->Visible());
}

TEST_F(Control, SettingTheEditAppearanceNameUnchecksEveryRow) {
    list.ItemAppearance().SetItemAppearance("TestItem");
    list.SetItemEditAppearanceName("TestEdit");
    lvtest::AddRows(list, 3);
    list.Items()[0]->SetChecked(true);
    // The same name is set again, so the unchecking cannot depend on the appearance changing.
    list.SetItemEditAppearanceName("TestEdit");
    EXPECT_FALSE(list.Items().AnyChecked(true)) << "even when the appearance stays";
}

TEST_F(Control, ButtonClicksReachTheScreenAndTheClickReportFollowsAtTheNextTick) {
    list.ItemAppearance().SetItemAppearance("TestItem");
    auto* appearance = list.ItemAppearanceObjects().ItemObjects();
    appearance->TextButton().SetVisible(true);
    lvtest::AddRows(list, 3);
    QStringList log;
    list.OnButtonClick = [&log](rtl::TObject*, TKOListViewItem* row, TKOListItemSimpleControl* object) {
        log << QStringLiteral("button %1 %2").arg(row->Text(), object->Name());
    };
    list.OnItemClickEx = [&log](rtl::TObject*, int, ui::PointF, TKOListItemObject* object) {
        log << QStringLiteral("report %1").arg(object ? object->Name() : "-");
    };
    // OnButtonClick runs inside Click(), while OnItemClickEx is held back for the timer. That is
    // why the log has one entry before the clock moves and two after a tick of 16 ms.
    list.Items()[1]->Objects().TextButton()->Click();
    EXPECT_EQ(log, QStringList{"button Row 1 B"});
    Advance(16);
    EXPECT_EQ(log, (QStringList{"button Row 1 B", "report B"}));
    Advance(100);
    // With the report delivered, the timer must stop and not keep ticking.
    EXPECT_FALSE(list.HasRecurrentTimer());
}

TEST_F(Control, AButtonHandlerMayClearTheListItsRowIsIn) {
    list.ItemAppearance().SetItemAppearance("TestItem");
    list.ItemAppearanceObjects().ItemObjects()->TextButton().SetVisible(true);
    lvtest::AddRows(list, 2);
    // The handler frees the row and its button while their own mouse-up is still running. Neither
    // may be touched after the handler returns.
    list.OnButtonClick = [this](rtl::TObject*, TKOListViewItem*, TKOListItemSimpleControl*) { list.ClearItems(); };
    bool reported = false;
    list.OnItemClickEx = [&reported](rtl::TObject*, int, ui::PointF, TKOListItemObject* object) {
        reported = true;
        EXPECT_EQ(object, nullptr) << "the freed button is not reported";
    };
    TKOListItemTextButton* button = list.Items()[0]->Objects().TextButton();
    // Nothing has been painted, so the button has no place yet. The rectangle is set by hand so
    // that the point (210, 10) lies inside it.
    button->LocalRect = RectF(200, 0, 264, 31);
    list.Items()[0]->MouseDown(ui::MouseButton::Left, 0, {210, 10});
    list.Items()[0]->MouseUp(ui::MouseButton::Left, 0, {210, 10});  // clicks: the row goes
    EXPECT_EQ(list.ItemCount(), 0);
    // The report was queued for an object that no longer exists. It must still arrive, with null
    // in place of the freed button.
    Advance(16);
    EXPECT_TRUE(reported);
}

TEST_F(Control, AnItemClickHandlerMayDeleteTheRow) {
    list.ItemAppearance().SetItemAppearance("TestItem");
    lvtest::AddRows(list, 3);
    // The handler runs at the press, so the row is gone before the mouse-up arrives. The list must
    // not use the pressed row again there.
    list.OnItemClick = [this](rtl::TObject*, TKOListViewItem* row) { list.Items().Delete(row->Index()); };
    // A y of 60 lies in row 1, which spans 44 to 88.
    list.MouseDown(ui::MouseButton::Left, 0, 50, 60);  // the desktop selects row 1 on the press
    list.MouseUp(ui::MouseButton::Left, 0, 50, 60);
    EXPECT_EQ(list.ItemCount(), 2);
    EXPECT_EQ(list.ItemIndex(), -1);
}

// The report needs two things in this order: a change, then a quiet time after the last paint. A
// paint during that time starts the wait again.
TEST_F(Control, ChangeRepaintedFollowsTheLastPaintAfterAChange) {
    int repainted = 0;
    list.OnChangeRepainted = [&repainted](rtl::TObject*) { ++repainted; };
    list.DoChange();
    Advance(300);
    EXPECT_EQ(repainted, 0) << "waits for a paint";
    ui::RecordingCanvas canvas;
    list.PaintTree(canvas, ui::Matrix());
    Advance(64);
    EXPECT_EQ(repainted, 0);
    list.PaintTree(canvas, ui::Matrix());  // a further paint postpones it
    // This is 144 ms after the first paint but 80 after the second, so the wait counts from the
    // second. The next 48 ms bring it to 128, and the report comes once.
    Advance(80);
    EXPECT_EQ(repainted, 0);
    Advance(48);
    EXPECT_EQ(repainted, 1);
    EXPECT_FALSE(list.HasRecurrentTimer());
}

TEST_F(Control, PaintsBackgroundSelectionThenObjectsIndexMajor) {
    list.ItemAppearance().SetItemAppearance("Other");  // one text per row
    // Without the detail there is one text per row, so the number of text calls equals the number
    // of rows.
    list.ItemAppearanceObjects().ItemObjects()->Detail().SetVisible(false);
    lvtest::AddRows(list, 3);
    list.SetItemIndex(1);
    ui::RecordingCanvas canvas;
    list.PaintTree(canvas, ui::Matrix());
    const auto fills = canvas.CallsOf(ui::CanvasCall::Kind::FillRect);
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[0].rect, RectF(0, 0, 300, 440));
    EXPECT_FALSE(fills[0].blending) << "an opaque background replaces what was there";
    EXPECT_EQ(fills[0].brush.color, 0xFFFFFFFFu);
    // Row 1 spans 44 to 88, and the fill ends at 87 to leave the line below it free. The width is
    // 300 because three rows need no scroll bar.
    EXPECT_EQ(fills[1].rect, RectF(0, 44, 300, 87)) << "the selection leaves the separator under it";
    EXPECT_EQ(fills[1].brush.color, 0xFF0000FFu);
    const auto texts = canvas.CallsOf(ui::CanvasCall::Kind::DrawTextLayout);
    ASSERT_EQ(texts.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(texts[size_t(i)].text, QStringLiteral("Row %1").arg(i));
    EXPECT_EQ(texts[0].p1.x, 10) << "inside the left item space";

    list.SetTransparent(true);
    // The recorded calls are dropped first, so the first fill found belongs to the second paint.
    // Without a background that is the selection.
    canvas.Reset();
    list.PaintTree(canvas, ui::Matrix());
    EXPECT_EQ(canvas.CallsOf(ui::CanvasCall::Kind::FillRect)[0].rect, RectF(0, 44, 300, 87)) << "no background";
}

TEST_F(Control, DecoratedRowsPaintTheirObjectsInCreationOrder) {
    list.ItemAppearance().SetItemAppearance("Decorated");
    lvtest::AddRows(list, 2);
    // The plain pointer is kept to set the colours; ownership passes to the row with the SetData
    // call below.
    auto* background = new TKOBackgroundInstanceData;
    background->Color = 0xFFF0F0F0;
    background->borderColor = 0xFF777777;
    background->borderSides = ui::SideBottom;
    list.Items()[0]->SetData("Background", std::unique_ptr<rtl::TObject>(background));
    ui::RecordingCanvas canvas;
    list.PaintTree(canvas, ui::Matrix());
    // Positions in the call list: the row background, its border, the title.
    auto find = [&canvas](auto predicate) {
        const auto& calls = canvas.Calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (predicate(calls[i])) return int(i);
        return -1;
    };
    const int fill = find([](const ui::CanvasCall& c) {
        // The colour alone could match another fill, so the whole row's rectangle is compared too:
        // 300 wide and 70 high.
        return c.kind == ui::CanvasCall::Kind::FillRect && c.brush.color == 0xFFF0F0F0 && c.rect == RectF(0, 0, 300, 70);
    });
    const int side = find([](const ui::CanvasCall& c) { return c.kind == ui::CanvasCall::Kind::DrawRectSides; });
    const int title = find([](const ui::CanvasCall& c) { return c.kind == ui::CanvasCall::Kind::DrawTextLayout && c.text == "Row 0"; });
    EXPECT_GE(fill, 0) << canvas.Lines().join('\n').toStdString();
    EXPECT_GT(side, fill);
    EXPECT_GT(title, side) << "the background is the first object";
}

// A list in a form shown by the window host, tapped with Qt's mouse events.
class Shown : public lvtest::ListViewTest {
protected:
    // The list is owned by the form and fills it, so a point in the window is also a point in the
    // list. The rows are added and painted once before a test sends events, since hit tests need
    // the places of the objects.
    Shown() {
        list = new TKOListView(&form);
        list->SetParent(&form);
        list->SetAlign(ui::AlignLayout::Client);
        list->ItemAppearance().SetItemAppearance("Decorated");
        list->ItemAppearance().SetHeaderAppearance("Other");
        list->ItemAppearance().SetHeaderHeight(28);
        // The style writes header texts in white over the pinned header's image; these
        // headers are not pinned (the desktop), so they take a dark text.
        list->ItemAppearanceObjects().HeaderObjects()->Text().SetTextColor(0xFF3A3A3A);
        list->ItemAppearanceObjects().HeaderObjects()->Text().Font().SetStyle(ui::FontBold);
        Fill();
        host.Show();
        host.Grab();  // painted once: the rows' objects are placed
    }
    void Fill();
    // Sends one left-button event of the given type, moves included, straight to the host's
    // widget. On a release Qt reports the buttons still held, so the set is empty there and holds
    // the left button otherwise.
    void Press(QEvent::Type type, QPointF at) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, host.Widget()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(host.Widget(), &e);
    }
    // The form is declared before the host, which is built with a reference to it, and so is
    // destroyed after it.
    ui::Form form;
    TKOListView* list = nullptr;
    ui::WindowHost host{form};
};

// A title starting with '#' becomes a header, and the sign is taken out of its text, unlike in the
// fixtures that keep it. The other rows get their background, tags and action button as keyed data
// for the "Decorated" appearance's objects of those names. With headers of 28 and rows of 70
// points, the first three rows start at 0, 28 and 98.
void Shown::Fill() {
    struct Row {
        const char* title;
        const char* detail;
        std::vector<std::pair<const char*, ui::TAlphaColor>> tags;
        bool button;
    } rows[] = {
        {"#Living room", "", {}, false},
        {"LED troffer 2x4", "Existing item - 12 in area", {{"Lighting", 0xFFD6EAF8}, {"Retrofit", 0xFFFDEBD0}}, true},
        {"T8 fluorescent", "Recommended replacement", {{"Lighting", 0xFFD6EAF8}}, true},
        {"#Kitchen", "", {}, false},
        {"Refrigerator", "Existing item - 1 in area", {{"Appliance", 0xFFD5F5E3}, {"Done", 0xFFE8DAEF}}, false},
        {"Exhaust fan", "A very long detail text that does not fit into the row and is trimmed at its end", {}, true},
    };
    for (const Row& r : rows) {
        TKOListViewItem* row = list->Items().Add();
        row->SetText(QString::fromUtf8(r.title).remove('#'));
        if (r.title[0] == '#') {
            row->SetPurpose(TKOListItemPurpose::Header);
            // Headers use another appearance, so the data for the decorated objects is not set on
            // them.
            continue;
        }
        row->SetDetail(r.detail);
        auto background = std::make_unique<TKOBackgroundInstanceData>();
        background->Color = 0xFFFFFFFF;
        background->SelectedColor = 0xFFDDEEFF;
        background->borderColor = 0xFFCCCCCC;
        background->borderSelectedColor = 0xFF6699CC;
        background->borderSides = ui::SideBottom;
        row->SetData("Background", std::move(background));
        auto tags = std::make_unique<TKOTagInstanceDataList>();
        for (const auto& [text, colour] : r.tags) {
            // The list creates the tag and keeps it; the pointer is for filling it in.
            auto* tag = tags->Add<TKOTagInstanceDataTag>();
            tag->Text = text;
            tag->TextColor = 0xFF333333;
            tag->BackgroundColor = colour;
            tag->align = ui::TextAlign::Leading;
        }
        row->SetData("Tags", std::move(tags));
        auto action = std::make_unique<TKOActionButtonInstanceData>();
        // The button is hidden through the row's data, so "Refrigerator" can do without it while
        // other rows of the same appearance show theirs.
        action->Visible = r.button;
        action->BackgroundGlyph = "C";
        action->BackgroundGlyphColor = 0xFF4D4D4D;
        action->ForegroundGlyph = "q";
        action->ForegroundGlyphColor = 0xFFFFFFFF;
        action->Text = "Info";
        row->SetData("Action", std::move(action));
    }
}

TEST_F(Shown, ATapSelectsTheRowAndAButtonReachesTheScreen) {
    QStringList log;
    list->OnItemClick = [&log](rtl::TObject*, TKOListViewItem* row) { log << "click " + row->Text(); };
    list->OnChange = [&log](rtl::TObject*) { log << "change"; };
    list->OnButtonClick = [&log](rtl::TObject*, TKOListViewItem* row, TKOListItemSimpleControl* o) {
        log << QStringLiteral("button %1 %2").arg(row->Text(), o->Name());
    };
    list->OnItemClickEx = [&log](rtl::TObject*, int index, ui::PointF, TKOListItemObject*) { log << QStringLiteral("report %1").arg(index); };

    // Row 2 ("T8 fluorescent") lies at 28 + 70 .. 28 + 140; its title on the left.
    Press(QEvent::MouseButtonPress, {60, 110});
    Press(QEvent::MouseButtonRelease, {60, 110});
    // The click and the change come with the mouse events; the report needs one tick.
    Advance(16);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(log, (QStringList{"click T8 fluorescent", "change", "report 2"}));

    // Its action button sits at the right edge: press, leave, come back, release.
    log.clear();
    // The rectangle was set by the painting in the constructor and is used as a point in the
    // window, so it includes the row's own position.
    const RectF button = list->Items()[2]->Objects().FindObject("Action")->LocalRect;
    const QPointF centre(button.Center().x, button.Center().y);
    Press(QEvent::MouseButtonPress, centre);
    // 120 points to the left is outside the button. Coming back before the release must make it
    // count as a click again.
    Press(QEvent::MouseMove, {centre.x() - 120, centre.y()});
    Press(QEvent::MouseMove, centre);
    Press(QEvent::MouseButtonRelease, centre);
    Advance(16);
    // The log is searched and not compared as a whole, since the gesture may log other entries
    // too.
    EXPECT_TRUE(log.contains("button T8 fluorescent Action")) << log.join(", ").toStdString();

    log.clear();
    Press(QEvent::MouseButtonPress, centre);
    Press(QEvent::MouseMove, {centre.x() - 120, centre.y()});
    Press(QEvent::MouseButtonRelease, {centre.x() - 120, centre.y()});
    Advance(16);
    EXPECT_FALSE(log.contains("button T8 fluorescent Action")) << "released away from the button";
}

TEST_F(Shown, RendersAListWithAFewAppearances) {
    list->SetItemIndex(2);
    host.Flush();
    const QImage image = host.Grab();
    ASSERT_TRUE(host.SaveScreenshot(uitest::ScreenshotDir() + "/listview-appearances.png"));
    const qreal dpr = image.devicePixelRatio();
    // The image is in device pixels, so points are multiplied by the ratio: at a ratio of 2 the
    // point (200, 100) is the pixel (400, 200).
    auto at = [&](float x, float y) { return ui::TAlphaColor(image.pixel(int(x * dpr), int(y * dpr))); };
    // A y of 100 lies in row 2, which starts at 98, and 60 lies in row 1 above it.
    EXPECT_TRUE(uitest::Near(at(200, 100), 0xFFDDEEFF)) << "the selected row's background";
    EXPECT_TRUE(uitest::Near(at(200, 60), 0xFFFFFFFF)) << "an unselected row's background";
    // The border is stroked along the row's bottom edge at 98; the next row's fill
    // covers its lower half.
    const ui::TAlphaColor line = at(200, 97);
    EXPECT_FALSE(uitest::Near(line, 0xFFFFFFFF, 16)) << "a grey line between the rows";
    // Equal channels mean the grey border of an unselected row. The selected border colour has
    // more blue than red and would fail here.
    EXPECT_TRUE(ui::RedOf(line) == ui::GreenOf(line) && ui::GreenOf(line) == ui::BlueOf(line));
    const QRect title = uitest::InkBox(image, QRectF(10, 28, 200, 24), 0xFFFFFFFF);
    EXPECT_FALSE(title.isEmpty()) << "the first row's title is drawn";
}

}  // namespace

namespace {

// --- layout and painting

class Layout : public lvtest::ListViewTest {
protected:
    // Fixture for row layout, with the default appearance: rows are 44 points high, headers and
    // footers 24. The letters passed to Rows() give the sections in order, so a test's expected
    // numbers can be read off its string.
    explicit Layout(bool tablet = false) : lvtest::ListViewTest(tablet) { list.SetSize(300, 440); }
    // Rows of the given kinds: 'h' a header, 'r' a regular row, 'f' a footer.
    void Rows(const char* kinds) {
        for (int i = 0; kinds[i]; ++i) {
            TKOListViewItem* row = list.Items().Add();
            row->SetText(QStringLiteral("Row %1").arg(i));
            row->SetDetail(QStringLiteral("Detail %1").arg(i));
            if (kinds[i] == 'h') row->SetPurpose(TKOListItemPurpose::Header);
            if (kinds[i] == 'f') row->SetPurpose(TKOListItemPurpose::Footer);
        }
    }
    std::vector<int> HeaderRefs() {
        // This is called for its side effect: working out the heights also sets each row's
        // HeaderRef. Reading the references without it could give old ones.
        list.HeightSums();
        std::vector<int> refs;
        for (TKOListViewItem* row : list.Items()) refs.push_back(row->HeaderRef);
        return refs;
    }
    TKOListView list;
};

TEST_F(Layout, OffsetsFollowEachRowsHeightAndSectionsFollowTheirHeaders) {
    Rows("rhrrfhrr");
    // The heights are now 44, 24, 60, 44, 24, 24, 44 and 44. The sums hold where each row starts,
    // so the total of 308 is not among them.
    list.Items()[2]->SetHeight(60);
    EXPECT_EQ(list.HeightSums(), (std::vector<int>{0, 44, 68, 128, 172, 196, 220, 264}));
    EXPECT_EQ(list.MaxKnownHeight(), 308);
    // A header refers to itself and the rows below it to the header. Rows before the first header
    // and the footer have -1.
    EXPECT_EQ(HeaderRefs(), (std::vector<int>{-1, 1, 1, 1, -1, 5, 5, 5}));
    // A regular row without objects ends its section.
    list.Items()[6]->Objects().Clear();
    // The result is kept between calls, so this mark makes the next call work it out again. Row 6
    // still belongs to header 5, while row 7 below it has no section.
    list.MarkHeightsChanged();
    EXPECT_EQ(HeaderRefs(), (std::vector<int>{-1, 1, 1, 1, -1, 5, 5, -1}));
}

TEST_F(Layout, FindsTheRowAtAnOffsetAtItsEdges) {
    EXPECT_EQ(list.FindItemAbsoluteAt(10), -1) << "no rows";
    Rows("rrrrr");
    // A row owns its top edge but not its bottom one: 43 is still row 0 and 44 is row 1. Offsets
    // outside the content give the nearest row, 0 for -5 and 4 for 500.
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {43, 0}, {44, 1}, {45, 1}, {131, 2}, {132, 3}, {176, 4}, {500, 4}};
    for (const auto& [y, row] : cases) EXPECT_EQ(list.FindItemAbsoluteAt(y), row) << y;
}

TEST_F(Layout, PaintsOnlyTheVisibleRowsIndexMajor) {
    list.SetItemAppearanceName("ListItemRightDetail");
    Rows("rrrrrrrrrrrrrrrrrrrr");
    list.SetScrollViewPos(30);
    ui::RecordingCanvas canvas;
    list.PaintTree(canvas, ui::Matrix());
    QStringList texts;
    for (const ui::CanvasCall& c : canvas.CallsOf(ui::CanvasCall::Kind::DrawTextLayout)) texts << c.text;
    // 440 high from 30: rows 0 (from -30) to 10 (from 410).
    QStringList expected;
    for (int i = 0; i <= 10; ++i) expected << QStringLiteral("Row %1").arg(i);
    for (int i = 0; i <= 10; ++i) expected << QStringLiteral("Detail %1").arg(i);
    // Painting goes through one kind of object for all visible rows before the next kind. A loop
    // over rows on the outside would mix texts and details.
    EXPECT_EQ(texts, expected) << "every row's text, then every row's detail";
    const auto clips = canvas.CallsOf(ui::CanvasCall::Kind::IntersectClipRect);
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips[0].rect, RectF(0, 0, 300, 440)) << "rows are clipped to the control";
}

// Rows make their objects only when they are first drawn, hit or asked for them, and
// then show what was set last, whichever way it was set.
TEST_F(Layout, RowsMakeTheirObjectsWhenFirstPaintedWithTheLatestContent) {
    list.SetItemAppearanceName("ListItemRightDetail");
    Rows("rrrrrrrrrrrrrrrrrrrr");
    list.Items()[1]->SetText("Row 1 renamed");
    // Rows 2 and 3 get the same keyed detail, but row 3 then gets a plain one. Whichever came last
    // must show, so the expected details differ.
    list.Items()[2]->SetData(TKOListViewItem::TObjectNames::Detail, meta::TValue(QStringLiteral("keyed")));
    list.Items()[3]->SetData(TKOListViewItem::TObjectNames::Detail, meta::TValue(QStringLiteral("keyed")));
    list.Items()[3]->SetDetail("Detail 3b");
    // Twenty rows of 44 make 880 without an object being made, which keeps long lists cheap to
    // measure.
    EXPECT_EQ(list.MaxKnownHeight(), 20 * 44) << "heights need no objects";
    for (TKOListViewItem* row : list.Items()) EXPECT_FALSE(row->HasObjects());

    ui::RecordingCanvas canvas;
    list.PaintTree(canvas, ui::Matrix());
    QStringList texts;
    for (const ui::CanvasCall& c : canvas.CallsOf(ui::CanvasCall::Kind::DrawTextLayout)) texts << c.text;
    QStringList expected;
    // 440 high: rows 0 to 10 (from 440).
    for (int i = 0; i <= 10; ++i) expected << (i == 1 ? QStringLiteral("Row 1 renamed") : QStringLiteral("Row %1").arg(i));
    for (int i = 0; i <= 10; ++i)
        expected << (i == 2 ? QStringLiteral("keyed") : i == 3 ? QStringLiteral("Detail 3b") : QStringLiteral("Detail %1").arg(i));
    EXPECT_EQ(texts, expected);
    // Row 10 starts at 440, exactly the bottom edge of the view, and still counts as visible. So
    // rows 0 to 10 have objects and the nine below have none.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(list.Items()[i]->HasObjects(), i <= 10) << "row " << i;

    // Once made, the objects follow the row at once.
    list.Items()[0]->SetText("Row 0 renamed");
    // The text object is updated by SetText itself; no paint comes between.
    EXPECT_EQ(list.Items()[0]->Objects().TextObject()->Text(), "Row 0 renamed");
    // A row never drawn makes them when asked.
    EXPECT_EQ(list.Items()[15]->Objects().DetailObject()->Text(), "Detail 15");
}

TEST_F(Layout, ASelectedRowShowsItsSelectionOnItsFirstPaint) {
    Rows("rrrrrrrrrr");
    list.SetItemIndexInternal(3, true, true);  // no cross-fade: only the row's state tells
    ui::RecordingCanvas canvas;
    list.PaintTree(canvas, ui::Matrix());
    const auto fills = canvas.CallsOf(ui::CanvasCall::Kind::FillRect);
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[1].brush.color, 0xFF0000FFu);
    // The first fill is the background and the second the selection, at the top of row 3: 3 * 44 =
    // 132.
    EXPECT_FLOAT_EQ(fills[1].rect.top, 3 * 44);
}

TEST_F(Layout, ARowNeverPaintedMakesItsObjectsWhenHit) {
    Rows("rrrrrrrrrrrrrrrrrrrr");
    QStringList clicks;
    list.OnItemClick = [&clicks](rtl::TObject*, TKOListViewItem* row) { clicks << row->Text(); };
    // The list has not been painted, so the hit test must make the row's objects itself. A y of
    // 142 lies in row 3, which spans 132 to 176.
    list.MouseDown(ui::MouseButton::Left, 0, 50, 3 * 44 + 10);
    list.MouseUp(ui::MouseButton::Left, 0, 50, 3 * 44 + 10);
    EXPECT_EQ(list.ItemIndex(), 3);
    EXPECT_EQ(clicks, QStringList{"Row 3"});
    EXPECT_TRUE(list.Items()[3]->HasObjects());
    EXPECT_FALSE(list.Items()[4]->HasObjects()) << "only the row hit";
}

// Sections are worked out without making objects: a row that will make some belongs to
// its header's section.
TEST_F(Layout, SectionsOfRowsNotYetMadeFollowTheirHeaders) {
    Rows("rhrrfhrr");
    EXPECT_EQ(HeaderRefs(), (std::vector<int>{-1, 1, 1, 1, -1, 5, 5, 5}));
    for (TKOListViewItem* row : list.Items()) EXPECT_FALSE(row->HasObjects());
    // Regular rows of the null layout make no objects: they end their sections.
    list.ClearItems();
    // With this appearance the regular rows get -1 and just the two headers keep their references,
    // 1 and 5.
    list.SetItemAppearanceName("Null");
    Rows("rhrrfhrr");
    EXPECT_EQ(HeaderRefs(), (std::vector<int>{-1, 1, -1, -1, -1, 5, -1, -1}));
}

// Whatever was set last before the objects are made is what they show.
TEST_F(Layout, TheLastSettingBeforeTheObjectsAreMadeWins) {
    const QString& T = TKOListViewItem::TObjectNames::Text;
    const QString& D = TKOListViewItem::TObjectNames::Detail;
    struct Case {
        const char* name;
        std::function<void(TKOListViewItem&)> set;
        const char* text;
        const char* detail;
    } cases[] = {
        {"text twice", [](TKOListViewItem& r) { r.SetText("a"); r.SetText("b"); }, "b", ""},
        {"keyed text, then text", [&](TKOListViewItem& r) { r.SetData(T, meta::TValue(QStringLiteral("k"))); r.SetText("t"); }, "t", ""},
        {"text, then keyed text", [&](TKOListViewItem& r) { r.SetText("t"); r.SetData(T, meta::TValue(QStringLiteral("k"))); }, "k", ""},
        {"detail, then keyed detail twice",
         [&](TKOListViewItem& r) {
             r.SetDetail("d");
             r.SetData(D, meta::TValue(QStringLiteral("k1")));
             r.SetData(D, meta::TValue(QStringLiteral("k2")));
         },
         "", "k2"},
    };
    list.SetItemAppearanceName("ListItemRightDetail");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new row for each case, so that no value or object is carried over.
        list.ClearItems();
        TKOListViewItem* row = list.Items().Add();
        c.set(*row);
        // None of the setters may have made the objects. Otherwise the case would test a direct
        // update and not the stored values.
        EXPECT_FALSE(row->HasObjects());
        ui::RecordingCanvas canvas;
        list.PaintTree(canvas, ui::Matrix());
        EXPECT_EQ(row->Objects().TextObject()->Text(), c.text);
        EXPECT_EQ(row->Objects().DetailObject()->Text(), c.detail);
    }
}

// The rows span 0 to 44, 44 to 88, 88 to 112 (the header) and 112 to 156. The selection ends one
// point short of rows 0 and 3, at 43 and 155, and covers row 1 down to 88, where the header
// begins. Being the last row does not extend the fill.
TEST_F(Layout, TheSelectionCoversTheSeparatorOnlyBeforeAHeaderOrTheEnd) {
    Rows("rrhr");
    struct Case {
        int row;
        float scale;
        float bottom;
    } cases[] = {
        {0, 1, 43},     // a regular row follows: one device pixel stays uncovered
        {0, 2, 43},     // two device pixels at twice the density: one point
        {1, 1, 88},     // a header follows: covered
        {3, 1, 156 - 1},  // the last row
    };
    for (const Case& c : cases) {
        list.SetItemIndex(c.row);
        ui::RecordingCanvas canvas(c.scale);
        list.PaintTree(canvas, ui::Matrix());
        const auto fills = canvas.CallsOf(ui::CanvasCall::Kind::FillRect);
        ASSERT_GE(fills.size(), 2u);
        EXPECT_EQ(fills[1].brush.color, 0xFF0000FFu);
        EXPECT_FLOAT_EQ(fills[1].rect.bottom, c.bottom) << "row " << c.row << " at " << c.scale;
    }
}

// The layout fixture with tablet services, needed because headers are not pinned on the desktop.
class TabletLayout : public Layout {
protected:
    TabletLayout() : Layout(true) {}
};

TEST_F(TabletLayout, TheStickyHeaderStaysOnTopUntilTheNextSectionPushesItUp) {
    Rows("hrrrrrhrrrrrrrrrrrr");  // header 24, rows 44: row 5 spans 200..244, the next header starts at 244
    struct Case {
        // The next header starts at 24 + 5 * 44 = 244. At a scroll of 200 it is 44 points down and
        // leaves room for the pinned one. At 230 it is 14 points down, so the pinned header of 24
        // moves up to 14 - 24 = -10.
        float scroll;
        float headerTop;
    } cases[] = {{0, 0}, {100, 0}, {200, 0}, {230, -10}};
    for (const Case& c : cases) {
        list.SetScrollViewPos(c.scroll);
        ui::RecordingCanvas canvas;
        list.PaintTree(canvas, ui::Matrix());
        const auto fills = canvas.CallsOf(ui::CanvasCall::Kind::FillRect);
        // The header is found by its fill colour, because its position is what is being tested.
        const auto header = std::find_if(fills.begin(), fills.end(), [](const ui::CanvasCall& f) { return f.brush.color == 0xFFF7F7F7; });
        ASSERT_NE(header, fills.end()) << c.scroll;
        EXPECT_FLOAT_EQ(header->rect.top, c.headerTop) << c.scroll;
        EXPECT_FLOAT_EQ(header->rect.Height(), 24);
        const auto texts = canvas.CallsOf(ui::CanvasCall::Kind::DrawTextLayout);
        ASSERT_FALSE(texts.empty());
        // The pinned header is painted after the rows, so rows scrolling beneath it do not show
        // through.
        EXPECT_EQ(texts.back().text, "Row 0") << "the pinned header's text comes last";
    }
}

TEST_F(Layout, PixelsOfTheBackgroundAndTheSelection) {
    ui::Form form;
    // A list inside a form is needed for rendering to an image, so the fixture's own list is not
    // used. The form owns this one.
    auto* shown = new TKOListView(&form);
    shown->SetParent(&form);
    shown->SetBounds(0, 0, 300, 400);
    for (int i = 0; i < 4; ++i) shown->Items().Add()->SetText(QStringLiteral("Row %1").arg(i));
    shown->SetItemIndex(1);
    // At double density the uncovered line is two device pixels, still one point, so the same
    // points can be checked at both scales.
    for (float scale : {1.f, 2.f}) {
        const QImage image = uitest::RenderAndSave(form, QStringLiteral("listview-selection-%1x").arg(scale), scale);
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 150, 300), 0xFFFFFFFF)) << "the background below the rows";
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 200, 60), 0xFF0000FF)) << "inside the selected row";
        // Row 1 spans 44 to 88, and 87.6 falls in its last point, which the selection leaves out.
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 200, 87.6f), 0xFFFFFFFF)) << "its separator line stays uncovered";
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 200, 30), 0xFFFFFFFF)) << "the row above is not selected";
    }
}

}  // namespace

namespace {

// --- touch, scrolling and keys

struct Step {
    // A step is one input event or a pause. Waiting uses the milliseconds alone, and the other
    // kinds use the point alone.
    enum Kind { Down, Move, Up, Wait } kind;
    float x = 0, y = 0;
    int ms = 0;
};
Step Down(float x, float y) { return {Step::Down, x, y}; }
Step Move(float x, float y) { return {Step::Move, x, y}; }
Step Up(float x, float y) { return {Step::Up, x, y}; }
Step Wait(int ms) { return {Step::Wait, 0, 0, ms}; }

// A list of 40 rows in a form (300 by 440 at the top left), driven through the form's
// input dispatch; its events are logged.
class Touch : public lvtest::ListViewTest {
protected:
    // The handlers write short words to one log, so a test can compare which events came and in
    // what order. Row 20 is a header, for the tests on swipes and keys. The default is the tablet;
    // a derived fixture passes false for the desktop.
    explicit Touch(bool tablet = true) : lvtest::ListViewTest(tablet) {
        list = new TKOListView(&form);
        list->SetParent(&form);
        list->SetBounds(0, 0, 300, 440);
        list->SetItemAppearanceName("ListItem");
        lvtest::AddRows(*list, 40);
        list->Items()[20]->SetPurpose(TKOListItemPurpose::Header);
        list->OnItemClick = [this](rtl::TObject*, TKOListViewItem* row) { log << QStringLiteral("click %1").arg(row ? row->Index() : -1); };
        list->OnChange = [this](rtl::TObject*) { log << "change"; };
        list->OnItemClickEx = [this](rtl::TObject*, int index, ui::PointF, TKOListItemObject*) { log << QStringLiteral("report %1").arg(index); };
        ui::RecordingCanvas canvas;
        list->PaintTree(canvas, ui::Matrix());  // the rows get their objects
    }
    // The steps go through the form, which finds the control under the point as for real input.
    // The clock moves on Wait alone, so steps without one between them happen at the same instant.
    void Run(const std::vector<Step>& steps) {
        const ui::ShiftState touch = ui::ssTouch;
        for (const Step& s : steps) {
            switch (s.kind) {
            case Step::Down: form.DispatchMouseDown(ui::MouseButton::Left, touch, s.x, s.y); break;
            case Step::Move: form.DispatchMouseMove(touch | ui::ssLeft, s.x, s.y); break;
            case Step::Up: form.DispatchMouseUp(ui::MouseButton::Left, touch, s.x, s.y); break;
            case Step::Wait: Advance(s.ms); break;
            }
        }
    }
    ui::Form form;
    TKOListView* list = nullptr;
    QStringList log;
};

TEST_F(Touch, TapsDragsSwipesAndHeldTaps) {
    // Row 2 spans 88..132.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList log;
        int itemIndex;
        int deleteButton;
    } cases[] = {
        {"a quick tap", {Down(50, 108), Up(50, 108), Wait(16)}, {"click 2", "change", "report 2"}, 2, -1},
        {"10 points of vertical movement is still a tap", {Down(50, 100), Move(50, 110), Up(50, 110), Wait(16)},
         {"click 2", "change", "report 2"}, 2, -1},
        {"11 points start a drag: no selection", {Down(50, 100), Move(50, 111), Up(50, 111), Wait(16)}, {}, -1, -1},
        {"a sideways swipe opens the row's delete button", {Down(50, 108), Move(95, 108), Up(95, 108), Wait(16)}, {}, 2, 2},
        {"40 points sideways are not a swipe yet", {Down(50, 108), Move(90, 108), Up(90, 108), Wait(16)},
         {"click 2", "change", "report 2"}, 2, -1},
        {"a held tap selects while the finger is down", {Down(50, 108), Wait(256), Wait(16), Up(50, 108)},
         {"click 2", "report 2", "change"}, 2, -1},
        {"a drag after the hold takes it back", {Down(50, 108), Wait(300), Move(50, 130)}, {"click 2", "report 2"}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        list->SetItemIndex(-1);
        Run(c.steps);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(list->ItemIndex(), c.itemIndex);
        EXPECT_EQ(list->DeleteButtonIndex(), c.deleteButton);
        // After its slide (0.15 s) the next touch hides an open delete button and does
        // nothing else.
        if (c.deleteButton != -1) {
            // The 200 ms outlast the slide of 150 ms. The touch at 200 is on row 4, yet that row
            // is not selected, and the selection left by the swipe goes too.
            Run({Wait(200), Down(50, 200), Up(50, 200), Wait(200)});
            EXPECT_EQ(list->DeleteButtonIndex(), -1);
            EXPECT_EQ(list->ItemIndex(), -1);
        }
        // Whatever is still pending settles (the repaint report waits for a paint), so
        // the next case starts without a timer running.
        Run({Up(0, 0), Wait(500)});
        ui::RecordingCanvas canvas;
        // The pending repaint report needs a paint followed by a quiet time; without both, the
        // timer would still run in the next case.
        list->PaintTree(canvas, ui::Matrix());
        Advance(200);
        ASSERT_FALSE(list->HasRecurrentTimer());
    }
}

TEST_F(Touch, ASwipeOnAHeaderDoesNothing) {
    list->SetScrollViewPos(20 * 44);  // the header at the top
    // The move of 70 points is well past the swipe limit, so it is the header that stops the
    // button from opening.
    Run({Down(50, 10), Move(120, 10), Up(120, 10), Wait(16)});
    EXPECT_EQ(list->DeleteButtonIndex(), -1);
}

TEST_F(Touch, AFlickGlidesAndATouchOnlyStopsIt) {
    // The finger covers 200 points and gets faster towards the end. The list must pass 200 after
    // the release, which shows the glide and not just the drag.
    Run({Down(50, 400), Wait(16), Move(50, 380), Wait(16), Move(50, 300), Wait(16), Move(50, 200), Up(50, 200)});
    EXPECT_TRUE(list->ScrollingActive()) << "gliding";
    Advance(48);
    const float gliding = list->ScrollViewPos();
    EXPECT_GT(gliding, 200);
    log.clear();
    // The press stops the glide, and the release that follows must not count as a tap on the row
    // below the finger.
    Run({Down(50, 100)});
    EXPECT_FALSE(list->ScrollingActive()) << "stopped under the finger";
    const float stopped = list->ScrollViewPos();
    Run({Up(50, 100), Wait(100)});
    EXPECT_TRUE(log.isEmpty()) << "and nothing selected";
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->ScrollViewPos(), stopped);
    EXPECT_EQ(list->ScrollViewPos(), std::round(list->ScrollViewPos())) << "at rest on a device pixel";
}

TEST_F(Touch, AGlideComesToRestOnADevicePixel) {
    ui::RecordingCanvas doubleDensity(2);
    // The list takes the density from its last paint. At two pixels per point a resting position
    // may end in .5, so the check below is made on twice the value.
    list->PaintTree(doubleDensity, ui::Matrix());  // the last paint was at two pixels per point
    // The uneven moves and the wait of 7 ms make it unlikely that the glide ends on a pixel by
    // chance. The final 5000 ms let it run out.
    Run({Down(50, 400), Wait(16), Move(50, 373), Wait(16), Move(50, 301), Wait(7), Move(50, 233), Up(50, 233), Wait(5000)});
    EXPECT_FALSE(list->ScrollingActive());
    const float rest = list->ScrollViewPos();
    EXPECT_GT(rest, 0);
    EXPECT_EQ(rest * 2, std::round(rest * 2)) << rest;
}

TEST_F(Touch, PullingPastTheTopStretchesAndSpringsBack) {
    // The first 12 points start the drag, and the rest pulls the content past its top. The
    // position goes below 0 by less than the finger moved.
    Run({Down(50, 100), Move(50, 112), Move(50, 200)});
    EXPECT_LT(list->ScrollViewPos(), 0);
    EXPECT_LT(list->ScrollStretchStrength(), 0);
    EXPECT_GT(list->ScrollViewPos(), -100) << "with resistance";
    Run({Wait(100), Up(50, 200), Wait(1000)});
    // Once released, both the position and the stretch must return to exactly 0, not to a small
    // remainder.
    EXPECT_EQ(list->ScrollViewPos(), 0);
    EXPECT_EQ(list->ScrollStretchStrength(), 0);
}

TEST_F(Touch, ATapAtTheVeryTopScrollsThere) {
    list->SetAutoTapScroll(true);
    list->SetScrollViewPos(200);
    // The tap at a y of 3 is within the 8 points at the top that count for this feature.
    Run({Down(50, 3), Up(50, 3)});
    // 200 / 8 would be 25 seconds, so the limit of 1 applies. After 500 ms the list is still
    // moving, and after 1020 it has arrived.
    Advance(500);
    EXPECT_GT(list->ScrollViewPos(), 0) << "min(200 / 8, 1) = 1 second";
    Advance(520);
    EXPECT_EQ(list->ScrollViewPos(), 0);
}

TEST_F(Touch, KeysMoveTheCurrentRowPastHeaders) {
    auto key = [this](int k, QChar c = QChar()) {
        int code = k;
        list->KeyDown(code, c, 0);
        return list->ItemIndex();
    };
    list->SetHeight(430);
    EXPECT_EQ(key(ui::vk::Next), 19) << "rows 0..9 visible: a page of 10 below";
    // Row 20 is the header, so one step down from 19 lands on 21 and one step up from there
    // returns to 19.
    EXPECT_EQ(key(ui::vk::Down), 21) << "past the header";
    EXPECT_EQ(key(ui::vk::Up), 19);
    EXPECT_EQ(key(ui::vk::End), 39);
    EXPECT_EQ(key(ui::vk::Home), 0);
    list->Items()[0]->SetPurpose(TKOListItemPurpose::Header);
    EXPECT_EQ(key(ui::vk::Home), 1) << "the first regular row";
    EXPECT_EQ(key(ui::vk::Down, QChar('r')), 1) << "the row picked by its letter, then moved";
    // Seven keys were sent but the last one ended on the row already current, so there are six
    // changes.
    EXPECT_EQ(log.count("change"), 6);
}

// On the tablet the scroll bar is updated only while the list is dragged; the wheel
// moves half a default row a notch all the same, from the first turn on, and a turn
// back moves it back.
TEST_F(Touch, TheWheelMovesHalfADefaultRowANotchBeforeAnyDrag) {
    // Two row heights show that the step follows the appearance: 22 points a notch for 44, and 45
    // for 90.
    for (const int rowHeight : {44, 90}) {
        SCOPED_TRACE(rowHeight);
        list->ItemAppearance().SetItemHeight(rowHeight);
        list->SetScrollViewPos(0);
        form.DispatchMouseWheel(0, -ui::WheelDeltaPerNotch, 50, 100);
        EXPECT_EQ(list->ScrollViewPos(), rowHeight / 2.f);
        form.DispatchMouseWheel(0, -3 * ui::WheelDeltaPerNotch, 50, 100);  // three notches in one event
        // One notch and then three make four: 88 points for rows of 44. The turn back takes off
        // one, leaving 66.
        EXPECT_EQ(list->ScrollViewPos(), 4 * rowHeight / 2.f);
        form.DispatchMouseWheel(0, ui::WheelDeltaPerNotch, 50, 100);
        EXPECT_EQ(list->ScrollViewPos(), 3 * rowHeight / 2.f);
    }
    // The wheel sets the position at once and starts no glide, so no scrolling is left over.
    EXPECT_FALSE(list->ScrollingActive());
}

// The same list, rows and steps with desktop services, to show where the two behave differently.
class DesktopTouch : public Touch {
protected:
    DesktopTouch() : Touch(false) {}
};

TEST_F(DesktopTouch, SelectsOnPressScrollsByTheWheelAndShowsAScrollBar) {
    // The press alone selects; the tablet waits for the release or the hold. The report still
    // comes at a later tick.
    Run({Down(50, 108)});
    EXPECT_EQ(log, (QStringList{"click 2", "change"})) << "at the press";
    Run({Up(50, 108), Wait(16)});
    EXPECT_EQ(log, (QStringList{"click 2", "change", "report 2"}));
    EXPECT_TRUE(list->ScrollBar()->Visible());
    bool handled = false;
    list->MouseWheel(0, -ui::WheelDeltaPerNotch, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(list->ScrollViewPos(), 22) << "half a row per notch";
    // The bar must follow a move that did not come from the bar itself.
    EXPECT_EQ(list->ScrollBar()->Value(), 22);
    list->SetDisableMouseWheel(true);
    handled = false;
    list->MouseWheel(0, -ui::WheelDeltaPerNotch, handled);
    EXPECT_EQ(list->ScrollViewPos(), 22);
    // The same kind of gesture scrolls the list on the tablet. Here 200 points of movement leave
    // the position at 22.
    Run({Down(50, 100), Move(50, 300), Up(50, 300)});
    EXPECT_EQ(list->ScrollViewPos(), 22) << "a mouse drag does not scroll the list";
}

}  // namespace

namespace {

// --- delete button, pull-to-refresh and search box

class Editing : public Touch {
protected:
    // Adds deletions to the log of the tablet fixture, so a test can check them together with the
    // clicks and changes.
    Editing() {
        list->OnDeleteItem = [this](rtl::TObject*, int index) { log << QStringLiteral("deleted %1").arg(index); };
    }
    // Opens the delete button of a row by moving 50 points sideways, past the swipe limit. The
    // height comes from the row's rectangle in the view, so the row must be visible.
    void Swipe(int row) {
        const float y = list->GetItemRect(row).Center().y;
        Run({Down(50, y), Move(100, y), Up(100, y)});
    }
};

TEST_F(Editing, TheDeleteButtonSlidesInBesideTheRowAndDeletesIt) {
    Swipe(3);
    ASSERT_NE(list->DeleteButton(), nullptr);
    EXPECT_EQ(list->DeleteButtonIndex(), 3);
    // The slide takes 150 ms: after 64 the width is between 0 and the full one, and after 264 it
    // has ended.
    Advance(64);
    EXPECT_GT(list->DeleteLayout()->Width(), 0);
    EXPECT_LT(list->DeleteLayout()->Width(), TKOCustomListView::DeleteButtonWidth) << "sliding in";
    Advance(200);
    EXPECT_EQ(list->DeleteLayout()->Width(), TKOCustomListView::DeleteButtonWidth);
    // The button is 72 wide and ends at the list's right edge, so it starts at 228. That is also
    // where the row's own content must be cut off.
    EXPECT_EQ(list->DeleteLayout()->Position().x, 300 - 72);
    EXPECT_EQ(list->DeleteLayout()->Position().y, 3 * 44);
    EXPECT_EQ(list->DeleteButton()->GetText(), "Delete");
    EXPECT_EQ(list->GetItemDeleteCutoff(list->Items()[3]), 228) << "the row's content ends at the button";

    log.clear();
    // The handler is called directly, without a tap on the button, so the test covers the deletion
    // and not the hit test.
    list->DeleteButtonClicked();
    EXPECT_EQ(log, QStringList{"deleted 3"});
    EXPECT_EQ(list->ItemCount(), 39);
    EXPECT_EQ(list->DeleteButtonIndex(), -1);
    EXPECT_FALSE(list->DeleteLayout()->Visible()) << "gone at once";
}

TEST_F(Editing, ARefusalKeepsTheRowAndAnEmptySectionGoesWithItsLastRow) {
    list->ClearItems();
    for (const char* t : {"a", "#h", "b", "=f", "c"}) {
        TKOListViewItem* row = list->Items().Add();
        row->SetText(t);
        if (t[0] == '#') row->SetPurpose(TKOListItemPurpose::Header);
        if (t[0] == '=') row->SetPurpose(TKOListItemPurpose::Footer);
    }
    bool allow = false;
    list->OnDeletingItem = [&allow](rtl::TObject*, int, bool& canDelete) { canDelete = allow; };
    // Row 2 is "b", the one regular row between the header and the footer.
    Swipe(2);
    Advance(200);
    list->DeleteButtonClicked();
    EXPECT_EQ(list->ItemCount(), 5) << "refused";
    EXPECT_EQ(list->DeleteButtonIndex(), 2) << "the button still shown";
    allow = true;
    // No new swipe is needed: the refusal left the button open for the same row.
    list->DeleteButtonClicked();
    QStringList left;
    for (TKOListViewItem* row : list->Items()) left << row->Text();
    EXPECT_EQ(left, (QStringList{"a", "c"})) << "the row, its footer and its header";
    // One report for the row that was asked for, with its position before the deletion. The header
    // and footer go with it unreported.
    EXPECT_EQ(log, QStringList{"deleted 2"});
}

TEST_F(Editing, APullOfSeventyFourPointsRefreshesOncePerPull) {
    list->SetPullToRefresh(true);
    int refreshes = 0;
    list->OnPullRefresh = [&refreshes](rtl::TObject*) { ++refreshes; };
    // The finger's way past the top counts half: 146 points of movement pull 73.
    Run({Down(50, 100), Move(50, 112), Move(50, 258)});
    EXPECT_NEAR(list->GetPullRefreshStrength(), 73, 0.01);
    EXPECT_EQ(list->GetPullRefreshIndicatorSteps(), 11);
    EXPECT_FALSE(list->PullRefreshTriggered());
    ui::RecordingCanvas canvas;
    list->PaintTree(canvas, ui::Matrix());
    EXPECT_EQ(canvas.CallsOf(ui::CanvasCall::Kind::DrawLine).size(), 11u) << "11 spokes";
    // (260 - 112) / 2 = 74 reaches the limit.
    Run({Move(50, 260)});
    EXPECT_TRUE(list->PullRefreshTriggered());
    EXPECT_EQ(refreshes, 0) << "queued, not inside the touch";
    // The handler is queued for the main thread and runs when the queue is worked off here, so it
    // does not run in the middle of the touch.
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(refreshes, 1);
    // The finger goes further to 84 and back to 75. Moving about after the refresh must not start
    // another.
    Run({Move(50, 280), Move(50, 262)});
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(refreshes, 1) << "once per pull";
    // The release and the spring back to the top clear the trigger, so the next pull, of 79
    // points, can refresh again.
    Run({Up(50, 262), Wait(2000)});
    rtl::MainThread::CheckSynchronize();
    EXPECT_FALSE(list->PullRefreshTriggered()) << "ready for the next pull once back";
    Run({Down(50, 100), Move(50, 112), Move(50, 270), Up(50, 270), Wait(2000)});
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(refreshes, 2);
}

TEST_F(Editing, WithoutPullToRefreshAPullOnlyStretches) {
    int refreshes = 0;
    list->OnPullRefresh = [&refreshes](rtl::TObject*) { ++refreshes; };
    // A pull of (400 - 112) / 2 = 144 points is far past the limit, so the missing refresh is due
    // to the setting alone.
    Run({Down(50, 100), Move(50, 112), Move(50, 400), Up(50, 400), Wait(2000)});
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(list->ScrollViewPos(), 0);
}

TEST_F(Editing, TheSearchBoxFiltersAndLeavesTheTopWithTheFirstRow) {
    // The tablet keeps the box on top; as the first item it scrolls away while empty.
    static TFixedSystemInformation info({TScrollingBehaviour::TouchTracking, TScrollingBehaviour::BoundsAnimation});
    static TFixedListingService firstItem({}, {TSearchFeature::AsFirstItem}, {}, {});
    // The scope must come before the list, which is created under the services of that moment. The
    // fixture's own list was made earlier with the usual ones.
    TListViewServicesScope scope(TListViewServices{&ProcessTimerService(), &info, &firstItem});
    TKOListView searched;
    searched.SetSize(300, 440);
    lvtest::AddRows(searched, 30);
    searched.SetSearchVisible(true);
    ASSERT_NE(searched.SearchEdit(), nullptr);
    EXPECT_EQ(searched.GetItemRect(0).top, 44) << "the rows start below the box";
    EXPECT_TRUE(searched.SearchScrollsAway());
    searched.SetScrollViewPos(20);
    // The empty box moves with the rows: scrolling by 20 puts its top at -20.
    EXPECT_EQ(searched.SearchEdit()->Position().y, -20);
    // The search ignores case and looks for a part of the text: "row 2" finds "Row 2" and "Row 20"
    // to "Row 29", 11 rows in all.
    searched.SearchEdit()->SetText("row 2");
    QStringList shown;
    for (TKOListViewItem* row : searched.Items()) shown << row->Text();
    EXPECT_EQ(shown.size(), 11) << shown.join(',').toStdString();  // Row 2, Row 20..29
    EXPECT_FALSE(searched.SearchScrollsAway()) << "typed text pins it";
    // Clearing the text removes the filter, and the hidden rows come back.
    searched.SearchEdit()->SetText("");
    EXPECT_EQ(searched.ItemCount(), 30);

    // Without search features (the desktop has no listing service) no box is made.
    TListViewServicesScope desktop(TListViewServices::Desktop());
    TKOListView plain;
    plain.SetSearchVisible(true);
    EXPECT_EQ(plain.SearchEdit(), nullptr);
    // The setting is kept even though no box exists, so code that needs the box must check
    // SearchEdit() for null and not rely on this flag.
    EXPECT_TRUE(plain.SearchVisible());
}

}  // namespace

namespace {

TEST_F(Editing, RendersAListMidPull) {
    list->SetPullToRefresh(true);
    // The pull counts from 112 and at half: (240 - 112) / 2 = 64.
    Run({Down(50, 100), Move(50, 112), Move(50, 240)});  // 64 points: 10 spokes
    EXPECT_EQ(list->GetPullRefreshIndicatorSteps(), 10);
    const QImage image = uitest::RenderAndSave(form, "listview-pull", 2);
    // The spinner sits in the gap above the first row: centre (150, 29.5).
    EXPECT_FALSE(uitest::InkBox(image, QRectF(130, 10, 40, 40), 0xFFFFFFFF).isEmpty()) << "spokes drawn";
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 20, 30), 0xFFFFFFFF)) << "nothing else in the gap";
    // The finger is lifted and the list springs back, so the test does not end in the middle of a
    // drag.
    Run({Up(50, 240), Wait(2000)});
}

}  // namespace
