// The application's row objects: tag chips laid out from both ends with their gaps
// and fills, skipped when out of room; action buttons with their glyph sizes and the
// caption box under them; the row background spanning the list with its selected
// colours and border sides; data of the wrong type ignored.

#include "controls/listview/MultiDetailObjects.h"

#include "platform/ui/RecordingCanvas.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;
using ui::CanvasCall;
using ui::RectF;

namespace {

// Puts a chip into the list and hands back a pointer for further changes, which the caller doesn't
// free. The fill colour set here is the one the first chip test looks for on the canvas.
TKOTagInstanceDataTag* AddTag(TKOTagInstanceDataList& list, const char* text, ui::TextAlign align) {
    auto* tag = list.Add<TKOTagInstanceDataTag>();
    tag->Text = text;
    tag->align = align;
    tag->BackgroundColor = 0xFFD6EAF8;
    tag->TextColor = 0xFF333333;
    return tag;
}

// Holds one tag object in a bare row, with no list behind it. The object is given its look and its
// chip list once, and the tests change both afterwards, so what they paint shows that the object
// reads them at render time.
class Tags : public ::testing::Test {
protected:
    Tags() {
        look.Font = &font;
        look.TextAlign = ui::TextAlign::Leading;
        look.Gap = 8;
        // Made with the row as its parent and never deleted by the fixture.
        tag = new TKOListItemTag(&row);
        tag->SetAppearanceData(&look);
        // The value carries a plain TObject pointer, so the object has to find out the real class
        // for itself. The list is still empty here; chips added later show up because the object
        // keeps this pointer.
        tag->SetData(meta::TValue(static_cast<rtl::TObject*>(&chips)));
        tag->LocalRect = RectF(0, 0, 300, 24);
    }
    // Clears the recording first, so the result covers one render. Calls of other kinds from that
    // render stay on the canvas and can be fetched afterwards with CallsOf.
    std::vector<CanvasCall> Paint(CanvasCall::Kind kind) {
        canvas.Reset();
        tag->Render(canvas, 0, {}, 0);
        return canvas.CallsOf(kind);
    }
    // Members are destroyed in reverse order, so the row goes before the chips, the look and the
    // font that its tag object points to. Keep the row declared after them.
    TFont font{"Helvetica", 12};
    TKOTagAppearanceData look;
    TKOTagInstanceDataList chips;
    TKOListItem row;
    TKOListItemTag* tag;
    ui::RecordingCanvas canvas;
};

TEST_F(Tags, LeadingChipsRunFromTheLeftWithTheirGap) {
    AddTag(chips, "Lighting", ui::TextAlign::Leading);
    AddTag(chips, "Retrofit", ui::TextAlign::Leading);
    const auto fills = Paint(CanvasCall::Kind::FillRect);
    // Reads the same render as the fills above, so it has to come after Paint, which resets the
    // canvas.
    const auto texts = canvas.CallsOf(CanvasCall::Kind::DrawTextLayout);
    ASSERT_EQ(fills.size(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].p1.x, 6) << "the strip starts 6 in";
    // A fill is its text's width plus 6 on both sides, so taking off 12 gives the text width
    // without asking the font for measurements.
    const float firstWidth = fills[0].rect.Width() - 12;
    EXPECT_FLOAT_EQ(fills[0].rect.left, 0) << "the fill reaches 6 beyond the text on the left";
    // The gap runs from text to text, not from fill to fill. With a first text of width w, its
    // fill ends at w + 12 while the second fill, grown by the same 6, begins at w + 8.
    EXPECT_FLOAT_EQ(texts[1].p1.x, 6 + firstWidth + 8) << "the next text starts a gap after the first ends";
    EXPECT_FLOAT_EQ(fills[0].rect.top, 0) << "4 down, grown 4 up";
    EXPECT_EQ(texts[0].font.size, TKOListItemTag::ChipFontSize);
    EXPECT_EQ(fills[0].brush.color, 0xFFD6EAF8u);
}

TEST_F(Tags, TrailingChipsRunFromTheRightAndCentredOnesAreNotDrawn) {
    AddTag(chips, "Middle", ui::TextAlign::Center);
    // The centred chip is alone in the list here, so an empty result can't be due to another chip
    // taking its room. It stays in the list for the second paint, where the count of one shows it
    // is still left out.
    EXPECT_TRUE(Paint(CanvasCall::Kind::FillRect).empty());
    AddTag(chips, "Done", ui::TextAlign::Trailing);
    const auto fills = Paint(CanvasCall::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    // The text ends at the object's width of 300 with no inset, and the fill adds 6. The left end
    // differs: its 6-point inset cancels the growth, so a fill there starts at 0.
    EXPECT_FLOAT_EQ(fills[0].rect.right, 306) << "6 beyond the object's right edge";
}

TEST_F(Tags, AChipWithoutRoomIsSkippedAndSoIsTheRestOfItsEnd) {
    tag->LocalRect = RectF(0, 0, 7, 24);  // one point of room after the 6-point inset
    AddTag(chips, "A", ui::TextAlign::Leading);
    // At best this chip would have the same single point of room as the first, so it can't fit
    // either.
    AddTag(chips, "B", ui::TextAlign::Leading);
    EXPECT_TRUE(Paint(CanvasCall::Kind::FillRect).empty());
}

TEST_F(Tags, NothingWithoutDataOrAppearanceAndOtherValuesAreIgnored) {
    AddTag(chips, "A", ui::TextAlign::Leading);
    TKOBackgroundInstanceData wrong;
    // The value holds a valid object, but of a class the tag object doesn't use. It must leave the
    // earlier chip list in place rather than clear it.
    tag->SetData(meta::TValue(static_cast<rtl::TObject*>(&wrong)));
    EXPECT_EQ(tag->InstanceData(), &chips) << "ignored";
    // An empty value, unlike one of the wrong class, does clear the data. The chip list still
    // holds \"A\", so the empty paint below comes from the missing data and not from a lack of
    // chips.
    tag->SetData(meta::TValue());
    EXPECT_EQ(tag->InstanceData(), nullptr);
    EXPECT_TRUE(Paint(CanvasCall::Kind::FillRect).empty());
}

TEST_F(Tags, ImageChipsScaleIntoTheStripTopAligned) {
    auto* image = chips.Add<TKOTagInstanceDataImage>();
    image->align = ui::TextAlign::Leading;
    // Height is the tighter limit: 294/32 is about 9.2 while 16/8 is 2. The factor 2 turns 32 by 8
    // into 64 by 16, which spans 4 to 20 vertically.
    image->Bitmap = ui::Bitmap(32, 8);
    const auto draws = Paint(CanvasCall::Kind::DrawBitmap);
    ASSERT_EQ(draws.size(), 1u);
    // The box is 16 high (24 less 4 at each end): the image scales by min(294/32, 16/8).
    EXPECT_EQ(draws[0].rect, RectF(6, 4, 6 + 64, 20));
}

// Sets up a visible 60 by 60 button in a bare row. The look and the data are handed over once by
// pointer, and the tests then edit them between renders.
class Buttons : public ::testing::Test {
protected:
    Buttons() {
        look.BackGroundGlyphSize = 48;
        look.ForeGroundGlyphSize = 28;
        look.Font.SetSize(10);
        data.Visible = true;
        data.BackgroundGlyph = "C";
        data.ForegroundGlyph = "q";
        // A caption is present from the start, yet two texts are drawn, the glyphs, until a test
        // turns ShowText on.
        data.Text = "Info";
        button = new TKOListItemActionButton(&row);
        button->SetAppearanceData(&look);
        button->SetData(meta::TValue(static_cast<rtl::TObject*>(&data)));
        button->LocalRect = RectF(100, 10, 160, 70);
    }
    // Renders afresh and returns the texts in drawing order: background glyph, foreground glyph,
    // then the caption if shown. The tests index into the result by that order.
    std::vector<CanvasCall> Texts() {
        canvas.Reset();
        button->Render(canvas, 0, {}, 0);
        return canvas.CallsOf(CanvasCall::Kind::DrawTextLayout);
    }
    // As in the tag fixture, the look and the data are declared before the row, so they outlive
    // the button that points to them.
    TKOActionButtonAppearanceData look;
    TKOActionButtonInstanceData data;
    TKOListItem row;
    TKOListItemActionButton* button;
    ui::RecordingCanvas canvas;
};

TEST_F(Buttons, TheForegroundGlyphTakesTheOverrideSizeWhenSet) {
    struct Case {
        // An override of 0 means not set, so the look's 28 applies; 20 replaces it. The background
        // glyph keeps its 48 in both cases.
        float override, expected;
    } cases[] = {{0, 28}, {20, 20}};
    for (const Case& c : cases) {
        data.OverrideForegroundGlyphSize = c.override;
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].font.size, 48) << "background glyph";
        EXPECT_EQ(texts[0].font.family, "TAVO");
        EXPECT_EQ(texts[1].font.size, c.expected);
    }
}

