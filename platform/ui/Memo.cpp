/*
 * Keeps the text as one string with line feeds, and the caret and selection as two offsets into
 * it, m_caret and m_anchor. Layout() lazily cuts that string into shown lines; measuring, hit
 * testing, caret movement and painting all read its result. Text set in code goes through
 * Replace(), while typing, pasting and deleting go through TypeText() and DeleteRange(). Each of
 * these changes the string and offsets, marks the layout stale and only then fires events.
 * m_reported holds the text last announced by OnChange, which lets DoExit() tell whether typing
 * has left something to report.
 */
#include "platform/ui/Memo.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Form.h"
#include "platform/ui/VirtualKeyboard.h"
#include "platform/ui/internal/ControlLook.h"
#include "platform/ui/internal/QtConvert.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr float kInsetX = 6;
constexpr float kInsetY = 4;

// The pair goes first: with single CRs replaced first, "a\r\nb" would become "a\n\nb" and gain an
// empty line. The rest of the class counts on '\n' being the one line break in m_text.
QString Normalized(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool IsCommand(ShiftState shift) { return (shift & (ssCtrl | ssCommand)) != 0; }

}  // namespace

Memo::Memo(Component* owner) : CustomScrollBox(owner) {
    SetCanFocus(true);
    SetSize(200, 120);
}

Memo::~Memo() = default;

// --- text

void Memo::Replace(const QString& text) {
    // Setting the same text fires nothing and leaves the caret alone. Otherwise the caret goes to
    // the end without scrolling there, and a read-only memo is changed too, since m_readOnly only
    // holds back editing by the user.
    if (text == m_text) return;
    m_text = text;
    m_caret = m_anchor = int(m_text.size());
    Invalidate();
    if (OnChangeTracking) OnChangeTracking(this);
    // Taken after OnChangeTracking, so text that its handler puts in counts as reported, and
    // before OnChange, so leaving the memo later does not announce the same text again.
    m_reported = m_text;
    if (OnChange) OnChange(this);
}

void Memo::SetText(const QString& text) { Replace(Normalized(text)); }

// An empty text has no lines here, although a plain split would give one empty string. "a\n" gives
// two, the second empty.
QStringList Memo::Lines() const { return m_text.isEmpty() ? QStringList() : m_text.split(QLatin1Char('\n')); }

void Memo::SetLines(const QStringList& lines) { Replace(Normalized(lines.join(QLatin1Char('\n')))); }

int Memo::LineCount() const { return int(Lines().size()); }

// An index out of range gives an empty string. Each call splits the whole text, so a loop over
// many lines does better to take Lines() once.
QString Memo::Line(int index) const {
    const QStringList lines = Lines();
    return index >= 0 && index < lines.size() ? lines[index] : QString();
}

void Memo::AppendLine(const QString& line) {
    QStringList lines = Lines();
    lines << line;
    SetLines(lines);
}

// Affects typing, cutting, pasting, deleting and the drawn caret; moving, selecting and copying go
// on working.
void Memo::SetReadOnly(bool on) {
    m_readOnly = on;
    Repaint();
}

void Memo::SetWordWrap(bool on) {
    if (on == m_wordWrap) return;
    m_wordWrap = on;
    Invalidate();
}

void Memo::SetTextSettings(const ui::TextSettings& settings) {
    m_settings = settings;
    m_paragraphs.clear();  // another font wraps otherwise
    Invalidate();
}

void Memo::SetFont(const ui::Font& font) {
    ui::TextSettings s = m_settings;
    s.font = font;
    SetTextSettings(s);
}

void Memo::SetFontSize(float size) {
    ui::TextSettings s = m_settings;
    s.font.size = size;
    SetTextSettings(s);
}

// Goes through SetTextSettings() like the other font setters, so even a new colour drops the kept
// wraps and measures the text again.
void Memo::SetFontColor(TAlphaColor color) {
    ui::TextSettings s = m_settings;
    s.fontColor = color;
    SetTextSettings(s);
}

// The layout is marked stale before the content size is updated, so that bounds taken from
// Layout() belong to the new text or settings.
void Memo::Invalidate() {
    m_layoutValid = false;
    UpdateContentSize();
    Repaint();
}

// --- layout

float Memo::LineHeight() const { return float(QFontMetricsF(internal::ToQFont(m_settings.font)).height()); }

