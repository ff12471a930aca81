#pragma once
// The application's folders under the documents folder, and photo
// addresses. Photos are referred to as "mobile://<file name>" (taken or drawn on
// this device) or "portal://<file name>" (held by the server); either way the
// image is present on the device when the photo folder holds a file of that name.
//
// Names from outside (photo addresses, class identifiers, value-list names) only
// become paths through a helper that accepts a plain base name: no "/" or "\",
// not "." or "..", no NUL.

#include <QString>

// Each routine creates its folder (with missing parents) and returns its full path;
// raises rtl::EInOutError when the folder cannot be created.
QString GetAppDataFolder();   // <documents>/TAVO
QString GetCSVFolder();       // <documents>/TAVO/CSV: catalogue and value-list files
QString GetLogosFolder();     // <documents>/TAVO/LOGOS
QString GetHTMLTempFolder();  // <documents>/TAVO/HTMLTemp
QString GetPhotoFolder();     // <documents>/TAVO/Photos

// The path of the file `name` + ".csv" in the catalogue folder (created when
// missing). A name that is not a plain base name is logged ("Unsafe file name
// refused: <name>") and raises rtl::EArgumentException.
QString GetCSVFilePath(const QString& name);

class TPhotosEncodeDecode {
public:
    // The file name of an address: every "mobile://", then every "portal://" taken
    // out (exact, case-sensitive), blanks and control characters trimmed.
    static QString PhotoFileName(const QString& uri);
    // The address begins with "mobile" in any case.
    static bool IsMobile(const QString& uri);
    // "portal://" and the address's file name.
    static QString SetToPortalURI(const QString& uri);
    // The path of the address's file in the photo folder (created when missing). A
    // file name that is not a plain base name is logged ("Unsafe file name refused:
    // <name>") and raises rtl::EArgumentException.
    static QString PhotoFilePath(const QString& uri);
    // A fresh photo-folder file name: the 32 upper-case hexadecimal digits of a new
    // GUID and the extension (".jpg" for photos, ".pdf" for documents of the report
    // page).
    static QString NewPhotoFileName(const QString& extension);
};
