// The four sidebars: their buttons (name, caption, front glyph, top or bottom), the
// sidebar button style on each, the grey background, a tap on each button reaching
// the click its screen wires, and each frame rendered with every glyph drawn.

#include "app/StyledButtons.h"
#include "platform/ui/Shapes.h"
#include "screens/frames/Sidebars.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"

#include <functional>
#include <vector>

namespace {

using framestest::FrameFixture;

// One expected button. The name is both the key for FindComponent and the value the click order is
// compared with. The caption is read as UTF-8, the name and the glyph as Latin-1.
struct ButtonRow {
    const char* name;
    const char* caption;
    const char* glyph;  // the front glyph
    bool atBottom;
};

struct SidebarCase {
    const char* className;
    // Hands the new frame its owner. The tests keep only the raw pointer and never delete the
    // frame themselves.
    std::function<TSidebarFrame*(ui::Component*)> make;
    // The order counts: the tap test wants each button lower than the one before it and the clicks
    // in the same sequence.
    std::vector<ButtonRow> buttons;  // top group from the top, then the bottom one
};

// Hides the concrete frame class behind the common base, so that one table can build all the
// sidebars. Frame must derive from TSidebarFrame and take its owner in the constructor.
template <class Frame>
std::function<TSidebarFrame*(ui::Component*)> Make() {
    return [](ui::Component* owner) { return new Frame(owner); };
}

const std::vector<SidebarCase>& SidebarCases() {
    // Built once, on the first call; the returned reference stays valid for the loops of both
    // tests.
    static const std::vector<SidebarCase> cases = {
        {"TSideBarSimple", Make<TSideBarSimple>(), {{"btnNotesAndMeasures", "Notes & Measures", "L", true}}},
        {"TSideBarAddItem", Make<TSideBarAddItem>(), {{"btnTop", "Add Item", "", false}}},
        {"TSidebarAddRemovePhoto",
         Make<TSidebarAddRemovePhoto>(),
         {{"btnAdd", "Add", "c", false},
          {"btnRemove", "Delete", "$", false},
          {"btnAddFromPhoto", "Add from Photo", "L", false},
          {"btnAddArea", "Add Area", "c", false},
          {"btnNotesAndMeasures", "Notes & Measures", "L", true}}},
        {"TSidebarAreaItemDetail",
         Make<TSidebarAreaItemDetail>(),
         {{"btnControlledItems", "Controlled Items", "M", false},
          {"btnBoilerEfficiencyTestResults", "Boiler Efficiency Test Results", "N", false},
          {"btnNotesAndMeasures", "Notes & Measures", "L", true}}},
    };
    return cases;
}

class Sidebars : public FrameFixture {
protected:
    // The foot that bottom buttons are measured against; it must also stay above 520, the height
    // at which the tap test samples the grey.
    static constexpr float kFormHeight = 700;
    // The form is shown exactly as wide as the frame, so the buttons' absolute rectangles can be
    // used directly as places in the screenshot.
    TSidebarFrame* Place(const SidebarCase& c) {
        TSidebarFrame* frame = c.make(&form);
        frame->SetAlign(ui::AlignLayout::Left);
        frame->SetParent(&form);
        Show(TSidebarFrame::kWidth, kFormHeight);
        return frame;
    }
    // An unknown name and a component of another type both end as nullptr. That is recorded as a
    // failure without stopping the test, so callers must check the pointer and go on with the next
    // row.
    TKelvaneImageButton* ButtonOf(TSidebarFrame* frame, const ButtonRow& row) {
        auto* button = dynamic_cast<TKelvaneImageButton*>(frame->FindComponent(QString::fromLatin1(row.name)));
        EXPECT_NE(button, nullptr) << row.name;
        return button;
    }
};

TEST_F(Sidebars, EachButtonHasTheSidebarStyleAndItsGlyph) {
    for (const SidebarCase& c : SidebarCases()) {
        SCOPED_TRACE(c.className);
        // A form of its own for each case, never shown: the checks here only read properties.
        ui::Form own;
        TSidebarFrame* frame = c.make(&own);
        EXPECT_EQ(frame->ClassName(), QString::fromLatin1(c.className));
        EXPECT_EQ(frame->Width(), TSidebarFrame::kWidth);
        EXPECT_EQ(frame->rectBackground->Fill().color, 0xFF777777u);
        EXPECT_EQ(frame->rectBackground->Stroke().color, 0xFF4D4D4Du);
        EXPECT_EQ(frame->rectBackground->Sides(), ui::Sides(ui::SideLeft));
        // The loop over the rows notices only missing buttons; this count also catches one the
        // table doesn't list, such as a sixth on TSidebarAddRemovePhoto.
        int imageButtons = 0;
        for (int i = 0; i < frame->ComponentCount(); ++i)
            if (dynamic_cast<TKelvaneImageButton*>(frame->Components(i))) ++imageButtons;
        EXPECT_EQ(imageButtons, int(c.buttons.size())) << "buttons beyond the table";
        for (const ButtonRow& row : c.buttons) {
            SCOPED_TRACE(row.name);
            TKelvaneImageButton* b = ButtonOf(frame, row);
            if (!b) continue;
            EXPECT_EQ(b->GetText(), QString::fromUtf8(row.caption));
            EXPECT_EQ(b->ForegoundGlyph(), QString::fromLatin1(row.glyph));
            EXPECT_EQ(b->BackGroundGlyph(), QStringLiteral("p"));
            // Alpha zero: the button itself paints no ground, so the bar's grey shows around the
            // tile.
            EXPECT_EQ(b->BackgroundColor(), 0x00000000u);
            EXPECT_EQ(b->BackgroundGlyphColor(), 0xFFFFFFFFu);
            EXPECT_EQ(b->MiddleGlyphColor(), 0xFF000000u);
            EXPECT_EQ(b->ForegroundColor(), 0xFF000000u);
            EXPECT_EQ(b->BackgroundGlyphSize(), 48);
            EXPECT_EQ(b->ForegroundGlyphSize(), 32);
            EXPECT_EQ(b->TextColor(), 0xFFFFFFFFu);
            EXPECT_EQ(b->Align(), row.atBottom ? ui::AlignLayout::Bottom : ui::AlignLayout::Top);
            EXPECT_TRUE(b->Visible());
        }
    }
}

TEST_F(Sidebars, ATapOnEachButtonReachesItsClickAndEveryGlyphIsDrawn) {
    for (const SidebarCase& c : SidebarCases()) {
        SCOPED_TRACE(c.className);
        // The cases share the fixture's form, so the previous sidebar and its window host must go
        // before Place shows the next one.
        form.DeleteChildren();
        host.reset();
        TSidebarFrame* frame = Place(c);
        std::vector<QString> clicked;
        // Below zero, so that a first button at the very top still passes the strict comparison.
        float lastTop = -1;
        for (const ButtonRow& row : c.buttons) {
            TKelvaneImageButton* b = ButtonOf(frame, row);
            if (!b) continue;
            // The handler refers to this iteration's list, while the button lives on until the
            // form's children are deleted; nothing may tap it after the iteration ends.
            b->OnClick = [&clicked, b](rtl::TObject* sender) {
                EXPECT_EQ(sender, b);
                clicked.push_back(b->Name());
            };
            const ui::RectF r = b->AbsoluteRect();
            // Inside the bar, below the button above it; the bottom one at the foot.
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, TSidebarFrame::kWidth);
            EXPECT_GT(r.top, lastTop);
            if (row.atBottom) {
                EXPECT_NEAR(r.bottom, kFormHeight, 10);
            }
            lastTop = r.top;
        }
        // Taken before the taps, so that they can't alter the picture. The leading "T" is dropped:
        // TSideBarSimple gives FramesSideBarSimple.
        const QImage image = Screenshots(QStringLiteral("Frames") + QString::fromLatin1(c.className).mid(1));
        for (const ButtonRow& row : c.buttons)
            if (TKelvaneImageButton* b = ButtonOf(frame, row)) Tap(b);
        std::vector<QString> expected;
        for (const ButtonRow& row : c.buttons) expected.push_back(QString::fromLatin1(row.name));
        // Comparing whole sequences catches a missed, a doubled and a misrouted click alike.
        EXPECT_EQ(clicked, expected);

        // The grey shows between the buttons; each tile is drawn white, with a black
        // front glyph on it where the button has one and the white caption below.
        EXPECT_TRUE(uitest::Near(uitest::PixelAt(image, 55, 520), TSidebarFrame::kBackgroundColor));
        for (const ButtonRow& row : c.buttons) {
            TKelvaneImageButton* b = ButtonOf(frame, row);
            if (!b) continue;
            SCOPED_TRACE(row.name);
            const ui::RectF r = b->AbsoluteRect();
            // Without a glyph part the whole button stands in for it, which leaves the caption
            // strip below no height.
            const ui::RectF glyphs = b->GlyphLayoutPart() ? b->GlyphLayoutPart()->AbsoluteRect() : r;
            const ui::PointF centre = glyphs.Center();
            // Measured against the grey, so the white tile counts as ink; the front glyph is
            // measured against white instead.
            const QRect tile = uitest::InkBox(image, QRectF(r.left, r.top, r.Width(), glyphs.Height()),
                                              TSidebarFrame::kBackgroundColor);
            EXPECT_GE(tile.width(), 40) << "the white tile";
            // A box of the front glyph's size, 32, round the centre: in a centred tile of 48 it
            // leaves 8 on each side, so no grey gets in.
            const QRect front = uitest::InkBox(image, QRectF(centre.x - 16, centre.y - 16, 32, 32), 0xFFFFFFFF);
            // Checked both ways: a row with a glyph needs ink, a row without one needs a blank
            // tile.
            EXPECT_EQ(front.isEmpty(), !*row.glyph) << "the front glyph";
            const QRect caption = uitest::InkBox(image, QRectF(r.left, glyphs.bottom, r.Width(), r.bottom - glyphs.bottom),
                                                 TSidebarFrame::kBackgroundColor);
            EXPECT_FALSE(caption.isEmpty()) << "the caption";
            // The caption keeps off the button's sides: nothing cut at the edges.
            EXPECT_GT(caption.left(), int(r.left)) << "the caption";
            // QRect::right() is the last column inside. With the button's edge at 100 that column
            // is 99, so the ink must end at 98 or earlier.
            EXPECT_LT(caption.right(), int(r.right) - 1) << "the caption";
        }
    }
}

}  // namespace
