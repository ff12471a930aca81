#pragma once
// Rows and their drawable objects. A row (TKOListItem) is not a control: it owns a
// list of lightweight objects (texts, images, accessories and the touch-reacting
// objects of ListItemControls.h) that place themselves inside the row's rectangle,
// paint themselves and take touches. The objects ask the row's list view for its
// state (IKOListViewController) and its style (IKOListItemStyleResources); without a
// list view they place and paint themselves plainly.
//
// Objects and rows coalesce invalidations: between BeginUpdate and EndUpdate an
// invalidation is only noted, and the EndUpdate that ends the update passes it on.

#include "controls/listview/ListItemTypes.h"
#include "platform/meta/Value.h"
#include "platform/ui/Component.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Input.h"

#include <QString>
#include <memory>
#include <vector>

namespace ui {
class Canvas;
class Control;
class TextLayout;
}  // namespace ui

namespace listview {

// Below this opacity a row object is not drawn.
inline constexpr float MinVisibleOpacity = 1.0f / 255;

class TKOListItem;

class TKOListItemObject : public rtl::TObject {
public:
    // Registers the object in the row's object list (the row owns it).
    explicit TKOListItemObject(TKOListItem* owner);
    ~TKOListItemObject() override;
    TKOListItemObject(const TKOListItemObject&) = delete;
    TKOListItemObject& operator=(const TKOListItemObject&) = delete;

    TKOListItem* Owner() const { return m_owner; }
    // Moves the object to another row's list (the new row owns it).
    void SetOwner(TKOListItem* owner);
    // 0: the object fills the row in that direction. Negative sizes become 0.
    float Width() const { return m_width; }
    void SetWidth(float width);
    float Height() const { return m_height; }
    void SetHeight(float height);
    TKOListItemAlign Align() const { return m_align; }
    void SetAlign(TKOListItemAlign align);
    TKOListItemAlign VertAlign() const { return m_vertAlign; }
    void SetVertAlign(TKOListItemAlign align);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    TPosition& PlaceOffset() { return m_placeOffset; }
    const TPosition& PlaceOffset() const { return m_placeOffset; }
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    // Clamped to 0..1.
    float Opacity() const { return m_opacity; }
    void SetOpacity(float opacity);
    ui::TNotifyEvent OnSelect;

    // The object's rectangle in the list view's coordinates, placed before each paint.
    RectF LocalRect;
    // An invalidation arrived while updating.
    bool NeedRepaint = false;

    void Invalidate();
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();
    bool IsUpdating() const { return m_updating > 0; }

    // The object's data as a row's keyed data reaches it.
    virtual meta::TValue GetData() const;
    virtual void SetData(const meta::TValue& value);
    // The list view's style resources, or null.
    virtual TKOListItemStyleResources* GetStyleResources() const;
    virtual void DoResize();
    virtual void DoOpacityChange();
    virtual void DoSelect();
    // Places the object inside `destination` (the row's content rectangle).
    virtual void CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale);
    // The embedded control under an absolute point, or null.
    virtual ui::Control* ObjectAtPoint(PointF point);
    virtual int GetRenderPassCount() const { return 0; }
    // Takes fonts and colours from the style resources.
    virtual void UpdateValuesFromResources() {}
    // The list view's absolute opacity times the object's.
    virtual float GetAbsoluteOpacity() const;
    // Points in the list view's coordinates; true when the object takes the touch.
    virtual bool MouseDown(ui::MouseButton button, ui::ShiftState shift, PointF point);
    virtual void MouseMove(ui::ShiftState shift, PointF point);
    virtual void MouseUp(ui::MouseButton button, ui::ShiftState shift, PointF point);
    virtual void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) = 0;

    // False once the object is freed: a handler called from the object may free it.
    std::shared_ptr<bool> AliveToken();

protected:
    // The row's list view as controller, or null.
    IKOListViewController* Controller() const;

private:
    friend class TKOListItem;
    std::shared_ptr<bool> m_alive;  // made on first use
    TKOListItem* m_owner = nullptr;
    TKOListItemAlign m_align = TKOListItemAlign::Leading;
    TKOListItemAlign m_vertAlign = TKOListItemAlign::Leading;
    bool m_visible = true;
    TPosition m_placeOffset;
    float m_width = 0;
    float m_height = 0;
    float m_opacity = 1;
    int m_updating = 0;
    QString m_name;
};

