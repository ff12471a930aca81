#pragma once
// Adds to a project file one of each of its own parts outside the areas: a utility
// with a tiered cost, an operating schedule, a to-do and both user links.

#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"

inline void AddFileParts(TIBF_File* file) {
    auto* utility = new TIBF_Utility();
    utility->Set_File(file);
    file->Utilities()->Add(utility);
    auto* cost = new TIBF_TieredCost();
    cost->SetUtility(utility);
    utility->TieredCosts()->Add(cost);
    auto* schedule = new TIBF_OperatingSchedule();
    schedule->Set_File(file);
    file->Operating_Schedules()->Add(schedule);
    auto* toDo = new TIBF_ToDo();
    toDo->SetBacklink(file);
    file->ToDo()->Add(toDo);
    auto* assigned = new TIBF_UserLinkAssignedToUsers();
    assigned->SetFileBacklink(file);
    file->AssignedToUsers()->Add(assigned);
    auto* visible = new TIBF_UserLinkVisibleToUsers();
    visible->SetFileBacklink(file);
    file->VisibleToUsers()->Add(visible);
}
