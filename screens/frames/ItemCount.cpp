/*
 * Builds the count bar and does its arithmetic. The constructor lays out the steppers around the
 * field and gives each its step as a tag. A click on any of them passes through CountWritten, then
 * reads the field, adds the tag, limits the result and writes it back. The field's text is the
 * only place where the count is kept, so typed and stepped values cannot drift apart.
 */
#include "screens/frames/ItemCount.h"

#include "app/StyledButtons.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Edit.h"
#include "platform/ui/NumberText.h"
#include "screens/frames/FrameParts.h"

#include <algorithm>
#include <cstdint>
#include <limits>

TfrmItemCount::TfrmItemCount(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("frmItemCount"));
    SetSize(kWidth, kHeight);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Client);
    Rectangle1->SetFillColor(0xFF808080);
    Rectangle1->SetStrokeKind(ui::BrushKind::None);
    Rectangle1->SetPadding(ui::Bounds(10, 10, 10, 10));
    Rectangle1->SetParent(this);

    // Left to right: each placed beyond those added before it, so the align model keeps
    // the order of creation.
    float x = 100000;
    // Captures by reference so that all steppers and the field draw from the same x. The click
    // handler inside captures only this, since x and the lambda itself are gone once the
    // constructor returns.
    const auto addStepper = [&](const char* name, const char* caption, int tag) {
        TKelvaneButton* button = frames::AddButton(this, Rectangle1, QString::fromLatin1(name), ui::AlignLayout::Left,
                                                   QString::fromLatin1(caption), 14);
        // The positions run 100000 for "-10", 100001 for "-1", 100002 for the field, 100003 for
        // "+1" and 100004 for "+10". Moving a creation line therefore moves the control on the
        // bar.
        button->SetBounds(x++, 0, 40, 40);
        button->SetMargins(ui::Bounds(0, 0, 8, 0));
        button->SetTag(tag);
        button->SetBackgroundColor(0xFFD3D3D3);
        button->SetShowBorder(true);
        button->SetShowFill(true);
        button->SetFontColor(0xFF000000);
        button->OnClick = [this](rtl::TObject* sender) { KelvaneButton1Click(sender); };
        return button;
    };
    KelvaneButton1 = addStepper("KelvaneButton1", "-10", -10);
    KelvaneButton3 = addStepper("KelvaneButton3", "-1", -1);

    edtCount = new ui::Edit(this);
    edtCount->SetName(QStringLiteral("edtCount"));
    edtCount->SetAlign(ui::AlignLayout::Left);
    edtCount->SetBounds(x++, 0, 100, 40);
    edtCount->SetMargins(ui::Bounds(0, 0, 8, 0));
    edtCount->SetFontSize(14);
    edtCount->SetFontStyle(ui::FontBold);
    edtCount->SetTextAlign(ui::TextAlign::Center);
    edtCount->SetKeyboardType(ui::VirtualKeyboardType::NumberPad);
    ui::SetNumberFilter(*edtCount, QStringLiteral("0123456789"));
    edtCount->SetParent(Rectangle1);

    KelvaneButton2 = addStepper("KelvaneButton2", "+1", 1);
    KelvaneButton4 = addStepper("KelvaneButton4", "+10", 10);

    btnDone = frames::AddButton(this, Rectangle1, QStringLiteral("btnDone"), ui::AlignLayout::Right,
                                QStringLiteral("Done"), 14);
    // Beyond btnEdit's -100000, which makes Done the rightmost of the two right-aligned buttons.
    btnDone->SetBounds(200000, 0, 64, 40);
    btnDone->SetMargins(ui::Bounds(8, 0, 0, 0));
    btnDone->SetFontStyle(ui::FontBold);
    btnDone->SetBackgroundColor(0xFFFFFFFF);
    btnDone->SetFontColor(0xFFFFFFFF);
    btnEdit = frames::AddButton(this, Rectangle1, QStringLiteral("btnEdit"), ui::AlignLayout::Right,
                                QStringLiteral("Edit..."), 12);
    btnEdit->SetBounds(-100000, 0, 40, 40);  // left of Done
    btnEdit->SetMargins(ui::Bounds(8, 0, 0, 0));
    btnEdit->SetBackgroundColor(0xFFFFFFFF);
    btnEdit->SetFontColor(0xFFFFFFFF);

    edtCount->SetText(QStringLiteral("1"));
}

void TfrmItemCount::KelvaneButton1Click(rtl::TObject* sender) {
    const auto* button = dynamic_cast<const ui::Component*>(sender);
    // A sender that is no component has no tag to add. A refused count also ends the click here,
    // leaving the typed text as it was.
    if (!button || !CountWritten()) return;
    int32_t count = 0;
    // Text that does not parse starts from 0: an empty field and "+1" give 1.
    if (!rtl::TryStrToInt(edtCount->GetText(), count)) count = 0;
    // Added in 64 bits: a count near the integer bound stays at the bound.
    const int64_t sum = std::clamp<int64_t>(int64_t(count) + button->Tag(), 0, std::numeric_limits<int32_t>::max());
    // With 3 in the field, "-10" gives -7, written as 0. With 2147483645, "+10" would pass the
    // 32-bit limit and is written as 2147483647.
    edtCount->SetText(rtl::IntToStr(sum));
}

bool TfrmItemCount::CountWritten() const { return ui::CheckNumberField(QStringLiteral("Count"), *edtCount); }
