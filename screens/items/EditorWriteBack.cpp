// The editors' change handlers of the one-column layout strategy and the deferred
// tick that follows a burst of changes.

#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/DynamicVisibility.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Timer.h"
#include "screens/items/DetailViewEdits.h"
#include "screens/items/Expander.h"
#include "screens/items/LayoutStrategy.h"
#include "screens/items/OperatingScheduleEditor.h"

#include <cmath>
#include <map>
#include <memory>

namespace {

// The line's frame: the first rectangle of the editor's grandparent, or of the level
// above when the grandparent holds none.
ui::Rectangle* LineFrame(ui::Control* editor) {
    // The line is the editor's grandparent. An editor that is null or has no parent gives no line,
    // the loop is skipped and the result is null. Only direct children are searched at each level.
    ui::Control* line = editor && editor->Parent() ? editor->Parent()->Parent() : nullptr;
    for (int level = 0; level < 2 && line; ++level, line = line->Parent())
        for (ui::Control* child : line->Controls())
            if (auto* frame = dynamic_cast<ui::Rectangle*>(child)) return frame;
    return nullptr;
}

}  // namespace

// Keeps the change for HandleEditorChange, which passes name and value to the property-change
// scripts. A later change overwrites an earlier one, so after a burst only the last is known. The
// item must have a property.
void TLayoutStrategyOneColumn::RememberChange(TBOEditorAdpaterItem* item, const meta::TValue& value) {
    lastChangedPropertyName = item->boProperty->Name();
    lastChangedPropertyValue = value;
}

// The frame itself is the mark: visible means invalid. A line without a frame is left as it is.
void TLayoutStrategyOneColumn::SetValidationMark(const TBOEditorAdpaterItem* item, bool isValid) {
    if (ui::Rectangle* frame = LineFrame(item->editor)) frame->SetVisible(!isValid);
}

// Carries out what the conversion decided: a message is shown, a value or null is written, and
// Nothing does neither. The group status is updated in all these cases, also after a failed write.
void TLayoutStrategyOneColumn::WriteBack(ui::Control* editor, const TEditorWrite& write) {
    auto* adapter = dynamic_cast<TDetailViewBOEditorAdapter*>(editor->TagObject());
    TBOEditorAdpaterItem* item = adapter ? adapter->FindByEditor(editor) : nullptr;
    if (write.kind == TEditorWrite::Kind::Message) ui::Dialogs::ShowMessage(write.message);
    if (item && write.Writes()) {
        try {
            // The write comes first: if it throws, the change is not remembered and the scripts
            // are not told of a value the object did not take.
            adapter->SetBOProperty(item, write.value);
            if (item->boProperty) RememberChange(item, write.value);
            adapter->UpdateChangedEditors();
        } catch (const std::exception& e) {
            // The typed text stays in the editor; its line shows that it was not taken.
            LogMessage(ltExcept, QStringLiteral("Writing property %1 failed: %2")
                                     .arg(item->boProperty ? item->boProperty->Name() : QString(),
                                          QString::fromUtf8(e.what())));
            SetValidationMark(item, false);
        }
    }
    UpdateGroupStatus();
}

void TLayoutStrategyOneColumn::WriteBackSchedule(ui::Control* scheduleEditor, const TEditorWrite& write,
                                                 bool select, const QString& selectName) {
    auto* editor = static_cast<TOperatingScheduleEditor*>(scheduleEditor);
    // Typing hours selects the schedule with exactly those hours, else the manual entry.
    if (select) {
        const int index = editor->comboBox->Items().IndexOf(selectName);
        // The combo box's own change handler is taken off while the index is set, so this
        // selection is not handled as if the user had picked it. It has to be put back afterwards,
        // or later picks would go unnoticed.
        ui::TNotifyEvent handler = std::move(editor->comboBox->OnChange);
        editor->comboBox->OnChange = nullptr;
        // Entry 0 is the manual entry. A name that is not in the list gives index -1 and lands
        // there, as does an empty name.
        editor->comboBox->SetItemIndex(index >= 0 && !selectName.isEmpty() ? index : 0);
        editor->comboBox->OnChange = std::move(handler);
    }
    WriteBack(scheduleEditor, write);
}

