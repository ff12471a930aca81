/*
 * Lets a user enter a custom value beside each calculated control energy reduction of the current
 * proposal. On entry the controller builds an editor helper, which parses the file's
 * transformation groups into its own objects, adds missing tags to the override list and lays out
 * one row per override. The override list, the calculated values and the custom edits share one
 * index and must keep the same order. Update checks the edits, writes them into the parsed groups
 * and stores the whole document; Cancel just leaves. Leaving the view drops the helper with its
 * rows.
 */
#include "screens/proposal/ControlEnergyOverridePopOver.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "documents/EnergyReductionOverrides.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/ProposalProjections.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/CalloutPanel.h"
#include "platform/ui/DesignText.h"
#include "platform/ui/Edit.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/NullEntry.h"

namespace energyoverridepopover {

// The columns adjoin: the calculated one runs from 180 to 330 and the custom one from there to
// 480, which fits the 560 left between the frame's side margins of 20. Moving one column means
// moving its neighbour.
constexpr float kRowHeight = 50;
constexpr float kCalculatedX = 180;
constexpr float kCustomX = 330;
constexpr float kColumnWidth = 150;
constexpr float kSideMargin = 20;

ui::Text* RowText(ui::Component* owner, ui::Control* parent, const QString& text, float x, float width,
                  ui::TextAlign align, bool bold) {
    auto* label = new ui::Text(owner);
    label->SetBounds(x, 0, width, kRowHeight);
    label->SetFontSize(14);
    if (bold) label->SetFontStyle(ui::FontBold);
    label->SetHorzTextAlign(align);
    label->SetWordWrap(true);
    label->SetText(text);
    label->SetHitTest(false);
    label->SetParent(parent);
    return label;
}

// An edit in its column's slot of a row, inside the slot's side margins.
ui::Edit* RowEdit(ui::Component* owner, ui::Control* parent, float x, const QString& text) {
    auto* edit = new ui::Edit(owner);
    // The slot's margins leave an edit 110 wide and 30 high: for the calculated column it spans
    // 200 to 310, directly under its heading.
    edit->SetBounds(x + kSideMargin, 10, kColumnWidth - 2 * kSideMargin, kRowHeight - 20);
    edit->SetTextAlign(ui::TextAlign::Center);
    // The values are decimals (a stored one may show a point): the point is taken too.
    ui::SetNumberFilter(*edit, QStringLiteral("0123456789."));
    edit->SetKeyboardType(ui::VirtualKeyboardType::NumberPad);
    edit->SetText(text);
    edit->SetParent(parent);
    return edit;
}

}  // namespace energyoverridepopover

// ---- the editor ----------------------------------------------------------------------------------

double TEnergyReductionEditorHelper::CalculatedReduction(double factorOriginal, double factorProposal) {
    // The result is the difference in percentage points, not a relative change. With an original
    // factor of 0.8 and a proposal factor of 0.65 it is 35 - 20 = 15. It turns negative when the
    // proposal's factor is the higher one.
    return (1 - factorProposal) * 100 - (1 - factorOriginal) * 100;
}

