/*
 * Rows keep their content in their own fields and pass it on to row objects that the list view
 * builds on demand, so a setter writes the field first and then updates an object if there is one.
 * Keyed values stored before the objects exist wait in the row until DeliverPendingData hands them
 * over. The collection owns its rows through m_unfiltered and m_spares, while m_active points at
 * the list being shown, either the full one or m_filtered. Each row caches its position in
 * m_active as m_index, where -1 means unknown or not shown.
 */
#include "controls/listview/ListViewItems.h"

#include "controls/listview/ItemAppearances.h"
#include "controls/listview/ListItemControls.h"
#include "controls/listview/ListView.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace listview {

// These names double as data keys: StoreData and DeliverPendingData compare keys with "T", "D" and
// "B" to decide whether a keyed value or the row's own text is the newer one.
const QString TKOListViewItem::TObjectNames::Text = QStringLiteral("T");
const QString TKOListViewItem::TObjectNames::Detail = QStringLiteral("D");
const QString TKOListViewItem::TObjectNames::Image = QStringLiteral("I");
const QString TKOListViewItem::TObjectNames::Accessory = QStringLiteral("A");
const QString TKOListViewItem::TObjectNames::TextButton = QStringLiteral("B");
const QString TKOListViewItem::TObjectNames::GlyphButton = QStringLiteral("G");
const QString TKOListViewItem::TMemberNames::Text = QStringLiteral("Text");
const QString TKOListViewItem::TMemberNames::Detail = QStringLiteral("Detail");
const QString TKOListViewItem::TMemberNames::Bitmap = QStringLiteral("Bitmap");
const QString TKOListViewItem::TMemberNames::ButtonText = QStringLiteral("ButtonText");

// --- TListViewItemObjects

TKOListItemText* TKOListViewItem::TListViewItemObjects::TextObject() const {
    // The cast yields null both for a missing object and for one of another class under this name,
    // so callers test the result before using it.
    return dynamic_cast<TKOListItemText*>(FindObject(TObjectNames::Text));
}

TKOListItemText* TKOListViewItem::TListViewItemObjects::DetailObject() const {
    return dynamic_cast<TKOListItemText*>(FindObject(TObjectNames::Detail));
}

TKOListItemImage* TKOListViewItem::TListViewItemObjects::ImageObject() const {
    return dynamic_cast<TKOListItemImage*>(FindObject(TObjectNames::Image));
}

TKOListItemTextButton* TKOListViewItem::TListViewItemObjects::TextButton() const {
    return dynamic_cast<TKOListItemTextButton*>(FindObject(TObjectNames::TextButton));
}

TKOListItemGlyphButton* TKOListViewItem::TListViewItemObjects::GlyphButton() const {
    return dynamic_cast<TKOListItemGlyphButton*>(FindObject(TObjectNames::GlyphButton));
}

TKOListItemAccessory* TKOListViewItem::TListViewItemObjects::AccessoryObject() const {
    return dynamic_cast<TKOListItemAccessory*>(FindObject(TObjectNames::Accessory));
}

void TKOListViewItem::TListViewItemObjects::Clear() {
    TKOListItemObjects::Clear();
    // No object of that appearance is left: the next reset creates them anew instead
    // of restyling objects that are gone.
    m_appearance = nullptr;
    // The downcast holds because MakeRowObjects, which only the row's constructor passes on,
    // creates this container for a TKOListViewItem.
    auto* row = static_cast<TKOListViewItem*>(Owner());
    // With the flag gone, the next CreateObjects call goes to the list view again instead of
    // returning early.
    row->m_flags.Exclude(TFlag::HasObjects);
    // Cleared on purpose: the row is without objects until something asks for them.
    row->m_madeObjects = true;
}

// --- TKOListViewItem

namespace {
// Handed to the base constructor so that the base holds the derived container; the static_cast in
// TKOListViewItem::Objects() depends on it.
std::unique_ptr<TKOListItemObjects> MakeRowObjects(TKOListItem* owner) {
    return std::make_unique<TKOListViewItem::TListViewItemObjects>(owner);
}
}  // namespace

