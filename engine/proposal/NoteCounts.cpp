// Note counts of a project file that need the measures engine.

#include "engine/proposal/NoteCounts.h"

#include "engine/proposal/MeasuresEngine.h"
#include "casefile/CaseCounters.h"

// Adds the notes counted straight from the file's stored documents to those that only a measures
// engine can find; both functions return 0 before touching anything when the file is null.
int32_t GetRecommendedNoteCount(TIBF_File* file) {
    if (!file) return 0;
    TMeasuresEngine engine;
    engine.SetFile(file);
    return engine.GetRecommendedNoteCount();
}

int32_t GetTotalNoteCount(TIBF_File* file) {
    if (!file) return 0;
    return GetAreaItemPhotoNoteCount(file) + GetAreaItemTextNoteCount(file) + GetFilePhotoNoteCount(file) +
           GetFileTextNoteCount(file) + GetAreaPhotoNoteCount(file) + GetAreaTextNoteCount(file) +
           GetRecommendedNoteCount(file);
}
