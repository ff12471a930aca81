#pragma once
// The working copy of one utility while the building info screen is open
// (TControllerUtilityDTO), its monthly data (TJSONUtilityData, the JSON text of the
// utility's JSONData) and the conversions between them and the stored utility.
//
// A row keeps the utility it was read from: saving and removing go by that identity,
// so two utilities of one fuel type (a file downloaded with both) each keep their own
// values; the fuel type only names a new utility. Monthly data whose text is neither
// a JSON object nor "null" is logged and shown as twelve zeros with date 0; its stored
// text stays as it is until the user saves that utility in the editor.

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
    // The stored monthly data did not read: it is written back only after the user
    // saved this utility in the editor (which clears the flag).
    bool keepStoredJSONData = false;
};

// The row of a stored utility (unset numbers read as 0, unset texts as empty). Monthly
// data that does not read is logged and shown as a new bill.
std::unique_ptr<TControllerUtilityDTO> UtilityDTOFromUtility(TIBF_Utility& utility);
// Writes the row into the utility through its setters (every value stored, a 0 as 0).
void WriteUtilityDTO(const TControllerUtilityDTO& dto, TIBF_Utility& utility);

// The same values as the project overview hands them to its utility editor.
std::unique_ptr<TControllerUtilityDTO> UtilityDTOFromPopupValues(const TUtilityPopupValues& values);
void WriteUtilityDTO(const TControllerUtilityDTO& dto, TUtilityPopupValues& values);
