#include "screens/records/InfoEditors.h"

#include "app/ApplicationObject.h"
#include "app/UnhandledException.h"
#include "app/ViewControllerBase.h"
#include "engine/expression/ItemHooks.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Control.h"

bool CreateRecordEditors(TViewControllerBase& controller, ui::Control& layout, bool readOnly) {
    layout.BeginUpdate();
    bool created = true;
    try {
        layout.SetEnabled(!readOnly);
        controller.CreateView(&layout, nullptr, readOnly, false);
    } catch (const std::exception& e) {
        created = false;
        layout.EndUpdate();
        ReportUnhandledException(QStringLiteral("CreateView"),
                                 rtl::Exception(QString::fromLatin1(kInfoCreateViewError) + rtl::MessageOf(e)));
        return created;
    }
    layout.EndUpdate();
    return created;
}

void RunRecordInfoOpenHook(TIBF_File* file, TBOBaseObject* record) {
    if (!file || !record) return;
    ItemHooks().HandleOnItemInfoOpen(file, nullptr, record, nullptr, nullptr, QString());
}

void RunRecordInfoCloseHook(TIBF_File* file, TBOBaseObject* record) {
    if (!file || !record) return;
    ItemHooks().HandleOnItemInfoClose(file, nullptr, record, nullptr, nullptr, QString());
}

void SaveRecordScreen(TKOApplication& application) {
    if (TKOSettings* settings = application.SettingsObject())
        if (orm::TObjectManager* manager = application.ObjectManager()) {
            manager->SaveOrUpdate(settings);
            manager->Flush();
        }
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    application.UpdateHash(file, false, true);
    application.MarkCurrentFileAsChanged();
    application.SaveAnchor();
}
