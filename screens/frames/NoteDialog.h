#pragma once
// The text dialog of the note editors: over the whole main form a dark layer
// (0xAA000000) that takes every touch, and centred on it a white box with rounded
// corners holding a title, a word-wrapped memo with the note's text and a bar with
// "Cancel" (left) and "Done" (right). The box is the smaller of 650 by 975 and the
// form less 40 by 80, sized again whenever the layer is (the device turning).
//
// One dialog at a time. Closing hands (OK, text) to the close procedure: Done gives
// true and the memo's text, Cancel false and an empty text. The layer is hidden at
// once and freed in a later turn of the main loop, after the button's own handler has
// returned. Touching the memo focuses it again and shows the virtual keyboard (in a
// later turn) when the platform has one that is not shown. Without a form the close
// procedure runs at once with (false, empty text).

#include "platform/ui/Graphics.h"
#include "platform/ui/TextControl.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TKelvaneButton;
namespace ui {
class Form;
class Label;
class Layout;
class Memo;
class Rectangle;
}  // namespace ui

class TNoteDialog {
public:
    using TCloseProc = std::function<void(bool ok, const QString& text)>;

    static constexpr ui::TAlphaColor kOverlayColor = 0xAA000000;
    static constexpr float kMaxWidth = 650;
    static constexpr float kMaxHeight = 975;

    // `titleAlign`: how the title sits in its line (the info screens: leading; the
    // file notes: centred).
    explicit TNoteDialog(ui::TextAlign titleAlign = ui::TextAlign::Leading);
    // Frees a layer still shown or waiting to be freed.
    ~TNoteDialog();
    TNoteDialog(const TNoteDialog&) = delete;
    TNoteDialog& operator=(const TNoteDialog&) = delete;

    // Opens the dialog over `form`; an open one is closed first as Cancel.
    void ShowNoteDialog(ui::Form* form, const QString& title, const QString& text, TCloseProc onClose);
    // Closes the open dialog (nothing without one).
    void CloseNoteDialog(bool ok);
    // Sizes the box on the layer.
    void LayoutNoteDialog();
    // The memo was touched.
    void DialogMemoMouseDown();

    bool IsOpen() const { return FDialogMemo != nullptr; }

    // The controls of the open dialog (null when none is open).
    ui::Rectangle* FOverlay = nullptr;
    ui::Rectangle* FDialogBox = nullptr;
    ui::Memo* FDialogMemo = nullptr;
    ui::Label* lblDialogTitle = nullptr;
    TKelvaneButton* btnDialogDone = nullptr;
    TKelvaneButton* btnDialogCancel = nullptr;

private:
    // The layer is being freed (by this object or by the form).
    void Forget(ui::Rectangle* layer);

    ui::TextAlign FTitleAlign;
    TCloseProc FDialogOnClose;
    // Closed layers waiting for their turn to be freed.
    std::vector<ui::Rectangle*> FRetired;
    // Tells the queued actions whether this object still exists.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The text with every quotation mark (U+0022) replaced by `replacement`.
QString ReplaceQuotationMarks(const QString& text, const QString& replacement);
// U+2033, the double prime the note editors store in place of quotation marks.
QString DoublePrime();
