#pragma once
// The facts about a project file that belong to this device only (marked done,
// changed since the last upload, created here, the installation check list and the
// dynamic UI configuration), kept in the TKOFileState rows of the settings row's
// FileStates. These routines are the only way the rest of the system finds, creates,
// changes and removes such rows. The settings row is the application's
// (SettingsObject()); rows found or created stay owned by it and the object manager.
//
// Saving the settings means SaveOrUpdate of the settings row and a Flush of the
// local database's object manager; what the store raises passes to the caller. The
// list may hold two rows of a file (from older data): the first in list order is the
// file's row.

#include "platform/rtl/Guid.h"

class TIBF_File;
class TKOFileState;

// The file's row; null without one or without a loaded settings row.
TKOFileState* GetFileState(const TIBF_File* file);
// The file's row, created (not done, not new and local, modified unset), appended
// and saved when missing; null without a loaded settings row.
TKOFileState* AddFileState(const TIBF_File* file);
// The row (created when missing) marked done or not done; the settings are saved
// even when the value did not change. Nothing without a loaded settings row.
void MarkFileAsDone(const TIBF_File* file);
void UnmarkFileAsDone(const TIBF_File* file);
// True when the file's own FileState is Done, whatever the row says; else the row's
// MarkedAsDone (false without a row).
bool IsFileMarkedAsDone(const TIBF_File* file);
// The row's IsModified (null reads false); false without a row.
bool IsFileModified(const TIBF_File* file);
// Sets the row's IsModified in memory (the next save of the settings stores it);
// nothing without a row.
void SetFileModified(const TIBF_File* file);
// Takes the first row of the file identifier out of the list and returns it, neither
// saved nor freed: the caller decides. Null without settings row or match.
TKOFileState* RemoveFileState(const rtl::TGUID& fileID);
TKOFileState* RemoveFileStateOfFile(const TIBF_File* file);
// Empties the list and saves the settings; nothing without a loaded settings row.
void ClearFileStates();
// Saves the settings (after a caller changed a row it got here); nothing without a
// loaded settings row.
void SaveSettingsRow();
