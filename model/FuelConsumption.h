#pragma once
// The six energy types as key-value pairs: the measures engine starts every
// per-energy-type total with CreateFuelConsumptionKeyValuePairs. The same types, in
// the same order, name the deemed-saving and consumption-rate members of an area item.

#include <QString>
#include <array>

struct TFuelConsumptionKeyValuePair {
    QString energyType;
    double value = 0;
};

// Index of an energy type in the array of pairs.
enum TFuelConsumptionKeyValuePairIndex : int {
    idxElectricity = 0,
    idxGas = 1,
    idxOil = 2,
    idxWater = 3,
    idxPropane = 4,
    idxOther = 5,
};

using TFuelConsumptionKeyValuePairs = std::array<TFuelConsumptionKeyValuePair, 6>;

// A new array of the six pairs in index order ("Electricity", "Gas", "Oil", "Water",
// "Propane", "Other"), every value 0.
TFuelConsumptionKeyValuePairs CreateFuelConsumptionKeyValuePairs();
