#pragma once
// The grey sidebars of the case screens, on the sidebar frame of the item screens
// (Sidebars.h), each with the small logo at its foot. At creation the buttons marked
// styled get the sidebar button style and their front glyph; the others keep the
// image button's own look (front glyph size 36). Buttons hidden at creation are laid
// out in their places first, so showing one later puts it back between its
// neighbours: the buttons stand in a column that keeps the order of creation, whatever
// was shown or hidden before. The screen that embeds a sidebar wires every click.
//
// TSidebar: no buttons, only the logo.
// TSideBarCaseData (the project overview): Case Complete, Create Proposal (hidden),
// Measure Qualifications (hidden, taller), Material List (not styled), Upload File (not
// styled, hidden) from the top; Orphan Checklist (hidden), Notes (photos) and Notes
// (notes and measures) above the logo, whose build text is darker.
// TSideBarAddRemove: Add, Delete and Clone from the top; Notes & Measures above the
// logo.

#include "screens/frames/Sidebars.h"

class TKelvaneLogoSmall;

// A column of controls aligned to its top and bottom: the top ones from the top in the
// order they were added, the bottom ones from the bottom (the first added lowest),
// whatever their positions were before (a control hidden and shown again goes back to
// its place).
class TSidebarColumn : public ui::Layout {
public:
    explicit TSidebarColumn(ui::Component* owner) : ui::Layout(owner) {}

protected:
    void DoRealign() override;
};

// What the case sidebars share: the column of buttons in the background, the logo at
// its foot and the unstyled buttons.
class TCaseSidebarFrame : public TSidebarFrame {
public:
    explicit TCaseSidebarFrame(ui::Component* owner);

    TSidebarColumn* layButtons = nullptr;
    TKelvaneLogoSmall* KelvaneLogoSmall1 = nullptr;

    // The caption of a plain button, on its light grey tile.
    static constexpr ui::TAlphaColor kPlainCaptionColor = 0xFF000000;

protected:
    // A button in the sidebar button style with its front glyph, below the top buttons
    // added before it, or above the bottom ones.
    TKelvaneImageButton* AddStyledButton(const QString& name, const QString& caption, const QString& glyph,
                                         bool atBottom = false);
    // A top button that keeps the image button's own look (a light grey tile, the front
    // glyph at 36) with a dark caption, with its front glyph.
    TKelvaneImageButton* AddPlainTopButton(const QString& name, const QString& caption, const QString& glyph);
};

class TSidebar : public TCaseSidebarFrame {
public:
    static constexpr float kWidth = 120;
    static constexpr float kHeight = 768;

    explicit TSidebar(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSidebar"); }
};

class TSideBarCaseData : public TCaseSidebarFrame {
public:
    static constexpr float kWidth = 132;
    static constexpr float kHeight = 1024;
    static constexpr float kMeasureButtonHeight = 130;
    static constexpr ui::TAlphaColor kBuildTextColor = 0xFFB3B3B3;

    explicit TSideBarCaseData(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSideBarCaseData"); }

    TKelvaneImageButton* btnCaseComplete = nullptr;
    TKelvaneImageButton* btnCreateProposal = nullptr;
    TKelvaneImageButton* btnCreateMeasure = nullptr;
    TKelvaneImageButton* btnMaterialList = nullptr;
    TKelvaneImageButton* btnUploadFile = nullptr;
    TKelvaneImageButton* btnOrphanChecklist = nullptr;
    TKelvaneImageButton* btnPhotoNotes = nullptr;
    TKelvaneImageButton* btnNotesAndMeasures = nullptr;
};

class TSideBarAddRemove : public TCaseSidebarFrame {
public:
    static constexpr float kWidth = 120;
    static constexpr float kHeight = 1024;

    explicit TSideBarAddRemove(ui::Component* owner);
    QString ClassName() const override { return QStringLiteral("TSideBarAddRemove"); }

    TKelvaneImageButton* btnAdd = nullptr;
    TKelvaneImageButton* btnRemove = nullptr;
    TKelvaneImageButton* btnClone = nullptr;
    TKelvaneImageButton* btnNotesAndMeasures = nullptr;
};
