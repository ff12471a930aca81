/*
 * Resolves a control's own text settings against those of its style and gets the text drawn, by
 * the style's "text" part or by the control itself. A change of text, settings or styled bits runs
 * UpdateTextObject, TextChanged and Repaint in that order, so a subclass hook finds the part up to
 * date. ApplyStyle records the part's settings and FreeStyle forgets the part, after which the own
 * settings apply alone. The label uses the same hooks to resize itself to its text.
 */
#include "platform/ui/TextControl.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/internal/Presenter.h"

#include <cmath>

namespace ui {

TextSettings MergeTextSettings(const TextSettings& own, const TextSettings& style, StyledSettings styled) {
    TextSettings out = own;
    if (styled & StyledFamily) out.font.family = style.font.family;
    if (styled & StyledSize) out.font.size = style.font.size;
    if (styled & StyledStyle) out.font.style = style.font.style;
    if (styled & StyledFontColor) out.fontColor = style.fontColor;
    // One bit covers four settings, so a call such as SetWordWrap also detaches both alignments
    // and the trimming from the style.
    if (styled & StyledOther) {
        out.horzAlign = style.horzAlign;
        out.vertAlign = style.vertAlign;
        out.wordWrap = style.wordWrap;
        out.trimming = style.trimming;
    }
    return out;
}

// The lambda calls the virtual DrawContent, so a subclass's override is what the presenter paints.
TextControl::TextControl(Component* owner)
    : StyledControl(owner), m_presenter(new internal::Presenter(this, [this](Canvas& c) { DrawContent(c); })) {}

TextControl::~TextControl() = default;

void TextControl::SetText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    UpdateTextObject();
    TextChanged();
    Repaint();
}

void TextControl::SetTextSettings(const ui::TextSettings& settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    UpdateTextObject();
    TextChanged();
    Repaint();
}

void TextControl::SetStyledSettings(ui::StyledSettings styled) {
    if (styled == m_styled) return;
    m_styled = styled;
    UpdateTextObject();
    TextChanged();
    Repaint();
}

namespace {

// A setter takes its part out of the styled settings, then stores the value.
template <class F>
void Change(TextControl& c, StyledSettings part, F&& change) {
    ui::TextSettings s = c.TextSettings();
    change(s);
    // Clearing the bit is a change of its own: with an own size of 14 and a styled 17,
    // SetFontSize(14) alters no settings, so SetTextSettings returns early and this call alone
    // makes 14 show.
    c.SetStyledSettings(c.StyledSettings() & ~part);
    c.SetTextSettings(s);
}

}  // namespace

void TextControl::SetFont(const ui::Font& font) {
    Change(*this, StyledFamily | StyledSize | StyledStyle, [&](ui::TextSettings& s) { s.font = font; });
}
void TextControl::SetFontFamily(const QString& family) {
    Change(*this, StyledFamily, [&](ui::TextSettings& s) { s.font.family = family; });
}
void TextControl::SetFontSize(float size) {
    Change(*this, StyledSize, [&](ui::TextSettings& s) { s.font.size = size; });
}
void TextControl::SetFontStyle(FontStyles style) {
    Change(*this, StyledStyle, [&](ui::TextSettings& s) { s.font.style = style; });
}
void TextControl::SetFontColor(TAlphaColor color) {
    Change(*this, StyledFontColor, [&](ui::TextSettings& s) { s.fontColor = color; });
}
void TextControl::SetTextAlign(TextAlign align) {
    Change(*this, StyledOther, [&](ui::TextSettings& s) { s.horzAlign = align; });
}
void TextControl::SetVertTextAlign(TextAlign align) {
    Change(*this, StyledOther, [&](ui::TextSettings& s) { s.vertAlign = align; });
}
void TextControl::SetWordWrap(bool on) {
    Change(*this, StyledOther, [&](ui::TextSettings& s) { s.wordWrap = on; });
}
void TextControl::SetTrimming(TextTrimming trimming) {
    Change(*this, StyledOther, [&](ui::TextSettings& s) { s.trimming = trimming; });
}

ui::TextSettings TextControl::ResultingTextSettings() const {
    return m_textObject ? MergeTextSettings(m_settings, m_styleSettings, m_styled) : m_settings;
}

