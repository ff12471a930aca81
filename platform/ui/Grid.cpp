/*
 * Shows a scrolling table whose columns decide how a value is drawn, turned into text and parsed
 * back. Grid itself holds no cell values: GetValue and SetValue pass them through events, and
 * StringGrid adds a text store. Taps, keys and painting share one selection, m_col and m_row,
 * where -1 means none. One text editor, created on first use, is moved from cell to cell;
 * m_editCol and m_editRow are plain indexes, so it is closed before its row or a column is
 * removed.
 */
#include "platform/ui/Grid.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Image.h"
#include "platform/ui/internal/ControlLook.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// Space left free at both sides of a text. Cells and headers use the same inset, so a header lines
// up with the values below it.
constexpr float kCellInset = 6;

}  // namespace

// --- columns

int Column::Index() const {
    // A linear search in the grid's column order, hidden columns included. A column outside a grid
    // reports -1.
    if (!m_grid) return -1;
    for (int i = 0; i < m_grid->ColumnCount(); ++i)
        if (m_grid->Columns(i) == this) return i;
    return -1;
}

void Column::SetHeader(const QString& header) {
    m_header = header;
    // Header text has no influence on the content size, so a repaint is enough; width and
    // visibility go through ColumnsChanged, which also updates the scroll range.
    if (m_grid) m_grid->Repaint();
}

void Column::SetWidth(float width) {
    m_width = std::max(0.f, width);
    if (m_grid) m_grid->ColumnsChanged();
}

void Column::SetVisible(bool on) {
    m_visible = on;
    if (m_grid) m_grid->ColumnsChanged();
}

void Column::SetHorzAlign(TextAlign align) {
    m_align = align;
    if (m_grid) m_grid->Repaint();
}

QString Column::ValueText(const rtl::Variant& value) const { return rtl::VarToStr(value); }

// Text is accepted as it is. Columns that can refuse it return false and leave `value` untouched,
// and CloseEditor then keeps the old cell value.
bool Column::ParseText(const QString& text, rtl::Variant& value) const {
    value = rtl::Variant(text);
    return true;
}

void Column::DrawCell(Canvas& canvas, const RectF& bounds, const rtl::Variant& value, float opacity,
                      const ui::TextSettings& settings) const {
    look::DrawTextLine(canvas, bounds.Inflate(-kCellInset, 0), ValueText(value), settings.font, settings.fontColor, m_align,
                       opacity);
}

CheckColumn::CheckColumn(Component* owner) : Column(owner) { SetWidth(40); }

// Strings that do not parse as a boolean, and values that are neither boolean, string nor numeric,
// count as unchecked. Toggle therefore turns an empty cell into a checked one.
bool CheckColumn::IsChecked(const rtl::Variant& value) {
    if (const bool* b = value.IfBoolean()) return *b;
    if (value.IsString()) return rtl::StrToBoolDef(value.AsString(), false);
    if (value.IsNumeric()) return value.AsDouble() != 0;
    return false;
}

void CheckColumn::DrawCell(Canvas& canvas, const RectF& bounds, const rtl::Variant& value, float opacity,
                           const ui::TextSettings&) const {
    // The box leaves 3 units above and below in low rows and stops growing at 20: a row of 22
    // gives 16, a row of 30 gives 20.
    look::DrawCheckBox(canvas, look::CenteredSquare(bounds, std::min(20.f, bounds.Height() - 6)), IsChecked(value), opacity);
}

GlyphColumn::GlyphColumn(Component* owner) : Column(owner) { SetWidth(40); }

