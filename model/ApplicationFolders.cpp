// Application folders and photo addresses.

#include "model/ApplicationFolders.h"

#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/StrUtils.h"

namespace {

// Creates the folder on every request, so one deleted while the program runs is back before its
// path is handed out; a failed creation raises and no path is returned.
QString ForcedFolder(const QString& path) {
    rtl::ForceDirectories(path);
    return path;
}

// Logs and raises for a name from outside that is no plain base name; checked
// before any folder is created.
void RequireSafeFileName(const QString& name) {
    if (rtl::IsSafeFileName(name)) return;
    // Logged first because the throw leaves the routine, so the refusal stays on record even when
    // a caller swallows the exception.
    LogFormat(ltExcept, QStringLiteral("Unsafe file name refused: %s"), {name});
    throw rtl::EArgumentException(QStringLiteral("Unsafe file name: %1").arg(name));
}

}  // namespace

QString GetAppDataFolder() { return ForcedFolder(rtl::PathCombine(rtl::DocumentsPath(), QStringLiteral("TAVO"))); }

QString GetCSVFolder() { return ForcedFolder(rtl::PathCombine(GetAppDataFolder(), QStringLiteral("CSV"))); }

QString GetLogosFolder() { return ForcedFolder(rtl::PathCombine(GetAppDataFolder(), QStringLiteral("LOGOS"))); }

QString GetHTMLTempFolder() { return ForcedFolder(rtl::PathCombine(GetAppDataFolder(), QStringLiteral("HTMLTemp"))); }

QString GetPhotoFolder() { return ForcedFolder(rtl::PathCombine(GetAppDataFolder(), QStringLiteral("Photos"))); }

QString GetCSVFilePath(const QString& name) {
    // Checked before the extension is added, so "..", "." and "" never pass as ".csv" names.
    RequireSafeFileName(name);
    return rtl::PathCombine(GetCSVFolder(), name + QStringLiteral(".csv"));
}

QString TPhotosEncodeDecode::PhotoFileName(const QString& uri) {
    QString name = uri;
    name.remove(QStringLiteral("mobile://"), Qt::CaseSensitive);
    name.remove(QStringLiteral("portal://"), Qt::CaseSensitive);
    return rtl::Trim(name);
}

bool TPhotosEncodeDecode::IsMobile(const QString& uri) {
    // Only the first six characters count, not the "://"; a shorter address is compared whole and
    // gives false.
    return rtl::SameText(uri.left(6), QStringLiteral("mobile"));
}

QString TPhotosEncodeDecode::SetToPortalURI(const QString& uri) { return QStringLiteral("portal://") + PhotoFileName(uri); }

QString TPhotosEncodeDecode::PhotoFilePath(const QString& uri) {
    // Checked after trimming, so the text tested is the text used: " .. " becomes ".." and is
    // refused.
    const QString name = PhotoFileName(uri);
    RequireSafeFileName(name);
    return rtl::PathCombine(GetPhotoFolder(), name);
}

QString TPhotosEncodeDecode::NewPhotoFileName(const QString& extension) {
    QString hex = rtl::TGUID::NewGuid().ToString();
    // Braces and hyphens take 6 of the 38 characters, leaving 32.
    hex.remove(QLatin1Char('{')).remove(QLatin1Char('-')).remove(QLatin1Char('}'));
    return hex + extension;
}
