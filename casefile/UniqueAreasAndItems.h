#pragma once
// Groups of identical areas and area items of a project file: areas grouped by their
// comparison identifier, items by their content hash (AreaItemHashID), with counts
// that multiply item counts by area counts, and per item group the distinct
// operating-schedule pairs with their counts. The measures engine, the application
// object and the item list screens work on these groups. Groups are built once, at
// construction, from the entities in memory; they reference the entities and never
// change them.
//
// Counting rule: an item counts its ItemCount when that is 1 or more, else 1 (null, 0
// and negative count as 1); an area its AreaCount under the same rule.

#include "casefile/StageHelpers.h"
#include "model/ProjectFile.h"

#include <QString>
#include <memory>
#include <vector>

// ---- areas ----------------------------------------------------------------------------

// One group of areas sharing a comparison identifier.
class TUniqueArea {
public:
    explicit TUniqueArea(const QString& hash) : hash(hash) {}

    std::vector<TIBF_Area*> areas;  // in file order
    QString hash;                   // the group key: the CompareID text
};

class TUniqueAreas {
public:
    // Every area of the file (deleted ones too), keyed by its CompareID as braced
    // upper-case GUID text (the all-zero GUID when null); groups ordered by the
    // last-modified time of their first area, newest first.
    explicit TUniqueAreas(const TIBF_File* thecase);

    std::vector<std::unique_ptr<TUniqueArea>> Items;
};

// ---- area items ------------------------------------------------------------------------

class TUniqueAreaItem {
public:
    TUniqueAreaItem(const QString& hash, double operatingSchdule, double operatingScheduleInPeak)
        : hash(hash), operatingSchedule(operatingSchdule), operatingScheduleInPeak(operatingScheduleInPeak) {}

    // totalItemCount.
    int32_t GetCount() const { return totalItemCount; }
    // Sum of the item counts of the group's items, without area counts.
    int32_t SingleAreaGetCount() const;

    std::vector<TIBF_AreaItem*> areaItems;  // in the order met
    QString hash;                           // the AreaItemHashID shared by the group
    double operatingSchedule = 0;           // of the first item (0 when null)
    double operatingScheduleInPeak = 0;     // of the first item (0 when null)
    int32_t totalItemCount = 0;             // sum of item count x area count
    int32_t areaMultiplicity = 0;           // area count of the area grouped (per-area groups only)
    rtl::TDateTime firstModified = 0;       // the first item's last-modified time as grouped (file groups)
};

// One distinct pair of operating schedules within a group, with its item count.
class TOperatingScheduleAndCountPair {
public:
    TOperatingScheduleAndCountPair(double operatingSchedule, double operatingScheduleInPeak, int32_t count)
        : operatingSchedule(operatingSchedule), operatingScheduleInPeak(operatingScheduleInPeak), count(count) {}
    static std::unique_ptr<TOperatingScheduleAndCountPair> CreateClone(const TOperatingScheduleAndCountPair& pair) {
        return std::make_unique<TOperatingScheduleAndCountPair>(pair);
    }

    double operatingSchedule = 0;
    double operatingScheduleInPeak = 0;
    int32_t count = 0;
};

using TOperatingScheduleAndCountPairs = std::vector<std::unique_ptr<TOperatingScheduleAndCountPair>>;

// The distinct schedule pairs of a group's items (null read as 0, exact equality), in
// the order met, each counting the item counts of its items (area counts are not
// applied); empty for no group.
TOperatingScheduleAndCountPairs GetOperatingScheduleCountPairs(const TUniqueAreaItem* item);

// The item groups of one area for its file's current stage: items not in the stage
// are left out; a group per hash (exact, case-sensitive), its areaMultiplicity the
// area's count; ordered by the last-modified time of each group's first item, newest
// first.
class TUniqueAreaItems {
public:
    explicit TUniqueAreaItems(const TIBF_Area* thearea);
    // The same for the stage given: a caller grouping the areas of one file reads
    // the file's current stage (GetFileStageID) once for all of them.
    TUniqueAreaItems(const TIBF_Area* thearea, int32_t stageID);
    // The same with the stage test given: a caller grouping the areas of one file
    // tests each distinct history text once for all of them. The test must be of the
    // area's file type and the stage wanted.
    TUniqueAreaItems(const TIBF_Area* thearea, TAreaItemStageTest& inStage);
    static TOperatingScheduleAndCountPairs GetOperatingScheduleCountPairs(const TUniqueAreaItem* item) {
        return ::GetOperatingScheduleCountPairs(item);
    }

    std::vector<std::unique_ptr<TUniqueAreaItem>> Items;

private:
    void Collect(const TIBF_Area* thearea, TAreaItemStageTest& inStage);
};

// The item groups of a whole file for its current stage: areas deleted and items not
// in the stage are left out; a group per hash and, unless `discardOperatingSchedule`,
// per pair of schedules (null read as 0, exact equality); ordered as for one area.
class TUniqueFileItems {
public:
    TUniqueFileItems(const TIBF_File* thecase, bool discardOperatingSchedule);
    static TOperatingScheduleAndCountPairs GetOperatingScheduleCountPairs(const TUniqueAreaItem* item) {
        return ::GetOperatingScheduleCountPairs(item);
    }

    // What Regroup did.
    enum class TRegroup {
        Unchanged,  // the hash had no group and has none
        Updated,    // its group kept its first item and its place; members and count read again
        Removed,    // its group is gone
        Unplaced    // its group would take another place (a new group, or another first item): nothing done
    };
    // The group of one hash read again from the file (groups by hash only, not by
    // schedule), as a new grouping of the file would give it, when its place in the
    // order stays: after a change of that hash's items and of nothing else the
    // groups then equal a new grouping's. The group keeps its place when its first
    // item stays with its last-modified time (the order goes by them).
    TRegroup Regroup(const TIBF_File* thecase, const QString& hash);

    std::vector<std::unique_ptr<TUniqueAreaItem>> Items;

private:
    bool bySchedule = false;
};