void GlyphColumn::DrawCell(Canvas& canvas, const RectF& bounds, const rtl::Variant& value, float opacity,
                           const ui::TextSettings&) const {
    const ImageList* images = Grid() ? Grid()->Images() : nullptr;
    // The value is an index into the grid's image list, as a number or as numeric text. Anything
    // else leaves the cell without a picture.
    if (!images || value.IsEmptyOrNull() || !(value.IsNumeric() || value.IsString())) return;
    int index = -1;
    if (value.IsNumeric()) index = value.AsInteger();
    else if (!rtl::TryStrToInt(value.AsString(), index)) return;
    const Bitmap* bitmap = images->Bitmap(index);
    if (!bitmap || bitmap->IsEmpty()) return;
    // Pixels are divided by the bitmap's scale to get drawing units; a scale that is not positive
    // counts as 1.
    const float scale = bitmap->BitmapScale() > 0 ? bitmap->BitmapScale() : 1;
    float w = float(bitmap->Width()) / scale, h = float(bitmap->Height()) / scale;
    const float room = std::max(0.f, bounds.Height() - 4);
    // Shrinks to the row height and keeps the proportions; smaller pictures are not enlarged. A 48
    // by 48 bitmap at scale 2 measures 24 by 24, and a row of 20 leaves room for 16 by 16. The
    // width has to be scaled first, while `h` still holds the old height.
    if (h > room) {
        w *= room / h;
        h = room;
    }
    const PointF c = bounds.Center();
    canvas.DrawBitmap(*bitmap, {0, 0, float(bitmap->Width()), float(bitmap->Height())},
                      {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2}, opacity);
}

FloatColumn::FloatColumn(Component* owner) : Column(owner) { SetHorzAlign(TextAlign::Trailing); }

QString FloatColumn::ValueText(const rtl::Variant& value) const {
    if (value.IsString()) {
        double v;
        if (!rtl::TryStrToFloat(value.AsString(), v)) return value.AsString();
        return rtl::FormatFloat(QStringLiteral("0.") + QString(m_digits, QLatin1Char('0')), v);
    }
    if (!value.IsNumeric()) return rtl::VarToStr(value);
    // Without digits the pattern has no decimal point; with m_digits = 2 it becomes "0.00".
    if (m_digits <= 0) return rtl::FormatFloat(QStringLiteral("0"), value.AsDouble());
    return rtl::FormatFloat(QStringLiteral("0.") + QString(m_digits, QLatin1Char('0')), value.AsDouble());
}

bool FloatColumn::ParseText(const QString& text, rtl::Variant& value) const {
    double v;
    // Surrounding blanks are tolerated. The parsed number goes into a local first, so a failed
    // parse does not change `value`.
    if (!rtl::TryStrToFloat(text.trimmed(), v)) return false;
    value = rtl::Variant(v);
    return true;
}

IntegerColumn::IntegerColumn(Component* owner) : Column(owner) { SetHorzAlign(TextAlign::Trailing); }

QString IntegerColumn::ValueText(const rtl::Variant& value) const {
    // Numeric values are read as 64-bit integers for display, while ParseText accepts what
    // TryStrToInt can place in an int.
    if (value.IsNumeric()) return rtl::IntToStr(value.AsInt64());
    return rtl::VarToStr(value);
}

bool IntegerColumn::ParseText(const QString& text, rtl::Variant& value) const {
    int v;
    if (!rtl::TryStrToInt(text.trimmed(), v)) return false;
    value = rtl::Variant(v);
    return true;
}

// --- Grid

Grid::Grid(Component* owner) : CustomScrollBox(owner) {
    SetCanFocus(true);
    m_settings.font.size = 14;
    SetSize(300, 200);
}

Grid::~Grid() {
    // The columns go with the grid as its components; they must not call it meanwhile.
    for (Column* c : m_columns) c->m_grid = nullptr;
}

void Grid::AddColumn(Column* column) {
    if (!column || column->m_grid == this) return;
    // A column belongs to one grid at a time. It leaves the old grid's list before joining this
    // one, and the old grid recomputes its content size without it.
    if (column->m_grid) {
        auto& others = column->m_grid->m_columns;
        others.erase(std::remove(others.begin(), others.end(), column), others.end());
        column->m_grid->ColumnsChanged();
    }
    // Ownership moves along with the column, so it is this grid that takes the column with it when
    // destroyed.
    column->SetOwner(this);
    column->m_grid = this;
    m_columns.push_back(column);
    ColumnsChanged();
}

