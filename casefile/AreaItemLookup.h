#pragma once
// The area-item catalogue search of the add-item screens. The catalogue index is
// "searchIndex.csv" in the catalogue folder (TAVO/CSV), written by the
// synchronisation with the catalogue. TAreaItemLookup loads it once on a worker
// thread and answers filter requests in two cached stages: the rows of the program
// and the screen's arguments, rebuilt only when those arguments change, and a stack
// of text stages, one per typed prefix, so that typing and deleting characters never
// scans more than one list.
//
// Order of the loaded rows: items that are only existing items, then items that are
// both existing and recommended, then items that are only recommended, each group in
// file order. A line that cannot be read is skipped and logged; the load goes on.
//
// Threads: the load runs on a worker thread; its completion runs on the main thread.
// Pause, Resume, WaitForPause, IsPaused, IsListAvailable and IsThreadRunning may be
// called on any thread (the synchronisation job saves on its worker); everything else
// belongs to the main thread.

#include "platform/rtl/Guid.h"
#include "platform/rtl/TestSeam.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TIBF_Program;
class TWorkerThread;

// One catalogue row.
class TBOSearchItem {
public:
    QString filterString;  // the searchable text
    QString tag;
    QString _classIdentifier;
    rtl::TGUID itemID;
    bool isControl = false;
    // The row's display text; also what excluded entries and funding-source catalogue
    // ids are compared with.
    QString objectCaption;
    QString detail1;
    QString detail2;
    QString itemHash;
    bool isRecommendedItem = false;
    QString FilterProperty;  // compared with the program's filter value
    bool isAllFundingSources = false;
    bool isExistingItem = false;
    bool mustBeChanged = false;

    // A copy of every field, whose filterString also holds the class identifier
    // (after one blank), so the class identifier is searchable too.
    TBOSearchItem Clone() const;
};

// How a line of the index takes part in the load.
enum class TSearchIndexKind {
    ExistingOnly,     // loaded first
    Both,             // existing and recommended, loaded second
    RecommendedOnly,  // loaded last
    NotListed,        // marked recommended and both: listed nowhere
};

// Reads one line of the index: fields split at commas, the double quote quoting
// (blanks stay inside fields), ">><<" in columns 0, 4 and 7 standing for a double
// quote. Columns 0 to 5 and 7 are required; column 2 is a GUID in its 38-character
// braced form, column 3 a Boolean ("true" or "false" in any case, or a number: not 0
// is true); columns 6, 8, 9 and 10 are false when missing or empty, else Booleans
// read the same way. False, with the reason in `problem`, for a line that breaks
// these rules.
bool ReadSearchIndexLine(const QString& line, TBOSearchItem& item, TSearchIndexKind& kind, QString& problem);

// The funding-source part of a filter: when active, only rows that qualify for every
// source or whose objectCaption is one of `catalogItemIDs` (ignoring the case of
// ASCII letters) pass. The measures engine's funding-source helper builds it from the
// file's selected sources (engine/proposal/CatalogueFundingFilter.h).
struct TCatalogueFundingFilter {
    bool active = false;
    QStringList catalogItemIDs;
};

class TAreaItemLookup {
public:
    // "AreaItem lookup list is not yet available. PLease try again later."
    static const QString kNotAvailableMessage;
    // The seam a load passes on its worker thread before it reads the index.
    static rtl::TTestSeam LoadSeam;

    // One text stage: its lower-cased search text and the rows that matched (rows of
    // the program-filtered list; the lookup owns them).
    class TItemLookupFilterItem {
    public:
        QString filter;
        std::vector<const TBOSearchItem*> items;
    };

    TAreaItemLookup();
    // Stops a running load (waiting until it has left its work); its completion then
    // does nothing.
    ~TAreaItemLookup();
    TAreaItemLookup(const TAreaItemLookup&) = delete;
    TAreaItemLookup& operator=(const TAreaItemLookup&) = delete;

    // Forgets the catalogue and loads it again on a worker thread. When a load is
    // running it is only asked to start over: its rows are dropped when it ends and a
    // new load starts then. Returns true.
    bool Initialize();

