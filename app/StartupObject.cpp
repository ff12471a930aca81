/*
 * Brings the program from its stored settings to its first screen. StartWorkingAction asks
 * EnsureSettingsLoaded for the settings row; with one, it chooses between the home, account and
 * welcome screens, and without one, CreateInitialSettings builds the row from the configuration
 * file or from defaults and opens the welcome screen. The settings and the anchor found on the way
 * are kept in settingsObject and anchorObject, which the other methods read, replace or reset.
 * CheckAnchorObject has to succeed before the home or account screen is shown.
 */
#include "app/StartupObject.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ObjectLoader.h"
#include "model/ProgramLibrary.h"
#include "model/ReflectionHelpers.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kUser = QStringLiteral("user");
const QString kOptions = QStringLiteral("options");

// The key's text: `missing` when the key is absent, `empty` when it is there without a value.
QString ReadOption(const rtl::TMemIniFile& ini, const QString& key, const QString& missing, const QString& empty) {
    // An absent key and a key without a value are told apart: with missing "False" and empty
    // "True", a file without downloadPhotos gives "False" and a bare "downloadPhotos=" gives
    // "True".
    if (!ini.ValueExists(kOptions, key)) return missing;
    const QString value = ini.ReadString(kOptions, key);
    return value.isEmpty() ? empty : value;
}

}  // namespace

TStartupObject::TStartupObject(TKOApplication& application) : application(application) {}

// The name is fixed when the program is built, not asked of the running system.
QString TStartupObject::PlatformName() {
#if defined(Q_OS_IOS)
    return QStringLiteral("Apple IOS");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Mac OSX");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_ANDROID)
    return QStringLiteral("Android");
#else
    return QStringLiteral("TOSVersion.unknown platform");
#endif
}

// True means that the settings are held and have both a sync state and user data. False means that
// there is no object manager or no settings row, and StartWorkingAction then takes the start as a
// first one.
bool TStartupObject::EnsureSettingsLoaded() {
    TKOSettings* settings = settingsObject.load();
    if (!settings) {
        orm::TObjectManager* manager = application.ObjectManager();
        if (!manager) return false;
        const std::vector<rtl::TObject*> rows = manager->CreateCriteria<TKOSettings>().Take(1).ListObjects();
        settings = rows.empty() ? nullptr : static_cast<TKOSettings*>(rows.front());
        if (!settings) return false;
        // Done before the pointer is stored, so whoever reads settingsObject finds the settings
        // with their secrets already moved.
        MoveStoredSecrets(settings);
        settingsObject.store(settings);
    }
    // Runs for settings already held as well as for those just read, because ReloadSettings stores
    // a row without filling these two in.
    if (!settings->SyncState()) settings->SetSyncState(new TKOSyncState());
    if (!settings->UserData()) settings->SetUserData(new TKOUserData());
    return true;
}

void TStartupObject::MoveStoredSecrets(TKOSettings* settings) {
    orm::TObjectManager* manager = application.ObjectManager();
    settings->MoveSecretsToSecureStore();
    TKOUserData* userData = settings->UserData();
    // User data can still be null here, since EnsureSettingsLoaded adds a missing one only after
    // this method returns.
    if (userData) userData->MoveSecretsToSecureStore();
    // HasChanges is asked only about objects whose state the manager has recorded. When neither
    // object differs from its recorded state, nothing is logged or written.
    const bool settingsChanged = manager->HasRecordedState(settings) && manager->HasChanges(settings);
    const bool userDataChanged = userData && manager->HasRecordedState(userData) && manager->HasChanges(userData);
    if (!settingsChanged && !userDataChanged) return;
    // The emptied password columns are written at once: no row keeps a secret.
    LogMessage(ltInfo, QStringLiteral("Passwords of the settings moved to the secure store"));
    manager->Flush();
}

