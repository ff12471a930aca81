/*
 * Builds the energy type pairs by index constant, so slot 1 (idxGas) is named "Gas", and leaves
 * each value at its default of 0.
 */
#include "model/FuelConsumption.h"

TFuelConsumptionKeyValuePairs CreateFuelConsumptionKeyValuePairs() {
    TFuelConsumptionKeyValuePairs pairs;
    pairs[idxElectricity].energyType = QStringLiteral("Electricity");
    pairs[idxGas].energyType = QStringLiteral("Gas");
    pairs[idxOil].energyType = QStringLiteral("Oil");
    pairs[idxWater].energyType = QStringLiteral("Water");
    pairs[idxPropane].energyType = QStringLiteral("Propane");
    pairs[idxOther].energyType = QStringLiteral("Other");
    return pairs;
}
