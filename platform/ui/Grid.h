#pragma once
// Grids: rows of cells under a header of columns, a scroll box in both directions.
// A grid asks for each shown cell's value (OnGetValue; a string grid keeps its cells
// itself) and hands edited values back (OnSetValue). Columns draw their values:
// text, numbers (right-aligned), a check box, or a picture of the grid's image list
// by index. A tap selects the cell (the whole row with RowSelect) and reports it;
// with Editing on, a tap on a check column's cell toggles it, and a tap on the
// selected cell of a text or number column opens an edit over it (Return or leaving
// it keeps the text, Escape drops it). Up, Down, Left and Right move the selection;
// Space toggles a check cell, Return opens the editor.
//
// Events, in their order, for a tap on a cell: OnSelChanged (when the selection
// moves), the toggled value to OnSetValue (check column, Editing on), OnCellClick.
// An edited text reaches OnSetValue when the editor closes with a changed text that
// the column reads as a value. OnGetCellAppearance gives a shown cell a background of
// its own (a colour at an opacity, filled over the row's background and the
// selection); OnDrawColumnBackground then paints under the cell's value, its bounds in
// the coordinates the canvas is in (the grid's content).

#include "platform/rtl/Variant.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TextControl.h"

#include <functional>
#include <vector>

namespace ui {

class Edit;
class Grid;
class ImageList;

enum GridDrawState : unsigned { gdSelected = 1, gdFocused = 2, gdRowSelected = 4 };
using GridDrawStates = unsigned;

// The background of one cell: none unless a colour is given; the opacity (0 to 1)
// multiplies the grid's own.
struct CellAppearance {
    bool filled = false;
    TAlphaColor fill = 0;
    float opacity = 1;
    void Fill(TAlphaColor color, float alpha = 1) {
        filled = true;
        fill = color;
        opacity = alpha;
    }
};

class Column : public Component {
public:
    explicit Column(Component* owner = nullptr) : Component(owner) {}
    QString ClassName() const override { return QStringLiteral("TColumn"); }

    const QString& Header() const { return m_header; }
    void SetHeader(const QString& header);
    float Width() const { return m_width; }
    void SetWidth(float width);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    TextAlign HorzAlign() const { return m_align; }
    void SetHorzAlign(TextAlign align);
    ui::Grid* Grid() const { return m_grid; }
    // Position among the grid's columns (hidden ones counted), -1 outside a grid.
    int Index() const;

    // The value as the cell shows it.
    virtual QString ValueText(const rtl::Variant& value) const;
    virtual void DrawCell(Canvas& canvas, const RectF& bounds, const rtl::Variant& value, float opacity,
                          const ui::TextSettings& settings) const;
    // A tap toggles the value (check columns).
    virtual bool TogglesOnTap() const { return false; }
    // An edit opens over the cell.
    virtual bool EditsText() const { return true; }
    // The editor's text as a value; false when it is none.
    virtual bool ParseText(const QString& text, rtl::Variant& value) const;

private:
    friend class Grid;
    QString m_header;
    float m_width = 100;
    bool m_readOnly = false;
    bool m_visible = true;
    TextAlign m_align = TextAlign::Leading;
    ui::Grid* m_grid = nullptr;
};

class StringColumn : public Column {
public:
    explicit StringColumn(Component* owner = nullptr) : Column(owner) {}
    QString ClassName() const override { return QStringLiteral("TStringColumn"); }
};

// True and false, or the texts "True" and "False" (letter case ignored).
class CheckColumn : public Column {
public:
    explicit CheckColumn(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TCheckColumn"); }
    void DrawCell(Canvas& canvas, const RectF& bounds, const rtl::Variant& value, float opacity,
                  const ui::TextSettings& settings) const override;
    bool TogglesOnTap() const override { return true; }
    bool EditsText() const override { return false; }
    static bool IsChecked(const rtl::Variant& value);
};

// The picture of the grid's image list at the index the value gives (none for an
// empty value or an index outside the list).
class GlyphColumn : public Column {
public:
    explicit GlyphColumn(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TGlyphColumn"); }
    void DrawCell(Canvas& canvas, const RectF& bounds, const rtl::Variant& value, float opacity,
                  const ui::TextSettings& settings) const override;
    bool EditsText() const override { return false; }
};

// Numbers with DecimalDigits decimals, right-aligned; edited text must be a number.
class FloatColumn : public Column {
public:
    explicit FloatColumn(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFloatColumn"); }
    int DecimalDigits() const { return m_digits; }
    void SetDecimalDigits(int digits) { m_digits = digits; }
    QString ValueText(const rtl::Variant& value) const override;
    bool ParseText(const QString& text, rtl::Variant& value) const override;

private:
    int m_digits = 2;
};

class IntegerColumn : public Column {
public:
    explicit IntegerColumn(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TIntegerColumn"); }
    QString ValueText(const rtl::Variant& value) const override;
    bool ParseText(const QString& text, rtl::Variant& value) const override;
};

class Grid : public CustomScrollBox {
public:
    explicit Grid(Component* owner = nullptr);
    ~Grid() override;
    QString ClassName() const override { return QStringLiteral("TGrid"); }

