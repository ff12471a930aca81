// Cost, savings and result projections of a proposal from its modified inventory,
// the proposal results document of a file, and the energy aggregation.

#include "engine/proposal/ProposalProjections.h"

#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/StoredDocumentForm.h"
#include "engine/proposal/UniqueViewItems.h"
#include "engine/proposal/ViewItemData.h"
#include "engine/proposal/internal/EngineHelpers.h"
#include "engine/proposal/internal/FoldedText.h"
#include "model/ApplicationFolders.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/FileInfo.h"
#include "model/JsonHelper.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonWriter.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/ProposalResults.h"
#include "casefile/StageHelpers.h"
#include "casefile/UniqueAreasAndItems.h"
#include "documents/UserModel.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using proposal_detail::RoundHalfEven;

namespace {

// a / b as IEEE arithmetic has it: a number over 0 is an infinity of its sign, 0
// over 0 not a number (stored as 999999999).
double Divide(double a, double b) {
    // A nonzero divisor takes the plain path. Both comparisons below are false for an a that is
    // not a number, so that over 0 also ends as not a number, like 0 over 0.
    if (b != 0) return a / b;
    if (a > 0) return std::numeric_limits<double>::infinity();
    if (a < 0) return -std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();
}

// Used for SIR and NPV, which show 0 when they cannot be worked out. The payback years do not go
// through it and keep their infinity.
double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0; }

// Net cost and margin are running sums, and the total is derived from them again on each call, so
// the three stay consistent as long as costs are added here. Callers pass price minus cost as the
// margin: cost 40 and price 50 add 40 and 10, and the total grows by the price.
void AddTo(ProposalCostItem& item, double netCost, double margin) {
    item.netCost += netCost;
    item.margin += margin;
    item.totalCost = item.netCost + item.margin;
}

bool IsType(const TProposalViewItemData& v, std::initializer_list<TProposalViewItemType> types) {
    for (TProposalViewItemType type : types)
        if (v.itemType == type) return true;
    return false;
}

}  // namespace

// One run of CalculateSavingsAndCost, in its steps.
class ProjectionBuilder {
public:
    // Engine and result are held by reference and must outlive the builder. The file comes from
    // the engine and may be null, as may the proposal; the steps below check for both.
    ProjectionBuilder(const TMeasuresEngine& engine, ProposalResultProjections& result, const Proposal* proposal)
        : engine(engine), result(result), proposal(proposal), file(engine.fileRef) {}

    // The order matters. Notes and area names are loaded first because the unique items read them,
    // and the file projection must exist with its cost totals before the funding-source incentive
    // can be taken from it. Without a proposal the incentive and the last-change fields are left
    // as they were constructed.
    void Run() {
        CollectUsedButMissingUtilities();
        LoadNotes();
        IndexAreaNames();
        const std::unique_ptr<TFileVIDProjection> uniqueItems = engine.GetUniqueViewItemData(false);
        for (const auto& unique : uniqueItems->items) BuildUniqueItemProjection(*unique);
        BuildFileProjection();
        FillClientInfo();
        FillBuildingInfo();
        FillAdditionalItems();
        FillUserData();
        if (proposal) {
            // Only the material total earns the funding source's incentive.
            result.fileProjection->proposalFundingSourceIncentiveAmount->totalCost =
                result.fileProjection->totalItemCost->totalCost * proposal->fundingSourceIncentivePercentage / 100;
            result.lastChanged = proposal->lastChanged;
            result.lastChangedUserOID = proposal->lastChangedUserOID;
        }
    }

private:
    // ---- fuel types without a utility cost ------------------------------------------------

    void CollectUsedButMissingUtilities() {
        // The list keeps the order and spelling in which types are first met, while the set of
        // lower-case keys removes duplicates: "Electricity" followed by "electricity" gives the
        // one entry "Electricity".
        QStringList types;
        QSet<QString> folded;
        const auto gather = [&](const TFuelConsumptionKeyValuePairArray& values) {
            for (const TFuelConsumptionKeyValuePair& pair : values) {
                // A type that is listed with no consumption is not in use and so cannot be missing
                // a cost.
                if (pair.value == 0) continue;
                const QString key = pair.energyType.toLower();
                if (folded.contains(key)) continue;
                folded.insert(key);
                types << pair.energyType;
            }
        };
        for (const auto& collection : engine.areaViewItemDataCollections) {
            for (const auto& v : collection->items) {
                // Items the proposal leaves as they are do not count. For the others both sides
                // are gathered, so a fuel used only before or only after the change is found too.
                if (v->itemType == TProposalViewItemType::original) continue;
                gather(v->originalEnergyConsumption);
                gather(v->modifiedEnergyConsumption);
            }
        }
        for (const QString& type : types) {
            // One utility of the type with a unit cost other than 0 is enough. A utility without a
            // cost, or with cost 0, does not cover its type, and without a file no type is
            // covered.
            bool covered = false;
            if (file) {
                for (const TIBF_Utility* utility : *file->Utilities()) {
                    if (utility && utility->FuelType() == type && utility->UnitCost().ValueOrDefault(0) != 0) {
                        covered = true;
                        break;
                    }
                }
            }
            if (!covered) AddUsedButMissingUtility(type);
        }
    }
    void AddUsedButMissingUtility(const QString& type) { result.usedButMissingUtilities.Add(type); }

