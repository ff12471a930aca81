// Hand-written operations of the area.

#include "model/PortalKF.BuildingFoundation.h"

// Width times depth when both are set, else null.
rtl::Nullable<double> TIBF_Area::SquareFeet() const {
    if (FWidth.IsNull() || FDepth.IsNull()) return rtl::Nullable<double>();
    return FWidth.Value() * FDepth.Value();
}
