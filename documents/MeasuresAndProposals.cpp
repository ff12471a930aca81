/*
 * Fills in the handling rules a measure lacks; a handling object already present is left whole,
 * even where its flags differ from these defaults.
 */
#include "documents/MeasuresAndProposals.h"

void Measure::SupplyDefaultHandling() {
    if (!scopeHandling) {
        scopeHandling = std::make_unique<MeasureScopeHandling>();
        scopeHandling->allowExistingItems = true;
        scopeHandling->allowItemsFromMultipleMeasures = false;
    }
    if (!areaItemClassHandling) {
        areaItemClassHandling = std::make_unique<MeasureAreaItemClassHandling>();
        areaItemClassHandling->allowAreaItems = true;
        areaItemClassHandling->allowControls = false;
    }
}
