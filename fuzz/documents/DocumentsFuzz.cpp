// libFuzzer target for the JSON documents that project files, areas and items carry
// (scripts/fuzz fuzz_documents [seconds]). The first byte picks the document, the
// rest is its stored text (UTF-8):
//   0 item, area and file notes (the note helper, with the repair of older texts)
//   1 note lists with author and time     2 saved notes of item classes
//   3 drawings (the document, then each drawing through the drawing surface)
//   4 signable documents and a PDF annotation
//   5 file, area and item configurations and the dynamic UI configuration
//   6 file, area and item histories       7 measures document    8 proposals document
// For every input:
//  - a reader raises only the JSON layer's errors (text that does not parse, a
//    document that does not fit), never anything else, and never crashes;
//  - the walks the screens and the synchronisation make over a document read (finding,
//    adding and deleting notes and stages) pass over null entries;
//  - a document that reads is written, and what was written reads again and is
//    written to the same text: nothing a document holds is written in a form that
//    cannot be opened again.

#include "casefile/AreaItemNoteHelper.h"
#include "controls/common/DrawingDocumentJson.h"
#include "controls/common/VectorPaintBox.h"
#include "documents/DocumentsRegistration.h"
#include "documents/DrawingDocument.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/HistoryDocuments.h"
#include "documents/LocalNotesStore.h"
#include "documents/PDFAnnotations.h"
#include "documents/ProposalDocuments.h"
#include "documents/SignableDocuments.h"
#include "model/ModelRegistration.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void Setup() {
    static const bool done = [] {
        RegisterModelTypes();
        RegisterDocumentsTypes();
        logging::SetDebugOutputSink([](const QString&) {});
        return true;
    }();
    (void)done;
}

// Reads the text; null when the reader raises the JSON layer's error (anything else
// escapes and is reported).
template <class T>
std::unique_ptr<T> TryRead(const std::function<std::unique_ptr<T>(const QString&)>& read, const QString& text) {
    try {
        return read(text);
    } catch (const json::EJsonException&) {
        return nullptr;
    }
}

// Write, read again, write again: the same text.
template <class T>
void RoundTrip(const std::function<std::unique_ptr<T>(const QString&)>& read, const T* document) {
    if (!document) return;
    const QString written = json::ObjectToJsonString(document);
    const std::unique_ptr<T> again = read(written);  // raises nothing: it wrote it
    Check(again != nullptr);
    Check(json::ObjectToJsonString(again.get()) == written);
}

template <class T>
std::unique_ptr<T> ReadAndRoundTrip(const std::function<std::unique_ptr<T>(const QString&)>& read, const QString& text) {
    std::unique_ptr<T> document = TryRead(read, text);
    RoundTrip(read, document.get());
    return document;
}

template <class T>
std::function<std::unique_ptr<T>(const QString&)> Binding() {
    return [](const QString& text) { return json::JsonToObject<T>(QStringView(text)); };
}

void Notes(const QString& text) {
    TAreaItemNoteHelper helper;
    try {
        helper.FromJson(text);
    } catch (const json::EJsonException&) {
        Check(helper.Notes() == nullptr);
        return;
    }
    const QString written = helper.ToJson();
    for (TAreaItemTextNote* note : helper.GetTextNotes()) (void)helper.GetTextNotesForHash(note->hash);
    for (TAreaItemPhotoNote* note : helper.GetPhotoNotes()) {
        (void)helper.GetPhotoNotesForHash(note->hash);
        (void)helper.GetPhotoNotesForRecommendation(note->measureID, note->transformationID, note->areaCompareID);
    }
    const QList<TAreaItemTextNote*> texts = helper.GetTextNotes();
    const QString firstHash = texts.isEmpty() ? QString() : texts.first()->hash;
    helper.ChangeNotesHash(firstHash, QStringLiteral("moved"));
    (void)helper.GetTextNoteByID(QStringLiteral("x"));
    (void)helper.GetPhotoNoteByID(QStringLiteral("x"));
    helper.AddTextNote(QStringLiteral("h"), QStringLiteral("t"));
    if (!texts.isEmpty()) helper.DeleteTextNote(texts.first()->id);
    const QList<TAreaItemPhotoNote*> photos = helper.GetPhotoNotes();
    if (!photos.isEmpty()) helper.DeletePhotoNote(photos.first()->id);

    TAreaItemNoteHelper again;
    again.FromJson(written);
    Check(again.ToJson() == written);
}

void NoteLists(const QString& text) {
    const std::function<std::unique_ptr<JSONNotes>(const QString&)> read = JSONNotes::FromJSONString;
    if (std::unique_ptr<JSONNotes> notes = ReadAndRoundTrip(read, text)) {
        (void)notes->AddNote(QStringLiteral("a note"));
        QStringList ids;
        for (const JSONNote* note : notes->Notes)
            if (note) ids << note->id;
        for (const QString& id : ids) notes->DeleteNote(id);
    }
}