void TStartupObject::StartWorkingAction() {
    // The cast is not checked at run time, so the application's object manager has to be a
    // TKelvaneObjectManager.
    TKelvaneObjectManager* manager = static_cast<TKelvaneObjectManager*>(application.ObjectManager());
    if (EnsureSettingsLoaded()) {
        TKOSettings* settings = Settings();
        // The identifier is made once, when the settings have none, and flushed at once so that
        // the next start finds the same one.
        if (!settings->AppID().HasValue()) {
            settings->SetAppID(rtl::TGUID::NewGuid().ToString());
            manager->SaveOrUpdate(settings);
            manager->Flush();
        }
        const TKOSyncState* syncState = settings->SyncState();
        // Three things are needed to skip the welcome screen: accepted credentials, a sync state
        // and a completed first synchronisation.
        const bool signedIn = settings->IsUserAndPasswordCorrect() && syncState && syncState->IsFirstSyncDone();
        if (signedIn) application.ReportProgress(QStringLiteral("Loading the project files"));
        // The order of the test matters: CheckAnchorObject creates a missing anchor and loads its
        // lists, which must not happen for a user who is not signed in.
        if (signedIn && CheckAnchorObject()) {
            ValueListClassMappings().Initialize(*manager);
            AreaItemClassMappings().Initialize(*manager);
            application.RehashFiles();
            TPresentationController& screens = application.PresentationController();
            // Without a registered account screen there is nowhere to ask for the password, so the
            // project list opens even though the password is empty.
            if (settings->Password().isEmpty() && screens.IsRegistered(TViewEnum::Account)) {
                // The password was not kept from the last start (no keyring on this
                // desktop, or one that could not take it): it is asked for on the
                // account screen before anything talks to the server; going back
                // leads to the project list.
                LogMessage(ltInfo, QStringLiteral("No password kept on this device: the account screen asks for it"));
                screens.PresentViewWithInsert(TViewEnum::Account, TViewEnum::Home);
            } else {
                screens.PresentView(TViewEnum::Home);
            }
        } else {
            // Reached when the user is not signed in or when no anchor could be provided.
            application.PresentationController().PresentView(TViewEnum::Welcome);
        }
        return;
    }
    CreateInitialSettings();
}

bool TStartupObject::CheckAnchorObject() {
    orm::TObjectManager* manager = application.ObjectManager();
    if (!manager) return false;
    // Held until the method returns, so that finding, creating and loading the anchor form one
    // step for other users of the connection. The mutex is recursive, so code called from here can
    // lock it again on the same thread.
    std::unique_lock<std::recursive_mutex> lock(manager->Connection().Mutex());
    TIBF_UserExtension* anchor = nullptr;
    if (const meta::ClassInfo* anchorClass = FindAnchorEntityClass()) {
        const std::vector<rtl::TObject*> rows = manager->CreateCriteria(anchorClass).Take(1).ListObjects();
        // A row of another type casts to null and is treated like a missing anchor, as is the case
        // where no anchor class is found.
        if (!rows.empty()) anchor = dynamic_cast<TIBF_UserExtension*>(rows.front());
    }
    if (!anchor) {
        anchor = new TIBF_UserExtension();
        manager->Save(anchor);
        manager->Flush();
    }
    {
        // The anchor's lists are read a table at a time rather than one query per owner.
        orm::TGraphLoadScope graph(*manager);
        TObjectLoader loader(anchor);
        graph.Close();
    }
    // Stored last, so a reader of anchorObject does not meet an anchor whose lists are still being
    // loaded.
    anchorObject.store(anchor);
    return true;
}

// Points settingsObject at the row now in the store. It becomes null without a manager or a row,
// and the next EnsureSettingsLoaded then queries again.
void TStartupObject::ReloadSettings() {
    orm::TObjectManager* manager = application.ObjectManager();
    if (!manager) {
        settingsObject.store(nullptr);
        return;
    }
    std::unique_lock<std::recursive_mutex> lock(manager->Connection().Mutex());
    const std::vector<rtl::TObject*> rows = manager->CreateCriteria<TKOSettings>().Take(1).ListObjects();
    settingsObject.store(rows.empty() ? nullptr : static_cast<TKOSettings*>(rows.front()));
}

// Only the pointers are dropped; no object is deleted and no row is removed. The next
// EnsureSettingsLoaded reads the store afresh, and CreateInitialSettings no longer returns early.
void TStartupObject::ClearForAccountChange() {
    settingsObject.store(nullptr);
    anchorObject.store(nullptr);
}

