/*
 * Shared builders that give the account screens' controls a common look, plus small helpers for
 * log lines and time texts. Each builder takes an `owner`, the component the control belongs to,
 * and a `parent`, the control it is placed on; the two often differ. The returned pointers are for
 * access, not for the caller to delete while the owner holds them.
 */
#include "screens/account/ScreenParts.h"

#include "app/StyledButtons.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"

namespace accountscreens {

ui::FloatAnimation* PulseOpacity(ui::Component* owner, ui::Control* target) {
    auto* animation = new ui::FloatAnimation(owner);
    animation->SetPropertyName(QStringLiteral("Opacity"));
    // The callback keeps the bare target pointer, so the target must stay alive for as long as the
    // animation can run.
    animation->SetTarget([target](float value) { target->SetOpacity(value); });
    animation->SetStartValue(0.5f);
    animation->SetStopValue(1.0f);
    animation->SetDuration(1);
    // Running back down to 0.5 before the next loop avoids a visible jump from 1; one full pulse
    // thus takes two seconds.
    animation->SetAutoReverse(true);
    animation->SetLoop(true);
    animation->SetParent(target);
    return animation;
}

ui::Text* MakeText(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w, float h,
                   float size, ui::TAlphaColor color, const QString& text, ui::TextAlign align) {
    auto* label = new ui::Text(owner);
    label->SetName(name);
    label->SetBounds(x, y, w, h);
    label->SetFontSize(size);
    label->SetColor(color);
    label->SetHorzTextAlign(align);
    label->SetWordWrap(true);
    // Lets clicks pass through the label to the control beneath it, so a text placed over
    // something clickable doesn't block it.
    label->SetHitTest(false);
    label->SetText(text);
    label->SetParent(parent);
    return label;
}

ui::Edit* MakeEdit(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w, float h,
                   const QString& prompt) {
    auto* edit = new ui::Edit(owner);
    edit->SetName(name);
    edit->SetBounds(x, y, w, h);
    edit->SetFontSize(16);
    edit->SetTextPrompt(prompt);
    edit->SetParent(parent);
    return edit;
}

TKelvaneButton* MakeButton(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w,
                           float h, const QString& text, ui::TAlphaColor color) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetBounds(x, y, w, h);
    button->SetBackgroundColor(color);
    button->SetShowFill(true);
    // The caption is white whatever `color` is passed, so callers need a background dark enough to
    // read it on.
    button->SetFontColor(0xFFFFFFFF);
    button->SetFontSize(16);
    button->SetTextAlign(ui::TextAlign::Center);
    button->SetText(text);
    button->SetParent(parent);
    return button;
}

ui::Memo* MakeMemo(ui::Component* owner, ui::Control* parent, const QString& name, float x, float y, float w, float h,
                   float fontSize) {
    auto* memo = new ui::Memo(owner);
    memo->SetName(name);
    memo->SetBounds(x, y, w, h);
    // Bars typing by the user only; the program still fills the memo through calls such as
    // AppendLine.
    memo->SetReadOnly(true);
    memo->SetWordWrap(true);
    memo->SetFontSize(fontSize);
    memo->SetParent(parent);
    return memo;
}

void AppendLine(ui::Memo* memo, const QString& line) {
    memo->AppendLine(line);
    // Moves to the end after the line is added; the other way round the newest line could stay out
    // of view.
    memo->GoToTextEnd();
}

QString DeviceNow() { return rtl::DateTimeToStr(rtl::Now()); }

QString StampNow() { return rtl::DateToStr(rtl::Now()) + QLatin1Char(' ') + rtl::TimeToStr(rtl::Now()); }

}  // namespace accountscreens
