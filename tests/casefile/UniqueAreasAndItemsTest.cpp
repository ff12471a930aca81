// Groups of identical areas and area items: keys, counts, stage and deletion
// filters, schedules and the newest-first order.

#include "documents/DocumentsRegistration.h"
#include "casefile/UniqueAreasAndItems.h"
#include "tests/casefile/support/ProjectFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class UniqueAreasAndItems : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
};

const QString kZeroGuid = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

TEST_F(UniqueAreasAndItems, AreasGroupByCompareIdNewestFirst) {
    ProjectFileBuilder b;
    const rtl::TGUID shared = rtl::TGUID::FromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    TIBF_Area* first = b.AddArea({}, 45000);
    first->SetCompareID(shared);
    TIBF_Area* loose = b.AddArea({}, 45001);  // no CompareID
    TIBF_Area* second = b.AddArea({}, 46000);  // newer, but not the group's first area
    second->SetCompareID(shared);
    // A deleted area is grouped like any other.
    TIBF_Area* deleted = b.AddArea({}, 44000);
    deleted->SetHistory(AreaHistoryText("iosDeleted"));

    const TUniqueAreas groups(b.file);
    ASSERT_EQ(groups.Items.size(), 2u);
    EXPECT_EQ(groups.Items[0]->hash, kZeroGuid);  // first area 45001
    EXPECT_EQ(groups.Items[0]->areas, (std::vector<TIBF_Area*>{loose, deleted}));
    EXPECT_EQ(groups.Items[1]->hash, QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    EXPECT_EQ(groups.Items[1]->areas, (std::vector<TIBF_Area*>{first, second}));

    EXPECT_TRUE(TUniqueAreas(nullptr).Items.empty());
}

// One area's groups: hash exact (case counts), item count x area count, the area's
// multiplicity, stage filter, newest first by each group's first item.
TEST_F(UniqueAreasAndItems, GroupsOfOneArea) {
    ProjectFileBuilder b;
    TIBF_Area* area = b.AddArea(3);
    TIBF_AreaItem* a1 = b.AddItem(area, QStringLiteral("abc"), {}, 45000);
    TIBF_AreaItem* upper = b.AddItem(area, QStringLiteral("ABC"), 4, 45500);
    TIBF_AreaItem* a2 = b.AddItem(area, QStringLiteral("abc"), 2, 47000);
    b.AddItem(area, QStringLiteral("abc"), 9)->SetHistory(HistoryText("iosDeleted"));

    const TUniqueAreaItems groups(area);
    ASSERT_EQ(groups.Items.size(), 2u);
    const TUniqueAreaItem& newest = *groups.Items[0];
    EXPECT_EQ(newest.hash, QStringLiteral("ABC"));
    EXPECT_EQ(newest.areaItems, (std::vector<TIBF_AreaItem*>{upper}));
    const TUniqueAreaItem& group = *groups.Items[1];
    EXPECT_EQ(group.areaItems, (std::vector<TIBF_AreaItem*>{a1, a2}));
    EXPECT_EQ(group.GetCount(), 9);
    EXPECT_EQ(group.totalItemCount, 9);
    EXPECT_EQ(group.SingleAreaGetCount(), 3);
    EXPECT_EQ(group.areaMultiplicity, 3);
}

// Counts of items and areas below 1 count as 1 in groups, whatever the stage helpers'
// GetAreaCount makes of them.
TEST_F(UniqueAreasAndItems, CountsBelowOneCountAsOne) {
    struct Case {
        rtl::Nullable<int32_t> areaCount, itemCount;
        int total;
    };
    const Case cases[] = {{{}, {}, 1}, {0, 0, 1}, {-2, -5, 1}, {-2, 4, 4}, {3, -1, 3}, {2, 7, 14}};
    for (const Case& c : cases) {
        ProjectFileBuilder b;
        TIBF_Area* area = b.AddArea(c.areaCount);
        b.AddItem(area, QStringLiteral("h"), c.itemCount);
        const TUniqueFileItems fileGroups(b.file, false);
        const TUniqueAreaItems areaGroups(area);
        ASSERT_EQ(fileGroups.Items.size(), 1u);
        EXPECT_EQ(fileGroups.Items[0]->totalItemCount, c.total);
        EXPECT_EQ(areaGroups.Items[0]->totalItemCount, c.total);
        EXPECT_EQ(fileGroups.Items[0]->areaMultiplicity, 0);
    }
}

TEST_F(UniqueAreasAndItems, FileGroupsSplitBySchedulesUnlessDiscarded) {
    ProjectFileBuilder b;
    TIBF_Area* area = b.AddArea(2);
    TIBF_Area* other = b.AddArea();
    TIBF_AreaItem* day = b.AddItem(area, QStringLiteral("h"), 1, 45000);
    day->SetOperating_Schedule(4368.0);
    TIBF_AreaItem* night = b.AddItem(other, QStringLiteral("h"), 5, 45000);
    night->SetOperating_Schedule(8736.0);
    night->SetOperating_ScheduleInPeak(100.0);
    // Null reads as 0 and -0 equals 0: one group of the two.
    TIBF_AreaItem* none = b.AddItem(other, QStringLiteral("z"), 1, 44000);
    TIBF_AreaItem* negativeZero = b.AddItem(other, QStringLiteral("z"), 1, 44000);
    negativeZero->SetOperating_Schedule(-0.0);

    const TUniqueFileItems split(b.file, false);
    ASSERT_EQ(split.Items.size(), 3u);
    EXPECT_EQ(split.Items[0]->areaItems, (std::vector<TIBF_AreaItem*>{day}));
    EXPECT_EQ(split.Items[0]->totalItemCount, 2);
    EXPECT_EQ(split.Items[1]->areaItems, (std::vector<TIBF_AreaItem*>{night}));
    EXPECT_EQ(split.Items[1]->operatingSchedule, 8736.0);
    EXPECT_EQ(split.Items[1]->operatingScheduleInPeak, 100.0);
    EXPECT_EQ(split.Items[2]->areaItems, (std::vector<TIBF_AreaItem*>{none, negativeZero}));

    const TUniqueFileItems merged(b.file, true);
    ASSERT_EQ(merged.Items.size(), 2u);
    EXPECT_EQ(merged.Items[0]->areaItems, (std::vector<TIBF_AreaItem*>{day, night}));
    EXPECT_EQ(merged.Items[0]->operatingSchedule, 4368.0);  // the first item's
    EXPECT_EQ(merged.Items[0]->operatingScheduleInPeak, 0.0);
    EXPECT_EQ(merged.Items[0]->totalItemCount, 7);
}

// Deleted areas, deleted items and items out of the stage never appear; on files
// without transformations an item needs an entry for the current stage.
TEST_F(UniqueAreasAndItems, FileGroupsLeaveOutWhatIsNotInTheStage) {
    ProjectFileBuilder b(TEnumFileType::InstallationDataNoTransformations);
    b.SetStage(2);
    TIBF_Area* area = b.AddArea();
    TIBF_AreaItem* inStage = b.AddItem(area, QStringLiteral("a"));
    inStage->SetHistory(HistoryText("iosActive", {QStringLiteral("2:hisNotInstalled")}));
    b.AddItem(area, QStringLiteral("a"))->SetHistory(HistoryText("iosActive", {QStringLiteral("1:hisInstalled")}));
    b.AddItem(area, QStringLiteral("a"));  // no history: no entry for the stage
    b.AddItem(area, QStringLiteral("a"))->SetHistory(HistoryText("iosDeleted", {QStringLiteral("2:hisInstalled")}));
    TIBF_Area* deletedArea = b.AddArea();
    deletedArea->SetHistory(AreaHistoryText("iosDeleted"));
    b.AddItem(deletedArea, QStringLiteral("a"))->SetHistory(HistoryText("iosActive", {QStringLiteral("2:hisInstalled")}));

    const TUniqueFileItems groups(b.file, true);
    ASSERT_EQ(groups.Items.size(), 1u);
    EXPECT_EQ(groups.Items[0]->areaItems, (std::vector<TIBF_AreaItem*>{inStage}));
    // The per-area grouping asks about the items of whatever area it is given.
    EXPECT_EQ(TUniqueAreaItems(deletedArea).Items.size(), 1u);
}

// One hash's group read again after its items changed: in place while its first item
// stays (equal to a new grouping), gone with its last item, and left alone when it
// would move (a new first item, a new group) or groups split by schedule.
TEST_F(UniqueAreasAndItems, OneHashRegroupedEqualsANewGrouping) {
    using R = TUniqueFileItems::TRegroup;
    enum Change { RemoveLastLamp, RemoveFirstLamp, TouchFirstLamp, RemoveAllLamps, AddLampToLastArea, AddNewHash, Nothing };
    struct Case {
        const char* what;
        Change change;
        bool bySchedule;
        R result;
    };
    const Case cases[] = {
        {"a later copy taken out", RemoveLastLamp, false, R::Updated},
        {"a copy put in after the first", AddLampToLastArea, false, R::Updated},
        {"the first copy taken out", RemoveFirstLamp, false, R::Unplaced},
        {"the first copy modified since", TouchFirstLamp, false, R::Unplaced},
        {"every copy taken out", RemoveAllLamps, false, R::Removed},
        {"a hash new to the file", AddNewHash, false, R::Unplaced},
        {"a hash the file never held", Nothing, false, R::Unchanged},
        {"groups split by schedule", RemoveLastLamp, true, R::Unplaced},
    };
    const auto describe = [](const TUniqueFileItems& groups) {
        QStringList out;
        for (const auto& g : groups.Items) {
            QStringList members;
            for (const TIBF_AreaItem* item : g->areaItems) members << QString::number(quintptr(item), 16);
            out << QStringLiteral("%1 x%2 %3/%4 [%5]")
                       .arg(g->hash)
                       .arg(g->totalItemCount)
                       .arg(g->operatingSchedule)
                       .arg(g->operatingScheduleInPeak)
                       .arg(members.join(QLatin1Char(',')));
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectFileBuilder b;
        TIBF_Area* kitchen = b.AddArea(2);
        TIBF_Area* hall = b.AddArea(3);
        TIBF_AreaItem* firstLamp = b.AddItem(kitchen, QStringLiteral("lamp"), 2, 45000);
        b.AddItem(kitchen, QStringLiteral("fan"), 1, 46000);
        TIBF_AreaItem* lastLamp = b.AddItem(hall, QStringLiteral("lamp"), 4, 44000);
        b.AddItem(hall, QStringLiteral("desk"), 1, 47000);
        firstLamp->SetOperating_Schedule(1200.0);
        TUniqueFileItems groups(b.file, !c.bySchedule);
        QString hash = QStringLiteral("lamp");
        switch (c.change) {
        case RemoveLastLamp: lastLamp->SetHistory(HistoryText("iosDeleted")); break;
        case RemoveFirstLamp: firstLamp->SetHistory(HistoryText("iosDeleted")); break;
        case TouchFirstLamp: firstLamp->SetLastModifiedDate(50000); break;
        case RemoveAllLamps:
            firstLamp->SetHistory(HistoryText("iosDeleted"));
            lastLamp->SetHistory(HistoryText("iosDeleted"));
            break;
        case AddLampToLastArea: b.AddItem(hall, QStringLiteral("lamp"), 5, 48000); break;
        case AddNewHash:
            hash = QStringLiteral("sofa");
            b.AddItem(hall, hash, 1, 49000);
            break;
        case Nothing: hash = QStringLiteral("sofa"); break;
        }
        const QStringList before = describe(groups);
        EXPECT_EQ(groups.Regroup(b.file, hash), c.result);
        if (c.result == R::Unplaced) EXPECT_EQ(describe(groups), before);
        else EXPECT_EQ(describe(groups), describe(TUniqueFileItems(b.file, true)));
    }
}

// Distinct schedule pairs of a group: null and exact equality as for groups, item
// counts without area counts, in the order met.
TEST_F(UniqueAreasAndItems, ScheduleCountPairs) {
    ProjectFileBuilder b;
    TIBF_Area* area = b.AddArea(10);
    const struct {
        rtl::Nullable<double> schedule;
        rtl::Nullable<int32_t> count;
    } members[] = {{2400.0, 1}, {2400.0, 0}, {4368.0, 5}, {{}, {}}, {0.0, -3}};
    for (const auto& m : members) b.AddItem(area, QStringLiteral("h"), m.count)->SetOperating_Schedule(m.schedule);
    const TUniqueFileItems groups(b.file, true);
    ASSERT_EQ(groups.Items.size(), 1u);

    const TOperatingScheduleAndCountPairs pairs = TUniqueFileItems::GetOperatingScheduleCountPairs(groups.Items[0].get());
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0]->operatingSchedule, 2400.0);
    EXPECT_EQ(pairs[0]->count, 2);
    EXPECT_EQ(pairs[1]->operatingSchedule, 4368.0);
    EXPECT_EQ(pairs[1]->count, 5);
    EXPECT_EQ(pairs[2]->operatingSchedule, 0.0);
    EXPECT_EQ(pairs[2]->count, 2);
    EXPECT_TRUE(TUniqueAreaItems::GetOperatingScheduleCountPairs(nullptr).empty());

    const auto clone = TOperatingScheduleAndCountPair::CreateClone(*pairs[1]);
    EXPECT_EQ(clone->operatingSchedule, 4368.0);
    EXPECT_EQ(clone->operatingScheduleInPeak, 0.0);
    EXPECT_EQ(clone->count, 5);
}