// A text: one laid-out text with its font, colours, alignment, wrap and trimming.
class TKOListItemText : public TKOListItemObject {
public:
    explicit TKOListItemText(TKOListItem* owner);
    ~TKOListItemText() override;

    TFont& Font() { return m_font; }
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    // The size the text is laid out in; 0 keeps the font's own size.
    float FontSize() const { return m_fontSize; }
    void SetFontSize(float size);
    ui::TextAlign TextAlign() const { return m_textAlign; }
    void SetTextAlign(ui::TextAlign align);
    ui::TextAlign TextVertAlign() const { return m_textVertAlign; }
    void SetTextVertAlign(ui::TextAlign align);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    TAlphaColor TextColor() const { return m_textColor; }
    void SetTextColor(TAlphaColor color);
    TAlphaColor SelectedTextColor() const { return m_selectedTextColor; }
    void SetSelectedTextColor(TAlphaColor color);
    TAlphaColor TextShadowColor() const { return m_textShadowColor; }
    void SetTextShadowColor(TAlphaColor color);
    TPosition& TextShadowOffset() { return m_textShadowOffset; }
    ui::TextTrimming Trimming() const { return m_trimming; }
    void SetTrimming(ui::TextTrimming trimming);
    bool IsDetailText() const { return m_isDetailText; }
    void SetIsDetailText(bool on);
    // The font size that lays the text out: FontSize, or the font's size while it is 0.
    float EffectiveFontSize() const;
    // The laid-out text (null before the first paint).
    const ui::TextLayout* Layout() const { return m_layout.get(); }

    // The text as a string value; an empty value sets the empty text.
    meta::TValue GetData() const override;
    void SetData(const meta::TValue& value) override;
    void DoResize() override;
    void CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) override;
    void UpdateValuesFromResources() override;
    void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) override;

    bool LayoutChanged = true;

private:
    void TextChanged();
    TFont m_font;
    std::unique_ptr<ui::TextLayout> m_layout;
    QString m_text;
    ui::TextAlign m_textAlign = ui::TextAlign::Leading;
    ui::TextAlign m_textVertAlign = ui::TextAlign::Leading;
    bool m_wordWrap = false;
    TAlphaColor m_textColor = 0xFF000000;
    TAlphaColor m_selectedTextColor = 0xFFFFFFFF;
    ui::TextTrimming m_trimming = ui::TextTrimming::None;
    TPosition m_textShadowOffset{0, 1};
    TAlphaColor m_textShadowColor = 0;
    bool m_isDetailText = false;
    float m_fontSize = 0;
};

// An object that draws nothing (a placeholder for space in a row).
class TKOListItemDummy : public TKOListItemObject {
public:
    using TKOListItemObject::TKOListItemObject;
    void Render(ui::Canvas&, int, TKOListItemDrawStates, int) override {}
};

// An image: a bitmap (its own copy or a reference) scaled into the object's rectangle.
class TKOListItemImage : public TKOListItemObject {
public:
    explicit TKOListItemImage(TKOListItem* owner);
    ~TKOListItemImage() override;

    // The bitmap drawn: the own copy when OwnsBitmap, else the reference.
    const ui::Bitmap* Bitmap() const;
    // Owning: keeps a copy; not owning: keeps the reference (null clears).
    void SetBitmap(const ui::Bitmap* bitmap);
    bool OwnsBitmap() const { return m_ownsBitmap; }
    // Moves the current bitmap to the other slot.
    void SetOwnsBitmap(bool owns);
    // In the bitmap's pixels; a side below 1 means the whole bitmap.
    RectF SrcRect() const { return m_srcRect; }
    void SetSrcRect(const RectF& rect);
    TKOImageScalingMode ScalingMode() const { return m_scalingMode; }
    void SetScalingMode(TKOImageScalingMode mode);

    void CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) override;
    void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) override;
    // Where the bitmap lands and which part of it is drawn, for `bitmap` in LocalRect.
    void FitBitmap(const ui::Bitmap& bitmap, RectF& source, RectF& target) const;

private:
    std::unique_ptr<ui::Bitmap> m_staticBitmap;
    const ui::Bitmap* m_referBitmap = nullptr;
    RectF m_srcRect;
    bool m_ownsBitmap = false;
    TKOImageScalingMode m_scalingMode = TKOImageScalingMode::StretchWithAspect;
};

