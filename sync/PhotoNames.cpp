#include "sync/PhotoNames.h"

#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/AreaItemNotes.h"
#include "documents/SignableDocuments.h"

void AddPhotoNamesOf(TIBF_File* file, QStringList& names) {
    if (!file) return;
    QStringList found;
    try {
        for (const rtl::Nullable<QString>& text : {file->AreaItemNotes(), file->FileNotes(), file->AreaNotes()}) {
            TAreaItemNoteHelper notes;
            notes.FromJson(text.ValueOrDefault(QString()));
            for (const TAreaItemPhotoNote* note : notes.GetPhotoNotes())
                if (note) found << TPhotosEncodeDecode::PhotoFileName(note->photoPath);
        }
        const QString signable = file->SignableDocuments().ValueOrDefault(QString());
        if (!signable.isEmpty()) {
            if (const std::unique_ptr<TSignableDocuments> documents = json::JsonToObject<TSignableDocuments>(signable)) {
                for (const TSignableDocument* document : documents->documents) {
                    if (!document || !(document->isStoredAsPhotos || document->isPDF)) continue;
                    for (const QString& page : document->pages) found << TPhotosEncodeDecode::PhotoFileName(page);
                }
            }
        }
    } catch (const std::exception& e) {
        LogMessage(ltScriptInfo, QStringLiteral("[SYNC PROCESS]: the photos of file %1 are passed over: %2")
                                     .arg(file->ID.ToString(), QString::fromUtf8(e.what())));
        return;
    }
    for (const QString& name : found) {
        if (name.isEmpty() || names.contains(name)) continue;
        if (!rtl::IsSafeFileName(name)) {
            LogMessage(ltInfo, QStringLiteral("Unsafe file name refused: ") + name);
            continue;
        }
        names << name;
    }
}
