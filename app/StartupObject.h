#pragma once
// The start-up object: holds the settings row and the anchor row of the local
// database for the whole run and decides which screen comes first. On the first start
// (no settings row) it creates the row, fills it from config.xml in the documents
// folder when there is one and presents the welcome screen; on later starts it gives
// the installation an application id when it has none, moves a password still kept in
// an old row into the secure store, and presents the home screen when the account is
// set up and the first synchronisation is done, else the welcome screen. When the
// secure store kept no password from the last start (a desktop without a keyring, or
// with one whose login collection is missing or locked), the account screen comes
// first to ask for it, with the home screen behind it.
//
// config.xml is an INI file (section and key names ignore case, a value runs to the
// end of its line) read on the first start only:
//   [user]    url, name, pwd, company, tavodir, windowsvkmode (integer, 0 = false)
//   [options] isMultiInspectorMode, isMultiInstallerMode, downloadPhotos, downloadLogos
// The password goes to the secure store, never to the database or the log.
//
// The settings and anchor rows belong to the object manager. The synchronisation
// job calls ReloadSettings and CheckAnchorObject on its worker thread; the rows are
// published atomically.

#include "model/BusinessObject.h"

#include <QString>
#include <atomic>

class TKOApplication;
class TKOSettings;
class TIBF_UserExtension;
class TWorkerThread;

// What ReadStartupConfig found: one text per key, after the defaults and the
// empty-value rules.
struct TStartupConfig {
    QString url;
    QString name;
    QString pwd;
    QString company;
    QString tavodir;
    bool windowsvkmode = false;
    QString isMultiInspectorMode;
    QString isMultiInstallerMode;
    QString downloadPhotos;
    QString downloadLogos;
};

class TStartupObject : public TBOBaseObject {
public:
    // The stored TAVOVersion of settings made on this device.
    static constexpr int kTAVOVersion = 1550;

    explicit TStartupObject(TKOApplication& application);

    TKOSettings* Settings() const { return settingsObject.load(); }
    TIBF_UserExtension* AnchorObject() const { return anchorObject.load(); }

    // Loads the first settings row when none is held and completes it with a sync
    // state and user data (not saved); true when a row is held.
    bool EnsureSettingsLoaded();
    // The start decision; presents the first screen.
    void StartWorkingAction();
    // Finds the anchor row (creating and saving an empty one when there is none),
    // loads its whole object graph and holds it; true.
    bool CheckAnchorObject();
    // Holds the first settings row freshly read (null when none); nothing completed.
    void ReloadSettings();
    // Forgets both rows (the object manager keeps them).
    void ClearForAccountChange();
    // Reads config.xml of the documents folder; false (and empty texts) when there is
    // none. Raises what reading an existing file raises.
    bool ReadStartupConfig(TStartupConfig& config) const;
    // The first start: a new settings row from config.xml or the defaults, saved, and
    // the welcome screen; nothing when a row is held. True.
    bool CreateInitialSettings();

    // The TAVOPlatform text of this platform.
    static QString PlatformName();

    QString errorString;
    TWorkerThread* threadReference = nullptr;

private:
    // Moves passwords still kept in the row's columns into the secure store and saves
    // the emptied columns.
    void MoveStoredSecrets(TKOSettings* settings);

    TKOApplication& application;
    std::atomic<TKOSettings*> settingsObject{nullptr};
    std::atomic<TIBF_UserExtension*> anchorObject{nullptr};
};
