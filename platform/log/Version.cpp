/*
 * Takes the version from the Qt application object and derives the build label from it.
 */
#include "platform/log/Version.h"

#include <QCoreApplication>

QString GetAppVersion() {
    if (!QCoreApplication::instance()) return QStringLiteral("???");
    return QCoreApplication::applicationVersion();
}

QString GetBuildText() {
    const QString version = GetAppVersion();
    if (version.isEmpty()) return QStringLiteral("Build: Undetermined");
    return QStringLiteral("Build: ") + version.section(QLatin1Char('.'), -1);
}
