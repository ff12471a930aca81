#pragma once
// Two title blocks of the case screens, without behaviour: the host sets their texts.
// TContentHeader: an icon glyph (left, icon font, 48 pt, "L") beside a bold title over
// a subtitle. TPlainDetail: an icon glyph beside one bold title, between lines above
// and below the row.

#include "platform/ui/Shapes.h"

namespace ui {
class Label;
}

class TContentHeader : public ui::Layout {
public:
    static constexpr float kHeight = 80;

    explicit TContentHeader(ui::Component* owner);
    // The main form sizes every part of this class name.
    QString ClassName() const override { return QStringLiteral("TContentHeader"); }

    ui::Rectangle* recBackground = nullptr;
    ui::Label* lblIcon = nullptr;
    ui::Layout* LayoutMain = nullptr;
    ui::Label* lblTitle = nullptr;
    ui::Label* lblSubTitle = nullptr;
};

class TPlainDetail : public ui::Layout {
public:
    static constexpr float kWidth = 720;
    static constexpr float kHeight = 80;

    explicit TPlainDetail(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TPlainDetail"); }

    ui::Rectangle* Rectangle1 = nullptr;
    ui::Label* lblIcon = nullptr;
    ui::Label* lblTitle = nullptr;
};
