#pragma once
// Counters of the case overview: a file's notes, its guided-audit steps and its
// signable documents. The file's JSON columns are only read. A column that is not
// a document of its kind raises the JSON layer's error; no file counts 0.
//
// The total of the notes, which adds the notes of the file's recommendations, is
// counted by the measures engine (engine/proposal/NoteCounts.h).

#include <cstdint>

class TIBF_File;

// Photo and text notes of the file's FileNotes.
int32_t GetFilePhotoNoteCount(const TIBF_File* file);
int32_t GetFileTextNoteCount(const TIBF_File* file);
// Photo and text notes of the file's AreaItemNotes.
int32_t GetAreaItemPhotoNoteCount(const TIBF_File* file);
int32_t GetAreaItemTextNoteCount(const TIBF_File* file);
// Photo and text notes of the file's AreaNotes.
int32_t GetAreaPhotoNoteCount(const TIBF_File* file);
int32_t GetAreaTextNoteCount(const TIBF_File* file);

// Steps of the file's audit script data whose state is visible, or completed; a step
// without state counts in neither.
int32_t GetVisibleAuditStepCount(const TIBF_File* file);
int32_t GetCompletedAuditStepCount(const TIBF_File* file);

// Entries of the file's signable documents (0 for an empty column); the two are the same.
int32_t GetFileSignableDocumentCount(const TIBF_File* file);
int32_t GetSignableDocumentCount(const TIBF_File* file);