    // ---- notes and areas -----------------------------------------------------------------------

    void LoadNotes() {
        try {
            notes.FromJson(file ? file->AreaItemNotes().ValueOrDefault() : QString());
        } catch (const rtl::Exception& e) {
            // The projections go on without notes rather than fail the whole proposal.
            LogFormat(ltExcept,
                      QStringLiteral("TMeasuresEngine.CalculateSavingsAndCost: the item notes of file %s are not "
                                     "readable: %s"),
                      {file ? file->ID.ToString() : QString(), e.Message()});
            // After a failure the helper gets the same empty text as when there is no file, so the
            // later steps need no case of their own for unreadable notes.
            notes.FromJson(QString());
        }
    }

    // The first area of each compare id (ignoring case), for the occurrences' names.
    void IndexAreaNames() {
        if (!file) return;
        for (const TIBF_Area* area : *file->Areas()) {
            if (!area) continue;
            const proposal_detail::FoldedText key{CompareIDText(area)};
            // The check comes before the insert because QHash::insert replaces the value of a key
            // that is already there, which would let the last area win instead of the first.
            if (!areaNames.contains(key)) areaNames.insert(key, area->Name());
        }
    }

    // The name of the first area of the compare id, ignoring case.
    QString AreaName(const QString& areaID) const { return areaNames.value({areaID}); }

    QString PhotoFolder() {
        if (!photoFolderRead) {
            // The flag is set before the folder is asked for, so a failure is also remembered: it
            // is logged once per run, not once per photo, and the folder stays empty.
            photoFolderRead = true;
            try {
                photoFolder = GetPhotoFolder();
            } catch (const rtl::Exception& e) {
                LogFormat(ltExcept, QStringLiteral("TMeasuresEngine.CalculateSavingsAndCost: no photo folder: %s"),
                          {e.Message()});
            }
        }
        return photoFolder;
    }

    // The photo's file address. The name comes from stored notes: one that is not a
    // plain file name (a path of its own, "..") would point outside the photo
    // folder, so it is logged and the photo gets no address.
    QString PhotoURI(const QString& photoPath) {
        QString name = photoPath;
        // The scheme prefixes go before the name is checked, because their slashes would make
        // every such name fail as a plain file name.
        name.replace(QStringLiteral("mobile://"), QString());
        name.replace(QStringLiteral("portal://"), QString());
        if (!rtl::IsSafeFileName(name)) {
            LogFormat(ltExcept, QStringLiteral("Unsafe file name refused: %s"), {name});
            return QString();
        }
        QString uri = QStringLiteral("file://localhost/") + PhotoFolder() + QLatin1Char('/') + name;
        uri.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return uri;
    }

    // ---- unique items ------------------------------------------------------------------------------

    static int32_t GetRecommendedCount(const TUniqueVIDItem& u) {
        // Reads the first entry of the list as the count before the change and the last as the
        // count after it. For a changed count the result is the difference and can be negative:
        // from 10 to 4 gives -6, and the amounts multiplied by it later change sign as well. An
        // empty list gives 0.
        const TCostAndSavingsValues& l = u.totalMeasureCostAndSavings;
        if (l.empty()) return 0;
        switch (u.item->itemType) {
            case TProposalViewItemType::original:
                return 0;
            case TProposalViewItemType::changeCount:
                return l.back()->itemCount - l.front()->itemCount;
            default:
                return l.back()->itemCount;
        }
    }

    static int32_t GetExistingCount(const TUniqueVIDItem& u) {
        const TCostAndSavingsValues& l = u.totalMeasureCostAndSavings;
        if (l.empty()) return 0;
        // Added and associated items have nothing in place before, so they give 0. Originals also
        // give 0 here; their count is summed from the occurrences by BuildUniqueItemProjection.
        if (IsType(*u.item, {TProposalViewItemType::removed, TProposalViewItemType::exchanged,
                             TProposalViewItemType::changeCount}))
            return l.front()->itemCount;
        return 0;
    }

