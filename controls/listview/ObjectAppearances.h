#pragma once
// Object appearances: each describes one named object of every row of a layout: the
// class of row object it creates, its size, alignment, offset, visibility and
// opacity, its kind's own look (font, colours, button kind), and how the row's
// content or keyed data feeds the object. An appearance keeps a second instance
// holding its default values; RestoreDefaults copies them in (a layout sets its look
// by writing the defaults and restoring).
//
// Every setter stores a changed value and reports it (OnChange), except while the
// defaults are copied in and in a default-values instance. Assign copies between
// appearances of a kind; AssignTo a row object of the kind applies the appearance to
// it (colours of 0 and font parts that are not set are not applied).

#include "controls/listview/ListItemTypes.h"
#include "platform/meta/Value.h"
#include "platform/ui/Component.h"
#include "platform/ui/Graphics.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace listview {

class TKOCustomListView;
class TKOItemAppearanceObjects;
class TKOListItemObject;
class TKOListViewItem;

class TKOObjectAppearance : public rtl::TObject {
public:
    using TDataMember = std::pair<QString, QString>;

    explicit TKOObjectAppearance(bool isDefaultValues = false);
    ~TKOObjectAppearance() override;
    TKOObjectAppearance(const TKOObjectAppearance&) = delete;
    TKOObjectAppearance& operator=(const TKOObjectAppearance&) = delete;

    TKOItemAppearanceObjects* Owner() const { return m_owner; }
    void SetOwner(TKOItemAppearanceObjects* owner) { m_owner = owner; }
    // The name of the row object it creates, also the key of the row data it reads.
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    // The instance holding the default values (null in a default-values instance).
    TKOObjectAppearance* DefaultValuesInstance() const { return m_defaultValues.get(); }
    // Copies `values` into the default-values instance.
    void SetDefaultValues(const TKOObjectAppearance& values);
    bool IsDefaultValues() const { return m_isDefaultValues; }
    const std::vector<TDataMember>& DataMembers() const { return m_dataMembers; }
    void SetDataMembers(std::vector<TDataMember> members) { m_dataMembers = std::move(members); }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    ui::TNotifyEvent OnChange;
    ui::TNotifyEvent OnHeightChange;

    // An update of the owning appearance objects (nothing without an owner).
    void BeginUpdate();
    void EndUpdate();
    void Assign(const TKOObjectAppearance& source) { source.AssignTo(this); }

    // Copies into an appearance of the kind, or applies to a row object of the kind.
    virtual void AssignTo(rtl::TObject* dest) const;
    // While false, changes are not reported.
    virtual bool IsReady() const { return true; }
    // Copies the default values in (inside one update).
    virtual void RestoreDefaults();
    // Creates the row's object of this appearance, fed from the row.
    virtual void CreateObject(TKOListViewItem*) {}
    // Applies the appearance again to the row's object of its name and kind.
    virtual void ResetObject(TKOListViewItem*) {}

protected:
    // Reports a change (OnChange) unless initializing, a default-values instance or
    // not ready.
    void Changed();
    // Installs the default-values instance and copies it in; each kind calls it at the
    // end of its construction unless it is itself a default-values instance.
    void InitializeDefaults(std::unique_ptr<TKOObjectAppearance> defaults);
    // The list view the appearance belongs to, or null.
    TKOCustomListView* ListView() const;
    // The owning appearance objects are given the row's keyed value first; then the
    // object's SetData when they leave it unhandled.
    void FeedKeyedData(TKOListViewItem* item, TKOListItemObject* object) const;
    // The row's object of this name (after making the row's objects), or null.
    TKOListItemObject* RowObject(TKOListViewItem* item) const;
    // False once the appearance is freed (handlers copied into row objects check it).
    std::shared_ptr<bool> AliveToken() const { return m_alive; }

private:
    TKOItemAppearanceObjects* m_owner = nullptr;
    QString m_name;
    std::unique_ptr<TKOObjectAppearance> m_defaultValues;
    bool m_visible = false;
    bool m_initializing = false;
    std::vector<TDataMember> m_dataMembers;
    bool m_isDefaultValues = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Size, alignment, offsets and opacity: what every kind places its object with.
class TKOCommonObjectAppearance : public TKOObjectAppearance {
public:
    explicit TKOCommonObjectAppearance(bool isDefaultValues = false);

