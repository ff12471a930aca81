/*
 * Breaks a text into lines, cuts them to a box and aligns them, giving rectangles relative to the
 * box's top left corner. Setters only mark the result stale; the size, rectangle and line getters
 * run Layout, which rebuilds the cached lines when needed. Layout first collects rows with their
 * sizes, on one path for icon fonts and another for text measured by Qt, then places them by
 * alignment. A width or height of MaxLayoutSize or more counts as unlimited.
 */
#include "platform/ui/TextLayout.h"

#include "platform/ui/internal/QtConvert.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

const QString kEllipsis = QString(QChar(0x2026));

// `line` cut so that it plus an ellipsis fits `width`, then the ellipsis; by word,
// the cut falls after the last whole word that fits (by character when no word does).
QString TrimWithEllipsis(const QString& line, float width, TextTrimming trimming, const QFontMetricsF& fm) {
    // With a width of 100, an ellipsis of 12 and letters of 8, the room is 88 and 11 letters stay.
    // A width below the ellipsis leaves the ellipsis alone.
    const qreal room = width - fm.horizontalAdvance(kEllipsis);
    int keep = 0;
    while (keep < line.size() && fm.horizontalAdvance(line.left(keep + 1)) <= room) ++keep;
    if (trimming == TextTrimming::Word && keep < line.size()) {
        // In "Hello wide world" with 13 characters fitting, the cut steps back from 13 to 11, just
        // after the blank, and trimming then drops that blank. The test on keep above ensures that
        // at(cut) is within the line.
        int cut = keep;
        while (cut > 0 && !line.at(cut).isSpace() && !line.at(cut - 1).isSpace()) --cut;
        if (cut > 0) keep = cut;
    }
    return line.left(keep).trimmed() + kEllipsis;
}

QString Trim(const QString& line, float width, TextTrimming trimming, const QFontMetricsF& fm) {
    // A line that fits whole needs no room for an ellipsis: at width 100 a line of 95 stays as it
    // is.
    if (fm.horizontalAdvance(line) <= width) return line;
    return TrimWithEllipsis(line, width, trimming, fm);
}

}  // namespace

TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;

void TextLayout::EndUpdate() {
    // An extra call leaves the count at zero. Layout does not consult it, so a getter called
    // during an update still lays out at once.
    if (m_updating > 0) --m_updating;
}

void TextLayout::Changed() { m_dirty = true; }

void TextLayout::SetText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    Changed();
}
void TextLayout::SetFont(const ui::Font& font) {
    if (font == m_font) return;
    m_font = font;
    Changed();
}
void TextLayout::SetHorizontalAlign(TextAlign a) {
    if (a == m_hAlign) return;
    m_hAlign = a;
    Changed();
}
void TextLayout::SetVerticalAlign(TextAlign a) {
    if (a == m_vAlign) return;
    m_vAlign = a;
    Changed();
}
void TextLayout::SetWordWrap(bool on) {
    if (on == m_wordWrap) return;
    m_wordWrap = on;
    Changed();
}
void TextLayout::SetTrimming(TextTrimming t) {
    if (t == m_trimming) return;
    m_trimming = t;
    Changed();
}
void TextLayout::SetMaxSize(SizeF size) {
    if (size == m_maxSize) return;
    m_maxSize = size;
    Changed();
}
void TextLayout::SetRightToLeft(bool on) {
    if (on == m_rightToLeft) return;
    m_rightToLeft = on;
    Changed();
}

bool TextLayout::IsIconFont() const { return IsIconFontFamily(m_font.family); }

SizeF TextLayout::TextSize() const {
    Layout();
    return m_textRect.Size();
}

RectF TextLayout::TextRect() const {
    Layout();
    return m_textRect;
}

// The reference is into the cache: after a setter has changed something, the next getter clears
// and refills it.
const std::vector<TextLayout::Line>& TextLayout::Lines() const {
    Layout();
    return m_lines;
}

int TextLayout::LinesLaidOut() const {
    Layout();
    return m_linesLaidOut;
}

