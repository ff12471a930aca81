#include "documents/ProposalResults.h"

#include "platform/json/JsonObjectText.h"
#include "platform/json/JsonParser.h"

double ProposalResultProjectionToUniqueItem::GetTotalCostSavingsPerYear() const {
    double total = 0;
    for (const ProposalResultProjectionUniqueItemEnergySavings* entry : energySavingsAndCostPerYear)
        if (entry) total += entry->energyCostSavingsPerYear;
    return total;
}

std::unique_ptr<AllProposalResults> AllProposalResults::FromJSONString(
    const QString& text, meta::TObjectList<ProposalResultProjections>& projections) {
    auto results = std::make_unique<AllProposalResults>();
    if (text.isEmpty() || text == QLatin1String("null")) return results;
    const std::unique_ptr<json::Node> value = json::Parse(text);
    const meta::ClassInfo* cls = json::RegisteredClass(typeid(AllProposalResults));
    if (!value->IsObject()) json::ThrowNotAnObject(cls, *value);
    const json::Node* items = value->AsObject()->Find(QStringLiteral("items"));
    if (!items || items->IsNull()) return results;
    if (!items->IsArray())
        throw json::EConversionError(
            QStringLiteral("JSON conversion of %1 failed at items: an array expected").arg(cls->Name()));
    // The binding fills no list that owns nothing: the projections are read into a
    // list that owns them and handed to the caller's list once all are read, so a
    // failure leaves the caller's list as it was.
    meta::TObjectList<ProposalResultProjections> read;
    const auto& elements = items->AsArray()->Items();
    for (size_t i = 0; i < elements.size(); ++i) {
        try {
            read.Add(json::JsonToObject<ProposalResultProjections>(*elements[i]).release());
        } catch (const json::EConversionError& e) {
            throw json::EConversionError(
                QStringLiteral("JSON conversion of %1 failed at items[%2]: %3").arg(cls->Name()).arg(i).arg(e.Message()));
        }
    }
    read.OwnsObjects = false;
    for (ProposalResultProjections* projection : read) {
        projections.Add(projection);
        results->items.Add(projection);
    }
    return results;
}
