#pragma once
// What the account screens build their frames from and how they write their logs:
// placed texts, captioned edits, buttons and memos, the log memo's appended lines,
// and the device's date and time texts.

#include "platform/ui/Graphics.h"

#include <QString>

class TKelvaneButton;
namespace ui {
class Component;
class Control;
class Edit;
class FloatAnimation;
class Memo;
class Text;
}  // namespace ui

namespace accountscreens {

ui::Text* MakeText(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w, float h,
                   float size, ui::TAlphaColor color, const QString& text, ui::TextAlign align = ui::TextAlign::Leading);
ui::Edit* MakeEdit(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w, float h,
                   const QString& prompt = QString());
TKelvaneButton* MakeButton(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w,
                           float h, const QString& text, ui::TAlphaColor color);
ui::Memo* MakeMemo(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w, float h,
                   float fontSize = 14);

// A looping animation of the target's opacity between 0.5 and 1, one second each way
// (the running step's pulse); owned by `owner`, placed on the target, not started.
ui::FloatAnimation* PulseOpacity(ui::Component* owner, ui::Control* target);

// Adds a line at the end of the memo and scrolls to it.
void AppendLine(ui::Memo* memo, const QString& line);
// The current date and time in the device's format ("Date: " lines).
QString DeviceNow();
// The device's short date, a blank and its long time (the synchronisation screen's
// time stamps).
QString StampNow();

}  // namespace accountscreens
