// Row objects without a list view and inside one: placement by width, alignment and
// offsets (trailing against the destination's right edge), the text's layout height,
// the selected-colour blend, image scaling, the accessory fading out in edit mode,
// object look-up by name and the update counters that coalesce repaints.

#include "controls/listview/ListItemObjects.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/ui/TextLayout.h"
#include "tests/controls/listview/support/ListViewTestSupport.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace listview;
using lvtest::TCountingRow;
using ui::RectF;

namespace {

// An object's settings and the rectangle they should give inside the one destination shared by all
// cases.
struct PlacementCase {
    const char* name;
    float width, height;
    TKOListItemAlign align, vertAlign;
    ui::PointF offset;
    RectF expected;
};

// A size of 0, or one as large as the destination, spans it and makes the alignment irrelevant.
// Otherwise centring halves the free space: x = 10 + (300 - 20) / 2 = 150 and y = 20 + (44 - 10) /
// 2 = 37. Trailing subtracts the size from the far edge, 310 - 20 = 290. The offset is added last
// in each case, so a trailing object needs a negative one to move inwards.
TEST(ListItemObject, PlacesItselfInTheDestinationByItsTable) {
    // Destination (10, 20) .. (310, 64): 300 wide, 44 high.
    const RectF dest(10, 20, 310, 64);
    using A = TKOListItemAlign;
    const PlacementCase cases[] = {
        {"zero size spans the row", 0, 0, A::Leading, A::Leading, {}, dest},
        {"a size as large as the row spans it", 300, 44, A::Trailing, A::Trailing, {}, dest},
        {"spanning still moves by the offset", 0, 0, A::Center, A::Center, {5, -2}, RectF(15, 18, 315, 62)},
        {"leading", 20, 10, A::Leading, A::Leading, {}, RectF(10, 20, 30, 30)},
        {"leading with offset", 20, 10, A::Leading, A::Leading, {4, 3}, RectF(14, 23, 34, 33)},
        {"centred", 20, 10, A::Center, A::Center, {}, RectF(150, 37, 170, 47)},
        {"centred with offset", 20, 10, A::Center, A::Center, {2, 1}, RectF(152, 38, 172, 48)},
        {"trailing against the right edge", 20, 10, A::Trailing, A::Trailing, {}, RectF(290, 54, 310, 64)},
        {"trailing, offset -10 ends 10 left of the edge", 20, 10, A::Trailing, A::Leading, {-10, 0}, RectF(280, 20, 300, 30)},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new row and object per case, so that no size or offset carries over. The row frees the
        // object.
        TKOListItem row;
        auto* o = new TKOListItemDummy(&row);
        o->SetWidth(c.width);
        o->SetHeight(c.height);
        o->SetAlign(c.align);
        o->SetVertAlign(c.vertAlign);
        o->PlaceOffset().SetPoint(c.offset);
        o->CalculateLocalRect(dest, {}, 1);
        EXPECT_EQ(o->LocalRect, c.expected);
    }
}

TEST(ListItemObject, ClampsSizesAndOpacity) {
    TKOListItem row;
    auto* o = new TKOListItemDummy(&row);
    // Negative sizes become 0, which for placement means spanning the destination. Opacity is held
    // within 0 .. 1.
    o->SetWidth(-3);
    o->SetHeight(-1);
    o->SetOpacity(1.5f);
    EXPECT_EQ(o->Width(), 0);
    EXPECT_EQ(o->Height(), 0);
    EXPECT_EQ(o->Opacity(), 1);
    o->SetOpacity(-0.5f);
    EXPECT_EQ(o->Opacity(), 0);
}

TEST(ListItemObject, UpdateCountersCoalesceRepaints) {
    TCountingRow row;
    auto* o = new TKOListItemDummy(&row);
    o->SetVisible(false);
    EXPECT_EQ(row.repaints, 1) << "a change outside an update repaints at once";

    // Two levels are opened so that the first EndUpdate can be shown to do nothing. The three
    // changes in between, one of them made through the offset object, must merge into one repaint.
    o->BeginUpdate();
    o->BeginUpdate();
    o->SetVisible(true);
    o->SetWidth(20);
    o->PlaceOffset().SetX(3);
    o->EndUpdate();
    EXPECT_EQ(row.repaints, 1) << "nothing before the outermost EndUpdate";
    o->EndUpdate();
    EXPECT_EQ(row.repaints, 2) << "one repaint for the whole update";

    o->BeginUpdate();
    o->EndUpdate();
    EXPECT_EQ(row.repaints, 2) << "an update without changes repaints nothing";

    // The row's own counter holds the object's repaint back in the same way.
    row.BeginUpdate();
    // The object is in no update of its own here, so it passes on both changes at once; the row's
    // open update is what merges them into one repaint.
    o->SetWidth(30);
    o->SetHeight(5);
    EXPECT_EQ(row.repaints, 2);
    row.EndUpdate();
    EXPECT_EQ(row.repaints, 3);
    o->EndUpdate();  // unbalanced: ignored
    EXPECT_EQ(row.repaints, 3);
}

// Two objects share a name on purpose. FindObject() returns null when nothing matches, while
// ObjectByName() raises, so callers of the second need no null check but must expect the
// exception.
TEST(ListItemObjects, FindsObjectsByExactNameAndRaisesForUnknownOnes) {
    TKOListItem row;
    auto* title = new TKOListItemText(&row);
    title->SetName("Title");
    auto* other = new TKOListItemDummy(&row);
    other->SetName("Title");
    EXPECT_EQ(row.Objects().FindObject("Title"), title) << "the first of the name";
    EXPECT_EQ(row.Objects().FindObject("title"), nullptr) << "letter case counts";
    EXPECT_EQ(row.Objects().ObjectByName("Title"), title);
    try {
        row.Objects().ObjectByName("TITLE");
        // Reached only when the look-up did not raise; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no error";
    } catch (const rtl::EListError& e) {
        EXPECT_EQ(e.Message(), "Item not found");
    }
    // With two objects the valid indexes are 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(row.Objects().GetObject(2), rtl::EListError);
    EXPECT_EQ(row.Objects().Count(), 2);

    // Removing the first match lets the same search reach the second object, which shows that
    // look-ups go by the current order.
    row.Objects().Delete(0);
    EXPECT_EQ(row.Objects().FindObject("Title"), other);
    row.Objects().Clear();
    EXPECT_EQ(row.Count(), 0);
}

TEST(ListItemObject, MovesBetweenRows) {
    TKOListItem first, second;
    auto* o = new TKOListItemDummy(&first);
    // Changing the owner takes the object out of the first row and puts it into the second, so it
    // is never listed in both.
    o->SetOwner(&second);
    EXPECT_EQ(first.Count(), 0);
    ASSERT_EQ(second.Count(), 1);
    // The object is already in this row; adding it again must not list it twice.
    second.Objects().Add(o);
    EXPECT_EQ(second.Count(), 1) << "added once";
}

// --- text

TEST(ListItemText, LaysOutAtMostThreeTimesItsFontSizeHigh) {
    // The limit is the smaller of three font sizes and the rectangle's height: 12 gives 36 within
    // 60, the same 12 is cut to 30 by a rectangle of 30, and 14 gives 42 within 44.
    struct Case {
        float fontSize, rectHeight, expectedMaxHeight;
    } cases[] = {{12, 60, 36}, {12, 30, 30}, {14, 44, 42}};
    for (const Case& c : cases) {
        TKOListItem row;
        auto* text = new TKOListItemText(&row);
        text->SetText("Some text");
        text->SetFontSize(c.fontSize);
        text->LocalRect = RectF(0, 0, 200, c.rectHeight);
        ui::RecordingCanvas canvas;
        // The layout is inspected after drawing, with the rectangle set by hand since no list
        // places the row.
        text->Render(canvas, 0, {}, 0);
        ASSERT_NE(text->Layout(), nullptr);
        EXPECT_EQ(text->Layout()->MaxSize(), ui::SizeF(200, c.expectedMaxHeight)) << c.fontSize << " in " << c.rectHeight;
        EXPECT_EQ(text->Layout()->Font().size, c.fontSize);
    }
}

TEST(ListItemText, DrawsItsShadowFirstAndOnlyInPassZero) {
    TKOListItem row;
    auto* text = new TKOListItemText(&row);
    text->SetText("Shadowed");
    text->SetTextShadowColor(0xFF808080);
    text->LocalRect = RectF(10, 10, 200, 40);
    ui::RecordingCanvas canvas;
    // Pass 1 goes first, on an unused canvas, so its silence can be checked without a reset in
    // between.
    text->Render(canvas, 0, {}, 1);
    EXPECT_TRUE(canvas.Calls().empty());
    text->Render(canvas, 0, {}, 0);
    const auto texts = canvas.CallsOf(ui::CanvasCall::Kind::DrawTextLayout);
    ASSERT_EQ(texts.size(), 2u);
    // The shadow sits one point lower than the text. The recorder keeps the order of the calls, so
    // being first means it lies beneath.
    EXPECT_EQ(texts[0].p1, ui::PointF(10, 11));
    EXPECT_EQ(texts[0].color, 0xFF808080u);
    EXPECT_EQ(texts[1].p1, ui::PointF(10, 10));
    EXPECT_EQ(texts[1].color, 0xFF000000u);
}

TEST(ListItemText, SetDataTakesTheStringFormAndEmptiesOnAnEmptyValue) {
    TKOListItem row;
    auto* text = new TKOListItemText(&row);
    text->SetData(meta::TValue(QStringLiteral("abc")));
    EXPECT_EQ(text->Text(), "abc");
    EXPECT_EQ(text->GetData().AsString(), "abc");
    text->SetData(meta::TValue(int32_t(42)));
    EXPECT_EQ(text->Text(), "42");
    // The empty value comes last, when there is a "42" to remove; it must clear the text and not
    // leave the old one standing.
    text->SetData(meta::TValue());
    EXPECT_EQ(text->Text(), "");
}

// A list view whose rows use the test layout; the selection alpha comes from the
// row's fade.
class InList : public lvtest::ListViewTest {
protected:
    // Both slots are set from one family, so tests may hold on to a row's objects across
    // SetEditMode(). The width of 400 is also the limit that the edit-mode text is cut to further
    // down.
    InList() {
        list.SetSize(400, 300);
        list.ItemAppearance().SetItemAppearance("TestItem");
        list.SetItemEditAppearanceName("TestEdit");  // the same family: rows keep their objects
        lvtest::AddRows(list, 3);
    }
    TKOListView list;
};

TEST_F(InList, SelectedTextBlendsTowardItsSelectedColourByTheSelectionAlpha) {
    // The crossfade must be on before the selection changes, or there would be no values between 0
    // and 1 to blend by.
    list.SetSelectionCrossfade(true);
    TKOListViewItem* row = list.Items()[1];
    auto* text = row->Objects().TextObject();
    ASSERT_NE(text, nullptr);
    text->SetTextColor(0xFF000000);
    text->SetSelectedTextColor(0xFFFFFFFF);
    text->LocalRect = RectF(0, 0, 100, 40);
    // 255 x 0.5 is 127.5, which becomes 128, or 0x80, in each colour channel.
    EXPECT_EQ(ui::BlendColor(0xFF000000, 0xFFFFFFFF, 0.5f), 0xFF808080u) << "255 x 0.5 rounds half to even";
    list.SetItemIndex(1);  // starts a fade in over 0.125 s
    ui::RecordingCanvas canvas;
    bool sawBlend = false;
    // Eleven drawings 16 ms apart cover 0 to 160 ms, so the 125 ms fade begins and ends inside the
    // loop.
    for (int step = 0; step <= 10; ++step) {
        const float a = list.GetItemSelectionAlpha(row);
        // The expected colour is worked out from the alpha the list reports at that moment. The
        // test thus ties the text to the list's fade without fixing the shape of the fade itself.
        const ui::TAlphaColor expected = a >= 1 ? 0xFFFFFFFF : a > 0 ? ui::BlendColor(0xFF000000, 0xFFFFFFFF, a) : 0xFF000000;
        // Guards against an empty proof: if the alpha jumped from 0 straight to 1, each step would
        // still match but no blend would have been tested.
        sawBlend = sawBlend || (a > 0 && a < 1);
        canvas.Reset();
        text->Render(canvas, 1, {TKOListItemDrawState::Selected}, 0);
        ASSERT_EQ(canvas.Calls().size(), 1u);
        EXPECT_EQ(canvas.Calls()[0].color, expected) << "alpha " << a;
        Advance(16);
    }
    EXPECT_TRUE(sawBlend);
    EXPECT_EQ(list.GetItemSelectionAlpha(row), 1) << "the fade has ended";
    canvas.Reset();
    // The selection alpha is still 1 here; leaving out the Selected state alone brings the plain
    // text colour back.
    text->Render(canvas, 1, {}, 0);
    EXPECT_EQ(canvas.Calls()[0].color, 0xFF000000u) << "not selected: the text colour";
}

// The bitmap is 40 x 20. Keeping the aspect takes the smaller scale: in 100 x 100 that is 2.5,
// giving 100 x 50 with 25 free above; in 100 x 10 it is 0.5, giving 20 x 10 with 40 free on the
// left. The original size is centred at (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40, and both
// source and target shrink when the rectangle is smaller.
TEST(ListItemImage, ScalesByItsMode) {
    ui::Bitmap bitmap(40, 20);
    struct Case {
        const char* name;
        TKOImageScalingMode mode;
        RectF src;
        RectF local;
        RectF expectedSource, expectedTarget;
    } cases[] = {
        {"stretch fills", TKOImageScalingMode::Stretch, {}, RectF(0, 0, 100, 100), RectF(0, 0, 40, 20), RectF(0, 0, 100, 100)},
        {"aspect fits and centres", TKOImageScalingMode::StretchWithAspect, {}, RectF(0, 0, 100, 100), RectF(0, 0, 40, 20),
         RectF(0, 25, 100, 75)},
        {"aspect by height", TKOImageScalingMode::StretchWithAspect, {}, RectF(0, 0, 100, 10), RectF(0, 0, 40, 20),
         RectF(40, 0, 60, 10)},
        {"original centres", TKOImageScalingMode::Original, {}, RectF(0, 0, 100, 100), RectF(0, 0, 40, 20),
         RectF(30, 40, 70, 60)},
        {"original cuts what does not fit", TKOImageScalingMode::Original, {}, RectF(0, 0, 20, 10), RectF(0, 0, 20, 10),
         RectF(0, 0, 20, 10)},
        {"a source part", TKOImageScalingMode::Stretch, RectF(10, 0, 30, 10), RectF(0, 0, 50, 50), RectF(10, 0, 30, 10),
         RectF(0, 0, 50, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKOListItem row;
        auto* image = new TKOListItemImage(&row);
        image->SetScalingMode(c.mode);
        // An empty source rectangle stands for the whole bitmap, which is why most cases expect
        // (0, 0, 40, 20) as the source.
        image->SetSrcRect(c.src);
        // The image does not own its bitmap here and only refers to it, so one bitmap declared
        // outside the loop serves all cases.
        image->SetBitmap(&bitmap);
        image->LocalRect = c.local;
        ui::RecordingCanvas canvas;
        image->Render(canvas, 0, {}, 0);
        const auto draws = canvas.CallsOf(ui::CanvasCall::Kind::DrawBitmap);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].source, c.expectedSource);
        EXPECT_EQ(draws[0].rect, c.expectedTarget);
    }
}

TEST(ListItemImage, OwnsACopyOrReferencesTheBitmap) {
    TKOListItem row;
    auto* image = new TKOListItemImage(&row);
    ui::Bitmap bitmap(4, 4);
    image->SetBitmap(&bitmap);
    EXPECT_EQ(image->Bitmap(), &bitmap) << "not owning: the reference";
    // Turning ownership on copies the bitmap that is already set, at once; no new SetBitmap() is
    // needed. Until then the caller has to keep the bitmap alive.
    image->SetOwnsBitmap(true);
    ASSERT_NE(image->Bitmap(), nullptr);
    EXPECT_NE(image->Bitmap(), &bitmap) << "owning: its own copy";
    EXPECT_EQ(image->Bitmap()->Width(), 4);
    ui::RecordingCanvas canvas;
    image->SetBitmap(nullptr);
    image->Render(canvas, 0, {}, 0);
    EXPECT_TRUE(canvas.Calls().empty()) << "nothing without a bitmap";
}

TEST_F(InList, AccessoryFadesOutHalfWayIntoEditModeAndHidesWhileDeleting) {
    TKOListViewItem* row = list.Items()[0];
    auto* accessory = row->Objects().AccessoryObject();
    ASSERT_NE(accessory, nullptr);
    accessory->LocalRect = RectF(300, 0, 330, 30);
    // An opacity of -1 is a marker for drawing nothing, as a real opacity never goes below 0.
    struct Case {
        TKOListItemDrawStates states;
        float expectedOpacity;  // -1: nothing drawn
    } cases[] = {
        {{}, 1},
        {{TKOListItemDrawState::Deleting}, -1},
        // Edit mode without a transition running: alpha 0 outside, 1 inside.
        {{TKOListItemDrawState::EditMode}, 1},
    };
    // The list is not in edit mode during this loop. The last case passes the EditMode state alone
    // and still expects full opacity, because the fade follows the list's edit alpha and not the
    // state handed to Render().
    for (const Case& c : cases) {
        ui::RecordingCanvas canvas;
        accessory->Render(canvas, 0, c.states, 0);
        if (c.expectedOpacity < 0) {
            EXPECT_TRUE(canvas.Calls().empty());
            // With nothing drawn there is no last call to read, so the opacity check has to be
            // skipped.
            continue;
        }
        ASSERT_FALSE(canvas.Calls().empty());
        EXPECT_FLOAT_EQ(canvas.Calls().back().opacity, c.expectedOpacity);
    }
    list.SetEditMode(true);  // the desktop switches at once: alpha 1
    ui::RecordingCanvas canvas;
    // The same call as in the last case above; only the list's mode has changed, and now nothing
    // is drawn.
    accessory->Render(canvas, 0, {TKOListItemDrawState::EditMode}, 0);
    EXPECT_TRUE(canvas.Calls().empty()) << "gone from half-way into edit mode";
}

TEST_F(InList, TextMovesRightInEditModeAndStaysInsideTheList) {
    list.SetEditMode(true);
    TKOListViewItem* row = list.Items()[0];
    auto* glyph = row->Objects().GlyphButton();
    ASSERT_NE(glyph, nullptr);
    // A fixed width makes the shift predictable: 30 times an edit alpha of 1.
    glyph->SetWidth(30);
    auto* text = row->Objects().TextObject();
    // The left edge moves from 10 to 40, while the right edge at 450 lies beyond the list and is
    // cut to 400.
    text->CalculateLocalRect(RectF(10, 0, 450, 44), {TKOListItemDrawState::EditMode}, 1);
    EXPECT_EQ(text->LocalRect.left, 40) << "by the glyph button's width times the edit alpha";
    EXPECT_EQ(text->LocalRect.right, 400) << "cut to the list's width";
    auto* detail = row->Objects().DetailObject();
    // A width of 0 lets the detail text span the destination, so both edges are seen to move by
    // 30, from 10 .. 300 to 40 .. 330, with the width of 290 unchanged.
    detail->SetWidth(0);
    detail->CalculateLocalRect(RectF(10, 0, 300, 44), {TKOListItemDrawState::EditMode}, 1);
    EXPECT_EQ(detail->LocalRect, RectF(40, 0, 330, 44)) << "detail text moves as a whole";
}

}  // namespace
