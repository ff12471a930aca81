#pragma once
// The photo and page image files a project file refers to, as the photo stages of
// the synchronisation send and fetch them.

#include <QStringList>

class TIBF_File;

// Appends to `names` (each name once, in the order first met) the file names of the
// file's photos: the photo notes of its item, file and area notes, then the pages
// of its signable documents stored as photos or PDF. A name that is not a plain file
// name is refused with a log line. When a document of the file cannot be read, none
// of the file's names is added and one line is logged. Call under the store's lock.
void AddPhotoNamesOf(TIBF_File* file, QStringList& names);
