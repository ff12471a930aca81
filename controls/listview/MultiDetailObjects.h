#pragma once
// The row objects of the application's own rows: a strip of tag chips, an action
// button drawn from two stacked icon-font glyphs with an optional caption, and a
// background spanning the whole row with coloured border sides. Each comes as an
// item object that places and paints itself, appearance data (the look every row
// shares, owned by the object appearance and referenced by each row's object) and
// instance data (what differs per row: the screens put one per row and object name
// into the row's keyed data, and the object takes it through SetData).
//
// Instance data is not owned by the objects: a row keeps it (TKOListViewItem::SetData
// with ownership) for as long as its objects may refer to it.

#include "controls/listview/ListItemControls.h"
#include "controls/listview/ObjectAppearances.h"

#include <memory>
#include <vector>

namespace listview {

enum class TKOTagObjectBackgroundAppearance { Rectangle, RoundedRectangle, Circle };
enum class TKOActionButtonShape { Round, Rect };
// The caption's place; `right` sets no box of its own (the caption keeps the glyph
// rectangle).
enum class TKOActionButtonTextPosition { right, center, bottom };

// --- tags

class TKOTagInstanceDataBase : public rtl::TObject {
public:
    TAlphaColor BackgroundColor = 0;
    // Leading chips run from the left, trailing ones from the right; centred chips are
    // not drawn.
    ui::TextAlign align = ui::TextAlign::Center;
};

class TKOTagInstanceDataTag : public TKOTagInstanceDataBase {
public:
    QString Text;
    TAlphaColor TextColor = 0;
    // A font of the caller's (not owned); null: the appearance's font.
    const TFont* FontOverride = nullptr;
};

class TKOTagInstanceDataImage : public TKOTagInstanceDataBase {
public:
    ui::Bitmap Bitmap;
};

// A row's chips in display order per end; owns them.
class TKOTagInstanceDataList : public rtl::TObject {
public:
    std::vector<std::unique_ptr<TKOTagInstanceDataBase>> Items;
    // Appends a chip and returns it.
    template <class T>
    T* Add() {
        Items.push_back(std::make_unique<T>());
        return static_cast<T*>(Items.back().get());
    }
};

class TKOTagAppearanceData : public rtl::TObject {
public:
    // The tag object appearance's own font, shared by reference.
    const TFont* Font = nullptr;
    ui::TextTrimming Trimming = ui::TextTrimming::None;
    ui::TextAlign TextVertAlign = ui::TextAlign::Center;
    ui::TextAlign TextAlign = ui::TextAlign::Center;
    bool WordWrap = false;
    TKOTagObjectBackgroundAppearance BackgroundAppearance = TKOTagObjectBackgroundAppearance::Rectangle;
    float Gap = 0;
    float EdgeRadius = 0;
    TAlphaColor BackgroundLineColor = 0;
    TAlphaColor BackgroundLineColorSelected = 0;
};

class TKOListItemTag : public TKOListItemObject {
public:
    // Chip text is laid out at this size whatever the font says.
    static constexpr float ChipFontSize = 10;

    explicit TKOListItemTag(TKOListItem* owner);
    ~TKOListItemTag() override;

    TKOTagInstanceDataList* InstanceData() const { return m_instanceData; }
    TKOTagAppearanceData* AppearanceData() const { return m_appearanceData; }
    void SetAppearanceData(TKOTagAppearanceData* data) { m_appearanceData = data; }
    // The list view's client width at the last placement.
    float TotalWidth() const { return m_totalWidth; }

    // A tag list becomes the object's chips; an empty value leaves it without chips;
    // anything else is ignored.
    void SetData(const meta::TValue& value) override;
    void CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) override;
    void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) override;

private:
    std::unique_ptr<ui::TextLayout> m_layout;
    TKOTagInstanceDataList* m_instanceData = nullptr;
    TKOTagAppearanceData* m_appearanceData = nullptr;
    float m_totalWidth = 0;
};

class TKOTagObjectAppearance : public TKOCustomTextObjectAppearance {
public:
    explicit TKOTagObjectAppearance(bool isDefaultValues = false);
    TKOTagAppearanceData& AppearanceData() const { return *m_data; }

    void CreateObject(TKOListViewItem* item) override;
    void ResetObject(TKOListViewItem* item) override;

private:
    std::unique_ptr<TKOTagAppearanceData> m_data;
};

// --- action buttons

class TKOActionButtonInstanceData : public rtl::TObject {
public:
    // Drawn only when true (the touch area exists either way).
    bool Visible = false;
    QString Text;
    // Characters of the icon font.
    QString BackgroundGlyph;
    QString ForegroundGlyph;
    TAlphaColor BackgroundGlyphColor = 0;
    TAlphaColor ForegroundGlyphColor = 0;
    // 0: the appearance's foreground glyph size.
    float OverrideForegroundGlyphSize = 0;
    bool IsOverrideTextColor = false;
    TAlphaColor TextColor = 0;
};

