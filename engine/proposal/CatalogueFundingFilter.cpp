// The funding-source part of a catalogue search.

#include "engine/proposal/CatalogueFundingFilter.h"

#include "engine/proposal/FundingSources.h"

// Turns the selected source names into a catalogue filter: names become positions, positions
// become item ids. A selection that matches no source still gives an active filter, only without
// ids.
TCatalogueFundingFilter CatalogueFundingFilter(const TFundingSourceHelper* fundingSourceHelper,
                                               const QString& selectedFundingSources) {
    TCatalogueFundingFilter filter;
    if (!fundingSourceHelper || selectedFundingSources.isEmpty()) return filter;
    filter.active = true;
    filter.catalogItemIDs =
        fundingSourceHelper->GetListOfContainedItems(fundingSourceHelper->GetIndexesFromIDs(selectedFundingSources));
    return filter;
}
