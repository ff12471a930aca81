/*
 * Take copies a file's reported-change count and three column texts; ChangedSince reads them
 * afresh and reports a change when one or more differ.
 */
#include "casefile/FileChangeMark.h"

#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"

void TFileChangeMark::Take(const TIBF_File* file) {
    Clear();
    if (!file) return;
    markedFile = file;
    reportedChanges = ReportedChangeCount(file);
    configuration = file->Configuration().ValueOrDefault(QString());
    history = file->History().ValueOrDefault(QString());
    signableDocuments = file->SignableDocuments().ValueOrDefault(QString());
}

bool TFileChangeMark::ChangedSince(const TIBF_File* file) const {
    // The marked pointer is only compared, never dereferenced. Without a mark it is null and
    // matches no file.
    if (!file || file != markedFile) return false;
    return ReportedChangeCount(file) != reportedChanges || file->Configuration().ValueOrDefault(QString()) != configuration ||
           file->History().ValueOrDefault(QString()) != history ||
           file->SignableDocuments().ValueOrDefault(QString()) != signableDocuments;
}