bool TStartupObject::ReadStartupConfig(TStartupConfig& config) const {
    // Resetting first means that a false result leaves the caller with a default configuration and
    // not with values from an earlier read.
    config = TStartupConfig();
    if (QCoreApplication::instance())
        LogMessage(ltInfo, QStringLiteral("Appname: ") + QCoreApplication::applicationName());
    const QString documents = rtl::DocumentsPath();
    // Despite its extension the file is read as INI text, with the sections "user" and "options".
    const QString path = rtl::PathCombine(documents, QStringLiteral("config.xml"));
    LogMessage(ltInfo, QStringLiteral("Config file: ") + path);
    if (!QFileInfo(path).isFile()) {
        LogMessage(ltInfo, QStringLiteral("Config file does not exist!"));
        return false;
    }
    const rtl::TMemIniFile ini = rtl::TMemIniFile::FromFile(path);
    // Invalid bytes are only reported; reading goes on with what the parser made of them.
    if (ini.HasInvalidEncoding())
        LogMessage(ltInfo, QStringLiteral("Config file holds bytes that are not valid UTF-8: ") + path);
    config.url = ini.ReadString(kUser, QStringLiteral("url"));
    config.name = ini.ReadString(kUser, QStringLiteral("name"));
    config.pwd = ini.ReadString(kUser, QStringLiteral("pwd"));
    config.company = ini.ReadString(kUser, QStringLiteral("company"));
    config.tavodir = ini.ReadString(kUser, QStringLiteral("tavodir"));
    if (config.tavodir.isEmpty()) config.tavodir = documents;
    // An absent key reads as 0 and gives false; any other number, such as 1 or 2, gives true.
    config.windowsvkmode = ini.ReadInteger(kUser, QStringLiteral("windowsvkmode"), 0) != 0;
    const QString no = QStringLiteral("False"), yes = QStringLiteral("True");
    // The two modes are "False" both when absent and when empty, while the two download options
    // below turn to "True" when the key is there without a value. Any other text is passed on
    // unchanged.
    config.isMultiInspectorMode = ReadOption(ini, QStringLiteral("isMultiInspectorMode"), no, no);
    config.isMultiInstallerMode = ReadOption(ini, QStringLiteral("isMultiInstallerMode"), no, no);
    config.downloadPhotos = ReadOption(ini, QStringLiteral("downloadPhotos"), no, yes);
    config.downloadLogos = ReadOption(ini, QStringLiteral("downloadLogos"), no, yes);
    LogMessage(ltInfo, QStringLiteral("url: ") + config.url);
    // The address and the user name are logged, but the password is not.
    LogMessage(ltInfo, QStringLiteral("user: ") + config.name);
    return true;
}

bool TStartupObject::CreateInitialSettings() {
    // With settings already held nothing is built, saved or presented, so repeated calls do not
    // add a second row.
    if (settingsObject.load()) return true;
    auto* settings = new TKOSettings();
    settingsObject.store(settings);
    settings->SetIsPicklistLibraryDownloadCompleted(false);
    settings->SetIsLODownloadCompleted(false);
    settings->SetIsAnchorDownloadCompleted(false);
    settings->SetUpdateLibraryRequested(false);
    settings->SetCurrentPicklistLibraryClass(QString());
    settings->SetAppID(rtl::TGUID::NewGuid().ToString());
    settings->SetIsUserAndPasswordCorrect(false);
    // Both parts are supplied at once, so a later EnsureSettingsLoaded has nothing to add.
    settings->SetSyncState(new TKOSyncState());
    settings->SetUserData(new TKOUserData());

    TStartupConfig config;
    if (ReadStartupConfig(config)) {
        settings->SetDefaultURL(config.url);
        // The file has one address, which serves as both the default and the portal address.
        settings->SetPortalURL(config.url);
        settings->SetUsername(config.name);
        settings->SetPassword(config.pwd);  // into the secure store
        settings->SetCompany(config.company);
        settings->SetTAVOVersion(kTAVOVersion);
        settings->SetTAVOPlatform(PlatformName());
        settings->SetIsVKAutoShowModeEnabledOnWindows(config.windowsvkmode);
        settings->SetTAVODir(config.tavodir);
        settings->SetIsMultiInspectorMode(config.isMultiInspectorMode);
        settings->SetIsMultiInstallerMode(config.isMultiInstallerMode);
        settings->SetDownloadPhotos(config.downloadPhotos);
        settings->SetDownloadLogos(config.downloadLogos);
    } else {
        QString location = rtl::DocumentsPath();
        // Takes the folder name out of the path, so "/data/app/Documents" becomes "/data/app".
        // Every occurrence is removed, not just the last.
        location.remove(QStringLiteral("/Documents"));
        settings->SetDefaultURL(QString());
        settings->SetUsername(QString());
        settings->SetPassword(QString());
        settings->SetCompany(QString());
        settings->SetTAVOVersion(kTAVOVersion);
        settings->SetTAVOPlatform(PlatformName());
        settings->SetIsVKAutoShowModeEnabledOnWindows(true);
        // Without a file these four options start switched on, whereas a file that leaves them out
        // switches them off. The spelling also differs from the "True" that ReadStartupConfig
        // supplies, so code comparing these texts meets both forms.
        const QString on = QStringLiteral("true");
        settings->SetIsMultiInspectorMode(on);
        settings->SetIsMultiInstallerMode(on);
        settings->SetDownloadPhotos(on);
        settings->SetDownloadLogos(on);
        // No address is known yet: the welcome screen's field shows its prompt. Where
        // the data live is a note for the log, not a server address.
        settings->SetPortalURL(QString());
        LogMessage(ltInfo, QStringLiteral("No Config.XML found, TAVO data location: ") + location);
        settings->SetTAVODir(location);
    }
    orm::TObjectManager* manager = application.ObjectManager();
    manager->SaveOrUpdate(settings);
    // The row is written before the welcome screen opens. From then on EnsureSettingsLoaded finds
    // it, and later starts no longer come through here.
    manager->Flush();
    application.PresentationController().PresentView(TViewEnum::Welcome);
    return true;
}
