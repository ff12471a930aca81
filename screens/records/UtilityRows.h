#pragma once
// The working copy of one utility while the building info screen is open
// (TControllerUtilityDTO), its monthly data (TJSONUtilityData, the JSON text of the
// utility's JSONData) and the conversions between them and the stored utility.
//
// A row keeps the utility it was read from: saving and removing go by that identity,
// so two utilities of one fuel type (a file downloaded with both) each keep their own
// values; the fuel type only names a new utility. Monthly data whose text does not
// read is logged and kept as stored: the row holds a new bill only as a placeholder,
// which is never written (the editor neither shows nor edits it).

#include "documents/UtilityData.h"
#include "platform/rtl/Object.h"

#include <QString>
#include <memory>

class TIBF_Utility;
struct TUtilityPopupValues;

// Both month arrays set to exactly twelve entries: missing ones become 0, those beyond
// the twelfth are dropped.
void EnsureTwelveMonths(TJSONUtilityData& data);
// A new bill: date 0 and twelve zero months each.
std::unique_ptr<TJSONUtilityData> NewUtilityData();
// The bill held in `text`: empty text or "null" give a new one; a JSON object is read
// (then twelve months); anything else raises the JSON layer's error.
std::unique_ptr<TJSONUtilityData> UtilityDataFromJSONString(const QString& text);
QString UtilityDataToJSONString(const TJSONUtilityData& data);
// The stored text reads as the same bill as `data` (its date and twelve months each);
// false when the text does not read.
bool SameMonthlyData(const QString& storedText, const TJSONUtilityData& data);

class TControllerUtilityDTO : public rtl::TObject {
public:
    TControllerUtilityDTO();
    ~TControllerUtilityDTO() override;

    QString providerName;
    QString accountNumber;
    QString fuelType;
    double annualUsage = 0;
    double annualCost = 0;
    double annualCostPeak = 0;
    double unitCost = 0;
    double unitCostPeak = 0;
    QString fuelUnit;
    std::unique_ptr<TJSONUtilityData> jsonData;
    bool isAddNewUtility = false;
    bool isOkNewUtility = false;

    // The utility the row was read from; null for one being added.
    TIBF_Utility* utility = nullptr;
    // The stored monthly data did not read: it is never written back.
    bool keepStoredJSONData = false;
};

// The row of a stored utility (unset numbers read as 0, unset texts as empty). Monthly
// data that does not read is logged and shown as a new bill.
std::unique_ptr<TControllerUtilityDTO> UtilityDTOFromUtility(TIBF_Utility& utility);
// Writes into the utility, through its setters, each value of the row that differs
// from the stored one compared as a value (an unset number is 0, an unset text empty;
// the monthly data by its date and months, not its text), so that what the user left
// as it was keeps its stored form ("1612" stays "1612"). Monthly data kept as stored
// (keepStoredJSONData) is never written. `onlyChanged` false writes every value (a new
// utility gets each of them, a 0 as 0). True when anything was written.
bool WriteUtilityDTO(const TControllerUtilityDTO& dto, TIBF_Utility& utility, bool onlyChanged = true);

// The same values as the project overview hands them to its utility editor.
std::unique_ptr<TControllerUtilityDTO> UtilityDTOFromPopupValues(const TUtilityPopupValues& values);
void WriteUtilityDTO(const TControllerUtilityDTO& dto, TUtilityPopupValues& values);
