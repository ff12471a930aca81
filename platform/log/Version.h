#pragma once
// The version texts of the running application.

#include <QString>

// The application's version text, "???" when no application object exists.
QString GetAppVersion();
// "Build: " and the last dot-separated part of the version; "Build: Undetermined" for an empty version.
QString GetBuildText();