TKOListViewItem::TKOListViewItem() : TKOListItem(&MakeRowObjects) {}

// The qualified call runs only the base Clear and skips the override's flag and appearance
// bookkeeping. It has to happen in this destructor: once the base destructor runs, virtual calls
// no longer reach this class's ObjectDestroyed.
TKOListViewItem::~TKOListViewItem() {
    // The objects go first, while the row still tells its list view about them.
    Objects().TKOListItemObjects::Clear();
}

TKOCustomListView* TKOListViewItem::ListView() const { return m_listView; }

// A cached position is returned at once; otherwise one pass renumbers all shown rows. A
// filtered-out row is not in that pass, so it still answers -1 and repeats the pass on each call.
int TKOListViewItem::Index() {
    if (m_index != -1) return m_index;
    if (!m_listView) return -1;
    m_listView->Items().UpdateIndexes();
    return m_index;
}

// The texts and keyed values only reach objects that exist: a row without objects
// makes them from its content when it is first painted, hit or asked for them.
void TKOListViewItem::SetText(const QString& text) {
    m_text = text;
    // Own text set now is newer than a value stored earlier under "T", so that value must not
    // overwrite it when the objects are made. The cast brings the promoted int from ~ back to
    // eight bits.
    m_pending &= uint8_t(~KeyedText);
    if (!HasObjects()) return;
    if (TKOListItemText* o = Objects().TextObject()) o->SetText(text);
}

void TKOListViewItem::SetDetail(const QString& detail) {
    m_detail = detail;
    m_pending &= uint8_t(~KeyedDetail);
    if (!HasObjects()) return;
    if (TKOListItemText* o = Objects().DetailObject()) o->SetText(detail);
}

void TKOListViewItem::SetButtonText(const QString& text) {
    m_buttonText = text;
    // Recorded even for an empty string, so Flags() can tell a button text that was set from one
    // that never was.
    m_flags.Include(TFlag::HasButtonText);
    m_pending &= uint8_t(~KeyedButtonText);
    if (!HasObjects()) return;
    if (TKOListItemTextButton* o = Objects().TextButton()) o->SetText(text);
}

void TKOListViewItem::SetAccessory(TKOAccessoryType accessory) {
    m_accessory = accessory;
    // Unlike the text setters, this asks for the objects right away. The field is written first so
    // that objects built here can already read the new value; without a list view only the field
    // changes.
    CreateObjects();
    if (TKOListItemAccessory* o = Objects().AccessoryObject()) o->SetAccessoryType(accessory);
}

// Once made, the bitmap object is assigned in place and never replaced while the row lives, so the
// reference and the pointer held by an image object stay valid.
ui::Bitmap& TKOListViewItem::Bitmap() {
    if (!m_bitmap) m_bitmap = std::make_unique<ui::Bitmap>();
    return *m_bitmap;
}

void TKOListViewItem::SetBitmap(const ui::Bitmap* bitmap) {
    if (bitmap && !m_bitmap) m_bitmap = std::make_unique<ui::Bitmap>();
    // Null empties an existing bitmap but does not create one, so a row that never had a bitmap
    // passes null to the image object below.
    if (m_bitmap) *m_bitmap = bitmap ? *bitmap : ui::Bitmap();
    CreateObjects();
    if (TKOListItemImage* o = Objects().ImageObject()) {
        // The row's unique_ptr frees this bitmap, so the image object must not own it as well.
        o->SetOwnsBitmap(false);
        o->SetBitmap(m_bitmap.get());
    }
    Repaint();
}

void TKOListViewItem::SetBitmapRef(const ui::Bitmap* bitmap) {
    // Only the pointer is kept, here and in the image object, so the caller has to keep the bitmap
    // alive until another reference is set or the row is gone.
    m_bitmapRef = bitmap;
    CreateObjects();
    if (TKOListItemImage* o = Objects().ImageObject()) {
        o->SetOwnsBitmap(false);
        o->SetBitmap(bitmap);
    }
}

// Even this read may build the row's objects, because only then is it known whether a glyph button
// holds the state.
bool TKOListViewItem::Checked() {
    CreateObjects();
    if (TKOListItemGlyphButton* glyph = Objects().GlyphButton()) return glyph->Checked();
    return m_checked;
}

