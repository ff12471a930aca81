// The measures engine's life cycle, measures, proposals, incentives, dependency
// order, recommendation notes and conflict texts. Transformation editing:
// TransformationEditing.cpp.

#include "engine/proposal/MeasuresEngine.h"

#include "engine/proposal/StoredDocumentForm.h"
#include "engine/proposal/internal/EngineHelpers.h"
#include "engine/proposal/internal/FoldedText.h"
#include "engine/proposal/internal/ItemCostTexts.h"
#include "engine/proposal/internal/NewItemContent.h"
#include "engine/proposal/internal/MeasureIndex.h"
#include "engine/proposal/internal/NewItemCache.h"
#include "engine/proposal/internal/PositionNotes.h"
#include "engine/proposal/internal/ViewItemIndex.h"
#include "model/ApplicationServices.h"
#include "model/ObjectCaption.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/StrUtils.h"
#include "documents/HistoryDocuments.h"
#include "casefile/ObjectDetails.h"
#include "documents/ProposalDocuments.h"
#include "documents/ProposalResults.h"
#include "casefile/StageHelpers.h"
#include "casefile/UniqueAreasAndItems.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <limits>
#include <optional>

// ---- shared helpers -----------------------------------------------------------------

namespace proposal_detail {

// Holds the measures and proposals of one project file as objects, edits them and stores them back
// as texts. SetFile parses the documents and builds the measure index, the methods below work on
// those objects, and UpdateFile writes them to the file. Measures refer to one another, and
// proposals to measures, by id, so look-ups go through the index, which has to be told of each
// measure added or removed. A proposal works on clones of the collector measures; a clone names
// its origin in collectorMeasureID, and EqualizeProposalMeasures uses that link to bring it up to
// date.
QString NewIDText() { return rtl::TGUID::NewGuid().ToString(); }

namespace {

// Turns a failed read into null, so one damaged item does not stop a caller that walks many. An
// empty text also gives null but is not logged, as it is no error. Exceptions other than
// rtl::Exception pass through. The return type follows the reader, which lets the same code serve
// owned copies and shared views.
template <class Read>
auto ReadLogged(const QString& text, const char* operation, Read read) -> decltype(read(text)) {
    if (text.isEmpty()) return nullptr;
    try {
        return read(text);
    } catch (const rtl::Exception& e) {
        LogFormat(ltExcept, QStringLiteral("TMeasuresEngine.%s: the item of a transformation is not readable: %s"),
                  {QString::fromLatin1(operation), e.Message()});
        return nullptr;
    }
}

}  // namespace

// The caller owns the result and may change it. For reading alone, ViewTransportItem hands out a
// shared const item instead.
std::unique_ptr<TIBF_AreaItem> ReadTransportItem(const QString& text, const char* operation) {
    return ReadLogged(text, operation, [](const QString& t) { return TDecodedAreaItems::Shared().Copy(t); });
}

std::shared_ptr<const TIBF_AreaItem> ViewTransportItem(const QString& text, const char* operation) {
    return ReadLogged(text, operation, [](const QString& t) { return TDecodedAreaItems::Shared().View(t); });
}

// Looks at the first target alone: later targets do not matter, and a transformation without an
// action or without targets counts as not deleted.
bool IsFirstTargetDeleted(const TransformationV1* transformation) {
    if (!transformation || !transformation->actionV1) return false;
    const auto& targets = transformation->actionV1->targets;
    return !targets.IsEmpty() && targets.First() && targets.First()->isDeleted;
}

QStringList ObjectDetailValues(const rtl::TObject* object) { return GetObjectDetailValues(object); }

// Rounds to the nearest integer, with ties going to the even neighbour: 2.5 gives 2, 3.5 gives 4
// and -2.5 gives -2. NaN gives 0, and values beyond the int32 range are clamped to its ends.
int32_t RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    // The range is settled before the cast below, because converting a double that does not fit
    // into int32_t is undefined behaviour.
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = fraction < 0.5 ? floor : fraction > 0.5 ? floor + 1 : floor;
    // A tie moves up when the floor is odd. For -2.5 the floor is -3 and fmod yields -1, which is
    // why the test is against zero and not against 1.
    if (fraction == 0.5 && std::fmod(floor, 2.0) != 0) rounded = floor + 1;
    return int32_t(rounded);
}

}  // namespace proposal_detail

using proposal_detail::CopyByJson;
using proposal_detail::NewIDText;

namespace {

const QString kCollection = QStringLiteral("Collection");
const QString kProposal = QStringLiteral("Proposal");

// A measure without a usage text counts as a collector measure too. The comparison is
// case-sensitive, and the measure must not be null.
bool IsCollector(const Measure* measure) { return measure->usage.isEmpty() || measure->usage == kCollection; }

// The caller checks for null first; the operation names are matched with their exact letter case.
bool IsRecommendation(const TransformationV1* transformation) {
    return transformation->operation == QLatin1String("add") || transformation->operation == QLatin1String("exchange");
}

// For log texts, where a missing file shows as an empty name.
QString FileName(const TIBF_File* file) { return file ? file->ID.ToString() : QString(); }

// Linear search that skips null elements; with duplicate ids the first in list order wins.
template <class T>
T* FindByIDExactly(const meta::TObjectList<T>& list, const QString& id) {
    for (T* element : list)
        if (element && element->id == id) return element;
    return nullptr;
}

// The same search for ids that may have come back in another letter case. Which of the two a
// method uses decides whether an id differing in case is found, so they are not interchangeable.
template <class T>
T* FindByIDIgnoringCase(const meta::TObjectList<T>& list, const QString& id) {
    for (T* element : list)
        if (element && rtl::SameText(element->id, id)) return element;
    return nullptr;
}

// Removes and frees the first element with exactly that id.
template <class T>
void DeleteByIDExactly(meta::TObjectList<T>& list, const QString& id) {
    if (T* element = FindByIDExactly(list, id)) list.Remove(element);
}

// A document of the file, or when its text is no document an empty one in its place
// (logged, `read` false), so the caller's screen or job goes on; UpdateFile then
// leaves the stored texts alone.
template <class T>
std::unique_ptr<T> ReadOrEmpty(std::unique_ptr<T> (*reader)(const rtl::Nullable<QString>&),
                               const rtl::Nullable<QString>& text, const TIBF_File* file, const char* what,
                               bool& read) {
    // Only rtl::Exception is taken as an unreadable document; anything else leaves SetFile.
    try {
        std::unique_ptr<T> document = reader(text);
        read = true;
        return document;
    } catch (const rtl::Exception& e) {
        LogFormat(ltExcept, QStringLiteral("TMeasuresEngine.SetFile: the %s of file %s are not readable: %s"),
                  {QString::fromLatin1(what), FileName(file), e.Message()});
        read = false;
        return std::make_unique<T>();
    }
}

}  // namespace

