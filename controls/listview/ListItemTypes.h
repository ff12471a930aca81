#pragma once
// The small types the list view and its row objects share: enumeration sets, the
// enumerations of placement, purpose and drawing state, a font that remembers which
// of its parts were set and reports its changes, a reporting position and bounds,
// a bitmap that can travel as row data, the interfaces through which row objects ask
// their list view for its state and its style, and the style resources record.

#include "platform/rtl/Object.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Graphics.h"

#include <QString>
#include <array>
#include <functional>

namespace ui {
class StyleImage;
}

namespace listview {

using ui::PointF;
using ui::RectF;
using ui::SizeF;
using ui::TAlphaColor;

// A set of the values of an enumeration with ordinals below 32 (bit n = ordinal n).
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values) {
        for (E v : values) m_bits |= Bit(v);
    }
    static constexpr TSet FromBits(unsigned bits) {
        TSet s;
        s.m_bits = bits;
        return s;
    }
    constexpr unsigned Bits() const { return m_bits; }
    constexpr bool Contains(E v) const { return (m_bits & Bit(v)) != 0; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr void Include(E v) { m_bits |= Bit(v); }
    constexpr void Exclude(E v) { m_bits &= ~Bit(v); }
    constexpr TSet operator|(TSet o) const { return FromBits(m_bits | o.m_bits); }
    constexpr TSet operator&(TSet o) const { return FromBits(m_bits & o.m_bits); }
    constexpr TSet operator-(TSet o) const { return FromBits(m_bits & ~o.m_bits); }
    constexpr bool Intersects(TSet o) const { return (m_bits & o.m_bits) != 0; }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr unsigned Bit(E v) { return 1u << unsigned(v); }
    unsigned m_bits = 0;
};

enum class TKOListItemAlign { Leading, Center, Trailing };
enum class TKOListItemPurpose { None, Header, Footer };
using TListItemPurposes = TSet<TKOListItemPurpose>;
enum class TKOListItemDrawState { Selected, Deleting, EditMode };
using TKOListItemDrawStates = TSet<TKOListItemDrawState>;
enum class TKOImageScalingMode { StretchWithAspect, Original, Stretch };
enum class TKOAccessoryType { More, Checkmark, Detail };
enum class TKOGlyphButtonType { Add, Delete, Checkbox };
enum class TKOTextButtonType { Normal, Delete };

// A font with change reporting. Each part (family, size, style) remembers whether it
// was set, so that an appearance applies only the parts it sets.
class TFont {
public:
    static constexpr float DefaultSize = 12;

    TFont() = default;
    TFont(const QString& family, float size, ui::FontStyles style = 0);
    TFont(const TFont& other);
    TFont& operator=(const TFont& other);

    const QString& Family() const { return m_family; }
    void SetFamily(const QString& family);
    float Size() const { return m_size; }
    void SetSize(float size);
    ui::FontStyles Style() const { return m_style; }
    void SetStyle(ui::FontStyles style);
    bool IsFamilySet() const { return m_familySet; }
    bool IsSizeSet() const { return m_sizeSet; }
    bool IsStyleSet() const { return m_styleSet; }
    bool IsAnySet() const { return m_familySet || m_sizeSet || m_styleSet; }

    // Values and set-flags of `source`, with one change report when anything differs.
    void Assign(const TFont& source);
    // Takes a style's font: every part counts as set.
    void AssignFont(const ui::Font& font);
    ui::Font ToFont() const { return {m_family, m_size, m_style}; }
    bool SameValues(const TFont& o) const { return m_family == o.m_family && m_size == o.m_size && m_style == o.m_style; }

    std::function<void()> OnChanged;

private:
    void Changed();
    QString m_family;
    float m_size = DefaultSize;
    ui::FontStyles m_style = 0;
    bool m_familySet = false;
    bool m_sizeSet = false;
    bool m_styleSet = false;
};

// A point whose changes are reported.
class TPosition {
public:
    TPosition() = default;
    TPosition(float x, float y) : m_x(x), m_y(y) {}
    TPosition(const TPosition&) = delete;
    TPosition& operator=(const TPosition&) = delete;

    float X() const { return m_x; }
    float Y() const { return m_y; }
    void SetX(float x) { SetPoint({x, m_y}); }
    void SetY(float y) { SetPoint({m_x, y}); }
    PointF Point() const { return {m_x, m_y}; }
    void SetPoint(PointF p);
    bool Differs(const TPosition& o) const { return m_x != o.m_x || m_y != o.m_y; }