void TextControl::ApplyStyle() {
    m_textObject = FindStyleResource<Text>(QStringLiteral("text"));
    if (m_textObject) {
        // Read before UpdateTextObject writes merged values into the part; read later, the
        // control's own values would pass for the style's.
        m_styleSettings.font = m_textObject->Font();
        m_styleSettings.fontColor = m_textObject->Color();
        m_styleSettings.horzAlign = m_textObject->HorzTextAlign();
        m_styleSettings.vertAlign = m_textObject->VertTextAlign();
        m_styleSettings.wordWrap = m_textObject->WordWrap();
        m_styleSettings.trimming = m_textObject->Trimming();
    }
    UpdateTextObject();
}

// The part goes with the style tree, so the pointer must not outlive it. m_styleSettings keeps its
// old values, which are not read while the pointer is null.
void TextControl::FreeStyle() { m_textObject = nullptr; }

void TextControl::UpdateTextObject() {
    if (!m_textObject) return;
    const ui::TextSettings s = ResultingTextSettings();
    m_textObject->SetFont(s.font);
    m_textObject->SetColor(s.fontColor);
    m_textObject->SetHorzTextAlign(s.horzAlign);
    m_textObject->SetVertTextAlign(s.vertAlign);
    m_textObject->SetWordWrap(s.wordWrap);
    m_textObject->SetTrimming(s.trimming);
    m_textObject->SetText(m_text);
}

RectF TextControl::TextRect() const { return Padding().Deflate(LocalRect()); }

void TextControl::DrawOwnText(Canvas& canvas, const RectF& rect, float opacity) const {
    if (m_text.isEmpty() || rect.IsEmpty()) return;
    const ui::TextSettings s = ResultingTextSettings();
    TextLayout layout;
    layout.BeginUpdate();
    layout.SetFont(s.font);
    layout.SetColor(s.fontColor);
    layout.SetHorizontalAlign(s.horzAlign);
    layout.SetVerticalAlign(s.vertAlign);
    layout.SetWordWrap(s.wordWrap);
    layout.SetTrimming(s.trimming);
    layout.SetMaxSize(rect.Size());
    layout.SetText(m_text);
    layout.EndUpdate();
    canvas.DrawTextLayout(layout, rect.TopLeft(), opacity);
}

void TextControl::DrawContent(Canvas& canvas) {
    // With a part in place the style tree shows the text; drawing it here too would double it.
    if (!m_textObject) DrawOwnText(canvas, TextRect(), AbsoluteOpacity());
}

// --- Label

Label::Label(Component* owner) : TextControl(owner) {
    SetHitTest(false);
    SetSize(120, 17);
}

void Label::SetAutoSize(bool on) {
    if (on == m_autoSize) return;
    m_autoSize = on;
    FitToText();
}

void Label::ApplyStyle() {
    // The base call comes first, as fitting measures with the style's font, known only once the
    // part is picked.
    TextControl::ApplyStyle();
    FitToText();
}

void Label::FitToText() {
    if (!m_autoSize) return;
    const ui::TextSettings s = ResultingTextSettings();
    TextLayout probe;
    probe.SetFont(s.font);
    // With word wrap the width is given and only the height follows the text, so the probe wraps
    // at that width with the height left unlimited.
    if (s.wordWrap) probe.SetMaxSize({Padding().Deflate(LocalRect()).Width(), TextLayout::MaxLayoutSize});
    probe.SetWordWrap(s.wordWrap);
    // An empty label is measured with a blank, so it keeps the height of one line.
    probe.SetText(GetText().isEmpty() ? QStringLiteral(" ") : GetText());
    const SizeF size = probe.TextSize();
    const Bounds& p = Padding();
    // Rounded up so that the box is not smaller than the text: unwrapped text of 33.2 x 16.4
    // without padding gives 34 x 17.
    if (s.wordWrap) SetHeight(std::ceil(size.height) + p.top + p.bottom);
    else SetSize(std::ceil(size.width) + p.left + p.right, std::ceil(size.height) + p.top + p.bottom);
}

}  // namespace ui