// Rebuilds the shown lines when they are stale and returns a reference to the cache, whose
// elements do not outlive the next rebuild: don't hold one across an edit. Even an empty text
// gives one line of length 0, so the caret has a row to stand on.
const std::vector<Memo::VisualLine>& Memo::Layout() const {
    const float width = std::max(1.f, Width() - 2 * kInsetX);
    // Without word wrap the width has no influence on the lines, so a resized box keeps its
    // layout.
    if (m_layoutValid && (!m_wordWrap || SameValue(width, m_layoutWidth))) return m_layout;
    // The kept wraps hold for the same width and wrap setting only.
    if (m_wordWrap != m_layoutWrapped || (m_wordWrap && !SameValue(width, m_layoutWidth))) m_paragraphs.clear();
    m_layoutValid = true;
    m_layoutWidth = width;
    m_layoutWrapped = m_wordWrap;
    m_layout.clear();
    const QFont font = internal::ToQFont(m_settings.font);
    const QStringList texts = m_text.split(QLatin1Char('\n'));
    // Paragraphs are matched by position. Typing inside one wraps that one again, but a line feed
    // put in the middle shifts those after it, and they are measured anew unless their text
    // happens to match.
    m_paragraphs.resize(size_t(texts.size()));
    int start = 0;
    for (qsizetype p = 0; p < texts.size(); ++p) {
        const QString& para = texts[p];
        Paragraph& kept = m_paragraphs[size_t(p)];
        if (kept.lines.empty() || kept.text != para) {
            kept.text = para;
            kept.lines.clear();
            if (!m_wordWrap || para.isEmpty()) {
                // One shown line covers the paragraph. Its width matters for sideways scrolling
                // only, so it stays 0 with word wrap; an empty paragraph still needs this entry,
                // or its row would vanish.
                kept.lines.emplace_back(0, int(para.size()));
                kept.width = m_wordWrap ? 0 : float(QFontMetricsF(font).horizontalAdvance(para));
            } else {
                QTextLayout tl(para, font);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                tl.setTextOption(option);
                tl.beginLayout();
                for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
                    line.setLineWidth(width);
                    kept.lines.emplace_back(line.textStart(), line.textLength());
                }
                tl.endLayout();
            }
        }
        // Kept offsets count from the paragraph's start, so an edit further up moves them without
        // wrapping again. For "ab\ncd" the paragraphs start at 0 and 3, the extra 1 being the line
        // feed.
        for (const auto& [from, length] : kept.lines) m_layout.push_back({start + from, length, para.mid(from, length)});
        start += int(para.size()) + 1;
    }
    return m_layout;
}

RectF Memo::DoCalcContentBounds() {
    const auto& lines = Layout();
    float w = 0;
    // Layout() has to run before this loop, as it refreshes m_paragraphs. The 2 added to the width
    // below leaves room for the 1.5 wide caret after the longest line.
    for (const Paragraph& p : m_paragraphs) w = std::max(w, p.width);
    return {0, 0, w + 2 * kInsetX + 2, float(lines.size()) * LineHeight() + 2 * kInsetY};
}

// Finds the row that shows a text offset. With rows at 0 and 5 from one wrapped paragraph, offset
// 5 falls on the second. In "ab\ncd" offset 2 stays on the first, because the next row starts at
// 3. The equality test is what catches the caret at the very end of the text.
int Memo::VisualLineOf(int index) const {
    const auto& lines = Layout();
    for (size_t i = 0; i < lines.size(); ++i) {
        const VisualLine& l = lines[i];
        const bool last = i + 1 == lines.size();
        // A wrapped line ends where the next begins; the caret at a wrap belongs below.
        const int end = last ? l.start + l.length : lines[i + 1].start;
        if (index < end || (index == l.start + l.length && (last || lines[i + 1].start > index))) return int(i);
    }
    return std::max(0, int(lines.size()) - 1);
}

// Measures the text before `pos`, an offset within the line. Clamping lets callers pass offsets
// before or after the line and get its edges.
float Memo::AdvanceIn(const VisualLine& line, int pos) const {
    const QFontMetricsF fm(internal::ToQFont(m_settings.font));
    return float(fm.horizontalAdvance(line.text.left(std::clamp(pos, 0, line.length))));
}

