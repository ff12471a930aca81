#pragma once
// The rows of a list view. A row holds its own content (text, detail, button text,
// accessory, bitmap, check state, tag) and keyed data: any value stored under a
// string key, which reaches the row object of the same name (the screens give rows
// their tags, action buttons and backgrounds this way). Rows create their objects
// through the list view's appearances the first time anything needs them; data
// stored before that is applied when they are created.
//
// The collection adds, inserts, deletes and clears rows (positions are cached per row
// and renumbered lazily), filters the shown rows by a predicate over Text and Detail
// (headers and footers of sections left empty go too), and offers helpers over the
// shown rows' check states.

#include "controls/listview/ListItemObjects.h"

#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace listview {

class TKOCustomListView;
class TKOItemAppearanceObjects;
class TKOListItemAccessory;
class TKOListItemGlyphButton;
class TKOListItemImage;
class TKOListItemText;
class TKOListItemTextButton;

class TKOListViewItem : public TKOListItem {
public:
    enum class TFlag { HasObjects, HasButtonText, HasCheck };
    using TFlags = TSet<TFlag>;
    // Names of the standard row objects.
    struct TObjectNames {
        static const QString Text;         // "T"
        static const QString Detail;       // "D"
        static const QString Image;        // "I"
        static const QString Accessory;    // "A"
        static const QString TextButton;   // "B"
        static const QString GlyphButton;  // "G"
    };
    // The row members the standard object appearances map.
    struct TMemberNames {
        static const QString Text;
        static const QString Detail;
        static const QString Bitmap;
        static const QString ButtonText;
    };

    class TListViewItemObjects : public TKOListItemObjects {
    public:
        using TKOListItemObjects::TKOListItemObjects;
        // The appearance objects that last created or reset the row's objects.
        TKOItemAppearanceObjects* Appearance() const { return m_appearance; }
        void SetAppearance(TKOItemAppearanceObjects* appearance) { m_appearance = appearance; }
        // The object of the standard name when it is of the matching class, else null.
        TKOListItemText* TextObject() const;
        TKOListItemText* DetailObject() const;
        TKOListItemImage* ImageObject() const;
        TKOListItemTextButton* TextButton() const;
        TKOListItemGlyphButton* GlyphButton() const;
        TKOListItemAccessory* AccessoryObject() const;
        // Frees the objects; the row no longer has objects, nor an appearance that made them.
        void Clear() override;

    private:
        TKOItemAppearanceObjects* m_appearance = nullptr;
    };

    TKOListViewItem();
    ~TKOListViewItem() override;

    // Position among the shown rows, -1 when filtered out or without a list view.
    int Index();
    TKOCustomListView* ListView() const;

    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    const QString& Detail() const { return m_detail; }
    void SetDetail(const QString& detail);
    const QString& ButtonText() const { return m_buttonText; }
    void SetButtonText(const QString& text);
    TKOAccessoryType Accessory() const { return m_accessory; }
    void SetAccessory(TKOAccessoryType accessory);
    // The row's own bitmap (made empty on first read).
    ui::Bitmap& Bitmap();
    // Copies `bitmap` into the row's own bitmap (null empties it).
    void SetBitmap(const ui::Bitmap* bitmap);
    // A bitmap the row shows without owning it.
    const ui::Bitmap* BitmapRef() const { return m_bitmapRef; }
    void SetBitmapRef(const ui::Bitmap* bitmap);
    // The glyph button's check state when the row has one, else the row's own.
    bool Checked();
    // Tells the list view (OnItemChange) when the state changes.
    void SetChecked(bool checked);
    // Free for the screens.
    int64_t Tag = 0;

    TListViewItemObjects& Objects() { return static_cast<TListViewItemObjects&>(TKOListItem::Objects()); }
    bool HasObjects() const { return m_flags.Contains(TFlag::HasObjects); }
    void SetHasObjects() { m_flags.Include(TFlag::HasObjects); }
    TFlags Flags() const { return m_flags; }
    // The check state the row keeps itself (the glyph button's aside).
    bool OwnChecked() const { return m_checked; }

