#pragma once
// Controls that show one text: the text settings (font, font colour, alignment, word
// wrap, trimming), the styled settings that leave parts of them to the style, the text
// control base that hands both to its style's "text" part, and the label.
//
// A styled setting (family, size, style, font colour, the rest) takes its value from
// the style's "text" part; setting a value here takes it out of the styled settings,
// so the value shows. Without a "text" part in the style (or without a style) the
// control draws its text itself with its own settings, in TextRect.

#include "platform/ui/Font.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Style.h"

namespace ui {

class Text;
namespace internal {
class Presenter;
}

struct TextSettings {
    ui::Font font{QString(), 14, 0};
    TAlphaColor fontColor = Colors::Black;
    TextAlign horzAlign = TextAlign::Leading;
    TextAlign vertAlign = TextAlign::Center;
    bool wordWrap = false;
    TextTrimming trimming = TextTrimming::None;
    bool operator==(const TextSettings&) const = default;
};

enum StyledSetting : unsigned {
    StyledFamily = 1,
    StyledSize = 2,
    StyledStyle = 4,
    StyledFontColor = 8,
    StyledOther = 16,  // alignment, word wrap, trimming
};
using StyledSettings = unsigned;
constexpr StyledSettings AllStyledSettings = StyledFamily | StyledSize | StyledStyle | StyledFontColor | StyledOther;

// `own` with the styled parts replaced by `style`'s.
TextSettings MergeTextSettings(const TextSettings& own, const TextSettings& style, StyledSettings styled);

class TextControl : public StyledControl {
public:
    explicit TextControl(Component* owner = nullptr);
    ~TextControl() override;
    QString ClassName() const override { return QStringLiteral("TTextControl"); }

    const QString& GetText() const { return m_text; }
    void SetText(const QString& text);

    const ui::TextSettings& TextSettings() const { return m_settings; }
    void SetTextSettings(const ui::TextSettings& settings);
    ui::StyledSettings StyledSettings() const { return m_styled; }
    void SetStyledSettings(ui::StyledSettings styled);
    void SetFont(const ui::Font& font);
    void SetFontFamily(const QString& family);
    void SetFontSize(float size);
    void SetFontStyle(FontStyles style);
    void SetFontColor(TAlphaColor color);
    void SetTextAlign(TextAlign align);
    void SetVertTextAlign(TextAlign align);
    void SetWordWrap(bool on);
    void SetTrimming(TextTrimming trimming);
    // The settings in force: the styled ones from the style's "text" part.
    ui::TextSettings ResultingTextSettings() const;

    // The style's "text" part while the style is applied, else null.
    Text* TextObject() const { return m_textObject; }

protected:
    void ApplyStyle() override;
    void FreeStyle() override;
    // Where the control draws its text itself (the local rectangle less padding).
    virtual RectF TextRect() const;
    // The presenter's drawing: the text when the style has no "text" part.
    virtual void DrawContent(Canvas& canvas);
    // After the text or its settings changed (the style part already has them).
    virtual void TextChanged() {}
    void DrawOwnText(Canvas& canvas, const RectF& rect, float opacity) const;

private:
    void UpdateTextObject();

    QString m_text;
    ui::TextSettings m_settings;
    ui::StyledSettings m_styled = AllStyledSettings;
    Text* m_textObject = nullptr;
    ui::TextSettings m_styleSettings;  // the "text" part's own, as the style made it
    internal::Presenter* m_presenter;
};

// A line of text, sized to it with AutoSize.
class Label : public TextControl {
public:
    explicit Label(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TLabel"); }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);

protected:
    void TextChanged() override { FitToText(); }
    void ApplyStyle() override;

private:
    void FitToText();
    bool m_autoSize = false;
};

}  // namespace ui
