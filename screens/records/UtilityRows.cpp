/*
 * Converts a utility between its stored form, the working row a screen edits and the values handed
 * to a popup editor. Both ways in load the monthly JSON through one helper, which sets
 * keepStoredJSONData when the text does not read; both ways out check that flag before they write
 * JSON. Month lists are brought to twelve entries on reading, so comparisons can index them
 * directly.
 */
#include "screens/records/UtilityRows.h"

#include "casefile/UnreadableTexts.h"

#include "model/FileInfo.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "screens/case/CasePopups.h"

namespace {

constexpr int kMonths = 12;

// Works only at the end of the list, so the months that stay keep their positions: 14 entries lose
// index 13, then 12; 10 entries gain two zeros.
void FitToTwelve(meta::TList<double>& months) {
    while (months.Count() > kMonths) months.Delete(months.Count() - 1);
    while (months.Count() < kMonths) months.Add(0);
}

// The row's monthly data from stored text: a new bill (flagged to keep the text) when
// it does not read.
void ReadMonthlyData(TControllerUtilityDTO& dto, const QString& text) {
    try {
        dto.jsonData = UtilityDataFromJSONString(text);
        dto.keepStoredJSONData = false;
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("The monthly data of the utility %1 (%2) cannot be read: %3")
                                 .arg(dto.fuelType, dto.providerName, rtl::MessageOf(e)));
        // The row still gets a usable bill, so jsonData is not null after a failed read. The flag
        // marks it as a placeholder; without it, a later write would replace the unreadable text
        // with zeros.
        dto.jsonData = NewUtilityData();
        dto.keepStoredJSONData = true;
    }
}

}  // namespace

bool SameMonthlyData(const QString& storedText, const TJSONUtilityData& data) {
    std::unique_ptr<TJSONUtilityData> stored;
    try {
        stored = UtilityDataFromJSONString(storedText);
    } catch (const std::exception&) {
        // Text that does not read counts as different, so a caller that writes on a difference
        // will overwrite it unless it checks keepStoredJSONData first.
        return false;
    }
    // The caller's bill is const and may hold more or fewer than twelve months, so a copy is
    // fitted instead. The stored bill was fitted when it was read, which keeps indexes 0 to 11
    // valid on both sides.
    TJSONUtilityData twelve;
    twelve.date = data.date;
    for (double month : data.monthlyCosts) twelve.monthlyCosts.Add(month);
    for (double month : data.monthlyUsages) twelve.monthlyUsages.Add(month);
    EnsureTwelveMonths(twelve);
    if (stored->date != twelve.date) return false;
    for (int m = 0; m < kMonths; ++m)
        if (stored->monthlyCosts[m] != twelve.monthlyCosts[m] || stored->monthlyUsages[m] != twelve.monthlyUsages[m])
            return false;
    return true;
}

void EnsureTwelveMonths(TJSONUtilityData& data) {
    FitToTwelve(data.monthlyCosts);
    FitToTwelve(data.monthlyUsages);
}

std::unique_ptr<TJSONUtilityData> NewUtilityData() {
    auto data = std::make_unique<TJSONUtilityData>();
    data->date = 0;
    EnsureTwelveMonths(*data);
    return data;
}

std::unique_ptr<TJSONUtilityData> UtilityDataFromJSONString(const QString& text) {
    std::unique_ptr<TJSONUtilityData> data = ReadUtilityMonthlyData(text);
    // A null result means the text held no bill; callers can rely on a non-null pointer or an
    // exception.
    if (!data) return NewUtilityData();
    EnsureTwelveMonths(*data);
    return data;
}

QString UtilityDataToJSONString(const TJSONUtilityData& data) { return json::ObjectToJsonString(&data); }

TControllerUtilityDTO::TControllerUtilityDTO() = default;
TControllerUtilityDTO::~TControllerUtilityDTO() = default;

