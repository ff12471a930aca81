// The case screens' sidebars: their buttons top to bottom (name, caption, front glyph,
// styled or not, shown or hidden at creation), the small logo at the foot, a hidden
// button shown again taking its place between its neighbours, taps reaching the
// clicks, and each frame rendered.

#include "app/StyledButtons.h"
#include "platform/log/Version.h"
#include "platform/ui/Shapes.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/SmallLogo.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/frames/support/FrameFixture.h"

#include <functional>
#include <vector>

namespace {

using framestest::FrameFixture;

// One expected button: name and glyph are read as Latin-1, the caption as UTF-8. Rows must stay in
// top-to-bottom order, since the second test compares both positions and clicks in table order.
struct CaseButton {
    const char* name;
    const char* caption;
    const char* glyph;
    bool styled;
    // Visibility straight after construction. The layout test overrides it by showing every button
    // before it measures.
    bool shown;
    // Chooses the expected alignment, Bottom or Top. Bottom rows are listed top to bottom too, so
    // the last one stands nearest the logo.
    bool atBottom;
};

// The expectations for one frame class. An empty button list is a check of its own: the frame must
// then hold no image button at all.
struct CaseSidebar {
    const char* className;
    float width, height;
    // Builds the frame for the given owner and returns a raw pointer. The tests never delete it,
    // so its lifetime rests with that owner.
    std::function<TCaseSidebarFrame*(ui::Component*)> make;
    std::vector<CaseButton> buttons;  // top to bottom
};

// Hides the concrete class behind one function type, which lets a single table hold different
// sidebars. Frame must be constructible from a ui::Component* and derive from TCaseSidebarFrame.
template <class Frame>
std::function<TCaseSidebarFrame*(ui::Component*)> MakeFrame() {
    return [](ui::Component* owner) { return new Frame(owner); };
}

// Built on the first call and then shared by both tests. The const reference keeps one test from
// altering the rows another reads.
const std::vector<CaseSidebar>& Cases() {
    static const std::vector<CaseSidebar> cases = {
        {"TSidebar", 120, 768, MakeFrame<TSidebar>(), {}},
        {"TSideBarCaseData",
         132,
         1024,
         MakeFrame<TSideBarCaseData>(),
         {{"btnCaseComplete", "Case Complete", "o", true, true, false},
          {"btnCreateProposal", "Create Proposal", "c", true, false, false},
          {"btnCreateMeasure", "Measure Qualifications", "A", true, false, false},
          {"btnMaterialList", "Material List", "W", false, true, false},
          {"btnUploadFile", "Upload File", "W", false, false, false},
          {"btnOrphanChecklist", "Orphan Checklist", "F", true, false, true},
          {"btnPhotoNotes", "Notes", "z", true, true, true},
          {"btnNotesAndMeasures", "Notes", "L", true, true, true}}},
        {"TSideBarAddRemove",
         120,
         1024,
         MakeFrame<TSideBarAddRemove>(),
         {{"btnAdd", "Add", "c", true, true, false},
          {"btnRemove", "Delete", "O", true, true, false},
          {"btnClone", "Clone", "W", true, true, false},
          {"btnNotesAndMeasures", "Notes & Measures", "L", true, true, true}}},  // the form's "Notes && Measures"
    };
    return cases;
}

class CaseSidebars : public FrameFixture {
protected:
    static constexpr float kFormHeight = 1024;
    // Finds a button by its component name. The cast gives null both for a missing name and for a
    // component of another type; the failure is recorded here, but the caller must still check for
    // null before using the result.
    TKelvaneImageButton* ButtonOf(TCaseSidebarFrame* frame, const CaseButton& row) {
        auto* button = dynamic_cast<TKelvaneImageButton*>(frame->FindComponent(QString::fromLatin1(row.name)));
        EXPECT_NE(button, nullptr) << row.name;
        return button;
    }
};

TEST_F(CaseSidebars, HoldTheirButtonsAsTheTableSays) {
    for (const CaseSidebar& c : Cases()) {
        SCOPED_TRACE(c.className);
        // A fresh form for each row, never shown and never set as the frame's parent, so the sizes
        // and visibility read below are those the constructor gave, not the result of a layout.
        ui::Form own;
        TCaseSidebarFrame* frame = c.make(&own);
        EXPECT_EQ(frame->ClassName(), QString::fromLatin1(c.className));
        EXPECT_EQ(frame->Width(), c.width);
        EXPECT_EQ(frame->Height(), c.height);
        EXPECT_EQ(frame->rectBackground->Fill().color, 0xFF777777u);
        EXPECT_EQ(frame->rectBackground->Stroke().color, 0xFF4D4D4Du);
        EXPECT_EQ(frame->rectBackground->Sides(), ui::Sides(ui::SideLeft));
        ASSERT_NE(frame->KelvaneLogoSmall1, nullptr);
        EXPECT_EQ(frame->KelvaneLogoSmall1->lblBuildNumber->GetText(), GetBuildText());
        int imageButtons = 0;
        // Counts the image buttons the frame owns, because the row loop below can't notice a
        // button missing from the table. TSideBarCaseData must give 8, TSidebar 0.
        for (int i = 0; i < frame->ComponentCount(); ++i)
            if (dynamic_cast<TKelvaneImageButton*>(frame->Components(i))) ++imageButtons;
        EXPECT_EQ(imageButtons, int(c.buttons.size())) << "buttons beyond the table";
        for (const CaseButton& row : c.buttons) {
            SCOPED_TRACE(row.name);
            TKelvaneImageButton* b = ButtonOf(frame, row);
            if (!b) continue;
            EXPECT_EQ(b->GetText(), QString::fromUtf8(row.caption));
            EXPECT_EQ(b->ForegoundGlyph(), QString::fromLatin1(row.glyph));
            EXPECT_EQ(b->Visible(), row.shown);
            EXPECT_EQ(b->Align(), row.atBottom ? ui::AlignLayout::Bottom : ui::AlignLayout::Top);
            // The sidebar style, or the image button's own front glyph size.
            EXPECT_EQ(b->ForegroundGlyphSize(), row.styled ? 32 : 36);
            // Unstyled rows have no exact colours in the table; for them the contrast check below
            // is the colour test.
            if (row.styled) {
                EXPECT_EQ(b->BackgroundColor(), 0x00000000u);
                EXPECT_EQ(b->TextColor(), 0xFFFFFFFFu);
            }
            // Every caption reads on what it is drawn on (the button's tile over the
            // sidebar's grey) at least as well as the style's white captions on the grey.
            const ui::TAlphaColor ground = ui::CompositeOver(b->BackgroundColor(), 0xFF777777);
            // A styled button has a fully transparent tile, so its ground is the grey itself and
            // both sides of the comparison are equal. That is why the test allows equality.
            EXPECT_GE(ui::ContrastRatio(b->TextColor(), ground), ui::ContrastRatio(0xFFFFFFFF, 0xFF777777))
                << ui::ColorText(b->TextColor()).toStdString() << " on " << ui::ColorText(ground).toStdString();
        }
    }
    ui::Form own;
    // Details the table has no column for, read through the concrete classes because make returns
    // the base type. Both sidebars are declared after their owner and so are destroyed before it.
    TSideBarCaseData caseData(&own);
    EXPECT_EQ(caseData.btnCreateMeasure->Height(), 130);
    EXPECT_EQ(caseData.KelvaneLogoSmall1->lblBuildNumber->Color(), 0xFFB3B3B3u);
    TSideBarAddRemove addRemove(&own);
    EXPECT_EQ(addRemove.btnClone->TextAlign(), ui::TextAlign::Center);
    EXPECT_EQ(addRemove.KelvaneLogoSmall1->lblBuildNumber->Color(), 0xFFCCCCCCu);
}

TEST_F(CaseSidebars, ButtonsStandInOrderAboveTheLogoAndTakeTaps) {
    for (const CaseSidebar& c : Cases()) {
        SCOPED_TRACE(c.className);
        // The form serves the whole loop, so the previous sidebar has to go before the next is
        // parented; otherwise several left-aligned frames would share the window.
        form.DeleteChildren();
        host.reset();
        TCaseSidebarFrame* frame = c.make(&form);
        frame->SetAlign(ui::AlignLayout::Left);
        frame->SetParent(&form);
        Show(c.width, kFormHeight);
        // Every button shown: hidden ones come back between their neighbours.
        for (const CaseButton& row : c.buttons)
            if (TKelvaneImageButton* b = ButtonOf(frame, row)) b->SetVisible(true);
        // Filled later by the taps. The handlers hold it by reference, but take b by value because
        // that pointer changes with each pass.
        std::vector<QString> clicked;
        float lastTop = -1;
        for (const CaseButton& row : c.buttons) {
            TKelvaneImageButton* b = ButtonOf(frame, row);
            if (!b) continue;
            b->OnClick = [&clicked, b](rtl::TObject*) { clicked.push_back(b->Name()); };
            const ui::RectF r = b->AbsoluteRect();
            // Strictly greater, so two buttons at the same height fail. Starting from -1 lets the
            // first button stand at 0.
            EXPECT_GT(r.top, lastTop) << row.name;
            lastTop = r.top;
        }
        const ui::RectF logo = frame->KelvaneLogoSmall1->AbsoluteRect();
        EXPECT_GT(logo.top, lastTop) << "the logo at the foot";
        EXPECT_NEAR(logo.bottom, kFormHeight, 10);
        // Taken before the taps, so the picture shows untouched buttons. mid(1) drops the leading
        // T: TSidebar is saved as FramesSidebar.
        const QImage image = Screenshots(QStringLiteral("Frames") + QString::fromLatin1(c.className).mid(1));
        for (const CaseButton& row : c.buttons)
            if (TKelvaneImageButton* b = ButtonOf(frame, row)) Tap(b);
        // Comparing whole lists catches a lost tap, a doubled one and a click that reached the
        // wrong button.
        std::vector<QString> expected;
        for (const CaseButton& row : c.buttons) expected.push_back(QString::fromLatin1(row.name));
        EXPECT_EQ(clicked, expected);
        // The build text is drawn above the logo.
        const ui::RectF text = frame->KelvaneLogoSmall1->lblBuildNumber->AbsoluteRect();
        EXPECT_FALSE(uitest::InkBox(image, QRectF(text.left, text.top, text.Width(), text.Height()), 0xFF777777).isEmpty());
    }
}

}  // namespace
