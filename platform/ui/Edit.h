#pragma once
// A one-line text field. The caret and the selection move with the pointer and the
// keys (Left, Right, Home, End, with Shift to select; Back and Delete; Ctrl+A, C, X, V
// through the clipboard service). Typed text passes the character filter (FilterChar,
// when not empty), the maximum length (MaxLength, when above 0) and the read-only
// switch. A password field shows a dot per character; an empty field shows its prompt.
//
// Events, in their order:
// - a typed character that is taken: OnChangeTracking, then OnTyping; a character
//   that is refused (filter, length, read-only) fires nothing;
// - Text set in code (when it differs): OnChangeTracking, then OnChange;
// - Return, or the focus leaving the field, after typing changed the text since the
//   last OnChange: OnChange (before OnExit);
// - OnKeyDown comes first for every key; a handler that clears the key keeps it from
//   the field (Return then neither commits nor reaches the form).
//
// Taking the focus asks the virtual keyboard service to show the keyboard (with the
// field's keyboard type); losing it to a control that takes no text hides it. With
// AutoSelect on, taking the focus selects the whole text (the press that brings the
// focus leaves it selected), so that typing replaces it; a press in the focused field
// places the caret as usual.
// Edit buttons (clear, search) are children aligned to the right; the text keeps
// left of them.

#include "platform/ui/Style.h"
#include "platform/ui/TextControl.h"

namespace ui {

namespace internal {
class Presenter;
}

enum class VirtualKeyboardType {
    Default,
    NumbersAndPunctuation,
    NumberPad,
    PhonePad,
    Alphabet,
    URL,
    NamePhonePad,
    EmailAddress,
    DecimalNumberPad,
};
enum class ReturnKeyType { Default, Done, Go, Next, Search, Send };

class Edit : public StyledControl {
public:
    explicit Edit(Component* owner = nullptr);
    ~Edit() override;
    QString ClassName() const override { return QStringLiteral("TEdit"); }

    const QString& GetText() const { return m_text; }
    virtual void SetText(const QString& text);
    const QString& TextPrompt() const { return m_prompt; }
    void SetTextPrompt(const QString& prompt);
    int MaxLength() const { return m_maxLength; }
    // Longer text is cut (also text set in code); 0: no limit.
    void SetMaxLength(int length);
    const QString& FilterChar() const { return m_filterChar; }
    void SetFilterChar(const QString& chars) { m_filterChar = chars; }
    VirtualKeyboardType KeyboardType() const { return m_keyboardType; }
    void SetKeyboardType(VirtualKeyboardType type) { m_keyboardType = type; }
    ui::ReturnKeyType ReturnKeyType() const { return m_returnKeyType; }
    void SetReturnKeyType(ui::ReturnKeyType type) { m_returnKeyType = type; }
    bool Password() const { return m_password; }
    void SetPassword(bool on);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }

    const ui::TextSettings& TextSettings() const { return m_settings; }
    void SetTextSettings(const ui::TextSettings& settings);
    ui::StyledSettings StyledSettings() const { return m_styled; }
    void SetStyledSettings(ui::StyledSettings styled) { m_styled = styled; }
    // Each takes its part out of the styled settings.
    void SetFont(const ui::Font& font);
    void SetFontFamily(const QString& family);
    void SetFontSize(float size);
    void SetFontStyle(FontStyles style);
    void SetFontColor(TAlphaColor color);
    void SetTextAlign(TextAlign align);

    int CaretPosition() const { return m_caret; }
    void SetCaretPosition(int position);
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int start);
    void SetSelLength(int length);
    QString SelText() const;
    void SelectAll();
    // Leaves the caret where it is, without a selection.
    void ClearSelection();
    void GoToTextBegin() { SetCaretPosition(0); }
    void GoToTextEnd() { SetCaretPosition(int(m_text.size())); }
    void CopyToClipboard();
    void CutToClipboard();
    // Inserts the clipboard's text as if typed.
    void PasteFromClipboard();

    // Where the text goes: the field less its insets and its edit buttons.
    RectF ContentRect() const;
    // The caret's line in local coordinates.
    RectF CaretRect() const;
    // The caret position nearest to local x.
    int PositionAt(float x) const;

    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;
    void MouseDown(MouseButton button, ShiftState shift, float x, float y) override;
    void MouseMove(ShiftState shift, float x, float y) override;
    void MouseUp(MouseButton button, ShiftState shift, float x, float y) override;
    void MouseCancel() override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChangeTracking;
    TNotifyEvent OnTyping;

protected:
    void DoEnter() override;
    void DoExit() override;
    void Resize() override;
    // The field's own handling of a key (after OnKeyDown); clears what it used.
    void HandleKey(int& key, QChar& keyChar, ShiftState shift);
    // Return or the focus leaving: reports a changed text with OnChange.
    virtual void Commit();
    // Whether typing may put `c` into the field.
    virtual bool AcceptsChar(QChar c) const;
    // The text as drawn (dots for a password).
    virtual QString DisplayText() const;
    virtual void DrawContent(Canvas& canvas);
    // Typing or pasting replaced the selection with `text` (filtered already).
    void TypeText(const QString& text);
    // Replaces the text as code does: OnChangeTracking when it changed, no OnChange;
    // true when it changed.
    bool ReplaceText(const QString& text);
    // Marks the text as reported (OnChange fired for it).
    void SetReported(const QString& text) { m_reported = text; }
    void FireChange();

private:
    void MoveCaret(int position, bool select);
    void DeleteRange(int from, int to);
    void EnsureCaretVisible();
    float TextOrigin() const;
    float TextWidth() const;
    float AdvanceOf(int position) const;

    QString m_text;
    QString m_reported;
    QString m_prompt;
    int m_maxLength = 0;
    QString m_filterChar;
    VirtualKeyboardType m_keyboardType = VirtualKeyboardType::Default;
    ui::ReturnKeyType m_returnKeyType = ui::ReturnKeyType::Default;
    bool m_password = false;
    bool m_readOnly = false;
    ui::TextSettings m_settings;
    ui::StyledSettings m_styled = AllStyledSettings;
    int m_caret = 0;
    int m_anchor = 0;
    float m_scrollX = 0;
    bool m_selecting = false;
    bool m_autoSelect = false;
    // The focus came with the press now under way: it keeps the selection.
    bool m_pressKeepsSelection = false;
    internal::Presenter* m_presenter;
};

// A small button inside an edit, at its right end.
class EditButton : public Control {
public:
    explicit EditButton(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TEditButton"); }
    ui::Edit* Edit() const { return dynamic_cast<ui::Edit*>(Parent()); }
};

// Empties its edit (as text set in code: OnChangeTracking, OnChange); shown and
// tappable only while the edit holds text.
class ClearEditButton : public EditButton {
public:
    explicit ClearEditButton(Component* owner = nullptr) : EditButton(owner) {}
    QString ClassName() const override { return QStringLiteral("TClearEditButton"); }
    bool PointInObject(PointF local) const override;
    void Click() override;

protected:
    void Paint(Canvas& canvas) override;
};

// A magnifier; a tap fires its OnClick.
class SearchEditButton : public EditButton {
public:
    explicit SearchEditButton(Component* owner = nullptr) : EditButton(owner) {}
    QString ClassName() const override { return QStringLiteral("TSearchEditButton"); }

protected:
    void Paint(Canvas& canvas) override;
};

}  // namespace ui
