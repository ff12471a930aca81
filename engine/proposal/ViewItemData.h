#pragma once
// A proposal's modified inventory, the view item data of the measures engine
// (TMeasuresEngine::InitializeViewItemData and the Calculate... operations): per
// group of areas sharing a compare id one collection, in it one view item per
// group of identical existing items, marked removed, exchanged or re-counted as
// measures are applied, and the items that measures add or associate. Every view
// item keeps one cost-and-savings record for its state before any measure and one
// for each measure that changed or created it.
//
// Energy: no view item is given a consumption rate here, so the rate arrays stay
// empty and every energy total keeps its six zero entries; the arithmetic is kept
// all the same, as the records' contract.

#include "model/FuelConsumption.h"
#include "casefile/UniqueAreasAndItems.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class ControlTarget;

enum class TProposalViewItemType : int32_t { original, removed, added, exchanged, changeCount, associated };

// An array of energy-type and value pairs (empty, or the six types of
// CreateFuelConsumptionKeyValuePairs).
using TFuelConsumptionKeyValuePairArray = std::vector<TFuelConsumptionKeyValuePair>;

// The six energy types, each with value 0.
TFuelConsumptionKeyValuePairArray ZeroFuelConsumptionArray();

// The state of a view item after one measure (or, without responsibleMeasureID, as
// recorded in the inventory): unit costs and prices, the count and energy totals.
class TCostAndSavingsValueAfterMeasure {
public:
    // Costs 0; each of the eight arrays holds the six energy types with value 0.
    TCostAndSavingsValueAfterMeasure();

    QString responsibleMeasureID;
    double itemCost = 0;
    int32_t itemCount = 0;
    double itemPrice = 0;
    double installationCost = 0;
    double installationPrice = 0;
    double maintenanceItemCost = 0;
    double maintenanceLaborCost = 0;
    double maintenanceOtherCost = 0;
    double itemTaxMaterial = 0;
    double itemTaxInstallation = 0;
    TFuelConsumptionKeyValuePairArray energyConsumptionRatePerItem;
    TFuelConsumptionKeyValuePairArray energyConsumptionTotalPerSingleAreaNonPeak;
    TFuelConsumptionKeyValuePairArray energyConsumptionTotalPerSingleAreaAfterControlSavingsNonPeak;
    TFuelConsumptionKeyValuePairArray energySavingsTotalForControlNonPeak;
    TFuelConsumptionKeyValuePairArray energyConsumptionTotalPerSingleAreaInPeak;
    TFuelConsumptionKeyValuePairArray energyConsumptionTotalPerSingleAreaAfterControlSavingsInPeak;
    TFuelConsumptionKeyValuePairArray energySavingsTotalForControlInPeak;
    bool useDeemedSavings = false;
    TFuelConsumptionKeyValuePairArray deemedSavings;
};

using TCostAndSavingsValues = std::vector<std::unique_ptr<TCostAndSavingsValueAfterMeasure>>;

class TProposalViewItemData {
public:
    // The fields of the same names; originalTitle := _title, the modified energy
    // consumption := the original one, both control savings percentages :=
    // _controlSavingsPercentage, a lifetime of 5 years, costs 0, no control targets
    // and no records. The schedule pairs pass to the item.
    TProposalViewItemData(int32_t _itemCount, TProposalViewItemType _itemType, const QString& _title,
                          const QString& _detail1, const QString& _detail2, const QString& _originalItemHash,
                          const QString& _transformationID, const QString& _Tag,
                          const TFuelConsumptionKeyValuePairArray& _originalEnergyConsumption,
                          TOperatingScheduleAndCountPairs _osAndCountPairs, bool _hasPhotos, double _multiplier,
                          bool _isControl, double _controlSavingsPercentage);
    TProposalViewItemData(const TProposalViewItemData&) = delete;
    TProposalViewItemData& operator=(const TProposalViewItemData&) = delete;

    // A new item of `original`'s count, texts, hash, tag, energy, photo mark,
    // multiplier, control mark and original savings percentage, with copies of its
    // schedule pairs and its association ids; the transformation id given, and the
    // type named by `operation` ("remove", "add", "exchange", "changeCount",
    // "associated", exactly; anything else: original). Costs, class, records and
    // area multiplicity are not copied and `newMeasureID` is not kept.
    static std::unique_ptr<TProposalViewItemData> CreateClone(const TProposalViewItemData& original,
                                                              const QString& newTransformationID,
                                                              const QString& operation, const QString& newMeasureID);

    double GetTotalPrice() const { return modifiedMaterialPrice + modifiedLaborPrice; }
    double GetTotalCost() const { return modifiedMaterialCost + modifiedLaborCost; }
    // Per energy type of the last record's totals: last total per item minus first
    // total per item (deemed savings: the last total per item alone, and zeros in
    // peak); empty for an unchanged item or an item without records.
    TFuelConsumptionKeyValuePairArray GetEnergySavingsKWh() const;
    TFuelConsumptionKeyValuePairArray GetEnergySavingsKWhInPeak() const;

    int32_t itemCount = 0;
    TProposalViewItemType itemType = TProposalViewItemType::original;
    QString title;
    QString detail1;
    QString detail2;
    QString originalItemHash;
    QString originalTitle;
    QString transformationID;
    QString Tag;
    TFuelConsumptionKeyValuePairArray originalEnergyConsumption;
    TFuelConsumptionKeyValuePairArray modifiedEnergyConsumption;
    TFuelConsumptionKeyValuePairArray modifiedDeemedSavings;
    bool useDeemedSavings = false;
    double modifiedLaborCost = 0;
    double modifiedMaterialCost = 0;
    double modifiedLaborPrice = 0;
    double modifiedMaterialPrice = 0;
    double modifiedMaintenanceItemCost = 0;
    double modifiedMaintenanceLaborCost = 0;
    double modifiedMaintenanceOtherCost = 0;
    double optionalDeinstallationCost = 0;
    double estimatedLifetimeYears = 5;
    double multiplier = 1;
    bool hasPhotos = false;
    TOperatingScheduleAndCountPairs osAndCountPairs;
    double modifiedMaterialTax = 0;
    double modifiedInstallationTax = 0;
    bool isControl = false;
    bool isNetworkControl = false;
    QString networkControlLocation;
    double controlSavingsPercentageOriginal = 0;
    double controlSavingsPercentageProposal = 0;
    QString ClassIdentifier;
    QString measureID;
    QString originalMeasureID;
    int32_t areaMultiplicty = 0;  // the number of copies of the area
    QString responsibleMeasureID;
    std::vector<ControlTarget*> controlTargets;  // belong to the measures document
    TCostAndSavingsValues measureCostAndSavings;  // oldest first
    QString associatedMeasureID;
    QString associatedTransformationID;
    int32_t availableIndicator = 0;
    QString installationDateTime;
};

using TProposalViewItemDataList = std::vector<std::unique_ptr<TProposalViewItemData>>;

// The view items of one group of areas.
class TAreaViewItemDataCollection {
public:
    TAreaViewItemDataCollection(const QString& areaID, int32_t areaMultiplicity)
        : areaID(areaID), areaMultiplicity(areaMultiplicity) {}
    // Appends the item; the collection owns it.
    TProposalViewItemData* AddItem(std::unique_ptr<TProposalViewItemData> item);

    TProposalViewItemDataList items;  // in insertion order
    QString areaID;                   // braced upper-case CompareID text of the group's first area
    int32_t areaMultiplicity = 1;
};

// The view items of one area that a transformation works on.
class TAreaVIDProjection {
public:
    std::vector<TProposalViewItemData*> items;  // belong to the collection
    QString areaID;
};
