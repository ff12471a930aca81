/*
 * Keeps a line of text with a caret and an anchor, and turns keys, presses, pastes and calls from
 * code into changes of them. Text from code goes through ReplaceText, typed and pasted text
 * through TypeText, deletions through DeleteRange; each updates text, caret and scroll offset
 * before it fires an event. m_reported holds the text last given to OnChange, which lets Commit
 * tell whether there is something left to report. Drawing, hit testing and scrolling all measure
 * the displayed text through AdvanceOf. The edit buttons at the end find their field through their
 * parent.
 */
#include "platform/ui/Edit.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Form.h"
#include "platform/ui/VirtualKeyboard.h"
#include "platform/ui/internal/ControlLook.h"
#include "platform/ui/internal/Presenter.h"
#include "platform/ui/internal/QtConvert.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr float kInsetX = 6;
constexpr float kInsetY = 2;
const QChar kPasswordDot(0x2022);

bool IsCommand(ShiftState shift) { return (shift & (ssCtrl | ssCommand)) != 0; }

}  // namespace

Edit::Edit(Component* owner)
    : StyledControl(owner), m_presenter(new internal::Presenter(this, [this](Canvas& c) { DrawContent(c); })) {
    SetCanFocus(true);
    SetAutoCapture(true);
    SetSize(100, 30);
}

Edit::~Edit() = default;

// --- text

void Edit::SetText(const QString& text) {
    if (ReplaceText(text)) FireChange();
}

// Cuts before comparing: with a limit of 3 and the text "abc", setting "abcdef" changes nothing
// and returns false. A real change puts the caret at the end and drops the selection before
// OnChangeTracking runs.
bool Edit::ReplaceText(const QString& text) {
    const QString t = m_maxLength > 0 ? text.left(m_maxLength) : text;
    if (t == m_text) return false;
    m_text = t;
    m_caret = m_anchor = int(m_text.size());
    EnsureCaretVisible();
    Repaint();
    if (OnChangeTracking) OnChangeTracking(this);
    return true;
}

void Edit::FireChange() {
    // Marked as reported before the handler runs, so that a Commit caused by the handler does not
    // report the same text again.
    m_reported = m_text;
    if (OnChange) OnChange(this);
}

void Edit::Commit() {
    if (m_text != m_reported) FireChange();
}

void Edit::SetTextPrompt(const QString& prompt) {
    m_prompt = prompt;
    Repaint();
}

// A negative length counts as 0, no limit. Lowering the limit below the present length cuts
// through SetText, so both change events fire.
void Edit::SetMaxLength(int length) {
    m_maxLength = std::max(0, length);
    if (m_maxLength > 0 && m_text.size() > m_maxLength) SetText(m_text.left(m_maxLength));
}

void Edit::SetPassword(bool on) {
    m_password = on;
    // Dots and letters can differ in width, so the scroll offset is worked out again.
    EnsureCaretVisible();
    Repaint();
}

void Edit::SetReadOnly(bool on) {
    m_readOnly = on;
    Repaint();
}

void Edit::SetTextSettings(const ui::TextSettings& settings) {
    m_settings = settings;
    EnsureCaretVisible();
    Repaint();
}

namespace {

template <class F>
void ChangeSettings(Edit& e, StyledSettings part, F&& change) {
    ui::TextSettings s = e.TextSettings();
    change(s);
    e.SetStyledSettings(e.StyledSettings() & ~part);
    e.SetTextSettings(s);
}

}  // namespace