    // The grid takes the column over (and frees it).
    void AddColumn(Column* column);
    // Frees the column.
    void RemoveColumn(Column* column);
    void ClearColumns();
    int ColumnCount() const { return int(m_columns.size()); }
    Column* Columns(int index) const;

    int RowCount() const { return m_rowCount; }
    virtual void SetRowCount(int count);
    float RowHeight() const { return m_rowHeight; }
    void SetRowHeight(float height);
    bool ShowHeader() const { return m_showHeader; }
    void SetShowHeader(bool on);
    float HeaderHeight() const { return m_showHeader ? m_headerHeight : 0; }
    bool AlternatingRowBackground() const { return m_alternating; }
    void SetAlternatingRowBackground(bool on);
    bool Editing() const { return m_editing; }
    void SetEditing(bool on) { m_editing = on; }
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool on);
    ui::ImageList* Images() const { return m_images; }
    void SetImages(ui::ImageList* images);
    const ui::TextSettings& TextSettings() const { return m_settings; }
    void SetTextSettings(const ui::TextSettings& settings);
    void SetFontSize(float size);

    // The selected row and column (-1 for none).
    int Selected() const { return m_row; }
    void SetSelected(int row);
    int Col() const { return m_col; }
    void SetCol(int col);
    void SelectCell(int col, int row);

    // The value of a cell (OnGetValue's answer; empty without a handler).
    virtual rtl::Variant GetValue(int col, int row) const;
    // Hands a value to OnSetValue (a string grid also keeps it).
    virtual void SetValue(int col, int row, const rtl::Variant& value);

    // A cell's rectangle in the grid's local coordinates (with the viewport applied).
    RectF CellRect(int col, int row);
    // The cell under a local point; false outside the rows.
    bool CellAt(PointF local, int& col, int& row);
    // Scrolls the least distance that shows the row.
    void ScrollToRow(int row);

    // Opens the editor over a cell of a text or number column (Editing on, not read-only).
    bool EditCell(int col, int row);
    bool IsEditorOpen() const;
    // The cell editor (null before it first opened).
    ui::Edit* Editor() const { return m_editor; }
    // Keeps the editor's text (OnSetValue when it changed) and closes it.
    void CloseEditor(bool keep);

    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;

    std::function<void(rtl::TObject* sender, int col, int row, rtl::Variant& value)> OnGetValue;
    std::function<void(rtl::TObject* sender, int col, int row, const rtl::Variant& value)> OnSetValue;
    // Asked for each shown cell as it is painted, with an appearance of no fill.
    std::function<void(rtl::TObject* sender, int col, int row, CellAppearance& appearance)> OnGetCellAppearance;
    std::function<void(rtl::TObject* sender, Column* column, int row)> OnCellClick;
    std::function<void(rtl::TObject* sender, Canvas& canvas, Column* column, const RectF& bounds, int row,
                       const rtl::Variant& value, GridDrawStates state)>
        OnDrawColumnBackground;
    TNotifyEvent OnSelChanged;

protected:
    friend class Column;
    RectF DoCalcContentBounds() override;
    void PaintContent(Canvas& canvas) override;
    void DrawOverlay(Canvas& canvas) override;
    void Paint(Canvas& canvas) override;
    void Tapped(PointF local) override;
    void DoExit() override;
    void ColumnsChanged();
    // Left edge of a column in content coordinates.
    float ColumnLeft(int index) const;
    void Toggle(int col, int row);

private:
    std::vector<Column*> m_columns;
    int m_rowCount = 0;
    float m_rowHeight = 30;
    float m_headerHeight = 30;
    bool m_showHeader = true;
    bool m_alternating = false;
    bool m_editing = true;
    bool m_rowSelect = false;
    ui::ImageList* m_images = nullptr;
    ui::TextSettings m_settings;
    int m_row = -1;
    int m_col = -1;
    ui::Edit* m_editor = nullptr;
    int m_editCol = -1;
    int m_editRow = -1;
    QString m_editText;
    bool m_closingEditor = false;
};

// A grid that keeps its cells as texts (a check column's as "True" or "False").
class StringGrid : public Grid {
public:
    explicit StringGrid(Component* owner = nullptr) : Grid(owner) {}
    QString ClassName() const override { return QStringLiteral("TStringGrid"); }

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    void SetRowCount(int count) override;
    rtl::Variant GetValue(int col, int row) const override;
    void SetValue(int col, int row, const rtl::Variant& value) override;

private:
    std::vector<std::vector<QString>> m_cells;  // by row, then column
};

}  // namespace ui