void TKOListViewItem::SetChecked(bool checked) {
    m_flags.Include(TFlag::HasCheck);
    // Read before m_checked is written, since a row without a glyph button answers from that
    // field. Going from false to true reports a change; setting true again finds old equal to
    // checked and stays silent.
    const bool old = Checked();
    m_checked = checked;
    CreateObjects();
    if (TKOListItemGlyphButton* glyph = Objects().GlyphButton()) glyph->SetChecked(checked);
    // Reported last, so a handler that reads the row sees the new state in both the field and the
    // button.
    if (checked != old && m_listView) m_listView->DoListItemChange(this);
}

void TKOListViewItem::SyncCheckedFromGlyphButton() {
    CreateObjects();
    TKOListItemGlyphButton* glyph = Objects().GlyphButton();
    // The comparison is with the row's own m_checked, not with an earlier button state, so a
    // second call without another change reports nothing.
    if (!glyph || glyph->Checked() == m_checked) return;
    m_checked = glyph->Checked();
    if (m_listView) m_listView->DoListItemChange(this);
}

void TKOListViewItem::SetData(const QString& key, const meta::TValue& value) { StoreData(key, value, nullptr); }

void TKOListViewItem::SetData(const QString& key, std::unique_ptr<rtl::TObject> value) {
    // The raw pointer is fetched before the move, because the order in which the arguments below
    // are evaluated is not fixed and a moved-from value would give null.
    rtl::TObject* raw = value.get();
    StoreData(key, meta::TValue(raw), std::move(value));
}

// Shared by both SetData overloads; `owned` is null for values the row does not own. For a bitmap
// only the copy is kept, so an owned bitmap is freed when this returns.
void TKOListViewItem::StoreData(const QString& key, const meta::TValue& value, std::unique_ptr<rtl::TObject> owned) {
    if (!m_data) m_data = std::make_unique<std::unordered_map<QString, meta::TValue>>();

    if (value.IsObject())
        if (auto* bitmap = dynamic_cast<const ui::Bitmap*>(value.AsObject())) {
            // The row keeps its own copy; the value itself is not kept.
            if (!m_dataBitmaps) m_dataBitmaps = std::make_unique<std::unordered_map<QString, std::unique_ptr<ui::Bitmap>>>();
            // The copy is overwritten in place when the key is used again, so an image object
            // already showing it keeps a valid pointer. The reference survives growth of the map,
            // as unordered_map does not move its elements.
            std::unique_ptr<ui::Bitmap>& copy = (*m_dataBitmaps)[key];
            if (!copy) copy = std::make_unique<ui::Bitmap>();
            *copy = *bitmap;
            CreateObjects();
            if (auto* image = dynamic_cast<TKOListItemImage*>(Objects().FindObject(key))) image->SetBitmap(copy.get());
            return;
        }

    // An object the row owned under this key goes once the new value is delivered.
    std::unique_ptr<rtl::TObject> previous;
    // Storing the already owned object again through the overload without ownership leaves this
    // entry alone, so the kept value still points at a live object.
    auto it = m_ownedData.find(key);
    if (it != m_ownedData.end()) {
        const bool same = value.IsObject() && value.AsObject() == it->second.get();
        if (!same) previous = std::move(it->second);
        if (!same || owned) m_ownedData.erase(it);
    }
    if (owned) m_ownedData[key] = std::move(owned);
    (*m_data)[key] = value;

    // Objects made later are handed the value then.
    if (!HasObjects()) {
        // Example: SetText("a") and then SetData("T", "b") leave the bits 1 | 2 = 3, so "b" is
        // delivered over "a". A later SetText("c") clears bit 2, leaving 1, and "b" is then
        // skipped.
        m_pending |= PendingData;
        if (key == TObjectNames::Text) m_pending |= KeyedText;
        else if (key == TObjectNames::Detail) m_pending |= KeyedDetail;
        else if (key == TObjectNames::TextButton) m_pending |= KeyedButtonText;
        return;
    }
    DeliverData(key, value);
}