TEST_F(Buttons, TheCaptionSitsInABoxUnderTheButton) {
    look.ShowText = true;
    look.TextPosition = TKOActionButtonTextPosition::bottom;
    look.CTextHeightBottom = 16;
    look.TextColor = 0xFF5F5F5F;
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    // The box starts at y 70, the bottom of the button's rectangle, so the caption lies outside
    // LocalRect and takes no height from the glyphs.
    EXPECT_EQ(texts[2].p1, ui::PointF(100, 70)) << "from the button's bottom edge";
    EXPECT_EQ(texts[2].color, 0xFF5F5F5Fu);
    // With this flag set, the colour in the row's data wins over the look's. The change takes
    // effect on the next render without another SetData.
    data.IsOverrideTextColor = true;
    data.TextColor = 0xFFFF0000;
    EXPECT_EQ(Texts()[2].color, 0xFFFF0000u);
}

TEST_F(Buttons, ShapesBordersAndInvisibleButtons) {
    look.ShowBackground = true;
    look.BackgroundColor = 0xFFEEEEEE;
    look.showBorder = true;
    look.borderColor = 0xFF4D4D4D;
    look.borderStrokeDash = ui::StrokeDash::Dot;
    // Called for its render; the returned texts aren't needed, as the shapes are read from the
    // canvas. No shape has been set yet, so this also pins the ellipse as the default.
    Texts();
    ASSERT_EQ(canvas.CallsOf(CanvasCall::Kind::FillEllipse).size(), 1u);
    const auto border = canvas.CallsOf(CanvasCall::Kind::DrawEllipse);
    ASSERT_EQ(border.size(), 1u);
    EXPECT_EQ(border[0].stroke.dash, ui::StrokeDash::Dot);
    look.Shape = TKOActionButtonShape::Rect;
    Texts();
    EXPECT_EQ(canvas.CallsOf(CanvasCall::Kind::FillRect).size(), 1u);
    // The look still asks for a background and a border, so the empty canvas shows that visibility
    // is decided before any shape is drawn.
    data.Visible = false;
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(canvas.Calls().empty()) << "an invisible button paints nothing";
}