// Leaves the helper in one of three states. Without groups the text did not read and nothing may
// be stored; with groups but no energyReductions the proposal has no group and no rows appear;
// with both, the rows can be edited. The other methods tell these states apart by the two pointers
// alone.
TEnergyReductionEditorHelper::TEnergyReductionEditorHelper(ui::Control* hostLayout, TIBF_File* file, int groupIndex,
                                                           const TAggregatedEnergyEntries& entries) {
    const QString text = file ? file->TransformationGroups() : QString();
    try {
        groups = json::JsonToObject<TransformationGroups>(QStringView(text));
        // A parse that gives no object without throwing counts as an empty document, unlike the
        // failure below. A null groups therefore stands for unreadable text only.
        if (!groups) groups = std::make_unique<TransformationGroups>();
    } catch (const std::exception& e) {
        // The stored text stays as it is: Update then stores nothing.
        LogMessage(ltExcept, QStringLiteral("Energy reduction overrides: the transformation groups of the file do not "
                                            "read: %1")
                                 .arg(rtl::MessageOf(e)));
        groups.reset();
    }
    // An index outside the list and a null item both end as a null group, so the two cases take
    // the same path: a log line and an editor without rows.
    TransformationGroup* group =
        groups && groupIndex >= 0 && groupIndex < groups->items.Count() ? groups->items[groupIndex] : nullptr;
    if (group) {
        if (!group->controlEnergyReductionOverride)
            group->controlEnergyReductionOverride = std::make_unique<OverrideEnergyReductions>();
        // This points into groups, which owns the list. It is valid only as long as groups is
        // neither replaced nor reset.
        energyReductions = group->controlEnergyReductionOverride.get();
        // The rows follow the list by position: its null entries go first.
        for (int i = energyReductions->overrides.Count() - 1; i >= 0; --i)
            if (frames::NullEntry(energyReductions->overrides[i], QStringLiteral("Energy reduction overrides")))
                energyReductions->overrides.Delete(i);
        // Tags are matched without regard to case, and the search includes items added in this
        // same loop. Two entries named "Fan" and "FAN" thus give one row. Existing overrides keep
        // their place and value; new ones go to the end.
        for (const auto& [tag, entry] : entries.items) {
            bool found = false;
            for (const OverrideEnergyReduction* item : energyReductions->overrides)
                if (item->tag.compare(tag, Qt::CaseInsensitive) == 0) found = true;
            if (found) continue;
            auto* item = new OverrideEnergyReduction();
            item->tag = tag;
            // -1 marks a row without a custom value: it is shown as an empty edit and written back
            // for one. A real 0 stays distinct from it.
            item->value = -1;
            energyReductions->overrides.Add(item);
        }
        // Each row's own tag: overrides of tags no longer among the entries calculate 0.
        for (const OverrideEnergyReduction* item : energyReductions->overrides) {
            double reduction = 0;
            for (const auto& [tag, entry] : entries.items)
                if (entry && tag.compare(item->tag, Qt::CaseInsensitive) == 0) {
                    // The first entry with this tag decides. A null entry is passed over, so its
                    // row keeps the calculated value 0.
                    reduction = CalculatedReduction(entry->controlEnergyValueFactorOriginal,
                                                    entry->controlEnergyValueFactorProposal);
                    break;
                }
            // Exactly one value is added per override, also when no entry matched, because
            // BuildRows reads this list by the override's index.
            originalEnergyReductions.push_back(reduction);
        }
    } else if (groups) {
        LogMessage(ltInfo, QStringLiteral("Energy reduction overrides: the file has no transformation group %1")
                               .arg(groupIndex));
    }
    // Has to come last: the rows are made from the finished override list and its calculated
    // values. It also runs when there is nothing to edit, so a scroll box always exists.
    BuildRows(hostLayout);
}

// The scroll box was created without an owner, so the helper must delete it. The header, rows and
// edits are owned by the box and go with it, which also ends the validity of the pointers in
// editFields.
TEnergyReductionEditorHelper::~TEnergyReductionEditorHelper() { delete layoutParent; }