// The appearance's hook comes first, and setting `handled` keeps the value from the row object.
// When neither takes it, the value is still available through GetData.
void TKOListViewItem::DeliverData(const QString& key, const meta::TValue& value) {
    bool handled = false;
    if (TKOItemAppearanceObjects* appearance = Objects().Appearance()) appearance->HandleItemData(this, key, value, handled);
    if (!handled)
        if (TKOListItemObject* o = Objects().FindObject(key)) o->SetData(value);
}

void TKOListViewItem::DeliverPendingData() {
    m_madeObjects = true;
    const uint8_t pending = m_pending;
    // Cleared before anything is delivered, so the work is decided by the local copy and a nested
    // call finds nothing left to do.
    m_pending = 0;
    if (!(pending & PendingData) || !m_data) return;
    // A handler may store again: what it stores is delivered at once (the row has its
    // objects now), so the values are taken first.
    std::vector<std::pair<QString, meta::TValue>> values(m_data->begin(), m_data->end());
    // Once any value is pending the whole map is replayed, not just the values stored since. The
    // map is unordered, so handlers cannot rely on the order in which keys were stored.
    for (const auto& [key, value] : values) {
        if (key == TObjectNames::Text && !(pending & KeyedText)) continue;
        if (key == TObjectNames::Detail && !(pending & KeyedDetail)) continue;
        if (key == TObjectNames::TextButton && !(pending & KeyedButtonText)) continue;
        DeliverData(key, value);
    }
}

meta::TValue TKOListViewItem::GetData(const QString& key) const {
    if (!m_data) return {};
    auto it = m_data->find(key);
    return it == m_data->end() ? meta::TValue() : it->second;
}

bool TKOListViewItem::GetHasData(const QString& key) const { return m_data && m_data->count(key) > 0; }

void TKOListViewItem::InvalidateHeights() {
    if (m_listView) m_listView->ItemsResize();
}

void TKOListViewItem::SetPurpose(TKOListItemPurpose purpose) {
    if (purpose == Purpose()) return;
    // The new purpose is stored before the reset so that the list view rebuilds for it. A row
    // without objects needs no reset, as its objects are made later with the purpose already in
    // place.
    TKOListItem::SetPurpose(purpose);
    if (HasObjects() && m_listView) m_listView->ResetItemObjects(this);
}

void TKOListViewItem::Repaint() {
    if (m_listView) m_listView->InvalidateList();
}

void TKOListViewItem::CreateObjects() {
    // Does nothing for a row without a list view, which is why callers still check for a null
    // object afterwards.
    if (!HasObjects() && m_listView) m_listView->ResetItemObjects(this);
}

void TKOListViewItem::ObjectDestroyed(TKOListItemObject* object) {
    if (m_listView) m_listView->ForgetObject(object);
}

// --- TKOListViewItems

TKOListViewItems::TKOListViewItems(TKOCustomListView* owner) : m_owner(owner), m_active(&m_unfiltered) {}

TKOListViewItems::~TKOListViewItems() {
    m_newItems.clear();
    m_filtered.reset();
    m_active = &m_unfiltered;
    std::vector<TKOListViewItem*> rows;
    // The list is emptied before the rows are deleted, so whatever their destruction calls back
    // into finds no half-deleted rows here. Unlike Clear, this sends no Removed notifications.
    rows.swap(m_unfiltered);
    for (TKOListViewItem* row : rows) delete row;
    ReleaseSpares();
}

void TKOListViewItems::Notify(TKOListViewItem* item, TCollectionNotification action) {
    if (OnNotify) OnNotify(item, action);
}

void TKOListViewItems::RemoveFrom(std::vector<TKOListViewItem*>& list, const TKOListViewItem* item) {
    auto it = std::find(list.begin(), list.end(), item);
    // A missing row is no error: Delete also looks in m_newItems, which may have been cleared
    // since the row was added.
    if (it != list.end()) list.erase(it);
}

void TKOListViewItems::InvalidateIndexesFrom(int index) {
    for (size_t i = size_t(std::max(0, index)); i < m_active->size(); ++i) (*m_active)[i]->m_index = -1;
}