    // Builds the projection in a unique_ptr and releases it into the result only at the end, so an
    // exception on the way leaves no half-filled entry in the list. An entry without item data is
    // skipped.
    void BuildUniqueItemProjection(const TUniqueVIDItem& u) {
        if (!u.item) return;
        const TProposalViewItemData& it = *u.item;
        auto p = std::make_unique<ProposalResultProjectionToUniqueItem>();
        p->name = it.title;
        p->measureID = it.measureID;
        p->originalName = it.originalTitle;
        p->originalMeasureID = it.originalMeasureID;
        p->classIdentifier = it.ClassIdentifier;
        const int32_t count = GetRecommendedCount(u);
        p->count = count;
        // Uses the signed count from GetRecommendedCount, so a reduced item count gives a negative
        // total cost and an original gives 0.
        p->totalCost = it.GetTotalCost() * count;
        // These flags decide below which notes are attached. An exchanged item has both sides; a
        // changed count has only the existing one and therefore gets no recommended note.
        p->hasExistingItem = IsType(it, {TProposalViewItemType::original, TProposalViewItemType::removed,
                                         TProposalViewItemType::exchanged, TProposalViewItemType::changeCount});
        p->hasRecommendedItem = IsType(it, {TProposalViewItemType::added, TProposalViewItemType::exchanged,
                                            TProposalViewItemType::associated});
        p->isAssociatedItem = it.itemType == TProposalViewItemType::associated;
        p->associatedMeasureID = it.associatedMeasureID;
        p->associatedTransformationID = it.associatedTransformationID;
        if (it.itemType == TProposalViewItemType::original) {
            int32_t existing = 0;
            // An original has no before and after to compare, so its existing count is the sum
            // over its areas: areas with 3 and 5 pieces give 8.
            for (const auto& o : u.occurences) existing = AddCount(existing, o->count);
            p->originalCount = existing;
        } else {
            p->originalCount = GetExistingCount(u);
        }

        // The transformation of the item, once for all its areas.
        const TransformationV1* transformation =
            TMeasuresEngine::FindLiveTransformation(engine.GetMeasure(it.responsibleMeasureID), it.transformationID);
        // The file's default schedule is the last resort for an occurrence, and is 0 when there is
        // no file or no value.
        const double defaultSchedule = file ? file->Default_Operating_Schedule().ValueOrDefault(0) : 0;
        const double defaultScheduleInPeak = file ? file->Default_Operating_ScheduleInPeak().ValueOrDefault(0) : 0;
        for (const auto& o : u.occurences) {
            auto occurrence = std::make_unique<ProposalResultProjectionToUniqueItemOccurence>();
            occurrence->area = AreaName(o->areaID);
            occurrence->areaCompareId = o->areaID;
            occurrence->existingCount = o->count;
            occurrence->recommendedCount = o->replaceCount;
            occurrence->availableIndicator = o->availableIndicator;
            occurrence->installationDateTime = o->installationDateTime;
            const AreaTarget* target = TMeasuresEngine::FindLiveTarget(transformation, o->areaID);
            // The schedule is chosen in three steps: the one the target changes to, else the one
            // of the occurrence itself, else the file's default. Total and in-peak hours are taken
            // from the same source in each branch; a new field belongs in all three, or the pair
            // would mix two schedules.
            if (target && target->isOperatingScheduleChanged) {
                occurrence->operatingSchedule = target->newOperatingSchedule;
                occurrence->operatingScheduleInPeak = target->newOperatingScheduleInPeak;
            } else if (o->hasOperatingSchedule) {
                occurrence->operatingSchedule = o->originalOperatingSchedule;
                occurrence->operatingScheduleInPeak = o->originalOperatingScheduleInPeak;
            } else {
                occurrence->operatingSchedule = defaultSchedule;
                occurrence->operatingScheduleInPeak = defaultScheduleInPeak;
            }
            p->occurences.Add(occurrence.release());
        }

        // Existing notes are found by the hash of the item before the change, so a changed item
        // still shows what was recorded about the old one. Only the first text note is used, but
        // all photos are.
        if (p->hasExistingItem && notes.Notes()) {
            const QList<TAreaItemTextNote*> textNotes = notes.GetTextNotesForHash(it.originalItemHash);
            if (!textNotes.isEmpty() && textNotes.first()) p->existingNote = textNotes.first()->text;
            for (const TAreaItemPhotoNote* photo : notes.GetPhotoNotesForHash(it.originalItemHash)) {
                if (!photo) continue;
                auto uri = std::make_unique<ProposalResultProjectionToUniqueItemPhotoURI>();
                uri->text = photo->text;
                // A photo whose name is refused stays in the list with its text and an empty
                // address.
                uri->uri = PhotoURI(photo->photoPath);
                p->existingPhotos.Add(uri.release());
            }
        }
        // The note comes from the transformation's action, and the two ids record which measure
        // and transformation it was read from. Without an action all three stay unset.
        if (p->hasRecommendedItem && transformation && transformation->actionV1) {
            p->recommendedNote = transformation->actionV1->note;
            p->recommendedMeasureID = it.responsibleMeasureID;
            p->recommendedTransformationID = it.transformationID;
        }

        // Per-piece amounts times the count: a material cost of 12.5 with a count of 4 gives 50.
        // The amounts are not multiplied by the number of areas here.
        p->materialCost = it.modifiedMaterialCost * count;
        p->installationCost = it.modifiedLaborCost * count;
        p->materialPrice = it.modifiedMaterialPrice * count;
        p->installationPrice = it.modifiedLaborPrice * count;
        p->totalPrice = it.GetTotalPrice() * count;
        p->taxMaterial = it.modifiedMaterialTax * count;
        p->taxInstallation = it.modifiedInstallationTax * count;
        // Must follow the total price, which it divides. With yearly savings of 0 a positive price
        // gives infinity, which the written document shows as 999999999.
        p->simplePaybackYears = Divide(p->totalPrice, p->GetTotalCostSavingsPerYear());
        AppendUniqueItemProjection(std::move(p));
    }

