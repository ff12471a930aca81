#pragma once
// Row layouts. Appearance objects (TKOItemAppearanceObjects and descendants) are one
// layout: a set of object appearances, a row height, and the operations that create,
// reset and size the objects of one row. The registered appearances are classes of
// this family, known by a class record (name, parent, factory) since the appearance
// properties switch them by class, class name or registered display name.
//
// The appearance properties are the list view's four slots (item, item-edit, header,
// footer). Each holds its current appearance objects, keeps the ones it switched away
// from in a cache (one per class), and reports their changes to the list view, which
// resets the objects of the rows of that purpose.
//
// Changes travel upward: an object appearance notifies its appearance objects, which
// notify their appearance properties, which tell the list view. Changes made inside an
// update of the appearance objects reach the rows once, at the outermost EndUpdate.

#include "controls/listview/ObjectAppearances.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace listview {

class TKOCustomListView;
class TKOItemAppearanceObjects;
class TKOListViewItem;

// The class of appearance objects: its name, its parent class and its factory.
class TAppearanceClass {
public:
    using TFactory = std::unique_ptr<TKOItemAppearanceObjects> (*)();
    TAppearanceClass(const QString& className, const TAppearanceClass* parent, TFactory factory)
        : m_className(className), m_parent(parent), m_factory(factory) {}

    const QString& ClassName() const { return m_className; }
    const TAppearanceClass* Parent() const { return m_parent; }
    // This class or one derived from `other`.
    bool InheritsFrom(const TAppearanceClass* other) const;
    // A new instance, fully constructed.
    std::unique_ptr<TKOItemAppearanceObjects> Create() const { return m_factory(); }

private:
    QString m_className;
    const TAppearanceClass* m_parent;
    TFactory m_factory;
};
using TItemAppearanceObjectsClass = const TAppearanceClass*;

// Constructs a T and completes it (its default height comes from its own class).
template <class T>
std::unique_ptr<TKOItemAppearanceObjects> MakeAppearanceObjects();

// The four slots of a list view.
enum class TAppearanceType { Item, ItemEdit, Header, Footer };

class TKOAppearanceObjects : public rtl::TObject {
public:
    TKOAppearanceObjects() = default;
    ~TKOAppearanceObjects() override;
    TKOAppearanceObjects(const TKOAppearanceObjects&) = delete;
    TKOAppearanceObjects& operator=(const TKOAppearanceObjects&) = delete;

    static TItemAppearanceObjectsClass StaticClass();
    virtual TItemAppearanceObjectsClass ClassType() const { return StaticClass(); }
    QString ClassName() const { return ClassType()->ClassName(); }

    TKOCustomListView* Owner() const { return m_owner; }
    void SetOwner(TKOCustomListView* owner) { m_owner = owner; }
    int Height() const { return GetHeight(); }
    const std::vector<TKOCommonObjectAppearance*>& Objects() const { return GetObjects(); }
    const std::vector<TKOCommonObjectAppearance*>& PublishedObjects() const { return GetPublishedObjects(); }
    ui::TNotifyEvent OnChange;
    ui::TNotifyEvent OnChangeHeight;

    // An appearance update of the owning list view (nothing without an owner).
    void BeginUpdate();
    void EndUpdate();
    void Assign(const TKOAppearanceObjects& source) { source.AssignTo(*this); }

    // Copies into other appearance objects (nothing at this level).
    virtual void AssignTo(TKOAppearanceObjects& dest) const;
    virtual int GetHeight() const { return 44; }
    virtual void SetHeight(int) {}
    // Computes the internal sizes and offsets of the object appearances.
    virtual void UpdateSizes() {}
    // Creates or re-applies the row's objects.
    virtual void ResetObjects(TKOListViewItem*) {}
    // ResetObjects gives a row that has none at least one object.
    virtual bool MakesObjects() const { return false; }
    // The same, when edit mode is entered with a transition.
    virtual void ResetEditModeObjects(TKOListViewItem*) {}
    virtual int GetDefaultHeight() const { return 44; }
    virtual const std::vector<TKOCommonObjectAppearance*>& GetPublishedObjects() const;
    virtual const std::vector<TKOCommonObjectAppearance*>& GetObjects() const;
    // Offered every keyed value before the row object of its name gets it.
    virtual void HandleItemData(TKOListViewItem*, const QString&, const meta::TValue&, bool&) {}
    // Runs once after construction (MakeAppearanceObjects).
    virtual void AfterConstruction() {}

private:
    TKOCustomListView* m_owner = nullptr;
};