TKOListViewItem* TKOListViewItems::AddItem(int index) {
    // Taken before the rows shift, so that the selection can follow the row rather than its old
    // position.
    TKOListViewItem* selected = m_owner ? m_owner->Selected() : nullptr;
    auto* row = new TKOListViewItem();
    m_newItems.push_back(row);
    row->SetParent(m_owner);
    row->m_listView = m_owner;
    int position;
    if (index < 0 || index >= int(m_unfiltered.size())) {
        m_unfiltered.push_back(row);
        position = int(m_unfiltered.size()) - 1;
    } else {
        m_unfiltered.insert(m_unfiltered.begin() + index, row);
        position = index;
    }
    Notify(row, TCollectionNotification::Added);
    // While a filter is active the new row is absent from the shown list, so its index stays -1
    // and the shown positions do not change. Otherwise, inserting at 2 into five rows gives the
    // new row 2 and resets the rows now at 3 to 5.
    if (m_active == &m_unfiltered) {
        row->m_index = position;
        InvalidateIndexesFrom(position + 1);
    }
    if (m_owner) {
        m_owner->ItemsResize();
        // With row 3 selected and a row inserted at 1, ItemIndex still says 3 while the selected
        // row's Index() renumbers to 4, so the selection moves to 4.
        if (selected && m_owner->ItemIndex() != selected->Index()) m_owner->SetItemIndexInternal(selected->Index(), true, true);
    }
    return row;
}

void TKOListViewItems::Delete(int index) {
    // With five rows and ItemIndex 4, any deletion would leave that index past the end, so a
    // selection on the last row is dropped before the list shrinks, whichever row goes.
    if (m_owner && m_owner->ItemIndex() >= Count() - 1) m_owner->SetItemIndex(-1);
    if (index < 0 || index >= Count()) throw rtl::EArgumentException(QStringLiteral("Argument out of range"));
    TKOListViewItem* selected = m_owner ? m_owner->Selected() : nullptr;
    TKOListViewItem* row = (*m_active)[size_t(index)];
    // A shown row is in both lists while filtered, so listeners get one Removed for each list. The
    // row is freed only after both.
    if (m_filtered) {
        m_filtered->erase(m_filtered->begin() + index);
        Notify(row, TCollectionNotification::Removed);
    }
    RemoveFrom(m_newItems, row);
    RemoveFrom(m_unfiltered, row);
    Notify(row, TCollectionNotification::Removed);
    if (m_active == &m_unfiltered) m_filtered.reset();
    InvalidateIndexesFrom(index);
    delete row;
    if (!m_owner) return;
    m_owner->ItemsResize();
    // Only the pointers are compared: the row is already freed, so `selected` must not be
    // dereferenced in this branch.
    if (selected == row) {
        // The selected row went (it was not the last one): no selection, and the
        // list says so.
        m_owner->SetItemIndexInternal(-1, true, true);
        m_owner->DoChange();
    } else if (selected && m_owner->ItemIndex() != selected->Index()) {
        // Deleting row 1 while row 3 is selected leaves the same row at 2, and the index follows
        // it.
        m_owner->SetItemIndexInternal(selected->Index(), true, true);
    }
}

void TKOListViewItems::Clear() {
    m_newItems.clear();
    // The filtered list is emptied but stays the active one, and the predicate stays set, so rows
    // added after this remain hidden until a filter is set again.
    if (m_filtered) {
        for (TKOListViewItem* row : *m_filtered) Notify(row, TCollectionNotification::Removed);
        m_filtered->clear();
    }
    std::vector<TKOListViewItem*> rows;
    rows.swap(m_unfiltered);
    for (TKOListViewItem* row : rows) {
        Notify(row, TCollectionNotification::Removed);
        delete row;
    }
    if (m_owner) m_owner->ItemsResize();
}