    void AppendUniqueItemProjection(std::unique_ptr<ProposalResultProjectionToUniqueItem> p) {
        result.uniqueItemProjections.Add(p.release());
    }

    // ---- the whole file ----------------------------------------------------------------------------

    void BuildFileProjection() {
        // All cost items are created up front because AccumulateCostTotals dereferences them
        // unchecked, and Run later writes to the funding-source one. They stay at their initial
        // values where nothing is added.
        result.fileProjection = std::make_unique<ProposalResultProjectionToFile>();
        ProposalResultProjectionToFile& f = *result.fileProjection;
        f.totalItemCost = std::make_unique<ProposalCostItem>();
        f.totalInstallationCost = std::make_unique<ProposalCostItem>();
        f.incentiveAmount = std::make_unique<ProposalCostItem>();
        f.proposalIncentiveAmount = std::make_unique<ProposalCostItem>();
        f.proposalFundingSourceIncentiveAmount = std::make_unique<ProposalCostItem>();
        f.proposalTotalAdditonalCosts = std::make_unique<ProposalCostItem>();
        AccumulateCostTotals(f);

        using Pairs = meta::TObjectList<ProposalResultProjectionToFileEnergyKeyValuePair>;
        // Entry i of `costs` := entry i of `energy` x the unit cost of its type.
        const auto price = [](const Pairs& energy, Pairs& costs, const std::function<double(const QString&)>& unitCost) {
            for (int i = 0; i < energy.Count(); ++i) {
                const ProposalResultProjectionToFileEnergyKeyValuePair* e = energy[i];
                if (!e) continue;
                // Keeps both lists aligned by index. If an earlier energy entry was null and
                // skipped, the loop also fills its place, so that entry i exists when it is
                // assigned.
                while (costs.Count() <= i) {
                    auto entry = new ProposalResultProjectionToFileEnergyKeyValuePair();
                    entry->energyType = e->energyType;
                    costs.Add(entry);
                }
                costs[i]->value = e->value * unitCost(e->energyType);
            }
        };
        const auto unitCost = [this](const QString& type) { return GetUtilityUnitCost(type); };
        const auto unitCostPeak = [this](const QString& type) { return GetUtilityUnitCostPeak(type); };
        // The two lists differ in the cost they use: the in-peak one takes the peak cost, which
        // falls back to the normal unit cost when none is given.
        price(f.totalEnergyReductionPerYearNonPeak, f.energyCostSavingsPerYearNonPeak, unitCost);
        price(f.totalEnergyReductionPerYearInPeak, f.energyCostSavingsPerYearInPeak, unitCostPeak);

        const double totalCost =
            f.totalItemCost->totalCost + f.totalInstallationCost->totalCost + f.proposalTotalAdditonalCosts->totalCost;
        double savings = 0;
        for (int i = 0; i < f.energyCostSavingsPerYearNonPeak.Count(); ++i) {
            savings += f.energyCostSavingsPerYearNonPeak[i] ? f.energyCostSavingsPerYearNonPeak[i]->value : 0;
            if (i < f.energyCostSavingsPerYearInPeak.Count() && f.energyCostSavingsPerYearInPeak[i])
                savings += f.energyCostSavingsPerYearInPeak[i]->value;
        }
        f.savingsPerYear = savings;
        // The funding-source incentive is not subtracted: it is worked out afterwards.
        f.simplePaybackYears =
            Divide(totalCost - (f.incentiveAmount->totalCost + f.proposalIncentiveAmount->totalCost), savings);
        const double lifetime = DefaultLifetimeYears();
        // Ratio and difference of the savings over the lifetime and the full cost. Savings of 400
        // over 10 years against a cost of 1000 give an SIR of 4 and an NPV of 3000. A cost of 0
        // would make the ratio infinite or undefined, and it is stored as 0.
        f.SIR = FiniteOrZero(Divide(savings * lifetime, totalCost));
        f.NPV = FiniteOrZero(savings * lifetime - totalCost);

        // The savings of controls go to lists of their own after the totals are done, so they are
        // not added to savingsPerYear, the payback, SIR or NPV.
        price(f.totalEnergySavingsOfControlsPerYearNonPeak, f.energyCostSavingsOfControlsPerYearNonPeak, unitCost);
        price(f.totalEnergySavingsOfControlsPerYearInPeak, f.energyCostSavingsOfControlsPerYearInPeak, unitCostPeak);
    }

