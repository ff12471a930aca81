/*
 * Builds the editor screen of one object from its class mapping, refreshes it and takes it down
 * again. GenerateLayout picks the properties, sorts them into groups and lets AddGroup create each
 * group through the strategy; the strategy's adapter then ties the editors to the object.
 * UpdateLayout works through those same adapter items, so it shows values only where a layout was
 * generated before. ClearLayout frees the controls and empties the caches kept per class
 * identifier.
 */
#include "screens/items/DetailViewLayoutGenerator.h"

#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ScrollBox.h"
#include "screens/items/Expander.h"
#include "casefile/AreaItemPermissions.h"

namespace {

QString MessageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// ---- TNodeHolder -------------------------------------------------------------------------

TNodeHolder::TNodeHolder(int groupIndex, QString groupName, QString groupImageName)
    : groupIndex(groupIndex), groupName(std::move(groupName)), groupImageName(std::move(groupImageName)) {}

// Keeps the order of the calls, which is the order of the properties. GenerateLayout and AddGroup
// look at allEditors, together with the actions, to tell whether a group is empty.
void TNodeHolder::Add(const TAreaItemPropertyMappingAccessor* accessor) {
    allEditors.push_back(accessor);
    simpleEditors.push_back(accessor);
}

// ---- TLayoutGenerator ----------------------------------------------------------------------

TLayoutGenerator::TLayoutGenerator(std::unique_ptr<TLayoutStrategyBase> strategyIn, bool isEvaluateExpressions)
    : strategy(std::move(strategyIn)) {
    // The handler is looked up at each call, so the screen may assign or replace OnBOChanged after
    // construction. The lambda holds this, so the generator has to stay at its address while the
    // strategy can still raise the event.
    strategy->OnBOChanged = [this](rtl::TObject* sender) {
        if (OnBOChanged) OnBOChanged(sender);
    };
    strategy->isEvaluateExpressions = isEvaluateExpressions;
}

TLayoutGenerator::~TLayoutGenerator() = default;

void TLayoutGenerator::GenerateLayout(TBOBaseObject* bo, ui::Control* layoutParent, bool forceExpanded,
                                      bool addExtraHeight) {
    // Detached until the list is filled again and its first entry selected; otherwise those steps
    // could call InventoryChange and scroll a screen that is only half built.
    if (inventoryComboBox) inventoryComboBox->OnChange = nullptr;
    layoutParentForInventory = layoutParent;

    const QString classIdentifier = bo->GetClassIdentifier();
    if (!groupFoldingStateCache.contains(classIdentifier)) {
        groupFoldingStateCache.insert(classIdentifier, {});
        currentLayoutPositionCache.insert(classIdentifier, 0);
    }
    classMapping = std::make_unique<TAreaItemClassMappingAccessor>(bo);

    // The properties shown, in the permission list's order or the mapping's.
    std::vector<const TAreaItemPropertyMappingAccessor*> accessors;
    IApplicationServices* app = Application();
    const TAreaItemPermissions* permissions = app ? app->Permissions() : nullptr;
    // Without an application or permissions the list stays empty and each mapped property is
    // taken. With permissions but an empty list, each property is asked for singly, in mapping
    // order. A filled list sets the order itself, and names without an accessor in the mapping are
    // dropped.
    const QStringList allowed = permissions ? permissions->GetProgramPermissionProperties(classIdentifier) : QStringList();
    if (allowed.isEmpty()) {
        for (int i = 0; i < classMapping->PropertyCount(); ++i) {
            const TAreaItemPropertyMappingAccessor* accessor = classMapping->GetPropertyAccessor(i);
            if (!permissions || permissions->IsAllowedAreaItemProperty(classIdentifier, accessor->Name()))
                accessors.push_back(accessor);
        }
    } else {
        for (const QString& name : allowed)
            if (const TAreaItemPropertyMappingAccessor* accessor = classMapping->GetPropertyAccessorByString(name))
                accessors.push_back(accessor);
    }

    // Groups in the order first met, "General" first.
    std::vector<std::unique_ptr<TNodeHolder>> allGroups;
    // Points at the holders, not at the slots of allGroups, so the entries stay valid when that
    // vector grows.
    QHash<QString, TNodeHolder*> groupsByName;
    allGroups.push_back(std::make_unique<TNodeHolder>(0, QStringLiteral("General"), QString()));
    allGroups.back()->showCaption = false;
    groupsByName.insert(QStringLiteral("General"), allGroups.back().get());
    // Properties with the groups "", "Size", "General" and "Size" give two holders: General with
    // index 0 and Size with index 1, two properties in each.
    for (const TAreaItemPropertyMappingAccessor* accessor : accessors) {
        const QString name = accessor->DisplayGroup().isEmpty() ? QStringLiteral("General") : accessor->DisplayGroup();
        TNodeHolder* group = groupsByName.value(name);
        if (!group) {
            allGroups.push_back(std::make_unique<TNodeHolder>(int(allGroups.size()), name, QString()));
            group = allGroups.back().get();
            groupsByName.insert(name, group);
        }
        group->Add(accessor);
    }

    std::vector<TNodeHolder*> groupsToShow;
    try {
        auto hasEntries = [](const TNodeHolder* g) { return !g->allEditors.empty() || !g->actions.empty(); };
        const TAreaItemClassMapping* mapping = classMapping->Mapping();
        // A display-group list both orders and filters: with the list "B", "A", group B comes
        // before A, and the properties of a group the list does not name get no editor. Groups
        // without entries, such as an unused General, are left out either way.
        if (classMapping->IsValidMapping() && mapping && !mapping->DisplayGroups().isEmpty()) {
            for (const QString& name : mapping->DisplayGroups()) {
                for (const auto& g : allGroups) {
                    if (g->groupName != name) continue;
                    if (hasEntries(g.get())) groupsToShow.push_back(g.get());
                    break;
                }
            }
        } else {
            for (const auto& g : allGroups)
                if (hasEntries(g.get())) groupsToShow.push_back(g.get());
        }
    } catch (const std::exception&) {
        throw EDetailViewError(QStringLiteral("Error in collect groups"));
    }

    editorIndex = 0;
    if (inventoryComboBox) {
        inventoryComboBox->BeginUpdate();
        inventoryComboBox->Items().Clear();
    }
    // Runs parallel to groupsToShow, one control per group at the same index, which
    // SetGroupFoldingStates relies on. AddGroup returns null only for an empty group, and those
    // were sorted out above.
    std::vector<ui::Control*> groupControls;
    QHash<QString, bool>& folding = groupFoldingStateCache[classIdentifier];
    for (TNodeHolder* group : groupsToShow) {
        // A group met for the first time starts expanded. forceExpanded opens a group for this
        // layout only and leaves the cached state as it is.
        if (!folding.contains(group->groupName)) folding.insert(group->groupName, true);
        const bool state = folding.value(group->groupName);
        ui::Control* control = AddGroup(*group, bo, layoutParent, state || forceExpanded);
        if (inventoryComboBox) inventoryComboBox->Items().AddObject(group->groupName, control);
        groupControls.push_back(control);
    }
    if (inventoryComboBox) {
        inventoryComboBox->EndUpdate();
        if (inventoryComboBox->Count() > 0) {
            inventoryComboBox->SetItemIndex(0);
            inventoryComboBox->OnChange = [this](rtl::TObject*) { InventoryChange(); };
        }
    }

    try {
        // The order counts: ApplyConditionalAppearance re-sizes the groups, and AdjustLayoutParent
        // adds up the resulting heights. The extra height comes after that, because
        // AdjustLayoutParent sets the height anew and would wipe it out.
        bo->SetAdapter(strategy->boEditorAdapter.get());
        strategy->boEditorAdapter->ApplyConditionalAppearance();
        AdjustLayoutParent(layoutParent);
        if (addExtraHeight) AddExtraHeightToLayoutParent(layoutParent);
        SetGroupFoldingStates(groupsToShow, groupControls);
        // The scroll box is looked for two levels above the layout parent; with no control or
        // another kind of control there, the scroll position is left alone.
        ui::Control* up = layoutParent->Parent() ? layoutParent->Parent()->Parent() : nullptr;
        if (currentLayoutPositionCache.contains(classIdentifier))
            if (auto* scroll = dynamic_cast<ui::VertScrollBox*>(up))
                scroll->SetViewportPosition(
                    {scroll->ViewportPosition().x, float(currentLayoutPositionCache.value(classIdentifier))});
        strategy->ExpressionEngineInit();
        strategy->UpdateGroupStatus();
    } catch (const std::exception&) {
        throw EDetailViewError(QStringLiteral("Error in after processing"));
    }
}

ui::Control* TLayoutGenerator::AddGroup(TNodeHolder& group, TBOBaseObject* bo, ui::Control* layoutParent,
                                        bool expanded) {
    if (group.allEditors.empty() && group.actions.empty()) return nullptr;
    group.isExpanded = expanded;
    ui::Control* control = nullptr;
    try {
        control = strategy->GenerateDisplayGroup(group.groupName, group.groupImageName, layoutParent);
    } catch (const std::exception& e) {
        throw EDetailViewError(QStringLiteral("Error in addgroup/generate display group: ") + MessageOf(e));
    }
    // Not wrapped like the other steps: an exception from here passes on with its own text.
    strategy->GenerateControls(group, bo, control);
    try {
        strategy->AdjustGroupSize(control);
    } catch (const std::exception& e) {
        throw EDetailViewError(QStringLiteral("Error in addgroup/adjust groupsize: ") + MessageOf(e));
    }
    try {
        strategy->ReorderGroupContent(control);
    } catch (const std::exception& e) {
        throw EDetailViewError(QStringLiteral("Error in addgroup/reorder content: ") + MessageOf(e));
    }
    return control;
}

void TLayoutGenerator::AdjustLayoutParent(ui::Control* layoutParent) {
    // Two visible children of height 100 and 60, each with margins of 4 above and below, and a
    // padding of 10 at top and bottom give 108 + 68 + 20 = 196. Hidden children and those aligned
    // Contents take no part.
    double sum = 0;
    for (ui::Control* child : layoutParent->Controls()) {
        if (!child->Visible() || child->Align() == ui::AlignLayout::Contents) continue;
        sum += double(child->Height()) + child->Margins().top + child->Margins().bottom;
    }
    layoutParent->SetHeight(float(sum + layoutParent->Padding().top + layoutParent->Padding().bottom));
}

void TLayoutGenerator::AddExtraHeightToLayoutParent(ui::Control* layoutParent) {
    layoutParent->SetHeight(layoutParent->Height() + 550);
}

void TLayoutGenerator::SetGroupFoldingStates(const std::vector<TNodeHolder*>& groups,
                                             const std::vector<ui::Control*>& controls) {
    // Controls that are no expander, null included, are passed over.
    for (size_t i = 0; i < groups.size() && i < controls.size(); ++i)
        if (auto* expander = dynamic_cast<TKelvaneExpander*>(controls[i])) expander->SetIsExpanded(groups[i]->isExpanded);
}

void TLayoutGenerator::UpdateLayout(TBOBaseObject* bo, ui::Control* layoutParent) {
    if (layoutParent) layoutParent->BeginUpdate();
    if (TDetailViewBOEditorAdapter* adapter = strategy->boEditorAdapter.get()) {
        if (bo) bo->SetAdapter(adapter);
        for (const auto& item : adapter->GetItems()) {
            // The item must point at the new object before UpdateEditor runs, since that call is
            // given the item alone. The flag goes because the editor is about to show the object's
            // value, not a pending edit.
            item->isChanged = false;
            item->boInstance = bo;
            strategy->UpdateEditor(item.get());
        }
        strategy->UpdateGroupStatus();
    }
    if (layoutParent) layoutParent->EndUpdate();
}

void TLayoutGenerator::ClearLayout(TBOBaseObject* bo, ui::Control* layoutParent) {
    if (bo) bo->SetAdapter(nullptr);
    groupFoldingStateCache.clear();
    currentLayoutPositionCache.clear();
    if (inventoryComboBox) {
        inventoryComboBox->OnChange = nullptr;
        inventoryComboBox->Items().Clear();
        inventoryComboBox = nullptr;
    }
    // Without a layout parent the adapter keeps its items and the controls stay.
    if (!layoutParent) return;
    layoutParent->BeginUpdate();
    // A copy, because deleting the controls below may change the parent's own list during the
    // loop.
    const std::vector<ui::Control*> children = layoutParent->Controls();
    // The adapter's items point at the editors: empty it before they go.
    strategy->boEditorAdapter->Clear();
    strategy->ForgetObject();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->Align() != ui::AlignLayout::Contents) delete *it;
    layoutParent->EndUpdate();
}