class InAList : public lvtest::ListViewTest {
protected:
    InAList() {
        // This width of 360 is what the background's right edge and the strip's TotalWidth are
        // checked against.
        list.SetSize(360, 400);
        list.ItemAppearance().SetItemAppearance("Decorated");
        lvtest::AddRows(list, 2);
    }
    TKOListView list;
};

TEST_F(InAList, TheBackgroundSpansTheListAndTakesItsSelectedColours) {
    TKOListViewItem* row = list.Items()[0];
    auto data = std::make_unique<TKOBackgroundInstanceData>();
    data->Color = 0xFFFFFFFF;
    data->SelectedColor = 0xFFDDEEFF;
    data->borderColor = 0xFFCCCCCC;
    data->borderSelectedColor = 0xFF6699CC;
    data->borderSides = ui::SideBottom;
    // The row takes ownership, and the key has to match the name of the object that is to receive
    // the data.
    row->SetData("Background", std::move(data));
    auto* background = dynamic_cast<TKOListItemBackground*>(row->Objects().FindObject("Background"));
    ASSERT_NE(background, nullptr);
    // The content rectangle runs from 40 to 200, but the background ignores those sides and takes
    // 0 to the list's 360. Top and bottom are kept.
    background->CalculateLocalRect(RectF(40, 0, 200, 70), {TKOListItemDrawState::EditMode}, 1);
    EXPECT_EQ(background->LocalRect, RectF(0, 0, 360, 70));

    ui::RecordingCanvas canvas;
    background->Render(canvas, 0, {}, 0);
    // The canvas isn't reset between the renders, so index 0 below is the plain state and index 1
    // the selected one.
    background->Render(canvas, 0, {TKOListItemDrawState::Selected}, 0);  // selection alpha 1
    const auto fills = canvas.CallsOf(CanvasCall::Kind::FillRect);
    const auto sides = canvas.CallsOf(CanvasCall::Kind::DrawRectSides);
    ASSERT_EQ(fills.size(), 2u);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(fills[0].brush.color, 0xFFFFFFFFu);
    EXPECT_EQ(sides[0].stroke.color, 0xFFCCCCCCu);
    EXPECT_EQ(sides[0].sides, ui::Sides(ui::SideBottom)) << "a single line under the row";
    EXPECT_EQ(fills[1].brush.color, 0xFFDDEEFFu);
    EXPECT_EQ(sides[1].stroke.color, 0xFF6699CCu);
}

