/*
 * Builds the item screens' sidebars from one shared base. The base constructor runs first and
 * makes the background rectangle; each derived constructor then gives the frame its own name and
 * adds its buttons, which all go through AddSidebarButton. The order of those calls is the order
 * on screen, counted from the edge the button is aligned to. No click is wired here; the button
 * pointers are kept in fields for the screen to use.
 */
#include "screens/frames/Sidebars.h"

#include "app/CaseHelpers.h"
#include "app/StyledButtons.h"
#include "screens/frames/FrameParts.h"

namespace {

// One caption for the three sidebars that end in this button, so their wording can't drift apart.
const QString kNotesAndMeasures = QStringLiteral("Notes & Measures");

}  // namespace

TSidebarFrame::TSidebarFrame(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("Sidebar1"));
    SetSize(kWidth, kHeight);

    rectBackground = new ui::Rectangle(this);
    rectBackground->SetName(QStringLiteral("rectBackground"));
    rectBackground->SetAlign(ui::AlignLayout::Client);
    rectBackground->SetFillColor(kBackgroundColor);
    rectBackground->SetStrokeColor(kLineColor);
    rectBackground->SetSides(ui::SideLeft);
    // Left 3, top 5, right 2, bottom 5: of the 110 points of width, 105 remain for the buttons.
    rectBackground->SetPadding(ui::Bounds(3, 5, 2, 5));
    rectBackground->SetParent(this);
}

TKelvaneImageButton* TSidebarFrame::AddSidebarButton(const QString& name, const QString& caption, const QString& glyph,
                                                     ui::AlignLayout align) {
    // The sidebar is passed as owner and the background as parent, so rectBackground must exist
    // before a button is added.
    TKelvaneImageButton* button = frames::AddImageButton(this, rectBackground, name, align, caption);
    // Placed beyond the buttons of its group added before it, so the align model puts it
    // after them: below them at the top, above them at the bottom.
    button->SetBounds(0, align == ui::AlignLayout::Top ? 100000 : -100000, kWidth, kButtonHeight);
    // With 4 points above and below, a button of height 100 takes 108 points of the column.
    button->SetMargins(ui::Bounds(0, 4, 0, 4));
    // The common style goes on first and the button's own glyph after it, so the caller's glyph is
    // the one that stays.
    StyleSidebarButton(*button);
    button->SetForegoundGlyph(glyph);
    return button;
}

TKelvaneImageButton* TSidebarFrame::AddTopButton(const QString& name, const QString& caption, const QString& glyph) {
    return AddSidebarButton(name, caption, glyph, ui::AlignLayout::Top);
}

TKelvaneImageButton* TSidebarFrame::AddBottomButton(const QString& name, const QString& caption,
                                                    const QString& glyph) {
    return AddSidebarButton(name, caption, glyph, ui::AlignLayout::Bottom);
}

TSideBarSimple::TSideBarSimple(ui::Component* owner) : TSidebarFrame(owner) {
    // Replaces the name "Sidebar1" that the base constructor has just set; the other sidebars do
    // the same.
    SetName(QStringLiteral("SideBarSimple1"));
    btnNotesAndMeasures = AddBottomButton(QStringLiteral("btnNotesAndMeasures"), kNotesAndMeasures, QStringLiteral("L"));
}

TSideBarAddItem::TSideBarAddItem(ui::Component* owner) : TSidebarFrame(owner) {
    SetName(QStringLiteral("SideBarAddItem1"));
    btnTop = AddTopButton(QStringLiteral("btnTop"), QStringLiteral("Add Item"), QString());
}

TSidebarAddRemovePhoto::TSidebarAddRemovePhoto(ui::Component* owner) : TSidebarFrame(owner) {
    SetName(QStringLiteral("SidebarAddRemovePhoto1"));
    // These four calls fix the order from the top down: Add, Delete, Add from Photo, Add Area.
    // With the bottom button they need 5 x 108 + 10 = 550 points, which fits the starting height
    // of 1024.
    btnAdd = AddTopButton(QStringLiteral("btnAdd"), QStringLiteral("Add"), QStringLiteral("c"));
    btnRemove = AddTopButton(QStringLiteral("btnRemove"), QStringLiteral("Delete"), QStringLiteral("$"));
    btnAddFromPhoto = AddTopButton(QStringLiteral("btnAddFromPhoto"), QStringLiteral("Add from Photo"), QStringLiteral("L"));
    btnAddArea = AddTopButton(QStringLiteral("btnAddArea"), QStringLiteral("Add Area"), QStringLiteral("c"));
    btnNotesAndMeasures = AddBottomButton(QStringLiteral("btnNotesAndMeasures"), kNotesAndMeasures, QStringLiteral("L"));
}

TSidebarAreaItemDetail::TSidebarAreaItemDetail(ui::Component* owner) : TSidebarFrame(owner) {
    SetName(QStringLiteral("SidebarAreaItemDetail1"));
    btnControlledItems = AddTopButton(QStringLiteral("btnControlledItems"), QStringLiteral("Controlled Items"),
                                      QStringLiteral("M"));
    btnBoilerEfficiencyTestResults = AddTopButton(QStringLiteral("btnBoilerEfficiencyTestResults"),
                                                  QStringLiteral("Boiler Efficiency Test Results"), QStringLiteral("N"));
    btnNotesAndMeasures = AddBottomButton(QStringLiteral("btnNotesAndMeasures"), kNotesAndMeasures, QStringLiteral("L"));
}
