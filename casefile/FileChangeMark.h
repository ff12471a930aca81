#pragma once
// How a project file stands at one moment, so that a screen can tell on leaving
// whether the user changed the file meanwhile, also when a pop-up saved the change
// itself (the store then shows nothing unsaved): the changes the file's objects'
// setters reported while it was the application's current file, and the texts of the
// file's columns that pop-ups write without such a report (the configuration, the
// history with the lost materials, the signable documents).

#include <QString>
#include <cstdint>

class TIBF_File;

class TFileChangeMark {
public:
    // Remembers how the file stands now (nothing for null).
    void Take(const TIBF_File* file);
    // The file was changed since Take: false for another file and without a mark.
    bool ChangedSince(const TIBF_File* file) const;
    void Clear() { *this = TFileChangeMark(); }
    bool IsTaken() const { return markedFile != nullptr; }

private:
    const TIBF_File* markedFile = nullptr;
    uint64_t reportedChanges = 0;
    QString configuration;
    QString history;
    QString signableDocuments;
};