void Edit::SetFont(const ui::Font& font) {
    ChangeSettings(*this, StyledFamily | StyledSize | StyledStyle, [&](ui::TextSettings& s) { s.font = font; });
}
void Edit::SetFontFamily(const QString& family) {
    ChangeSettings(*this, StyledFamily, [&](ui::TextSettings& s) { s.font.family = family; });
}
void Edit::SetFontSize(float size) {
    ChangeSettings(*this, StyledSize, [&](ui::TextSettings& s) { s.font.size = size; });
}
void Edit::SetFontStyle(FontStyles style) {
    ChangeSettings(*this, StyledStyle, [&](ui::TextSettings& s) { s.font.style = style; });
}
void Edit::SetFontColor(TAlphaColor color) {
    ChangeSettings(*this, StyledFontColor, [&](ui::TextSettings& s) { s.fontColor = color; });
}
void Edit::SetTextAlign(TextAlign align) {
    ChangeSettings(*this, StyledOther, [&](ui::TextSettings& s) { s.horzAlign = align; });
}

// --- caret and selection

void Edit::SetCaretPosition(int position) { MoveCaret(position, false); }

int Edit::SelStart() const { return std::min(m_caret, m_anchor); }
int Edit::SelLength() const { return std::abs(m_caret - m_anchor); }

void Edit::SetSelStart(int start) { MoveCaret(start, false); }

// Keeps the start and puts the caret at the end of the range: with 5 characters and start 3, a
// length of 10 selects 2. SetSelStart drops the selection, so it has to come first.
void Edit::SetSelLength(int length) {
    const int start = SelStart();
    m_anchor = start;
    m_caret = std::clamp(start + std::max(0, length), 0, int(m_text.size()));
    EnsureCaretVisible();
    Repaint();
}

QString Edit::SelText() const { return m_text.mid(SelStart(), SelLength()); }

void Edit::SelectAll() {
    m_anchor = 0;
    m_caret = int(m_text.size());
    EnsureCaretVisible();
    Repaint();
}

void Edit::ClearSelection() {
    m_anchor = m_caret;
    Repaint();
}

// The position is clamped to the text, so callers may pass m_caret - 1 at the start. With `select`
// the anchor stays and the selection grows or shrinks; without it the anchor follows.
void Edit::MoveCaret(int position, bool select) {
    m_caret = std::clamp(position, 0, int(m_text.size()));
    if (!select) m_anchor = m_caret;
    EnsureCaretVisible();
    Repaint();
}

void Edit::CopyToClipboard() {
    if (m_password || SelLength() == 0) return;
    if (IClipboardService* clipboard = Clipboard::Service()) clipboard->SetText(SelText());
}

void Edit::CutToClipboard() {
    if (m_readOnly || m_password || SelLength() == 0) return;
    CopyToClipboard();
    DeleteRange(SelStart(), SelStart() + SelLength());
}

void Edit::PasteFromClipboard() {
    if (IClipboardService* clipboard = Clipboard::Service()) {
        QString text = clipboard->GetText();
        // One line: line breaks become blanks.
        text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        // Refused characters are dropped one by one and the rest is kept: with the filter
        // "0123456789", "12 a3" becomes "123". TypeText then applies the limit and the read-only
        // switch.
        QString accepted;
        for (QChar c : text)
            if (AcceptsChar(c)) accepted += c;
        TypeText(accepted);
    }
}

// --- typing

bool Edit::AcceptsChar(QChar c) const {
    if (c.unicode() < 32 || c.unicode() == 127) return false;
    return m_filterChar.isEmpty() || m_filterChar.contains(c);
}

void Edit::TypeText(const QString& text) {
    if (m_readOnly || text.isEmpty()) return;
    const int start = SelStart();
    QString rest = m_text;
    // The room is counted without the selection, which the new text replaces: with a limit of 5
    // and 2 characters of "hello" selected, 3 remain and 2 new ones fit.
    rest.remove(start, SelLength());
    QString insert = text;
    if (m_maxLength > 0) insert = insert.left(std::max(0, m_maxLength - int(rest.size())));
    if (insert.isEmpty()) return;
    m_text = rest.insert(start, insert);
    m_caret = m_anchor = start + int(insert.size());
    EnsureCaretVisible();
    Repaint();
    if (OnChangeTracking) OnChangeTracking(this);
    if (OnTyping) OnTyping(this);
}

