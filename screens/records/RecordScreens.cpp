/*
 * Pairs the TViewEnum value of each record screen with the factory that makes it, and registers
 * the utility editor, which is a pop-up and so goes through its own call.
 */
#include "screens/records/RecordScreens.h"

#include "app/ScreenRegistry.h"
#include "screens/records/BuildingInfoScreen.h"
#include "screens/records/ClientInfoScreen.h"
#include "screens/records/OperatingScheduleScreens.h"
#include "screens/records/TieredCostScreens.h"
#include "screens/records/UtilityEditorPopup.h"

// The factories receive `application` by reference for the screens they build, so it has to
// outlive them.
void RegisterRecordScreens(TScreenRegistry& screens, TKOApplication& application) {
    screens.Register(TViewEnum::BuildingInfo, BuildingInfoScreen(application));
    screens.Register(TViewEnum::ClientInfo, ClientInfoScreen(application));
    screens.Register(TViewEnum::OperatingSchedules, OperatingSchedulesScreen(application));
    screens.Register(TViewEnum::NewOperatingSchedule, NewOperatingScheduleScreen(application));
    screens.Register(TViewEnum::ViewEditOperatingSchedule, ViewEditOperatingScheduleScreen(application));
    screens.Register(TViewEnum::NewTieredCost, NewTieredCostScreen(application));
    screens.Register(TViewEnum::ViewEditTieredCost, ViewEditTieredCostScreen(application));
    RegisterUtilityEditorPopup();
}
