/*
 * Builds the controls that the record forms have in common. Each builder makes its controls with
 * the screen as owner, parents them into the layout and hands back plain pointers, which the
 * screen copies into its own fields. No state is kept here, so the order of the calls is what
 * shapes a form: AddNewRecordFrame or AddViewEditRecordFrame comes first, because the edit rows
 * and AddNewRecordFooter need the panel or the fields' layout it returns. Rows then stack in the
 * order they are added.
 */
#include "screens/records/RecordFormParts.h"

#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "platform/log/Version.h"
#include "platform/ui/Edit.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/TitleBlocks.h"
#include "screens/frames/ToolHeader.h"

namespace records {

// The row is a layout of its own, so the label and the edit move together and only the row
// competes for a place in `parent`. `owner` is the screen, not the row. `label` may be null when
// the caller has no use for the caption.
ui::Edit* AddEditRow(ui::Component* owner, ui::Control* parent, const QString& labelName, const QString& caption,
                     const QString& editName, ui::Label** label) {
    auto* row = new ui::Layout(owner);
    row->SetAlign(ui::AlignLayout::Top);
    row->SetBounds(0, 100000, parent->Width(), 70);  // below the rows made before it
    row->SetMargins(ui::Bounds(0, 6, 0, 0));
    row->SetParent(parent);
    ui::Label* text = frames::AddLabel(owner, row, labelName, ui::AlignLayout::Top, 15, 0xFF333333, caption);
    text->SetHeight(26);
    text->SetTextAlign(ui::TextAlign::Leading);
    if (label) *label = text;
    auto* edit = new ui::Edit(owner);
    edit->SetName(editName);
    edit->SetAlign(ui::AlignLayout::Top);
    // The Y of 100 lies past the label's 26, so top alignment puts the edit under it. Label and
    // edit take 26 + 36 = 62 of the row's 70, which leaves 8 free below the edit.
    edit->SetBounds(0, 100, parent->Width(), 36);
    edit->SetFontSize(16);
    edit->SetParent(row);
    return edit;
}

// The set holds no minus sign and no exponent letter. The filter does not replace the check of the
// whole text: the tier screens still run ui::CheckNumberField or ui::NumberTextError before they
// convert it.
void MakeNumberEdit(ui::Edit& edit) {
    ui::SetNumberFilter(edit, QStringLiteral("0123456789."));
    edit.SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
}

// The fill is switched off, so the white inside the outline is the panel behind the button. The
// button starts without alignment at 140 by 44; the caller aligns it afterwards, as
// AddNewRecordFooter does.
TKelvaneButton* AddOutlineButton(ui::Component* owner, ui::Control* parent, const QString& name,
                                 const QString& caption, ui::TAlphaColor color) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, ui::AlignLayout::None, caption, 17);
    button->SetSize(140, 44);
    button->SetBackgroundColor(color);
    button->SetShowBorder(true);
    button->SetShowFill(false);
    button->SetFontColor(color);
    return button;
}

// The background is made before its siblings so that it lies behind them, and it is not returned
// because no screen needs to reach it.
TNewRecordFrame AddNewRecordFrame(ui::Control* frame, float panelHeight, const QString& title, const QString& subtitle) {
    auto* background = new ui::Rectangle(frame);
    background->SetName(QStringLiteral("rectBackground"));
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0xFF4D4D4D);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetParent(frame);

    TNewRecordFrame parts;
    parts.toolHeader = new TToolHeader(frame);
    parts.toolHeader->SetAlign(ui::AlignLayout::MostTop);
    parts.toolHeader->SetParent(frame);

    parts.panel = new ui::Rectangle(frame);
    parts.panel->SetName(QStringLiteral("rectPanel"));
    parts.panel->SetAlign(ui::AlignLayout::Center);
    parts.panel->SetSize(560, panelHeight);
    parts.panel->SetFillColor(0xFFFFFFFF);
    parts.panel->SetStrokeKind(ui::BrushKind::None);
    parts.panel->SetXRadius(8);
    parts.panel->SetYRadius(8);
    // The side padding leaves 560 - 30 - 30 = 500 for the content, the width the subtitle is given
    // below.
    parts.panel->SetPadding(ui::Bounds(30, 20, 30, 20));
    parts.panel->SetParent(frame);

    parts.title =
        frames::AddLabel(frame, parts.panel, QStringLiteral("Label1"), ui::AlignLayout::Top, 24, 0xFF333333, title);
    parts.title->SetHeight(40);
    parts.title->SetFontStyle(ui::FontBold);
    parts.subtitle =
        frames::AddLabel(frame, parts.panel, QStringLiteral("Label2"), ui::AlignLayout::Top, 15, 0xFF666666, subtitle);
    // Y 100 is past the title's height of 40, which keeps the subtitle second. Edit rows start at
    // 100000 and so land below both.
    parts.subtitle->SetBounds(0, 100, 500, 30);
    return parts;
}