// Deletes from `from` up to but not including `to`. Back at the start asks for -1 to 0, which
// becomes an empty range and ends here without an event.
void Edit::DeleteRange(int from, int to) {
    from = std::max(0, from);
    if (m_readOnly || from >= to) return;
    m_text.remove(from, to - from);
    m_caret = m_anchor = from;
    EnsureCaretVisible();
    Repaint();
    if (OnChangeTracking) OnChangeTracking(this);
    if (OnTyping) OnTyping(this);
}

void Edit::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    StyledControl::KeyDown(key, keyChar, shift);
    HandleKey(key, keyChar, shift);
}

// Whatever is used is cleared; the rest, such as Ctrl+B, is left for the caller.
void Edit::HandleKey(int& key, QChar& keyChar, ShiftState shift) {
    if (key == 0 && keyChar.isNull()) return;
    const bool select = (shift & ssShift) != 0;
    bool handled = true;
    switch (key) {
    case vk::Left:
        // Without Shift a selection collapses to the side of the arrow instead of moving one step:
        // from 2 to 5, Left goes to 2 and Right to 5.
        if (!select && SelLength() > 0) MoveCaret(SelStart(), false);
        else MoveCaret(m_caret - 1, select);
        break;
    case vk::Right:
        if (!select && SelLength() > 0) MoveCaret(SelStart() + SelLength(), false);
        else MoveCaret(m_caret + 1, select);
        break;
    case vk::Home: MoveCaret(0, select); break;
    case vk::End: MoveCaret(int(m_text.size()), select); break;
    case vk::Back:
        if (SelLength() > 0) DeleteRange(SelStart(), SelStart() + SelLength());
        else DeleteRange(m_caret - 1, m_caret);
        break;
    case vk::Delete:
        if (SelLength() > 0) DeleteRange(SelStart(), SelStart() + SelLength());
        else DeleteRange(m_caret, std::min(int(m_text.size()), m_caret + 1));
        break;
    case vk::Return: Commit(); break;
    default:
        handled = false;
        if (IsCommand(shift)) {
            handled = true;
            if (key == 'A') SelectAll();
            else if (key == 'C') CopyToClipboard();
            else if (key == 'X') CutToClipboard();
            else if (key == 'V') PasteFromClipboard();
            else handled = false;
        }
        break;
    }
    if (!handled && !keyChar.isNull() && !IsCommand(shift) && !(shift & ssAlt)) {
        // A refused character is dropped all the same.
        if (AcceptsChar(keyChar)) TypeText(QString(keyChar));
        handled = true;
    }
    if (handled) {
        key = 0;
        keyChar = QChar();
    }
}

// --- focus

void Edit::DoEnter() {
    if (m_autoSelect) {
        SelectAll();
        // The form sets the pressed control before it moves the focus.
        const Form* form = RootForm();
        // False when the focus came without a press on this field; the next press then places the
        // caret.
        m_pressKeepsSelection = form && form->PressedControl() == this;
    }
    StyledControl::DoEnter();
    VirtualKeyboard::ControlEntered(this);
    Repaint();
}

void Edit::DoExit() {
    Commit();
    StyledControl::DoExit();
    Form* form = RootForm();
    VirtualKeyboard::ControlExited(form ? form->Focused() : nullptr);
    m_selecting = false;
    m_pressKeepsSelection = false;
    Repaint();
}

// --- pointer

void Edit::MouseDown(MouseButton button, ShiftState shift, float x, float y) {
    StyledControl::MouseDown(button, shift, x, y);
    // The flag serves one press only. That press returns before m_selecting is set, so dragging on
    // from it leaves the selection as it is.
    const bool keepSelection = m_pressKeepsSelection;
    m_pressKeepsSelection = false;
    if (button != MouseButton::Left || keepSelection) return;
    MoveCaret(PositionAt(x), (shift & ssShift) != 0);
    m_selecting = true;
}

void Edit::MouseMove(ShiftState shift, float x, float y) {
    StyledControl::MouseMove(shift, x, y);
    if (m_selecting && Pressed()) MoveCaret(PositionAt(x), true);
}

