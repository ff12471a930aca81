// Groups of identical areas and area items. Groups are found through hash tables
// keyed like their match rule, so grouping a file stays linear in its items.

#include "casefile/UniqueAreasAndItems.h"

#include "casefile/StageHelpers.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace {

// A schedule as a key: exact floating-point equality, so 0 and -0 are one key and a
// value that is not a number equals nothing (it never gets a key).
struct ScheduleKey {
    // Empty when grouping goes by schedules alone, as in GetOperatingScheduleCountPairs; the two
    // numbers stay 0 when it goes by hash alone. One key type thus serves each of the match rules.
    QString hash;
    double schedule = 0;
    double inPeak = 0;
    bool operator==(const ScheduleKey& other) const {
        // The numbers come first because they are cheap to compare: the hash texts are looked at
        // only when both schedules agree.
        return schedule == other.schedule && inPeak == other.inPeak && hash == other.hash;
    }
};

struct ScheduleKeyHash {
    size_t operator()(const ScheduleKey& key) const noexcept {
        // +0.0 folds -0 into 0, which compare equal.
        return qHashMulti(0, key.hash, key.schedule + 0.0, key.inPeak + 0.0);
    }
};

// A key with a not-a-number part would not even equal itself, so once stored it could not be found
// again and would only take up room.
bool IsComparable(double schedule, double inPeak) { return !std::isnan(schedule) && !std::isnan(inPeak); }

// Group index by key; keys that equal nothing get none and always open a new group.
// The first few keys are compared one by one (an area's items and a group's
// schedules make a few groups, and a table would cost more than it saves); beyond
// them a hash table takes over.
class GroupIndex {
public:
    // The index of the group of `key`, or -1.
    int Find(const ScheduleKey& key) const {
        // The -1 makes the caller open a new group, so two items with a not-a-number schedule end
        // up in two groups.
        if (!IsComparable(key.schedule, key.inPeak)) return -1;
        // An empty table means the keys are still in the array. The two stores are not in use
        // together: once Add has filled the table, the array is no longer searched.
        if (m_index.empty()) {
            for (size_t i = 0; i < m_fewCount; ++i)
                if (m_few[i].first == key) return m_few[i].second;
            return -1;
        }
        const auto it = m_index.find(key);
        return it == m_index.end() ? -1 : it->second;
    }
    // Records the first group of `key`.
    void Add(const ScheduleKey& key, int index) {
        // A key already recorded keeps its first index, so adding it again changes nothing.
        if (!IsComparable(key.schedule, key.inPeak) || Find(key) >= 0) return;
        // The first 16 distinct keys fill the array. The 17th finds it full, moves those 16 into
        // the table and joins them there.
        if (m_index.empty() && m_fewCount < m_few.size()) {
            m_few[m_fewCount++] = {key, index};
            return;
        }
        if (m_index.empty()) {
            for (size_t i = 0; i < m_fewCount; ++i) m_index.emplace(m_few[i].first, m_few[i].second);
            // With the table filled, the count marks the array as unused; its old entries are left
            // in place but not read.
            m_fewCount = 0;
        }
        m_index.emplace(key, index);
    }

private:
    std::array<std::pair<ScheduleKey, int>, 16> m_few;
    size_t m_fewCount = 0;
    std::unordered_map<ScheduleKey, int, ScheduleKeyHash> m_index;
};

// Null reads as 0, so an item without a schedule falls into the same group as one with a stored 0.
double ScheduleOf(const TIBF_AreaItem* item) { return item->Operating_Schedule().ValueOrDefault(0); }
double InPeakOf(const TIBF_AreaItem* item) { return item->Operating_ScheduleInPeak().ValueOrDefault(0); }

// Newest first by the last-modified time of each group's first member.
template <class Group, class FirstTime>
void SortNewestFirst(std::vector<std::unique_ptr<Group>>& groups, FirstTime firstTime) {
    // The sort is stable, so groups with equal times keep the order in which they were first met
    // in the file.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const std::unique_ptr<Group>& a, const std::unique_ptr<Group>& b) {
                         return firstTime(*a) > firstTime(*b);
                     });
}

void SortItemGroups(std::vector<std::unique_ptr<TUniqueAreaItem>>& groups) {
    // Each group's time read once, not at every comparison.
    std::vector<std::pair<rtl::TDateTime, std::unique_ptr<TUniqueAreaItem>>> timed;
    timed.reserve(groups.size());
    for (auto& group : groups) {
        // front() needs a group with at least one item. The constructors keep to this by appending
        // the item that opened a group before they sort.
        const rtl::TDateTime time = group->areaItems.front()->LastModifiedDate();
        timed.emplace_back(time, std::move(group));
    }
    // Only the times are compared. Groups with times 5, 9, 5 come out as 9, then the first 5, then
    // the second 5.
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The slots were emptied by the moves above and are refilled in sorted order. The group
    // objects stay where they are in memory; only their owners change place.
    for (size_t i = 0; i < timed.size(); ++i) groups[i] = std::move(timed[i].second);
}

