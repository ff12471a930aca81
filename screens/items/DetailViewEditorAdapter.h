#pragma once
// The editor adapter of a generated detail screen: binds each editor to one property
// of the business object the screen edits. The layout strategy registers one item per
// editor and stores the adapter in the editor's tag object, so an editor's change
// handler reaches its item from the editor alone. Through the adapter the handlers
// read and write the bound property, fold the per-property change flags into one flag
// of the object, re-size the groups after a change, announce the change to the screen
// and move the focus from one text or number field to the next.

#include "model/BusinessObject.h"
#include "platform/meta/Value.h"
#include "platform/ui/Component.h"

#include <functional>
#include <memory>
#include <vector>

class TAreaItemPropertyMappingAccessor;
namespace meta {
class PropertyInfo;
}
namespace ui {
class Control;
}

// One editor and the property it edits.
class TBOEditorAdpaterItem : public TDetailViewEditorItemBase {
public:
    ui::Control* editor = nullptr;                                 // never null
    TBOBaseObject* boInstance = nullptr;                           // the object edited
    const TAreaItemPropertyMappingAccessor* boProperty = nullptr;  // may be null
    std::function<void(TBOBaseObject*)> boMethod;                  // an action editor's method
    ui::Control* groupControl = nullptr;                           // the group the line sits in
};

class TDetailViewBOEditorAdapter : public rtl::TObject, public TDetailViewBOEditorAdapterBase {
public:
    TDetailViewBOEditorAdapter() = default;
    ~TDetailViewBOEditorAdapter() override = default;

    // First item of that editor, or null.
    TBOEditorAdpaterItem* FindByEditor(const ui::Control* editor) const;
    // First item whose accessor's column is exactly `property`, or null.
    TBOEditorAdpaterItem* FindByProperty(const meta::PropertyInfo* property) const;
    // First item whose accessor's Name equals `name` (letter case counts), or null.
    TBOEditorAdpaterItem* FindByPropertyName(const QString& name) override;
    // Writes the value unchanged through the item's accessor and flags the item; a
    // write that raises leaves the flag and passes on. Nothing without item or accessor.
    void SetBOProperty(TBOEditorAdpaterItem* item, const meta::TValue& value);
    // The bound property's value; false (value empty) without item or accessor.
    bool GetBOProperty(const TBOEditorAdpaterItem* item, meta::TValue& value) const;
    // Runs the item's action method on the object (nothing without one).
    void ExecuteAction(TBOEditorAdpaterItem* item);
    // Appends the item (owned from now on); returns its index.
    int AddItem(std::unique_ptr<TBOEditorAdpaterItem> item);
    void Clear();
    const std::vector<std::unique_ptr<TBOEditorAdpaterItem>>& GetItems() const { return adapterItems; }
    // Re-sizes every group to its visible lines and stacks those lines from the top.
    virtual void ApplyConditionalAppearance();
    // Gives the focus to the next visible, enabled text or number editor after the
    // item's, expanding its group when collapsed; false when there is none.
    bool FocusOnNextItem(const TBOEditorAdpaterItem* item);
    // Folds the items' change flags into the object's, re-sizes the groups and raises
    // OnBOChanged with the first item's object (also when no flag was set).
    void UpdateChangedEditors();

    std::function<void(rtl::TObject* sender)> OnBOChanged;

private:
    std::vector<std::unique_ptr<TBOEditorAdpaterItem>> adapterItems;
};
