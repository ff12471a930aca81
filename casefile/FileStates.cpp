// Per-file local state in the settings row's file states.

#include "casefile/FileStates.h"

#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/meta/ChangeReport.h"
#include "platform/orm/ObjectManager.h"

namespace {

TKOSettings* Settings() {
    const IApplicationServices* app = Application();
    return app ? app->SettingsObject() : nullptr;
}

// The first row of the identifier and its index (-1 for none); a row without FileOid
// compares as the all-zero GUID. The list is read inside a read of the settings object:
// the synchronisation adds rows on its thread while the screens look them up.
TKOFileState* FindFileState(const TKOSettings* settings, const rtl::TGUID& fileID, int& index) {
    const meta::TChangeRead reading(settings);
    const meta::TList<TKOFileState*>& states = *settings->FileStates();
    for (index = 0; index < states.Count(); ++index) {
        TKOFileState* state = states[index];
        if (state && state->FileOid().ValueOrDefault(rtl::TGUID::Empty()) == fileID) return state;
    }
    index = -1;
    return nullptr;
}

void SaveSettings(TKOSettings* settings) {
    const IApplicationServices* app = Application();
    orm::TObjectManager* manager = app ? app->ObjectManager() : nullptr;
    if (!manager) {
        LogMessage(ltInfo, QStringLiteral("File state not saved: no local database is open"));
        return;
    }
    manager->SaveOrUpdate(settings);
    manager->Flush();
}

void SetMarkedAsDone(const TIBF_File* file, bool done) {
    TKOSettings* settings = Settings();
    if (!settings || !file) return;
    TKOFileState* state = AddFileState(file);
    state->SetMarkedAsDone(done);
    SaveSettings(settings);
}

}  // namespace

TKOFileState* GetFileState(const TIBF_File* file) {
    const TKOSettings* settings = Settings();
    if (!settings || !file) return nullptr;
    int index = -1;
    return FindFileState(settings, file->ID, index);
}

TKOFileState* AddFileState(const TIBF_File* file) {
    TKOSettings* settings = Settings();
    if (!settings || !file) return nullptr;
    if (TKOFileState* found = GetFileState(file)) return found;
    auto* state = new TKOFileState();
    state->SetFileOid(file->ID);
    state->SetMarkedAsDone(false);
    state->SetIsNewAndLocal(false);
    settings->FileStates()->Add(state);
    SaveSettings(settings);
    return state;
}

void MarkFileAsDone(const TIBF_File* file) { SetMarkedAsDone(file, true); }

void UnmarkFileAsDone(const TIBF_File* file) { SetMarkedAsDone(file, false); }

// The file and its state are read as the settings' list is: the synchronisation asks
// on its thread while the screens change them.
bool IsFileMarkedAsDone(const TIBF_File* file) {
    if (!file) return false;
    {
        const meta::TChangeRead reading(file);
        if (file->FileState() == TEnumFileState::Done) return true;
    }
    const TKOFileState* state = GetFileState(file);
    const meta::TChangeRead reading(state);
    return state && state->MarkedAsDone();
}

bool IsFileModified(const TIBF_File* file) {
    const TKOFileState* state = GetFileState(file);
    const meta::TChangeRead reading(state);
    return state && state->IsModified().ValueOrDefault(false);
}

void SetFileModified(const TIBF_File* file) {
    if (TKOFileState* state = GetFileState(file)) state->SetIsModified(true);
}

TKOFileState* RemoveFileState(const rtl::TGUID& fileID) {
    TKOSettings* settings = Settings();
    if (!settings) return nullptr;
    int index = -1;
    TKOFileState* state = FindFileState(settings, fileID, index);
    if (index < 0) return nullptr;
    settings->FileStates()->Delete(index);
    return state;
}

TKOFileState* RemoveFileStateOfFile(const TIBF_File* file) {
    return file ? RemoveFileState(file->ID) : nullptr;
}

void ClearFileStates() {
    TKOSettings* settings = Settings();
    if (!settings) return;
    settings->FileStates()->Clear();
    SaveSettings(settings);
}

void SaveSettingsRow() {
    if (TKOSettings* settings = Settings()) SaveSettings(settings);
}
