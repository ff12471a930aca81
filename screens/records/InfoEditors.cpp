/*
 * Builds the common top of an info screen, generates a record's editors into a layout, runs the
 * item-info hooks and saves when the screen is left. The hooks do nothing without both a file and
 * a record. The save writes the settings even when no file is open, and only then turns to the
 * file.
 */
#include "screens/records/InfoEditors.h"

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/UnhandledException.h"
#include "app/ViewControllerBase.h"
#include "engine/expression/ItemHooks.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Control.h"
#include "platform/ui/ScrollBox.h"
#include "screens/frames/NotesPanel.h"

bool CreateRecordEditors(TViewControllerBase& controller, ui::Control& layout, bool readOnly) {
    layout.BeginUpdate();
    bool created = true;
    try {
        layout.SetEnabled(!readOnly);
        controller.CreateView(&layout, nullptr, readOnly, false);
    } catch (const std::exception& e) {
        created = false;
        // The update is ended before the error is reported, so the message does not appear over a
        // layout still held in its update. The return below keeps the EndUpdate after the handler
        // from running a second time.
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

void SaveRecordScreen(TKOApplication& application, bool changed) {
    if (TKOSettings* settings = application.SettingsObject())
        if (orm::TObjectManager* manager = application.ObjectManager()) {
            manager->SaveOrUpdate(settings);
            manager->Flush();
        }
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    // The hash comes first, then the mark, and the anchor last, so that the anchor is saved with
    // both already in place. A visit with `changed` false still refreshes the hash and saves.
    application.UpdateHash(file, false, true);
    if (changed) application.MarkCurrentFileAsChanged();
    application.SaveAnchor();
}

TInfoScreenFrame AddInfoScreenFrame(ui::Control* frame, TNotesPanelKind kind) {
    TInfoScreenFrame parts;
    parts.navigationHeader = new TNavigationHeader(frame);
    parts.navigationHeader->SetAlign(ui::AlignLayout::Top);
    parts.navigationHeader->SetBounds(0, 0, 768, TNavigationHeader::kHeight);
    parts.navigationHeader->SetParent(frame);

    parts.notes = new TNotesPanel(frame, frame, kind);
    parts.notes->SetBounds(0, 100, 768, parts.notes->Height());
    parts.notes->SetMargins(ui::Bounds(0, 8, 0, 0));
    parts.notes->SetParent(frame);

    parts.scrollBox = new ui::VertScrollBox(frame);
    parts.scrollBox->SetName(QStringLiteral("VertScrollBox1"));
    parts.scrollBox->SetAlign(ui::AlignLayout::Client);
    parts.scrollBox->SetParent(frame);
    return parts;
}
