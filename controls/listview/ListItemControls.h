#pragma once
// The row objects that react to touch. A simple control is pressed by a touch that
// lands inside its rectangle grown by TouchExpand and clicks when the touch is
// released over it. The glyph button (add, delete, check box) shows only in edit
// mode and animates its check; the text button is a style-image button with a
// caption, drawn in two passes (background, then text); the embedded control hosts
// controls of the tree inside a row.

#include "controls/listview/ListItemObjects.h"
#include "controls/listview/ListViewPlatform.h"

#include <functional>

namespace ui {
class Control;
class TextLayout;
}  // namespace ui

namespace listview {

class TKOListItemSimpleControl : public TKOListItemObject {
public:
    static constexpr float DefaultTouchExpand = 8;

    explicit TKOListItemSimpleControl(TKOListItem* owner);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Pressed() const { return m_pressed; }
    bool MouseOver() const { return m_mouseOver; }
    float TouchExpand() const { return m_touchExpand; }
    void SetTouchExpand(float expand) { m_touchExpand = expand; }
    ui::TNotifyEvent OnClick;

    // In LocalRect grown by TouchExpand on every side (left and top inclusive).
    bool PointInLocalRect(PointF point) const;

    bool MouseDown(ui::MouseButton button, ui::ShiftState shift, PointF point) override;
    void MouseMove(ui::ShiftState shift, PointF point) override;
    // Clicks when the release lands over the object.
    void MouseUp(ui::MouseButton button, ui::ShiftState shift, PointF point) override;

    virtual bool CanPress() const { return true; }
    virtual void Click();
    virtual void DoEnabledChange();

private:
    bool m_enabled = true;
    bool m_pressed = false;
    bool m_mouseOver = false;
    float m_touchExpand = DefaultTouchExpand;
};

class TKOListItemGlyphButton : public TKOListItemSimpleControl {
public:
    // The check transition's length and its timer's period.
    static constexpr double TransitionSeconds = 0.15;
    static constexpr int TransitionTimerMs = 17;

    explicit TKOListItemGlyphButton(TKOListItem* owner);
    ~TKOListItemGlyphButton() override;

    TKOGlyphButtonType ButtonType() const { return m_buttonType; }
    void SetButtonType(TKOGlyphButtonType type);
    // The row's selection clicks the button (and a touch does not press it).
    bool ClickOnSelect() const { return m_clickOnSelect; }
    void SetClickOnSelect(bool on) { m_clickOnSelect = on; }
    bool Checked() const { return m_checked; }
    // A change starts the check transition and fires OnChange.
    void SetChecked(bool checked);
    ui::TNotifyEvent OnChange;

    // Progress of the check transition: 0 unchecked, 1 checked.
    float TransitionAlpha() const { return m_transitionAlpha; }
    bool TransitionRunning() const { return m_transitionTimer != 0; }

    // A Boolean value sets Checked; anything else is ignored.
    void SetData(const meta::TValue& value) override;
    void DoSelect() override;
    void CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) override;
    bool MouseDown(ui::MouseButton button, ui::ShiftState shift, PointF point) override;
    void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) override;
    void Click() override;
    virtual void DoCheckedChange();

private:
    void TransitionTick();
    void EndTransition();

    TKOGlyphButtonType m_buttonType = TKOGlyphButtonType::Add;
    bool m_clickOnSelect = false;
    bool m_checked = false;
    float m_transitionAlpha = 0;
    // The timer runs on the list view's timer service (the process timers without one).
    uint64_t m_transitionTimer = 0;
    IFMXTimerService* m_timerService = nullptr;
    double m_transitionStart = 0;
};

class TKOListItemTextButton : public TKOListItemSimpleControl {
public:
    explicit TKOListItemTextButton(TKOListItem* owner);
    ~TKOListItemTextButton() override;

    TKOTextButtonType ButtonType() const { return m_buttonType; }
    void SetButtonType(TKOTextButtonType type);
    // Tints the style images (0: their own colours).
    TAlphaColor TintColor() const { return m_tintColor; }
    void SetTintColor(TAlphaColor color);
    TFont& Font() { return m_font; }
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    ui::TextAlign TextAlign() const { return m_textAlign; }
    void SetTextAlign(ui::TextAlign align);
    ui::TextAlign TextVertAlign() const { return m_textVertAlign; }
    void SetTextVertAlign(ui::TextAlign align);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    TAlphaColor TextColor() const { return m_textColor; }
    void SetTextColor(TAlphaColor color);
    TAlphaColor PressedTextColor() const { return m_pressedTextColor; }
    void SetPressedTextColor(TAlphaColor color);
    TAlphaColor TextShadowColor() const { return m_textShadowColor; }
    void SetTextShadowColor(TAlphaColor color);
    TPosition& TextShadowOffset() { return m_textShadowOffset; }
    ui::TextTrimming Trimming() const { return m_trimming; }
    void SetTrimming(ui::TextTrimming trimming);
    const ui::TextLayout* Layout() const { return m_layout.get(); }

    // The text as a string value; an empty value sets the empty text.
    void SetData(const meta::TValue& value) override;
    void DoResize() override;
    int GetRenderPassCount() const override;
    void UpdateValuesFromResources() override;
    void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) override;
    // Not while the list moves into edit mode.
    bool CanPress() const override;
    void DoEnabledChange() override;

    bool LayoutChanged = true;

private:
    void TextChanged();
    float RenderOpacity(TKOListItemDrawStates states) const;

    TKOTextButtonType m_buttonType = TKOTextButtonType::Normal;
    TAlphaColor m_tintColor = 0;
    QString m_text;
    TFont m_font;
    std::unique_ptr<ui::TextLayout> m_layout;
    ui::TextAlign m_textAlign = ui::TextAlign::Center;
    ui::TextAlign m_textVertAlign = ui::TextAlign::Center;
    bool m_wordWrap = false;
    TAlphaColor m_textColor = 0xFF000000;
    ui::TextTrimming m_trimming = ui::TextTrimming::None;
    TPosition m_textShadowOffset{0, 1};
    TAlphaColor m_textShadowColor = 0;
    TAlphaColor m_pressedTextColor = 0xFFFFFFFF;
    float m_layoutOpacity = -1;
};

class TKOListItemEmbeddedControl;

// The container of an embedded control's controls: a child of the list view that
// the tree itself neither paints nor hit-tests; the row object paints its controls
// into the row and finds them under a point.
class TKOListItemControlContainer;

class TKOListItemEmbeddedControl : public TKOListItemObject {
public:
    explicit TKOListItemEmbeddedControl(TKOListItem* owner);
    ~TKOListItemEmbeddedControl() override;

    // Put the row's controls into the container (SetParent).
    ui::Control* Container() const;

    ui::Control* ObjectAtPoint(PointF point) override;
    void Render(ui::Canvas& canvas, int drawItemIndex, TKOListItemDrawStates states, int subPassNo) override;

private:
    void PlaceContainer();
    TKOListItemControlContainer* m_container;  // owned
};

}  // namespace listview