// An accessory: the style's image of its type (more, check mark, detail).
class TKOListItemAccessory : public TKOListItemObject {
public:
    explicit TKOListItemAccessory(TKOListItem* owner);
    TKOAccessoryType AccessoryType() const { return m_accessoryType; }
    void SetAccessoryType(TKOAccessoryType type);

    void CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) override;
    void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) override;

private:
    TKOAccessoryType m_accessoryType = TKOAccessoryType::More;
};

// The objects of a row, a view over the row's object list. Count, FindObject and
// GetObject ask the row to create its objects first, so objects come into being on
// first use.
class TKOListItemObjects {
public:
    explicit TKOListItemObjects(TKOListItem* owner) : m_owner(owner) {}
    virtual ~TKOListItemObjects() = default;
    TKOListItemObjects(const TKOListItemObjects&) = delete;
    TKOListItemObjects& operator=(const TKOListItemObjects&) = delete;

    TKOListItem* Owner() const { return m_owner; }
    // Frees every object.
    virtual void Clear();
    // Appends an object to the row (the row owns it); returns its position.
    int Add(TKOListItemObject* object);
    // Frees the object at `index`.
    void Delete(int index);
    // The first object of that name (letter case counts), or null.
    TKOListItemObject* FindObject(const QString& name) const;
    // FindObject, or EListError "Item not found".
    TKOListItemObject* ObjectByName(const QString& name) const;
    // EListError "List index out of bounds (%d)" outside the objects.
    TKOListItemObject* GetObject(int index) const;
    TKOListItemObject* operator[](int index) const { return GetObject(index); }
    int Count();

private:
    TKOListItem* m_owner;
};

// A row: an owning list of objects, a height (0 or less: the default of its kind), a
// purpose (regular, header, footer) and the header of the section it belongs to.
class TKOListItem : public rtl::TObject {
public:
    TKOListItem();
    ~TKOListItem() override;
    TKOListItem(const TKOListItem&) = delete;
    TKOListItem& operator=(const TKOListItem&) = delete;

    // The list view that shows the row (null for a free row).
    ui::Control* Parent() const { return m_parent; }
    void SetParent(ui::Control* parent) { m_parent = parent; }
    // The number of objects the row holds now (creates none).
    int Count() const { return int(m_itemList.size()); }
    TKOListItemObjects& Objects() { return *m_objects; }
    int Height() const { return m_height; }
    // Negative heights become 0; a change tells the list view to rebuild its offsets.
    void SetHeight(int height);
    TKOListItemPurpose Purpose() const { return m_purpose; }
    virtual void SetPurpose(TKOListItemPurpose purpose);
    // Index of the header row of the row's section, -1 for none (the layout sets it).
    int HeaderRef = -1;
    bool NeedRepaint = false;

    // The list view rebuilds its row offsets.
    virtual void InvalidateHeights() {}
    // Repaints the list view.
    virtual void Repaint();
    // Creates the row's objects when it has none (the list view's row does).
    virtual void CreateObjects() {}
    // One of the row's objects is being freed.
    virtual void ObjectDestroyed(TKOListItemObject*) {}

    // Repaints unless updating (then only notes it).
    void Invalidate();
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    // Dispatch over the row's visible objects in list order. The first object that
    // answers a control under the absolute point.
    ui::Control* ObjectAtPoint(PointF point);
    // Until one object takes the touch.
    bool MouseDown(ui::MouseButton button, ui::ShiftState shift, PointF point);
    // To every visible object (a handler may free the row: the dispatch then stops).
    void MouseMove(ui::ShiftState shift, PointF point);
    void MouseUp(ui::MouseButton button, ui::ShiftState shift, PointF point);
    // DoSelect of every visible object.
    void MouseSelect();
    // A visible glyph button clicks when the row is selected.
    bool HasClickOnSelectItems();

protected:
    // A row whose object collection is of a derived class.
    using TObjectsMaker = std::unique_ptr<TKOListItemObjects> (*)(TKOListItem* owner);
    explicit TKOListItem(TObjectsMaker makeObjects);

private:
    friend class TKOListItemObject;
    friend class TKOListItemObjects;

    std::vector<TKOListItemObject*> m_itemList;  // owned
    int m_height = 0;
    TKOListItemPurpose m_purpose = TKOListItemPurpose::None;
    int m_updating = 0;
    std::unique_ptr<TKOListItemObjects> m_objects;
    ui::Control* m_parent = nullptr;
    // Cleared when the row goes, so dispatches notice a row freed by a handler.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace listview
