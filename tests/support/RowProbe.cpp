/*
 * Turns list rows into plain values for tests to compare, taps a row's button through real mouse
 * events and reads a button caption's colours from a picture. Probing works from the data stored
 * in the row, so it needs no painting; only the enabled state comes from the row's objects, when
 * they exist. Tapping and caption reading need those objects: the tap scrolls and paints first,
 * while caption reading relies on a paint done before it. A bad row makes probing record a test
 * failure and go on with default values, whereas the other two return the failure to the caller.
 */
#include "tests/support/RowProbe.h"

#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "controls/listview/MultiDetailObjects.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace screentest {

using namespace listview;

namespace {

// The object stored under `key` when it is of class T, else null.
template <class T>
T* DataObject(const TKOListViewItem& row, const QString& key) {
    const meta::TValue value = row.GetData(key);
    return value.IsObject() ? dynamic_cast<T*>(value.AsObject()) : nullptr;
}

// Empty, null and object values all come back as an empty text, so a probe shows them just like a
// stored empty text.
QString DataText(const TKOListViewItem& row, const QString& key) {
    const meta::TValue value = row.GetData(key);
    return value.IsEmptyOrNull() || value.IsObject() ? QString() : value.AsString();
}

// The names ProbeRow looks for. A button missing from this list never gets into RowProbe::Buttons,
// and RowProbe::Button then fails the test for it.
const QStringList& ButtonNames() {
    static const QStringList names{TKOMultiDetailAppearanceNames::ButtonLeft,
                                   TKOMultiDetailAppearanceNames::ButtonMiddleLeft,
                                   TKOMultiDetailAppearanceNames::ButtonMiddleRight,
                                   TKOMultiDetailAppearanceNames::ButtonRight,
                                   TKOMultiDetailAppearanceNames::Checkbox,
                                   TKOUpdateItemCountAppearanceNames::ButtonMultiplicity};
    return names;
}

// The walk starts at the control itself, so the list counts as within itself. A null control,
// meaning nothing was hit, gives false.
bool IsWithin(const ui::Control* control, const ui::Control* ancestor) {
    for (const ui::Control* c = control; c; c = c->Parent())
        if (c == ancestor) return true;
    return false;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPointF at) {
    // Qt reports the buttons still held after the event: the left one for a press, none once it is
    // released.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    // Delivered synchronously, so the widget has handled the event on return and the event can
    // live on the stack.
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// A missing name is a non-fatal failure: the test goes on with a default ButtonProbe, and the
// message names the row by its text.
ButtonProbe RowProbe::Button(const QString& name) const {
    const auto it = Buttons.find(name);
    if (it != Buttons.end()) return it->second;
    ADD_FAILURE() << "the row \"" << Text.toStdString() << "\" holds no data for the button " << name.toStdString();
    return {};
}

RowProbe ProbeRow(TKOCustomListView& list, int row) {
    RowProbe probe;
    if (row < 0 || row >= list.Items().Count()) {
        ADD_FAILURE() << "no shown row " << row << " (the list shows " << list.Items().Count() << ")";
        return probe;
    }
    TKOListViewItem& item = *list.Items()[row];
    probe.Text = item.Text();
    probe.Detail = item.Detail();
    probe.Tag = item.Tag;
    probe.Det1 = DataText(item, TKOMultiDetailAppearanceNames::Detail1);
    probe.Det2 = DataText(item, TKOMultiDetailAppearanceNames::Detail2);
    probe.TextBottom = DataText(item, TKOMultiDetailAppearanceNames::TextBottom);
    probe.ItemCount = DataText(item, TKOUpdateItemCountAppearanceNames::ItemCount);
    // Null when the row stores no tag list under this name; Tags then stays empty.
    if (auto* tags = DataObject<TKOTagInstanceDataList>(item, TKOMultiDetailAppearanceNames::Tag)) {
        for (const auto& chip : tags->Items) {
            TagProbe tag;
            tag.BackgroundColor = chip->BackgroundColor;
            tag.Align = chip->align;
            if (auto* text = dynamic_cast<const TKOTagInstanceDataTag*>(chip.get())) {
                tag.Text = text->Text;
                tag.TextColor = text->TextColor;
            } else {
                // Anything but a text tag counts as an image; its text and text colour keep their
                // defaults.
                tag.IsImage = true;
            }
            probe.Tags.push_back(tag);
        }
    }
    if (auto* background = DataObject<TKOBackgroundInstanceData>(item, TKOMultiDetailAppearanceNames::Background)) {
        probe.Background = BackgroundProbe{background->Color, background->SelectedColor, background->borderColor,
                                           background->borderSelectedColor, background->borderSides};
    }
    for (const QString& name : ButtonNames()) {
        auto* data = DataObject<TKOActionButtonInstanceData>(item, name);
        // No entry is made, so a button without data differs from one that is stored but has
        // Visible false.
        if (!data) continue;
        // The values go in by position and must keep the order of ButtonProbe's fields.
        ButtonProbe button{data->Visible,
                           data->Text,
                           data->BackgroundGlyph,
                           data->ForegroundGlyph,
                           data->BackgroundGlyphColor,
                           data->ForegroundGlyphColor,
                           data->OverrideForegroundGlyphSize,
                           data->IsOverrideTextColor,
                           data->TextColor,
                           true};
        // The row object, when the row has made its objects, says whether it takes taps.
        if (item.HasObjects())
            if (auto* object = dynamic_cast<TKOListItemSimpleControl*>(item.Objects().FindObject(name)))
                button.Enabled = object->Enabled();
        probe.Buttons.emplace(name, button);
    }
    // The check comes first because indexing Buttons with an absent name would add an empty entry.
    if (probe.HasButton(TKOMultiDetailAppearanceNames::Checkbox))
        probe.CheckGlyph = probe.Buttons[TKOMultiDetailAppearanceNames::Checkbox].ForegroundGlyph;
    probe.Checked = item.Checked();
    return probe;
}

std::vector<RowProbe> ProbeRows(TKOCustomListView& list) {
    std::vector<RowProbe> rows;
    for (int i = 0; i < list.Items().Count(); ++i) rows.push_back(ProbeRow(list, i));
    return rows;
}

::testing::AssertionResult clickRowButton(ui::WindowHost& host, TKOCustomListView* list, int row,
                                          const QString& objectName) {
    if (!list) return ::testing::AssertionFailure() << "no list view";
    if (row < 0 || row >= list->Items().Count())
        return ::testing::AssertionFailure() << "no shown row " << row << " (the list shows " << list->Items().Count()
                                             << ")";
    if (!list->ParentedVisible() || !list->AbsoluteEnabled())
        return ::testing::AssertionFailure() << "the list view is hidden or disabled";
    // Into view, then painted: painting makes the row's objects and places them.
    list->ScrollTo(row);
    host.Grab();
    TKOListViewItem* item = list->Items()[row];
    TKOListItemObject* object = item->HasObjects() ? item->Objects().FindObject(objectName) : nullptr;
    if (!object)
        return ::testing::AssertionFailure() << "row " << row << " (\"" << item->Text().toStdString()
                                             << "\") has no object " << objectName.toStdString();
    // Read only after the paint, which places the object. The rectangle is in the list's
    // coordinates, not the row's, so the list itself converts the middle below: 200 to 240 across
    // and 60 to 100 down gives (220, 80).
    const ui::RectF r = object->LocalRect;
    if (r.right <= r.left || r.bottom <= r.top)
        return ::testing::AssertionFailure() << "the object " << objectName.toStdString() << " of row " << row
                                             << " has no area";
    const ui::PointF middle = list->LocalToAbsolute(ui::PointF((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    // The control the window gives the press to must be the list (or a control of its
    // rows): otherwise something covers the button.
    ui::Control* target = host.GetForm().ObjectAtPoint(middle);
    if (!IsWithin(target, list))
        return ::testing::AssertionFailure() << "a tap at the middle of " << objectName.toStdString() << " of row "
                                             << row << " would reach " << (target ? target->Name().toStdString() : "nothing")
                                             << ", not the list";
    const QPointF at(middle.x, middle.y);
    SendMouse(host.Widget(), QEvent::MouseButtonPress, at);
    SendMouse(host.Widget(), QEvent::MouseButtonRelease, at);
    // Success means only that press and release were sent; what the tap caused is for the caller
    // to check.
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ReadCaptionInk(const QImage& picture, float scale, TKOCustomListView& list, int row,
                                          const QString& objectName, CaptionInk& read) {
    if (row < 0 || row >= list.Items().Count()) return ::testing::AssertionFailure() << "no shown row " << row;
    TKOListViewItem* item = list.Items()[row];
    // Nothing is scrolled or painted here, so the row must still lie where it was when the picture
    // was taken.
    auto* button = item->HasObjects() ? dynamic_cast<TKOListItemActionButton*>(item->Objects().FindObject(objectName))
                                      : nullptr;
    if (!button || !button->AppearanceData())
        return ::testing::AssertionFailure() << "row " << row << " has no action button " << objectName.toStdString();
    // The caption's box: under the button, as high as the look says.
    const ui::RectF r = button->LocalRect;
    const ui::PointF topLeft = list.LocalToAbsolute(ui::PointF(r.left, r.bottom));
    const ui::PointF bottomRight =
        list.LocalToAbsolute(ui::PointF(r.right, r.bottom + button->AppearanceData()->CTextHeightBottom));
    // Form coordinates times the scale give picture pixels, rounded outwards to whole ones. At
    // scale 1.5, a box from (10, 20) to (31, 29) becomes 15 to 46.5 by 30 to 43.5, so columns 15
    // to 46 and rows 30 to 43 are read.
    const QRect box =
        QRectF(QPointF(topLeft.x, topLeft.y) * scale, QPointF(bottomRight.x, bottomRight.y) * scale).toAlignedRect();
    // The box is empty when the button has no width or its look gives the caption no height. A
    // partly visible caption is refused too, as pixels outside the picture cannot be read.
    if (box.isEmpty() || !picture.rect().contains(box))
        return ::testing::AssertionFailure() << "the caption box of " << objectName.toStdString() << " lies outside the picture";
    // Alpha is forced to opaque below, so pixels differing only in alpha count as one colour.
    std::map<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ++counts[picture.pixel(x, y) | 0xFF000000];
    QRgb background = 0;
    int most = -1;
    for (const auto& [color, n] : counts) {
        // The most frequent colour is the background. On a tie the first one stays, which is the
        // lower value in the map's order: with 40 black and 40 white pixels, black wins.
        if (n <= most) continue;
        most = n;
        background = color;
    }
    // The ink is the colour that contrasts most with the background, which passes over the blended
    // edge pixels of smoothed letters. In a box of one colour nothing beats the start value, so
    // ink equals background.
    QRgb ink = background;
    for (const auto& [color, n] : counts)
        if (ui::ContrastRatio(color, background) > ui::ContrastRatio(ink, background)) ink = color;
    // Written only on success; after a failure the caller's values are unchanged.
    read.background = background;
    read.ink = ink;
    return ::testing::AssertionSuccess();
}

// GoogleTest finds this by argument type, so it must stay in the probe's namespace. The stream
// keeps std::hex until reset, hence std::dec after the colours.
void PrintTo(const ButtonProbe& b, std::ostream* os) {
    *os << "{Visible " << b.Visible << ", \"" << b.Text.toStdString() << "\", glyphs \"" << b.BackgroundGlyph.toStdString()
        << "\"/\"" << b.ForegroundGlyph.toStdString() << "\", colours " << std::hex << b.BackgroundGlyphColor << '/'
        << b.ForegroundGlyphColor << std::dec << "}";
}

void PrintTo(const TagProbe& t, std::ostream* os) {
    *os << "{\"" << t.Text.toStdString() << "\", text " << std::hex << t.TextColor << " on " << t.BackgroundColor << std::dec
        << ", align " << int(t.Align) << "}";
}

}  // namespace screentest
