/*
 * Builds the case screens' sidebars from one shared column that keeps its children in the order
 * they were added. TCaseSidebarFrame creates the column and the logo, and its helpers create
 * buttons and move them into that column. The derived constructors then only call the helpers, so
 * the sequence of those calls is the layout. At every realign TSidebarColumn rewrites the
 * children's positions from that sequence and leaves the actual placing to the inherited layout.
 */
#include "screens/frames/CaseSidebars.h"

#include "app/StyledButtons.h"
#include "platform/ui/DesignText.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/SmallLogo.h"

void TSidebarColumn::DoRealign() {
    // Positions that order the children as they were added: the align model sorts
    // the top ones by their top and the bottom ones by their bottom.
    float index = 0;
    // The index counts every child, whatever its alignment or visibility, so a hidden button keeps
    // its number and adding a bottom button never disturbs the order of the top ones.
    for (ui::Control* c : Controls()) {
        ++index;
        const ui::PointF at = c->Position();
        // Only the sort order of these far-off values matters. In TSideBarCaseData the logo is
        // child 1 and the top buttons are 2 to 6, giving tops of -999998 to -999994. The bottom
        // buttons are 7 to 9; subtracting the height makes their bottom edges 999993, 999992 and
        // 999991, under the logo's 999999, so heights do not affect the order.
        if (c->Align() == ui::AlignLayout::Top) c->SetBounds(at.x, -1e6f + index, c->Width(), c->Height());
        else if (c->Align() == ui::AlignLayout::Bottom) c->SetBounds(at.x, 1e6f - index - c->Height(), c->Width(), c->Height());
    }
    // The inherited pass must come last: it replaces the sort positions with real ones.
    ui::Layout::DoRealign();
}

// Runs before the derived constructors, which the helpers depend on: layButtons must exist to be a
// parent, and the logo must be its first child to end up lowest.
TCaseSidebarFrame::TCaseSidebarFrame(ui::Component* owner) : TSidebarFrame(owner) {
    layButtons = new TSidebarColumn(this);
    layButtons->SetName(QStringLiteral("layButtons"));
    layButtons->SetAlign(ui::AlignLayout::Client);
    layButtons->SetParent(rectBackground);

    // Lowest of the bottom group.
    KelvaneLogoSmall1 = new TKelvaneLogoSmall(this);
    KelvaneLogoSmall1->SetAlign(ui::AlignLayout::Bottom);
    KelvaneLogoSmall1->SetParent(layButtons);
}

TKelvaneImageButton* TCaseSidebarFrame::AddStyledButton(const QString& name, const QString& caption,
                                                        const QString& glyph, bool atBottom) {
    TKelvaneImageButton* button = atBottom ? AddBottomButton(name, caption, glyph) : AddTopButton(name, caption, glyph);
    // The column orders only its own children, so a button left outside layButtons would lose its
    // place among the others.
    button->SetParent(layButtons);
    return button;
}

TKelvaneImageButton* TCaseSidebarFrame::AddPlainTopButton(const QString& name, const QString& caption,
                                                          const QString& glyph) {
    TKelvaneImageButton* button = frames::AddImageButton(this, layButtons, name, ui::AlignLayout::Top, caption);
    // kWidth is resolved in this class's base, so a derived sidebar's own width, such as 132, is
    // not used here.
    button->SetSize(kWidth, kButtonHeight);
    button->SetMargins(ui::Bounds(0, 4, 0, 4));
    button->SetForegoundGlyph(glyph);
    // The plain look keeps the button's light grey tile; its caption is dark, so it
    // reads there (white would not).
    button->SetTextColor(kPlainCaptionColor);
    return button;
}

TSidebar::TSidebar(ui::Component* owner) : TCaseSidebarFrame(owner) {
    SetName(QStringLiteral("Sidebar1"));
    SetSize(kWidth, kHeight);
}

TSideBarCaseData::TSideBarCaseData(ui::Component* owner) : TCaseSidebarFrame(owner) {
    SetName(QStringLiteral("SideBarCaseData1"));
    SetSize(kWidth, kHeight);
    btnCaseComplete =
        AddStyledButton(QStringLiteral("btnCaseComplete"), QStringLiteral("Case Complete"), QStringLiteral("o"));
    btnCreateProposal = AddStyledButton(QStringLiteral("btnCreateProposal"), QStringLiteral("Create Proposal"),
                                        QStringLiteral("c"));
    btnCreateMeasure = AddStyledButton(QStringLiteral("btnCreateMeasure"), QStringLiteral("Measure Qualifications"),
                                       QStringLiteral("A"));
    btnCreateMeasure->SetHeight(kMeasureButtonHeight);
    btnMaterialList = AddPlainTopButton(QStringLiteral("btnMaterialList"), QStringLiteral("Material List"),
                                        QStringLiteral("W"));
    btnUploadFile =
        AddPlainTopButton(QStringLiteral("btnUploadFile"), QStringLiteral("Upload File"), QStringLiteral("W"));
    // From the logo upwards.
    btnNotesAndMeasures =
        AddStyledButton(QStringLiteral("btnNotesAndMeasures"), QStringLiteral("Notes"), QStringLiteral("L"), true);
    // Two buttons share the caption "Notes"; the glyph and the name tell them apart.
    btnPhotoNotes = AddStyledButton(QStringLiteral("btnPhotoNotes"), QStringLiteral("Notes"), QStringLiteral("z"), true);
    btnOrphanChecklist = AddStyledButton(QStringLiteral("btnOrphanChecklist"), QStringLiteral("Orphan Checklist"),
                                         QStringLiteral("F"), true);
    KelvaneLogoSmall1->lblBuildNumber->SetColor(kBuildTextColor);
    // Hidden only after being added, so each already holds its slot in the column.
    for (TKelvaneImageButton* hidden : {btnCreateProposal, btnCreateMeasure, btnUploadFile, btnOrphanChecklist})
        hidden->SetVisible(false);
}

TSideBarAddRemove::TSideBarAddRemove(ui::Component* owner) : TCaseSidebarFrame(owner) {
    SetName(QStringLiteral("SideBarAddRemove1"));
    SetSize(kWidth, kHeight);
    btnAdd = AddStyledButton(QStringLiteral("btnAdd"), QStringLiteral("Add"), QStringLiteral("c"));
    btnRemove = AddStyledButton(QStringLiteral("btnRemove"), QStringLiteral("Delete"), QStringLiteral("O"));
    btnClone = AddStyledButton(QStringLiteral("btnClone"), QStringLiteral("Clone"), QStringLiteral("W"));
    btnClone->SetTextAlign(ui::TextAlign::Center);
    btnNotesAndMeasures = AddStyledButton(QStringLiteral("btnNotesAndMeasures"), ui::DesignText(QStringLiteral("Notes && Measures")),
                                          QStringLiteral("L"), true);
}