void TEnergyReductionEditorHelper::BuildRows(ui::Control* hostLayout) {
    using namespace energyoverridepopover;
    const int count = energyReductions ? energyReductions->overrides.Count() : 0;
    layoutParent = new ui::VertScrollBox(nullptr);
    layoutParent->SetName(QStringLiteral("sbEnergyReductions"));
    layoutParent->SetAlign(ui::AlignLayout::Client);
    // One row height for the header and one for each override: 3 overrides give 200.
    layoutParent->SetHeight(kRowHeight + kRowHeight * count);
    layoutParent->SetParent(hostLayout);
    if (!energyReductions) return;

    auto* header = new ui::Layout(layoutParent);
    header->SetAlign(ui::AlignLayout::Top);
    header->SetBounds(0, 0, hostLayout->Width(), kRowHeight);
    header->SetParent(layoutParent);
    RowText(layoutParent, header, QStringLiteral("Calculated"), kCalculatedX + kSideMargin,
            kColumnWidth - 2 * kSideMargin, ui::TextAlign::Center, true);
    RowText(layoutParent, header, QStringLiteral("Custom Value (optional)"), kCustomX + kSideMargin,
            kColumnWidth - 2 * kSideMargin, ui::TextAlign::Center, true);

    for (int i = 0; i < count; ++i) {
        const OverrideEnergyReduction& item = *energyReductions->overrides[i];
        auto* row = new ui::Layout(layoutParent);
        row->SetAlign(ui::AlignLayout::Top);
        // The first row starts at 50 because the header takes the space from 0 to 50; the rising
        // tops keep the top-aligned rows in list order.
        row->SetBounds(0, kRowHeight * (i + 1), hostLayout->Width(), kRowHeight);
        row->SetParent(layoutParent);
        RowText(layoutParent, row, rtl::Format(QStringLiteral("%s energy reduction:"), {item.tag}), 10,
                kCalculatedX - 10, ui::TextAlign::Leading, false);
        ui::Edit* calculated = RowEdit(layoutParent, row, kCalculatedX,
                                       rtl::Format(QStringLiteral("%g"), {originalEnergyReductions[size_t(i)]}));
        calculated->SetName(QStringLiteral("edtCalculated%1").arg(i));
        // The calculated value uses the same kind of edit to line up with the custom one, but it
        // is display only and is not read back.
        calculated->SetEnabled(false);
        // %g drops trailing zeros, so a stored 12.50 appears as 12.5. It also keeps six
        // significant digits, and the text shown here is what EnergyReductionJSON later reads.
        ui::Edit* custom = RowEdit(layoutParent, row, kCustomX,
                                   item.value == -1 ? QString() : rtl::Format(QStringLiteral("%g"), {item.value}));
        custom->SetName(QStringLiteral("edtCustom%1").arg(i));
        // Only the custom edits are collected, one per row, so position i here belongs to override
        // i.
        editFields.push_back(custom);
    }
}

// Moves the typed values into the parsed groups and returns the whole document, including the
// groups of the other proposals. An empty string means the stored text did not read. If only the
// proposal's group is absent, the parsed document is returned without any override changed.
QString TEnergyReductionEditorHelper::EnergyReductionJSON() {
    if (!groups) return QString();
    if (energyReductions)
        for (int i = 0; i < energyReductions->overrides.Count() && i < int(editFields.size()); ++i) {
            double value = -1;
            const QString text = editFields[size_t(i)]->GetText().trimmed();
            // Blank and unreadable text both become -1, which removes an earlier custom value. The
            // assignment repeats the start value so that a failed conversion cannot leave
            // something else in it. " 12.5 " is trimmed and gives 12.5.
            if (text.isEmpty() || !rtl::TryStrToFloat(text, value, rtl::TFormatSettings::Pinned())) value = -1;
            energyReductions->overrides[i]->value = value;
        }
    return json::ObjectToJsonString(groups.get());
}

// Stops at the first field that fails, so the user deals with one field at a time. Without rows
// there is nothing to check and the answer is true, which lets Update go on. No values are changed
// here.
bool TEnergyReductionEditorHelper::CustomValuesWritten() const {
    if (!energyReductions) return true;
    for (int i = 0; i < energyReductions->overrides.Count() && i < int(editFields.size()); ++i) {
        const QString caption = rtl::Format(QStringLiteral("%s energy reduction"), {energyReductions->overrides[i]->tag});
        if (!ui::CheckNumberField(caption, *editFields[size_t(i)])) return false;
    }
    return true;
}

// ---- the controller ------------------------------------------------------------------------------

TControllerPopOverrideControlEnergyReduction::TControllerPopOverrideControlEnergyReduction(
    TKOApplication& application, TPopOverrideControlEnergyReduction& view)
    : energyEntries([](TIBF_File*, int) { return std::make_unique<TAggregatedEnergyEntries>(); }),
      application(application),
      view(view) {}

TControllerPopOverrideControlEnergyReduction::~TControllerPopOverrideControlEnergyReduction() = default;

void TControllerPopOverrideControlEnergyReduction::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    // The handlers hold the controller itself, which the frame owns together with the buttons.
    view.btnUpdateAndContinue->OnClick = [this](rtl::TObject*) { Update(); };
    view.btnCancel->OnClick = [this](rtl::TObject*) { Cancel(); };
    view.Text2->SetText(QString::fromLatin1(kExplanation));
}

