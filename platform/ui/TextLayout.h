#pragma once
// Text laid out in a box: font, colour, horizontal and vertical alignment, word
// wrap, trimming with an ellipsis (by character or by word, on the last visible line
// also when wrapping), a maximum size and a top-left corner. Layout runs lazily on the
// first query after a change; a canvas draws the laid-out lines.
//
// Text faces are laid out with Qt's text engine (a QGuiApplication must exist); the
// icon font "TAVO" lays out one square glyph cell per character, as wide as the
// font size.

#include "platform/ui/Font.h"
#include "platform/ui/Graphics.h"

#include <QString>
#include <memory>
#include <vector>

namespace ui {

class TextLayout {
public:
    // A line as drawn: its text (with the ellipsis when trimmed), its box relative
    // to the layout's top-left corner and its baseline offset from the box's top.
    struct Line {
        QString text;
        RectF rect;
        float baseline = 0;
    };
    // Large enough to mean "no limit".
    static constexpr float MaxLayoutSize = 65535;

    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Changes between BeginUpdate and EndUpdate lay out once.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    const ui::Font& Font() const { return m_font; }
    void SetFont(const ui::Font& font);
    TAlphaColor Color() const { return m_color; }
    void SetColor(TAlphaColor color) { m_color = color; }
    TextAlign HorizontalAlign() const { return m_hAlign; }
    void SetHorizontalAlign(TextAlign a);
    TextAlign VerticalAlign() const { return m_vAlign; }
    void SetVerticalAlign(TextAlign a);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    TextTrimming Trimming() const { return m_trimming; }
    void SetTrimming(TextTrimming t);
    SizeF MaxSize() const { return m_maxSize; }
    void SetMaxSize(SizeF size);
    PointF TopLeft() const { return m_topLeft; }
    void SetTopLeft(PointF p) { m_topLeft = p; }
    // Mirrors Leading and Trailing, as right-to-left text places them.
    bool RightToLeft() const { return m_rightToLeft; }
    void SetRightToLeft(bool on);
    float Opacity() const { return m_opacity; }
    void SetOpacity(float o) { m_opacity = o; }

    // Width and height of the laid-out text (after wrapping and trimming).
    SizeF TextSize() const;
    float TextWidth() const { return TextSize().width; }
    float TextHeight() const { return TextSize().height; }
    // Where the text lies relative to the top-left corner, after alignment.
    RectF TextRect() const;
    // The lines as drawn.
    const std::vector<Line>& Lines() const;
    // How many lines the text was broken into: the drawn ones and those laid out
    // after them to learn whether more follows (the work a layout did).
    int LinesLaidOut() const;
    bool IsIconFont() const;

private:
    void Changed();
    void Layout() const;

    QString m_text;
    ui::Font m_font;
    TAlphaColor m_color = Colors::Black;
    TextAlign m_hAlign = TextAlign::Leading;
    TextAlign m_vAlign = TextAlign::Leading;
    bool m_wordWrap = false;
    TextTrimming m_trimming = TextTrimming::None;
    SizeF m_maxSize{MaxLayoutSize, MaxLayoutSize};
    PointF m_topLeft;
    bool m_rightToLeft = false;
    float m_opacity = 1;
    int m_updating = 0;

    mutable bool m_dirty = true;
    mutable std::vector<Line> m_lines;
    mutable int m_linesLaidOut = 0;
    mutable RectF m_textRect;
};

// The size `text` takes in `font` on one line (a convenience for controls that size
// themselves to their text).
SizeF MeasureText(const QString& text, const Font& font);

}  // namespace ui
