#pragma once
// The one-line info header under a screen's search bar: a centred text that the host
// sets (what the filter shows, or why nothing shows). It is 32 points high, 64 when
// set large for a two-line text.

#include "platform/ui/Shapes.h"

namespace ui {
class Label;
}

class TSearchInfoHeader : public ui::Layout {
public:
    static constexpr float kHeight = 32;
    static constexpr float kLargeHeight = 64;

    explicit TSearchInfoHeader(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TSearchInfoHeader"); }

    // 64 points high when set, 32 when cleared; the width stays.
    void SetIsLargeHeight(bool large);

    ui::Rectangle* Rectangle1 = nullptr;
    ui::Label* lblText = nullptr;
};
