// The row probe reads back what a screen put into a list row; clickRowButton reaches
// OnButtonClick through the window for a row scrolled out of view, also for a button
// that is not drawn, and says why when it cannot tap.

#include "app/ViewControllerBase.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewSetups.h"
#include "tests/support/RowProbe.h"
#include "tests/support/ScreenFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

namespace {

using namespace listview;
using screentest::ProbeRow;
using screentest::ScreenFixture;
using Names = TKOMultiDetailAppearanceNames;

// A screen holding one list of home rows, filled by the test.
class TRowsScreen : public TScreenFrame {
public:
    // The list fills the whole screen, so the height of the screen decides which rows are in view
    // and which a tap must scroll to.
    explicit TRowsScreen(ui::Component* owner) : TScreenFrame(owner) {
        list = new TKOListView(this);
        list->SetParent(this);
        list->SetAlign(ui::AlignLayout::Client);
        THomeListViewSetup(list, 0xFFFFFFFF, 0xFFFFF7CC);
    }
    // The controller is a member of the screen, so the pointer is valid only as long as the screen
    // is.
    TViewControllerBaseImpl* Controller() override { return &controller; }

    TKOListView* list = nullptr;
    TViewControllerBaseImpl controller;
};

// Builds the data of one button. Only text, front glyph and visibility differ between calls, so
// those are what a test can tell buttons apart by; the caller owns the result until it hands it to
// SetData.
std::unique_ptr<TKOActionButtonInstanceData> ActionButton(const QString& text, const QString& front, bool visible = true) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = visible;
    data->Text = text;
    data->BackgroundGlyph = QStringLiteral("C");
    data->ForegroundGlyph = front;
    data->BackgroundGlyphColor = 0xFFEEEEEE;
    data->ForegroundGlyphColor = 0xFF000000;
    return data;
}

// Starts each test signed in on a Home screen of 30 rows, with taps recorded in clicks. The rows
// differ on purpose: 3, 7 and 25 carry the special cases that the tests below look up by index.
class Rows : public ScreenFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication&) override {
        registry.Register(TViewEnum::Home, [](ui::Control* tab) -> TScreenFrame* {
            auto* frame = new TRowsScreen(tab);
            frame->SetParent(tab);
            return frame;
        });
    }

    void SetUp() override {
        ScreenFixture::SetUp();
        SignIn();
        Start();
        // Frame is asked for the Home screen next, so a start that ended elsewhere stops here; a
        // fatal failure in SetUp also keeps the test body from running.
        ASSERT_EQ(Current(), TViewEnum::Home);
        list = Frame<TRowsScreen>(TViewEnum::Home)->list;
        Fill(30);
        // Records the row's text and the object's name, such as "Project 20/ButtonMiddleRight", so
        // one string shows both that the right row and the right button were reached.
        list->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* row, TKOListItemSimpleControl* object) {
            clicks << row->Text() + u'/' + object->Name();
        };
        host->Grab();
    }

    // Rows "Project n" with their details, chips, background and three buttons; the
    // Directions button of row 25 is not drawn, row 7 has none, row 3 a ticked check box.
    void Fill(int count) {
        list->Items().BeginUpdate();
        for (int i = 0; i < count; ++i) {
            TKOListViewItem* row = list->Items().Add();
            row->SetText(QStringLiteral("Project %1").arg(i));
            // The offset of 100 keeps the tag distinct from the index: row 3 has tag 103, so a
            // probe that returned the index would be noticed.
            row->Tag = 100 + i;
            row->SetData(Names::Detail1, meta::TValue(QStringLiteral("%1 Main St").arg(i)));
            row->SetData(Names::Detail2, meta::TValue(QStringLiteral("Springfield")));
            row->SetData(Names::TextBottom, meta::TValue(QStringLiteral("ToDo: (0) Completed: (0)")));
            auto tags = std::make_unique<TKOTagInstanceDataList>();
            auto* state = tags->Add<TKOTagInstanceDataTag>();
            state->Text = QStringLiteral("NEW");
            state->TextColor = 0xFFFFFFFF;
            state->BackgroundColor = 0xFFF5A623;
            state->align = ui::TextAlign::Leading;
            row->SetData(Names::Tag, std::move(tags));
            auto background = std::make_unique<TKOBackgroundInstanceData>();
            background->Color = 0xFFFFFFFF;
            background->SelectedColor = 0xFF009900;
            background->borderColor = 0xFF777777;
            background->borderSides = ui::SideBottom;
            row->SetData(Names::Background, std::move(background));
            row->SetData(Names::ButtonMiddleLeft, ActionButton(QStringLiteral("Delete"), QStringLiteral("$")));
            // Two different cases: row 7 gets no data for this button at all, while row 25 gets
            // data whose Visible is false. The probe must report the first as absent and the
            // second as present but not visible.
            if (i != 7)
                row->SetData(Names::ButtonMiddleRight, ActionButton(QStringLiteral("Directions"), QStringLiteral("I"), i != 25));
            row->SetData(Names::ButtonRight, ActionButton(QStringLiteral("View Project"), QStringLiteral("w")));
            if (i == 3) row->SetData(Names::Checkbox, ActionButton(QString(), QStringLiteral("U")));  // ticked
        }
        list->Items().EndUpdate();
    }
    // True only when the whole row lies inside the list; a row cut off at an edge counts as out of
    // view, and so does an empty rectangle.
    bool InView(int row) {
        const ui::RectF r = list->GetItemRect(row);
        return r.bottom > r.top && r.top >= 0 && r.bottom <= list->LocalRect().bottom;
    }

    TKOListView* list = nullptr;
    QStringList clicks;
};

