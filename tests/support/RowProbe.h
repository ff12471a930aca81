#pragma once
// What a screen test reads from a list view row and how it taps a row's buttons.
//
// ProbeRow reads back what a screen put into a shown row: its Text and Tag, the texts
// stored under "det1", "det2", "TextBottom" and "itemcount", the tag chips, the
// background colours, each action button's instance data by object name, and the
// check box's glyph. A probe holds copies, so it stays valid when the rows are rebuilt.
//
// clickRowButton taps a row object the way a user does: it scrolls the row into
// view, paints so the row's objects exist and are placed, and presses and releases
// in the middle of the object through the window host, so the tap takes the list
// view's own path (hit test, row, simple control, OnButtonClick).

#include "controls/listview/ListViewItems.h"
#include "platform/ui/Graphics.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace listview {
class TKOCustomListView;
}
namespace ui {
class WindowHost;
}

namespace screentest {

// A row's action button as its instance data describes it.
struct ButtonProbe {
    bool Visible = false;
    QString Text;
    QString BackgroundGlyph;
    QString ForegroundGlyph;
    ui::TAlphaColor BackgroundGlyphColor = 0;
    ui::TAlphaColor ForegroundGlyphColor = 0;
    float OverrideForegroundGlyphSize = 0;
    bool IsOverrideTextColor = false;
    ui::TAlphaColor TextColor = 0;
    // Whether the button's row object takes taps (a button not drawn still does).
    bool Enabled = true;
};

// One tag chip (a text chip; an image chip has an empty text).
struct TagProbe {
    QString Text;
    ui::TAlphaColor TextColor = 0;
    ui::TAlphaColor BackgroundColor = 0;
    ui::TextAlign Align = ui::TextAlign::Center;
    bool IsImage = false;
};

struct BackgroundProbe {
    ui::TAlphaColor Color = 0;
    ui::TAlphaColor SelectedColor = 0;
    ui::TAlphaColor BorderColor = 0;
    ui::TAlphaColor BorderSelectedColor = 0;
    ui::Sides BorderSides = 0;
};

struct RowProbe {
    QString Text;
    QString Detail;  // the row's own detail text
    int64_t Tag = 0;
    // The string values under "det1", "det2", "TextBottom" and "itemcount" (empty
    // when the row holds none).
    QString Det1;
    QString Det2;
    QString TextBottom;
    QString ItemCount;
    // The chips under "TagObject", in their order.
    std::vector<TagProbe> Tags;
    // The instance data under "Background", when there is one.
    std::optional<BackgroundProbe> Background;
    // The instance data of the action buttons, by object name ("ButtonLeft",
    // "ButtonMiddleLeft", "ButtonMiddleRight", "ButtonRight", "Checkbox",
    // "ButtonMultiplicity"); a name whose data the row does not hold is absent.
    std::map<QString, ButtonProbe> Buttons;
    // The foreground glyph of the "Checkbox" button (empty without one), and the
    // row's check state (its glyph button's when it has one).
    QString CheckGlyph;
    bool Checked = false;

    bool HasButton(const QString& name) const { return Buttons.count(name) > 0; }
    // The button's data; fails the test and gives an empty probe when the row has none.
    ButtonProbe Button(const QString& name) const;
    // The background colour (0 without background data).
    ui::TAlphaColor BackgroundColor() const { return Background ? Background->Color : 0; }
};

// The shown row at `row` (after the filter); fails the test and gives an empty
// probe outside the rows.
RowProbe ProbeRow(listview::TKOCustomListView& list, int row);
// Every shown row.
std::vector<RowProbe> ProbeRows(listview::TKOCustomListView& list);

// Taps the object `objectName` of the shown row `row` through `host` (see above).
// The list must be on the host's form. Fails, with the reason, when the row or the
// object is missing, or when something else than the list takes a tap at the
// object's middle.
::testing::AssertionResult clickRowButton(ui::WindowHost& host, listview::TKOCustomListView* list, int row,
                                          const QString& objectName);

// The caption drawn under the button `objectName` of the shown row `row`, read from
// `picture`, the form drawn at `scale` pixels per point after the row was painted
// (ui::RenderForm at 3 draws the strokes of small text wide enough for their full
// colour): the colour most of its box shows (the row's background) and the caption's
// ink, the pixel that differs most from it.
struct CaptionInk {
    ui::TAlphaColor background = 0;
    ui::TAlphaColor ink = 0;
    double Contrast() const { return ui::ContrastRatio(ink, background); }
};
// Fails (with the reason) when the row or object is missing or its caption box lies
// outside the picture.
::testing::AssertionResult ReadCaptionInk(const QImage& picture, float scale, listview::TKOCustomListView& list,
                                          int row, const QString& objectName, CaptionInk& read);

void PrintTo(const ButtonProbe& button, std::ostream* os);
void PrintTo(const TagProbe& tag, std::ostream* os);

}  // namespace screentest
