#pragma once
// A form with every standard control in a known place and state, for the screenshot
// of the window host and for tests that probe it by region: buttons (one disabled),
// edits (focused with text, a prompt with a search button, a password, a clear
// button), a number box, a combo edit, a combo box, date and time edits, switches,
// check boxes (one disabled), a memo, a list box with check boxes, a string grid, an
// image, glow effects on icon glyphs, a tab control, a callout panel, vertical and
// horizontal scroll boxes, a rectangle, a layout and a wrapped label.

#include "platform/ui/Button.h"
#include "platform/ui/CalloutPanel.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ComboEdit.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/NumberBox.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"

namespace uitest {

struct ControlsForm {
    ui::Form form;
    ui::Label* title;
    ui::Button* save;
    ui::Button* disabledButton;
    ui::SpeedButton* speed;
    ui::Edit* edit;          // focused, "Boiler room 2"
    ui::Edit* search;        // empty, with a prompt and a search button
    ui::Edit* password;
    ui::Edit* area;          // with a clear button
    ui::NumberBox* number;
    ui::ComboEdit* comboEdit;
    ui::ComboBox* combo;
    ui::DateEdit* date;
    ui::TimeEdit* time;
    ui::Switch* switchOn;
    ui::Switch* switchOff;
    ui::CheckBox* checked;
    ui::CheckBox* disabledCheck;
    ui::Memo* memo;
    ui::ListBox* list;
    ui::StringGrid* grid;
    ui::ImageList images;
    ui::Image* image;
    ui::Text* glowGlyph;
    ui::GlowEffect* glow;
    ui::Text* innerGlowGlyph;
    ui::InnerGlowEffect* innerGlow;
    ui::TabControl* tabs;
    ui::CalloutPanel* callout;
    ui::VertScrollBox* vertBox;
    ui::HorzScrollBox* horzBox;
    ui::Rectangle* rectangle;
    ui::Layout* layout;
    ui::Label* paragraph;

    ControlsForm();
};

// A bitmap of w by h pixels: a vertical gradient from `top` to `bottom` with a white
// diagonal.
ui::Bitmap SampleBitmap(int w, int h, ui::TAlphaColor top, ui::TAlphaColor bottom);

}  // namespace uitest
