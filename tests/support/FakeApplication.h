#pragma once
// Test doubles of the application services and of a detail screen's editor adapter.

#include "model/ApplicationServices.h"
#include "model/BusinessObject.h"

#include <QStringList>
#include <atomic>
#include <map>

// The current file is modelled by `hasCurrentFile` and its file state's IsModified
// flag by `isModified`; MarkCurrentFileAsChanged behaves as the application's does.
// `synchronizing` and `deserializing` put every thread in that state; without them
// only a thread inside a synchronisation or an object-graph read is.
// The per-program caches are whatever a test points `reportsCache` and
// `fundingSourcesCache` at; the item hooks whatever it points `itemHooks` at (null:
// the expression engine's).
class FakeApplication : public IApplicationServices {
public:
    bool isSynchronizing() const override { return synchronizing || IApplicationServices::isSynchronizing(); }
    bool isDeserializing() const override { return deserializing || IApplicationServices::isDeserializing(); }
    TIBF_File* CurrentFile() const override { return nullptr; }
    TKOSettings* SettingsObject() const override { return nullptr; }
    orm::TObjectManager* ObjectManager() const override { return objectManager; }
    void MarkCurrentFileAsChanged() override {
        ++markCalls;
        if (!hasCurrentFile || isSynchronizing() || isDeserializing()) return;
        isModified = true;
    }
    void UpdateHash(rtl::TObject*, bool, bool) override {}
    void RemoveAreaItem(TIBF_AreaItem*) override {}
    void SaveAnchor() override {}
    QString GetUserID() const override { return userID; }
    QString GetUserFullname() const override { return userFullname; }
    int32_t GetLastFileStageID() const override { return lastFileStageID; }
    IProgramReportsCache* ProgramReportsCache() const override { return reportsCache; }
    IProgramFundingSourcesCache* ProgramFundingSourcesCache() const override { return fundingSourcesCache; }
    IProgramLookupTablesCache* ProgramLookupTablesCache() const override { return lookupTablesCache; }
    TAreaItemPermissions* Permissions() const override { return permissions; }
    void ShowMessage(const QString& text) override { messages << text; }
    IItemHooks* ItemHooks() const override { return itemHooks; }

    std::atomic<bool> synchronizing{false};
    std::atomic<bool> deserializing{false};
    bool hasCurrentFile = true;
    bool isModified = false;
    int markCalls = 0;
    QString userID;
    QString userFullname;
    int32_t lastFileStageID = 0;
    IProgramReportsCache* reportsCache = nullptr;
    IProgramFundingSourcesCache* fundingSourcesCache = nullptr;
    orm::TObjectManager* objectManager = nullptr;
    IProgramLookupTablesCache* lookupTablesCache = nullptr;
    TAreaItemPermissions* permissions = nullptr;
    IItemHooks* itemHooks = nullptr;
    QStringList messages;  // the texts of ShowMessage, in order
};

class FakeEditorAdapter : public TDetailViewBOEditorAdapterBase {
public:
    TDetailViewEditorItemBase* FindByPropertyName(const QString& propertyName) override {
        auto it = items.find(propertyName);
        return it == items.end() ? nullptr : &it->second;
    }
    std::map<QString, TDetailViewEditorItemBase> items;
};