void TKOListViewItems::MoveRowsToSpares() {
    m_newItems.clear();
    if (m_filtered) {
        for (TKOListViewItem* row : *m_filtered) Notify(row, TCollectionNotification::Removed);
        m_filtered->clear();
    }
    // Spares left from before stay spares, after the rows of the list.
    std::vector<TKOListViewItem*> rows;
    rows.swap(m_unfiltered);
    for (TKOListViewItem* row : rows) {
        Notify(row, TCollectionNotification::Removed);
        row->m_index = -1;
        // Appending keeps older positions in Spares valid: with two entries left from before, the
        // first row moved now gets index 2, not 0.
        m_spares.push_back(row);
    }
    if (m_owner) m_owner->ItemsResize();
}

TKOListViewItem* TKOListViewItems::Reuse(size_t index) {
    TKOListViewItem* spare = index < m_spares.size() ? m_spares[index] : nullptr;
    if (!spare) throw rtl::EArgumentException(QStringLiteral("Not a spare row"));
    // The slot is set to null instead of erased so that the indexes of the other spares hold.
    // Reusing the same slot twice therefore ends in the exception above.
    m_spares[index] = nullptr;
    m_unfiltered.push_back(spare);
    Notify(spare, TCollectionNotification::Added);
    if (m_active == &m_unfiltered) spare->m_index = int(m_unfiltered.size()) - 1;
    if (m_owner) m_owner->ItemsResize();
    return spare;
}

void TKOListViewItems::ReleaseSpares() {
    std::vector<TKOListViewItem*> spares;
    spares.swap(m_spares);
    // Reused slots are null, and deleting null does nothing.
    for (TKOListViewItem* row : spares) delete row;
}

void TKOListViewItems::BeginUpdate() {
    if (m_owner) m_owner->BeginUpdate();
}

void TKOListViewItems::EndUpdate() {
    if (m_owner) m_owner->EndUpdate();
}

TKOListViewItem* TKOListViewItems::GetItem(int index) const {
    if (index < 0 || index >= Count()) throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return (*m_active)[size_t(index)];
}

int TKOListViewItems::IndexOf(const TKOListViewItem* item) const {
    if (!item) return -1;
    // The cached position may be unset or out of date, so it counts only if that slot really holds
    // this row. Otherwise a linear search decides, without updating the cache.
    if (item->m_index >= 0 && item->m_index < Count() && (*m_active)[size_t(item->m_index)] == item) return item->m_index;
    auto it = std::find(m_active->begin(), m_active->end(), item);
    return it == m_active->end() ? -1 : int(it - m_active->begin());
}

void TKOListViewItems::UpdateIndexes() {
    for (size_t i = 0; i < m_active->size(); ++i) (*m_active)[i]->m_index = int(i);
}

// Comparing sizes is enough because the filtered list is drawn from the full one; a predicate that
// accepts every row gives false.
bool TKOListViewItems::Filtered() const { return m_filtered && m_filtered->size() != m_unfiltered.size(); }

void TKOListViewItems::ApplyFilter() {
    if (!m_predicate) {
        if (m_filtered) {
            // The active pointer is moved off the filtered list before that list is freed.
            m_active = &m_unfiltered;
            m_filtered.reset();
        }
        return;
    }
    if (m_filtered) {
        for (TKOListViewItem* row : *m_filtered) Notify(row, TCollectionNotification::Removed);
        // The vector is emptied and refilled rather than replaced, because m_active may already
        // point at it.
        m_filtered->clear();
    } else {
        m_filtered = std::make_unique<std::vector<TKOListViewItem*>>();
    }
    std::vector<TKOListViewItem*>& out = *m_filtered;
    out.reserve(m_unfiltered.size());
    // `kept` counts the accepted ordinary rows since the last header; `header` and `footer` are
    // positions in `out`, with -1 for none.
    int kept = 0, header = -1, footer = -1;
    // The previous section kept no row: its footer, then its header go (the later
    // position first, so the earlier one stays valid).
    auto dropEmptySection = [&] {
        for (int position : {footer, header}) {
            if (position < 0) continue;
            Notify(out[size_t(position)], TCollectionNotification::Removed);
            out.erase(out.begin() + position);
        }
    };
    // Example: for H1, a, F1, H2, b, F2 with only b accepted, `out` holds H1, F1 when H2 arrives
    // and kept is 0. F1 at 1 and then H1 at 0 are erased, and the result is H2, b, F2.
    for (TKOListViewItem* row : m_unfiltered) {
        switch (row->Purpose()) {
        case TKOListItemPurpose::Header:
            if (kept == 0) dropEmptySection();
            out.push_back(row);
            Notify(row, TCollectionNotification::Added);
            header = int(out.size()) - 1;
            footer = -1;
            kept = 0;
            break;
        case TKOListItemPurpose::Footer:
            out.push_back(row);
            Notify(row, TCollectionNotification::Added);
            footer = int(out.size()) - 1;
            if (footer < header) std::swap(footer, header);
            break;
        case TKOListItemPurpose::None:
            if (m_predicate(*row)) {
                out.push_back(row);
                Notify(row, TCollectionNotification::Added);
                ++kept;
            }
            break;
        }
    }
    // No header follows the last section to trigger the check, so it is made once more here.
    if (kept == 0) dropEmptySection();
}