void Edit::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    StyledControl::MouseUp(button, shift, x, y);
    m_selecting = false;
}

void Edit::MouseCancel() {
    StyledControl::MouseCancel();
    m_selecting = false;
}

// --- geometry

RectF Edit::ContentRect() const {
    // Without padding, a 100 x 30 field gives x 6 to 94 and y 2 to 28. A visible button aligned
    // right at x 72 then pulls the right edge in to 72; hidden children take no room.
    RectF r = Padding().Deflate(LocalRect()).Inflate(-kInsetX, -kInsetY);
    for (const Control* c : Controls()) {
        if (!c->Visible() || c == m_presenter) continue;
        if (c->Align() == AlignLayout::Right || c->Align() == AlignLayout::MostRight) r.right = std::min(r.right, c->Position().x);
        if (c->Align() == AlignLayout::Left || c->Align() == AlignLayout::MostLeft) r.left = std::max(r.left, c->Position().x + c->Width());
    }
    return r;
}

QString Edit::DisplayText() const { return m_password ? QString(m_text.size(), kPasswordDot) : m_text; }

float Edit::AdvanceOf(int position) const {
    const QFontMetricsF fm(internal::ToQFont(m_settings.font));
    return float(fm.horizontalAdvance(DisplayText().left(position)));
}

float Edit::TextWidth() const { return AdvanceOf(int(m_text.size())); }

// Alignment counts only while the text fits; longer text starts at the left edge less the scroll
// offset. A centred text 40 wide in 88 starts 24 in.
float Edit::TextOrigin() const {
    const RectF r = ContentRect();
    const float w = TextWidth();
    if (w > r.Width()) return r.left - m_scrollX;
    switch (m_settings.horzAlign) {
    case TextAlign::Center: return r.left + (r.Width() - w) / 2;
    case TextAlign::Trailing: return r.right - w;
    case TextAlign::Leading: break;
    }
    return r.left;
}

// Moves the offset just far enough to show the caret. With width 88, text 200, caret at 120 and
// offset 0, the offset becomes 120 - 88 + 1 = 33 and the caret stands at 87. Text that fits resets
// the offset to 0.
void Edit::EnsureCaretVisible() {
    const RectF r = ContentRect();
    const float w = TextWidth();
    if (w <= r.Width()) {
        m_scrollX = 0;
        return;
    }
    const float x = AdvanceOf(m_caret);
    if (x - m_scrollX > r.Width() - 1) m_scrollX = x - r.Width() + 1;
    if (x - m_scrollX < 0) m_scrollX = x;
    // Keeps an offset from before a deletion from leaving a gap at the right: text 200 wide in 88
    // allows at most 113.
    m_scrollX = std::clamp(m_scrollX, 0.f, w - r.Width() + 1);
}

void Edit::Resize() {
    EnsureCaretVisible();
    StyledControl::Resize();
}