// What is remembered about the file's stored texts, so that a document whose content did not
// change is neither reported as different nor rewritten. SetFile replaces the contents for each
// file.
struct TMeasuresEngine::StoredForms {
    TStoredDocumentForm measures;
    TStoredDocumentForm proposals;
    TStoredDocumentForm results;
    // A document as read, written, beside the text it was read from, where reading
    // supplied what that text lacks: the text holds the document while it is as read.
    struct AsRead {
        // Kept to notice that the file's own text was replaced since the reading, in which case
        // the remembered pair no longer applies.
        rtl::Nullable<QString> stored;
        QString written;
    };
    // Unset when the document was unreadable or when reading supplied nothing worth noting.
    std::optional<AsRead> measuresAsRead;
    std::optional<AsRead> proposalsAsRead;
};

// What the dependency walk notes of a measure, by its position in the measure index:
// where its dependencies are among the answers looked up, and how far the walk is.
struct TMeasuresEngine::DependencyNote {
    uint32_t first = 0;  // its dependencies: `count` answers from `first` on
    int32_t count = -1;  // -1: its dependencies are not looked up yet
    // kVisiting marks a measure on the path from the current root, kDone one that is already in
    // the result.
    enum Walk : uint8_t { kNotReached, kVisiting, kDone } walk = kNotReached;
};

// ---- life cycle -----------------------------------------------------------------------

TMeasuresEngine::TMeasuresEngine()
    : resultProjections(std::make_unique<ProposalResultProjections>()), storedForms(std::make_unique<StoredForms>()) {}

// Defined here because the unique_ptr members need StoredForms and DependencyNote complete in
// order to delete them.
TMeasuresEngine::~TMeasuresEngine() = default;

// The index was built on the measures object and goes before it, and configItem was obtained from
// fileConfigItems and is cleared before that is freed. With both read flags false, UpdateFile
// refuses to write until a file has been read again.
void TMeasuresEngine::DropDocuments() {
    measureIndex.reset();
    fileMeasures.reset();
    fileProposals.reset();
    uniqueAreas.reset();
    configItem = nullptr;
    fileConfigItems.reset();
    lastFileStageID = 0;
    measuresRead = false;
    proposalsRead = false;
}

// Binds the engine to a file, dropping everything held for the previous one, including edits not
// yet stored by UpdateFile. The file is not owned and must outlive the binding. The result is true
// only when both the measures and the proposals were readable; false still leaves usable empty
// documents in place of unreadable ones, except for a null file, which leaves the engine unbound.
bool TMeasuresEngine::SetFile(TIBF_File* theFile) {
    DropDocuments();
    // The caches are renewed even for a null file, so nothing derived from the previous file's
    // objects survives.
    newItemCache = std::make_unique<NewItemCache>();
    dependencyNotes = std::make_unique<proposal_detail::PositionNotes<DependencyNote>>();
    itemCostTexts.reset();
    newItemContent.reset();
    *storedForms = StoredForms();
    fileRef = theFile;
    if (!theFile) {
        // The write buffers outlive a change from one file to another and are released only here,
        // when the engine is unbound.
        documentBuffers.reset();
        return false;
    }
    uniqueAreas = std::make_unique<TUniqueAreas>(theFile);

    fileMeasures = ReadOrEmpty<TMeasures>(&ReadMeasuresDocument, theFile->FileMeasures(), theFile, "measures",
                                          measuresRead);
    fileProposals = ReadOrEmpty<Proposals>(&ReadProposalsDocument, theFile->FileProposals(), theFile, "proposals",
                                           proposalsRead);
    // The index works on the object just read, so it has to be built after fileMeasures is set and
    // before any look-up.
    measureIndex = std::make_unique<MeasureIndex>(fileMeasures.get());

    try {
        fileConfigItems = JSONModel_FileConfigItems::FromString(theFile->Configuration().ValueOrDefault());
    } catch (const rtl::Exception& e) {
        LogFormat(ltExcept, QStringLiteral("TMeasuresEngine.SetFile: the configuration of file %s is not readable: %s"),
                  {FileName(theFile), e.Message()});
    }
    // Covers both a configuration that threw and a reader that returned null. An unreadable
    // configuration does not change the result of SetFile.
    if (!fileConfigItems) fileConfigItems = std::make_unique<JSONModel_FileConfigItems>();
    lastFileStageID = fileConfigItems->GetLastStageID();
    configItem = fileConfigItems->GetEnsuredStage(lastFileStageID);

    bool supplied = false;
    for (Measure* measure : fileMeasures->items) {
        if (!measure) continue;
        // Has to be tested before the defaults are filled in, since afterwards the gap can no
        // longer be seen. One incomplete measure is enough, because the whole document is compared
        // as one text.
        supplied = supplied || !measure->scopeHandling || !measure->areaItemClassHandling;
        measure->SupplyDefaultHandling();
    }
    // An empty document (also the one read for no text) is written at no cost.
    if (measuresRead && (supplied || fileMeasures->items.IsEmpty()))
        storedForms->measuresAsRead = StoredForms::AsRead{theFile->FileMeasures(), WriteMeasuresDocument(fileMeasures.get())};
    // No defaults are supplied to proposals here, so only the empty document needs its written
    // form remembered: an absent text and a written empty document differ as texts though neither
    // holds a proposal.
    if (proposalsRead && fileProposals->items.IsEmpty())
        storedForms->proposalsAsRead =
            StoredForms::AsRead{theFile->FileProposals(), WriteProposalsDocument(fileProposals.get())};
    return measuresRead && proposalsRead;
}

// Tells whether the documents in memory hold something the stored texts do not, by writing both
// and comparing; the file itself is not changed. Without a bound file nothing can differ.
bool TMeasuresEngine::DocumentsDifferFromStored() const {
    if (!fileRef || !fileMeasures || !fileProposals) return false;
    // An unreadable document counts as different, although UpdateFile will refuse to store it: a
    // true result does not promise that a write will succeed.
    if (!measuresRead || !proposalsRead) return true;
    const auto differs = [](const rtl::Nullable<QString>& stored, const QString& written,
                            const std::optional<StoredForms::AsRead>& asRead, TStoredDocumentForm& form) {
        // Both halves are needed: the document must still be as it was read, and the file must
        // still hold the text it was read from.
        if (asRead && written == asRead->written && stored == asRead->stored) return false;
        return !form.Keeps(stored, written);
    };
    // The proposals are written out only when the measures turn out unchanged.
    return differs(fileRef->FileMeasures(), WriteMeasuresDocument(fileMeasures.get()), storedForms->measuresAsRead,
                   storedForms->measures) ||
           differs(fileRef->FileProposals(), WriteProposalsDocument(fileProposals.get()),
                   storedForms->proposalsAsRead, storedForms->proposals);
}

