#pragma once
// The grey sidebars of image buttons that stand at the side of the item screens. Each
// is a frame 110 points wide holding rectBackground (grey 0xFF777777, a darker line on
// its left side) with a group of buttons from the top and one from the bottom. At
// creation the buttons get the sidebar button style (white tile "p" behind a black
// front glyph of size 32, white caption, no fill) and their front glyph. The screen
// that embeds a sidebar wires every click.

#include "platform/ui/Shapes.h"

class TKelvaneImageButton;

// What the sidebars share: the background and the placing of their buttons.
class TSidebarFrame : public ui::Layout {
public:
    static constexpr float kWidth = 110;
    static constexpr float kHeight = 1024;
    static constexpr float kButtonHeight = 100;
    static constexpr ui::TAlphaColor kBackgroundColor = 0xFF777777;
    static constexpr ui::TAlphaColor kLineColor = 0xFF4D4D4D;

    explicit TSidebarFrame(ui::Component* owner);

    ui::Rectangle* rectBackground = nullptr;

protected:
    // A button below those added before it (or, at the bottom, above them), in the
    // sidebar button style, with its front glyph.
    TKelvaneImageButton* AddTopButton(const QString& name, const QString& caption, const QString& glyph);
    TKelvaneImageButton* AddBottomButton(const QString& name, const QString& caption, const QString& glyph);

private:
    TKelvaneImageButton* AddSidebarButton(const QString& name, const QString& caption, const QString& glyph,
                                          ui::AlignLayout align);
};

// One button at the bottom: "Notes & Measures".
class TSideBarSimple : public TSidebarFrame {
public:
    explicit TSideBarSimple(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSideBarSimple"); }

    TKelvaneImageButton* btnNotesAndMeasures = nullptr;
};

// One button at the top, btnTop: the white tile without a front glyph.
class TSideBarAddItem : public TSidebarFrame {
public:
    explicit TSideBarAddItem(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSideBarAddItem"); }

    TKelvaneImageButton* btnTop = nullptr;
};

// Add ("c"), Delete ("$"), Add from Photo ("L") and Add Area at the top; "Notes &
// Measures" ("L") at the bottom.
class TSidebarAddRemovePhoto : public TSidebarFrame {
public:
    explicit TSidebarAddRemovePhoto(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSidebarAddRemovePhoto"); }

    TKelvaneImageButton* btnAdd = nullptr;
    TKelvaneImageButton* btnRemove = nullptr;
    TKelvaneImageButton* btnAddFromPhoto = nullptr;
    TKelvaneImageButton* btnAddArea = nullptr;
    TKelvaneImageButton* btnNotesAndMeasures = nullptr;
};

// Controlled Items and Boiler Efficiency Test Results at the top; "Notes & Measures"
// at the bottom.
class TSidebarAreaItemDetail : public TSidebarFrame {
public:
    explicit TSidebarAreaItemDetail(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSidebarAreaItemDetail"); }

    TKelvaneImageButton* btnControlledItems = nullptr;
    TKelvaneImageButton* btnBoilerEfficiencyTestResults = nullptr;
    TKelvaneImageButton* btnNotesAndMeasures = nullptr;
};