    // Walks the items area by area rather than the unique items, so each amount has to be scaled
    // by the area's multiplicity. Then come the incentives of the analyzed measures and, with a
    // proposal, its own incentives and additional costs. It only adds, so it must run once on
    // fresh cost items.
    void AccumulateCostTotals(ProposalResultProjectionToFile& f) {
        for (const auto& collection : engine.areaViewItemDataCollections) {
            for (const auto& item : collection->items) {
                const TProposalViewItemData& v = *item;
                const double m = v.areaMultiplicty;
                switch (v.itemType) {
                    case TProposalViewItemType::original:
                        // An item that stays as it is costs nothing.
                        break;
                    case TProposalViewItemType::changeCount: {
                        // The target's count for one copy of the area against the
                        // group's count over all copies: the stored results' formula.
                        const int64_t d = (int64_t(RoundHalfEven(v.multiplier)) - v.itemCount) * v.areaMultiplicty;
                        // Taking pieces away costs labor but no material, and the count is turned
                        // positive so that the labor is added, not credited: a target of 3 against
                        // 5 in an area counted twice gives d = -4 and charges the labor of 4
                        // pieces.
                        if (d < 0) {
                            AddTo(*f.totalInstallationCost, v.modifiedLaborCost * double(-d),
                                  (v.modifiedLaborPrice - v.modifiedLaborCost) * double(-d));
                        } else {
                            AddTo(*f.totalItemCost, v.modifiedMaterialCost * double(d),
                                  (v.modifiedMaterialPrice - v.modifiedMaterialCost) * double(d));
                            AddTo(*f.totalInstallationCost, v.modifiedLaborCost * double(d),
                                  (v.modifiedLaborPrice - v.modifiedLaborCost) * double(d));
                        }
                        break;
                    }
                    default: {
                        // Without entries there is no count to charge, and back() on an empty list
                        // would be undefined behavior.
                        if (v.measureCostAndSavings.empty()) break;
                        const double n = v.measureCostAndSavings.back()->itemCount;
                        // The last entry's count times the area's multiplicity. Cost 40 and price
                        // 50 for 3 pieces in an area counted twice add 240 net and 60 margin, so
                        // the total rises by 300.
                        AddTo(*f.totalItemCost, v.modifiedMaterialCost * n * m,
                              (v.modifiedMaterialPrice - v.modifiedMaterialCost) * n * m);
                        AddTo(*f.totalInstallationCost, v.modifiedLaborCost * n * m,
                              (v.modifiedLaborPrice - v.modifiedLaborCost) * n * m);
                        break;
                    }
                }
            }
        }
        for (const Measure* measure : engine.analyzedMeasures) {
            for (const ManualIncentive* incentive : measure->manualIncentives) {
                if (!incentive) continue;
                // Incentives carry no margin, so their total always equals the net sum. Amounts
                // are added as positive numbers and subtracted only where the payback is
                // calculated.
                f.incentiveAmount->netCost += incentive->amount;
                f.incentiveAmount->margin = 0;
                f.incentiveAmount->totalCost = f.incentiveAmount->netCost;
            }
        }
        // Without a proposal the totals consist of the inventory and the measures' incentives
        // alone.
        if (!proposal) return;
        for (const ManualIncentive* incentive : proposal->additionalProposalIncentives) {
            if (!incentive) continue;
            f.proposalIncentiveAmount->netCost += incentive->amount;
            f.proposalIncentiveAmount->margin = 0;
            f.proposalIncentiveAmount->totalCost = f.proposalIncentiveAmount->netCost;
        }
        // The margin is a percentage on top of the cost: 200 with 15 percent adds 200 net and 30
        // margin, in total 230.
        for (const AdditionalCostItem* cost : proposal->additionalCosts)
            if (cost) AddTo(*f.proposalTotalAdditonalCosts, cost->cost, cost->cost * cost->marginPercent / 100);
    }

    // The order of the file's utilities decides when a type occurs twice: the first one supplies
    // both the normal and the peak cost. Null when no utility has the type.
    const TIBF_Utility* FirstUtility(const QString& type) const {
        if (!file) return nullptr;
        for (const TIBF_Utility* utility : *file->Utilities())
            if (utility && utility->FuelType() == type) return utility;
        return nullptr;
    }
    double GetUtilityUnitCost(const QString& type) const {
        const TIBF_Utility* utility = FirstUtility(type);
        // A type without a utility, or a utility without a cost, is priced at 0 and so brings no
        // savings in money.
        return utility ? utility->UnitCost().ValueOrDefault(0) : 0;
    }
    double GetUtilityUnitCostPeak(const QString& type) const {
        const TIBF_Utility* utility = FirstUtility(type);
        if (!utility) return 0;
        const double peak = utility->UnitCostPeak().ValueOrDefault(0);
        // A peak cost of 0 counts as not given: with a unit cost of 0.12 and no peak cost, in-peak
        // energy is priced at 0.12 too.
        return peak != 0 ? peak : utility->UnitCost().ValueOrDefault(0);
    }

    // ---- file, proposal and user data -------------------------------------------------------------

    void FillClientInfo() {
        // The object is created before the checks, so the result has a client info, even if an
        // empty one, when there is no file or client. FillBuildingInfo and FillUserData do the
        // same.
        result.clientInfo = std::make_unique<ProposalClientInfo>();
        const TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
        if (!client) return;
        ProposalClientInfo& c = *result.clientInfo;
        c.Company = client->Company();
        c.FirstName = client->FirstName();
        c.LastName = client->LastName();
        c.StreetAddress1 = client->StreetAddress1();
        c.StreetAddress2 = client->StreetAddress2();
        c.SuiteOrUnit = client->SuiteOrUnit();
        c.City = client->City();
        c.State = client->State();
        c.Zip = client->Zip();
        result.fileID = file->FileID();
    }