    std::function<void()> OnChange;

private:
    float m_x = 0;
    float m_y = 0;
};

// Four distances (left, top, right, bottom) whose changes are reported.
class TBounds {
public:
    TBounds() = default;
    TBounds(float l, float t, float r, float b) : m_value(l, t, r, b) {}
    TBounds(const TBounds&) = delete;
    TBounds& operator=(const TBounds&) = delete;

    float Left() const { return m_value.left; }
    float Top() const { return m_value.top; }
    float Right() const { return m_value.right; }
    float Bottom() const { return m_value.bottom; }
    const ui::Bounds& Value() const { return m_value; }
    void SetValue(const ui::Bounds& value);
    RectF Rect() const { return {m_value.left, m_value.top, m_value.right, m_value.bottom}; }

    std::function<void()> OnChange;

private:
    ui::Bounds m_value;
};

// A bitmap that can be stored as a row's data (a meta::TValue holding an object).
class TBitmap : public rtl::TObject, public ui::Bitmap {
public:
    using ui::Bitmap::Bitmap;
    TBitmap() = default;
    explicit TBitmap(const ui::Bitmap& b) : ui::Bitmap(b) {}
};

class TKOListItem;
class TKOListItemStyleResources;

// What a row object asks of its list view.
class IKOListViewController {
public:
    virtual ~IKOListViewController() = default;
    // Progress 0..1 of the switch into edit mode.
    virtual float GetEditModeTransitionAlpha() const = 0;
    // Progress 0..1 of the delete button's animation.
    virtual float GetDeleteModeTransitionAlpha() const = 0;
    // The platform offers deletion in edit mode.
    virtual bool IsDeleteModeAllowed() const = 0;
    // Shows the row's delete button (show) or none.
    virtual void SetDeleteButtonItem(TKOListItem* item, bool show) = 0;
    // How far the row's content moves right in edit mode.
    virtual float GetItemEditOffset(TKOListItem* item) = 0;
    // Where the row's content is cut while its delete button shows (0 for other rows).
    virtual float GetItemDeleteCutoff(TKOListItem* item) = 0;
    // The row's selection alpha relative to full selection, at most 1.
    virtual float GetItemSelectionAlpha(TKOListItem* item) = 0;
    // The list view's local rectangle.
    virtual RectF GetClientRect() const = 0;
};

// The list view's style resources, refreshed from its style when stale.
class IKOListItemStyleResources {
public:
    virtual ~IKOListItemStyleResources() = default;
    virtual TKOListItemStyleResources* GetStyleResources() = 0;
};

// What the list view takes from its style for the row objects. The images are
// references into the list view's style tree (not owned, null when the style has
// none); a colour of 0 and a font with no part set mean "the style holds none".
class TKOListItemStyleResources {
public:
    // A pair of style images: normal and selected (accessories) or pressed (buttons).
    struct TButtonStyleObject {
        ui::StyleImage* Normal = nullptr;
        ui::StyleImage* Pressed = nullptr;
    };

    std::array<TButtonStyleObject, 3> AccessoryImages;  // by TKOAccessoryType: normal, selected
    TFont HeaderTextFont;
    TAlphaColor HeaderTextColor = 0;
    TAlphaColor HeaderTextShadowColor = 0;
    TFont DefaultTextFont;
    TAlphaColor DefaultTextColor = 0;
    TFont DetailTextFont;
    TAlphaColor DetailTextColor = 0;
    TAlphaColor DefaultTextSelectedColor = 0;
    TButtonStyleObject ButtonAddItemStyleImage;
    TButtonStyleObject ButtonDeleteItemStyleImage;
    TButtonStyleObject ButtonNormalStyleImage;
    TButtonStyleObject ButtonDeleteStyleImage;
    TButtonStyleObject ButtonCheckboxStyleImage;
    TFont ButtonTextFont;
    TAlphaColor ButtonTextColor = 0;
    TAlphaColor ButtonTextPressedColor = 0;
    TFont DeleteButtonTextFont;
    TAlphaColor DeleteButtonTextColor = 0;
    TAlphaColor DeleteButtonTextPressedColor = 0;
    TAlphaColor ScrollingStretchGlowColor = 0;
    TAlphaColor PullRefreshIndicatorColor = 0;
    TAlphaColor PullRefreshStrokeColor = 0;

    TButtonStyleObject& AccessoryImage(TKOAccessoryType type) { return AccessoryImages[size_t(type)]; }
};

}  // namespace listview