// Row 3 is probed because it alone has a check box; row 4 then shows that the glyph stays empty
// without one. Rows 7 and 25 show a missing button and an undrawn one.
TEST_F(Rows, TheProbeReadsWhatTheScreenPutIntoARow) {
    const screentest::RowProbe row = ProbeRow(*list, 3);
    EXPECT_EQ(row.Text, QStringLiteral("Project 3"));
    EXPECT_EQ(row.Tag, 103);
    EXPECT_EQ(row.Det1, QStringLiteral("3 Main St"));
    EXPECT_EQ(row.Det2, QStringLiteral("Springfield"));
    EXPECT_EQ(row.TextBottom, QStringLiteral("ToDo: (0) Completed: (0)"));
    ASSERT_EQ(row.Tags.size(), 1u);
    EXPECT_EQ(row.Tags[0].Text, QStringLiteral("NEW"));
    EXPECT_EQ(row.Tags[0].BackgroundColor, 0xFFF5A623u);
    EXPECT_EQ(row.Tags[0].Align, ui::TextAlign::Leading);
    EXPECT_EQ(row.BackgroundColor(), 0xFFFFFFFFu);
    EXPECT_EQ(row.Background->BorderSides, ui::Sides(ui::SideBottom));
    EXPECT_EQ(row.Button(Names::ButtonRight).Text, QStringLiteral("View Project"));
    EXPECT_EQ(row.Button(Names::ButtonRight).ForegroundGlyph, QStringLiteral("w"));
    EXPECT_TRUE(row.Button(Names::ButtonMiddleRight).Visible);
    // Fill never sets ButtonLeft on any row, so the probe must not invent it.
    EXPECT_FALSE(row.HasButton(Names::ButtonLeft));
    EXPECT_EQ(row.CheckGlyph, QStringLiteral("U"));
    EXPECT_TRUE(ProbeRow(*list, 4).CheckGlyph.isEmpty());

    EXPECT_FALSE(ProbeRow(*list, 7).HasButton(Names::ButtonMiddleRight)) << "a row without directions";
    EXPECT_FALSE(ProbeRow(*list, 25).Button(Names::ButtonMiddleRight).Visible);
    EXPECT_EQ(screentest::ProbeRows(*list).size(), 30u);
}