// Deletes the column as well, so the caller's pointer is dead afterwards. A column that is not in
// this grid is left alone.
void Grid::RemoveColumn(Column* column) {
    auto it = std::find(m_columns.begin(), m_columns.end(), column);
    if (it == m_columns.end()) return;
    // Has to come before the erase: m_editCol is an index and could name a different column
    // afterwards. The text being edited is dropped.
    CloseEditor(false);
    m_columns.erase(it);
    column->m_grid = nullptr;
    delete column;
    // Keeps the index in range: with the last of three columns selected, m_col goes from 2 to 1,
    // and removing the final column leaves -1. OnSelChanged is not raised here.
    if (m_col >= ColumnCount()) m_col = ColumnCount() - 1;
    ColumnsChanged();
}

void Grid::ClearColumns() {
    CloseEditor(false);
    while (!m_columns.empty()) RemoveColumn(m_columns.back());
}

Column* Grid::Columns(int index) const { return index >= 0 && index < ColumnCount() ? m_columns[size_t(index)] : nullptr; }

// Called after a change to the set, width or visibility of columns, since each of them alters the
// total width that DoCalcContentBounds reports.
void Grid::ColumnsChanged() {
    UpdateContentSize();
    Repaint();
}

void Grid::SetRowCount(int count) {
    count = std::max(0, count);
    if (count == m_rowCount) return;
    // The editor closes without saving when its row is about to vanish, while the old row count
    // still holds.
    if (m_editRow >= count) CloseEditor(false);
    m_rowCount = count;
    // Going from 10 rows to 4 moves a selection on row 7 to row 3, and 0 rows leave -1.
    // OnSelChanged is not raised.
    if (m_row >= count) m_row = count - 1;
    UpdateContentSize();
    Repaint();
}

void Grid::SetRowHeight(float height) {
    // CellAt and PaintContent divide by the row height, so it is kept at 1 or more.
    m_rowHeight = std::max(1.f, height);
    UpdateContentSize();
    Repaint();
}

void Grid::SetShowHeader(bool on) {
    m_showHeader = on;
    UpdateContentSize();
    Repaint();
}

void Grid::SetAlternatingRowBackground(bool on) {
    m_alternating = on;
    Repaint();
}

void Grid::SetRowSelect(bool on) {
    m_rowSelect = on;
    Repaint();
}

void Grid::SetImages(ui::ImageList* images) {
    m_images = images;
    Repaint();
}

void Grid::SetTextSettings(const ui::TextSettings& settings) {
    m_settings = settings;
    Repaint();
}

void Grid::SetFontSize(float size) {
    m_settings.font.size = size;
    Repaint();
}

void Grid::SelectCell(int col, int row) {
    // Indexes out of range mean "none" and become -1, so callers may pass the result of a step
    // past the edge.
    col = col < 0 || col >= ColumnCount() ? -1 : col;
    row = row < 0 || row >= m_rowCount ? -1 : row;
    // Selecting the same cell again neither scrolls nor raises OnSelChanged.
    if (col == m_col && row == m_row) return;
    m_col = col;
    m_row = row;
    if (row >= 0) ScrollToRow(row);
    Repaint();
    // Raised last, so a handler already sees the new selection and scroll position.
    if (OnSelChanged) OnSelChanged(this);
}

// Selecting a row when no column is selected picks column 0, so SetSelected(3) on a fresh
// selection gives cell 0, 3. Clearing the row with -1 keeps the column.
void Grid::SetSelected(int row) { SelectCell(m_col < 0 && row >= 0 ? 0 : m_col, row); }
void Grid::SetCol(int col) { SelectCell(col, m_row); }

rtl::Variant Grid::GetValue(int col, int row) const {
    rtl::Variant value;
    // Without a handler the value stays a default Variant. The cast is needed because the event
    // takes a non-const sender.
    if (OnGetValue) OnGetValue(const_cast<Grid*>(this), col, row, value);
    return value;
}

