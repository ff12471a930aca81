// The drawing palette driven through the window: the options marked after start-up,
// the pen settings each tool remembers, the smoothing shared by all tools, Undo's
// thresholds, and the option callout's groups for the pen and the shapes.

#include "platform/ui/CalloutPanel.h"
#include "platform/ui/FlowLayout.h"
#include "screens/drawings/DrawingsScreen.h"
#include "tests/screens/drawings/support/DrawingsFixture.h"

namespace {

constexpr ui::TAlphaColor kRed = 0xFFFF0000;
constexpr ui::TAlphaColor kBlue = 0xFF0000FF;
constexpr ui::TAlphaColor kYellow = 0xFFFFFF00;

class Palette : public drawingstest::DrawingsFixture {
protected:
    // The index of the one marked button of a group; -1 for none, -2 for more.
    template <size_t N>
    static int Marked(const std::array<TOptionButton*, N>& buttons) {
        int marked = -1;
        for (size_t i = 0; i < N; ++i) {
            if (buttons[i]->Stroke().kind != ui::BrushKind::Solid) continue;
            if (marked >= 0) return -2;
            marked = int(i);
        }
        return marked;
    }
    // Opens the callout of the active tool (a second tap on it) and taps the option.
    void Choose(ui::Control* tool, TOptionButton* option) {
        Tap(tool);
        ASSERT_TRUE(View().cpPen->Visible());
        Tap(option);
        EXPECT_FALSE(View().cpPen->Visible());
    }
    std::array<TOptionButton*, 9>& StrokeButtons() { return Ctl().foregroundColorBtns; }
};

TEST_F(Palette, TheDefaultOptionsAreMarkedAfterStartUp) {
    StartWith();
    Open();
    TControllerDrawings& c = Ctl();
    EXPECT_EQ(Marked(c.thicknessBtns), 0);         // 2
    EXPECT_EQ(c.thicknessBtns[0]->Tag(), 2);
    EXPECT_EQ(c.thicknessBtns[8]->Tag(), 18);
    EXPECT_EQ(Marked(c.foregroundColorBtns), 0);   // black
    EXPECT_EQ(Marked(c.backgroundColorBtns), 2);   // white
    EXPECT_EQ(Marked(c.SmoothnessBtns), 0);        // "1"
    EXPECT_FLOAT_EQ(c.SmoothnessBtns[0]->TagFloat, 0.8f);
    EXPECT_NEAR(Box().FlatteningTolerance(), 0.8, 1e-6);
    EXPECT_EQ(Box().Thickness(), 2);
    for (TFunctionDraw tool : {TFunctionDraw::fdPen, TFunctionDraw::fdRectangle, TFunctionDraw::fdEllipse}) {
        EXPECT_EQ(c.Settings(tool).thickness, 2);
        EXPECT_EQ(c.Settings(tool).stroke, 0xFF000000);
        EXPECT_EQ(c.Settings(tool).fill, 0xFFFFFFFF);
    }
    // The colour table in its order.
    EXPECT_EQ(c.colors, (std::array<ui::TAlphaColor, 9>{0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFFFF0000, 0xFF008000,
                                                         0xFF0000FF, 0xFFFFFF00, 0xFF800080, 0xFFA52A2A}));
}

TEST_F(Palette, EachToolRemembersItsColoursAndTheSmoothingIsShared) {
    StartWith();
    Open();
    TControllerDrawings& c = Ctl();
    Tap(View().pPen);
    EXPECT_EQ(Box().FuncDraw(), TFunctionDraw::fdPen);
    EXPECT_EQ(View().pPen->Stroke().thickness, 3);
    EXPECT_EQ(View().pLinkArea->Stroke().thickness, 1);
    Choose(View().pPen, StrokeButtons()[3]);  // red
    Choose(View().pPen, c.SmoothnessBtns[2]);  // "3"
    EXPECT_EQ(Box().ForegroundColor(), kRed);
    EXPECT_EQ(View().pPendraw->Color(), kRed);
    EXPECT_EQ(Marked(StrokeButtons()), 3);

    // The rectangle: its own colours, set to blue on yellow, 10 thick.
    Tap(View().pRect);
    EXPECT_EQ(Box().FuncDraw(), TFunctionDraw::fdRectangle);
    EXPECT_EQ(Box().ForegroundColor(), 0xFF000000);
    EXPECT_EQ(View().pPendraw->Color(), 0xFF808080);
    Choose(View().pRect, StrokeButtons()[5]);
    Choose(View().pRect, c.backgroundColorBtns[6]);
    Choose(View().pRect, c.thicknessBtns[4]);
    EXPECT_EQ(View().pRect->Stroke().color, kBlue);
    EXPECT_EQ(View().pRect->Fill().color, kYellow);
    EXPECT_EQ(Marked(c.SmoothnessBtns), 2);
    Mouse({{100, 100}, {200, 180}, {300, 260}});

    // Back to the pen: red, 2 thick, the same smoothing; a stroke is drawn red.
    Tap(View().pPen);
    EXPECT_EQ(Box().ForegroundColor(), kRed);
    EXPECT_EQ(Box().Thickness(), 2);
    EXPECT_EQ(View().pPendraw->Color(), kRed);
    EXPECT_EQ(View().pRect->Stroke().thickness, 1);
    EXPECT_EQ(Marked(c.SmoothnessBtns), 2);
    EXPECT_NEAR(Box().FlatteningTolerance(), 16, 1e-6);
    Touch({{100, 400}, {150, 450}, {200, 400}});
    ASSERT_EQ(Box().PathDataEntries().size(), 2u);
    EXPECT_EQ(Box().PathDataEntries()[0]->ForeGroundColor(), kBlue);
    EXPECT_EQ(Box().PathDataEntries()[0]->BackGroundColor(), kYellow);
    EXPECT_EQ(Box().PathDataEntries()[0]->LineThickness(), 10);
    EXPECT_EQ(Box().PathDataEntries()[1]->ForeGroundColor(), kRed);

    // The rectangle kept its colours; the ellipse has its own.
    EXPECT_EQ(c.Settings(TFunctionDraw::fdRectangle).stroke, kBlue);
    EXPECT_EQ(c.Settings(TFunctionDraw::fdRectangle).fill, kYellow);
    EXPECT_EQ(c.Settings(TFunctionDraw::fdPen).fill, 0xFFFFFFFF);
    Tap(View().pCircle);
    EXPECT_EQ(Box().FuncDraw(), TFunctionDraw::fdEllipse);
    EXPECT_EQ(Box().ForegroundColor(), 0xFF000000);
    EXPECT_EQ(View().pCircle->Stroke().thickness, 3);
    EXPECT_EQ(Marked(c.SmoothnessBtns), 2);
    // The view tool keeps the pen settings the paint box had.
    Tap(View().imgSelect);
    EXPECT_EQ(Box().FuncDraw(), TFunctionDraw::fdNone);
    EXPECT_EQ(Box().ForegroundColor(), 0xFF000000);
    EXPECT_EQ(View().imgSelect->Stroke().thickness, 3);
}

TEST_F(Palette, UndoKeepsTheFirstShapeAndIsEnabledFromTheSecond) {
    StartWith();
    Open();
    Tap(View().pPen);
    EXPECT_FALSE(View().pUndo->Enabled());
    Mouse({{50, 50}, {120, 80}, {200, 50}});
    EXPECT_FALSE(View().pUndo->Enabled());
    Tap(View().pUndo);
    EXPECT_EQ(Box().PathDataEntries().size(), 1u);
    Touch({{50, 200}, {120, 260}, {200, 200}});
    EXPECT_TRUE(View().pUndo->Enabled());
    Tap(View().pUndo);
    EXPECT_EQ(Box().PathDataEntries().size(), 1u);
    EXPECT_FALSE(View().pUndo->Enabled());

    // The area tool counts links: two links, Undo removes the second.
    Tap(View().pLinkArea);
    EXPECT_FALSE(View().pUndo->Enabled());
    LinkByName(300, 300, QStringLiteral("Hall"));
    EXPECT_FALSE(View().pUndo->Enabled());
    LinkByName(500, 300, QStringLiteral("Porch"));
    EXPECT_TRUE(View().pUndo->Enabled());
    Tap(View().pUndo);
    ASSERT_EQ(Box().LinkAreaEntries().size(), 1u);
    EXPECT_EQ(Box().LinkAreaEntries()[0]->name, QStringLiteral("Hall"));
    EXPECT_EQ(Box().PathDataEntries().size(), 1u);
    // The move tool removes nothing and disables Undo.
    Tap(View().pMove);
    EXPECT_FALSE(View().pUndo->Enabled());
}

TEST_F(Palette, ASecondTapOnTheActiveToolOpensItsOptions) {
    StartWith();
    Open();
    TDrawings& v = View();
    Tap(v.pPen);
    EXPECT_FALSE(v.cpPen->Visible());
    Tap(v.pPen);
    ASSERT_TRUE(v.cpPen->Visible());
    EXPECT_TRUE(v.laySmoothing->Visible());
    EXPECT_TRUE(v.layThickness->Visible());
    EXPECT_TRUE(v.layColor->Visible());
    EXPECT_FALSE(v.LayFill->Visible());
    EXPECT_EQ(v.cpPen->Width(), 360);
    EXPECT_EQ(v.cpPen->CalloutOffset(), v.pPen->Position().x + 5);
    // The options sit in cells of 48, three to a row.
    EXPECT_EQ(Ctl().thicknessBtns[4]->Position(), ui::PointF(53, 53));
    Screenshot(QStringLiteral("DrawingsPenCallout"));

    // Another tool hides it; a second tap on the rectangle shows the shape groups.
    Tap(v.pRect);
    EXPECT_FALSE(v.cpPen->Visible());
    Tap(v.pRect);
    ASSERT_TRUE(v.cpPen->Visible());
    EXPECT_FALSE(v.laySmoothing->Visible());
    EXPECT_TRUE(v.layThickness->Visible());
    EXPECT_TRUE(v.layColor->Visible());
    EXPECT_TRUE(v.LayFill->Visible());
    EXPECT_EQ(v.cpPen->Width(), 460);
    EXPECT_EQ(v.cpPen->CalloutOffset(), v.Layout12->Position().x + 5);
    Screenshot(QStringLiteral("DrawingsRectangleCallout"));
    // A tap on the callout beside the buttons draws nothing.
    const ui::RectF body = v.cpPen->AbsoluteRect();
    TapAt(QPointF(body.right - 3, body.bottom - 3));
    EXPECT_TRUE(Box().PathDataEntries().empty());
    Tap(v.pLinkArea);
    EXPECT_FALSE(v.cpPen->Visible());
    EXPECT_EQ(Box().FuncDraw(), TFunctionDraw::fdLinkArea);
}

}  // namespace
