// The horizontal navigation bar on a form of the tablet's width, on the fake clock:
// the strip with its fillers, the selected entry centred on the timer's tick (the
// first and the last too), the selection following a finger that drags the strip
// (once per change, the last entry past the end), centring held back while the finger
// is down and done at the release, the caption of the selection refitted, and the
// strip freed. The bar is kept as a screenshot.

#include "controls/common/HorizontalNavigationController.h"

#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScrollBox.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct NavigationBar : ::testing::Test {
    static void SetUpTestSuite() { RegisterModelTypes(); }

    rtl::FakeClock clock;
    rtl::ClockScope scope{clock};
    Form form;
    HorzScrollBox* box = new HorzScrollBox(&form);
    std::vector<std::unique_ptr<TIBF_Area>> areas;
    std::vector<rtl::TObject*> items;
    THorizontalNavigationController bar;
    QStringList selected;

    NavigationBar() {
        box->SetBounds(0, 100, Form::DefaultWidth, 50);
        box->SetParent(&form);
        for (const char* name : {"Lobby", "Boiler room", "Kitchen", "Office 2", "Warehouse", "Roof"}) {
            areas.push_back(std::make_unique<TIBF_Area>());
            areas.back()->SetName(QString::fromUtf8(name));
            items.push_back(areas.back().get());
        }
        bar.SetupView(box);
        bar.OnSelected = [this](rtl::TObject* sender, rtl::TObject* item) {
            selected << (sender == &bar ? static_cast<TIBF_Area*>(item)->Name() : QStringLiteral("?"));
        };
    }
    ~NavigationBar() override { bar.FreeView(); }

    TKelvaneText* Entry(int i) const { return bar.NavItems().at(size_t(i)); }
    // Where the entry's centre lies on the form.
    float CentreOf(int i) const { return Entry(i)->AbsoluteRect().Center().x; }
    static constexpr float ScreenCentre = Form::DefaultWidth / 2;
    // A finger on the bar, dragged by dx in steps of 16 ms.
    void Press(float x) { form.DispatchMouseDown(MouseButton::Left, ssLeft | ssTouch, x, 125); }
    void DragBy(float fromX, float dx, int steps) {
        for (int i = 1; i <= steps; ++i) {
            clock.Advance(16);
            form.DispatchMouseMove(ssLeft | ssTouch, fromX + dx * float(i) / float(steps), 125);
        }
    }
    void Release(float x) { form.DispatchMouseUp(MouseButton::Left, ssTouch, x, 125); }
};

TEST_F(NavigationBar, AStripOfOneEntrySitsInTheMiddle) {
    bar.CreateView({items[2]});
    ASSERT_EQ(bar.NavItems().size(), 1u);
    const float w = Entry(0)->Width();
    EXPECT_GT(w, 20);
    EXPECT_EQ(Entry(0)->GetText(), "Kitchen");
    EXPECT_EQ(Entry(0)->TagObject(), items[2]);
    EXPECT_FLOAT_EQ(bar.FillerLeft()->Width(), (Form::DefaultWidth - w) / 2);
    EXPECT_FLOAT_EQ(bar.FillerRight()->Width(), (Form::DefaultWidth - w) / 2);
    bar.ForceCenterItem(items[2]);
    clock.Advance(THorizontalNavigationController::DeferIntervalMs);
    EXPECT_NEAR(CentreOf(0), ScreenCentre, 0.01);
    EXPECT_TRUE(selected.isEmpty());  // centring in code selects without the event
    uitest::RenderAndSave(form, "HorizontalNavigationBar1");
}