bool TLayoutGenerator::IsBOChanged() const { return strategy->boEditorAdapter->isBOChanged; }

void TLayoutGenerator::ClearBoChanged() {
    // Both levels have to be cleared: UpdateChangedEditors folds the item flags into the object's
    // flag, so an item flag left behind would set it again at the next edit.
    strategy->boEditorAdapter->isBOChanged = false;
    for (const auto& item : strategy->boEditorAdapter->GetItems()) item->isChanged = false;
}

void TLayoutGenerator::InventoryChange() {
    if (!inventoryComboBox) return;
    // GenerateLayout stored each group's control with its entry. For a group at y 320 the view
    // moves to y 320 and keeps its x; the highlight follows even when there is no scroll box.
    auto* control = dynamic_cast<ui::Control*>(inventoryComboBox->SelectedObject());
    if (!control) return;
    ui::Control* up = layoutParentForInventory && layoutParentForInventory->Parent()
                          ? layoutParentForInventory->Parent()->Parent()
                          : nullptr;
    if (auto* scroll = dynamic_cast<ui::VertScrollBox*>(up))
        scroll->SetViewportPosition({scroll->ViewportPosition().x, control->Position().y});
    if (auto* expander = dynamic_cast<TKelvaneExpander*>(control)) expander->HighlightExpander();
}