void TControllerPopOverrideControlEnergyReduction::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    if (ui::CalloutPanel* panel = application.popover) {
        // The position is worked out at each entry from the current size of the panel's root. A
        // root of 1024 by 768 places the 600 by 680 frame at 212, 44, which centres it.
        const ui::Control* form = panel->Root();
        application.popoverTargetPosition.x = form->Width() / 2 - float(view.calloutInfo.size.cx) / 2;
        application.popoverTargetPosition.y = form->Height() / 2 - float(view.calloutInfo.size.cy) / 2;
        PositionPopOver(*panel, view.calloutInfo,
                        {application.popoverTargetPosition.x, application.popoverTargetPosition.y});
    }
    // The old editor goes before the new one is built. Assigning the new one directly would
    // construct it first, and for a moment both scroll boxes would lie on the same host.
    EnergyReductionEditor.reset();
    TIBF_File* file = application.CurrentFile();
    std::unique_ptr<TAggregatedEnergyEntries> entries =
        energyEntries ? energyEntries(file, application.currentProposalIndex) : nullptr;
    // An unset source and one that returns null both count as having no entries. The rows then
    // come from the stored overrides alone, each with a calculated value of 0.
    if (!entries) entries = std::make_unique<TAggregatedEnergyEntries>();
    // The proposal's index also selects the transformation group, so the entries and the group
    // edited here belong to the same position. A null file is accepted and gives an editor without
    // rows.
    EnergyReductionEditor = std::make_unique<TEnergyReductionEditorHelper>(
        view.layEnergyReductionEntries, file, application.currentProposalIndex, *entries);
}

void TControllerPopOverrideControlEnergyReduction::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    // Values that were not stored by Update are lost here, and the next entry parses the file
    // afresh.
    EnergyReductionEditor.reset();
}

