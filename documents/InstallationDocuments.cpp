/*
 * Keeps lists of lost materials and of material check states, both looked up by exact,
 * case-sensitive name. Setting a value updates the first entry with that name or appends a new
 * one, so these methods add no second entry for a name.
 */
#include "documents/InstallationDocuments.h"

#include "platform/rtl/Guid.h"

JSONModel_LostMaterial* JSONModel_LostMaterials::GetLostMaterial(const QString& name) {
    for (JSONModel_LostMaterial* item : items)
        if (item && item->name == name) return item;
    return nullptr;
}

void JSONModel_LostMaterials::SetOrAddMaterial(const QString& name, const QString& reason, double quantity,
                                               double usedQuantity) {
    JSONModel_LostMaterial* item = GetLostMaterial(name);
    if (!item) {
        auto added = std::make_unique<JSONModel_LostMaterial>();
        // The identifier is given only on creation; later updates keep it, so an id held for
        // DeleteMaterial stays valid.
        added->id = rtl::TGUID::NewGuid().ToString();
        added->name = name;
        item = added.get();
        items.Add(added.release());
    }
    item->quantity = quantity;
    item->usedQuantity = usedQuantity;
    item->reason = reason;
}

void JSONModel_LostMaterials::DeleteMaterial(const QString& id) {
    for (int i = 0; i < items.Count(); ++i) {
        if (items[i] && items[i]->id == id) {
            items.Delete(i);
            // Leaving at once matters, as the deletion changes the indexes the loop runs on.
            return;
        }
    }
}

// Asking can change the list: a name not yet known is stored as unchecked before false is
// returned.
bool TMaterialCheckStates::GetOrAddState(const QString& materialName) {
    for (TMaterialCheckState* item : items)
        if (item && item->materialName == materialName) return item->isChecked;
    SetOrAddState(materialName, false);
    return false;
}

void TMaterialCheckStates::SetOrAddState(const QString& materialName, bool checked) {
    for (TMaterialCheckState* item : items) {
        if (item && item->materialName == materialName) {
            item->isChecked = checked;
            return;
        }
    }
    auto added = std::make_unique<TMaterialCheckState>();
    added->isChecked = checked;
    added->materialName = materialName;
    items.Add(added.release());
}