// Stores both documents in the file, or neither. It returns false, with a log entry, when no file
// is bound or a document could not be read.
bool TMeasuresEngine::UpdateFile() {
    if (!fileRef || !fileMeasures || !fileProposals) {
        LogMessage(ltExcept, QStringLiteral("TMeasuresEngine.UpdateFile: no file is bound, nothing written"));
        return false;
    }
    // One unreadable document blocks both writes. The engine holds an empty document in its place,
    // and storing that would wipe out the text still in the file.
    if (!measuresRead || !proposalsRead) {
        LogFormat(ltExcept,
                  QStringLiteral("TMeasuresEngine.UpdateFile: the measures and proposals of file %s were not readable "
                                 "and are left as stored"),
                  {FileName(fileRef)});
        return false;
    }
    // Made at the first write and kept for later ones.
    if (!documentBuffers) documentBuffers = std::make_unique<ProposalDocumentBuffers>();
    // A document whose stored text holds its content keeps that text.
    const auto keeping = [](TStoredDocumentForm& form) {
        // The form is captured by reference, so what it learns in this call is still there for the
        // next comparison.
        return [&form](const rtl::Nullable<QString>& stored, const QString& written) {
            return form.KeepsElseStored(stored, written);
        };
    };
    StoreProposalDocuments(fileRef, fileMeasures.get(), fileProposals.get(), *documentBuffers,
                           keeping(storedForms->measures), keeping(storedForms->proposals));
    return true;
}

// A const method can hand out a writable form because the form lies behind a pointer. SetFile
// assigns new contents in place, so the reference stays valid but then describes the next file.
TStoredDocumentForm& TMeasuresEngine::ResultsForm() const { return storedForms->results; }

// ---- measures ---------------------------------------------------------------------------

Measure* TMeasuresEngine::GetMeasure(const QString& measureID) const {
    // Null before SetFile and for an unknown id. The pointer belongs to fileMeasures and ends with
    // DeleteMeasure or the next SetFile.
    return measureIndex ? measureIndex->Find(measureID) : nullptr;
}

// Puts a copy of a template or collector measure into the file and returns the copy's id, or an
// empty text when no file is bound or no measure is given. The measure and its incentives get new
// ids, while the ids of the transformations are left alone: EqualizeProposalMeasures and
// CopyProposalCostAndPricing pair transformations by them.
QString TMeasuresEngine::AddMeasure(const Measure* theMeasure, bool useForProposal) {
    if (!fileMeasures || !theMeasure) return QString();
    std::unique_ptr<Measure> copy = CopyByJson(theMeasure);
    copy->id = NewIDText();
    // FindMeasureForIncentive searches the whole file by incentive id, so a copy that kept the ids
    // would be confused with its source.
    for (ManualIncentive* incentive : copy->manualIncentives)
        if (incentive) incentive->id = NewIDText();
    for (CalculatedIncentive* incentive : copy->calculatedIncentives)
        if (incentive) incentive->id = NewIDText();
    // The copy records its source in one of two links. The other link is not touched and stays as
    // the copy brought it.
    if (useForProposal) {
        copy->collectorMeasureID = theMeasure->id;
        copy->usage = kProposal;
    } else {
        copy->templateMeasureID = theMeasure->id;
        copy->usage = kCollection;
    }
    const QString id = copy->id;
    Measure* added = copy.release();
    fileMeasures->items.Add(added);
    // The index does not learn of the new measure from the list by itself here; this call has to
    // follow each addition.
    measureIndex->Added(added);
    return id;
}

// Deletes the measure with exactly this id, then takes the id out of the proposals and of the
// other measures' dependency lists. An unknown id changes nothing.
void TMeasuresEngine::DeleteMeasure(const QString& measureID) {
    if (!fileMeasures) return;
    // A copy: the id given may be the deleted measure's own.
    const QString id = measureID;
    Measure* measure = measureIndex->FindExactly(id);
    if (!measure) return;
    // Extract takes the measure out of the list without freeing it, so the index can still read it
    // in Removed. It is freed only after that.
    std::unique_ptr<Measure> removed(fileMeasures->items.Extract(measure));
    measureIndex->Removed(measure);
    removed.reset();
    for (Proposal* proposal : fileProposals->items)
        if (proposal) proposal->measureIDs.Remove(id);
    for (Measure* other : fileMeasures->items)
        if (other) other->scopeMeasureIDs.Remove(id);
}

// The result is a snapshot in file order: callers can add measures while looping over it without
// meeting the new ones. The pointers are borrowed.
std::vector<Measure*> TMeasuresEngine::GetCollectorMeasures() const {
    std::vector<Measure*> result;
    if (!fileMeasures) return result;
    for (Measure* measure : fileMeasures->items)
        if (measure && IsCollector(measure)) result.push_back(measure);
    return result;
}

