#pragma once
// Registers the record screens with the program's screen registry: the building info
// (BuildingInfo), the client and project info (ClientInfo), the operating schedules
// (OperatingSchedules, NewOperatingSchedule, ViewEditOperatingSchedule) and the
// tiered costs (NewTieredCost, ViewEditTieredCost); and the utility editor that the
// project overview opens (its pop-up kind UtilityEditor).

class TKOApplication;
class TScreenRegistry;

void RegisterRecordScreens(TScreenRegistry& screens, TKOApplication& application);
