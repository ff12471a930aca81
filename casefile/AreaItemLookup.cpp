// The area-item catalogue search: loading searchIndex.csv on a worker thread and the
// two cached filter stages.

#include "casefile/AreaItemLookup.h"

#include "model/ApplicationFolders.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/CatalogueFiles.h"
#include "platform/log/Log.h"
#include "platform/log/WorkerThread.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "casefile/AreaItemPermissions.h"
#include "casefile/ItemLookup.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

const QString TAreaItemLookup::kNotAvailableMessage =
    QStringLiteral("AreaItem lookup list is not yet available. PLease try again later.");
constinit rtl::TTestSeam TAreaItemLookup::LoadSeam("area item lookup load");

// ---- catalogue rows --------------------------------------------------------------------------

TBOSearchItem TBOSearchItem::Clone() const {
    TBOSearchItem copy = *this;
    copy.filterString = filterString + QLatin1Char(' ') + _classIdentifier;
    return copy;
}

namespace {

const QString kIndexFileName = QStringLiteral("searchIndex.csv");
// Lines logged one by one; beyond them only the count of skipped lines is logged.
constexpr int kLoggedSkippedLines = 100;

// A Boolean column: false when missing or empty.
bool OptionalBoolean(const QStringList& fields, int column, bool& value) {
    value = false;
    if (column >= fields.size() || fields[column].isEmpty()) return true;
    return rtl::TryStrToBool(fields[column], value);
}

// What a lower-cased search text holds: its characters (one bit each for a to z and
// 0 to 9, the others sharing the remaining bits) and its pairs of adjacent characters
// (hashed into 512 bits, about a tenth of them set for a row of 50 characters). A text
// holds a word only when its signature holds the word's, so most rows are turned down
// without a substring search.
struct TSearchSignature {
    static constexpr int kPairWords = 8;
    uint64_t chars = 0;
    uint64_t pairs[kPairWords] = {};

