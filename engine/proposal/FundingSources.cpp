/*
 * Parses funding-source text into typed objects and answers look-ups over one bound set of them.
 * ReadFundingSources adjusts the JSON tree before binding it to the model.
 * TFundingSourceHelper::SetFile picks the set, and the look-ups then walk it by position or by
 * name. GetIndexesFromIDs and GetListOfContainedItems chain together to lead from source names to
 * catalogue item ids.
 */
#include "engine/proposal/FundingSources.h"

#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonObjectText.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>

namespace {

// A cost row's materialTaxPercentage of empty text (or blanks) is left out, so that
// it reads as 0; number text is read by the binding as the number.
void DropEmptyTaxTexts(json::Node& document) {
    // Each level is tested for its type before going deeper, so a document of another shape passes
    // through unchanged and is left to the binding.
    json::Object* root = document.AsObject();
    json::Node* sources = root ? root->Find(u"fundingSources") : nullptr;
    if (!sources || !sources->IsArray()) return;
    for (const auto& source : sources->AsArray()->Items()) {
        json::Object* sourceObject = source->AsObject();
        json::Node* costItems = sourceObject ? sourceObject->Find(u"costItems") : nullptr;
        if (!costItems || !costItems->IsArray()) continue;
        for (const auto& row : costItems->AsArray()->Items()) {
            json::Object* cost = row->AsObject();
            if (!cost) continue;
            // The first pair of the name is the one read.
            for (int i = 0; i < cost->Count(); ++i) {
                if (cost->Name(i) != u"materialTaxPercentage") continue;
                const json::String* value = cost->ValueAt(i)->AsString();
                // Only blank text is dropped: "" goes, "6.25" stays. The break that follows ends
                // the loop, so removing pair i cannot upset the counting.
                if (value && value->Value().trimmed().isEmpty()) cost->Remove(i);
                break;
            }
        }
    }
}

}  // namespace

std::unique_ptr<TFundingSources> ReadFundingSources(const QString& text) {
    const std::unique_ptr<json::Node> document = json::Parse(text);
    // Refused here because DropEmptyTaxTexts would pass over an array or a plain value without a
    // word.
    if (!document->IsObject()) json::ThrowNotAnObject(json::RegisteredClass(typeid(TFundingSources)), *document);
    DropEmptyTaxTexts(*document);
    return json::JsonToObject<TFundingSources>(*document);
}

void TFundingSourceHelper::SetFile(TIBF_File* theFile) {
    // The pointer is cleared before the owned set is freed, so it does not point at a freed set in
    // between, and a second call starts from nothing.
    FFundingSources = nullptr;
    FOwnedFundingSources.reset();
    TIBF_Program* program = theFile ? theFile->_Program() : nullptr;
    if (program && !program->FundingSources().ValueOrDefault().isEmpty()) {
        if (IProgramFundingSourcesCache* cache = ProgramFundingSourcesCache())
            FFundingSources = cache->FindProgramFundingSources(program->ID);
    }
    if (!FFundingSources) {
        // This empty set belongs to the helper, while one from the cache stays the cache's. After
        // SetFile the pointer is therefore not null.
        FOwnedFundingSources = std::make_unique<TFundingSources>();
        FFundingSources = FOwnedFundingSources.get();
    }
}

const FundingSource* TFundingSourceHelper::SourceAt(int index) const {
    if (!FFundingSources || index < 0 || index >= FFundingSources->fundingSources.Count()) return nullptr;
    return FFundingSources->fundingSources[index];
}

std::vector<TFundingSourceCostEntry> TFundingSourceHelper::GetCostItemsForCatalogID(const QString& catalogId) const {
    std::vector<TFundingSourceCostEntry> entries;
    if (!FFundingSources) return entries;
    for (const FundingSource* source : FFundingSources->fundingSources) {
        if (!source) continue;
        for (FundingSourceCost* cost : source->costItems)
            if (cost && cost->catalogItemID == catalogId) entries.push_back({source->name, cost});
    }
    return entries;
}

FundingSourceCost* TFundingSourceHelper::GetCostItemsForCatalogIDAndFundingSource(const QString& catalogId,
                                                                                  int fundingSourceIndex) const {
    const FundingSource* source = SourceAt(fundingSourceIndex);
    if (!source) return nullptr;
    FundingSourceCost* found = nullptr;
    // There is no early exit, so of two rows with the same catalogue id the later one is returned.
    for (FundingSourceCost* cost : source->costItems)
        if (cost && cost->catalogItemID == catalogId) found = cost;
    return found;
}

QList<int> TFundingSourceHelper::GetIndexesFromIDs(const QString& ids) const {
    QList<int> indexes;
    if (!FFundingSources) return indexes;
    const auto& sources = FFundingSources->fundingSources;
    for (const QString& name : rtl::SplitCommaText(ids)) {
        for (int i = 0; i < sources.Count(); ++i) {
            // A name given twice yields its position twice; GetListOfContainedItems evens that out
            // by keeping each id once.
            if (sources[i] && sources[i]->name == name) {
                indexes << i;
                break;
            }
        }
    }
    return indexes;
}

QStringList TFundingSourceHelper::GetListOfContainedItems(const QList<int>& fundingSourceIndexes) const {
    QStringList items;
    const auto lessIgnoringCase = [](const QString& a, const QString& b) { return rtl::CompareText(a, b) < 0; };
    for (int index : fundingSourceIndexes) {
        const FundingSource* source = SourceAt(index);
        if (!source) continue;
        for (const FundingSourceCost* cost : source->costItems) {
            if (!cost) continue;
            // The search relies on the list being sorted by this same comparison, which inserting
            // at the found place preserves. With "A1" and "C3" present, "b2" goes between them and
            // "a1" is skipped, so the spelling met first stays.
            const auto at = std::lower_bound(items.begin(), items.end(), cost->catalogItemID, lessIgnoringCase);
            if (at != items.end() && rtl::CompareText(*at, cost->catalogItemID) == 0) continue;
            items.insert(at, cost->catalogItemID);
        }
    }
    return items;
}

double TFundingSourceHelper::GetFundingSourceDefaultIncentive(const QString& fundingSourceName) const {
    if (!FFundingSources) return 0;
    for (const FundingSource* source : FFundingSources->fundingSources)
        if (source && source->name == fundingSourceName) return source->defaultIncentivePercentage;
    return 0;
}

QString TFundingSourceHelper::GetFundingSourceNamesAsCommaString() const {
    QStringList names;
    // A null source adds an empty name, so the names keep the positions of their sources.
    if (FFundingSources)
        for (const FundingSource* source : FFundingSources->fundingSources) names << (source ? source->name : QString());
    return rtl::JoinCommaText(names);
}