void TKOListViewItems::SetFilter(TPredicate predicate) {
    // Null has to be passed on as null: wrapped in the lambda it would count as a filter, and
    // calling the empty function would throw. The lambda tests the row's own text and detail, not
    // values stored under "T" or "D".
    if (!predicate) return SetRowFilter(nullptr);
    SetRowFilter([predicate = std::move(predicate)](const TKOListViewItem& row) {
        return predicate(row.Text()) || predicate(row.Detail());
    });
}

void TKOListViewItems::SetRowFilter(TRowPredicate predicate) {
    const int oldIndex = m_owner ? m_owner->m_itemIndex : -1;
    // The selected row is looked up in the old list, before ApplyFilter changes what its index
    // refers to.
    TKOListViewItem* selected = oldIndex >= 0 && oldIndex < Count() ? (*m_active)[size_t(oldIndex)] : nullptr;
    m_predicate = std::move(predicate);
    ApplyFilter();
    m_active = m_filtered ? m_filtered.get() : &m_unfiltered;
    // Rows filtered out have no position; the shown ones are numbered.
    for (TKOListViewItem* row : m_unfiltered) row->m_index = -1;
    UpdateIndexes();
    if (!m_owner) return;
    const int newIndex = selected && selected->m_index >= 0 && selected->m_index < Count() &&
                                 (*m_active)[size_t(selected->m_index)] == selected
                             ? selected->m_index
                             : -1;
    // Written directly to the list view's field, so a mere move is not reported: a selected row
    // going from position 4 to 1 gets the new index without DoChange.
    m_owner->m_itemIndex = newIndex;
    // The selection changed only when the selected row is no longer shown.
    if (selected && newIndex == -1) m_owner->DoChange();
    m_owner->MarkHeightsChanged();
    m_owner->InvalidateList();
}

// --- checked rows

bool TKOListViewItems::AnyChecked(bool checked) { return FirstChecked(checked) != -1; }

// Looks at shown rows only. Checked() can build a row's objects, so a count over a long list may
// create them for every shown row, while FirstChecked stops at the first match.
int TKOListViewItems::CheckedCount(bool checked) {
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Checked() == checked) ++count;
    return count;
}

int TKOListViewItems::FirstChecked(bool checked) {
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Checked() == checked) return i;
    return -1;
}

void TKOListViewItems::CheckAll(const std::function<bool(int)>& callback, bool checked) {
    BeginUpdate();
    for (int i = 0; i < Count(); ++i) {
        TKOListViewItem* row = GetItem(i);
        // The callback is asked only about rows whose state would change, and each row that does
        // change reports itself through SetChecked.
        if (row->Checked() != checked && (!callback || callback(i))) row->SetChecked(checked);
    }
    EndUpdate();
}

std::vector<int> TKOListViewItems::CheckedIndexes(TOrder order, bool checked) {
    std::vector<int> result;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Checked() == checked) result.push_back(i);
    // Gathered in ascending order and then reversed: rows 1, 3 and 4 come back as 4, 3, 1, so
    // deleting in that order leaves the remaining indexes valid.
    if (order == TOrder::LastToFirst) std::reverse(result.begin(), result.end());
    return result;
}

}  // namespace listview
