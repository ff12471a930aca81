// The hand-written parts of the helper classes scripts see: the user profile
// ("User") and a utility ("Utilities").

#include "engine/expression/ScriptHelperClasses.h"

#include "model/FileInfo.h"
#include "model/Settings.h"

// Without user data the fields keep what they held, FuserName included, although that value comes
// from the settings and not from userData.
void TDataAccessorUser::Fill(const QString& settingsUserName, TKOUserData* userData) {
    if (!userData) return;
    FuserName = settingsUserName;
    FfullName = userData->FullName();
    Faddress = userData->address();
    Fzip = userData->zip();
    Femail = userData->email();
    Fphone1 = userData->phone1();
    Fphone2 = userData->phone2();
    Ffax = userData->fax();
    Forganization = userData->organization();
    Fcity = userData->city();
    Fstate = userData->state();
    Frole = userData->role();
    FappContainer = userData->appContainer();
    // A missing ID becomes the default value, so scripts cannot see that it was absent.
    FExternalSystemUserID = userData->externalSystemUserID().ValueOrDefault();
}

// A null utility leaves the values of the previous Assign in place.
void TDataAccessorUtility::Assign(TIBF_Utility* utility) {
    if (!utility) return;
    FName = utility->Name();
    FFuelType = utility->FuelType();
    // An unset cost reads as 0.0, which scripts cannot tell from a real cost of zero. The other
    // amounts below follow the same rule.
    FCost = utility->Cost().ValueOrDefault(0.0);
    FUsage = utility->Usage().ValueOrDefault(0.0);
    FCostPeak = utility->CostPeak().ValueOrDefault(0.0);
    FUsagePeak = utility->UsagePeak().ValueOrDefault(0.0);
    FAccountNumber = utility->AccountNumber().ValueOrDefault();
    FUnitCost = utility->UnitCost().ValueOrDefault(0.0);
    FUnitCostPeak = utility->UnitCostPeak().ValueOrDefault(0.0);
    FFuelUnit = utility->FuelUnit().ValueOrDefault();
}