void TextLayout::Layout() const {
    if (!m_dirty) return;
    m_dirty = false;
    m_lines.clear();
    m_linesLaidOut = 0;

    const float maxW = std::max(0.f, m_maxSize.width);
    const float maxH = std::max(0.f, m_maxSize.height);
    struct Raw {
        QString text;
        float width;
        float height;
        float ascent;
    };
    std::vector<Raw> raw;

    // Icon text is neither wrapped, trimmed nor cut at the box's height. Cells count QChar units,
    // so a glyph stored as a surrogate pair takes two.
    if (IsIconFont()) {
        // One square cell per glyph, a line per line break.
        const float cell = m_font.size;
        for (const QString& part : m_text.split(QLatin1Char('\n')))
            raw.push_back({part, cell * float(part.size()), cell, cell});
        m_linesLaidOut = int(raw.size());
    } else {
        const QFont qfont = internal::ToQFont(m_font);
        const QFontMetricsF fm(qfont);
        const float lineHeight = float(fm.height());
        const float ascent = float(fm.ascent());
        bool truncated = false;
        float used = 0;
        const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
        for (int p = 0; p < paragraphs.size() && !truncated; ++p) {
            const QString& para = paragraphs[p];
            std::vector<QString> pieces;
            if (m_wordWrap && maxW < MaxLayoutSize) {
                // Lines below the box are never drawn: the layout stops one line after
                // the last that fits (that one tells whether more follows; one more for rounding). A long
                // paragraph laid out to its end costs time that grows faster than its
                // length.
                const float room = std::clamp(std::floor((maxH + 0.01f - used) / lineHeight), 1.f, 1e9f);
                // A box of 50 with lines of 16 and nothing used has room for 3, so at most 5 lines
                // are made. The lower limit of 1 covers a box with less than a line left.
                const size_t wanted = size_t(room) + 2;
                QTextLayout tl(para, qfont);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                tl.setTextOption(option);
                tl.beginLayout();
                for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
                    // The width must be set before the line's start and length are read, as it
                    // decides how much text the line takes.
                    line.setLineWidth(maxW);
                    pieces.push_back(para.mid(line.textStart(), line.textLength()));
                    if (pieces.size() >= wanted) break;
                }
                tl.endLayout();
                if (pieces.empty()) pieces.push_back(QString());
            } else {
                pieces.push_back(para);
            }
            m_linesLaidOut += int(pieces.size());
            for (size_t k = 0; k < pieces.size(); ++k) {
                QString text = pieces[k];
                // A wrapped line keeps no trailing blanks.
                while (m_wordWrap && text.endsWith(QLatin1Char(' '))) text.chop(1);
                const bool moreFollows = k + 1 < pieces.size() || p + 1 < paragraphs.size();
                // The 0.01 absorbs rounding, so three lines of 16.667 still count as fitting 50.
                const bool fits = used + lineHeight <= maxH + 0.01f;
                const bool nextFits = used + 2 * lineHeight <= maxH + 0.01f;
                if (m_trimming != TextTrimming::None && maxW < MaxLayoutSize) {
                    // With a box of 50 and lines of 16, the third ends at 48 and a fourth would
                    // need 64, so the third gets the ellipsis if more text follows.
                    if (moreFollows && fits && !nextFits) {
                        // The last line that fits: the text ends here with an ellipsis.
                        text = TrimWithEllipsis(text, maxW, m_trimming, fm);
                        truncated = true;
                    } else {
                        text = Trim(text, maxW, m_trimming, fm);
                    }
                }
                // The first row is kept even when the box is lower than one line.
                if (!raw.empty() && used + lineHeight > maxH + 0.01f) {
                    truncated = true;
                    break;
                }
                raw.push_back({text, float(fm.horizontalAdvance(text)), lineHeight, ascent});
                used += lineHeight;
                if (truncated) break;
            }
        }
    }

    float textW = 0, textH = 0;
    for (const Raw& r : raw) {
        textW = std::max(textW, r.width);
        textH += r.height;
    }
    TextAlign h = m_hAlign;
    if (m_rightToLeft && h != TextAlign::Center) h = h == TextAlign::Leading ? TextAlign::Trailing : TextAlign::Leading;
    const float boxW = maxW < MaxLayoutSize ? maxW : textW;
    const float boxH = maxH < MaxLayoutSize ? maxH : textH;
    float y = 0;
    switch (m_vAlign) {
    case TextAlign::Leading: y = 0; break;
    case TextAlign::Center: y = (boxH - textH) / 2; break;
    case TextAlign::Trailing: y = boxH - textH; break;
    }
    const float top = y;
    // The text rectangle starts at the leftmost row: in a box of 100, centred rows of 60 and 40
    // start at 20 and 30, so it begins at 20 and is 60 wide.
    float left = boxW;
    for (const Raw& r : raw) {
        float x = 0;
        switch (h) {
        case TextAlign::Leading: x = 0; break;
        case TextAlign::Center: x = (boxW - r.width) / 2; break;
        case TextAlign::Trailing: x = boxW - r.width; break;
        }
        left = std::min(left, x);
        m_lines.push_back({r.text, RectF::FromSize(x, y, r.width, r.height), r.ascent});
        y += r.height;
    }
    if (raw.empty()) left = 0;
    m_textRect = RectF::FromSize(left, top, textW, textH);
}

SizeF MeasureText(const QString& text, const Font& font) {
    TextLayout layout;
    layout.SetFont(font);
    layout.SetText(text);
    return layout.TextSize();
}

}  // namespace ui
