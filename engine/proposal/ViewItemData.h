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
#include <cstddef>
#include <memory>
#include <vector>

class ControlTarget;

enum class TProposalViewItemType : int32_t { original, removed, added, exchanged, changeCount, associated };

// An array of energy-type and value pairs (empty, or the six types of
// CreateFuelConsumptionKeyValuePairs). Copies share their pairs until one of them is
// changed: a calculation keeps eight such arrays per record and item, and nearly all
// of them hold the six zero entries as long as they live. Reading never copies;
// the non-const accessors give the array pairs of its own first.
class TFuelConsumptionKeyValuePairArray {
public:
    using value_type = TFuelConsumptionKeyValuePair;

    TFuelConsumptionKeyValuePairArray() = default;
    template <class It>
    TFuelConsumptionKeyValuePairArray(It first, It last)
        : m_pairs(first == last ? nullptr : std::make_shared<std::vector<value_type>>(first, last)) {}

    size_t size() const { return m_pairs ? m_pairs->size() : 0; }
    bool empty() const { return size() == 0; }
    const value_type& operator[](size_t i) const { return (*m_pairs)[i]; }
    value_type& operator[](size_t i) { return Own()[i]; }
    const value_type* begin() const { return m_pairs ? m_pairs->data() : nullptr; }
    const value_type* end() const { return m_pairs ? m_pairs->data() + m_pairs->size() : nullptr; }
    value_type* begin() { return m_pairs ? Own().data() : nullptr; }
    value_type* end() { return m_pairs ? Own().data() + m_pairs->size() : nullptr; }
    void resize(size_t count) {
        if (count != size()) Own().resize(count);
    }
    void clear() { m_pairs.reset(); }
    void push_back(const value_type& pair) { Own().push_back(pair); }

private:
    // The pairs, no longer shared with another array.
    std::vector<value_type>& Own() {
        if (!m_pairs) m_pairs = std::make_shared<std::vector<value_type>>();
        else if (m_pairs.use_count() > 1) m_pairs = std::make_shared<std::vector<value_type>>(*m_pairs);
        return *m_pairs;
    }

    std::shared_ptr<std::vector<value_type>> m_pairs;  // null: empty
};

// The six energy types, each with value 0.
TFuelConsumptionKeyValuePairArray ZeroFuelConsumptionArray();

// The state of a view item after one measure (or, without responsibleMeasureID, as
// recorded in the inventory): unit costs and prices, the count and energy totals.
class TCostAndSavingsValueAfterMeasure {
public:
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    // Costs 0; each of the eight arrays holds the six energy types with value 0 (one
    // set of zero entries that every new record shares).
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
    // Blocks from a pool of the class's own (engine/proposal/internal/PooledBlocks.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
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
