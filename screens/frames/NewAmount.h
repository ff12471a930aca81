#pragma once
// The amount editor: "New Amount" over a row of three subtracting buttons ("-10", "-5",
// "-1"), the amount field and three adding buttons ("+1", "+5", "+10"). Each button's
// tag is what it adds; one click handler serves all six. The field takes digits only
// (number pad); a subtracting button is enabled only while the amount is at least its
// step, so the amount never goes below 0 through the buttons. A text that is no 32-bit
// integer (set in code, or pasted digits beyond the range) is reported with
// "<text> is not a valid integer number" and changes nothing.

#include "platform/ui/Shapes.h"

#include <cstdint>
#include <optional>

class TKelvaneButton;
namespace ui {
class Edit;
class Label;
}  // namespace ui

class TNewAmount : public ui::Layout {
public:
    static constexpr float kHeight = 131;

    explicit TNewAmount(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TNewAmount"); }

    // The click of all six buttons: the amount plus the clicked button's tag, held at
    // the 32-bit bounds, written back; then UpdateButtons.
    void btnAdd1Click(rtl::TObject* sender);
    // The field's text changed: UpdateButtons when it is a number or empty, else the
    // message.
    void edtAmountChangeTracking(rtl::TObject* sender);
    // Each subtracting button enabled while the amount is at least its step (an empty
    // or unreadable text counts as 0); the adding buttons stay enabled.
    void UpdateButtons();

    // The field's amount: 0 for an empty text, nothing when the text is no integer.
    std::optional<int32_t> Amount() const;

    ui::Label* lblNewAmount = nullptr;
    ui::Layout* layButtons = nullptr;
    ui::Edit* edtAmount = nullptr;
    TKelvaneButton* btnAdd1 = nullptr;
    TKelvaneButton* btnAdd5 = nullptr;
    TKelvaneButton* btnAdd10 = nullptr;
    TKelvaneButton* btnSub1 = nullptr;
    TKelvaneButton* btnSub5 = nullptr;
    TKelvaneButton* btnSub10 = nullptr;

private:
    void ShowNotANumber(const QString& text);
};
