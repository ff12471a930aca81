#pragma once
// The photo and page image files a project file refers to, as the photo stages of
// the synchronisation send and fetch them.

#include <QStringList>

class TIBF_File;

// Appends to `names` (each name once, in the order first met) the file names of the
// file's photos: the photo notes of its item, file and area notes, then the pages
// of its signable documents stored as photos or PDF. A name that is not a plain file
// name is refused with a log line. A document of the file that cannot be read adds
// none of its names and the others are still read: the result says, per such
// document, which one and why ("the area notes cannot be read: <error>"), and each
// is logged; empty when every name was read. Call under the store's lock.
// `pages`, when given, also gets the names of document pages among them.
QStringList AddPhotoNamesOf(TIBF_File* file, QStringList& names, QStringList* pages = nullptr);