// Returns the given measures and everything they depend on, each measure once and after its
// dependencies. If A and B both depend on C, the ids A, B give C, A, B. Ids that name no measure
// are skipped.
std::vector<Measure*> TMeasuresEngine::DependencyOrder(const std::vector<QString>& measureIDs) const {
    std::vector<Measure*> result;
    if (!fileMeasures) return result;
    using Found = MeasureIndex::Found;
    // The notes belong to the engine and are reused from call to call, so two of these walks on
    // one engine must not overlap, even though the method is const.
    proposal_detail::PositionNotes<DependencyNote>& notes = *dependencyNotes;

    // The measures the walk can reach, looked up level by level before it starts: the
    // given ids, then the ids their measures depend on, and so on. Each level is
    // looked up in one pass (MeasureIndex::FindEach), so that a large file's look-ups
    // overlap their cache misses; the walk then reads the answers in its own order,
    // without reading the measures again. A measure whose dependency list holds the
    // texts the index noted answers for takes those answers instead of looking the
    // texts up. Should the index number the measures anew on the way (an id changed
    // in place), the look-ups start again.
    std::vector<Found> top;  // one per given id
    // The answers of all levels one behind the other; the first and count of a measure's note cut
    // out its part.
    std::vector<Found> dependencies;
    for (;;) {
        // Synchronised before the generation is read, so that a different generation later means
        // the numbering changed during this pass.
        measureIndex->Synchronize();
        const uint64_t generation = measureIndex->Generation();
        notes.Begin(measureIndex->PositionLimit());
        dependencies.clear();
        // Pointers to the caller's texts, which therefore have to stay unchanged until the
        // look-ups are done.
        std::vector<const QString*> given;
        given.reserve(size_t(measureIDs.size()));
        for (const QString& id : measureIDs) given.push_back(&id);
        top.assign(given.size(), Found{});
        std::vector<Found> level;
        std::vector<Found> next;
        std::vector<Found> found;
        std::vector<const QString*> ids;
        // The measures of a level whose dependencies are looked up: their place in
        // the level and where their answers go in the next one.
        struct LookedUp {
            size_t inLevel;
            size_t first;
        };
        std::vector<LookedUp> lookedUp;
        // Takes each measure of level[begin, end) not taken yet: its noted dependency
        // answers into `next`, or room there for the answers to its ids (`ids`).
        const auto take = [&](const std::vector<Found>& level, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                // The measures, dependency lists and notes of a large level are no
                // longer all in the cache: loaded a few measures ahead, each line once
                // the line that points to it is in.
                if (i + 8 < end && level[i + 8].measure) {
                    const Found& ahead = level[i + 8];
                    __builtin_prefetch(&ahead.measure->id);
                    __builtin_prefetch(&ahead.measure->scopeMeasureIDs);
                    notes.Prefetch(ahead.position);
                    measureIndex->Prefetch(ahead.position, false);
                }
                if (i + 4 < end && level[i + 4].measure) {
                    const Found& ahead = level[i + 4];
                    __builtin_prefetch(ahead.measure->scopeMeasureIDs.Items().data());
                    measureIndex->Prefetch(ahead.position, true);
                }
                const Found& f = level[i];
                if (!f.measure) continue;
                DependencyNote& note = notes.At(f.position);
                // Each measure is taken once, however many others depend on it. This is also what
                // ends the level loop when dependencies form a cycle.
                if (note.count >= 0) continue;
                const size_t first = next.size();
                // The answers in next will be appended to dependencies as a block, so their final
                // place is already known: with 10 answers stored and 3 in next, this measure's
                // part starts at 13.
                note.first = uint32_t(dependencies.size() + first);
                if (measureIndex->NotedDependencies(f, next)) {
                    note.count = int32_t(next.size() - first);
                    continue;
                }
                // Set before the answers arrive, so a second mention of the measure in the same
                // level is not taken again.
                note.count = f.measure->scopeMeasureIDs.Count();
                lookedUp.push_back({i, first});
                for (const QString& dependency : f.measure->scopeMeasureIDs.Items()) ids.push_back(&dependency);
                // Reserves the places now, because measures with noted answers may still append
                // behind them before the look-up fills the gap.
                next.resize(first + size_t(note.count));
            }
        };
        // Looks up the ids `take` left and makes `next` the level that follows.
        const auto lookUpAndMoveOn = [&](const std::vector<Found>& level) {
            measureIndex->FindEach(ids.data(), ids.size(), found);
            // The look-up itself can renumber the measures. The position in f is then out of date,
            // and noting answers under it would attach them to the wrong measure.
            const bool sameNumbers = measureIndex->Generation() == generation;
            const Found* answers = found.data();
            for (const LookedUp& l : lookedUp) {
                const Found& f = level[l.inLevel];
                const size_t count = size_t(f.measure->scopeMeasureIDs.Count());
                std::copy(answers, answers + count, next.begin() + ptrdiff_t(l.first));
                if (sameNumbers) measureIndex->NoteDependencies(f, answers);
                // The answers lie in the order the ids were collected, so stepping by each
                // measure's count keeps both in line.
                answers += count;
            }
            // Appends at exactly the offset that take used for note.first; nothing else may be
            // added to dependencies in between.
            dependencies.insert(dependencies.end(), next.begin(), next.end());
            ids.clear();
            lookedUp.clear();
        };
        // The given ids a block at a time, each block's measures taken right after
        // their look-up, while the pages of a large file's measures are still mapped
        // in the processor's table (the look-up read the id of each).
        constexpr size_t kBlock = 256;
        for (size_t begin = 0; begin < given.size(); begin += kBlock) {
            const size_t end = std::min(given.size(), begin + kBlock);
            measureIndex->FindEach(given.data() + begin, end - begin, found);
            std::copy(found.begin(), found.end(), top.begin() + ptrdiff_t(begin));
            take(top, begin, end);
        }
        // The blocks above only collected the dependency ids; they are looked up together here.
        lookUpAndMoveOn(top);
        level.swap(next);
        // A level may consist entirely of unknown ids; it then adds nothing and the loop ends on
        // the empty level after it.
        while (!level.empty()) {
            next.clear();
            take(level, 0, level.size());
            lookUpAndMoveOn(level);
            level.swap(next);
        }
        // If the numbering changed, every position noted in this pass is void and the look-ups
        // begin again.
        if (measureIndex->Generation() == generation) break;
    }

    // One entry per walk is enough to point at the data; further cycles in the same walk are
    // skipped without a log entry.
    bool cycleLogged = false;
    // Depth first with an explicit stack, so a long chain of dependencies cannot
    // exhaust the thread's stack: a frame is a measure and the next of its
    // dependencies to visit. A measure being visited is on the walk's path: a
    // dependency on one is a cycle.
    struct Frame {
        Measure* measure;
        int32_t position;
        int next;
        int count;
        uint32_t first;
    };
    std::vector<Frame> stack;
    // Puts a measure on the stack unless it is unknown, already in the result or on the current
    // path. A null `from` marks one of the given ids, which has no dependent measure to name in
    // the log.
    const auto enter = [&](const Found& f, const Measure* from) {
        if (!f.measure) return;
        DependencyNote& note = notes.At(f.position);
        if (note.walk == DependencyNote::kDone) return;
        // If A depends on B and B on A, starting from A gives B, A: the link from B back to A is
        // dropped, and both measures still appear.
        if (note.walk == DependencyNote::kVisiting) {
            if (!cycleLogged) {
                LogFormat(ltExcept,
                          QStringLiteral("TMeasuresEngine.GetMeasureDependencyList: the dependency of measure %s on "
                                         "measure %s closes a cycle and is skipped"),
                          {from ? from->id : QString(), f.measure->id});
                cycleLogged = true;
            }
            return;
        }
        note.walk = DependencyNote::kVisiting;
        stack.push_back({f.measure, f.position, 0, std::max(note.count, 0), note.first});
    };
    for (const Found& f : top) {
        enter(f, nullptr);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            // The position moves on before the dependency is entered, so the walk resumes with the
            // next one when it returns to this frame.
            if (frame.next < frame.count) {
                const Found& dependency = dependencies[frame.first + uint32_t(frame.next++)];
                // Read out first, because enter may push a frame and move the stack's storage; the
                // reference to the frame is not used after that.
                const Measure* from = frame.measure;
                enter(dependency, from);
                continue;
            }
            // Reached when the last dependency is finished, which is what places a measure behind
            // everything it depends on.
            notes.At(frame.position).walk = DependencyNote::kDone;
            result.push_back(frame.measure);
            stack.pop_back();
        }
    }
    return result;
}