    void FillBuildingInfo() {
        result.buildingInfo = std::make_unique<ProposalBuildingInfo>();
        const TIBF_BuildingInfo* building = file ? file->BuildingInfo() : nullptr;
        if (!building) return;
        result.buildingInfo->BuildingType = building->BuildingType();
        result.buildingInfo->BuildingStatus = building->BuildingStatus();
    }

    // Lists the proposal's additional costs and incentives one by one, next to the sums made in
    // AccumulateCostTotals.
    void FillAdditionalItems() {
        if (!proposal) return;
        for (const AdditionalCostItem* cost : proposal->additionalCosts) {
            if (!cost) continue;
            auto item = std::make_unique<ProposalResultCostItem>();
            item->name = cost->title;
            // The bare cost, without the margin the file total contains: 200 with 15 percent is
            // listed as 200 but counts as 230 in proposalTotalAdditonalCosts.
            item->value = cost->cost;
            result.additionalCostItems.Add(item.release());
        }
        for (const ManualIncentive* incentive : proposal->additionalProposalIncentives) {
            if (!incentive) continue;
            auto item = std::make_unique<ProposalResultCostItem>();
            item->name = incentive->title;
            item->value = incentive->amount;
            result.additionalSavingsItems.Add(item.release());
        }
        // WriteProposalResults compares this id with the file's proposals to find results that are
        // already calculated, so it has to be set for them to be reused.
        result.proposalID = proposal->id;
        result.proposalName = proposal->title;
        result.proposalDescription = proposal->assumptions;
    }

    void FillUserData() {
        result.userData = std::make_unique<TKVEModel_User>();
        // Application, settings and user data can each be absent; the user data then stays empty
        // and the calculation goes on.
        const IApplicationServices* app = Application();
        const TKOSettings* settings = app ? app->SettingsObject() : nullptr;
        const TKOUserData* user = settings ? settings->UserData() : nullptr;
        if (!user) return;
        TKVEModel_User& u = *result.userData;
        // The user name comes from the settings, the other fields from the user data.
        u.userName = settings->Username();
        u.fullName = user->FullName();
        u.address = user->address();
        u.zip = user->zip();
        u.email = user->email();
        u.phone1 = user->phone1();
        u.phone2 = user->phone2();
        u.fax = user->fax();
        u.organization = user->organization();
        u.city = user->city();
        u.state = user->state();
        u.organizationID = user->organizationID();
        u.role = user->role();
        u.appContainer = user->appContainer();
        u.ExternalSystemUserID = user->externalSystemUserID().ValueOrDefault();
    }

    const TMeasuresEngine& engine;
    ProposalResultProjections& result;
    const Proposal* proposal;
    const TIBF_File* file;
    TAreaItemNoteHelper notes;
    QHash<proposal_detail::FoldedText, QString> areaNames;  // by compare id, ignoring case
    QString photoFolder;
    // Tells a folder not yet asked for from one that could not be found, as photoFolder is empty
    // in both cases.
    bool photoFolderRead = false;
};

std::unique_ptr<ProposalResultProjections> TMeasuresEngine::TakeResultProjections() {
    // The caller becomes the owner. Moving leaves the member null, so a new empty object is put in
    // its place for later readers.
    std::unique_ptr<ProposalResultProjections> taken = std::move(resultProjections);
    resultProjections = std::make_unique<ProposalResultProjections>();
    return taken;
}

// Starts from a new result each time, so nothing adds up over repeated calls, and earlier pointers
// into the old result become invalid. It reads the engine's current view item data, which must
// therefore have been calculated for the same proposal before. An id that finds no proposal gives
// projections without the proposal's own parts.
void TMeasuresEngine::CalculateSavingsAndCost(const QString& proposalID) {
    resultProjections = std::make_unique<ProposalResultProjections>();
    ProjectionBuilder(*this, *resultProjections, GetProposal(proposalID)).Run();
}

// ---- post-processing of unique items ------------------------------------------------------------

