// The hand-written part of a utility as scripts see it in "Utilities".

#include "engine/expression/UExpressionEngine.h"

#include "model/PortalKF.BuildingFoundation.Info.h"

// Copies one utility's name, fuel, cost, usage and account data into the fields scripts read.
// Unset costs and usages arrive as 0.0, so a script cannot tell them from real zeros; a null
// utility changes nothing.
void TDataAccessorUtility::Assign(TIBF_Utility* utility) {
    if (!utility) return;
    FName = utility->Name();
    FFuelType = utility->FuelType();
    FCost = utility->Cost().ValueOrDefault(0.0);
    FUsage = utility->Usage().ValueOrDefault(0.0);
    FCostPeak = utility->CostPeak().ValueOrDefault(0.0);
    FUsagePeak = utility->UsagePeak().ValueOrDefault(0.0);
    FAccountNumber = utility->AccountNumber().ValueOrDefault();
    FUnitCost = utility->UnitCost().ValueOrDefault(0.0);
    FUnitCostPeak = utility->UnitCostPeak().ValueOrDefault(0.0);
    FFuelUnit = utility->FuelUnit().ValueOrDefault();
}