    // 0: the internal size. Negative values become 0.
    float Width() const { return m_width; }
    void SetWidth(float width);
    float Height() const { return m_height; }
    void SetHeight(float height);
    TKOListItemAlign Align() const { return m_align; }
    void SetAlign(TKOListItemAlign align);
    TKOListItemAlign VertAlign() const { return m_vertAlign; }
    void SetVertAlign(TKOListItemAlign align);
    TPosition& PlaceOffset() { return m_placeOffset; }
    const TPosition& PlaceOffset() const { return m_placeOffset; }
    float Opacity() const { return m_opacity; }
    void SetOpacity(float opacity);
    // Sizes and offsets the appearance objects compute (UpdateSizes).
    float InternalWidth() const { return m_internalWidth; }
    void SetInternalWidth(float width);
    float InternalHeight() const { return m_internalHeight; }
    void SetInternalHeight(float height);
    TPosition& InternalPlaceOffset() { return m_internalPlaceOffset; }
    const TPosition& InternalPlaceOffset() const { return m_internalPlaceOffset; }

    float WidthWhenVisible() const { return m_width != 0 ? m_width : m_internalWidth; }
    float HeightWhenVisible() const { return m_height != 0 ? m_height : m_internalHeight; }
    float ActualWidth() const { return Visible() ? WidthWhenVisible() : 0; }
    float ActualHeight() const { return Visible() ? HeightWhenVisible() : 0; }
    // Per coordinate the place offset's when not 0, else the internal one's.
    PointF ActualPlaceOffset() const;

    void AssignTo(rtl::TObject* dest) const override;

protected:
    // Copies the common values into another appearance (inside its update).
    void CopyCommonTo(TKOCommonObjectAppearance& dest) const;
    // Applies the common placement to a row object (the caller holds its update);
    // during a style change the object first takes the style's fonts and colours.
    void ApplyCommonTo(TKOListItemObject& dest) const;

private:
    float m_width = 0;
    float m_height = 0;
    TKOListItemAlign m_align = TKOListItemAlign::Leading;
    TKOListItemAlign m_vertAlign = TKOListItemAlign::Leading;
    TPosition m_placeOffset;
    TPosition m_internalPlaceOffset;
    float m_internalWidth = 0;
    float m_internalHeight = 0;
    float m_opacity = 1;
};

// A text ("T" unless named otherwise): creates TKOListItemText.
class TKOCustomTextObjectAppearance : public TKOCommonObjectAppearance {
public:
    explicit TKOCustomTextObjectAppearance(bool isDefaultValues = false);

    TFont& Font() { return m_font; }
    const TFont& Font() const { return m_font; }
    ui::TextAlign TextAlign() const { return m_textAlign; }
    void SetTextAlign(ui::TextAlign align);
    ui::TextAlign TextVertAlign() const { return m_textVertAlign; }
    void SetTextVertAlign(ui::TextAlign align);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    // 0: the colour the style gives.
    TAlphaColor TextColor() const { return m_textColor; }
    void SetTextColor(TAlphaColor color);
    ui::TextTrimming Trimming() const { return m_trimming; }
    void SetTrimming(ui::TextTrimming trimming);
    bool IsDetailText() const { return m_isDetailText; }
    void SetIsDetailText(bool on);
    float FontSize() const { return m_fontSize; }
    void SetFontSize(float size);
    TKOCustomTextObjectAppearance* DefaultValues() const;

    void AssignTo(rtl::TObject* dest) const override;
    void CreateObject(TKOListViewItem* item) override;
    void ResetObject(TKOListViewItem* item) override;

private:
    TFont m_font;
    ui::TextAlign m_textAlign = ui::TextAlign::Center;
    ui::TextAlign m_textVertAlign = ui::TextAlign::Center;
    bool m_wordWrap = false;
    TAlphaColor m_textColor = 0;
    ui::TextTrimming m_trimming = ui::TextTrimming::None;
    bool m_isDetailText = false;
    float m_fontSize = 0;
};
using TKOTextObjectAppearance = TKOCustomTextObjectAppearance;

// An image ("I"): creates TKOListItemImage.
class TKOCustomImageObjectAppearance : public TKOCommonObjectAppearance {
public:
    explicit TKOCustomImageObjectAppearance(bool isDefaultValues = false);
    TKOImageScalingMode ScalingMode() const { return m_scalingMode; }
    void SetScalingMode(TKOImageScalingMode mode);
    TKOCustomImageObjectAppearance* DefaultValues() const;

