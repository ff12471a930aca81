#pragma once
// The controls the record screens' forms are built from: a labelled edit row, the
// number edits (digits and "." only, the numbers-and-punctuation keyboard), the
// outlined buttons of the "new" screens' white panel, and the frames the "new" and
// "view/edit" screens of a schedule or a tier share.

#include "platform/ui/Graphics.h"

#include <QString>
#include <functional>

class TContentHeader;
class TKelvaneButton;
class TNavigationHeader;
class TSidebar;
class TToolHeader;
namespace ui {
class Component;
class Control;
class Edit;
class Label;
class Layout;
class Rectangle;
}  // namespace ui

namespace records {

// A row at the top of `parent`, below the rows made before it: the caption label
// (named `labelName`) over an edit (named `editName`). The label through `label`.
ui::Edit* AddEditRow(ui::Component* owner, ui::Control* parent, const QString& labelName, const QString& caption,
                     const QString& editName, ui::Label** label);
// The edit takes digits and "." only, with the numbers-and-punctuation keyboard.
void MakeNumberEdit(ui::Edit& edit);
// A white-filled button with a coloured outline and caption.
TKelvaneButton* AddOutlineButton(ui::Component* owner, ui::Control* parent, const QString& name,
                                 const QString& caption, ui::TAlphaColor color);

// A "new" screen over `frame`: the dark background, the tool header and the white
// panel of `panelHeight` in the middle, headed by its bold title and its subtitle.
struct TNewRecordFrame {
    TToolHeader* toolHeader = nullptr;
    ui::Rectangle* panel = nullptr;
    ui::Label* title = nullptr;
    ui::Label* subtitle = nullptr;
};
TNewRecordFrame AddNewRecordFrame(ui::Control* frame, float panelHeight, const QString& title, const QString& subtitle);
// The bottom of a "new" screen: "Cancel" and "Create" (outlined in `createColor`) at
// the foot of the panel, the build number at the foot of the frame.
struct TNewRecordFooter {
    TKelvaneButton* cancel = nullptr;
    TKelvaneButton* create = nullptr;
    ui::Label* buildNumber = nullptr;
};
TNewRecordFooter AddNewRecordFooter(ui::Control* frame, ui::Control* panel, ui::TAlphaColor createColor);

// A "view/edit" screen over `frame`: the tool header, the sidebar, and beside it the
// navigation header, the content header and the fields' layout.
struct TViewEditRecordFrame {
    TToolHeader* toolHeader = nullptr;
    TSidebar* sidebar = nullptr;
    TNavigationHeader* navigationHeader = nullptr;
    TContentHeader* contentHeader = nullptr;
    ui::Layout* fields = nullptr;
};
TViewEditRecordFrame AddViewEditRecordFrame(ui::Control* frame);
// The headers of a "view/edit" screen: the green back button runs `back`, the right
// button is hidden, and the content header shows `title` with the schedule glyph.
void PrepareViewEditHeaders(TNavigationHeader& navigation, TContentHeader& content, const QString& title,
                            std::function<void()> back);

}  // namespace records