TEST_F(InAList, RowDataReachesTheObjectsWhenTheyAreCreatedAndAfterwards) {
    auto tags = std::make_unique<TKOTagInstanceDataList>();
    // Taken before the move, because the unique_ptr is null afterwards and the address is needed
    // for the comparisons.
    TKOTagInstanceDataList* chips = tags.get();
    TKOListViewItem* row = list.Items().Add();
    row->SetData("Tags", std::move(tags));
    auto* tag = dynamic_cast<TKOListItemTag*>(row->Objects().FindObject("Tags"));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->InstanceData(), chips);

    // Objects made again (another appearance and back) take the same data.
    list.ItemAppearance().SetItemAppearance("Other");
    list.ItemAppearance().SetItemAppearance("Decorated");
    // The objects were made again, so the pointer found earlier must not be used and the object is
    // looked up anew.
    tag = dynamic_cast<TKOListItemTag*>(row->Objects().FindObject("Tags"));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->InstanceData(), chips);
    // Compares addresses: the row's object points at the appearance's own data instead of holding
    // a copy, so an edit of the appearance is seen by its objects.
    EXPECT_EQ(tag->AppearanceData(), &static_cast<lvtest::TDecoratedItemObjects*>(list.ItemAppearanceObjects().ItemObjects())->Tags.AppearanceData());

    auto* action = dynamic_cast<TKOListItemActionButton*>(row->Objects().FindObject("Action"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->InstanceData, nullptr);
    auto instance = std::make_unique<TKOActionButtonInstanceData>();
    TKOActionButtonInstanceData* raw = instance.get();
    // The action object exists already, so the data has to reach it at once. The pointer found
    // above stays good because nothing is created again.
    row->SetData("Action", std::move(instance));
    EXPECT_EQ(action->InstanceData, raw);
}

TEST_F(InAList, TheTagStripEndsAtItsWidthAndTheButtonThreePointsAboveTheRowBottom) {
    TKOListViewItem* row = list.Items()[0];
    auto* tag = dynamic_cast<TKOListItemTag*>(row->Objects().FindObject("Tags"));
    auto* action = dynamic_cast<TKOListItemActionButton*>(row->Objects().FindObject("Action"));
    ASSERT_TRUE(tag && action);
    // The strip's right edge is 400 itself, not 10 + 400. The bottom is 70 - 3 = 67, and with the
    // top at 46 the strip is 21 high.
    tag->CalculateLocalRect(RectF(10, 0, 349, 70), {}, 1);
    EXPECT_EQ(tag->LocalRect, RectF(10, 46, 400, 67)) << "right edge = Width 400; bottom 3 up";
    EXPECT_EQ(tag->TotalWidth(), 360);
    action->CalculateLocalRect(RectF(10, 0, 349, 70), {}, 1);
    // The button keeps the right edge of 349 and is 48 wide, which puts its left edge at 301.
    EXPECT_EQ(action->LocalRect, RectF(301, 0, 349, 45));
}

}  // namespace

