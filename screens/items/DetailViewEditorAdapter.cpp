/*
 * Links the editors of a detail form with the properties and methods of a business object. Values
 * written through SetBOProperty mark their item; UpdateChangedEditors then collects the marks into
 * isBOChanged, lays the visible lines out again and raises OnBOChanged. The order of adapterItems
 * matters: focus moves along it, and the first item supplies the sender and leads to the container
 * of the groups.
 */
#include "screens/items/DetailViewEditorAdapter.h"

#include "model/ClassMappings.h"
#include "platform/ui/Content.h"
#include "screens/items/DetailViewEdits.h"
#include "screens/items/Expander.h"

namespace {

TKelvaneExpander* EnclosingExpander(ui::Control* control) {
    for (ui::Control* c = control ? control->Parent() : nullptr; c; c = c->Parent())
        if (auto* expander = dynamic_cast<TKelvaneExpander*>(c)) return expander;
    return nullptr;
}

ui::Control* ContentOf(ui::Control* group) {
    for (ui::Control* child : group->Controls())
        if (dynamic_cast<ui::Content*>(child)) return child;
    return nullptr;
}

// The editor and its line are shown and enabled within their group (a collapsed group
// is expanded on the way, so its hidden content does not count).
bool CanTakeFocus(ui::Control* editor) {
    for (ui::Control* c = editor; c && !dynamic_cast<TKelvaneExpander*>(c); c = c->Parent()) {
        // The walk ends before the expander, whose own state is not asked. The group's content
        // must still be enabled, even though its visibility is ignored.
        const bool isGroupContent = dynamic_cast<TKelvaneExpander*>(c->Parent()) != nullptr;
        if ((!isGroupContent && !c->Visible()) || !c->Enabled()) return false;
    }
    return true;
}

}  // namespace

TBOEditorAdpaterItem* TDetailViewBOEditorAdapter::FindByEditor(const ui::Control* editor) const {
    for (const auto& item : adapterItems)
        if (item->editor == editor) return item.get();
    return nullptr;
}

TBOEditorAdpaterItem* TDetailViewBOEditorAdapter::FindByProperty(const meta::PropertyInfo* property) const {
    for (const auto& item : adapterItems)
        if (item->boProperty && item->boProperty->RTTIProperty() == property) return item.get();
    return nullptr;
}

TBOEditorAdpaterItem* TDetailViewBOEditorAdapter::FindByPropertyName(const QString& name) {
    for (const auto& item : adapterItems)
        if (item->boProperty && item->boProperty->Name() == name) return item.get();
    return nullptr;
}

void TDetailViewBOEditorAdapter::SetBOProperty(TBOEditorAdpaterItem* item, const meta::TValue& value) {
    if (!item || !item->boProperty) return;
    item->boProperty->SetValue(item->boInstance, value);
    // Set after the write, so a setter that throws leaves the item unmarked.
    item->isChanged = true;
}

bool TDetailViewBOEditorAdapter::GetBOProperty(const TBOEditorAdpaterItem* item, meta::TValue& value) const {
    // Emptied first, so a false result does not leave the caller an old value.
    value = meta::TValue();
    if (!item || !item->boProperty) return false;
    value = item->boProperty->GetValue(item->boInstance);
    return true;
}

void TDetailViewBOEditorAdapter::ExecuteAction(TBOEditorAdpaterItem* item) {
    if (item && item->boMethod) item->boMethod(item->boInstance);
}

int TDetailViewBOEditorAdapter::AddItem(std::unique_ptr<TBOEditorAdpaterItem> item) {
    adapterItems.push_back(std::move(item));
    return int(adapterItems.size()) - 1;
}

// The adapter owns its items, so pointers from the Find methods are invalid after this;
// isBOChanged keeps its value.
void TDetailViewBOEditorAdapter::Clear() { adapterItems.clear(); }

// Works in two passes over the groups that share the parent of the first item's group: heights
// first, then line positions. With visible lines of 40 and 50, a hidden one of 30 between them and
// a top margin of 32, the group becomes 122 high and the lines sit at 0 and 40.
void TDetailViewBOEditorAdapter::ApplyConditionalAppearance() {
    if (adapterItems.empty()) return;
    TKelvaneExpander* first = EnclosingExpander(adapterItems.front()->editor);
    if (!first || !first->Parent()) return;
    ui::Control* container = first->Parent();
    for (ui::Control* child : container->Controls()) {
        auto* expander = dynamic_cast<TKelvaneExpander*>(child);
        if (!expander) continue;
        ui::Control* content = ContentOf(expander);
        if (!content) continue;
        double sum = 0;
        for (ui::Control* line : content->Controls())
            if (line->Visible()) sum += line->Height();
        expander->SetHeight(float(sum + content->Margins().top));
        expander->RestoreExpanded();
    }
    for (ui::Control* child : container->Controls()) {
        auto* expander = dynamic_cast<TKelvaneExpander*>(child);
        if (!expander) continue;
        ui::Control* content = ContentOf(expander);
        if (!content) continue;
        float y = 0;
        for (ui::Control* line : content->Controls()) {
            if (!line->Visible()) continue;
            line->SetPosition({0, y});
            y += line->Height();
        }
    }
}

// Goes forward only, without wrapping round: the last item, or one not in the list, gives false.
bool TDetailViewBOEditorAdapter::FocusOnNextItem(const TBOEditorAdpaterItem* item) {
    if (!item) return false;
    bool passed = false;
    for (const auto& candidate : adapterItems) {
        if (!passed) {
            passed = candidate.get() == item;
            continue;
        }
        ui::Control* editor = candidate->editor;
        if (!editor || !CanTakeFocus(editor)) continue;
        if (!dynamic_cast<TKelvaneEdit*>(editor) && !dynamic_cast<TKelvaneNumberBox*>(editor)) continue;
        // CanTakeFocus lets collapsed groups through, so the group is opened before the focus goes
        // in.
        if (TKelvaneExpander* expander = EnclosingExpander(editor); expander && !expander->IsExpanded())
            expander->SetIsExpanded(true);
        editor->SetFocus();
        return true;
    }
    return false;
}

void TDetailViewBOEditorAdapter::UpdateChangedEditors() {
    if (adapterItems.empty()) return;
    rtl::TObject* sender = adapterItems.front()->boInstance;
    for (const auto& item : adapterItems) {
        if (!item->isChanged) continue;
        item->isChanged = false;
        isBOChanged = true;
    }
    ApplyConditionalAppearance();
    // Raised even when no item was marked. The marks are already cleared, so a property set by the
    // handler is marked anew for the next call.
    if (OnBOChanged) OnBOChanged(sender);
}