void TMeasuresEngine::PostProcessUniqueViewItemDataForDisplay(TFileVIDProjection& items) const {
    std::unique_ptr<TUniqueFileItems> fileItems;
    // The count is taken before the loop because extra entries are appended to the same list and
    // must not be visited. The reference u survives the appending, since the list holds pointers
    // and the objects themselves do not move.
    const size_t count = items.items.size();
    for (size_t i = 0; i < count; ++i) {
        TUniqueVIDItem& u = *items.items[i];
        if (!u.item) continue;
        const TProposalViewItemType type = u.item->itemType;
        if (type != TProposalViewItemType::exchanged && type != TProposalViewItemType::changeCount) continue;
        TUniqueVIDItem* extra = nullptr;
        for (const auto& o : u.occurences) {
            // An exchange leaves an area alone when nothing is replaced there, a changed count
            // when the new count equals the old one. An exchange with 4 of 4 replaced in one area
            // and 0 of 3 in another gives an extra entry with only the second area.
            const bool unchanged =
                type == TProposalViewItemType::exchanged ? o->replaceCount == 0 : o->replaceCount == o->count;
            if (!unchanged) continue;
            // Made at the first unchanged area and shared by the later ones of the same item. The
            // grouping of the file's items is built at most once for the whole call, and not at
            // all when no area is unchanged.
            if (!extra) {
                // BuildFileViewItem: the unchanged item as the inventory shows it, from
                // the file's items of its hash.
                if (!fileItems) fileItems = std::make_unique<TUniqueFileItems>(fileRef, true);
                const TUniqueAreaItem* group = nullptr;
                for (const auto& g : fileItems->Items)
                    if (g->hash == u.item->originalItemHash && !g->areaItems.empty()) {
                        group = g.get();
                        break;
                    }
                // Without a matching group there is nothing to show, and the other areas would
                // look for the same hash in vain, so this item is left as it is and the loop goes
                // on with the next.
                if (!group) break;
                const TIBF_AreaItem* first = group->areaItems.front();
                const QStringList details = proposal_detail::ObjectDetailValues(first);
                const bool isControl = TAreaItemClassMappingHelper::IsControl(first);
                auto made = std::make_unique<TProposalViewItemData>(
                    group->GetCount(), TProposalViewItemType::original, first->Name(), details.value(0),
                    details.value(1), group->hash, QString(), QString(), TFuelConsumptionKeyValuePairArray(),
                    TUniqueFileItems::GetOperatingScheduleCountPairs(group), false, 1.0, isControl,
                    isControl ? std::numeric_limits<double>::infinity() : 0);
                made->ClassIdentifier = first->ClassIdentifier();
                made->originalMeasureID = first->MeasureID().ValueOrDefault();
                made->areaMultiplicty = 1;
                items.items.push_back(std::make_unique<TUniqueVIDItem>());
                extra = items.items.back().get();
                extra->TakeItem(std::move(made));
            }
            auto copy = std::make_unique<TUniqueItemOccurence>();
            copy->areaID = o->areaID;
            copy->count = o->count;
            copy->replaceCount = o->replaceCount;
            copy->availableIndicator = o->availableIndicator;
            copy->installationDateTime = o->installationDateTime;
            if (extra->item->isControl) copy->controlTargets = extra->item->controlTargets;
            extra->occurences.push_back(std::move(copy));
        }
    }
}

void TMeasuresEngine::PostProcessUniqueViewItemDataForAreaMeasure(TFileVIDProjection& items,
                                                                  const QString& selectedAreaID) const {
    // Two passes that must stay in this order: the second finds its candidates by the occurrence
    // lists the first has emptied.
    for (const auto& u : items.items) {
        auto& occurrences = u->occurences;
        occurrences.erase(std::remove_if(occurrences.begin(), occurrences.end(),
                                         [&](const auto& o) { return o->areaID != selectedAreaID; }),
                          occurrences.end());
    }
    items.items.erase(std::remove_if(items.items.begin(), items.items.end(),
                                     [](const auto& u) {
                                         // Only originals are dropped when the selected area does
                                         // not have them. Changed items stay, even without
                                         // occurrences, and so do entries without item data.
                                         return u->occurences.empty() && u->item &&
                                                u->item->itemType == TProposalViewItemType::original;
                                     }),
                      items.items.end());
}

// ---- the results document of a file -------------------------------------------------------------

namespace {

// The file must not be null, as its id is read for the log; both callers check that first. False
// means nothing may be written, so the results stored earlier survive.
bool BindToFile(TMeasuresEngine& engine, TIBF_File* file) {
    if (engine.SetFile(file)) return true;
    LogFormat(ltExcept,
              QStringLiteral("StoreProposalResults: the measures and proposals of file %s are not readable; its "
                             "proposal results are left as stored"),
              {file->ID.ToString()});
    return false;
}

// Writes the results of every proposal of `proposals`, in their order, as the file's
// ProposalResults document: the entry `calculated` names when there is one, else the
// proposal calculated on `engine` (bound to the file when first needed). A stored text
// that holds the same results (in another form) stays, as `form` finds.
bool WriteProposalResults(TIBF_File* file, const Proposals& proposals, const ProposalResultProjections* calculated,
                          TMeasuresEngine& engine, bool engineBound, TStoredDocumentForm& form) {
    // The projections are written once, with the document: a number that is not
    // finite becomes the integer 999999999 there (read back and written again it
    // would turn into 999999999.0).
    meta::TObjectList<ProposalResultProjections> projections;
    // Results only points at its entries, so the projections calculated here are held in the list
    // above until the text is written.
    AllProposalResults results;
    for (const Proposal* proposal : proposals.items) {
        if (!proposal) continue;
        if (calculated && proposal->id == calculated->proposalID) {
            // Only written: the document does not own its entries.
            results.items.Add(const_cast<ProposalResultProjections*>(calculated));
            continue;
        }
        // Binding waits until a proposal really has to be calculated. If it fails the function
        // leaves before anything is stored, because the document is set only at the very end.
        if (!engineBound) {
            if (!BindToFile(engine, file)) return false;
            engineBound = true;
        }
        // These three calls belong together in this order: the view item data feeds the savings,
        // and the result has to be taken before the next proposal replaces it.
        engine.CalculateViewItemDataForProposal(proposal->id);
        engine.CalculateSavingsAndCost(proposal->id);
        ProposalResultProjections* other = engine.TakeResultProjections().release();
        projections.Add(other);
        results.items.Add(other);
    }
    // Written as the results are walked, into a buffer of the stored document's length:
    // results calculated again are about as long as before.
    const rtl::Nullable<QString> stored = file->ProposalResults();
    QString text = TTAVOJson::ObjectToJsonText(&results, cm999999, stored.ValueOrDefault().size() + 64);
    // True also when the stored text is kept, so the return value tells that the results are in
    // place, not that the file was changed.
    if (form.KeepsElseStored(stored, text)) return true;
    file->SetProposalResults(rtl::Nullable<QString>(std::move(text)));
    return true;
}

}  // namespace