// A schedule that is not a number equals nothing, not even itself: each such item
// opens a group and a pair of its own.
TEST_F(UniqueAreasAndItems, ScheduleThatIsNotANumberMatchesNothing) {
    ProjectFileBuilder b;
    TIBF_Area* area = b.AddArea();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    b.AddItem(area, QStringLiteral("h"))->SetOperating_Schedule(nan);
    b.AddItem(area, QStringLiteral("h"))->SetOperating_Schedule(nan);
    EXPECT_EQ(TUniqueFileItems(b.file, false).Items.size(), 2u);
    const TUniqueFileItems merged(b.file, true);
    ASSERT_EQ(merged.Items.size(), 1u);
    EXPECT_EQ(GetOperatingScheduleCountPairs(merged.Items[0].get()).size(), 2u);
}

// Counts near the bound of a 32-bit integer are held there instead of overflowing.
TEST_F(UniqueAreasAndItems, HugeCountsAreHeldAtTheBound) {
    ProjectFileBuilder b;
    TIBF_Area* area = b.AddArea(3);
    b.AddItem(area, QStringLiteral("h"), std::numeric_limits<int32_t>::max());
    b.AddItem(area, QStringLiteral("h"), std::numeric_limits<int32_t>::max());
    const TUniqueAreaItems groups(area);
    EXPECT_EQ(groups.Items[0]->totalItemCount, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(groups.Items[0]->SingleAreaGetCount(), std::numeric_limits<int32_t>::max());
}

}  // namespace
