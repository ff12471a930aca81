// Grids: values asked for the cells shown, taps selecting and reporting cells in their
// order, check columns toggled by taps (a string grid keeps "True" and "False"), the
// cell editor opened on the selected cell and closed by Return, Escape or leaving,
// cell backgrounds drawn by the handler and given per cell as a colour and opacity,
// glyphs from the image list, and the rows scrolled into view by the keys.

#include "platform/ui/Grid.h"

#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecordingCanvas.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::Press;
using uitest::Type;

namespace {

// A string grid of a check column, a quantity and a name, five rows.
struct Materials : ::testing::Test {
    Form form;
    StringGrid* grid = new StringGrid(&form);
    Button* other = new Button(&form);
    CheckColumn* check = new CheckColumn;
    FloatColumn* qty = new FloatColumn;
    StringColumn* name = new StringColumn;
    uitest::EventLog log;

    Materials() {
        grid->SetBounds(20, 20, 400, 200);
        grid->SetParent(&form);
        other->SetBounds(20, 400, 100, 30);
        other->SetParent(&form);
        qty->SetHeader("Qty");
        name->SetHeader("Name");
        name->SetReadOnly(true);
        for (Column* c : std::initializer_list<Column*>{check, qty, name}) grid->AddColumn(c);
        grid->SetRowCount(5);
        for (int r = 0; r < 5; ++r) {
            grid->SetCells(0, r, "False");
            grid->SetCells(1, r, QString::number(r + 1));
            grid->SetCells(2, r, QStringLiteral("Material %1").arg(r));
        }
        log.Watch(*grid, "g");
    }
    void TapCell(int col, int row) {
        const RectF r = grid->CellRect(col, row);
        uitest::Tap(*grid, r.Center().x, r.Center().y);
    }
};

TEST_F(Materials, TapsSelectToggleAndReportInOrder) {
    TapCell(0, 1);
    TapCell(0, 1);
    TapCell(2, 3);
    EXPECT_EQ(log.Take(), uitest::Events({"g enter", "g select 0,1", "g setvalue 0,1 True", "g cellclick 0,1", "g click",
                                       "g setvalue 0,1 False", "g cellclick 0,1", "g click", "g select 2,3",
                                       "g cellclick 2,3", "g click"}));
    EXPECT_EQ(grid->Cells(0, 1), "False");
    // Without editing a tap only selects and reports.
    grid->SetEditing(false);
    TapCell(0, 4);
    EXPECT_EQ(grid->Cells(0, 4), "False");
    EXPECT_EQ(log.Take(), uitest::Events({"g select 0,4", "g cellclick 0,4", "g click"}));
}

TEST_F(Materials, TheEditorOpensOnTheSelectedCellAndHandsBackItsText) {
    TapCell(1, 2);
    EXPECT_FALSE(grid->IsEditorOpen());
    TapCell(1, 2);
    ASSERT_TRUE(grid->IsEditorOpen());
    EXPECT_EQ(grid->Editor()->GetText(), "3.00");
    EXPECT_TRUE(grid->Editor()->IsFocused());
    log.Take();
    Type(form, "7.5");
    Press(form, vk::Return);
    EXPECT_FALSE(grid->IsEditorOpen());
    EXPECT_TRUE(grid->IsFocused());
    EXPECT_EQ(grid->Cells(1, 2), "7.5");
    EXPECT_EQ(log.Take(), uitest::Events({"g setvalue 1,2 7.5", "g enter"}));
    // Escape drops the text; a text that is no number is not handed back either.
    Press(form, vk::Return);
    Type(form, "9");
    Press(form, vk::Escape);
    EXPECT_EQ(grid->Cells(1, 2), "7.5");
    Press(form, vk::Return);
    Type(form, "x");  // filtered? the column takes any text: it is just not a number
    uitest::Tap(*other);
    EXPECT_EQ(grid->Cells(1, 2), "7.5");
    EXPECT_FALSE(grid->IsEditorOpen());
    // Read-only columns open no editor.
    TapCell(2, 0);
    TapCell(2, 0);
    EXPECT_FALSE(grid->IsEditorOpen());
}

TEST_F(Materials, KeysMoveTheSelectionAndScrollTheRowIntoView) {
    grid->SetRowCount(40);
    grid->SetFocus();
    grid->SelectCell(0, 0);
    for (int i = 0; i < 12; ++i) Press(form, vk::Down);
    EXPECT_EQ(grid->Selected(), 12);
    const RectF row = grid->CellRect(0, 12);
    EXPECT_GE(row.top, grid->HeaderHeight());
    EXPECT_LE(row.bottom, grid->Height() + 0.01f);
    Press(form, vk::Space);
    EXPECT_EQ(grid->Cells(0, 12), "True");
    Press(form, vk::Right);
    EXPECT_EQ(grid->Col(), 1);
}

TEST(Grid, AVirtualGridAsksForTheCellsShownAndDrawsTheirBackgrounds) {
    Form form;
    auto* grid = new Grid(&form);
    grid->SetBounds(0, 0, 300, 200);
    grid->SetRowHeight(50);
    grid->SetParent(&form);
    ImageList images;
    images.Add(Bitmap(16, 16));
    grid->SetImages(&images);
    auto* glyph = new GlyphColumn;
    auto* money = new StringColumn;
    grid->AddColumn(glyph);
    grid->AddColumn(money);
    grid->SetRowCount(1000);
    int asked = 0;
    grid->OnGetValue = [&](rtl::TObject*, int col, int row, rtl::Variant& value) {
        ++asked;
        value = col == 0 ? (row % 2 ? rtl::Variant(0) : rtl::Variant()) : rtl::Variant(QStringLiteral("$%1.00").arg(row));
    };
    QStringList backgrounds;
    grid->OnDrawColumnBackground = [&](rtl::TObject*, Canvas& canvas, Column* column, const RectF& bounds, int row,
                                       const rtl::Variant& value, GridDrawStates) {
        if (column == money) backgrounds << QStringLiteral("%1 %2 %3").arg(row).arg(bounds.top).arg(value.AsString());
        canvas.FillRect(bounds, 0, 0, 0, 0.3f, Brush::Solid(0xFFCC0000));
    };
    RecordingCanvas canvas;
    form.PaintTo(canvas);
    // Only the rows shown under the 30-point header: 0 to 3 (the fourth in part).
    EXPECT_EQ(backgrounds, QStringList({"0 30 $0.00", "1 80 $1.00", "2 130 $2.00", "3 180 $3.00"}));
    EXPECT_EQ(asked, 8);
    EXPECT_EQ(canvas.CallsOf(CanvasCall::Kind::DrawBitmap).size(), 2u);  // the odd rows' glyph
    grid->SetViewportPosition({0, 50 * 500});
    backgrounds.clear();
    form.PaintTo(canvas);
    EXPECT_EQ(backgrounds.first(), "500 25030 $500.00");
}

TEST(Grid, ACellAppearanceFillsThatCellAloneAtItsOpacity) {
    Form form;
    auto* grid = new Grid(&form);
    grid->SetBounds(0, 0, 300, 200);
    grid->SetRowHeight(50);
    grid->SetParent(&form);
    grid->AddColumn(new StringColumn);
    grid->AddColumn(new StringColumn);
    grid->SetRowCount(3);
    grid->OnGetValue = [](rtl::TObject*, int col, int row, rtl::Variant& value) {
        value = rtl::Variant(QStringLiteral("%1/%2").arg(col).arg(row));
    };
    // Row 0: column 1 red at 0.3; row 1: both cells grey, opaque; row 2: nothing.
    grid->OnGetCellAppearance = [](rtl::TObject*, int col, int row, CellAppearance& appearance) {
        if (row == 0 && col == 1) appearance.Fill(0xFFCC0000, 0.3f);
        if (row == 1) appearance.Fill(0xFFEEEEEE);
    };
    grid->SetOpacity(0.5f);  // multiplies the cell's own
    RecordingCanvas canvas;
    form.PaintTo(canvas);
    QStringList fills;
    for (const CanvasCall& call : canvas.CallsOf(CanvasCall::Kind::FillRect)) {
        const TAlphaColor color = call.brush.color;
        if (color != 0xFFCC0000 && color != 0xFFEEEEEE) continue;
        const RectF r = call.AbsoluteRect();
        fills << QStringLiteral("%1,%2 %3x%4 #%5 %6")
                     .arg(r.left).arg(r.top).arg(r.Width()).arg(r.Height())
                     .arg(color, 8, 16, QLatin1Char('0')).arg(call.opacity);
    }
    EXPECT_EQ(fills, QStringList({"100,30 100x50 #ffcc0000 0.15", "0,80 100x50 #ffeeeeee 0.5",
                                  "100,80 100x50 #ffeeeeee 0.5"}));
    // The value is still drawn over the fill.
    int fill = -1, text = -1;
    for (int i = 0; i < int(canvas.Calls().size()); ++i) {
        const CanvasCall& call = canvas.Calls()[size_t(i)];
        if (call.kind == CanvasCall::Kind::FillRect && call.brush.color == 0xFFCC0000) fill = i;
        if (call.kind == CanvasCall::Kind::DrawTextLayout && call.text == QLatin1String("1/0")) text = i;
    }
    ASSERT_GE(fill, 0);
    EXPECT_GT(text, fill);
}

}  // namespace