    bool Holds(const TSearchSignature& other) const {
        uint64_t missing = (chars & other.chars) ^ other.chars;
        for (int i = 0; i < kPairWords; ++i) missing |= (pairs[i] & other.pairs[i]) ^ other.pairs[i];
        return missing == 0;
    }
    void Add(const TSearchSignature& other) {
        chars |= other.chars;
        for (int i = 0; i < kPairWords; ++i) pairs[i] |= other.pairs[i];
    }
};

uint64_t CharBit(char16_t u) {
    if (u >= u'a' && u <= u'z') return uint64_t(1) << (u - u'a');
    if (u >= u'0' && u <= u'9') return uint64_t(1) << (26 + (u - u'0'));
    return uint64_t(1) << (36 + u % 28);
}

TSearchSignature SignatureOf(QStringView text) {
    TSearchSignature signature;
    char16_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        signature.chars |= CharBit(u);
        if (i > 0) {
            const uint32_t hash = (uint32_t(previous) * 0x9E3779B1u) ^ (uint32_t(u) * 0x85EBCA77u);
            const uint32_t bit = hash >> 23;
            signature.pairs[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
        previous = u;
    }
    return signature;
}

// Whether `text` holds `word`, compared exactly. The words are short and the texts a
// few dozen characters, where a plain scan for the first character beats a general
// substring search.
bool HoldsWord(QStringView text, QStringView word) {
    const qsizetype m = word.size();
    if (m == 0) return true;
    if (m > text.size()) return false;
    const char16_t* w = word.utf16();
    const char16_t first = w[0];
    const char16_t* p = text.utf16();
    const char16_t* last = p + (text.size() - m);
    for (; p <= last; ++p)
        if (*p == first && std::equal(w + 1, w + m, p + 1)) return true;
    return false;
}

// A word of a search text; a word of one letter or digit is decided by the signature
// alone.
struct TSearchWord {
    QString text;
    bool signatureDecides = false;
};

std::vector<TSearchWord> SearchWordsOf(const QStringList& words, TSearchSignature& needed) {
    std::vector<TSearchWord> result;
    result.reserve(static_cast<size_t>(words.size()));
    for (const QString& word : words) {
        const char16_t u = word.size() == 1 ? word[0].unicode() : 0;
        result.push_back({word, (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')});
        needed.Add(SignatureOf(word));
    }
    return result;
}

QString Unescaped(const QString& field) {
    if (!field.contains(QLatin1String(">><<"))) return field;
    QString text = field;
    return text.replace(QLatin1String(">><<"), QLatin1String("\""));
}

}  // namespace

bool ReadSearchIndexLine(const QString& line, TBOSearchItem& item, TSearchIndexKind& kind, QString& problem) {
    const QStringList fields = rtl::SplitDelimited(line, QLatin1Char(','), QLatin1Char('"'));
    bool recommended = false;
    bool both = false;
    if (!OptionalBoolean(fields, 6, recommended)) {
        problem = QStringLiteral("column 6 is not a Boolean");
        return false;
    }
    if (!OptionalBoolean(fields, 9, both)) {
        problem = QStringLiteral("column 9 is not a Boolean");
        return false;
    }
    kind = recommended ? (both ? TSearchIndexKind::NotListed : TSearchIndexKind::RecommendedOnly)
                       : (both ? TSearchIndexKind::Both : TSearchIndexKind::ExistingOnly);
    // A line listed nowhere is not read further.
    if (kind == TSearchIndexKind::NotListed) return true;

    if (fields.size() < 8) {
        problem = QStringLiteral("it has %1 columns, at least 8 are needed").arg(fields.size());
        return false;
    }
    const QString& id = fields[2];
    if (id.size() != 38 || !id.startsWith(QLatin1Char('{')) || !id.endsWith(QLatin1Char('}')) ||
        !rtl::TGUID::TryParse(id, item.itemID)) {
        problem = QStringLiteral("column 2 is not a GUID");
        return false;
    }
    if (!rtl::TryStrToBool(fields[3], item.isControl)) {
        problem = QStringLiteral("column 3 is not a Boolean");
        return false;
    }
    if (!OptionalBoolean(fields, 8, item.isAllFundingSources)) {
        problem = QStringLiteral("column 8 is not a Boolean");
        return false;
    }
    if (!OptionalBoolean(fields, 10, item.mustBeChanged)) {
        problem = QStringLiteral("column 10 is not a Boolean");
        return false;
    }
    item.filterString = Unescaped(fields[0]);
    item._classIdentifier = fields[1];
    item.objectCaption = Unescaped(fields[4]);
    item.itemHash = fields[5];
    item.FilterProperty = Unescaped(fields[7]);
    item.tag.clear();
    item.detail1.clear();
    item.detail2.clear();
    if (both) {
        item.isRecommendedItem = true;
        item.isExistingItem = true;
    } else {
        item.isRecommendedItem = recommended;
        item.isExistingItem = !recommended;
    }
    return true;
}

// ---- the load ------------------------------------------------------------------------------

struct TAreaItemLookup::TLoad {
    std::mutex mutex;
    std::condition_variable changed;  // pause, resume, terminate, paused and left

    // Requests of the lookup (any thread) to the running load.
    std::atomic<bool> wantPause{false};
    std::atomic<bool> wantTerminate{false};
    // Counts Resume calls: a load woken by one reads at least one line before a
    // pause asked for meanwhile holds it again.
    uint64_t resumes = 0;  // guarded by `mutex`
    // What the load reports.
    std::atomic<bool> paused{false};
    std::atomic<bool> left{false};  // the load has left its work; only its completion is to come
    std::atomic<bool> available{false};
    std::atomic<bool> isInFindStage{false};
    std::atomic<int> currentItem{0};
    std::atomic<int> totalItems{1};
    std::atomic<TWorkerThread*> threadReference{nullptr};

    // Written by the load before it reports `available`, read by the lookup only
    // while available; all in load order, one entry per row (the text starts one more).
    std::vector<TBOSearchItem> rows;        // every loaded row as read
    std::vector<TBOSearchItem> searchRows;  // the rows' clones, whose class identifier is searchable
    // The clones' search texts, lower-cased, one after the other: a keystroke reads
    // them in load order, so they are read as one stream.
    std::vector<char16_t> searchKeyText;
    std::vector<uint32_t> searchKeyStarts;  // where each row's text starts; one more for the end
    std::vector<QString> captionKeys;       // the rows' objectCaption, lower-cased
    std::vector<TSearchSignature> searchSignatures;  // of each search key
    std::vector<QString> classNames;   // the distinct class identifiers, lower-cased
    std::vector<uint32_t> rowClasses;  // each row's entry in classNames

    void ClearRows() {
        rows.clear();
        searchRows.clear();
        searchKeyText.clear();
        searchKeyStarts.clear();
        captionKeys.clear();
        searchSignatures.clear();
        classNames.clear();
        rowClasses.clear();
    }
    // Hands the rows read over in load order (existing only, both, recommended only;
    // file order within each) with their search forms.
    void Publish(std::vector<TBOSearchItem>& read, const std::vector<TSearchIndexKind>& kinds);

    // The lookup, for the completion; cleared when the lookup goes (main thread only).
    TAreaItemLookup* owner = nullptr;

    void ResetProgress() {
        isInFindStage = true;
        currentItem = 0;
        totalItems = 1;
    }

    // Between two lines: waits while asked to pause; false when asked to stop.
    bool Checkpoint() {
        if (wantPause.load()) {
            std::unique_lock lock(mutex);
            if (wantPause && !wantTerminate) {
                const uint64_t seen = resumes;
                paused = true;
                changed.notify_all();
                changed.wait(lock, [this, seen] { return !wantPause || wantTerminate || resumes != seen; });
                paused = false;
                changed.notify_all();
            }
        }
        return !wantTerminate.load();
    }

    void Run();
    // Reads the listed rows of the index in file order with their kinds; false when
    // asked to stop.
    bool ReadIndex(std::vector<TBOSearchItem>& read, std::vector<TSearchIndexKind>& kinds);
};

void TAreaItemLookup::TLoad::Publish(std::vector<TBOSearchItem>& read, const std::vector<TSearchIndexKind>& kinds) {
    const size_t count = read.size();
    std::vector<TBOSearchItem> loaded;
    std::vector<TBOSearchItem> clones;
    std::vector<char16_t> keyText;
    std::vector<uint32_t> keyStarts;
    std::vector<QString> captions;
    std::vector<TSearchSignature> signatures;
    std::vector<QString> classes;
    std::vector<uint32_t> classOfRow;
    QHash<QString, uint32_t> classIndex;
    classOfRow.reserve(count);
    loaded.reserve(count);
    clones.reserve(count);
    keyStarts.reserve(count + 1);
    size_t keyLength = 0;
    for (const TBOSearchItem& row : read)
        keyLength += static_cast<size_t>(row.filterString.size() + 1 + row._classIdentifier.size());
    keyText.reserve(keyLength);
    captions.reserve(count);
    signatures.reserve(count);
    for (TSearchIndexKind pass : {TSearchIndexKind::ExistingOnly, TSearchIndexKind::Both,
                                  TSearchIndexKind::RecommendedOnly}) {
        for (size_t i = 0; i < count; ++i) {
            if (kinds[i] != pass) continue;
            TBOSearchItem& row = read[i];
            clones.push_back(row.Clone());
            const QString key = rtl::AsciiLowerCase(clones.back().filterString);
            keyStarts.push_back(static_cast<uint32_t>(keyText.size()));
            keyText.insert(keyText.end(), key.utf16(), key.utf16() + key.size());
            signatures.push_back(SignatureOf(key));
            captions.push_back(rtl::AsciiLowerCase(row.objectCaption));
            const QString lowerClass = rtl::AsciiLowerCase(row._classIdentifier);
            auto known = classIndex.constFind(lowerClass);
            if (known == classIndex.cend()) {
                known = classIndex.insert(lowerClass, static_cast<uint32_t>(classes.size()));
                classes.push_back(lowerClass);
            }
            classOfRow.push_back(*known);
            loaded.push_back(std::move(row));
        }
    }
    read.clear();
    keyStarts.push_back(static_cast<uint32_t>(keyText.size()));
    // Nothing is handed over unless everything was built.
    rows = std::move(loaded);
    searchRows = std::move(clones);
    searchKeyText = std::move(keyText);
    searchKeyStarts = std::move(keyStarts);
    captionKeys = std::move(captions);
    searchSignatures = std::move(signatures);
    classNames = std::move(classes);
    rowClasses = std::move(classOfRow);
}

void TAreaItemLookup::TLoad::Run() {
    // However the load leaves (finished, stopped, or ended by an error the worker
    // logs), the lookup learns that it has left its work.
    auto leave = qScopeGuard([this] {
        isInFindStage = false;
        {
            std::lock_guard lock(mutex);
            paused = false;
            left = true;
        }
        changed.notify_all();
    });
    ResetProgress();
    LogMessage(ltInfo, QStringLiteral("TAreaItemLookup.Initialize: start"));
    LoadSeam.Pass();

    std::vector<TBOSearchItem> read;
    std::vector<TSearchIndexKind> kinds;
    bool stopped = false;
    std::exception_ptr error;
    try {
        stopped = !ReadIndex(read, kinds);
    } catch (...) {
        error = std::current_exception();
    }
    // What was read is offered unless the load was stopped, also when an error ended it.
    if (!stopped) {
        Publish(read, kinds);
        available = true;
    }
    if (error) std::rethrow_exception(error);
    LogMessage(ltInfo, QStringLiteral("TAreaItemLookup.Initialize: end"));
}

bool TAreaItemLookup::TLoad::ReadIndex(std::vector<TBOSearchItem>& read, std::vector<TSearchIndexKind>& kinds) {
    const QString filename = rtl::PathCombine(GetCSVFolder(), kIndexFileName);
    if (!QFile::exists(filename)) return true;
    const QString text = ReadCatalogueFile(filename, kCatalogueFileSizeLimit);
    QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    // The end of the last line is not the start of another.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    totalItems = static_cast<int>(lines.size());
    read.reserve(static_cast<size_t>(lines.size()));
    kinds.reserve(static_cast<size_t>(lines.size()));
    int skipped = 0;
    bool stopped = false;
    TBOSearchItem item;
    for (int i = 0; i < lines.size(); ++i) {
        if (!Checkpoint()) {
            stopped = true;
            break;
        }
        currentItem = i;
        QStringView line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        TSearchIndexKind kind = TSearchIndexKind::NotListed;
        QString problem;
        if (!ReadSearchIndexLine(line.toString(), item, kind, problem)) {
            if (++skipped <= kLoggedSkippedLines)
                LogFormat(ltInfo, QStringLiteral("TAreaItemLookup.Initialize: line %d of %s skipped: %s"),
                          {i + 1, kIndexFileName, problem});
            continue;
        }
        if (kind == TSearchIndexKind::NotListed) continue;
        read.push_back(item);
        kinds.push_back(kind);
    }
    if (!stopped) currentItem = static_cast<int>(lines.size());
    if (skipped > 0)
        LogFormat(ltInfo, QStringLiteral("TAreaItemLookup.Initialize: %d lines of %s skipped"),
                  {skipped, kIndexFileName});
    return !stopped;
}

// ---- the lookup ------------------------------------------------------------------------------

TAreaItemLookup::TAreaItemLookup() : FLoad(std::make_shared<TLoad>()) { FLoad->owner = this; }

TAreaItemLookup::~TAreaItemLookup() {
    if (IsThreadRunning()) {
        wantInitialize = false;
        TerminateThread();
    }
    // A completion still to come finds no lookup and does nothing.
    FLoad->owner = nullptr;
}

bool TAreaItemLookup::IsListAvailable() const { return FLoad->available.load(); }
bool TAreaItemLookup::IsThreadRunning() const { return FLoad->threadReference.load() != nullptr; }
bool TAreaItemLookup::IsPaused() const { return FLoad->paused.load(); }

void TAreaItemLookup::GetThreadProgressInfo(bool& isInFindStage, int& currentItem, int& totalItems) const {
    isInFindStage = FLoad->isInFindStage.load();
    currentItem = FLoad->currentItem.load();
    totalItems = FLoad->totalItems.load();
}

const std::vector<TBOSearchItem>& TAreaItemLookup::UnfilteredItems() const {
    static const std::vector<TBOSearchItem> none;
    return IsListAvailable() ? FLoad->rows : none;
}

int TAreaItemLookup::TotalCount() const { return static_cast<int>(UnfilteredItems().size()); }

int TAreaItemLookup::FilterCount() const {
    if (!IsListAvailable()) return 0;
    return static_cast<int>(filteredItems.empty() ? programFilteredItems.size() : filteredItems.back()->items.size());
}

void TAreaItemLookup::ClearLists() {
    FLoad->ClearRows();
    programFilteredItems.clear();
    filteredItems.clear();
    currentFilter.clear();
}

void TAreaItemLookup::Reset() {
    if (IsThreadRunning()) {
        wantReset = true;
        return;
    }
    FLoad->available = false;
    FLoad->ResetProgress();
    ClearLists();
    wantReset = false;
    currentProgram = nullptr;
    currentUseExistingItems = false;
    currentUseRecommendationItems = false;
    // The first stage is built again from the new rows, even for the same arguments.
    rebuildFilter = true;
}

bool TAreaItemLookup::Initialize() {
    Reset();
    if (IsThreadRunning()) {
        wantInitialize = true;
        return true;
    }
    StartLoad();
    return true;
}

void TAreaItemLookup::StartLoad() {
    TLoad& load = *FLoad;
    // Requests made for an earlier load are forgotten here, before the worker runs,
    // so none made after Initialize returns is lost.
    load.wantPause = false;
    load.wantTerminate = false;
    load.paused = false;
    load.left = false;
    load.ResetProgress();
    std::shared_ptr<TLoad> shared = FLoad;
    load.threadReference = TWorkerThreads::ScheduleThread(
        [shared](TWorkerThread*) { shared->Run(); },
        [shared](rtl::TObject*) {
            if (shared->owner) shared->owner->OnLoadTerminated();
        });
}

void TAreaItemLookup::OnLoadTerminated() {
    TLoad& load = *FLoad;
    load.paused = false;
    load.threadReference = nullptr;
    if (load.wantTerminate || wantReset) {
        // Stopped, or asked to start over: the rows are dropped.
        load.available = false;
        load.ResetProgress();
        ClearLists();
        wantReset = false;
        currentProgram = nullptr;
        rebuildFilter = true;
        if (wantInitialize) {
            wantInitialize = false;
            StartLoad();
        }
        return;
    }
    load.available = true;
}

void TAreaItemLookup::Pause() {
    std::lock_guard lock(FLoad->mutex);
    FLoad->wantPause = true;
}

void TAreaItemLookup::Resume() {
    {
        std::lock_guard lock(FLoad->mutex);
        FLoad->wantPause = false;
        ++FLoad->resumes;
        // The load is on its way; a later WaitForPause waits for it to pause again.
        FLoad->paused = false;
    }
    FLoad->changed.notify_all();
}

bool TAreaItemLookup::WaitForPause() const {
    TLoad& load = *FLoad;
    if (!IsThreadRunning()) return false;
    std::unique_lock lock(load.mutex);
    load.changed.wait(lock, [&load] { return load.paused || load.left || !load.wantPause; });
    return load.paused;
}

void TAreaItemLookup::TerminateThread() {
    if (!IsThreadRunning()) return;
    TLoad& load = *FLoad;
    wantReset = true;
    // A restart asked for before the stop is dropped; one asked for after it is not.
    wantInitialize = false;
    {
        std::lock_guard lock(load.mutex);
        load.wantTerminate = true;
        load.wantPause = false;
    }
    load.changed.notify_all();
    {
        std::unique_lock lock(load.mutex);
        load.changed.wait(lock, [&load] { return load.left.load(); });
    }
    // A load that read its last line before it saw the request has already published
    // its rows; they are dropped with the others when the completion runs, and are not
    // offered meanwhile.
    load.available = false;
}

// ---- filtering -------------------------------------------------------------------------------

void TAreaItemLookup::RaiseIfNotAvailable() const {
    if (!IsListAvailable()) throw rtl::Exception(kNotAvailableMessage);
}

void TAreaItemLookup::ClearFilter() {
    programFilteredItems.clear();
    filteredItems.clear();
    currentFilter.clear();
    currentProgram = nullptr;
    rebuildFilter = true;
}

const std::vector<const TBOSearchItem*>& TAreaItemLookup::FilteredList() const {
    RaiseIfNotAvailable();
    return filteredItems.empty() ? programFilteredItems : filteredItems.back()->items;
}

bool TAreaItemLookup::SameStageArguments(const TIBF_Program* program, bool useExistingItems,
                                         bool useRecommendationItems, const QString& classIdentifier,
                                         const QString& classModuleName, const QStringList* excludedHashes,
                                         bool strict, bool exclude) const {
    if (rebuildFilter) return false;
    if (program != currentProgram || useExistingItems != currentUseExistingItems ||
        useRecommendationItems != currentUseRecommendationItems || classIdentifier != currentClassIdentifier ||
        classModuleName != currentClassModuleName || strict != currentIsStrictClassIdentifierSelection ||
        exclude != currentIsExcludeClassIdentifier)
        return false;
    const QStringList none;
    return (excludedHashes ? *excludedHashes : none) == currentExcludedHashes;
}

namespace {

// The program's filter value: the building type or the zip of the current file,
// as the program's filter column names it.
QString ProgramFilterValue(const TIBF_Program* program) {
    if (!program) return QString();
    const QString column = program->FilterColumn().ValueOrDefault();
    if (column.isEmpty()) return QString();
    const TIBF_File* file = Application() ? Application()->CurrentFile() : nullptr;
    if (!file) return QString();
    if (rtl::SameText(column, QStringLiteral("BuildingInfo.BuildingType")))
        return file->BuildingInfo() ? file->BuildingInfo()->BuildingType() : QString();
    if (rtl::SameText(column, QStringLiteral("ClientInfo.Zip")))
        return file->ClientInfo() ? file->ClientInfo()->Zip() : QString();
    return QString();
}

QSet<QString> LowerSet(const QStringList& texts) {
    QSet<QString> set;
    set.reserve(texts.size());
    for (const QString& text : texts) set.insert(rtl::AsciiLowerCase(text));
    return set;
}

}  // namespace

void TAreaItemLookup::BuildProgramStage(const TCatalogueFundingFilter& fundingFilter) {
    programFilteredItems.clear();
    filteredItems.clear();
    currentFilter.clear();

    QStringList allowed;
    if (!currentClassIdentifier.isEmpty()) {
        allowed = currentIsStrictClassIdentifierSelection
                      ? QStringList{currentClassIdentifier}
                      : AreaItemClassMappings().GetListOfClassIdentifiersInSameModule(currentClassIdentifier);
    } else if (!currentClassModuleName.isEmpty()) {
        allowed = AreaItemClassMappings().GetListOfClassIdentifiersInModule(currentClassModuleName);
    }
    currentAllowedClassIdentifiers = LowerSet(allowed);
    if (currentIsExcludeClassIdentifier) currentAllowedClassIdentifiers.remove(currentClassIdentifier);
    const bool noClassPasses = currentAllowedClassIdentifiers.isEmpty() &&
                               (currentIsStrictClassIdentifierSelection || currentIsExcludeClassIdentifier);

    const QSet<QString> excluded = LowerSet(currentExcludedHashes);
    const QSet<QString> fundedItems = fundingFilter.active ? LowerSet(fundingFilter.catalogItemIDs) : QSet<QString>();
    programFilerColumnValue = ProgramFilterValue(currentProgram);
    const TAreaItemPermissions* permissions = Application() ? Application()->Permissions() : nullptr;

    const TLoad& load = *FLoad;
    // Whether a class passes the permission and class rules, decided once per class.
    std::vector<char> classPasses(load.classNames.size());
    for (size_t c = 0; c < load.classNames.size(); ++c) {
        const QString& lower = load.classNames[c];
        bool passes = !noClassPasses;
        if (passes && permissions) passes = permissions->IsAllowedAreaItemClass(lower);
        if (passes && !currentAllowedClassIdentifiers.isEmpty()) passes = currentAllowedClassIdentifiers.contains(lower);
        classPasses[c] = passes;
    }

    for (size_t i = 0; i < load.searchRows.size(); ++i) {
        if (!classPasses[load.rowClasses[i]]) continue;
        const TBOSearchItem& row = load.searchRows[i];
        if (!((row.isRecommendedItem && currentUseRecommendationItems) ||
              (row.isExistingItem && currentUseExistingItems)))
            continue;
        const QString& caption = load.captionKeys[i];
        if (!excluded.isEmpty() && excluded.contains(caption)) continue;
        if (fundingFilter.active && !row.isAllFundingSources && !fundedItems.contains(caption)) continue;
        if (!programFilerColumnValue.isEmpty() && !row.FilterProperty.isEmpty() &&
            !rtl::SameText(programFilerColumnValue, row.FilterProperty))
            continue;
        programFilteredItems.push_back(&row);
    }
}

void TAreaItemLookup::Filter(const QString& searchText, const TIBF_Program* program, const QString& classModuleName,
                             bool useExistingItems, bool useRecommendationItems, const QString& classIdentifier,
                             const QStringList* excludedHashes, const TCatalogueFundingFilter& fundingFilter,
                             bool isStrictClassIdentifierSelection, bool isExcludeClassIdentifier) {
    RaiseIfNotAvailable();
    lastScanned = 0;
    const QString lowerClass = rtl::AsciiLowerCase(classIdentifier);
    const QString lowerModule = rtl::AsciiLowerCase(classModuleName);
    if (!SameStageArguments(program, useExistingItems, useRecommendationItems, lowerClass, lowerModule,
                            excludedHashes, isStrictClassIdentifierSelection, isExcludeClassIdentifier)) {
        currentProgram = program;
        currentUseExistingItems = useExistingItems;
        currentUseRecommendationItems = useRecommendationItems;
        currentClassIdentifier = lowerClass;
        currentClassModuleName = lowerModule;
        currentIsStrictClassIdentifierSelection = isStrictClassIdentifierSelection;
        currentIsExcludeClassIdentifier = isExcludeClassIdentifier;
        currentExcludedHashes = excludedHashes ? *excludedHashes : QStringList();
        BuildProgramStage(fundingFilter);
    }
    rebuildFilter = false;
    FilterText(searchText);
}

void TAreaItemLookup::DropStagesAfter(int index) { filteredItems.resize(static_cast<size_t>(index + 1)); }

void TAreaItemLookup::FilterText(const QString& searchText) {
    const QString text = rtl::AsciiLowerCase(searchText);
    const QStringList words = SearchWords(text);
    if (words == SearchWords(currentFilter)) return;

    if (text.isEmpty()) {
        filteredItems.clear();
        currentFilter.clear();
        return;
    }

    // The newest stage whose text is a prefix of the new one: the stages after it are
    // dropped and its rows are the source; without one, the first stage's rows are.
    auto fromNewestPrefixStage = [&]() -> const std::vector<const TBOSearchItem*>* {
        for (int i = static_cast<int>(filteredItems.size()) - 1; i >= 0; --i) {
            if (text.startsWith(filteredItems[static_cast<size_t>(i)]->filter)) {
                DropStagesAfter(i);
                return &filteredItems.back()->items;
            }
        }
        filteredItems.clear();
        return &programFilteredItems;
    };

    const std::vector<const TBOSearchItem*>* source = nullptr;
    if (!currentFilter.isEmpty() && text.startsWith(currentFilter)) {
        source = filteredItems.empty() ? &programFilteredItems : &filteredItems.back()->items;
    } else if (currentFilter.startsWith(text)) {
        for (size_t i = 0; i < filteredItems.size(); ++i) {
            if (filteredItems[i]->filter == text) {
                DropStagesAfter(static_cast<int>(i));
                currentFilter = text;
                return;
            }
        }
        source = fromNewestPrefixStage();
    } else if (!currentFilter.isEmpty()) {
        source = fromNewestPrefixStage();
    } else {
        filteredItems.clear();
        source = &programFilteredItems;
    }

    auto stage = std::make_unique<TItemLookupFilterItem>();
    stage->filter = text;
    TSearchSignature needed;
    const std::vector<TSearchWord> searchWords = SearchWordsOf(words, needed);
    const TLoad& load = *FLoad;
    const TBOSearchItem* base = load.searchRows.data();
    for (const TBOSearchItem* item : *source) {
        const size_t index = static_cast<size_t>(item - base);
        if (!load.searchSignatures[index].Holds(needed)) continue;
        const QStringView key(load.searchKeyText.data() + load.searchKeyStarts[index],
                              load.searchKeyStarts[index + 1] - load.searchKeyStarts[index]);
        bool all = true;
        for (const TSearchWord& word : searchWords) {
            if (!word.signatureDecides && !HoldsWord(key, word.text)) {
                all = false;
                break;
            }
        }
        if (all) stage->items.push_back(item);
    }
    lastScanned = static_cast<int>(source->size());
    filteredItems.push_back(std::move(stage));
    currentFilter = text;
}

// ---- pausing around a save -------------------------------------------------------------------

TAreaItemLookupPause::TAreaItemLookupPause(TAreaItemLookup* lookup) {
    if (!lookup || lookup->IsListAvailable()) return;
    FLookup = lookup;
    FLookup->Pause();
    FLookup->WaitForPause();
}

TAreaItemLookupPause::~TAreaItemLookupPause() {
    if (FLookup) FLookup->Resume();
}