// The measure itself comes last in the list; an unknown id gives an empty list.
std::vector<Measure*> TMeasuresEngine::GetMeasureDependencyList(const QString& measureID) const {
    return DependencyOrder(std::vector<QString>{measureID});
}

// Counts stricter than GetRecommendedNotes lists: a note must have at least 16 characters, and its
// transformation a first target that is not deleted. The count can therefore be lower than the
// number of notes listed.
int TMeasuresEngine::GetRecommendedNoteCount() const {
    int count = 0;
    for (const Measure* measure : GetCollectorMeasures()) {
        for (const TransformationV1* transformation : measure->transformations) {
            if (!transformation || !IsRecommendation(transformation) || !transformation->actionV1) continue;
            const TransformationActionV1& action = *transformation->actionV1;
            if (action.targets.IsEmpty() || proposal_detail::IsFirstTargetDeleted(transformation)) continue;
            // A note of 15 UTF-16 units is not counted, one of 16 is.
            if (action.note.size() >= 16) ++count;
        }
    }
    return count;
}

// Lists each note that is not empty, whatever its length and whether or not its targets are
// deleted, in the order of the file's collector measures.
std::vector<TRecommendedNoteInfo> TMeasuresEngine::GetRecommendedNotes() const {
    std::vector<TRecommendedNoteInfo> notes;
    for (const Measure* measure : GetCollectorMeasures()) {
        for (const TransformationV1* transformation : measure->transformations) {
            if (!transformation || !IsRecommendation(transformation) || !transformation->actionV1) continue;
            const TransformationActionV1& action = *transformation->actionV1;
            if (action.note.isEmpty()) continue;
            TRecommendedNoteInfo info;
            info.measureID = measure->id;
            info.transformationID = transformation->id;
            info.note = action.note;
            // An item that cannot be read leaves the name empty; the note is still listed.
            if (const auto item = proposal_detail::ViewTransportItem(action.jsonObject, "GetRecommendedNotes"))
                info.recommendedItemName = item->Name();
            notes.push_back(std::move(info));
        }
    }
    return notes;
}

// Manual incentives of the whole file are searched before any calculated one, so a manual match in
// a late measure wins over a calculated match in an early one.
Measure* TMeasuresEngine::FindMeasureForIncentive(const QString& incentiveID) const {
    if (!fileMeasures) return nullptr;
    for (Measure* measure : fileMeasures->items)
        if (measure && FindByIDExactly(measure->manualIncentives, incentiveID)) return measure;
    for (Measure* measure : fileMeasures->items)
        if (measure && FindByIDExactly(measure->calculatedIncentives, incentiveID)) return measure;
    return nullptr;
}

namespace {

const TransformationV1* FirstTransformationForHash(const Measure* measure, const QString& areaItemHash) {
    for (const TransformationV1* transformation : measure->transformations)
        if (transformation && transformation->filter && transformation->filter->filterHash == areaItemHash)
            return transformation;
    return nullptr;
}

}  // namespace

// Gives the first transformation, in stored order, whose filter has exactly this hash.
// transformationID is left untouched when the result is false.
bool TMeasuresEngine::TryGetTransformationForAreaItem(const QString& measureID, const QString& areaItemHash,
                                                      QString& transformationID) const {
    const Measure* measure = GetMeasure(measureID);
    const TransformationV1* found = measure ? FirstTransformationForHash(measure, areaItemHash) : nullptr;
    if (!found) return false;
    transformationID = found->id;
    return true;
}

// Counts measures, not transformations: a measure with three matching transformations adds one. If
// the second and the fifth measure match, measureID is the second's and the count is 2. Without a
// match measureID keeps its old value.
bool TMeasuresEngine::TryGetMeasureForAreaItem(const QString& areaItemHash, QString& measureID,
                                               int& measureCount) const {
    measureCount = 0;
    if (!fileMeasures) return false;
    for (const Measure* measure : fileMeasures->items) {
        if (!measure || !FirstTransformationForHash(measure, areaItemHash)) continue;
        if (measureCount == 0) measureID = measure->id;
        ++measureCount;
    }
    return measureCount > 0;
}

// ---- proposals --------------------------------------------------------------------------

Proposal* TMeasuresEngine::GetProposal(const QString& id) const {
    // Ignores letter case, while the methods that use FindByIDExactly on the proposals do not.
    return fileProposals ? FindByIDIgnoringCase(fileProposals->items, id) : nullptr;
}

QString TMeasuresEngine::AddProposal(const QString& title, const QString& assumptions) {
    if (!fileProposals || !fileMeasures) return QString();
    auto proposal = std::make_unique<Proposal>();
    proposal->id = NewIDText();
    proposal->title = title;
    proposal->assumptions = assumptions;
    const QString id = proposal->id;
    // The proposal has to be in the list before the next two calls, as both find it by its id.
    fileProposals->items.Add(proposal.release());
    UpdateLastChanged(id);
    AddCollectorMeasureClonesToProposal(id);
    return id;
}

// Deletes the proposal together with the measures it lists. The id must match exactly.
void TMeasuresEngine::DeleteProposal(const QString& id) {
    if (!fileProposals) return;
    Proposal* proposal = FindByIDExactly(fileProposals->items, id);
    if (!proposal) return;
    // A copy is needed because DeleteMeasure removes each id from this very list while the loop
    // runs.
    const std::vector<QString> measureIDs = proposal->measureIDs.Items();
    for (const QString& measureID : measureIDs) DeleteMeasure(measureID);
    fileProposals->items.Remove(proposal);
}

// The result is in dependency order and also contains measures that are merely depended on, so it
// can be longer than the proposal's own list.
std::vector<Measure*> TMeasuresEngine::GetMeasuresForProposal(const QString& proposalID) const {
    const Proposal* proposal = GetProposal(proposalID);
    if (!proposal) return {};
    // The ids are read where they are held: no copy of the list, whose every text
    // would be touched again on a large file.
    return DependencyOrder(proposal->measureIDs.Items());
}

