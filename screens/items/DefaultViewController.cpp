/*
 * Passes form operations on to the layout generator it owns, adding the bound object and the
 * parent control. The object and its recommendation context are bound first; creating or updating
 * the view needs that object, and freeing the view drops both pointers. Change reports come back
 * from the generator and go out through the two events.
 */
#include "screens/items/DefaultViewController.h"

#include "model/BusinessObject.h"
#include "platform/meta/Value.h"
#include "screens/items/DetailViewLayoutGenerator.h"

namespace {

// CreateView and UpdateView need an object to read the editors' values from.
void RequireObject(const TBOBaseObject* bo, const char* operation) {
    if (!bo)
        throw EDetailViewError(QStringLiteral("%1: no business object is set").arg(QLatin1String(operation)));
}

}  // namespace

TDefaultViewController::TDefaultViewController() : TDefaultViewController(true, nullptr) {}

TDefaultViewController::TDefaultViewController(bool noExpressions, ui::Rectangle* notesRect) {
    auto strategy = std::make_unique<TLayoutStrategyOneColumn>();
    strategy->notesRect = notesRect;
    // The generator's flag turns scripts on, so noExpressions is inverted. The strategy is moved
    // away here and is reached through Strategy() afterwards.
    layoutGenerator = std::make_unique<TLayoutGenerator>(std::move(strategy), !noExpressions);
    layoutGenerator->OnBOChanged = [this](rtl::TObject* sender) {
        if (OnBOChanged) OnBOChanged(sender);
        if (OnBOHadChanged) OnBOHadChanged(sender);
    };
}

// Defined here because the header only forward-declares TLayoutGenerator, and unique_ptr needs the
// full type to delete it.
TDefaultViewController::~TDefaultViewController() = default;

void TDefaultViewController::SetBusinessObject(rtl::TObject* bo, bool isForRecommendedItem,
                                               TBOBaseObject* existingItem, const TransformationV1* transformation,
                                               const QString& measureID) {
    auto* object = dynamic_cast<TBOBaseObject*>(bo);
    // Raised before the strategy or the binding is touched, so a wrong type leaves the earlier
    // object in place.
    if (bo && !object) meta::TValue::RaiseInvalidCast();
    TLayoutStrategyBase& strategy = layoutGenerator->Strategy();
    strategy.isForRecommendedItem = isForRecommendedItem;
    strategy.existingItem = existingItem;
    strategy.transformation = transformation;
    strategy.measureID = measureID;
    // The object that goes must not keep the adapter: it would outlive this controller
    // and its property changes would mark the lines of another object.
    if (businessObject && businessObject != object &&
        businessObject->boEditorAdapter == layoutGenerator->GetBOEditorAdapter())
        businessObject->SetAdapter(nullptr);
    businessObject = object;
}

void TDefaultViewController::CreateView(ui::Control* parent, ui::ComboBox* inventoryComboBox, bool forceExpanded,
                                        bool addExtraHeight) {
    RequireObject(businessObject, "CreateView");
    layoutParent = parent;
    layoutGenerator->inventoryComboBox = inventoryComboBox;
    layoutGenerator->GenerateLayout(businessObject, parent, forceExpanded, addExtraHeight);
}

void TDefaultViewController::UpdateView(ui::Control* parent) {
    RequireObject(businessObject, "UpdateView");
    layoutParent = parent;
    layoutGenerator->UpdateLayout(businessObject, parent);
    // Cleared after the update, so that nothing marked while the editors are refilled counts as a
    // change by the user.
    layoutGenerator->ClearBoChanged();
}

void TDefaultViewController::FreeView() {
    // Needs both pointers, so they are reset only afterwards.
    layoutGenerator->ClearLayout(businessObject, layoutParent);
    businessObject = nullptr;
    layoutParent = nullptr;
}

bool TDefaultViewController::IsBOChanged() { return layoutGenerator->IsBOChanged(); }

void TDefaultViewController::ClearBOChanged() { layoutGenerator->ClearBoChanged(); }

void TDefaultViewController::UpdateGroupStatus() { layoutGenerator->UpdateGroupStatus(); }