// Appends the item to its group (a new one when none matches): per hash, and per
// schedule pair when `bySchedule`.
TUniqueAreaItem* GroupOf(std::vector<std::unique_ptr<TUniqueAreaItem>>& groups, GroupIndex& index,
                         const TIBF_AreaItem* item, bool bySchedule) {
    // The group is only found or created here. The caller appends the item and adds its count, and
    // must do so before the groups are sorted.
    const double schedule = ScheduleOf(item);
    const double inPeak = InPeakOf(item);
    // Without `bySchedule` the key holds zeros, so items that differ only in schedules share a
    // group, and a not-a-number schedule does not split them. A new group still receives the real
    // schedules of its first item.
    const ScheduleKey key{item->AreaItemHashID(), bySchedule ? schedule : 0, bySchedule ? inPeak : 0};
    const int found = index.Find(key);
    if (found >= 0) return groups[size_t(found)].get();
    groups.push_back(std::make_unique<TUniqueAreaItem>(key.hash, schedule, inPeak));
    // The index is a position in `groups`, valid while groups are only appended. Sorting or
    // erasing would make it point at another group.
    index.Add(key, int(groups.size() - 1));
    return groups.back().get();
}

}  // namespace

// ---- areas ----------------------------------------------------------------------------

TUniqueAreas::TUniqueAreas(const TIBF_File* thecase) {
    if (!thecase) return;
    QHash<QString, TUniqueArea*> byKey;
    for (TIBF_Area* area : *thecase->Areas()) {
        if (!area) continue;
        const QString key = CompareIDText(area);
        // One lookup both finds and inserts: an unknown key gives a null slot, filled below
        // through the reference. The pointer stays good while Items grows, because each group is
        // allocated on its own.
        TUniqueArea*& group = byKey[key];
        if (!group) {
            Items.push_back(std::make_unique<TUniqueArea>(key));
            group = Items.back().get();
        }
        group->areas.push_back(area);
    }
    SortNewestFirst(Items, [](const TUniqueArea& group) { return group.areas.front()->LastModifiedDate(); });
}

// ---- area items ------------------------------------------------------------------------

int32_t TUniqueAreaItem::SingleAreaGetCount() const {
    int32_t count = 0;
    // Counts of 3, null and -2 give 3 + 1 + 1 = 5; the sum stops at the 32-bit bound.
    for (const TIBF_AreaItem* item : areaItems) count = AddCount(count, ItemCountOf(item));
    return count;
}

TOperatingScheduleAndCountPairs GetOperatingScheduleCountPairs(const TUniqueAreaItem* item) {
    TOperatingScheduleAndCountPairs pairs;
    if (!item) return pairs;
    GroupIndex index;
    for (const TIBF_AreaItem* member : item->areaItems) {
        if (!member) continue;
        // The hash is left empty, so only the schedules decide. Members (8, 2) with count 3, (8,
        // 2) with null and (8, 0) with count 2 give two pairs, counting 4 and 2.
        const ScheduleKey key{QString(), ScheduleOf(member), InPeakOf(member)};
        const int found = index.Find(key);
        if (found >= 0) {
            // The pairs are never sorted here, so the index still names the right one.
            TOperatingScheduleAndCountPair& pair = *pairs[size_t(found)];
            pair.count = AddCount(pair.count, ItemCountOf(member));
            continue;
        }
        pairs.push_back(std::make_unique<TOperatingScheduleAndCountPair>(key.schedule, key.inPeak, ItemCountOf(member)));
        index.Add(key, int(pairs.size() - 1));
    }
    return pairs;
}

TUniqueAreaItems::TUniqueAreaItems(const TIBF_Area* thearea)
    : TUniqueAreaItems(thearea, thearea ? GetFileStageID(thearea->_File()) : 0) {}

TUniqueAreaItems::TUniqueAreaItems(const TIBF_Area* thearea, int32_t stageID) {
    if (!thearea) return;
    const TIBF_File* file = thearea->_File();
    // An area without a file is tested with the value-initialised file type, since there is no
    // file to ask.
    TAreaItemStageTest inStage(file ? file->FileType() : TEnumFileType{}, stageID);
    Collect(thearea, inStage);
}

TUniqueAreaItems::TUniqueAreaItems(const TIBF_Area* thearea, TAreaItemStageTest& inStage) {
    if (thearea) Collect(thearea, inStage);
}

void TUniqueAreaItems::Collect(const TIBF_Area* thearea, TAreaItemStageTest& inStage) {
    // Whether the area itself is deleted is not asked here, unlike in TUniqueFileItems; a caller
    // that wants deleted areas left out must skip them.
    const int32_t areaCount = AreaCountOf(thearea);
    GroupIndex index;
    for (TIBF_AreaItem* item : *thearea->AreaItems()) {
        // Contains is false for a null item too, which is why the item can be used below without
        // another check.
        if (!inStage.Contains(item)) continue;
        const size_t before = Items.size();
        TUniqueAreaItem* group = GroupOf(Items, index, item, false);
        // A grown list is the sign that GroupOf opened a group, so the multiplicity is set once
        // for each group.
        if (Items.size() != before) group->areaMultiplicity = areaCount;
        group->areaItems.push_back(item);
        // The product is formed in 64 bits before AddCount limits the sum: 2,000,000,000 x 2 would
        // not fit in 32 bits and ends at 2,147,483,647.
        group->totalItemCount = AddCount(group->totalItemCount, int64_t(ItemCountOf(item)) * areaCount);
    }
    SortItemGroups(Items);
}