void SavedNotes(const QString& text) {
    const std::function<std::unique_ptr<JSONLocalNotesWithClassIdentifiers>(const QString&)> read =
        JSONLocalNotesWithClassIdentifiers::FromJSONString;
    if (auto notes = ReadAndRoundTrip(read, text)) {
        (void)notes->AddNote(QStringLiteral("LED"), QStringLiteral("a note"));
        QList<QPair<QString, QString>> ids;
        for (const JSONLocalNotes* group : notes->items) {
            if (!group) continue;
            (void)notes->GetNotes(group->classIdentifier);
            for (const JSONLocalNote* note : group->notes)
                if (note) ids.append({group->classIdentifier, note->id});
        }
        for (const auto& id : ids) notes->DeleteNote(id.first, id.second);
    }
}

void Drawings(const QString& text) {
    bool readable = false;
    const std::unique_ptr<TDrawingDTOs> document = DrawingDocumentFromJson(text, &readable);
    Check(document != nullptr);
    // Each drawing through the surface and back, twice: the second pass changes nothing.
    TDrawingDTOs drawn;
    for (const TDrawingDTO* drawing : document->drawings) {
        TVectorPaintBox box;
        box.FromDTO(drawing);
        std::unique_ptr<TDrawingDTO> once = box.ToDTO();
        box.FromDTO(once.get());
        const std::unique_ptr<TDrawingDTO> twice = box.ToDTO();
        Check(json::ObjectToJsonString(once.get()) == json::ObjectToJsonString(twice.get()));
        drawn.drawings.Add(once.release());
    }
    const QString stored = DrawingDocumentTextToStore(text, readable, drawn);
    if (readable || stored != text) {
        bool again = false;
        const std::unique_ptr<TDrawingDTOs> reread = DrawingDocumentFromJson(stored, &again);
        Check(again);
        Check(DrawingDocumentToJson(*reread) == DrawingDocumentToJson(drawn));
    }
}

void Signables(const QString& text) {
    (void)ReadAndRoundTrip(Binding<TSignableDocuments>(), text);
    (void)ReadAndRoundTrip(Binding<TSignableDocument>(), text);
    const std::function<std::unique_ptr<TJSONPDFAnnotation>(const QString&)> annotation =
        TJSONPDFAnnotation::FromJSONString;
    (void)ReadAndRoundTrip(annotation, text);
}

template <class T>
std::unique_ptr<T> Stages(const QString& text) {
    const std::function<std::unique_ptr<T>(const QString&)> read = T::FromString;
    return ReadAndRoundTrip(read, text);
}

void Configurations(const QString& text) {
    if (auto file = Stages<JSONModel_FileConfigItems>(text)) {
        (void)file->GetLastStageID();
        (void)file->GetEnsuredStage(3);
    }
    if (auto area = Stages<JSONModel_AreaConfigItems>(text)) {
        (void)area->GetLast();
        (void)area->GetEnsuredStage(3);
    }
    (void)Stages<JSONModel_AreaItemConfigItems>(text);
    const std::function<std::unique_ptr<JSONDynamicUIConfiguration>(const QString&)> dynamicUI =
        JSONDynamicUIConfiguration::FromJSONString;
    (void)ReadAndRoundTrip(dynamicUI, text);
}

void Histories(const QString& text) {
    if (auto file = Stages<JSONModel_FileHistoryItems>(text)) {
        (void)file->GetLast();
        (void)file->GetEnsuredStage(3);
    }
    if (auto area = Stages<JSONModel_AreaHistoryItems>(text)) (void)area->GetEnsuredStage(3);
    if (auto item = Stages<JSONModel_AreaItemHistoryItems>(text)) {
        (void)item->GetLastStageID();
        (void)item->IsStageAvailable(3);
        // Changes go to an existing stage (a new one needs an open file).
        if (item->IsStageAvailable(item->GetLastStageID()))
            item->AddPropertyChange(item->GetLastStageID(), QStringLiteral("Name"), QStringLiteral("a"),
                                    QStringLiteral("b"));
    }
}

void MeasuresDocument(const QString& text) {
    const std::function<std::unique_ptr<TMeasures>(const QString&)> read = [](const QString& t) {
        return ReadMeasuresDocument(rtl::Nullable<QString>(t));
    };
    if (auto measures = ReadAndRoundTrip(read, text)) {
        for (Measure* measure : measures->items)
            if (measure) measure->SupplyDefaultHandling();
        Check(ReadMeasuresDocument(WriteMeasuresDocument(measures.get())) != nullptr);
    }
}

void ProposalsDocument(const QString& text) {
    const std::function<std::unique_ptr<Proposals>(const QString&)> read = [](const QString& t) {
        return ReadProposalsDocument(rtl::Nullable<QString>(t));
    };
    if (auto proposals = ReadAndRoundTrip(read, text))
        Check(ReadProposalsDocument(WriteProposalsDocument(proposals.get())) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Setup();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 9) {
    case 0: Notes(text); break;
    case 1: NoteLists(text); break;
    case 2: SavedNotes(text); break;
    case 3: Drawings(text); break;
    case 4: Signables(text); break;
    case 5: Configurations(text); break;
    case 6: Histories(text); break;
    case 7: MeasuresDocument(text); break;
    case 8: ProposalsDocument(text); break;
    }
    return 0;
}