class TKOItemAppearanceObjects : public TKOAppearanceObjects {
public:
    TKOItemAppearanceObjects();
    ~TKOItemAppearanceObjects() override;

    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }

    TKOTextObjectAppearance& Text() { return *m_text; }
    TKOTextObjectAppearance& Detail() { return *m_detail; }
    TKOImageObjectAppearance& Image() { return *m_image; }
    TKOAccessoryObjectAppearance& Accessory() { return *m_accessory; }
    TKOTextButtonObjectAppearance& TextButton() { return *m_textButton; }
    TKOGlyphButtonObjectAppearance& GlyphButton() { return *m_glyphButton; }
    // Each setter copies into the owned appearance.
    void SetText(const TKOTextObjectAppearance& value) { m_text->Assign(value); }
    void SetDetail(const TKOTextObjectAppearance& value) { m_detail->Assign(value); }
    void SetImage(const TKOImageObjectAppearance& value) { m_image->Assign(value); }
    void SetAccessory(const TKOAccessoryObjectAppearance& value) { m_accessory->Assign(value); }
    void SetTextButton(const TKOTextButtonObjectAppearance& value) { m_textButton->Assign(value); }
    void SetGlyphButton(const TKOGlyphButtonObjectAppearance& value) { m_glyphButton->Assign(value); }

    // Copies the six object appearances one by one.
    void AssignTo(TKOAppearanceObjects& dest) const override;
    int GetHeight() const override { return m_height; }
    // Stored when changed, then OnChangeHeight.
    void SetHeight(int height) override;
    int GetDefaultHeight() const override { return 44; }
    const std::vector<TKOCommonObjectAppearance*>& GetPublishedObjects() const override { return m_publishedObjects; }
    const std::vector<TKOCommonObjectAppearance*>& GetObjects() const override { return m_objects; }
    void AfterConstruction() override;

    // Adds an object appearance whose objects the rows get (in this order);
    // published ones are those a form may restyle.
    void AddObject(TKOCommonObjectAppearance* object, bool published);

    // The click of a row control reaches its list view (DoControlClick).
    static void TextButtonClick(rtl::TObject* sender);
    // The check change of a glyph button reaches its list view (DoControlChange).
    static void GlyphButtonChange(rtl::TObject* sender);

protected:
    // Owns `appearance` in the sense of the layout: its changes are reported.
    void Adopt(TKOObjectAppearance& appearance);
    void ObjectChanged(rtl::TObject* sender);

private:
    std::unique_ptr<TKOTextObjectAppearance> m_text;
    std::unique_ptr<TKOTextObjectAppearance> m_detail;
    std::unique_ptr<TKOImageObjectAppearance> m_image;
    std::unique_ptr<TKOAccessoryObjectAppearance> m_accessory;
    std::unique_ptr<TKOTextButtonObjectAppearance> m_textButton;
    std::unique_ptr<TKOGlyphButtonObjectAppearance> m_glyphButton;
    int m_height = 44;
    std::vector<TKOCommonObjectAppearance*> m_objects;
    std::vector<TKOCommonObjectAppearance*> m_publishedObjects;
};

// No row objects: the fallback of names and class names that are not registered.
class TKOEmptyItemObjects : public TKOItemAppearanceObjects {
public:
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
};

// The list view never asks it to reset a row.
class TKONullItemObjects : public TKOEmptyItemObjects {
public:
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
};

// The base of the row layouts: the six object appearances with their defaults, and
// the sizes taken from the list view's style.
class TKOCustomItemObjects : public TKOItemAppearanceObjects {
public:
    // The size of a style image that is missing.
    static constexpr float FallbackImageSize = 30;

    TKOCustomItemObjects();
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }

    void UpdateSizes() override;
    int GetDefaultHeight() const override { return 44; }
};

// A layout of a family (GetGroupClass): a row whose objects another layout of the
// family made keeps them and only takes the new look; any other row gets new objects.
class TKOPresetItemObjects : public TKOCustomItemObjects {
public:
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }

    void ResetObjects(TKOListViewItem* item) override;
    void ResetEditModeObjects(TKOListViewItem* item) override;
    bool MakesObjects() const override { return !GetObjects().empty(); }
    // The family whose rows' objects this layout may take over; null for none.
    virtual TItemAppearanceObjectsClass GetGroupClass() const { return nullptr; }
    // Registered for item-edit rows.
    virtual bool GetIsItemEdit() const;
};

class TKOItemAppearanceProperties {
public:
    TKOItemAppearanceProperties(TKOCustomListView* listView, TAppearanceType type);
    ~TKOItemAppearanceProperties();
    TKOItemAppearanceProperties(const TKOItemAppearanceProperties&) = delete;
    TKOItemAppearanceProperties& operator=(const TKOItemAppearanceProperties&) = delete;

    TKOCustomListView* Owner() const { return m_owner; }
    TAppearanceType AppearanceType() const { return m_type; }
    TKOListItemPurpose Purpose() const { return m_purpose; }

    TItemAppearanceObjectsClass AppearanceClass() const { return m_appearanceClass; }
    // Switches the appearance objects; the current ones go to the cache.
    void SetAppearanceClass(TItemAppearanceObjectsClass cls);
    // The current class's name, empty for none.
    QString AppearanceClassName() const;
    // The registered class of that name (ASCII case ignored), else the empty appearance.
    void SetAppearanceClassName(const QString& name);
    // The registered display name of the current class.
    const QString& Name() const { return m_name; }
    // "" selects the empty appearance, "Null" the null one, any other name the
    // registered class of that display name (ASCII case ignored) or the empty one.
    void SetName(const QString& name);
    // 44 without appearance objects; else their height, at least 1.
    int Height() const;
    void SetHeight(int height);
    // A form would store the height: it differs from the default height.
    bool IsHeightStored() const;
    TKOItemAppearanceObjects* Objects() const { return m_appearance.get(); }
    // Selects the class of `value` by name and copies it; null selects the empty one.
    void SetObjects(const TKOItemAppearanceObjects* value);
    // Whether the list view uses these appearance objects for its rows now.
    bool Active() const;

private:
    TKOCustomListView* m_owner;
    QString m_name;
    TAppearanceType m_type;
    std::map<TItemAppearanceObjectsClass, std::unique_ptr<TKOItemAppearanceObjects>> m_cache;
    std::unique_ptr<TKOItemAppearanceObjects> m_appearance;
    TItemAppearanceObjectsClass m_appearanceClass = nullptr;
    TKOListItemPurpose m_purpose;
};

template <class T>
std::unique_ptr<TKOItemAppearanceObjects> MakeAppearanceObjects() {
    auto objects = std::make_unique<T>();
    objects->AfterConstruction();
    return objects;
}

}  // namespace listview