TEST_F(Rows, AProbeOutsideTheRowsFailsTheTest) {
    // Rows count from 0, so 30 is the first index past the end. The macro passes only if the probe
    // adds exactly one nonfatal failure containing this text.
    EXPECT_NONFATAL_FAILURE(ProbeRow(*list, 30), "no shown row 30 (the list shows 30)");
}

TEST_F(Rows, ATapOnARowScrolledOutOfViewReachesOnButtonClick) {
    // Without this check the test could pass on a list tall enough to show row 20 from the start,
    // and the scrolling would go untested.
    ASSERT_FALSE(InView(20));
    ASSERT_TRUE(clickRowButton(list, 20, Names::ButtonMiddleRight));
    EXPECT_TRUE(InView(20));
    // Compares the whole list, so a second report of the same tap would fail too. Nothing waits in
    // between: the handler must have run by the time clickRowButton returns.
    EXPECT_EQ(clicks, QStringList{QStringLiteral("Project 20/ButtonMiddleRight")});

    // And back up to a row now above the view.
    ASSERT_FALSE(InView(2));
    ASSERT_TRUE(clickRowButton(list, 2, Names::ButtonRight));
    EXPECT_EQ(clicks.last(), QStringLiteral("Project 2/ButtonRight"));
    EXPECT_TRUE(SettleList(list)) << "the list's click report";
    Screenshot(QStringLiteral("HarnessRowsClicked"));
}

// Covers both ways a button can be undrawn, by Visible being false (row 25) and by having no data
// (row 7). In both the handler must still get an object with the button's name.
TEST_F(Rows, AButtonThatIsNotDrawnStillAnswersTaps) {
    ASSERT_TRUE(clickRowButton(list, 25, Names::ButtonMiddleRight));
    EXPECT_EQ(clicks, QStringList{QStringLiteral("Project 25/ButtonMiddleRight")});
    ASSERT_TRUE(clickRowButton(list, 7, Names::ButtonMiddleRight)) << "a button without data has its object too";
    EXPECT_EQ(clicks.last(), QStringLiteral("Project 7/ButtonMiddleRight"));
    EXPECT_TRUE(SettleList(list));
}

// The filter leaves "Project 9", "Project 19" and "Project 29" at positions 0, 1 and 2. Tapping
// position 2 must therefore report Project 29, not Project 2.
TEST_F(Rows, AFilteredListIsTappedByShownPosition) {
    list->Items().SetFilter([](const QString& text) { return text.endsWith(u'9'); });
    ASSERT_EQ(list->Items().Count(), 3);  // 9, 19, 29
    ASSERT_TRUE(clickRowButton(list, 2, Names::ButtonMiddleLeft));
    EXPECT_EQ(clicks, QStringList{QStringLiteral("Project 29/ButtonMiddleLeft")});
    EXPECT_TRUE(Settle());
}

// Tries a row past the end, an object name that no row has, and a hidden list. The results are
// read as messages instead of asserted, since here the refusal and its reason are what is
// expected.
TEST_F(Rows, WhatCannotBeTappedIsTold) {
    EXPECT_THAT(std::string(clickRowButton(list, 30, Names::ButtonRight).message()), ::testing::HasSubstr("no shown row 30"));
    EXPECT_THAT(std::string(clickRowButton(list, 1, QStringLiteral("Nothing")).message()),
                ::testing::HasSubstr("has no object Nothing"));
    list->SetVisible(false);
    // Row 1 and ButtonRight are both valid, so only the hidden list can be the reason for this
    // refusal.
    EXPECT_THAT(std::string(clickRowButton(list, 1, Names::ButtonRight).message()), ::testing::HasSubstr("hidden or disabled"));
    list->SetVisible(true);
    // None of the refused taps may have reached the handler.
    EXPECT_TRUE(clicks.isEmpty());
}

}  // namespace
