#pragma once
// The screens of the application, by number. The numbers are fixed (the scripts and
// the history stack use them); 15 is not used.

#include "platform/rtl/Nullable.h"

#include <QString>
#include <cstdint>
#include <vector>

enum class TViewEnum : uint8_t {
    None = 0,
    Welcome = 1,
    Home = 2,
    Account = 3,
    CaseData = 4,
    ClientInfo = 5,
    MeasuresAndNotes = 6,
    NotePhoto = 7,
    CaseComplete = 8,
    Synchronize = 9,
    OperatingSchedules = 10,
    NewOperatingSchedule = 11,
    ViewEditOperatingSchedule = 12,
    PhotoDevice = 13,
    NewFileWithProgram = 14,
    NewTieredCost = 16,
    ViewEditTieredCost = 17,
    BuildingInfo = 18,
    Attachments = 19,
    PopOverrideControlEnergyReduction = 20,
    PopMeasureInfo = 21,
    ListViewDisplay = 22,
    EditProposalNew = 23,
    Drawings = 24,
};

// An optional screen argument (the screens inserted into the history).
using TNullableView = rtl::Nullable<TViewEnum>;

// The screen's name as the enumeration spells it ("ListViewDisplay"); "View 15" for a
// number without a name.
QString ViewName(TViewEnum view);
// Every screen except None, in number order.
const std::vector<TViewEnum>& AllViews();
