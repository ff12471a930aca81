#pragma once
// Paths and files: the documents folder and safe file names.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace rtl {

// The documents folder: set by SetDocumentsPath (the --documents option), else the
// KELVANE_DOCUMENTS environment variable, else $XDG_DATA_HOME/KelvaneOne (default
// ~/.local/share/KelvaneOne). The folder is not created here.
QString DocumentsPath();
void SetDocumentsPath(const QString& path);

// The longest file name the file system takes, in bytes of its encoded form.
constexpr qsizetype kMaxFileNameBytes = 255;

// A name from outside is a plain base name: not empty, no "/" or "\", not "." or
// "..", no NUL, and no longer than kMaxFileNameBytes once encoded (UTF-8).
bool IsSafeFileName(const QString& name);
// The name's encoded form (UTF-8) is within kMaxFileNameBytes.
bool FileNameFits(const QString& name);
// Joins folder and name after checking the name; raises EArgumentException
// ("Unsafe file name: <name>") when it is not a plain base name.
QString SafeJoin(const QString& folder, const QString& name);
// Joins path parts with "/" (no checks; for names of our own).
QString PathCombine(const QString& a, const QString& b);
// Creates the folder with missing parents; raises EInOutError when it cannot.
void ForceDirectories(const QString& path);

// Text files come from outside (catalogue and value-list files, config.xml): none
// larger than this is read.
constexpr qint64 kTextFileSizeLimit = 64 * 1024 * 1024;

// A text file as read.
struct TTextFileContent {
    QString Text;
    // Bytes that are not valid in the file's encoding were met; each such sequence
    // was read as U+FFFD. Readers of files from outside log it with the file's name.
    bool InvalidEncoding = false;
};

// Reads a text file: UTF-8, or the encoding a byte-order mark names (the mark is
// dropped). Raises EInOutError when the file cannot be opened or read, and when it
// holds more than `maxSize` bytes ("File \"<path>\" is larger than <maxSize> bytes and
// is not read"), without reading it whole.
TTextFileContent ReadTextFileContent(const QString& path, qint64 maxSize = kTextFileSizeLimit);
// The text of ReadTextFileContent.
QString ReadTextFile(const QString& path, qint64 maxSize = kTextFileSizeLimit);
void WriteTextFile(const QString& path, const QString& text);  // UTF-8 without BOM, atomically replaced

}  // namespace rtl