TEST_F(NavigationBar, FirstAndLastReachTheCentreAndTheSelectionStandsOut) {
    bar.CreateView(items);
    ASSERT_EQ(bar.NavItems().size(), items.size());
    EXPECT_FLOAT_EQ(bar.FillerLeft()->Width(), (Form::DefaultWidth - Entry(0)->Width()) / 2);
    EXPECT_FLOAT_EQ(bar.FillerRight()->Width(), (Form::DefaultWidth - Entry(5)->Width()) / 2);
    // Entries in order, each with its margins, one after another.
    for (int i = 1; i < 6; ++i)
        EXPECT_NEAR(Entry(i)->Position().x, Entry(i - 1)->Position().x + Entry(i - 1)->Width() + 10, 0.01) << i;

    for (int i : {5, 0, 3}) {
        bar.ForceCenterItem(items[size_t(i)]);
        EXPECT_EQ(bar.CurrentItem(), items[size_t(i)]);
        clock.Advance(THorizontalNavigationController::DeferIntervalMs - 1);
        clock.Advance(1);
        EXPECT_NEAR(CentreOf(i), ScreenCentre, 0.01) << i;
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(Entry(k)->Font().size, k == i ? 16 : 12) << i << ' ' << k;
            EXPECT_FLOAT_EQ(Entry(k)->Opacity(), k == i ? 1.0f : 0.6f) << i << ' ' << k;
        }
    }
    uitest::RenderAndSave(form, "HorizontalNavigationBar");
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(NavigationBar, DraggingSelectsEachEntryThatPassesTheCentreOnce) {
    bar.CreateView(items);
    bar.ForceCenterItem(items[0]);
    clock.Advance(10);
    // The finger drags the strip to the left, slowly, far past the last entry.
    Press(700);
    DragBy(700, -1400, 140);
    EXPECT_EQ(selected, QStringList({"Boiler room", "Kitchen", "Office 2", "Warehouse", "Roof"}));
    EXPECT_EQ(bar.CurrentItem(), items[5]);
    EXPECT_GT(box->AbsoluteRect().Center().x, Entry(5)->AbsoluteRect().right);  // the centre lies past it
    // Back to the right: past the end the strip moved against resistance, so the
    // finger first takes it back to the end; then the selection walks back.
    selected.clear();
    DragBy(-700, 1300, 130);
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.first(), "Warehouse") << selected.join(", ").toStdString();
    rtl::TObject* const chosen = bar.CurrentItem();
    const int index = int(std::find(items.begin(), items.end(), chosen) - items.begin());
    // Lifting the finger centres the selection on the next tick; no glide moves it on.
    Release(200);
    clock.Advance(10);
    EXPECT_NEAR(CentreOf(index), ScreenCentre, 0.01);
    selected.clear();
    clock.Advance(2000);
    EXPECT_NEAR(CentreOf(index), ScreenCentre, 0.01);
    EXPECT_EQ(bar.CurrentItem(), chosen);
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(NavigationBar, CentringWaitsWhileAFingerIsOnTheBar) {
    bar.CreateView(items);
    bar.ForceCenterItem(items[1]);
    clock.Advance(10);
    const PointF before = box->ViewportPosition();
    Press(400);
    bar.CenterItem(items[4]);
    clock.Advance(100);
    EXPECT_EQ(box->ViewportPosition(), before);
    EXPECT_EQ(bar.CurrentItem(), items[1]);
    // A forced centring does not wait.
    bar.ForceCenterItem(items[2]);
    EXPECT_EQ(bar.CurrentItem(), items[2]);
    clock.Advance(10);
    EXPECT_NEAR(CentreOf(2), ScreenCentre, 0.01);
    // A tap (no drag): the release centres the current entry again.
    box->SetViewportPosition({box->ViewportPosition().x + 3, 0});
    Release(400);
    clock.Advance(10);
    EXPECT_NEAR(CentreOf(2), ScreenCentre, 0.01);
}

TEST_F(NavigationBar, UpdateViewRefitsTheSelectedCaption) {
    bar.CreateView(items);
    bar.ForceCenterItem(items[5]);
    clock.Advance(10);
    const float oldWidth = Entry(5)->Width();
    areas[5]->SetName(QStringLiteral("Roof and attic space"));
    bar.UpdateView();
    EXPECT_EQ(Entry(5)->GetText(), "Roof and attic space");
    EXPECT_GT(Entry(5)->Width(), oldWidth);
    EXPECT_FLOAT_EQ(Entry(5)->Width(), Entry(5)->GetTextWidth());
    EXPECT_FLOAT_EQ(bar.FillerRight()->Width(), (Form::DefaultWidth - Entry(5)->Width()) / 2);
    clock.Advance(10);
    EXPECT_NEAR(CentreOf(5), ScreenCentre, 0.01);
}

TEST_F(NavigationBar, AStripIsBuiltOnceAndFreedWithItsSelection) {
    bar.CreateView(items);
    bar.CreateView({items[0], items[1]});
    EXPECT_EQ(box->Content()->ChildrenCount(), 1);
    EXPECT_EQ(bar.NavItems().size(), 2u);
    bar.ForceCenterItem(items[1]);
    bar.FreeView();
    EXPECT_EQ(box->Content()->ChildrenCount(), 0);
    EXPECT_EQ(bar.CurrentItem(), nullptr);
    EXPECT_EQ(bar.Strip(), nullptr);
    clock.Advance(10);  // the centring asked for before is forgotten with the strip
    EXPECT_EQ(bar.CurrentItem(), nullptr);
    bar.Hide();
    EXPECT_FALSE(box->Visible());
    bar.Show();
    EXPECT_TRUE(box->Visible());
}

}  // namespace
