/*
 * Turns pop-up and grid geometry into taps at window positions, so that a test goes through the
 * same hit-testing as a user's touch.
 */
#include "tests/screens/items/support/PopupFixture.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Grid.h"
#include "screens/items/ItemListView.h"

namespace itemlisttest {

ui::Control* PopupFixture::HostFrame() const { return &Screen(); }

void PopupFixture::TapOverlay(const TSubController& popup) {
    const ui::RectF frame = popup.View()->AbsoluteRect();
    TapAt(QPointF(frame.left / 2, (frame.top + frame.bottom) / 2));
}

void PopupFixture::TapCell(ui::Grid* grid, int col, int row) {
    // Scroll first: the cell's rectangle is read afterwards, and a row outside the visible part
    // could not be hit.
    grid->ScrollToRow(row);
    const ui::RectF cell = grid->CellRect(col, row);
    const ui::PointF at = grid->LocalToAbsolute(ui::PointF((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    TapAt(QPointF(at.x, at.y));
}

QStringList PopupFixture::DialogTexts() const { return dialogs.Texts(); }

}  // namespace itemlisttest
