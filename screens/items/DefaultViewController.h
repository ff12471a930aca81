#pragma once
// The controller that puts a generated detail form on any business object: it owns a
// layout generator with a one-column strategy and drives it. A screen creates it
// (with or without the program's property-change scripts), binds an object, creates
// the view into a layout of its own, and frees the view when it closes; it learns of
// the user's changes through OnBOChanged and then OnBOHadChanged.
//
// Calling order: SetBusinessObject; CreateView; any number of IsBOChanged,
// ClearBOChanged, UpdateView, UpdateGroupStatus; FreeView; then SetBusinessObject and
// CreateView again for the next object. FreeView comes before the controller goes:
// until then the object holds the form's editor adapter.
//
// Errors of the generator (EDetailViewError) pass to the caller.

#include "app/ViewControllerBase.h"

#include <functional>
#include <memory>

class TLayoutGenerator;
namespace ui {
class Rectangle;
}

class TDefaultViewController : public TViewControllerBase {
public:
    // The program's property-change scripts off.
    TDefaultViewController();
    // The scripts on exactly when `noExpressions` is false; `notesRect` (may be null) is
    // the owning screen's notes rectangle, whose frame the scripts' visibility drives.
    TDefaultViewController(bool noExpressions, ui::Rectangle* notesRect);
    ~TDefaultViewController() override;
    TDefaultViewController(const TDefaultViewController&) = delete;
    TDefaultViewController& operator=(const TDefaultViewController&) = delete;

    // Raises meta::EInvalidCast when `bo` is not a business object (null unbinds). An
    // object replaced while it holds this form's editor adapter is detached from it.
    void SetBusinessObject(rtl::TObject* bo, bool isForRecommendedItem, TBOBaseObject* existingItem,
                           const TransformationV1* transformation, const QString& measureID) override;
    // Every group starts expanded; `forceExpanded` keeps them so whatever the cache
    // holds (a disabled form cannot be unfolded by the user). `addExtraHeight` adds
    // room below the form for the virtual keyboard.
    void CreateView(ui::Control* parent, ui::ComboBox* inventoryComboBox, bool forceExpanded,
                    bool addExtraHeight) override;
    void UpdateView(ui::Control* parent) override;
    // Frees the generated controls of the parent (every child not aligned Contents),
    // detaches the object, empties the generator's caches and the drop-down.
    void FreeView() override;
    bool IsBOChanged() override;
    void ClearBOChanged() override;
    void UpdateGroupStatus() override;

    TBOBaseObject* GetBO() const { return businessObject; }
    // The generator of the form (its strategy carries the recommendation context).
    TLayoutGenerator& LayoutGenerator() const { return *layoutGenerator; }

    // Raised after OnBOChanged, with the same sender.
    std::function<void(rtl::TObject* sender)> OnBOHadChanged;

private:
    TBOBaseObject* businessObject = nullptr;
    std::unique_ptr<TLayoutGenerator> layoutGenerator;
    ui::Control* layoutParent = nullptr;
};
