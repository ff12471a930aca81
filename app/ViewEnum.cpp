/*
 * Maps screen numbers to names and lists the screens, both from one table, so a new screen needs a
 * row there as well as its enumeration value.
 */
#include "app/ViewEnum.h"

namespace {

struct ViewNameEntry {
    TViewEnum view;
    const char* name;
};

// Rows stand in number order, because AllViews copies them as they come; 14 is followed directly
// by 16. None is left out on purpose, which keeps it off that list.
constexpr ViewNameEntry kViews[] = {
    {TViewEnum::Welcome, "Welcome"},
    {TViewEnum::Home, "Home"},
    {TViewEnum::Account, "Account"},
    {TViewEnum::CaseData, "CaseData"},
    {TViewEnum::ClientInfo, "ClientInfo"},
    {TViewEnum::MeasuresAndNotes, "MeasuresAndNotes"},
    {TViewEnum::NotePhoto, "NotePhoto"},
    {TViewEnum::CaseComplete, "CaseComplete"},
    {TViewEnum::Synchronize, "Synchronize"},
    {TViewEnum::OperatingSchedules, "OperatingSchedules"},
    {TViewEnum::NewOperatingSchedule, "NewOperatingSchedule"},
    {TViewEnum::ViewEditOperatingSchedule, "ViewEditOperatingSchedule"},
    {TViewEnum::PhotoDevice, "PhotoDevice"},
    {TViewEnum::NewFileWithProgram, "NewFileWithProgram"},
    {TViewEnum::NewTieredCost, "NewTieredCost"},
    {TViewEnum::ViewEditTieredCost, "ViewEditTieredCost"},
    {TViewEnum::BuildingInfo, "BuildingInfo"},
    {TViewEnum::Attachments, "Attachments"},
    {TViewEnum::PopOverrideControlEnergyReduction, "PopOverrideControlEnergyReduction"},
    {TViewEnum::PopMeasureInfo, "PopMeasureInfo"},
    {TViewEnum::ListViewDisplay, "ListViewDisplay"},
    {TViewEnum::EditProposalNew, "EditProposalNew"},
    {TViewEnum::Drawings, "Drawings"},
};

}  // namespace

QString ViewName(TViewEnum view) {
    // Answered apart, since the table has no row for None and the fallback would give "View 0".
    if (view == TViewEnum::None) return QStringLiteral("None");
    for (const ViewNameEntry& entry : kViews)
        if (entry.view == view) return QLatin1String(entry.name);
    return QStringLiteral("View %1").arg(int(view));
}

const std::vector<TViewEnum>& AllViews() {
    // Built once on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<TViewEnum> views = [] {
        std::vector<TViewEnum> list;
        for (const ViewNameEntry& entry : kViews) list.push_back(entry.view);
        return list;
    }();
    return views;
}
