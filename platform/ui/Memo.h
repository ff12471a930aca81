#pragma once
// A text area of several lines, a vertical scroll box (sideways too without word
// wrap). The text is lines joined by line feeds; the caret (CaretPosition: line and
// position in it, or SelStart in the whole text) and a selection move with taps and
// keys (arrows, Home and End of the shown line, Ctrl+Home and Ctrl+End, Page Up and
// Down, with Shift to select; Back, Delete; Return starts a new line; Ctrl+A, C, X, V
// through the clipboard service). A drag scrolls. A read-only memo takes no typing.
//
// Events, in their order: typing fires OnChangeTracking, then OnTyping; text or lines
// set in code (when the text changes) fire OnChangeTracking, then OnChange; leaving
// the memo after typing changed the text fires OnChange (before OnExit).
// Taking the focus asks the virtual keyboard service to show the keyboard.

#include "platform/ui/Edit.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TextControl.h"

#include <QStringList>
#include <vector>

namespace ui {

struct CaretPosition {
    int line = 0;
    int pos = 0;
    bool operator==(const CaretPosition&) const = default;
};

class Memo : public CustomScrollBox {
public:
    explicit Memo(Component* owner = nullptr);
    ~Memo() override;
    QString ClassName() const override { return QStringLiteral("TMemo"); }

    const QString& GetText() const { return m_text; }
    // Line breaks of any kind (CR LF, CR, LF) become line feeds.
    void SetText(const QString& text);
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    int LineCount() const;
    QString Line(int index) const;
    // Adds a line at the end (Lines.Add).
    void AppendLine(const QString& line);
    void Clear() { SetText(QString()); }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    const ui::TextSettings& TextSettings() const { return m_settings; }
    void SetTextSettings(const ui::TextSettings& settings);
    void SetFont(const ui::Font& font);
    void SetFontSize(float size);
    void SetFontColor(TAlphaColor color);
    VirtualKeyboardType KeyboardType() const { return m_keyboardType; }
    void SetKeyboardType(VirtualKeyboardType type) { m_keyboardType = type; }

    ui::CaretPosition CaretPosition() const;
    void SetCaretPosition(const ui::CaretPosition& position);
    int SelStart() const { return std::min(m_caret, m_anchor); }
    int SelLength() const { return std::abs(m_caret - m_anchor); }
    void SetSelStart(int start);
    void SetSelLength(int length);
    QString SelText() const { return m_text.mid(SelStart(), SelLength()); }
    void SelectAll();
    void GoToTextBegin();
    // The caret to the end of the text, scrolled into view.
    void GoToTextEnd();
    void GoToLineBegin();
    void GoToLineEnd();
    // The caret's line in content coordinates (subtract the viewport for the box's).
    RectF CaretRect() const;
    // Scrolls the least distance that shows the caret.
    void ScrollToCaret();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;
    void MouseDown(MouseButton button, ShiftState shift, float x, float y) override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChangeTracking;
    TNotifyEvent OnTyping;

protected:
    bool ScrollsHorizontally() const override { return !m_wordWrap; }
    RectF DoCalcContentBounds() override;
    void PaintContent(Canvas& canvas) override;
    void DrawOverlay(Canvas& canvas) override;
    void Paint(Canvas& canvas) override;
    void Resize() override;
    void DoEnter() override;
    void DoExit() override;

private:
    struct VisualLine {
        int start = 0;   // in the text
        int length = 0;  // without the line feed
        QString text;
    };
    const std::vector<VisualLine>& Layout() const;
    void Invalidate();
    int VisualLineOf(int index) const;
    float AdvanceIn(const VisualLine& line, int pos) const;
    int IndexAt(PointF content) const;
    float LineHeight() const;
    void MoveCaret(int index, bool select);
    void TypeText(const QString& text);
    void DeleteRange(int from, int to);
    void Replace(const QString& text);

    QString m_text;
    QString m_reported;
    bool m_readOnly = false;
    bool m_wordWrap = false;
    ui::TextSettings m_settings;
    VirtualKeyboardType m_keyboardType = VirtualKeyboardType::Default;
    int m_caret = 0;
    int m_anchor = 0;
    float m_preferredX = -1;  // kept while moving up and down
    // The wrap of each paragraph (starts and lengths of its shown lines), kept from
    // the last layout: a paragraph that did not change is not wrapped again (a log
    // growing at its end).
    struct Paragraph {
        QString text;
        std::vector<std::pair<int, int>> lines;
        float width = 0;  // of its longest shown line (without wrap)
    };
    mutable std::vector<VisualLine> m_layout;
    mutable std::vector<Paragraph> m_paragraphs;
    mutable bool m_layoutValid = false;
    mutable float m_layoutWidth = -1;
    mutable bool m_layoutWrapped = false;
};

}  // namespace ui
