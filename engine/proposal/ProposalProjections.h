#pragma once
// The result projections of a proposal (TMeasuresEngine::CalculateSavingsAndCost,
// documents/ProposalResults.h): per unique item its counts, costs, prices,
// taxes, areas, notes and photo addresses; for the whole file the cost totals,
// incentives, additional costs, savings, payback, savings-to-investment ratio and
// net value with the client, building and user data the report needs. Also the
// proposal results document of a file, and the energy aggregation classes.
//
// Reading the projections of one proposal:
//
//     TMeasuresEngine engine;
//     engine.SetFile(file);
//     engine.CalculateViewItemDataForProposal(proposalID);  // the modified inventory
//     engine.CalculateSavingsAndCost(proposalID);
//     const ProposalResultProjections* p = engine.ResultProjections();  // owned by the engine
//
// The projections stay valid until the next CalculateSavingsAndCost or the engine's
// end; TakeResultProjections hands them over instead. Unique items come changed
// first (in the order their first area met them), then unchanged ones; all cost
// figures are totals over every area and area copy, without taxes in the totals.
// Written as JSON with the cm999999 policy (model/JsonHelper.h) they are the text
// the server and the report page read.
//
// Energy: the engine fills no energy-reduction entries, so the savings are 0, the
// savings-to-investment ratio 0, the net value minus the total cost and the
// paybacks not finite (stored as 999999999).

#include <QString>
#include <map>
#include <memory>

class TIBF_File;

// Computes the results of every proposal of the file, in the order of its proposals
// document, and stores them as the file's ProposalResults document (numbers that are
// not finite written as 999999999); a stored text that holds the same results in
// another form stays as it is. False, with a log line and the stored text left
// as it is, without file or when the file's measures or proposals are not readable.
bool StoreProposalResults(TIBF_File* file);

class ProposalResultProjections;
class TMeasuresEngine;

// The same for the file of an engine whose documents were just written into it
// (UpdateFile), with the results of one proposal that the caller calculated on that
// engine (`calculated`, whose proposalID names the proposal): those are stored as that
// proposal's entry as they are, so the stored figures are the ones the caller shows,
// and only the other proposals are calculated here (on an engine of their own).
bool StoreProposalResultsFromEngine(const TMeasuresEngine& engine, const ProposalResultProjections& calculated);

// The energy of one type with its prices, for savings summed over types.
class TAggregatedEnergyEntry {
public:
    double Cost() const { return 0; }

    double laborPrice = 0;
    double materiaPrice = 0;
    double maintananceCost = 0;
    double costPerEnergyUnit = 0;
    bool costPerEnergyUnitAvailable = false;
    double energyOriginal = 0;
    double energyProposal = 0;
    double controlEnergyValueFactorOriginal = 0;
    double controlEnergyValueFactorProposal = 0;
    bool isOverridden = false;
};

class TAggregatedEnergyEntries {
public:
    // Labour and material prices plus maintenance cost over all entries.
    double GetCostPerYear() const;
    // The savings of every entry converted to BTU (`targetEnergyType` "btu" in any
    // case) or else kWh, which `usedEnergyType` names: electricity and natural gas
    // convert, other types count 0.
    double GetKWhSavingsPerYear(const QString& targetEnergyType, QString& usedEnergyType) const;
    // (original - proposal) x cost per unit over the entries whose cost is known.
    double GetEnergySavingsPerYear() const;
    // Whether a control changes some entry's energy factor (or an entry is
    // overridden): how many entries it changes is one (`isSingleEnergy`), the last
    // one's change in per cent, and whether an entry is overridden.
    bool HasControlSavings(bool& isSingleEnergy, double& savingsPercentage, bool& hasOverride) const;

    // Energy type -> entry, owned.
    std::map<QString, std::unique_ptr<TAggregatedEnergyEntry>> items;
};
