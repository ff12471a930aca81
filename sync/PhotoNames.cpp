/*
 * Gathers photo file names from the JSON texts stored in a project file. The four texts are copied
 * under one read guard, then each is parsed through the `read` wrapper, which turns an exception
 * into a logged problem line. Raw names collect in `found`, and a last pass moves the usable ones
 * into the caller's list.
 */
#include "sync/PhotoNames.h"

#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/meta/ChangeReport.h"
#include "platform/rtl/Files.h"
#include "casefile/AreaItemNoteHelper.h"
#include "documents/AreaItemNotes.h"
#include "documents/SignableDocuments.h"

#include <functional>

QStringList AddPhotoNamesOf(TIBF_File* file, QStringList& names, QStringList* pages) {
    QStringList problems;
    if (!file) return problems;
    QStringList found;
    // Each document on its own: one that cannot be read costs only its own names.
    const auto read = [&](const QString& document, const std::function<void()>& take) {
        try {
            take();
        } catch (const std::exception& e) {
            const QString problem = document + QStringLiteral(" cannot be read: ") + QString::fromUtf8(e.what());
            LogMessage(ltScriptInfo, QStringLiteral("[SYNC PROCESS]: the photos of file %1 are not all known: %2")
                                         .arg(file->ID.ToString(), problem));
            problems << problem;
        }
    };
    struct Column {
        const char* document;
        rtl::Nullable<QString> text;
    };
    Column notes[3];
    QString signable;
    {
        // The texts are copied in one read of the file (the screens edit its notes while
        // the synchronisation runs) and parsed after it.
        const meta::TChangeRead reading(file);
        notes[0] = {"the item notes", file->AreaItemNotes()};
        notes[1] = {"the file notes", file->FileNotes()};
        notes[2] = {"the area notes", file->AreaNotes()};
        signable = file->SignableDocuments().ValueOrDefault(QString());
    }
    for (const auto& column : notes) {
        read(QLatin1String(column.document), [&] {
            TAreaItemNoteHelper helper;
            helper.FromJson(column.text.ValueOrDefault(QString()));
            // Names wait in `own` until the whole document has been walked. An exception halfway,
            // say after two of five notes, therefore adds none of them to `found`.
            QStringList own;
            for (const TAreaItemPhotoNote* note : helper.GetPhotoNotes())
                if (note) own << TPhotosEncodeDecode::PhotoFileName(note->photoPath);
            found << own;
        });
    }
    if (!signable.isEmpty()) {
        read(QStringLiteral("the signable documents"), [&] {
            QStringList own;
            if (const std::unique_ptr<TSignableDocuments> documents = json::JsonToObject<TSignableDocuments>(signable)) {
                for (const TSignableDocument* document : documents->documents) {
                    // Pages count as file names only for documents stored as photos or PDF; the
                    // others are passed over.
                    if (!document || !(document->isStoredAsPhotos || document->isPDF)) continue;
                    for (const QString& page : document->pages) own << TPhotosEncodeDecode::PhotoFileName(page);
                }
            }
            found << own;
            // Appended in the same step as `found`, so a document that fails to read adds to
            // neither list.
            if (pages) *pages << own;
        });
    }
    for (const QString& name : found) {
        // The check is against the caller's list, so names from earlier calls count as well: with
        // b.jpg already there, the found names a.jpg, a.jpg and b.jpg add a.jpg once. A refused
        // name is not remembered, so each repeat of it is logged again.
        if (name.isEmpty() || names.contains(name)) continue;
        if (!rtl::IsSafeFileName(name)) {
            LogMessage(ltInfo, QStringLiteral("Unsafe file name refused: ") + name);
            continue;
        }
        names << name;
    }
    return problems;
}