namespace {

// The caption under a button lies on its row's background: on the green of a selected
// row a grey caption would not read, so it is drawn in the colour that reads there;
// on the row's own colours it keeps the look's colour.
TEST_F(InAList, TheCaptionUnderAButtonReadsOnTheBackgroundItsRowShows) {
    auto& objects = *static_cast<lvtest::TDecoratedItemObjects*>(list.ItemAppearanceObjects().ItemObjects());
    // A reference into the appearance, so the settings below hold for the buttons of the rows
    // added in the loop.
    TKOActionButtonAppearanceData& look = objects.Action.AppearanceData();
    look.ShowText = true;
    look.TextPosition = TKOActionButtonTextPosition::bottom;
    look.CTextHeightBottom = 16;
    look.TextColor = 0xFF5F5F5F;

    struct Case {
        const char* what;
        ui::TAlphaColor color, selected;
        bool isSelected, overrides;
        ui::TAlphaColor caption;
    };
    // By the WCAG formula, black on 009900 gives a ratio of about 5.6 and white about 3.8, so the
    // green selection expects black, while 222222 expects white.
    const Case cases[] = {
        {"white row", 0xFFFFFFFF, 0xFF009900, false, false, 0xFF5F5F5F},
        {"light green row", 0xFFD6EFD5, 0xFF009900, false, false, 0xFF5F5F5F},
        {"half grey row over the list", 0x80CCCCCC, 0xFF009900, false, false, 0xFF5F5F5F},
        {"selected green row", 0xFFFFFFFF, 0xFF009900, true, false, 0xFF000000},
        {"selected dark row", 0xFFFFFFFF, 0xFF222222, true, false, 0xFFFFFFFF},
        {"a row's own caption colour, unreadable on the selection", 0xFFFFFFFF, 0xFF009900, true, true, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new row for each case keeps the colours and the caption override of the previous case
        // out of this one.
        TKOListViewItem* row = list.Items().Add();
        auto background = std::make_unique<TKOBackgroundInstanceData>();
        background->Color = c.color;
        background->SelectedColor = c.selected;
        row->SetData("Background", std::move(background));
        auto button = std::make_unique<TKOActionButtonInstanceData>();
        button->Visible = true;
        button->Text = "Edit";
        button->IsOverrideTextColor = c.overrides;
        // Set in every case but used only with the override flag. It equals the selection green,
        // so in the last case the caption would vanish if drawn as asked.
        button->TextColor = 0xFF009900;
        row->SetData("Action", std::move(button));
        auto* action = dynamic_cast<TKOListItemActionButton*>(row->Objects().FindObject("Action"));
        auto* ground = dynamic_cast<TKOListItemBackground*>(row->Objects().FindObject("Background"));
        ASSERT_TRUE(action && ground);
        action->LocalRect = RectF(100, 10, 160, 70);

        ui::RecordingCanvas canvas;
        const TKOListItemDrawStates states = c.isSelected ? TKOListItemDrawStates{TKOListItemDrawState::Selected}
                                                          : TKOListItemDrawStates{};
        // The background object isn't rendered, so the button can't go by what is on the canvas;
        // it has to ask its row for the colour shown.
        action->Render(canvas, 0, states, 0);
        const auto texts = canvas.CallsOf(CanvasCall::Kind::DrawTextLayout);
        ASSERT_FALSE(texts.empty());
        // The caption is drawn last, so taking the last text works whether or not glyphs come
        // before it.
        const ui::TAlphaColor drawn = texts.back().color;
        EXPECT_EQ(ui::ColorText(drawn), ui::ColorText(c.caption));
        // A row colour may be translucent, so it is laid over white before measuring: 80CCCCCC
        // comes out near E5E5E5.
        const ui::TAlphaColor shown = ui::CompositeOver(ground->ShownColor(states), ui::Colors::White);
        EXPECT_GE(ui::ContrastRatio(drawn, shown), ui::kReadableContrast)
            << ui::ColorText(drawn).toStdString() << " on " << ui::ColorText(shown).toStdString();
    }
}

}  // namespace