// An unknown proposal or measure is ignored without a message.
void TMeasuresEngine::AddMeasureToProposal(const QString& proposalID, const QString& measureID) {
    Proposal* proposal = GetProposal(proposalID);
    if (proposal && GetMeasure(measureID)) proposal->measureIDs.Add(measureID);
}

void TMeasuresEngine::AddCollectorMeasureClonesToProposal(const QString& proposalID) {
    // The new clones carry fresh ids, so each is the measure its id names: listed
    // straight away instead of being looked up again.
    Proposal* proposal = GetProposal(proposalID);
    if (!proposal) return;
    // The collectors are gathered once, before the first clone is added, so the loop does not meet
    // its own clones.
    for (const Measure* collector : GetCollectorMeasures()) proposal->measureIDs.Add(AddMeasure(collector, true));
}

// Dependencies are checked as well: a listed clone that depends on a collector measure makes the
// result false. A proposal without measures, or an unknown one, gives true.
bool TMeasuresEngine::CheckProposalOnlyContainsProposalMeasures(const QString& proposalD) const {
    for (const Measure* measure : GetMeasuresForProposal(proposalD))
        if (measure->usage != kProposal) return false;
    return true;
}

// Carries the current state of the collector measures over to the proposal's clones, adding
// clones, transformations and targets that are missing. It works in one direction and removes none
// of these: a transformation or target found only in the clone stays as it is.
void TMeasuresEngine::EqualizeProposalMeasures(const QString& proposalID) {
    Proposal* proposal = GetProposal(proposalID);
    if (!proposal) return;
    // Taken before any clone is added, so the list holds the collectors alone.
    const std::vector<Measure*> collectors = GetCollectorMeasures();

    // The proposal's clone of each collector: the first measure, in measureIDs order,
    // whose collectorMeasureID names it (ignoring case). One pass over the ids.
    QHash<proposal_detail::FoldedText, Measure*> clones;
    clones.reserve(qsizetype(proposal->measureIDs.Count()) + qsizetype(collectors.size()));
    for (const QString& id : proposal->measureIDs) {
        Measure* listed = GetMeasure(id);
        if (!listed) continue;
        const proposal_detail::FoldedText key{listed->collectorMeasureID};
        // The first listed measure wins; overwriting the entry would pick the last one instead.
        if (!clones.contains(key)) clones.insert(key, listed);
    }

    // Each collector once, while its objects are at hand: its clone (made when it has
    // none), then the clone's transformations and targets.
    for (const Measure* collector : collectors) {
        const proposal_detail::FoldedText key{collector->id};
        Measure* listedClone = clones.value(key, nullptr);
        // Transformations are looked up through the clone's id, as GetTransformation does.
        // A listed clone is the first measure of the id it was found by, so its own id
        // names it: measures are only appended meanwhile.
        Measure* clone = listedClone;
        if (!listedClone) {
            const QString id = AddMeasure(collector, true);
            // AddMeasure appends, so the new clone is the last element.
            listedClone = fileMeasures->items.Last();
            proposal->measureIDs.Add(id);
            clones.insert(key, listedClone);
            clone = GetMeasure(listedClone->id);
        }
        // A measure naming itself as its collector (stored data can say so) is no
        // clone: copying its targets onto themselves would empty their time records.
        if (!clone || listedClone == collector || clone == collector) continue;
        // Missing transformations are added in a pass of their own, before the second pass copies
        // values onto the clone's live transformations.
        for (int i = 0, n = collector->transformations.Count(); i < n; ++i) {
            const TransformationV1* t = collector->transformations[i];
            if (!t || FindLiveTransformation(clone, t->id)) continue;
            AppendTransformation(listedClone, CloneTransformation(t));
        }
        for (const TransformationV1* t : collector->transformations) {
            if (!t || !t->actionV1) continue;
            TransformationV1* kt = FindLiveTransformation(clone, t->id);
            if (!kt || !kt->actionV1) continue;
            const TransformationActionV1& from = *t->actionV1;
            TransformationActionV1& to = *kt->actionV1;
            // The clone's new item keeps its text while it holds the collector's item.
            if (!SameNewItem(to.jsonObject, from.jsonObject)) to.jsonObject = from.jsonObject;
            // Costs are taken from the collector, but the unit prices in the clone's action are
            // not touched. Prices move between proposals through CopyProposalCostAndPricing.
            to.unitInstallationCost = from.unitInstallationCost;
            to.unitItemCost = from.unitItemCost;
            to.unitMaintenanceItemCost = from.unitMaintenanceItemCost;
            // A note already equal stays: replacing it would free the clone's text and
            // write to the collector's.
            if (to.note != from.note) to.note = from.note;
            const QString ktID = kt->id;
            // The clone's live transformation of that id (kt until then), looked for
            // again only after a change that can make another one the live one: a target
            // appended or a target's deletion changed.
            TransformationV1* live = kt;
            bool liveKnown = true;
            const auto liveTransformation = [&] {
                if (!liveKnown) live = FindLiveTransformation(clone, ktID);
                liveKnown = true;
                return live;
            };
            // Runs from the last target to the first. If two live collector targets name the same
            // area with counts 2 and 5, in that order, the 5 is applied first and the clone's live
            // target ends with 2.
            for (int i = from.targets.Count() - 1; i >= 0; --i) {
                const AreaTarget* a = from.targets[i];
                if (!a) continue;
                // Stays null when the clone has no live target for the area; a deleted one is not
                // revived but gets a new target beside it.
                AreaTarget* counted = nullptr;
                for (AreaTarget* target : to.targets) {
                    if (target && !target->isDeleted && rtl::SameText(target->areaCompareID, a->areaCompareID)) {
                        counted = target;
                        break;
                    }
                }
                if (counted) {
                    counted->count = a->count;
                } else if (TransformationV1* appendTo = liveTransformation()) {
                    AppendAreaTargetCount(appendTo, a->areaCompareID, a->count);
                    liveKnown = false;
                }
                TransformationV1* current = liveTransformation();
                // The target just counted is the live one of its area while kt is live.
                AreaTarget* b = counted && current == kt ? counted
                                : current               ? FindLiveTarget(current, a->areaCompareID)
                                                        : nullptr;
                // Without a live target there is nothing to copy the remaining values to.
                if (!b) continue;
                b->availableIndicator = a->availableIndicator;
                b->installationDateTime = a->installationDateTime;
                b->isOperatingScheduleChanged = a->isOperatingScheduleChanged;
                b->newOperatingSchedule = a->newOperatingSchedule;
                b->newOperatingScheduleInPeak = a->newOperatingScheduleInPeak;
                b->inspectionState = a->inspectionState;
                b->inspectionDate = a->inspectionDate;
                b->monitorInspectionState = a->monitorInspectionState;
                b->monitorInspectionDate = a->monitorInspectionDate;
                // The records are replaced as a whole by deep copies, so the clone owns its own
                // and later edits on either side stay apart.
                b->timeRecords.Clear();
                for (const JSONModel_TimeRecord* record : a->timeRecords)
                    b->timeRecords.Add(CopyByJson(record).release());
                // Compared before the flag is overwritten below. A target deleted in the collector
                // becomes deleted in the clone as well, which can change which transformation
                // counts as live.
                if (b->isDeleted != a->isDeleted) liveKnown = false;
                b->isDeleted = a->isDeleted;
                // Set whatever the collector's target says, as it marks the clone's side.
                b->usedInProposal = true;
                b->controlTargets.Clear();
                for (const ControlTarget* control : a->controlTargets)
                    b->controlTargets.Add(CopyByJson(control).release());
            }
        }
    }
}