void Grid::SetValue(int col, int row, const rtl::Variant& value) {
    if (OnSetValue) OnSetValue(this, col, row, value);
    Repaint();
}

// Sums the visible widths before `index`. With widths 40, 100 (hidden) and 60, index 2 gives 40,
// and index 3, the column count, gives the total of 100.
float Grid::ColumnLeft(int index) const {
    float x = 0;
    for (int i = 0; i < index && i < ColumnCount(); ++i)
        if (m_columns[size_t(i)]->Visible()) x += m_columns[size_t(i)]->Width();
    return x;
}

RectF Grid::DoCalcContentBounds() {
    return {0, 0, ColumnLeft(ColumnCount()), HeaderHeight() + float(m_rowCount) * m_rowHeight};
}

RectF Grid::CellRect(int col, int row) {
    const Column* c = Columns(col);
    // An unknown or hidden column or a row out of range gives an empty rectangle.
    if (!c || !c->Visible() || row < 0 || row >= m_rowCount) return {};
    const PointF v = ViewportPosition();
    // The result is relative to the grid's visible area; EditCell adds the scroll position back to
    // get content coordinates.
    return RectF::FromSize(ColumnLeft(col) - v.x, HeaderHeight() + float(row) * m_rowHeight - v.y, c->Width(), m_rowHeight);
}

// Finds the cell under a point of the control. `col` and `row` are meaningful only when it returns
// true, since `row` may be written before the search fails.
bool Grid::CellAt(PointF local, int& col, int& row) {
    // Tested before scrolling is added, because scrolled rows pass beneath the fixed header and
    // must not be hit through it.
    if (local.y < HeaderHeight()) return false;
    const PointF v = ViewportPosition();
    const float y = local.y + v.y - HeaderHeight();
    const float x = local.x + v.x;
    if (y < 0) return false;
    // With a header of 30, rows of 20 and a scroll of 50, local y 45 becomes 65 and falls in row
    // 3.
    row = int(std::floor(y / m_rowHeight));
    if (row >= m_rowCount) return false;
    float left = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        const Column* c = m_columns[size_t(i)];
        if (!c->Visible()) continue;
        if (x >= left && x < left + c->Width()) {
            col = i;
            return true;
        }
        left += c->Width();
    }
    return false;
}

void Grid::ScrollToRow(int row) {
    if (row < 0 || row >= m_rowCount) return;
    // Refreshes the scroll range first, so that the new position is judged against the present
    // rows.
    UpdateContentSize();
    const PointF v = ViewportPosition();
    const float top = float(row) * m_rowHeight, bottom = top + m_rowHeight;
    const float room = Height() - HeaderHeight();
    // Scrolls by the least amount that shows the row. With a height of 200, a header of 30 and
    // rows of 20, row 10 ends at 220, the room is 170, and the view moves from 0 to 50.
    if (top < v.y) SetViewportPosition({v.x, top});
    else if (bottom > v.y + room) SetViewportPosition({v.x, bottom - room});
}

void Grid::Toggle(int col, int row) { SetValue(col, row, rtl::Variant(!CheckColumn::IsChecked(GetValue(col, row)))); }

void Grid::Tapped(PointF local) {
    int col = -1, row = -1;
    if (!CellAt(local, col, row)) return;
    // Saves a pending edit while its cell is still the current one, before the selection moves and
    // handlers run.
    CloseEditor(true);
    // Read before SelectCell overwrites the selection: a first tap selects, and a tap on the
    // selected cell opens the editor.
    const bool wasSelected = col == m_col && row == m_row;
    SelectCell(col, row);
    Column* column = Columns(col);
    if (m_editing && !column->ReadOnly() && column->TogglesOnTap()) Toggle(col, row);
    if (OnCellClick) OnCellClick(this, column, row);
    // The click handler may have changed the columns, so the index is used again only if it still
    // leads to the same column.
    if (wasSelected && Columns(col) == column) EditCell(col, row);
}

