#pragma once
// The count stepper that the item screens build at run time: on a grey bar, "-10",
// "-1", the count field (digits only, number pad), "+1" and "+10", then "Done" and
// "Edit..." at the right end, whose clicks the host wires; the host also reads the
// field. Each stepper's tag is what it adds; one click handler serves all four. The
// count never goes below 0 and has no upper bound other than the integer range; a
// field that holds no integer counts as 0.

#include "platform/ui/Shapes.h"

class TKelvaneButton;
namespace ui {
class Edit;
}

class TfrmItemCount : public ui::Layout {
public:
    static constexpr float kWidth = 612;
    static constexpr float kHeight = 60;

    explicit TfrmItemCount(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TfrmItemCount"); }

    // The click of the four steppers (the sender is the button clicked): the field's
    // integer (0 when it holds none) plus the sender's tag, 0 for a negative result,
    // written back as decimal text.
    // A count written with a comma or a point is refused (by the field's name, "Count");
    // so is a step from it.
    void KelvaneButton1Click(rtl::TObject* sender);
    // The count can be taken; else its refusal is shown. Done checks it before it
    // reads the count.
    bool CountWritten() const;

    ui::Rectangle* Rectangle1 = nullptr;
    TKelvaneButton* KelvaneButton1 = nullptr;  // "-10"
    TKelvaneButton* KelvaneButton3 = nullptr;  // "-1"
    ui::Edit* edtCount = nullptr;
    TKelvaneButton* KelvaneButton2 = nullptr;  // "+1"
    TKelvaneButton* KelvaneButton4 = nullptr;  // "+10"
    TKelvaneButton* btnDone = nullptr;
    TKelvaneButton* btnEdit = nullptr;
};
