#pragma once
// The tests qualify measures through the same expression-engine adapter the
// application object hands out.

#include "engine/expression/MeasureConditionEngines.h"