bool StoreProposalResults(TIBF_File* file) {
    if (!file) return false;
    TMeasuresEngine engine;
    if (!BindToFile(engine, file)) return false;
    // No calculated results are passed, so every proposal is worked out anew on the engine just
    // bound.
    return WriteProposalResults(file, *engine.GetProposals(), nullptr, engine, true, engine.ResultsForm());
}

bool StoreProposalResultsFromEngine(const TMeasuresEngine& engine, const ProposalResultProjections& calculated) {
    TIBF_File* file = engine.FileRef();
    const Proposals* proposals = engine.GetProposals();
    if (!file || !proposals) return false;
    // A second engine calculates the other proposals, so the caller's engine and the results it
    // holds stay untouched. It is bound only on demand: if the given results belong to the file's
    // only proposal, it is never bound at all.
    TMeasuresEngine others;
    return WriteProposalResults(file, *proposals, &calculated, others, false, engine.ResultsForm());
}

// ---- energy aggregation ---------------------------------------------------------------------------

double TAggregatedEnergyEntries::GetCostPerYear() const {
    // Sums labor, material and maintenance over all energy types; energy itself is not part of
    // this cost.
    double cost = 0;
    for (const auto& [type, entry] : items) cost += entry->laborPrice + entry->materiaPrice + entry->maintananceCost;
    return cost;
}

namespace {

constexpr double kBTUPerKWh = 3412.1416416;

double ConvertEnergySavings(const QString& energyType, const QString& targetEnergyType, double savings) {
    const QString type = energyType.toLower();
    const bool toBTU = targetEnergyType.toLower() == QLatin1String("btu");
    if (type == QLatin1String("electricity")) return toBTU ? savings * kBTUPerKWh : savings;
    if (type == QLatin1String("natural_gas")) return toBTU ? savings * 100000 : savings * 100000 / kBTUPerKWh;
    return 0;
}

}  // namespace

double TAggregatedEnergyEntries::GetKWhSavingsPerYear(const QString& targetEnergyType, QString& usedEnergyType) const {
    // Tells the caller the unit really used, which is kWh for each target that is not BTU.
    usedEnergyType = targetEnergyType.toLower() == QLatin1String("btu") ? QStringLiteral("BTU") : QStringLiteral("kWh");
    double savings = 0;
    for (const auto& [type, entry] : items)
        savings += ConvertEnergySavings(type, targetEnergyType, entry->energyOriginal - entry->energyProposal);
    return savings;
}

double TAggregatedEnergyEntries::GetEnergySavingsPerYear() const {
    double savings = 0;
    // Savings in money, so types without a known unit cost are left out: going from 5000 to 4000
    // at 0.1 per unit gives 100.
    for (const auto& [type, entry] : items)
        if (entry->costPerEnergyUnitAvailable)
            savings += (entry->energyOriginal - entry->energyProposal) * entry->costPerEnergyUnit;
    return savings;
}

bool TAggregatedEnergyEntries::HasControlSavings(bool& isSingleEnergy, double& savingsPercentage,
                                                 bool& hasOverride) const {
    // The outputs are set before the loop, so they are defined for an empty list too.
    isSingleEnergy = false;
    savingsPercentage = 0;
    hasOverride = false;
    int changed = 0;
    for (const auto& [type, entry] : items) {
        // A type counts as changed when its proposed factor is neither 1 nor equal to the original
        // one.
        if (entry->controlEnergyValueFactorProposal != 1 &&
            entry->controlEnergyValueFactorProposal != entry->controlEnergyValueFactorOriginal) {
            // A falling factor becomes a positive percentage: from 1 to 0.7 gives about 30. Each
            // changed type overwrites the value, so with several changes it is that of the last
            // one, and isSingleEnergy tells whether it speaks for the whole.
            savingsPercentage = (entry->controlEnergyValueFactorProposal - entry->controlEnergyValueFactorOriginal) * -100;
            ++changed;
        }
        if (entry->isOverridden) hasOverride = true;
    }
    isSingleEnergy = changed == 1;
    // An override is enough for true, even if no factor changed; the percentage is then 0 and
    // isSingleEnergy false.
    return changed > 0 || hasOverride;
}