std::unique_ptr<TControllerUtilityDTO> UtilityDTOFromUtility(TIBF_Utility& utility) {
    auto dto = std::make_unique<TControllerUtilityDTO>();
    // The row keeps only the address and does not own the utility, which must outlive any use of
    // this pointer.
    dto->utility = &utility;
    dto->providerName = utility.Name();
    dto->accountNumber = utility.AccountNumber().ValueOrDefault(QString());
    dto->fuelType = utility.FuelType();
    dto->annualUsage = utility.Usage().ValueOrDefault(0);
    dto->annualCost = utility.Cost().ValueOrDefault(0);
    dto->annualCostPeak = utility.CostPeak().ValueOrDefault(0);
    dto->unitCost = utility.UnitCost().ValueOrDefault(0);
    dto->unitCostPeak = utility.UnitCostPeak().ValueOrDefault(0);
    dto->fuelUnit = utility.FuelUnit().ValueOrDefault(QString());
    ReadMonthlyData(*dto, utility.JSONData().ValueOrDefault(QString()));
    return dto;
}

// Each setter runs only when its value differs, unless onlyChanged is false. An unset number
// compares as 0: a row value of 0 leaves it unset, while 12.5 is written and makes the result
// true.
bool WriteUtilityDTO(const TControllerUtilityDTO& dto, TIBF_Utility& utility, bool onlyChanged) {
    bool written = false;
    const auto number = [&](const rtl::Nullable<double>& stored, double value, auto set) {
        if (onlyChanged && stored.ValueOrDefault(0) == value) return;
        set(value);
        written = true;
    };
    const auto text = [&](const QString& stored, const QString& value, auto set) {
        if (onlyChanged && stored == value) return;
        set(value);
        written = true;
    };
    text(utility.Name(), dto.providerName, [&](const QString& v) { utility.SetName(v); });
    number(utility.Cost(), dto.annualCost, [&](double v) { utility.SetCost(v); });
    number(utility.Usage(), dto.annualUsage, [&](double v) { utility.SetUsage(v); });
    number(utility.CostPeak(), dto.annualCostPeak, [&](double v) { utility.SetCostPeak(v); });
    number(utility.UnitCost(), dto.unitCost, [&](double v) { utility.SetUnitCost(v); });
    number(utility.UnitCostPeak(), dto.unitCostPeak, [&](double v) { utility.SetUnitCostPeak(v); });
    text(utility.AccountNumber().ValueOrDefault(QString()), dto.accountNumber,
         [&](const QString& v) { utility.SetAccountNumber(v); });
    text(utility.FuelType(), dto.fuelType, [&](const QString& v) { utility.SetFuelType(v); });
    text(utility.FuelUnit().ValueOrDefault(QString()), dto.fuelUnit, [&](const QString& v) { utility.SetFuelUnit(v); });
    // The flag is tested first because SameMonthlyData returns false for unreadable text, which
    // would otherwise let the placeholder through. Comparing bills rather than texts means a
    // difference in JSON formatting alone causes no write.
    if (!dto.keepStoredJSONData && dto.jsonData &&
        (!onlyChanged || !SameMonthlyData(utility.JSONData().ValueOrDefault(QString()), *dto.jsonData))) {
        utility.SetJSONData(UtilityDataToJSONString(*dto.jsonData));
        written = true;
    }
    return written;
}

// The row's utility pointer stays null here, since popup values carry no stored entity.
std::unique_ptr<TControllerUtilityDTO> UtilityDTOFromPopupValues(const TUtilityPopupValues& values) {
    auto dto = std::make_unique<TControllerUtilityDTO>();
    dto->providerName = values.providerName;
    dto->accountNumber = values.accountNumber;
    dto->fuelType = values.fuelType;
    dto->annualUsage = values.annualUsage;
    dto->annualCost = values.annualCost;
    dto->annualCostPeak = values.annualCostPeak;
    dto->unitCost = values.unitCost;
    dto->unitCostPeak = values.unitCostPeak;
    dto->fuelUnit = values.fuelUnit;
    ReadMonthlyData(*dto, values.jsonData);
    return dto;
}

// Copies every plain value without comparing; only the monthly text is conditional, so unreadable
// text stays in values as it was.
void WriteUtilityDTO(const TControllerUtilityDTO& dto, TUtilityPopupValues& values) {
    values.providerName = dto.providerName;
    values.accountNumber = dto.accountNumber;
    values.fuelType = dto.fuelType;
    values.annualUsage = dto.annualUsage;
    values.annualCost = dto.annualCost;
    values.annualCostPeak = dto.annualCostPeak;
    values.unitCost = dto.unitCost;
    values.unitCostPeak = dto.unitCostPeak;
    values.fuelUnit = dto.fuelUnit;
    if (!dto.keepStoredJSONData && dto.jsonData) values.jsonData = UtilityDataToJSONString(*dto.jsonData);
}
