#pragma once
// Reads every object of the store that the application object hands out, as the
// screens read them: one line per object held. A stale pointer read here is a use
// after free, which AddressSanitizer reports.

#include "app/ApplicationObject.h"
#include "app/StartupObject.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"

#include <QStringList>

namespace testsupport {

inline QStringList ReadHandedOutObjects(const TKOApplication& app) {
    QStringList seen;
    if (const TIBF_File* file = app.CurrentFile()) seen << QStringLiteral("file ") + file->ID.ToString();
    if (const TIBF_Program* program = app.CurrentProgram()) seen << QStringLiteral("program ") + program->Title();
    if (const TKOSettings* settings = app.SettingsObject())
        seen << QStringLiteral("user ") + settings->FullName().ValueOrDefault();
    if (const TIBF_UserExtension* anchor = app.StartupObject().AnchorObject())
        seen << QStringLiteral("anchor ") + anchor->ID.ToString();
    if (const TIBF_Area* area = app.currentArea) seen << QStringLiteral("area ") + area->Name();
    if (const TIBF_AreaItem* item = app.currentAreaItem) seen << QStringLiteral("item ") + item->Name();
    if (const TIBF_Utility* utility = app.currentUtility) seen << QStringLiteral("utility ") + utility->ID.ToString();
    if (const TIBF_TieredCost* cost = app.currentTieredCost) seen << QStringLiteral("tiered cost ") + cost->ID.ToString();
    if (const TIBF_OperatingSchedule* schedule = app.currentOperatingSchedule)
        seen << QStringLiteral("schedule ") + schedule->ID.ToString();
    if (const TIBF_ControlAreaItem* control = app.currentControlAreaItem)
        seen << QStringLiteral("control ") + control->ID.ToString();
    return seen;
}

}  // namespace testsupport
