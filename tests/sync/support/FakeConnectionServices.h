#pragma once
// A test double of what the server connection needs of the application: a settings
// row with user data the test owns, per-file done and modified marks by file, and a
// record of what was saved and reset.

#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/rtl/Exception.h"
#include "sync/ConnectionServices.h"

#include <QList>
#include <QSet>
#include <memory>

class FakeConnectionServices : public IConnectionServices {
public:
    FakeConnectionServices() {
        settings->SetUserData(userData.get());
        settings->SetIsMultiInstallerMode(QStringLiteral("False"));
        settings->SetIsMultiInspectorMode(QStringLiteral("False"));
    }
    ~FakeConnectionServices() override { settings->SetUserData(nullptr); }

    TKOSettings* Settings() const override { return withSettings ? settings.get() : nullptr; }
    void SaveUserData(TKOUserData* data) override {
        if (failSave) throw rtl::EInOutError(QStringLiteral("disk full"));
        saved << data;
    }
    bool IsFileMarkedAsDone(TIBF_File* file) const override { return done.contains(file); }
    bool IsFileModified(TIBF_File* file) const override { return modified.contains(file); }
    void ResetNewlyCreatedItemStates(TIBF_File* file) override { reset << file; }
    void ReloadSettings() override {}
    TIBF_UserExtension* CheckAnchorObject() override { return nullptr; }
    void RehashFiles() override {}
    void SetCurrentFile(TIBF_File*) override {}

    std::unique_ptr<TKOSettings> settings = std::make_unique<TKOSettings>();
    std::unique_ptr<TKOUserData> userData = std::make_unique<TKOUserData>();
    bool withSettings = true;
    bool failSave = false;
    QList<TKOUserData*> saved;
    QSet<TIBF_File*> done;
    QSet<TIBF_File*> modified;
    QList<TIBF_File*> reset;
};
