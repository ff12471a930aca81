#pragma once
// The detail view layout generator: builds the editor screen of one business object
// from its downloaded class mapping and the program's permissions. It keeps the
// properties the program allows (in the permission list's order, or the mapping's),
// sorts them into display groups (those the mapping's display-group list names, in
// that order; else every group, "General" first), creates one expander per group and
// one line per property through the layout strategy, binds the editors to the object
// through the editor adapter, and prepares the property-change scripts.
//
// Errors raise EDetailViewError: "Error in collect groups", "Error in addgroup/generate
// display group: ...", "Error in GenerateControls: ...", "Error in addgroup/adjust
// groupsize: ...", "Error in addgroup/reorder content: ...", "Error in after
// processing". Groups built before the error stay on the layout parent until
// ClearLayout.

#include "screens/items/LayoutStrategy.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TAreaItemClassMappingAccessor;
class TAreaItemPropertyMappingAccessor;
class TBOBaseObject;
namespace ui {
class ComboBox;
class Control;
}

// One display group while a layout is generated.
class TNodeHolder {
public:
    TNodeHolder(int groupIndex, QString groupName, QString groupImageName);
    void Add(const TAreaItemPropertyMappingAccessor* accessor);

    int groupIndex = 0;
    QString groupName;
    QString groupImageName;
    bool showCaption = true;
    bool isExpanded = false;
    std::vector<const TAreaItemPropertyMappingAccessor*> allEditors;
    std::vector<const TAreaItemPropertyMappingAccessor*> simpleEditors;
    std::vector<std::function<void()>> actions;
};

class TLayoutGenerator {
public:
    TLayoutGenerator(std::unique_ptr<TLayoutStrategyBase> strategy, bool isEvaluateExpressions);
    ~TLayoutGenerator();
    TLayoutGenerator(const TLayoutGenerator&) = delete;
    TLayoutGenerator& operator=(const TLayoutGenerator&) = delete;

    void GenerateLayout(TBOBaseObject* bo, ui::Control* layoutParent, bool forceExpanded, bool addExtraHeight);
    // Shows the object's current values in the editors without rebuilding.
    void UpdateLayout(TBOBaseObject* bo, ui::Control* layoutParent);
    // Detaches the adapter, empties the caches, forgets the drop-down and, with a
    // layout parent, frees every generated control (children aligned Contents stay)
    // and drops the follow-up tick still pending for the object.
    void ClearLayout(TBOBaseObject* bo, ui::Control* layoutParent);
    ui::Control* AddGroup(TNodeHolder& group, TBOBaseObject* bo, ui::Control* layoutParent, bool expanded);
    void AdjustLayoutParent(ui::Control* layoutParent);
    void AddExtraHeightToLayoutParent(ui::Control* layoutParent);
    void SetGroupFoldingStates(const std::vector<TNodeHolder*>& groups, const std::vector<ui::Control*>& controls);
    TDetailViewBOEditorAdapter* GetBOEditorAdapter() const { return strategy->boEditorAdapter.get(); }
    void UpdateGroupStatus() { strategy->UpdateGroupStatus(); }
    bool IsBOChanged() const;
    void ClearBoChanged();

    TLayoutStrategyBase& Strategy() const { return *strategy; }
    const TAreaItemClassMappingAccessor* ClassMapping() const { return classMapping.get(); }

    std::function<void(rtl::TObject* sender)> OnBOChanged;
    // An optional drop-down of the shown groups, supplied by the screen (not owned).
    ui::ComboBox* inventoryComboBox = nullptr;

private:
    void InventoryChange();

    int editorIndex = 0;
    QHash<QString, QHash<QString, bool>> groupFoldingStateCache;
    QHash<QString, double> currentLayoutPositionCache;
    ui::Control* layoutParentForInventory = nullptr;
    std::unique_ptr<TAreaItemClassMappingAccessor> classMapping;
    std::unique_ptr<TLayoutStrategyBase> strategy;
};