bool Grid::EditCell(int col, int row) {
    Column* column = Columns(col);
    // Checked before the open editor is touched, so a refused request leaves a running edit in
    // place.
    if (!m_editing || !column || column->ReadOnly() || !column->EditsText() || row < 0 || row >= m_rowCount) return false;
    // Saves the previous cell now, because m_editCol, m_editRow and m_editText are about to be
    // overwritten.
    CloseEditor(true);
    if (!m_editor) {
        m_editor = new Edit(this);
        m_editor->SetVisible(false);
        m_editor->SetParent(Content());
        m_editor->OnKeyDown = [this](rtl::TObject*, int& key, QChar& ch, ShiftState) {
            if (key != vk::Return && key != vk::Escape) return;
            const bool keep = key == vk::Return;
            key = 0;
            ch = QChar();
            // Leaving the editor keeps its text (its exit handler); Escape drops it first.
            if (!keep) CloseEditor(false);
            // Moving the focus to the grid can run the exit handler, which saves and closes. The
            // CloseEditor call after it does nothing if the editor is already closed.
            SetFocus();
            CloseEditor(keep);
        };
        m_editor->OnExit = [this](rtl::TObject*) { CloseEditor(true); };
    }
    m_editCol = col;
    m_editRow = row;
    // Kept to tell later whether the user changed the text.
    m_editText = column->ValueText(GetValue(col, row));
    ScrollToRow(row);
    const PointF v = ViewportPosition();
    // The editor is a child of the scrolled content, so the scroll position that CellRect
    // subtracted is added back. The position is read after ScrollToRow, which may have changed it.
    const RectF cell = CellRect(col, row).Offset(v.x, v.y);
    m_editor->SetTextSettings(m_settings);
    m_editor->SetTextAlign(column->HorzAlign());
    m_editor->SetText(m_editText);
    m_editor->SetBounds(cell.left, cell.top, cell.Width(), cell.Height());
    m_editor->SetVisible(true);
    m_editor->SetFocus();
    m_editor->SelectAll();
    return true;
}

bool Grid::IsEditorOpen() const { return m_editor && m_editor->Visible(); }

void Grid::CloseEditor(bool keep) {
    // The flag stops a nested call, for instance from the exit handler while the editor is being
    // hidden.
    if (!IsEditorOpen() || m_closingEditor) return;
    m_closingEditor = true;
    // Cell and text are copied first, since the edit indexes are reset before the value is stored;
    // from then on painting draws the cell's text again.
    const int col = m_editCol, row = m_editRow;
    const QString text = m_editor->GetText();
    m_editor->SetVisible(false);
    m_editCol = m_editRow = -1;
    rtl::Variant value;
    // Unchanged text is not written back, so opening and leaving a cell does not replace a number
    // by its shortened display form. Text the column cannot parse is dropped.
    if (keep && text != m_editText && Columns(col) && Columns(col)->ParseText(text, value)) SetValue(col, row, value);
    m_closingEditor = false;
    Repaint();
}

void Grid::DoExit() {
    CustomScrollBox::DoExit();
    Repaint();
}

void Grid::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    CustomScrollBox::KeyDown(key, keyChar, shift);
    // The base class has already used up the key.
    if (key == 0 && keyChar.isNull()) return;
    // Lets Up and Down work without a selected column by starting in column 0. The steps below are
    // clamped to the first and last cell.
    const int col = std::max(0, m_col);
    bool handled = true;
    switch (key) {
    case vk::Up: SelectCell(col, std::max(0, m_row - 1)); break;
    case vk::Down: SelectCell(col, std::min(m_rowCount - 1, m_row + 1)); break;
    case vk::Left: SelectCell(std::max(0, m_col - 1), std::max(0, m_row)); break;
    case vk::Right: SelectCell(std::min(ColumnCount() - 1, m_col + 1), std::max(0, m_row)); break;
    case vk::Return: EditCell(m_col, m_row); break;
    case vk::Space:
        if (Column* c = Columns(m_col); c && m_editing && !c->ReadOnly() && c->TogglesOnTap() && m_row >= 0) Toggle(m_col, m_row);
        break;
    // A space may also arrive as a character without a matching key code, and toggles in the same
    // way.
    default: handled = keyChar == QLatin1Char(' ');
        if (handled)
            if (Column* c = Columns(m_col); c && m_editing && !c->ReadOnly() && c->TogglesOnTap() && m_row >= 0) Toggle(m_col, m_row);
    }
    // Clearing both marks the key as used up, even where the action had no effect, such as Return
    // on a read-only cell.
    if (handled) {
        key = 0;
        keyChar = QChar();
    }
}