// Equal texts are settled without decoding. Otherwise the contents are compared by a helper that
// is made at first need and dropped by SetFile.
bool TMeasuresEngine::SameNewItem(const QString& a, const QString& b) {
    if (a == b) return true;
    if (!newItemContent) newItemContent = std::make_unique<NewItemContent>();
    return newItemContent->Same(a, b);
}

// Carries unit costs and prices from one proposal to another. Measures are paired by their common
// collector and transformations by the id that clones share. Whatever has no partner in the target
// proposal is passed over, and the unit maintenance cost is not copied.
void TMeasuresEngine::CopyProposalCostAndPricing(const QString& fromProposalID, const QString& toProposalID) {
    const Proposal* from = GetProposal(fromProposalID);
    const Proposal* to = GetProposal(toProposalID);
    if (!from || !to) return;
    for (const QString& id : from->measureIDs) {
        const Measure* m = GetMeasure(id);
        if (!m) continue;
        const Measure* n = nullptr;
        for (const QString& targetID : to->measureIDs) {
            const Measure* listed = GetMeasure(targetID);
            if (listed && rtl::SameText(listed->collectorMeasureID, m->collectorMeasureID)) {
                n = listed;
                // The first listed measure of the same collector is taken, as in
                // EqualizeProposalMeasures.
                break;
            }
        }
        if (!n) continue;
        const Measure* source = GetMeasure(m->id);
        const Measure* target = GetMeasure(n->id);
        for (const TransformationV1* t : m->transformations) {
            if (!t) continue;
            const TransformationV1* s = FindLiveTransformation(source, t->id);
            TransformationV1* d = FindLiveTransformation(target, t->id);
            // Both sides need a live transformation with an action; otherwise the target's values
            // stay as they are.
            if (!s || !d || !s->actionV1 || !d->actionV1) continue;
            d->actionV1->unitInstallationCost = s->actionV1->unitInstallationCost;
            d->actionV1->unitInstallationPrice = s->actionV1->unitInstallationPrice;
            d->actionV1->unitItemCost = s->actionV1->unitItemCost;
            d->actionV1->unitItemPrice = s->actionV1->unitItemPrice;
        }
    }
}

// Stamps the proposal with the time and the user of the last change; an unknown id is ignored.
void TMeasuresEngine::UpdateLastChanged(const QString& proposalID) {
    Proposal* proposal = GetProposal(proposalID);
    if (!proposal) return;
    // The local clock value with "Z", as the stored proposals carry it.
    proposal->lastChanged = rtl::DateTimeToIso(rtl::Now());
    const IApplicationServices* app = Application();
    const TKOSettings* settings = app ? app->SettingsObject() : nullptr;
    // Without settings the user is emptied, so the new time is never shown with the previous user.
    proposal->lastChangedUserOID = settings ? settings->UserID().ValueOrDefault() : QString();
}

// ---- additional cost items and incentives of a proposal ----------------------------------

AdditionalCostItem* TMeasuresEngine::AddAddtionalProposalItem(const QString& proposalID) {
    // Adding needs the exact proposal id, whereas the matching get and delete methods ignore its
    // letter case and are exact only about the item's id.
    Proposal* proposal = fileProposals ? FindByIDExactly(fileProposals->items, proposalID) : nullptr;
    if (!proposal) return nullptr;
    auto* item = new AdditionalCostItem();
    item->id = NewIDText();
    proposal->additionalCosts.Add(item);
    // The proposal owns the item; the caller fills it in through this pointer, which ends when the
    // item or its proposal is deleted.
    return item;
}

AdditionalCostItem* TMeasuresEngine::GetAddtionalProposalItem(const QString& proposalID,
                                                              const QString& itemID) const {
    const Proposal* proposal = GetProposal(proposalID);
    return proposal ? FindByIDExactly(proposal->additionalCosts, itemID) : nullptr;
}

void TMeasuresEngine::DeleteAddtionalProposalItem(const QString& proposalID, const QString& itemID) {
    if (Proposal* proposal = GetProposal(proposalID)) DeleteByIDExactly(proposal->additionalCosts, itemID);
}

ManualIncentive* TMeasuresEngine::AddAdditionalProposalIncentive(const QString& proposalID) {
    // Matches the proposal id exactly, as AddAddtionalProposalItem does.
    Proposal* proposal = fileProposals ? FindByIDExactly(fileProposals->items, proposalID) : nullptr;
    if (!proposal) return nullptr;
    auto* incentive = new ManualIncentive();
    incentive->id = NewIDText();
    proposal->additionalProposalIncentives.Add(incentive);
    return incentive;
}

ManualIncentive* TMeasuresEngine::GetAdditionalProposalIncentive(const QString& proposalID,
                                                                 const QString& itemID) const {
    const Proposal* proposal = GetProposal(proposalID);
    return proposal ? FindByIDExactly(proposal->additionalProposalIncentives, itemID) : nullptr;
}

void TMeasuresEngine::DeleteAdditionalProposalIncentive(const QString& proposalID, const QString& itemID) {
    if (Proposal* proposal = GetProposal(proposalID)) DeleteByIDExactly(proposal->additionalProposalIncentives, itemID);
}

// ---- incentives of measures ------------------------------------------------------------------

std::vector<ManualIncentive*> TMeasuresEngine::GetMeasureIncentivesForProposalManual(const QString& proposalID) const {
    // Follows the order of the proposal's own id list. Unlike GetMeasuresForProposal it does not
    // reach measures that are merely depended on. The incentives stay owned by their measures.
    std::vector<ManualIncentive*> result;
    const Proposal* proposal = GetProposal(proposalID);
    if (!proposal) return result;
    for (const QString& id : proposal->measureIDs)
        if (const Measure* measure = GetMeasure(id))
            for (ManualIncentive* incentive : measure->manualIncentives)
                if (incentive) result.push_back(incentive);
    return result;
}