// Turns a point in content coordinates into the nearest caret offset. Points above or below the
// text take the first or last row. With characters ending 10 and 20 after the inset, a point 14
// after it is 4 from the first boundary and 6 from the second, so the first wins; a tie goes to
// the left one.
int Memo::IndexAt(PointF content) const {
    const auto& lines = Layout();
    if (lines.empty()) return 0;
    const int row = std::clamp(int(std::floor((content.y - kInsetY) / LineHeight())), 0, int(lines.size()) - 1);
    const VisualLine& l = lines[size_t(row)];
    int best = 0;
    float bestDistance = std::fabs(kInsetX - content.x);
    for (int i = 1; i <= l.length; ++i) {
        const float d = std::fabs(kInsetX + AdvanceIn(l, i) - content.x);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return l.start + best;
}

RectF Memo::CaretRect() const {
    const auto& lines = Layout();
    if (lines.empty()) return RectF::FromSize(kInsetX, kInsetY, 1.5f, LineHeight());
    const int row = VisualLineOf(m_caret);
    const VisualLine& l = lines[size_t(row)];
    const float x = kInsetX + AdvanceIn(l, m_caret - l.start);
    return RectF::FromSize(x, kInsetY + float(row) * LineHeight(), 1.5f, LineHeight());
}

void Memo::Resize() {
    // A wrapped layout depends on the width and is dropped before the base class handles the
    // resize; an unwrapped one is kept.
    m_layoutValid = m_layoutValid && !m_wordWrap;
    CustomScrollBox::Resize();
}

// --- caret and selection

ui::CaretPosition Memo::CaretPosition() const {
    const QString before = m_text.left(m_caret);
    const int line = int(before.count(QLatin1Char('\n')));
    return {line, int(m_caret - (before.lastIndexOf(QLatin1Char('\n')) + 1))};
}

void Memo::SetCaretPosition(const ui::CaretPosition& position) {
    // Split directly rather than through Lines(), which is empty for an empty text and would leave
    // the clamp below with an upper bound of -1.
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    const int line = std::clamp(position.line, 0, int(lines.size()) - 1);
    int index = 0;
    for (int i = 0; i < line; ++i) index += int(lines[i].size()) + 1;
    MoveCaret(index + std::clamp(position.pos, 0, int(lines[line].size())), false);
}

void Memo::SetSelStart(int start) { MoveCaret(start, false); }

// Selects forward from the current SelStart(), so set the start first: SetSelStart() collapses the
// selection. A negative length counts as 0, and a length past the end stops there. The view does
// not scroll.
void Memo::SetSelLength(int length) {
    const int start = SelStart();
    m_anchor = start;
    m_caret = std::clamp(start + std::max(0, length), 0, int(m_text.size()));
    Repaint();
}

void Memo::SelectAll() {
    m_anchor = 0;
    m_caret = int(m_text.size());
    Repaint();
}

void Memo::GoToTextBegin() { MoveCaret(0, false); }
void Memo::GoToTextEnd() { MoveCaret(int(m_text.size()), false); }

void Memo::GoToLineBegin() {
    const auto& lines = Layout();
    if (!lines.empty()) MoveCaret(lines[size_t(VisualLineOf(m_caret))].start, false);
}

void Memo::GoToLineEnd() {
    const auto& lines = Layout();
    if (lines.empty()) return;
    const VisualLine& l = lines[size_t(VisualLineOf(m_caret))];
    MoveCaret(l.start + l.length, false);
}

// Clamps the offset, so callers may pass m_caret - 1 or m_caret + 1 at either end of the text.
// With `select` the anchor stays and the selection stretches to the caret; without it the
// selection collapses.
void Memo::MoveCaret(int index, bool select) {
    m_caret = std::clamp(index, 0, int(m_text.size()));
    if (!select) m_anchor = m_caret;
    ScrollToCaret();
    Repaint();
}

// The content size is brought up to date first, so the new viewport is set against the current
// text. In a box 120 high at viewport 0, a caret ending at 140 moves the view to 140 + 4 - 120 =
// 24; a caret already in view moves nothing.
void Memo::ScrollToCaret() {
    UpdateContentSize();
    const RectF c = CaretRect();
    PointF v = ViewportPosition();
    if (c.top - kInsetY < v.y) v.y = c.top - kInsetY;
    else if (c.bottom + kInsetY > v.y + Height()) v.y = c.bottom + kInsetY - Height();
    if (!m_wordWrap) {
        if (c.left - kInsetX < v.x) v.x = c.left - kInsetX;
        else if (c.right + kInsetX > v.x + Width()) v.x = c.right + kInsetX - Width();
    }
    SetViewportPosition(v);
}

void Memo::CopyToClipboard() {
    // An empty selection leaves the clipboard's content as it was.
    if (SelLength() == 0) return;
    if (IClipboardService* clipboard = Clipboard::Service()) clipboard->SetText(SelText());
}

void Memo::CutToClipboard() {
    if (m_readOnly || SelLength() == 0) return;
    CopyToClipboard();
    DeleteRange(SelStart(), SelStart() + SelLength());
}

void Memo::PasteFromClipboard() {
    // TypeText() inserts what it gets unchanged, so foreign line breaks have to be turned into
    // line feeds here.
    if (IClipboardService* clipboard = Clipboard::Service()) TypeText(Normalized(clipboard->GetText()));
}

// --- typing

void Memo::TypeText(const QString& text) {
    if (m_readOnly || text.isEmpty()) return;
    const int start = SelStart();
    m_text.remove(start, SelLength());
    m_text.insert(start, text);
    m_layoutValid = false;
    m_caret = m_anchor = start + int(text.size());
    m_preferredX = -1;
    UpdateContentSize();
    ScrollToCaret();
    Repaint();
    if (OnChangeTracking) OnChangeTracking(this);
    if (OnTyping) OnTyping(this);
}

void Memo::DeleteRange(int from, int to) {
    // Back at the start of the text asks for -1 to 0, which becomes an empty range and returns
    // without events; Delete at the end is empty as well.
    from = std::max(0, from);
    if (m_readOnly || from >= to) return;
    m_text.remove(from, to - from);
    m_layoutValid = false;
    m_caret = m_anchor = from;
    m_preferredX = -1;
    UpdateContentSize();
    ScrollToCaret();
    Repaint();
    if (OnChangeTracking) OnChangeTracking(this);
    if (OnTyping) OnTyping(this);
}

void Memo::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    Control::KeyDown(key, keyChar, shift);
    // The base class sees the key first; both values cleared means there is nothing left to
    // handle.
    if (key == 0 && keyChar.isNull()) return;
    const bool select = (shift & ssShift) != 0;
    const bool command = IsCommand(shift);
    const auto& lines = Layout();
    auto verticalMove = [&](int rows) {
        if (lines.empty()) return;
        const int row = VisualLineOf(m_caret);
        // The column is remembered at the first vertical step, so moving through a short line and
        // on to a longer one returns to the original x.
        if (m_preferredX < 0) m_preferredX = CaretRect().left;
        const int target = std::clamp(row + rows, 0, int(lines.size()) - 1);
        const float x = m_preferredX;
        // Aims at the middle of the target row, so rounding cannot make IndexAt() pick a
        // neighbour.
        const float y = kInsetY + (float(target) + 0.5f) * LineHeight();
        m_caret = std::clamp(IndexAt({x, y}), 0, int(m_text.size()));
        if (!select) m_anchor = m_caret;
        ScrollToCaret();
        Repaint();
    };
    bool handled = true;
    switch (key) {
    // With a selection and no Shift, Left and Right only collapse it to its start or end instead
    // of stepping one character.
    case vk::Left: MoveCaret(!select && SelLength() > 0 ? SelStart() : m_caret - 1, select); break;
    case vk::Right: MoveCaret(!select && SelLength() > 0 ? SelStart() + SelLength() : m_caret + 1, select); break;
    case vk::Up: verticalMove(-1); break;
    case vk::Down: verticalMove(1); break;
    // A page is one row less than fits, so a row of context remains, and at least one row in a
    // very low box.
    case vk::Prior: verticalMove(-std::max(1, int(Height() / LineHeight()) - 1)); break;
    case vk::Next: verticalMove(std::max(1, int(Height() / LineHeight()) - 1)); break;
    case vk::Home:
        if (command) MoveCaret(0, select);
        else if (!lines.empty()) MoveCaret(lines[size_t(VisualLineOf(m_caret))].start, select);
        break;
    case vk::End:
        if (command) MoveCaret(int(m_text.size()), select);
        else if (!lines.empty()) {
            const VisualLine& l = lines[size_t(VisualLineOf(m_caret))];
            MoveCaret(l.start + l.length, select);
        }
        break;
    case vk::Back:
        if (SelLength() > 0) DeleteRange(SelStart(), SelStart() + SelLength());
        else DeleteRange(m_caret - 1, m_caret);
        break;
    case vk::Delete:
        if (SelLength() > 0) DeleteRange(SelStart(), SelStart() + SelLength());
        else DeleteRange(m_caret, std::min(int(m_text.size()), m_caret + 1));
        break;
    case vk::Return: TypeText(QStringLiteral("\n")); break;
    default:
        handled = false;
        if (command) {
            handled = true;
            if (key == 'A') SelectAll();
            else if (key == 'C') CopyToClipboard();
            else if (key == 'X') CutToClipboard();
            else if (key == 'V') PasteFromClipboard();
            else handled = false;
        }
    }
    // Any key other than a vertical move gives up the remembered column.
    if (key != vk::Up && key != vk::Down && key != vk::Prior && key != vk::Next) m_preferredX = -1;
    if (!handled && !keyChar.isNull() && !command && !(shift & ssAlt)) {
        // Control characters and 127 are not inserted, yet they still count as handled below.
        if (keyChar.unicode() >= 32 && keyChar.unicode() != 127) TypeText(QString(keyChar));
        handled = true;
    }
    if (handled) {
        // Clearing both marks the key as used; an unknown Ctrl combination keeps its values.
        key = 0;
        keyChar = QChar();
    }
}

