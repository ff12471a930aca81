#pragma once
// The published model of the report server is the application object's
// (currentRESTData): its header stands with it in app/.
#include "app/RestServiceModel.h"