class TKOActionButtonAppearanceData : public rtl::TObject {
public:
    TAlphaColor TextColor = 0;
    TKOActionButtonShape Shape = TKOActionButtonShape::Round;
    bool ShowText = false;
    TKOActionButtonTextPosition TextPosition = TKOActionButtonTextPosition::right;
    TAlphaColor BackgroundColor = 0;
    bool ShowBackground = false;
    TFont Font;
    ui::TextTrimming Trimming = ui::TextTrimming::None;
    ui::TextAlign TextVertAlign = ui::TextAlign::Center;
    ui::TextAlign TextAlign = ui::TextAlign::Center;
    bool WordWrap = false;
    bool showBorder = false;
    TAlphaColor borderColor = 0;
    ui::StrokeDash borderStrokeDash = ui::StrokeDash::Solid;
    float BackGroundGlyphSize = 0;
    float ForeGroundGlyphSize = 0;
    // Distances added to the edges of the button's rectangle for the glyphs.
    ui::Bounds GlyphMargins;
    // Height of the caption's box under the button (`bottom`).
    float CTextHeightBottom = 0;
    float CTextWidthRight = 0;
    bool useStandardFontForForegroundGlyph = false;
};

class TKOListItemActionButton : public TKOListItemSimpleControl {
public:
    explicit TKOListItemActionButton(TKOListItem* owner);
    ~TKOListItemActionButton() override;

    TKOActionButtonInstanceData* InstanceData = nullptr;
    TKOActionButtonAppearanceData* AppearanceData() const { return m_appearanceData; }
    void SetAppearanceData(TKOActionButtonAppearanceData* data) { m_appearanceData = data; }

    // Instance data becomes the button's; an empty value clears it; anything else is
    // ignored.
    void SetData(const meta::TValue& value) override;
    void CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) override;
    void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) override;
    // The colour the caption under the button is drawn in: `color`, or black or white
    // when `color` would not read on the background its row shows in these states.
    TAlphaColor CaptionColor(TAlphaColor color, TKOListItemDrawStates states) const;

private:
    std::unique_ptr<ui::TextLayout> m_layout;
    TFont m_glyphFont;
    TFont m_boldFont;
    TKOActionButtonAppearanceData* m_appearanceData = nullptr;
};

class TKOActionButtonObjectAppearance : public TKOCustomTextObjectAppearance {
public:
    explicit TKOActionButtonObjectAppearance(bool isDefaultValues = false);
    TKOActionButtonAppearanceData& AppearanceData() const { return *m_data; }
    // Fired with the pressed button as sender.
    ui::TNotifyEvent OnClick;

    void CreateObject(TKOListViewItem* item) override;
    void ResetObject(TKOListViewItem* item) override;

private:
    std::unique_ptr<TKOActionButtonAppearanceData> m_data;
};

// --- background

class TKOBackgroundInstanceData : public rtl::TObject {
public:
    TAlphaColor Color = 0;
    TAlphaColor SelectedColor = 0;
    TAlphaColor borderColor = 0;
    TAlphaColor borderSelectedColor = 0;
    ui::Sides borderSides = 0;
};

class TKOBackgroundAppearanceData : public rtl::TObject {};

class TKOListItemBackground : public TKOListItemObject {
public:
    explicit TKOListItemBackground(TKOListItem* owner);

    TKOBackgroundInstanceData* InstanceData = nullptr;
    TKOBackgroundAppearanceData* AppearanceData() const { return m_appearanceData; }
    void SetAppearanceData(TKOBackgroundAppearanceData* data) { m_appearanceData = data; }

    void SetData(const meta::TValue& value) override;
    // Spans the whole list width whatever the edit-mode offsets.
    void CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) override;
    void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) override;
    // The fill the row shows in these draw states: its colour, or toward the selected
    // colour by the row's selection alpha when selected; 0 without instance data.
    TAlphaColor ShownColor(TKOListItemDrawStates states) const;

private:
    TAlphaColor SelectionShown(TAlphaColor color, TAlphaColor selected, TKOListItemDrawStates states) const;
    TKOBackgroundAppearanceData* m_appearanceData = nullptr;
};

class TKOBackgroundObjectAppearance : public TKOCustomTextObjectAppearance {
public:
    explicit TKOBackgroundObjectAppearance(bool isDefaultValues = false);
    TKOBackgroundAppearanceData& AppearanceData() const { return *m_data; }

    void CreateObject(TKOListViewItem* item) override;
    void ResetObject(TKOListViewItem* item) override;

private:
    std::unique_ptr<TKOBackgroundAppearanceData> m_data;
};

}  // namespace listview