// --- painting

void Grid::Paint(Canvas& canvas) {
    CustomScrollBox::Paint(canvas);
    // Plain white background for a grid that has no style resource to paint one.
    if (!ResourceLink()) {
        const float opacity = AbsoluteOpacity();
        canvas.FillRect(LocalRect(), 0, 0, 0, opacity, Brush::Solid(Colors::White));
    }
}

void Grid::PaintContent(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    const PointF v = ViewportPosition();
    const float header = HeaderHeight();
    const float width = ColumnLeft(ColumnCount());
    if (m_rowCount == 0 || m_rowHeight <= 0) return;
    // The rows seen under the header.
    const int first = std::max(0, int(std::floor(v.y / m_rowHeight)));
    // With a scroll of 50, a height of 200, a header of 30 and rows of 20, the rows 2 to 10 are
    // drawn: floor(50 / 20) and ceil(220 / 20) - 1.
    const int last = std::min(m_rowCount - 1, int(std::ceil((v.y + Height() - header) / m_rowHeight)) - 1);
    // The editor takes the focus while a cell is edited, and the grid still counts as focused for
    // the draw state.
    const bool focused = IsFocused() || (m_editor && m_editor->IsFocused());
    for (int row = first; row <= last; ++row) {
        const float top = header + float(row) * m_rowHeight;
        const RectF rowRect{0, top, width, top + m_rowHeight};
        // The whole row is highlighted in row-select mode, or when a row is selected without a
        // column.
        const bool rowSelected = row == m_row && (m_rowSelect || m_col < 0);
        TAlphaColor fill = m_alternating && row % 2 == 1 ? look::AlternateRow : Colors::White;
        if (rowSelected) fill = look::RowSelection;
        canvas.FillRect(rowRect, 0, 0, 0, opacity, Brush::Solid(fill));
        float left = 0;
        for (int col = 0; col < ColumnCount(); ++col) {
            Column* column = m_columns[size_t(col)];
            if (!column->Visible()) continue;
            const RectF cell{left, top, left + column->Width(), top + m_rowHeight};
            left += column->Width();
            // Columns scrolled out of sight are skipped before GetValue, so no values are
            // requested for them.
            if (cell.right < v.x || cell.left > v.x + Width()) continue;
            const rtl::Variant value = GetValue(col, row);
            GridDrawStates state = 0;
            const bool cellSelected = row == m_row && col == m_col;
            if (cellSelected || rowSelected) state |= gdSelected;
            if (rowSelected) state |= gdRowSelected;
            if (focused) state |= gdFocused;
            if (cellSelected && !m_rowSelect) canvas.FillRect(cell, 0, 0, 0, opacity, Brush::Solid(look::RowSelection));
            // Layers go from back to front: row fill, cell selection, the handler's fill, the
            // custom background, then the value. A later step covers an earlier one.
            if (OnGetCellAppearance) {
                CellAppearance appearance;
                OnGetCellAppearance(this, col, row, appearance);
                if (appearance.filled && appearance.opacity > 0)
                    canvas.FillRect(cell, 0, 0, 0, opacity * std::min(1.f, appearance.opacity), Brush::Solid(appearance.fill));
            }
            if (OnDrawColumnBackground) OnDrawColumnBackground(this, canvas, column, cell, row, value, state);
            // The cell being edited keeps its background but not its text, which the editor shows
            // instead.
            if (!(row == m_editRow && col == m_editCol)) column->DrawCell(canvas, cell, value, opacity, m_settings);
            // Half a unit inside the edge, so a line of thickness 1 lies fully within the cell.
            canvas.DrawLine({cell.right - 0.5f, cell.top}, {cell.right - 0.5f, cell.bottom}, opacity, Stroke::Solid(look::GridLine));
        }
        canvas.DrawLine({0, rowRect.bottom - 0.5f}, {width, rowRect.bottom - 0.5f}, opacity, Stroke::Solid(look::GridLine));
    }
}