// The buttons sit in a bottom-aligned layout inside `panel`, so they keep to its foot whether rows
// are added before or after this call. The build number is parented to `frame` instead and stays
// outside the panel.
TNewRecordFooter AddNewRecordFooter(ui::Control* frame, ui::Control* panel, ui::TAlphaColor createColor) {
    auto* buttons = new ui::Layout(frame);
    buttons->SetName(QStringLiteral("layButtons"));
    buttons->SetAlign(ui::AlignLayout::Bottom);
    buttons->SetHeight(44);
    buttons->SetParent(panel);
    TNewRecordFooter parts;
    parts.cancel = AddOutlineButton(frame, buttons, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), 0xFFBF4343);
    parts.cancel->SetAlign(ui::AlignLayout::Left);
    parts.create = AddOutlineButton(frame, buttons, QStringLiteral("btnContinue"), QStringLiteral("Create"), createColor);
    parts.create->SetAlign(ui::AlignLayout::Right);

    parts.buildNumber = frames::AddLabel(frame, frame, QStringLiteral("lblBuildNumber"), ui::AlignLayout::Bottom, 12,
                                         0xFFB3B3B3, GetBuildText());
    parts.buildNumber->SetHeight(24);
    parts.buildNumber->SetMargins(ui::Bounds(0, 0, 12, 4));
    parts.buildNumber->SetTextAlign(ui::TextAlign::Trailing);
    return parts;
}

// The sidebar takes the right edge of the frame and layContent the remaining width. Both headers
// are children of layContent, so they end where the sidebar begins, and the fields fill what is
// left under them.
TViewEditRecordFrame AddViewEditRecordFrame(ui::Control* frame) {
    TViewEditRecordFrame parts;
    parts.toolHeader = new TToolHeader(frame);
    parts.toolHeader->SetAlign(ui::AlignLayout::MostTop);
    parts.toolHeader->SetParent(frame);
    parts.sidebar = new TSidebar(frame);
    parts.sidebar->SetAlign(ui::AlignLayout::Right);
    parts.sidebar->SetWidth(TSidebar::kWidth);
    parts.sidebar->SetParent(frame);
    auto* content = new ui::Layout(frame);
    content->SetName(QStringLiteral("layContent"));
    content->SetAlign(ui::AlignLayout::Client);
    content->SetParent(frame);
    parts.navigationHeader = new TNavigationHeader(frame);
    parts.navigationHeader->SetAlign(ui::AlignLayout::Top);
    parts.navigationHeader->SetBounds(0, 0, 648, TNavigationHeader::kHeight);
    parts.navigationHeader->SetParent(content);
    parts.contentHeader = new TContentHeader(frame);
    parts.contentHeader->SetAlign(ui::AlignLayout::Top);
    // Both headers are top-aligned; the larger Y keeps this one under the navigation header.
    parts.contentHeader->SetBounds(0, 100, 648, TContentHeader::kHeight);
    parts.contentHeader->SetParent(content);
    parts.fields = new ui::Layout(frame);
    parts.fields->SetName(QStringLiteral("layFields"));
    parts.fields->SetAlign(ui::AlignLayout::Client);
    parts.fields->SetPadding(ui::Bounds(30, 20, 30, 0));
    parts.fields->SetParent(content);
    return parts;
}

// `back` is moved into the button's handler and lives as long as that handler, so whatever it
// captures must still exist when the button is clicked.
void PrepareViewEditHeaders(TNavigationHeader& navigation, TContentHeader& content, const QString& title,
                            std::function<void()> back) {
    navigation.btnLeft->OnClick = [back = std::move(back)](rtl::TObject*) { back(); };
    navigation.btnLeft->SetBackgroundGlyphColor(0xFF009900);
    navigation.btnRight->SetVisible(false);
    content.lblTitle->SetText(title);
    content.lblSubTitle->SetText(QString());
    content.lblIcon->SetText(QStringLiteral("D"));
    content.recBackground->SetFillColor(0xFFEEEEEE);
}

}  // namespace records