void Memo::MouseDown(MouseButton button, ShiftState shift, float x, float y) {
    CustomScrollBox::MouseDown(button, shift, x, y);
    if (button != MouseButton::Left) return;
    // The mouse position is relative to the box, while IndexAt() wants content coordinates, so the
    // scroll offset is added. Shift extends the selection from the old anchor.
    const PointF v = ViewportPosition();
    MoveCaret(IndexAt({x + v.x, y + v.y}), (shift & ssShift) != 0);
}

// --- focus

void Memo::DoEnter() {
    CustomScrollBox::DoEnter();
    VirtualKeyboard::ControlEntered(this);
    Repaint();
}

void Memo::DoExit() {
    // Compares texts rather than noting that keys were pressed, so typing something and deleting
    // it again fires nothing. m_reported is updated before the handler runs.
    if (m_text != m_reported) {
        m_reported = m_text;
        if (OnChange) OnChange(this);
    }
    CustomScrollBox::DoExit();
    Form* form = RootForm();
    VirtualKeyboard::ControlExited(form ? form->Focused() : nullptr);
    Repaint();
}

// --- painting

void Memo::Paint(Canvas& canvas) {
    CustomScrollBox::Paint(canvas);
    if (!ResourceLink()) look::DrawField(canvas, LocalRect(), AbsoluteOpacity());
}

