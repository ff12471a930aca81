#pragma once
// Note counts of a project file that need the measures engine: the notes of its
// recommendations, and the total of the case overview.

#include <cstdint>

class TIBF_File;

// Notes of the file's collector "add" and "exchange" recommendations whose first
// target is not deleted and whose note has at least 16 characters, read by a
// measures engine bound to the file for the call. 0 without file.
int32_t GetRecommendedNoteCount(TIBF_File* file);
// Photo and text notes of the file's AreaItemNotes, FileNotes and AreaNotes, plus
// GetRecommendedNoteCount. A notes column that is no notes document raises the JSON
// layer's error. 0 without file.
int32_t GetTotalNoteCount(TIBF_File* file);