    // Keyed data. A bitmap (an object that is a ui::Bitmap) is copied into the row and
    // shown by the image object of that name; it is not kept as a value. Any other
    // value is kept under the key (replacing the earlier one) and offered to the
    // appearance's data hook, then to the row object of that name. Objects stored as
    // values are not owned, except through the overload taking ownership: the row
    // frees such an object when its key gets another value or the row goes.
    void SetData(const QString& key, const meta::TValue& value);
    void SetData(const QString& key, std::unique_ptr<rtl::TObject> value);
    // The empty value when nothing is kept under the key.
    meta::TValue GetData(const QString& key) const;
    bool GetHasData(const QString& key) const;
    // The row takes the glyph button's check state (reporting the change).
    void SyncCheckedFromGlyphButton();

    void InvalidateHeights() override;
    // A change rebuilds the row's objects with the appearance of the new purpose.
    void SetPurpose(TKOListItemPurpose purpose) override;
    void Repaint() override;
    // Has the list view build the objects when the row has none.
    void CreateObjects() override;
    void ObjectDestroyed(TKOListItemObject* object) override;
    // The row made objects, or had them cleared, at some time: what it holds now
    // are its objects (none after a clear, until something asks for them).
    bool MadeObjects() const { return m_madeObjects; }

private:
    friend class TKOListViewItems;
    friend class TKOCustomListView;
    void StoreData(const QString& key, const meta::TValue& value, std::unique_ptr<rtl::TObject> owned);
    // Hands the values stored before the objects existed to the objects just made.
    void DeliverPendingData();
    void DeliverData(const QString& key, const meta::TValue& value);

    int m_index = -1;
    TFlags m_flags;
    QString m_text;
    QString m_detail;
    QString m_buttonText;
    TKOAccessoryType m_accessory = TKOAccessoryType::More;
    std::unique_ptr<ui::Bitmap> m_bitmap;
    bool m_checked = false;
    const ui::Bitmap* m_bitmapRef = nullptr;
    TKOCustomListView* m_listView = nullptr;
    std::unique_ptr<std::unordered_map<QString, meta::TValue>> m_data;
    std::unique_ptr<std::unordered_map<QString, std::unique_ptr<ui::Bitmap>>> m_dataBitmaps;
    std::unordered_map<QString, std::unique_ptr<rtl::TObject>> m_ownedData;
    // Values stored while the row had no objects (TPending bits): the objects made
    // are handed them. A value under a standard object's name counts only when it
    // came after the row's own text of that object.
    enum TPending : uint8_t { PendingData = 1, KeyedText = 2, KeyedDetail = 4, KeyedButtonText = 8 };
    uint8_t m_pending = 0;
    bool m_madeObjects = false;
};

class TKOListViewItems {
public:
    enum class TOrder { FirstToLast, LastToFirst };
    using TPredicate = std::function<bool(const QString&)>;
    using TRowPredicate = std::function<bool(const TKOListViewItem&)>;
    enum class TCollectionNotification { Added, Removed };
    using TCollectionNotifyEvent = std::function<void(TKOListViewItem* item, TCollectionNotification action)>;

    explicit TKOListViewItems(TKOCustomListView* owner);
    ~TKOListViewItems();
    TKOListViewItems(const TKOListViewItems&) = delete;
    TKOListViewItems& operator=(const TKOListViewItems&) = delete;

