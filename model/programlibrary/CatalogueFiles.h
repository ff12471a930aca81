#pragma once
// Reading the catalogue folder's CSV files (a class's catalogue items, a value
// list's entries): text from outside, unpacked from the server's catalogue archive.
// Each kind has a size cap, and bytes that are not UTF-8 are logged once per file.

#include <QString>
#include <QtGlobal>

// The largest file read: a class's catalogue, and a value list.
constexpr qint64 kCatalogueFileSizeLimit = 64 * 1024 * 1024;
constexpr qint64 kValueListFileSizeLimit = 4 * 1024 * 1024;

// The file's text (UTF-8, or what a byte-order mark names). A file with bytes that
// are not valid in its encoding logs "Catalogue file %s holds bytes that are not
// valid UTF-8; they read as U+FFFD" once per file (per path, size and modification
// time) and is read all the same. Raises rtl::EInOutError when the file cannot be
// read or is larger than `maxSize`; the caller logs it.
QString ReadCatalogueFile(const QString& path, qint64 maxSize);
