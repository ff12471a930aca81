#pragma once
// The filter bar of the list screens: a count (lblCount, and a second count in green,
// lblAdditionalCount) on the left and a search field on the right with a clear button
// ("X", shown only while the field holds text) and a magnifier. Every change of the
// field's text, each keystroke included, reaches the host through OnChange at once,
// without delay or trimming; the host reads the text from edtSearch. A hidden check
// box (chbAdditional) is there for a host that wants an extra filter switch.

#include "platform/ui/Shapes.h"

class TKelvaneButton;
class TKelvaneImageButton;
namespace ui {
class CheckBox;
class Edit;
class Label;
}  // namespace ui

class TSearchHeader : public ui::Layout {
public:
    static constexpr float kHeight = 48;
    static constexpr ui::TAlphaColor kLineColor = 0xFFCCCCCC;
    static constexpr ui::TAlphaColor kAdditionalCountColor = 0xFF287D25;

    explicit TSearchHeader(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TSearchHeader"); }

    // The field's change-tracking and typing events: the clear button shows exactly
    // while the field holds text, then OnChange is raised with the field as sender. A
    // typed character arrives twice (once through each event) with the same text.
    void edtSearchChange(rtl::TObject* sender);
    // Empties the field; the field reports that like a typed change.
    void btnClearClick(rtl::TObject* sender);

    // Raised on every change of the filter text.
    ui::TNotifyEvent OnChange;

    ui::Rectangle* Rectangle1 = nullptr;
    ui::Layout* Layout1 = nullptr;
    ui::Label* lblCount = nullptr;
    ui::Label* lblAdditionalCount = nullptr;
    ui::Rectangle* Rectangle2 = nullptr;
    ui::Edit* edtSearch = nullptr;
    TKelvaneButton* btnClear = nullptr;
    TKelvaneImageButton* btnSearchIcon = nullptr;
    ui::CheckBox* chbAdditional = nullptr;
};