    // Appends a row.
    TKOListViewItem* Add() { return AddItem(-1); }
    // Inserts a row at `index` among all rows (appends for -1). While a filter is set
    // the new row is not shown until the filter is set again.
    TKOListViewItem* AddItem(int index);
    TKOListViewItem* Insert(int index) { return AddItem(index); }
    // Deletes the shown row at `index`.
    void Delete(int index);
    // Frees every row; the list view's ItemIndex stays as it was.
    void Clear();
    // Takes every row out of the list into its spare rows, as Clear takes them out,
    // without freeing them: a screen that builds its rows again hands back with Reuse
    // the rows it would write the same way (their texts, data and objects as they
    // were), instead of freeing thousands of rows and making them anew. Spare rows
    // are not shown; ReleaseSpares frees those not reused (so does the list's end).
    void MoveRowsToSpares();
    // The spare rows, in the order they had in the list (null for one reused).
    const std::vector<TKOListViewItem*>& Spares() const { return m_spares; }
    // Appends the spare row at `index` of Spares to the list and returns it.
    TKOListViewItem* Reuse(size_t index);
    // Frees the spare rows not reused.
    void ReleaseSpares();
    // The list view's update.
    void BeginUpdate();
    void EndUpdate();

    // The shown row at `index`; EListError "List index out of bounds (%d)" outside.
    TKOListViewItem* GetItem(int index) const;
    TKOListViewItem* operator[](int index) const { return GetItem(index); }
    int Count() const { return int(m_active->size()); }
    TKOCustomListView* Owner() const { return m_owner; }
    std::vector<TKOListViewItem*>::const_iterator begin() const { return m_active->begin(); }
    std::vector<TKOListViewItem*>::const_iterator end() const { return m_active->end(); }
    // Position among the shown rows, -1 when not shown.
    int IndexOf(const TKOListViewItem* item) const;

    // Shows only the rows whose Text or Detail the predicate accepts (with their
    // section's header and footer); null shows all rows again.
    void SetFilter(TPredicate predicate);
    // Shows only the rows the predicate accepts (with their section's header and
    // footer); null shows all rows again. For callers that know their rows apart by
    // more than their texts (their Tag, say).
    void SetRowFilter(TRowPredicate predicate);
    // Some rows are filtered out.
    bool Filtered() const;

    bool AnyChecked(bool checked);
    int CheckedCount(bool checked);
    // Position of the first row in that state, -1 for none.
    int FirstChecked(bool checked);
    void CheckAll(bool checked) { CheckAll(nullptr, checked); }
    // Rows not yet in the state take it when the callback (given the position)
    // agrees or there is none.
    void CheckAll(const std::function<bool(int)>& callback, bool checked);
    std::vector<int> CheckedIndexes(TOrder order, bool checked);
    // Descending: delete the rows one by one from the end.
    std::vector<int> CheckedIndexes(bool checked) { return CheckedIndexes(TOrder::LastToFirst, checked); }

    // Called on every addition to and removal from the row lists.
    TCollectionNotifyEvent OnNotify;

    // Rows added since the list view last painted (their objects are not made yet).
    const std::vector<TKOListViewItem*>& NewItems() const { return m_newItems; }
    void ClearNewItems() { m_newItems.clear(); }
    // All rows in their order, shown or not.
    const std::vector<TKOListViewItem*>& AllItems() const { return m_unfiltered; }
    // Numbers the shown rows by position.
    void UpdateIndexes();

private:
    void Notify(TKOListViewItem* item, TCollectionNotification action);
    // Builds the filtered list from the predicate (or drops it).
    void ApplyFilter();
    void InvalidateIndexesFrom(int index);
    static void RemoveFrom(std::vector<TKOListViewItem*>& list, const TKOListViewItem* item);

    TKOCustomListView* m_owner;
    std::vector<TKOListViewItem*> m_newItems;
    std::vector<TKOListViewItem*> m_unfiltered;  // owned
    std::vector<TKOListViewItem*> m_spares;      // owned; null for a spare reused
    std::unique_ptr<std::vector<TKOListViewItem*>> m_filtered;
    std::vector<TKOListViewItem*>* m_active;
    TRowPredicate m_predicate;
};

}  // namespace listview