void Memo::PaintContent(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    const auto& lines = Layout();
    const float lh = LineHeight();
    const PointF v = ViewportPosition();
    const QFontMetricsF fm(internal::ToQFont(m_settings.font));
    const bool focused = IsFocused();
    const int selFrom = SelStart(), selTo = SelStart() + SelLength();
    // Rectangles are in content coordinates, as CaretRect() gives them; the viewport serves only
    // to skip rows out of view.
    for (size_t i = 0; i < lines.size(); ++i) {
        const float y = kInsetY + float(i) * lh;
        if (y + lh < v.y || y > v.y + Height()) continue;  // off the viewport
        const VisualLine& l = lines[i];
        if (focused && selTo > selFrom) {
            // The selection is cut to this row. Selecting 1 to 4 in "ab\ncd" gives 1 to 2 on the
            // first row, plus the feed, and 0 to 1 on the second.
            const int a = std::clamp(selFrom - l.start, 0, l.length), b = std::clamp(selTo - l.start, 0, l.length);
            // A selected line feed shows as a little room after the line.
            const bool feed = selTo > l.start + l.length && selFrom <= l.start + l.length;
            if (b > a || feed)
                canvas.FillRect({kInsetX + AdvanceIn(l, a), y, kInsetX + AdvanceIn(l, b) + (feed ? 4.f : 0.f), y + lh}, 0, 0, 0,
                                opacity, Brush::Solid(look::SelectionFill));
        }
        if (!l.text.isEmpty())
            canvas.FillText({kInsetX, y, kInsetX + float(fm.horizontalAdvance(l.text)) + 2, y + lh}, l.text, false, opacity,
                            m_settings.font, m_settings.fontColor, TextAlign::Leading, TextAlign::Leading);
    }
    // Drawn last, so the caret lies over the selection and the text.
    if (focused && !m_readOnly) canvas.FillRect(CaretRect(), 0, 0, 0, opacity, Brush::Solid(m_settings.fontColor));
}

void Memo::DrawOverlay(Canvas& canvas) {
    CustomScrollBox::DrawOverlay(canvas);
    if (IsFocused()) look::DrawFocusRing(canvas, LocalRect(), look::FieldRadius, AbsoluteOpacity());
}

}  // namespace ui