void TLayoutStrategyOneColumn::EditorEnterPressed(rtl::TObject* sender) {
    auto* control = dynamic_cast<ui::Control*>(sender);
    if (!control) return;
    if (!control->TagObject()) control = control->Parent();  // the operating-schedule editor's number field
    if (!control) return;
    auto* adapter = dynamic_cast<TDetailViewBOEditorAdapter*>(control->TagObject());
    if (!adapter) return;
    adapter->FocusOnNextItem(adapter->FindByEditor(control));
}

void TLayoutStrategyOneColumn::DoClickValidator(const TAreaItemPropertyMappingAccessor* accessor) {
    if (!accessor) return;
    std::vector<TValidationResultObject> broken;
    // The rules are asked again at the click, so the message fits the present value. Only the
    // first broken rule is shown; a valid property shows nothing.
    rules->IsValidProperty(boInstance, accessor, broken, isForRecommendedItem);
    if (broken.empty()) return;
    const QString text = broken.front().MessageHeadline + QStringLiteral("\n\r") + broken.front().MessageBody;
    ui::Dialogs::MessageDlg(text, ui::MsgDlgType::Information, ui::mbOK, ui::mbOK);
}

// Works in three steps: validation marks, then the scripts of the last change, then the visibility
// and colours the scripts have set. The last step drives the same frames as the first, so where
// script settings exist their colour has the final say on a line's frame.
void TLayoutStrategyOneColumn::HandleEditorChange() {
    // Switching the timer off first makes the tick run once for a burst of changes.
    deferredUpdateGroupStatusTimer->SetEnabled(false);

    // Validation marks, counted per group.
    if (boEditorAdapter) {
        struct Counts {
            int valid = 0;
            int invalid = 0;
        };
        std::map<ui::Control*, Counts> groups;
        for (const auto& item : boEditorAdapter->GetItems()) {
            // The entry is made before the skip below, so a group whose lines have no property
            // still appears in the map, with both counts at zero.
            Counts& counts = groups[item->groupControl];
            if (!item->boInstance || !item->boProperty) continue;
            std::vector<TValidationResultObject> broken;
            // Starts as false, so a rule that throws counts as invalid and marks the line.
            bool isValid = false;
            try {
                isValid = rules->IsValidProperty(item->boInstance, item->boProperty, broken, isForRecommendedItem);
            } catch (const std::exception& e) {
                // A rule that cannot be judged marks its line; the other lines are judged on.
                LogMessage(ltScriptError, QStringLiteral("Validation of %1 failed: %2")
                                              .arg(item->boProperty->Name(), QString::fromUtf8(e.what())));
            }
            SetValidationMark(item.get(), isValid);
            ++(isValid ? counts.valid : counts.invalid);
        }
        for (const auto& [group, counts] : groups) {
            auto* expander = dynamic_cast<TKelvaneExpander*>(group);
            if (!expander) continue;
            // A group with no judged line at all has nothing to report, so its validation display
            // goes off; other groups keep theirs.
            if (counts.valid == 0 && counts.invalid == 0) expander->SetShowValidation(false);
            expander->SetShowListCount(false);
        }
    }
    if (!boInstance) return;

    // The property-change scripts of the last change; what they changed is shown.
    if (isEvaluateExpressions) {
        auto* areaItem = dynamic_cast<TIBF_AreaItem*>(boInstance);
        IApplicationServices* app = Application();
        // Copied and cleared before the scripts run, so the same change is not reported again by
        // the next tick.
        const QString changed = lastChangedPropertyName;
        lastChangedPropertyName.clear();
        try {
            const TModifiedProperties modified =
                rules->PropertyChange(app ? app->CurrentFile() : nullptr, areaItem ? areaItem->Area() : nullptr,
                                      boInstance, existingItem, transformation, measureID, changed,
                                      lastChangedPropertyValue.AsVariant());
            // Held while the editors are refreshed from the scripts' results. Both the normal path
            // and the handler below reset it, so an exception cannot leave it set.
            disableDeferredUpdateGroupStatusTimer = true;
            for (const meta::PropertyInfo* property : modified)
                if (TBOEditorAdpaterItem* item = boEditorAdapter->FindByProperty(property)) UpdateEditor(item);
            boEditorAdapter->UpdateChangedEditors();
            disableDeferredUpdateGroupStatusTimer = false;
        } catch (const std::exception& e) {
            disableDeferredUpdateGroupStatusTimer = false;
            // The typed value stays; the line of the changed property shows the mark.
            LogMessage(ltScriptError, QStringLiteral("Property change scripts failed for %1: %2")
                                          .arg(changed, QString::fromUtf8(e.what())));
            if (TBOEditorAdpaterItem* item = boEditorAdapter->FindByPropertyName(changed))
                SetValidationMark(item, false);
        }
    }

    // Dynamic visibility and colours set by the scripts.
    const std::unique_ptr<JSONDynamicVisibilities> vis(boInstance->GetDynamicVisibilities());
    // Without script settings everything below is left alone, the notes box included.
    if (!vis || vis->items.IsEmpty()) return;
    ui::Control* lastGroup = nullptr;
    std::vector<ui::Control*> changedGroups;
    for (const auto& item : boEditorAdapter->GetItems()) {
        if (item->boProperty) {
            const QString& name = item->boProperty->Name();
            const uint32_t color = vis->GetBackgroundColor(name);
            if (ui::Rectangle* frame = LineFrame(item->editor)) {
                // Colour 0 stands for no colour and hides the frame.
                frame->SetVisible(color != 0);
                if (color != 0) frame->SetStrokeColor(color);
            }
            if (ui::Control* line = item->editor->Parent() ? item->editor->Parent()->Parent() : nullptr)
                line->SetVisible(vis->IsVisible(name));
            if (item->groupControl) {
                // Runs after the line was shown or hidden, so the group is measured in its new
                // state.
                AdjustGroupSize(item->groupControl);
                lastGroup = item->groupControl;
                if (std::find(changedGroups.begin(), changedGroups.end(), lastGroup) == changedGroups.end())
                    changedGroups.push_back(lastGroup);
            }
        }
        // Scripts address a group by its caption in lower case: a group titled "Walls" is looked
        // up as "group.walls".
        if (auto* expander = dynamic_cast<TKelvaneExpander*>(item->groupControl))
            expander->SetVisible(vis->IsVisible(QStringLiteral("group.") + expander->GetText().toLower()));
    }
    if (lastGroup && lastGroup->Parent()) {
        // Summed in whole ten-thousandths, so many lines add up without drift.
        ui::Control* parent = lastGroup->Parent();
        double sum = 0;
        for (ui::Control* child : parent->Controls()) {
            if (!child->Visible() || child->Align() == ui::AlignLayout::Contents) continue;
            // A child 40.5 high with margins 2 and 3 adds 455000. With a padding of 5 above and
            // below, the parent becomes (455000 + 100000) / 10000 = 55.5 high.
            sum = std::round(sum + (double(child->Height()) + child->Margins().top + child->Margins().bottom) * 10000);
        }
        parent->SetHeight(float((sum + (double(parent->Padding().top) + parent->Padding().bottom) * 10000) / 10000));
        // Restacks the visible lines from the top: heights 30 and 40 land at 0 and 30, and a
        // hidden line leaves no gap.
        for (ui::Control* group : changedGroups) {
            float y = 0;
            for (ui::Control* child : ContentOrSelf(group)->Controls()) {
                if (!child->Visible()) continue;
                child->SetPosition({0, y});
                y += child->Height();
            }
        }
    }
    if (notesRect) {
        // Three cases: scripts that do not mention the box leave it visible without a border, a
        // hidden box is taken off, and a shown one gets a solid border in the script's colour.
        if (!vis->HasItem(QStringLiteral("notes.rect"))) {
            notesRect->SetStrokeColor(0xFFFFFFFF);
            notesRect->SetVisible(true);
            notesRect->SetStrokeKind(ui::BrushKind::None);
        } else if (!vis->IsVisible(QStringLiteral("notes.rect"))) {
            notesRect->SetStrokeKind(ui::BrushKind::None);
            notesRect->SetStrokeColor(0xFFCCCCCC);
            notesRect->SetVisible(false);
        } else {
            notesRect->SetVisible(true);
            notesRect->SetStrokeKind(ui::BrushKind::Solid);
            notesRect->SetStrokeColor(vis->GetBackgroundColor(QStringLiteral("notes.rect")));
        }
    }
}