std::vector<CalculatedIncentive*> TMeasuresEngine::GetMeasureIncentivesForProposalCalculated(
    const QString& proposalID) const {
    // Gathered in the same way as the manual ones, with unknown ids and null entries left out.
    std::vector<CalculatedIncentive*> result;
    const Proposal* proposal = GetProposal(proposalID);
    if (!proposal) return result;
    for (const QString& id : proposal->measureIDs)
        if (const Measure* measure = GetMeasure(id))
            for (CalculatedIncentive* incentive : measure->calculatedIncentives)
                if (incentive) result.push_back(incentive);
    return result;
}

// Returns an empty incentive that the measure owns, or null for an unknown measure.
ManualIncentive* TMeasuresEngine::AddMeasureIncentive(const QString& measureID) {
    Measure* measure = GetMeasure(measureID);
    if (!measure) return nullptr;
    auto* incentive = new ManualIncentive();
    incentive->id = NewIDText();
    measure->manualIncentives.Add(incentive);
    return incentive;
}

// Here the incentive's id may differ in letter case, while DeleteMeasureIncentive wants it exact.
ManualIncentive* TMeasuresEngine::GetMeasureIncentiveManual(const QString& measureID, const QString& itemID) const {
    const Measure* measure = GetMeasure(measureID);
    return measure ? FindByIDIgnoringCase(measure->manualIncentives, itemID) : nullptr;
}

CalculatedIncentive* TMeasuresEngine::GetMeasureIncentiveCalculated(const QString& measureID,
                                                                    const QString& itemID) const {
    const Measure* measure = GetMeasure(measureID);
    return measure ? FindByIDIgnoringCase(measure->calculatedIncentives, itemID) : nullptr;
}

void TMeasuresEngine::DeleteMeasureIncentive(const QString& measureID, const QString& itemID) {
    Measure* measure = GetMeasure(measureID);
    if (!measure) return;
    // The calculated incentives are tried only when no manual one has the id, so one call removes
    // at most one incentive.
    if (ManualIncentive* manual = FindByIDExactly(measure->manualIncentives, itemID))
        measure->manualIncentives.Remove(manual);
    else
        DeleteByIDExactly(measure->calculatedIncentives, itemID);
}

// ---- conflicts --------------------------------------------------------------------------------

namespace {

// True when some area is targeted on both sides by targets that are not deleted. Live targets for
// areas 1 and 2 against live ones for 2 and 3 share area 2; if either target for 2 is deleted,
// nothing is shared.
bool SharesLiveArea(const TransformationActionV1& a, const TransformationActionV1& b) {
    for (const AreaTarget* x : a.targets) {
        if (!x || x->isDeleted) continue;
        for (const AreaTarget* y : b.targets)
            if (y && !y->isDeleted && rtl::SameText(x->areaCompareID, y->areaCompareID)) return true;
    }
    return false;
}

// The first live target of `a` sharing an area with a live target of `b`.
const AreaTarget* FirstSharedTarget(const TransformationActionV1& a, const TransformationActionV1& b) {
    for (const AreaTarget* x : a.targets) {
        if (!x || x->isDeleted) continue;
        for (const AreaTarget* y : b.targets)
            if (y && !y->isDeleted && rtl::SameText(x->areaCompareID, y->areaCompareID)) return x;
    }
    return nullptr;
}

}  // namespace

// Checks whether the measure touches the same items in the same areas as the proposal's measures.
// Two transformations conflict when filter hash, class identifier and at least one live area
// agree. The list is emptied first and gets one sentence per conflicting transformation of the
// measure; the result is true exactly when it is not empty.
bool TMeasuresEngine::IsMeasureConcurrentWithProposal(const QString& proposalID, const QString& measureID,
                                                      QStringList& concurrencies) const {
    concurrencies.clear();
    const Proposal* proposal = GetProposal(proposalID);
    const Measure* measure = GetMeasure(measureID);
    if (!proposal || !measure) return false;

    // Collected once, so the nested loop below does not look the measures up again for each
    // transformation.
    std::vector<const TransformationV1*> listed;
    for (const QString& id : proposal->measureIDs)
        if (const Measure* m = GetMeasure(id))
            for (const TransformationV1* p : m->transformations)
                if (p) listed.push_back(p);

    for (const TransformationV1* t : measure->transformations) {
        // Skips "add" on the measure's side only; the proposal's transformations take part
        // whatever their operation.
        if (!t || t->operation == QLatin1String("add") || !t->filter || !t->actionV1) continue;
        for (const TransformationV1* p : listed) {
            if (!p->filter || !p->actionV1) continue;
            if (t->filter->filterHash != p->filter->filterHash) continue;
            if (t->filter->classIdentifier != p->filter->classIdentifier) continue;
            if (!SharesLiveArea(*t->actionV1, *p->actionV1)) continue;

            QString itemName;
            // An unreadable item leaves the name blank in the sentence; the conflict is still
            // reported.
            if (const auto item = proposal_detail::ViewTransportItem(t->actionV1->jsonObject,
                                                                     "IsMeasureConcurrentWithProposal"))
                itemName = item->Name();
            QString holderTitle;
            // The title is that of the first measure in file order holding a transformation with
            // this id. Clones share transformation ids with their collector, so this can be the
            // collector's title.
            for (const Measure* m : fileMeasures->items) {
                if (!m) continue;
                if (FindByIDIgnoringCase(m->transformations, p->id)) {
                    holderTitle = m->title;
                    break;
                }
            }
            // Not null, because SharesLiveArea has just confirmed a common live area for the same
            // pair.
            const AreaTarget* shared = FirstSharedTarget(*t->actionV1, *p->actionV1);
            concurrencies << QStringLiteral("\"%1\" in Area \"%2\" (from Measure \"%3\".)")
                                 .arg(itemName, GetAreaNameForGUID(shared->areaCompareID), holderTitle);
            // One conflict is enough per transformation; further matches in the proposal are not
            // listed.
            break;
        }
    }
    return !concurrencies.isEmpty();
}

// Gives an empty text when no file is bound or no area has the id, so a conflict sentence can
// still be put together for an area that is gone.
QString TMeasuresEngine::GetAreaNameForGUID(const QString& areaID) const {
    if (!fileRef) return QString();
    for (const TIBF_Area* area : *fileRef->Areas())
        if (area && rtl::SameText(CompareIDText(area), areaID)) return area->Name();
    return QString();
}