    // Narrows the catalogue for a screen. The first stage keeps the rows of the
    // program and the arguments (permitted classes, the class or its module, existing
    // or recommended kind, not excluded, covered by the funding filter, matching the
    // program's filter column); it is rebuilt only when the program (the same
    // object), a switch, the class identifier, the module name or the excluded
    // entries differ from the last call, or after ClearFilter. The funding filter is
    // not compared: a screen that changes it calls ClearFilter. Then the search text
    // picks the text stage (see the file comment). `excludedHashes` may be null.
    // Raises rtl::Exception (kNotAvailableMessage) before a load has completed.
    void Filter(const QString& searchText, const TIBF_Program* program, const QString& classModuleName,
                bool useExistingItems, bool useRecommendationItems, const QString& classIdentifier,
                const QStringList* excludedHashes, const TCatalogueFundingFilter& fundingFilter,
                bool isStrictClassIdentifierSelection, bool isExcludeClassIdentifier);
    // The rows of the newest text stage, or of the first stage when there is none;
    // owned by the lookup, valid until the next Filter, ClearFilter or Initialize.
    // Raises as Filter does.
    const std::vector<const TBOSearchItem*>& FilteredList() const;
    // Drops the stages and forgets the program they were built for: the next Filter
    // rebuilds the first stage.
    void ClearFilter();

    bool IsListAvailable() const;
    // A load is held (running, or finished with its completion still to run).
    bool IsThreadRunning() const;
    bool IsInitializing() const { return IsThreadRunning(); }
    // The running load waits between two lines.
    bool IsPaused() const;

    // Asks a running load to wait between two lines until Resume (or TerminateThread).
    // The requests do not nest: the last one counts. A load started later does not
    // see an earlier request.
    void Pause();
    void Resume();
    // Waits until the running load has paused, or has left its work, or is no longer
    // asked to pause; at once when none runs. The load needs nothing of the calling
    // thread meanwhile, so the main thread may wait. Returns IsPaused().
    bool WaitForPause() const;
    // Stops a running load and waits until it has left its work; at once when none
    // runs. The catalogue is then not available until the next Initialize.
    void TerminateThread();

    // Progress of the load: whether it is loading, lines handled and lines in all.
    void GetThreadProgressInfo(bool& isInFindStage, int& currentItem, int& totalItems) const;
    int FilterCount() const;
    int TotalCount() const;
    int TotalTagAndProgramFilteredCount() const { return static_cast<int>(programFilteredItems.size()); }

    // Every loaded row, in load order (main thread, while available).
    const std::vector<TBOSearchItem>& UnfilteredItems() const;
    // The text stages, oldest first.
    const std::vector<std::unique_ptr<TItemLookupFilterItem>>& Stages() const { return filteredItems; }
    // Rows the last Filter compared with its search text (0 when it built no stage).
    int ScannedCount() const { return lastScanned; }

private:
    // The load's state, shared with its worker thread and its completion.
    struct TLoad;

    void Reset();
    void StartLoad();
    void ClearLists();
    void OnLoadTerminated();
    void RaiseIfNotAvailable() const;
    bool SameStageArguments(const TIBF_Program* program, bool useExistingItems, bool useRecommendationItems,
                            const QString& classIdentifier, const QString& classModuleName,
                            const QStringList* excludedHashes, bool strict, bool exclude) const;
    void BuildProgramStage(const TCatalogueFundingFilter& fundingFilter);
    void FilterText(const QString& searchText);
    void DropStagesAfter(int index);

    std::shared_ptr<TLoad> FLoad;

    // The rows that pass the first stage, in load order: the load's clones of the
    // rows, whose search text holds the class identifier too.
    std::vector<const TBOSearchItem*> programFilteredItems;
    std::vector<std::unique_ptr<TItemLookupFilterItem>> filteredItems;

    bool wantReset = false;
    bool wantInitialize = false;
    bool rebuildFilter = false;

    const TIBF_Program* currentProgram = nullptr;
    QString currentClassIdentifier;
    bool currentUseExistingItems = false;
    bool currentUseRecommendationItems = false;
    QStringList currentExcludedHashes;
    QSet<QString> currentAllowedClassIdentifiers;
    QString currentClassModuleName;
    bool currentIsStrictClassIdentifierSelection = false;
    bool currentIsExcludeClassIdentifier = false;
    QString programFilerColumnValue;
    QString currentFilter;
    int lastScanned = 0;
};

// Pauses a catalogue load that has not yet made its list available for the life of
// the object (a save, removing areas and items, rehashing files): asks it to pause
// and waits for it; the destructor asks it to resume. Nothing without a lookup.
class TAreaItemLookupPause {
public:
    explicit TAreaItemLookupPause(TAreaItemLookup* lookup);
    ~TAreaItemLookupPause();
    TAreaItemLookupPause(const TAreaItemLookupPause&) = delete;
    TAreaItemLookupPause& operator=(const TAreaItemLookupPause&) = delete;

private:
    TAreaItemLookup* FLookup = nullptr;
};