TUniqueFileItems::TUniqueFileItems(const TIBF_File* thecase, bool discardOperatingSchedule)
    : bySchedule(!discardOperatingSchedule) {
    if (!thecase) return;
    const int32_t stageID = GetFileStageID(thecase);
    const TEnumFileType fileType = thecase->FileType();
    GroupIndex index;
    // By hash alone a file's groups are often as many as its items: one table of the
    // hashes, sized for them, finds them.
    QHash<QString, TUniqueAreaItem*> byHash;
    if (discardOperatingSchedule) {
        // Deleted areas and items outside the stage are counted too, so this is an upper bound on
        // the groups and the table need not grow while it fills.
        qsizetype items = 0;
        for (const TIBF_Area* area : *thecase->Areas())
            if (area) items += area->AreaItems()->Count();
        byHash.reserve(items);
    }
    TAreaItemStageTest inStage(fileType, stageID);
    for (TIBF_Area* area : *thecase->Areas()) {
        if (!area || !IsAreaNotDeleted(area)) continue;
        const int32_t areaCount = AreaCountOf(area);
        for (TIBF_AreaItem* item : *area->AreaItems()) {
            if (!inStage.Contains(item)) continue;
            TUniqueAreaItem* group = nullptr;
            if (discardOperatingSchedule) {
                // As with the areas, the slot is null for a new hash and is filled through the
                // reference before the next insertion could move it.
                TUniqueAreaItem*& found = byHash[item->AreaItemHashID()];
                if (!found) {
                    Items.push_back(std::make_unique<TUniqueAreaItem>(item->AreaItemHashID(), ScheduleOf(item),
                                                                      InPeakOf(item)));
                    found = Items.back().get();
                }
                group = found;
            } else {
                group = GroupOf(Items, index, item, true);
            }
            group->areaItems.push_back(item);
            // Each item is multiplied by the count of its own area: 2 in an area counted 3 times
            // and 1 in an area counted 5 times give 6 + 5 = 11.
            group->totalItemCount = AddCount(group->totalItemCount, int64_t(ItemCountOf(item)) * areaCount);
        }
    }
    // Kept because the entity's time can change later while the groups stay in their old order;
    // Regroup compares against this value.
    for (const auto& group : Items) group->firstModified = group->areaItems.front()->LastModifiedDate();
    SortItemGroups(Items);
}

TUniqueFileItems::TRegroup TUniqueFileItems::Regroup(const TIBF_File* thecase, const QString& hash) {
    // With schedules in the key one hash may have several groups, so there is no single group to
    // read again.
    if (bySchedule) return TRegroup::Unplaced;
    std::vector<TIBF_AreaItem*> members;
    int32_t total = 0;
    if (thecase) {
        TAreaItemStageTest inStage(thecase->FileType(), GetFileStageID(thecase));
        for (TIBF_Area* area : *thecase->Areas()) {
            if (!area || !IsAreaNotDeleted(area)) continue;
            const int32_t areaCount = AreaCountOf(area);
            for (TIBF_AreaItem* item : *area->AreaItems()) {
                // The null check must come first because the hash is read before Contains is
                // asked. Testing the hash before the stage spares reading the histories of items
                // that do not match.
                if (!item || item->AreaItemHashID() != hash || !inStage.Contains(item)) continue;
                members.push_back(item);
                total = AddCount(total, int64_t(ItemCountOf(item)) * areaCount);
            }
        }
    }
    const auto old = std::find_if(Items.begin(), Items.end(),
                                  [&hash](const std::unique_ptr<TUniqueAreaItem>& group) { return group->hash == hash; });
    // Members without a group would need a new group at a place given by its time, which is left
    // to a full grouping.
    if (old == Items.end()) return members.empty() ? TRegroup::Unchanged : TRegroup::Unplaced;
    if (members.empty()) {
        Items.erase(old);
        return TRegroup::Removed;
    }
    TUniqueAreaItem& group = **old;
    // The order rests on the first item and its time, so both must be as they were when grouped.
    // Nothing has been written to the group yet, and on Unplaced it keeps its old members and
    // count.
    if (group.areaItems.empty() || group.areaItems.front() != members.front() ||
        members.front()->LastModifiedDate() != group.firstModified)
        return TRegroup::Unplaced;
    group.areaItems = std::move(members);
    group.totalItemCount = total;
    // Read from the group, since `members` has just been moved from. The first item is the same
    // one, but its schedules may have been edited.
    group.operatingSchedule = ScheduleOf(group.areaItems.front());
    group.operatingScheduleInPeak = InPeakOf(group.areaItems.front());
    return TRegroup::Updated;
}
