#pragma once
// The built-in row layouts: a custom layout whose six standard objects a form may
// restyle, a section header, and the item layouts (text; text with a right detail;
// image with text; image with text and a right button; image with two lines; image
// with two lines and a right button), most with edit-mode variants that show a delete
// glyph or a check box. A variant shares its base layout's family, so switching a
// row between them keeps the row's objects and only changes their look.
//
// RegisterPresetAppearances puts them into the registry in their fixed order (the
// registry does it once, before its first use).

#include "controls/listview/ItemAppearances.h"

namespace listview {

// A preset: the family whose rows' objects it takes over, and whether it serves rows
// in edit mode.
class TPresetBase : public TKOPresetItemObjects {
public:
    static TItemAppearanceObjectsClass StaticClass();
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }
    TItemAppearanceObjectsClass GetGroupClass() const override { return m_groupClass; }
    bool GetIsItemEdit() const override { return m_isItemEdit; }

protected:
    TPresetBase(TItemAppearanceObjectsClass groupClass, bool isItemEdit) : m_groupClass(groupClass), m_isItemEdit(isItemEdit) {}
    // Shows the object appearances by their default values.
    static void Show(TKOCommonObjectAppearance& appearance);
    // The edit variant's glyph: a visible delete glyph or check box.
    void ShowGlyph(TKOGlyphButtonType type);
    // W: the list's width less its final item spaces (scroll bar included); false
    // without a list view.
    bool UsableWidth(float& width) const;

private:
    TItemAppearanceObjectsClass m_groupClass;
    bool m_isItemEdit;
};

#define KO_PRESET_CLASS(Name)                                                \
    static TItemAppearanceObjectsClass StaticClass();                        \
    TItemAppearanceObjectsClass ClassType() const override { return StaticClass(); }

class TCustomizeItemObjects : public TPresetBase {
public:
    TCustomizeItemObjects();
    KO_PRESET_CLASS(TCustomizeItemObjects)
};

class TListItemAppearance : public TPresetBase {
public:
    explicit TListItemAppearance(bool isItemEdit = false);
    KO_PRESET_CLASS(TListItemAppearance)
    void UpdateSizes() override;
};
class TListItemDeleteAppearance : public TListItemAppearance {
public:
    TListItemDeleteAppearance();
    KO_PRESET_CLASS(TListItemDeleteAppearance)
};
class TListItemShowCheckAppearance : public TListItemAppearance {
public:
    TListItemShowCheckAppearance();
    KO_PRESET_CLASS(TListItemShowCheckAppearance)
};

class TListItemRightDetailAppearance : public TPresetBase {
public:
    explicit TListItemRightDetailAppearance(bool isItemEdit = false);
    KO_PRESET_CLASS(TListItemRightDetailAppearance)
    void UpdateSizes() override;
};
class TListItemRightDetailDeleteAppearance : public TListItemRightDetailAppearance {
public:
    TListItemRightDetailDeleteAppearance();
    KO_PRESET_CLASS(TListItemRightDetailDeleteAppearance)
};
class TListItemRightDetailShowCheckAppearance : public TListItemRightDetailAppearance {
public:
    TListItemRightDetailShowCheckAppearance();
    KO_PRESET_CLASS(TListItemRightDetailShowCheckAppearance)
};

class TImageListItemAppearance : public TPresetBase {
public:
    explicit TImageListItemAppearance(bool isItemEdit = false);
    KO_PRESET_CLASS(TImageListItemAppearance)
    void UpdateSizes() override;
};
class TImageListItemDeleteAppearance : public TImageListItemAppearance {
public:
    TImageListItemDeleteAppearance();
    KO_PRESET_CLASS(TImageListItemDeleteAppearance)
};
class TImageListItemShowCheck : public TImageListItemAppearance {
public:
    TImageListItemShowCheck();
    KO_PRESET_CLASS(TImageListItemShowCheck)
};

class TImageListItemBottomDetailAppearance : public TPresetBase {
public:
    explicit TImageListItemBottomDetailAppearance(bool isItemEdit = false);
    KO_PRESET_CLASS(TImageListItemBottomDetailAppearance)
    void UpdateSizes() override;

protected:
    TImageListItemBottomDetailAppearance(TItemAppearanceObjectsClass groupClass, bool isItemEdit, bool rightButton);

private:
    // The text button takes the accessory's place.
    bool m_rightButton = false;
};
class TImageListItemBottomDetailShowCheckAppearance : public TImageListItemBottomDetailAppearance {
public:
    TImageListItemBottomDetailShowCheckAppearance();
    KO_PRESET_CLASS(TImageListItemBottomDetailShowCheckAppearance)
};

// As the two-line image layout with the text button in place of the accessory.
class TImageListItemBottomDetailRightButtonAppearance : public TImageListItemBottomDetailAppearance {
public:
    explicit TImageListItemBottomDetailRightButtonAppearance(bool isItemEdit = false);
    KO_PRESET_CLASS(TImageListItemBottomDetailRightButtonAppearance)
};
class TImageListItemBottomDetailRightButtonShowCheckAppearance : public TImageListItemBottomDetailRightButtonAppearance {
public:
    TImageListItemBottomDetailRightButtonShowCheckAppearance();
    KO_PRESET_CLASS(TImageListItemBottomDetailRightButtonShowCheckAppearance)
};

class TImageListItemRightButtonAppearance : public TPresetBase {
public:
    explicit TImageListItemRightButtonAppearance(bool isItemEdit = false);
    KO_PRESET_CLASS(TImageListItemRightButtonAppearance)
    void UpdateSizes() override;
};
class TImageListItemRightButtonDeleteAppearance : public TImageListItemRightButtonAppearance {
public:
    TImageListItemRightButtonDeleteAppearance();
    KO_PRESET_CLASS(TImageListItemRightButtonDeleteAppearance)
};
class TImageListItemRightButtonShowCheckAppearance : public TImageListItemRightButtonAppearance {
public:
    TImageListItemRightButtonShowCheckAppearance();
    KO_PRESET_CLASS(TImageListItemRightButtonShowCheckAppearance)
};

// Section headers and footers: the text across the row, 24 points high.
class TListHeaderObjects : public TPresetBase {
public:
    TListHeaderObjects();
    KO_PRESET_CLASS(TListHeaderObjects)
    int GetDefaultHeight() const override { return 24; }
    void UpdateSizes() override;
};

#undef KO_PRESET_CLASS

namespace registry {
// Registers the presets in their order (the empty appearance is already first).
void RegisterPresetAppearances();
}  // namespace registry

}  // namespace listview
