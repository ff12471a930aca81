/*
 * Builds the amount editor and does its arithmetic. The constructor lays out the heading, the six
 * step buttons and the field; after that, control enters through a button's click or a change of
 * the field's text. Either path reads the field through Amount(), which keeps an empty text (0)
 * apart from one that is no integer, and ends in UpdateButtons or in a message. The amount itself
 * is held nowhere but in the field's text.
 */
#include "screens/frames/NewAmount.h"

#include "app/StyledButtons.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"

#include <algorithm>
#include <limits>

TNewAmount::TNewAmount(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("NewAmount1"));
    SetAlign(ui::AlignLayout::Top);
    SetSize(768, kHeight);
    SetPadding(ui::Bounds(20, 12, 20, 19));

    lblNewAmount = frames::AddLabel(this, this, QStringLiteral("lblNewAmount"), ui::AlignLayout::Top, 18, 0xFF333333,
                                    QStringLiteral("New Amount"));
    lblNewAmount->SetHeight(36);
    lblNewAmount->SetFontStyle(ui::FontBold);

    layButtons = new ui::Layout(this);
    layButtons->SetName(QStringLiteral("layButtons"));
    layButtons->SetAlign(ui::AlignLayout::Client);
    layButtons->SetMargins(ui::Bounds(0, 8, 0, 0));
    layButtons->SetParent(this);

    // Left to right "-10", "-5", "-1", the field, "+1", "+5", "+10": the design places
    // them in that order, and the align model keeps the order of their places.
    layButtons->BeginUpdate();
    const struct {
        TKelvaneButton** field;
        const char* name;
        const char* caption;
        int tag;
        ui::AlignLayout align;
    } buttons[] = {
        {&btnSub10, "btnSub10", "-10", -10, ui::AlignLayout::Left},
        {&btnSub5, "btnSub5", "-5", -5, ui::AlignLayout::Left},
        {&btnSub1, "btnSub1", "-1", -1, ui::AlignLayout::Left},
        {&btnAdd1, "btnAdd1", "+1", 1, ui::AlignLayout::Right},
        {&btnAdd5, "btnAdd5", "+5", 5, ui::AlignLayout::Right},
        {&btnAdd10, "btnAdd10", "+10", 10, ui::AlignLayout::Right},
    };
    // The places 0, 100 and so on to 500 only rank the buttons for the align model; the step of
    // 100 exceeds a button's width of 64, so no two overlap.
    float x = 0;
    for (const auto& b : buttons) {
        TKelvaneButton* button = frames::AddButton(this, layButtons, QString::fromLatin1(b.name), b.align,
                                                   QString::fromLatin1(b.caption), 18);
        // The tag is the step btnAdd1Click adds. UpdateButtons has the same steps written in as
        // its limits, so a new step must be entered in both.
        button->SetTag(b.tag);
        button->SetBounds(x, 0, 64, 60);
        x += 100;
        button->SetMargins(b.align == ui::AlignLayout::Left ? ui::Bounds(0, 0, 8, 0) : ui::Bounds(8, 0, 0, 0));
        button->SetShowFill(true);
        button->SetFontColor(0xFFFFFFFF);
        button->SetFontStyle(ui::FontBold);
        button->OnClick = [this](rtl::TObject* sender) { btnAdd1Click(sender); };
        *b.field = button;
    }

    edtAmount = new ui::Edit(this);
    edtAmount->SetName(QStringLiteral("edtAmount"));
    edtAmount->SetAlign(ui::AlignLayout::Client);
    edtAmount->SetMargins(ui::Bounds(8, 0, 8, 0));
    edtAmount->SetFontSize(22);
    edtAmount->SetFontStyle(ui::FontBold);
    edtAmount->SetTextAlign(ui::TextAlign::Center);
    edtAmount->SetKeyboardType(ui::VirtualKeyboardType::NumberPad);
    ui::SetNumberFilter(*edtAmount, QStringLiteral("0123456789"));
    edtAmount->OnChangeTracking = [this](rtl::TObject* sender) { edtAmountChangeTracking(sender); };
    edtAmount->SetParent(layButtons);
    layButtons->EndUpdate();

    // Comes last because it reads the field and sets the subtracting buttons, which must exist by
    // then. An empty field counts as 0, so those three start disabled.
    UpdateButtons();
}

std::optional<int32_t> TNewAmount::Amount() const {
    const QString& text = edtAmount->GetText();
    if (text.isEmpty()) return 0;
    int32_t value = 0;
    // Digits alone are not enough: 2147483648 is one above the 32-bit range and gives no value.
    if (!rtl::TryStrToInt(text, value)) return std::nullopt;
    return value;
}

void TNewAmount::ShowNotANumber(const QString& text) {
    // A number written with a comma or a point is refused by the field's name.
    if (!ui::CheckNumberText(QStringLiteral("New Amount"), text, true)) return;
    ui::Dialogs::ShowMessage(text + QStringLiteral(" is not a valid integer number"));
}

void TNewAmount::btnAdd1Click(rtl::TObject* sender) {
    const auto* button = dynamic_cast<const ui::Component*>(sender);
    if (!button) return;
    const std::optional<int32_t> amount = Amount();
    if (!amount) {
        // The text stays as it is, for the user to correct.
        ShowNotANumber(edtAmount->GetText());
        return;
    }
    // Summed in 64 bits, since a 32-bit sum could overflow before the clamp sees it: 2147483645
    // plus 10 gives 2147483655, which is held at 2147483647.
    const int64_t sum = std::clamp<int64_t>(int64_t(*amount) + button->Tag(), std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max());
    edtAmount->SetText(rtl::IntToStr(sum));
    UpdateButtons();
}

void TNewAmount::edtAmountChangeTracking(rtl::TObject*) {
    if (Amount()) UpdateButtons();
    else ShowNotANumber(edtAmount->GetText());
}

void TNewAmount::UpdateButtons() {
    // At 7, for example, "-1" and "-5" are enabled and "-10" is not.
    const int32_t amount = Amount().value_or(0);
    btnSub1->SetEnabled(amount >= 1);
    btnSub5->SetEnabled(amount >= 5);
    btnSub10->SetEnabled(amount >= 10);
}
