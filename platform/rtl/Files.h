#pragma once
// Paths and files: the documents folder and safe file names.

#include <QString>
#include <QStringList>

namespace rtl {

// The documents folder: set by SetDocumentsPath (the --documents option), else the
// KELVANE_DOCUMENTS environment variable, else $XDG_DATA_HOME/KelvaneOne (default
// ~/.local/share/KelvaneOne). The folder is not created here.
QString DocumentsPath();
void SetDocumentsPath(const QString& path);

// A name from outside is a plain base name: not empty, no "/" or "\", not "." or
// "..", no NUL.
bool IsSafeFileName(const QString& name);
// Joins folder and name after checking the name; raises EArgumentException
// ("Unsafe file name: <name>") when it is not a plain base name.
QString SafeJoin(const QString& folder, const QString& name);
// Joins path parts with "/" (no checks; for names of our own).
QString PathCombine(const QString& a, const QString& b);
// Creates the folder with missing parents; raises EInOutError when it cannot.
void ForceDirectories(const QString& path);

QString ReadTextFile(const QString& path);                   // UTF-8 or as a BOM names; BOM skipped; EInOutError when unreadable
void WriteTextFile(const QString& path, const QString& text);  // UTF-8 without BOM, atomically replaced

}  // namespace rtl