// Compares x with the caret place at each position. On a tie the earlier one wins, as only a
// smaller distance replaces it: with places at 0 and 10, x = 5 gives 0.
int Edit::PositionAt(float x) const {
    const float origin = TextOrigin();
    int best = 0;
    float bestDistance = std::fabs(origin - x);
    for (int i = 1; i <= int(m_text.size()); ++i) {
        const float d = std::fabs(origin + AdvanceOf(i) - x);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

RectF Edit::CaretRect() const {
    const RectF r = ContentRect();
    const QFontMetricsF fm(internal::ToQFont(m_settings.font));
    // A font taller than the content area is cut to it; otherwise the caret is centred: height 18
    // in 2 to 28 runs from 6 to 24.
    const float h = std::min(float(fm.height()), r.Height());
    const float x = TextOrigin() + AdvanceOf(m_caret);
    const float top = r.top + (r.Height() - h) / 2;
    return {x, top, x + 1.5f, top + h};
}

// --- painting

void Edit::DrawContent(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    if (!ResourceLink()) look::DrawField(canvas, LocalRect(), opacity);
    const RectF r = ContentRect();
    const bool focused = IsFocused();
    const int state = canvas.SaveState();
    // In scrolled text the caret can stand 1 short of the right edge and is 1.5 wide, so it
    // reaches 0.5 past it; the extra unit keeps it whole.
    canvas.IntersectClipRect(r.Inflate(1, 0));
    const QString display = DisplayText();
    const float origin = TextOrigin();
    if (focused && SelLength() > 0) {
        const RectF caret = CaretRect();
        canvas.FillRect({origin + AdvanceOf(SelStart()), caret.top, origin + AdvanceOf(SelStart() + SelLength()), caret.bottom},
                        0, 0, 0, opacity, Brush::Solid(look::SelectionFill));
    }
    if (!display.isEmpty()) {
        // Leading, because the origin already includes the alignment; the prompt below is laid out
        // in the content area and passes the alignment itself.
        canvas.FillText({origin, r.top, origin + TextWidth() + 2, r.bottom}, display, false, opacity, m_settings.font,
                        m_settings.fontColor, TextAlign::Leading, TextAlign::Center);
    } else if (!m_prompt.isEmpty()) {
        canvas.FillText(r, m_prompt, false, opacity, m_settings.font, look::PromptText, m_settings.horzAlign, TextAlign::Center);
    }
    if (focused && !m_readOnly) canvas.FillRect(CaretRect(), 0, 0, 0, opacity, Brush::Solid(m_settings.fontColor));
    canvas.RestoreState(state);
    // Drawn after RestoreState, since the ring follows the whole field and not the text's clip.
    if (focused) look::DrawFocusRing(canvas, LocalRect(), look::FieldRadius, opacity);
}

// --- edit buttons

EditButton::EditButton(Component* owner) : Control(owner) {
    SetAlign(AlignLayout::Right);
    SetSize(28, 28);
}

// False while the edit is empty or the parent is no Edit, so the button takes no press while Paint
// draws nothing.
bool ClearEditButton::PointInObject(PointF local) const {
    const ui::Edit* edit = Edit();
    return edit && !edit->GetText().isEmpty() && Control::PointInObject(local);
}

void ClearEditButton::Click() {
    // Emptied first, so the base class's click handling already finds an empty field.
    if (ui::Edit* edit = Edit()) edit->SetText(QString());
    Control::Click();
}

void ClearEditButton::Paint(Canvas& canvas) {
    const ui::Edit* edit = Edit();
    if (!edit || edit->GetText().isEmpty()) return;
    const float opacity = AbsoluteOpacity();
    const RectF disc = look::CenteredSquare(LocalRect(), 16);
    canvas.FillEllipse(disc, opacity, Brush::Solid(0xFFB0B0B5));
    Stroke cross = Stroke::Solid(Colors::White, 1.6f);
    cross.cap = StrokeCap::Round;
    const RectF x = disc.Inflate(-4.5f, -4.5f);
    canvas.DrawLine(x.TopLeft(), x.BottomRight(), opacity, cross);
    canvas.DrawLine({x.right, x.top}, {x.left, x.bottom}, opacity, cross);
}

void SearchEditButton::Paint(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    const RectF box = look::CenteredSquare(LocalRect(), 16);
    Stroke s = Stroke::Solid(0xFF8E8E93, 1.8f);
    s.cap = StrokeCap::Round;
    const RectF lens{box.left + 1, box.top + 1, box.left + 11, box.top + 11};
    canvas.DrawEllipse(lens, opacity, s);
    // The handle starts on the lens's rim: within the box the circle has centre 6 and radius 5,
    // and 6 + 5 * 0.707 is about 9.5, the same as 11 - 1.5.
    canvas.DrawLine({lens.right - 1.5f, lens.bottom - 1.5f}, {box.right - 1, box.bottom - 1}, opacity, s);
}

}  // namespace ui