void TControllerPopOverrideControlEnergyReduction::Update() {
    // The check comes before everything else: on a refused field the pop-over stays open with all
    // typed text, and neither the parsed groups nor the file have been changed.
    if (EnergyReductionEditor && !EnergyReductionEditor->CustomValuesWritten()) return;
    TIBF_File* file = application.CurrentFile();
    const QString text = EnergyReductionEditor ? EnergyReductionEditor->EnergyReductionJSON() : QString();
    // Nothing is stored over a document that did not read.
    if (file && !text.isEmpty()) {
        // The text is set first, so that the hash update and the save that follow work with the
        // file's new content.
        file->SetTransformationGroups(text);
        application.UpdateHash(file, false, true);
        application.SaveAnchor();
    }
    // Reached also when nothing was stored, so a file that is absent or did not read does not trap
    // the user in the pop-over.
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

void TControllerPopOverrideControlEnergyReduction::Cancel() {
    // No undo is needed, because the edits have not gone further than the controls and the
    // helper's own objects.
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

// ---- the frame -----------------------------------------------------------------------------------

TPopOverrideControlEnergyReduction::TPopOverrideControlEnergyReduction(ui::Component* owner,
                                                                       TKOApplication& application)
    : TScreenFrame(owner) {
    SetName(QStringLiteral("PopOverrideControlEnergyReduction"));
    SetSize(600, 680);
    // BeforeEnterView centres the frame by this size, so it has to match the SetSize call above.
    calloutInfo.size.cx = 600;
    calloutInfo.size.cy = 680;
    calloutInfo.hideCallout = true;
    calloutInfo.findBestPosition = false;

    auto* background = new ui::Rectangle(this);
    background->SetAlign(ui::AlignLayout::Contents);
    background->SetFillColor(0xFFFFFFFF);
    background->SetStrokeKind(ui::BrushKind::None);
    background->SetHitTest(false);
    background->SetParent(this);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Top);
    Rectangle1->SetHeight(60);
    Rectangle1->SetFillColor(0xFFFFFFFF);
    Rectangle1->SetStrokeColor(0xFFB3B3B3);
    Rectangle1->SetSides(ui::SideBottom);
    Rectangle1->SetParent(this);
    Text1 = new ui::Text(this);
    Text1->SetName(QStringLiteral("Text1"));
    Text1->SetAlign(ui::AlignLayout::Client);
    Text1->SetFontSize(18);
    Text1->SetHorzTextAlign(ui::TextAlign::Center);
    Text1->SetText(QStringLiteral("Total Energy Reduction via Controls"));
    Text1->SetHitTest(false);
    Text1->SetParent(Rectangle1);

    Rectangle3 = new ui::Rectangle(this);
    Rectangle3->SetName(QStringLiteral("Rectangle3"));
    Rectangle3->SetAlign(ui::AlignLayout::Top);
    // The top of 60 equals the height of the title bar, which keeps this block second among the
    // top-aligned ones. Its text is empty until PrepareView sets the explanation.
    Rectangle3->SetBounds(0, 60, 600, 150);
    Rectangle3->SetFillColor(0xFFFFFFFF);
    Rectangle3->SetStrokeColor(0xFFB3B3B3);
    Rectangle3->SetSides(ui::SideBottom);
    Rectangle3->SetPadding(ui::Bounds(20, 10, 20, 10));
    Rectangle3->SetParent(this);
    Text2 = new ui::Text(this);
    Text2->SetName(QStringLiteral("Text2"));
    Text2->SetAlign(ui::AlignLayout::Client);
    Text2->SetFontSize(14);
    Text2->SetWordWrap(true);
    Text2->SetHorzTextAlign(ui::TextAlign::Leading);
    Text2->SetHitTest(false);
    Text2->SetParent(Rectangle3);

    Rectangle2 = new ui::Rectangle(this);
    Rectangle2->SetName(QStringLiteral("Rectangle2"));
    Rectangle2->SetAlign(ui::AlignLayout::Bottom);
    Rectangle2->SetHeight(80);
    Rectangle2->SetFillColor(0xFFFFFFFF);
    Rectangle2->SetStrokeKind(ui::BrushKind::None);
    Rectangle2->SetPadding(ui::Bounds(20, 20, 20, 20));
    Rectangle2->SetParent(this);
    btnCancel = new TKelvaneButton(this);
    btnCancel->SetName(QStringLiteral("btnCancel"));
    btnCancel->SetAlign(ui::AlignLayout::Left);
    btnCancel->SetSize(77, 40);
    btnCancel->SetText(QStringLiteral("Cancel"));
    btnCancel->SetBackgroundColor(0xFFBF4343);
    btnCancel->SetFontColor(0xFFBF4343);
    btnCancel->SetTextAlign(ui::TextAlign::Center);
    btnCancel->SetParent(Rectangle2);
    btnUpdateAndContinue = new TKelvaneButton(this);
    btnUpdateAndContinue->SetName(QStringLiteral("btnUpdateAndContinue"));
    btnUpdateAndContinue->SetAlign(ui::AlignLayout::Right);
    btnUpdateAndContinue->SetSize(180, 40);
    btnUpdateAndContinue->SetText(ui::DesignText(QStringLiteral("Update && Continue")));
    btnUpdateAndContinue->SetBackgroundColor(0xFF287D25);
    btnUpdateAndContinue->SetShowFill(true);
    btnUpdateAndContinue->SetFontColor(0xFFFFFFFF);
    btnUpdateAndContinue->SetTextAlign(ui::TextAlign::Center);
    btnUpdateAndContinue->SetParent(Rectangle2);

    // Takes what the bars leave: 680 - 60 - 150 - 80 = 390 in height. The header and six rows need
    // 350, so from the seventh row on the list has to scroll.
    layEnergyReductionEntries = new ui::Layout(this);
    layEnergyReductionEntries->SetName(QStringLiteral("layEnergyReductionEntries"));
    layEnergyReductionEntries->SetAlign(ui::AlignLayout::Client);
    layEnergyReductionEntries->SetMargins(ui::Bounds(20, 0, 20, 0));
    layEnergyReductionEntries->SetParent(this);

    // Created last, once the buttons, text and row host it reaches through the frame exist.
    controller = std::make_unique<TControllerPopOverrideControlEnergyReduction>(application, *this);
}

TPopOverrideControlEnergyReduction::~TPopOverrideControlEnergyReduction() {
    // The rows go before the frame they lie on.
    controller.reset();
}

// The frame keeps ownership; the pointer is valid only until the frame is destroyed.
TViewControllerBaseImpl* TPopOverrideControlEnergyReduction::Controller() { return controller.get(); }
