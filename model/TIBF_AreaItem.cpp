// Hand-written operations of the area item.

#include "model/TIBF_AreaItem.h"

#include "model/DynamicVisibilityConverter.h"
#include "model/PortalKF.BuildingFoundation.h"
#include "platform/rtl/DateTime.h"

#include <atomic>

namespace {
std::atomic<AreaItemContentHashFunction> g_hashFunction{nullptr};
}

void SetAreaItemContentHashFunction(AreaItemContentHashFunction function) {
    g_hashFunction.store(function, std::memory_order_release);
}

AreaItemContentHashFunction AreaItemContentHash() { return g_hashFunction.load(std::memory_order_acquire); }

// Hashes the item, stamps the UTC modification time (silently, always) and assigns a
// changed hash through the reporting setter, so an unchanged item reports nothing.
void TIBF_AreaItem::OnSaving() {
    TBOBaseObject::OnSaving();
    const AreaItemContentHashFunction hashFunction = AreaItemContentHash();
    const rtl::Nullable<QString> hash = hashFunction ? hashFunction(*this) : rtl::Nullable<QString>();
    SetLastModifiedDate(rtl::NowUtc());
    if (hash.HasValue() && hash.Value() != FAreaItemHashID) SetAreaItemHashID(hash.Value());
}

QString TIBF_AreaItem::GetClassIdentifier() const { return FClassIdentifier; }

// The expression documents SExpressions1 to SExpressions10 in slot order, leaving out
// null and empty ones.
QStringList TIBF_AreaItem::GetSExpressions() const {
    const rtl::Nullable<QString>* const slots[] = {&FSExpressions1, &FSExpressions2, &FSExpressions3, &FSExpressions4,
                                                   &FSExpressions5, &FSExpressions6, &FSExpressions7, &FSExpressions8,
                                                   &FSExpressions9, &FSExpressions10};
    QStringList result;
    for (const rtl::Nullable<QString>* slot : slots) {
        if (slot->HasValue() && !slot->Value().isEmpty()) result.append(slot->Value());
    }
    return result;
}

JSONDynamicVisibilities* TIBF_AreaItem::GetDynamicVisibilities() const {
    return DynamicVisibilitiesFromText(FDynamicVisibility);
}

// No document stores an empty (not null) text; either way through the reporting setter.
void TIBF_AreaItem::SetDynamicVisibilities(const JSONDynamicVisibilities* value) {
    SetDynamicVisibility(DynamicVisibilitiesToText(value));
}