void Grid::DrawOverlay(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    if (m_showHeader) {
        // The header follows horizontal scrolling only, which keeps it at the top while the rows
        // move beneath it.
        const float x0 = -ViewportPosition().x;
        canvas.FillRect({0, 0, Width(), m_headerHeight}, 0, 0, 0, opacity, Brush::Solid(look::HeaderFill));
        float left = x0;
        const Font font{m_settings.font.family, m_settings.font.size, FontBold};
        for (Column* column : m_columns) {
            if (!column->Visible()) continue;
            const RectF cell{left, 0, left + column->Width(), m_headerHeight};
            left += column->Width();
            look::DrawTextLine(canvas, cell.Inflate(-kCellInset, 0), column->Header(), font, 0xFF3A3A3C, column->HorzAlign(), opacity);
            canvas.DrawLine({cell.right - 0.5f, 2}, {cell.right - 0.5f, m_headerHeight - 2}, opacity, Stroke::Solid(0xFFC8C8CC));
        }
        canvas.DrawLine({0, m_headerHeight - 0.5f}, {Width(), m_headerHeight - 0.5f}, opacity, Stroke::Solid(0xFFC8C8CC));
    }
    CustomScrollBox::DrawOverlay(canvas);
    // Frame and focus ring come last, so that header and scroll box overlay do not cover them.
    canvas.DrawRect(LocalRect().Inflate(-0.5f, -0.5f), 0, 0, AllCorners, opacity, Stroke::Solid(look::FieldBorder));
    if (IsFocused()) look::DrawFocusRing(canvas, LocalRect(), 0, opacity);
}

// --- StringGrid

QString StringGrid::Cells(int col, int row) const {
    // Rows are stored with differing lengths, so a cell that was never written reads as empty
    // text.
    if (row < 0 || row >= int(m_cells.size()) || col < 0 || col >= int(m_cells[size_t(row)].size())) return {};
    return m_cells[size_t(row)][size_t(col)];
}

void StringGrid::SetCells(int col, int row, const QString& text) {
    if (row < 0 || col < 0) return;
    // Storage grows on demand, up to the written cell, and is independent of RowCount: filling
    // cells does not add rows to the grid.
    if (row >= int(m_cells.size())) m_cells.resize(size_t(row) + 1);
    auto& cells = m_cells[size_t(row)];
    if (col >= int(cells.size())) cells.resize(size_t(col) + 1);
    cells[size_t(col)] = text;
    Repaint();
}

void StringGrid::SetRowCount(int count) {
    Grid::SetRowCount(count);
    // Runs after the base class has clamped the count. Cutting the surplus means that shrinking
    // and growing again brings back blank rows, not the old text.
    if (int(m_cells.size()) > RowCount()) m_cells.resize(size_t(RowCount()));
}

rtl::Variant StringGrid::GetValue(int col, int row) const { return rtl::Variant(Cells(col, row)); }

void StringGrid::SetValue(int col, int row, const rtl::Variant& value) {
    // Booleans are stored in the text form of BoolToStr; CheckColumn::IsChecked reads such strings
    // back with StrToBoolDef.
    if (const bool* b = value.IfBoolean()) SetCells(col, row, rtl::BoolToStr(*b, true));
    else SetCells(col, row, rtl::VarToStr(value));
    // Called after the text is stored, so an OnSetValue handler already finds the new content in
    // Cells.
    Grid::SetValue(col, row, value);
}

}  // namespace ui