    void AssignTo(rtl::TObject* dest) const override;
    void CreateObject(TKOListViewItem* item) override;
    void ResetObject(TKOListViewItem* item) override;

private:
    TKOImageScalingMode m_scalingMode = TKOImageScalingMode::StretchWithAspect;
};
using TKOImageObjectAppearance = TKOCustomImageObjectAppearance;

// An accessory ("A"): creates TKOListItemAccessory.
class TKOCustomAccessoryObjectAppearance : public TKOCommonObjectAppearance {
public:
    explicit TKOCustomAccessoryObjectAppearance(bool isDefaultValues = false);
    TKOAccessoryType AccessoryType() const { return m_accessoryType; }
    void SetAccessoryType(TKOAccessoryType type);
    TKOCustomAccessoryObjectAppearance* DefaultValues() const;

    void AssignTo(rtl::TObject* dest) const override;
    void CreateObject(TKOListViewItem* item) override;
    void ResetObject(TKOListViewItem* item) override;

private:
    TKOAccessoryType m_accessoryType = TKOAccessoryType::More;
};
using TKOAccessoryObjectAppearance = TKOCustomAccessoryObjectAppearance;

// A text button ("B"): creates TKOListItemTextButton.
class TKOCustomTextButtonObjectAppearance : public TKOCommonObjectAppearance {
public:
    explicit TKOCustomTextButtonObjectAppearance(bool isDefaultValues = false);

    TKOTextButtonType ButtonType() const { return m_buttonType; }
    void SetButtonType(TKOTextButtonType type);
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    TFont& Font() { return m_font; }
    const TFont& Font() const { return m_font; }
    ui::TextTrimming Trimming() const { return m_trimming; }
    void SetTrimming(ui::TextTrimming trimming);
    ui::TextAlign TextAlign() const { return m_textAlign; }
    void SetTextAlign(ui::TextAlign align);
    ui::TextAlign TextVertAlign() const { return m_textVertAlign; }
    void SetTextVertAlign(ui::TextAlign align);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    TAlphaColor TextColor() const { return m_textColor; }
    void SetTextColor(TAlphaColor color);
    TAlphaColor TintColor() const { return m_tintColor; }
    void SetTintColor(TAlphaColor color);
    TAlphaColor PressedTextColor() const { return m_pressedTextColor; }
    void SetPressedTextColor(TAlphaColor color);
    TAlphaColor TextShadowColor() const { return m_textShadowColor; }
    void SetTextShadowColor(TAlphaColor color);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    TKOCustomTextButtonObjectAppearance* DefaultValues() const;

    // Given to the buttons it creates as their click handler.
    ui::TNotifyEvent OnControlClick;
    ui::TNotifyEvent OnControlChange;
    virtual void DoControlClick();
    virtual void DoControlChange();

    void AssignTo(rtl::TObject* dest) const override;
    void CreateObject(TKOListViewItem* item) override;
    void ResetObject(TKOListViewItem* item) override;

private:
    TKOTextButtonType m_buttonType = TKOTextButtonType::Normal;
    QString m_text;
    TFont m_font;
    ui::TextTrimming m_trimming = ui::TextTrimming::None;
    ui::TextAlign m_textVertAlign = ui::TextAlign::Center;
    ui::TextAlign m_textAlign = ui::TextAlign::Center;
    bool m_wordWrap = false;
    TAlphaColor m_textColor = 0;
    TAlphaColor m_tintColor = 0;
    TAlphaColor m_pressedTextColor = 0;
    TAlphaColor m_textShadowColor = 0;
    bool m_enabled = true;
    // While resetting the row's "B": the row's own button text stays.
    mutable bool m_hasButtonText = false;
};
using TKOTextButtonObjectAppearance = TKOCustomTextButtonObjectAppearance;

// A glyph button ("G"): creates TKOListItemGlyphButton.
class TKOCustomGlyphButtonObjectAppearance : public TKOCommonObjectAppearance {
public:
    explicit TKOCustomGlyphButtonObjectAppearance(bool isDefaultValues = false);

    TKOGlyphButtonType ButtonType() const { return m_buttonType; }
    void SetButtonType(TKOGlyphButtonType type);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool ClickOnSelect() const { return m_clickOnSelect; }
    void SetClickOnSelect(bool on);
    TKOCustomGlyphButtonObjectAppearance* DefaultValues() const;

    ui::TNotifyEvent OnControlClick;
    ui::TNotifyEvent OnControlChange;
    virtual void DoControlClick();
    virtual void DoControlChange();

    void AssignTo(rtl::TObject* dest) const override;
    void CreateObject(TKOListViewItem* item) override;
    void ResetObject(TKOListViewItem* item) override;

private:
    TKOGlyphButtonType m_buttonType = TKOGlyphButtonType::Add;
    bool m_enabled = true;
    bool m_clickOnSelect = true;
};
using TKOGlyphButtonObjectAppearance = TKOCustomGlyphButtonObjectAppearance;

}  // namespace listview
