// Editing the transformations of measures: creating them with their new items,
// targets per area, splitting an area off, soft deletion and retiring occurrences
// (read-only targets refused), hash changes, costs and lifetimes.

#include "engine/proposal/MeasuresEngine.h"
#include "model/ClassMappings.h"
#include "tests/engine/proposal/support/MeasuresFixture.h"
#include "tests/model/support/ClassMappingFixture.h"

#include <functional>

namespace {

// Tests fill the fixture's documents first, call Bind, and from then on read through the engine
// instead of the pointers the builders returned. A target in a builder's list is written as area,
// count, deleted, read-only: {kKitchen, 1, true} is a deleted target, {kHall, 1, false, true} a
// live one that is read-only.
class TransformationEditing : public MeasuresFixture {
protected:
    // Gives null for an unknown id and also for a transformation whose first target is deleted. A
    // test that has to look at a soft-deleted transformation therefore goes through GetMeasure and
    // an index into its transformations.
    TransformationV1* Get(const QString& measureID, const QString& transformationID) {
        return engine.GetTransformation(measureID, transformationID);
    }
    // Checks nothing: the transformation must not be null and the index must lie within its
    // targets. Deleted targets count, since soft deletion leaves them in their place; splitting an
    // area off does take the target out, so the ones behind it move up.
    const AreaTarget* Target(const TransformationV1* t, int index) { return t->actionV1->targets[index]; }
};

// ---- finding ------------------------------------------------------------------------------

TEST_F(TransformationEditing, GetTransformationSkipsOnesWhoseFirstTargetIsDeleted) {
    // The order of these four matters, as the expectations below address them by index 0 to 3.
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    // "dup" and "DUP" are one id to a lookup that ignores case. The first is passed over because
    // its first target is deleted, so the search has to go on to the second, whose deleted target
    // comes later and does not count.
    NewTransformation(*m, QStringLiteral("dup"), QStringLiteral("add"), QString(), {{kKitchen, 1, true}});
    NewTransformation(*m, QStringLiteral("DUP"), QStringLiteral("add"), QString(), {{kHall}, {kKitchen, 1, true}});
    // Without targets there is no deleted first target, so this one counts as live.
    NewTransformation(*m, QStringLiteral("bare"), QStringLiteral("add"));
    // The live second target does not help: the first target alone decides, and the transformation
    // is not found.
    NewTransformation(*m, QStringLiteral("gone"), QStringLiteral("add"), QString(), {{kKitchen, 1, true}, {kHall}});
    Bind();
    const Measure* bound = engine.GetMeasure(QStringLiteral("m"));
    EXPECT_EQ(Get(QStringLiteral("M"), QStringLiteral("dup")), bound->transformations[1]);
    EXPECT_EQ(Get(QStringLiteral("m"), QStringLiteral("BARE")), bound->transformations[2]);
    EXPECT_EQ(Get(QStringLiteral("m"), QStringLiteral("gone")), nullptr);
    EXPECT_EQ(Get(QStringLiteral("none"), QStringLiteral("bare")), nullptr);
    // GetOccurence: the first live target of the area, ignoring case.
    EXPECT_EQ(engine.GetOccurence(QStringLiteral("dup"), QStringLiteral("m"), kHall.toLower()),
              Target(bound->transformations[1], 0));
    // Both spellings of the id hold a kitchen target and both of those are deleted, so there is no
    // live one to return.
    EXPECT_EQ(engine.GetOccurence(QStringLiteral("dup"), QStringLiteral("m"), kKitchen), nullptr);
}

// ---- creating -------------------------------------------------------------------------------

TEST_F(TransformationEditing, TheAppendFamily) {
    NewMeasure(measures, QStringLiteral("m"));
    Bind();
    // The three numbers come back below as installation cost 12.5, item cost 30 and maintenance
    // cost 2. This order differs from UpdateItemCosts, which takes the item cost before the
    // installation cost.
    const QString item = ItemText(QStringLiteral("LED Tube"), QStringLiteral("Lamp"), 12.5, 30, 2);
    // Upper case on purpose: the appends must find measure "m" ignoring case, and the loop then
    // looks the result up under the lower-case id.
    const QString m = QStringLiteral("M");
    const struct {
        const char* name;
        std::function<QString()> append;
        const char* operation;
        const char* filterMode;
        const char* filterHash;
        const char* transformationID;
        bool withItem;
    } cases[] = {
        {"exchange", [&] { return engine.AppendExchangeItem(QStringLiteral("h1"), item, m); }, "exchange", "hash", "h1",
         "", true},
        {"add", [&] { return engine.AppendAddItem(item, m); }, "add", "", "", "", true},
        {"associate", [&] { return engine.AppendAssociateItem(QStringLiteral("base"), item, m); }, "associated",
         "transformation", "", "base", true},
        {"associate to existing", [&] { return engine.AppendAssociateItemToExistingItem(QStringLiteral("h2"), item, m); },
         "associated", "hash", "h2", "", true},
        {"change count", [&] { return engine.AppendChangeCountItem(QStringLiteral("h3"), m); }, "changeCount", "hash",
         "h3", "", false},
    };
    // The lambdas run here, one per row, so the transformations join the measure in the order of
    // the table and stay there for the count after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.append();
        const TransformationV1* t = Get(QStringLiteral("m"), id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id.size(), 38);
        EXPECT_EQ(t->operation, QString::fromLatin1(c.operation));
        EXPECT_EQ(t->filter->filterMode, QString::fromLatin1(c.filterMode));
        EXPECT_EQ(t->filter->filterHash, QString::fromLatin1(c.filterHash));
        EXPECT_EQ(t->filter->transformationID, QString::fromLatin1(c.transformationID));
        EXPECT_EQ(t->userID, kUserID);
        const TransformationActionV1& a = *t->actionV1;
        // Appending gives a transformation without targets; areas are added afterwards, for
        // example with AppendAreaTargetCount.
        EXPECT_TRUE(a.targets.IsEmpty());
        // A count change refers to an existing item and brings none of its own. Its item text and
        // class stay empty, and the costs and the lifetime read from an item stay 0.
        EXPECT_EQ(a.jsonObject, c.withItem ? item : QString());
        EXPECT_EQ(t->filter->classIdentifier, c.withItem ? QStringLiteral("Lamp") : QString());
        EXPECT_EQ(a.unitInstallationCost, c.withItem ? 12.5 : 0);
        EXPECT_EQ(a.unitItemCost, c.withItem ? 30 : 0);
        EXPECT_EQ(a.unitMaintenanceItemCost, c.withItem ? 2 : 0);
        EXPECT_EQ(a.estimatedUnitLifetimeYears, c.withItem ? 5 : 0);
        // Prices are not taken from the item text, so they start at 0 even where the item brings
        // costs.
        EXPECT_EQ(a.unitItemPrice, 0);
        EXPECT_FALSE(a.isControl);
        EXPECT_FALSE(engine.CheckForReadOnlyMeasures(QString::fromLatin1(c.filterHash)));  // no targets yet
    }
    // One per row: the appends add a new transformation each time and do not merge, although four
    // of the five rows share the same item text.
    EXPECT_EQ(engine.GetMeasure(m)->transformations.Count(), 5);

    // Without the measure the id comes back all the same and nothing is stored.
    const QString lost = engine.AppendAddItem(item, QStringLiteral("none"));
    // A returned id is thus no proof that something was stored; a caller that needs to know has to
    // look the transformation up.
    EXPECT_EQ(lost.size(), 38);
    EXPECT_EQ(Get(QStringLiteral("m"), lost), nullptr);
    // An item text that does not read leaves the values at 0.
    const QString bad = engine.AppendAddItem(QStringLiteral("not base64 of json"), m);
    // The transformation itself is still appended, which is why Get can be dereferenced here. Just
    // the values that would come from the item are missing.
    EXPECT_EQ(Get(m, bad)->actionV1->estimatedUnitLifetimeYears, 0);
    EXPECT_TRUE(Get(m, bad)->filter->classIdentifier.isEmpty());
}

// The duplicate check compares ids exactly, while GetTransformation ignores case. "t1" is refused
// the second time, but "T1" is accepted next to it, and a lookup then sees two transformations
// that match the same id.
TEST_F(TransformationEditing, AppendTransformationRefusesAnIdTheMeasureHoldsExactly) {
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    NewTransformation(*m, QStringLiteral("t1"), QStringLiteral("add"));
    Bind();
    Measure* bound = engine.GetMeasure(QStringLiteral("m"));
    auto same = std::make_unique<TransformationV1>();
    same->id = QStringLiteral("t1");
    // The call takes ownership either way. On refusal it returns null and the measure keeps its
    // one transformation, so the caller has nothing left to use or free.
    EXPECT_EQ(engine.AppendTransformation(bound, std::move(same)), nullptr);
    auto other = std::make_unique<TransformationV1>();
    other->id = QStringLiteral("T1");
    // The result is compared with null and not with the pointer passed in, because that one is
    // empty after the move.
    EXPECT_NE(engine.AppendTransformation(bound, std::move(other)), nullptr);
    EXPECT_EQ(bound->transformations.Count(), 2);
    // The new object was given nothing but an id; the user id is filled in by the append.
    EXPECT_EQ(bound->transformations[1]->userID, kUserID);
}

// Control classes come from the class mappings.
class TransformationEditingControls : public ClassMappingLibraryTest {};

// An added item gets isControl and isNetworkControl from the mapping of its class. The test saves
// one class with the flag and one without, then appends an item of each.
TEST_F(TransformationEditingControls, ANewControlItemIsMarkedAsControl) {
    RegisterDocumentsTypes();
    // The last value of a row is the control flag that the loop below expects back: true for
    // Sensor, false for Lamp.
    SaveModule(QStringLiteral("Lighting"), {{QStringLiteral("Sensor"), QStringLiteral("IBF_AreaItem"), {}, true},
                                            {QStringLiteral("Lamp"), QStringLiteral("IBF_AreaItem"), {}, false}});
    // Has to come after SaveModule and before the items are appended, so that the saved classes
    // are the ones the engine finds.
    Rebuild();
    // This class does not derive from MeasuresFixture, so application, file and engine are built
    // by hand. Locals are destroyed in reverse order: the engine goes before the file builder, and
    // the scope before the application it points to.
    MeasuresTestApplication app;
    ApplicationScope scope(&app);
    ProjectFileBuilder builder;
    TMeasures document;
    NewMeasure(document, QStringLiteral("m"));
    // The document is written into the file before SetFile, because the engine reads its measures
    // from there; a measure added to the local document later would not reach it.
    builder.file->SetFileMeasures(WriteMeasuresDocument(&document));
    TMeasuresEngine engine;
    ASSERT_TRUE(engine.SetFile(builder.file));
    // The two pairs have the same type although the literals differ in length: std::pair deduces
    // from arguments taken by value, so both names become const char*. Without that the braced
    // list would have no common element type.
    for (const auto& [classIdentifier, control] : {std::pair{"Sensor", true}, std::pair{"Lamp", false}}) {
        const QString id = engine.AppendAddItem(ItemText(QStringLiteral("x"), QString::fromLatin1(classIdentifier)),
                                                QStringLiteral("m"));
        const TransformationActionV1& a = *engine.GetTransformation(QStringLiteral("m"), id)->actionV1;
        EXPECT_EQ(a.isControl, control) << classIdentifier;
        EXPECT_EQ(a.isNetworkControl, control) << classIdentifier;
    }
}

// ---- targets -------------------------------------------------------------------------------

TEST_F(TransformationEditing, AreaTargetsAreRevivedAndAppended) {
    // The hall target starts deleted with count 2 so that appending the area again has something
    // to revive.
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    NewTransformation(*m, QStringLiteral("t"), QStringLiteral("add"), QString(), {{kKitchen}, {kHall, 2, true}});
    NewTransformation(*m, QStringLiteral("firstGone"), QStringLiteral("add"), QString(), {{kKitchen, 1, true}});
    Bind();
    const TransformationV1* t = Get(QStringLiteral("m"), QStringLiteral("t"));

    // No second hall target is added: the deleted one at index 1 becomes live again and its count
    // goes from 2 to 7. The transformation id is matched ignoring case.
    engine.AppendAreaTargetCount(QStringLiteral("T"), QStringLiteral("m"), kHall, 7);  // revived
    EXPECT_FALSE(Target(t, 1)->isDeleted);
    EXPECT_EQ(Target(t, 1)->count, 7);
    // The area is compared exactly here, unlike in the lookups, so the lower-case spelling becomes
    // a target of its own at index 2, behind the revived one.
    engine.AppendAreaTargetCount(QStringLiteral("t"), QStringLiteral("m"), kHall.toLower(), 3);  // exact: a new one
    engine.AppendAreaTargetCount(QStringLiteral("t"), QStringLiteral("m"), kAttic, 4);
    EXPECT_EQ(TargetAreas(t), (std::vector<QString>{kKitchen, kHall, kHall.toLower(), kAttic}));
    EXPECT_EQ(Target(t, 3)->count, 4);
    EXPECT_FALSE(Target(t, 3)->usedInProposal);
    EXPECT_FALSE(Target(t, 3)->isReadOnly);

    // A transformation whose first target is deleted counts as deleted: nothing revives it.
    engine.AppendAreaTargetCount(QStringLiteral("firstGone"), QStringLiteral("m"), kKitchen, 9);
    // Read by index because Get returns null for a transformation that counts as deleted.
    const TransformationV1* gone = engine.GetMeasure(QStringLiteral("m"))->transformations[1];
    EXPECT_TRUE(Target(gone, 0)->isDeleted);
    // The count stays 1 and not 9: the call ends without touching the target or adding another.
    EXPECT_EQ(Target(gone, 0)->count, 1);

    // Counts and schedules of a target, deleted or not, matched ignoring case.
    engine.GetMeasure(QStringLiteral("m"))->transformations[0]->actionV1->targets[1]->isDeleted = true;
    // Two targets match when case is ignored. The first one, index 1, gets the 11 although it is
    // deleted and although index 2 has exactly the spelling asked for.
    engine.UpdateSpecificItemAreaTargetCount(QStringLiteral("t"), QStringLiteral("m"), kHall.toLower(), 11);
    engine.UpdateOperatingScheduleInOccurence(QStringLiteral("t"), QStringLiteral("m"), kHall, true, 2400, 800);
    EXPECT_EQ(Target(t, 1)->count, 11);
    EXPECT_TRUE(Target(t, 1)->isOperatingScheduleChanged);
    EXPECT_EQ(Target(t, 1)->newOperatingSchedule, 2400);
    EXPECT_EQ(Target(t, 1)->newOperatingScheduleInPeak, 800);
    // GetOccurence skips deleted targets, so the same area leads to index 2 here, while the two
    // updates above went to index 1.
    EXPECT_EQ(engine.GetOccurence(QStringLiteral("t"), QStringLiteral("m"), kHall), Target(t, 2));
}

// The list passed in takes the place of the old targets as a whole; nothing is merged or revived.
// The call owns the new targets whether or not it finds the transformation.
TEST_F(TransformationEditing, UpdateItemAreaTargetsReplacesTheTargets) {
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    // With a deleted first target GetTransformation would not find this one, so the update has to
    // search without that rule.
    NewTransformation(*m, QStringLiteral("t"), QStringLiteral("add"), QString(), {{kKitchen, 1, true}, {kHall}});
    Bind();
    std::vector<std::unique_ptr<AreaTarget>> targets;
    targets.push_back(std::make_unique<AreaTarget>());
    targets.back()->areaCompareID = kAttic;
    engine.UpdateItemAreaTargets(QStringLiteral("T"), QStringLiteral("m"), std::move(targets));  // deleted ones too
    // The transformation can be found again because its first target is now the live attic one.
    // Kitchen and hall are gone from the list, not just marked.
    EXPECT_EQ(TargetAreas(Get(QStringLiteral("m"), QStringLiteral("t"))), std::vector<QString>{kAttic});
    std::vector<std::unique_ptr<AreaTarget>> unused;
    unused.push_back(std::make_unique<AreaTarget>());
    engine.UpdateItemAreaTargets(QStringLiteral("none"), QStringLiteral("m"), std::move(unused));  // freed
}

// ---- splitting -------------------------------------------------------------------------------

TEST_F(TransformationEditing, SplittingAnAreaOffTakesItsAccessoriesAlong) {
    // Splitting moves one area into a copy with a new item. Accessories of the original follow:
    // one that also serves other areas is copied for the split area, one that serves this area
    // alone is pointed at the copy, and one without the area is left as it is.
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    TransformationV1* t = NewTransformation(*m, QStringLiteral("t"), QStringLiteral("exchange"), QStringLiteral("h"),
                                            {{kKitchen, 1}, {kHall, 2}, {kAttic, 3}});
    // The price has to reach the copy unchanged, while the item text set next is replaced there by
    // the new item.
    t->actionV1->unitItemPrice = 20;
    t->actionV1->jsonObject = ItemText(QStringLiteral("old"));
    // Linked through "T" while the transformation is "t": the link is followed ignoring case. The
    // hall count of 5 differs from the transformation's 2, so the copy below shows which of the
    // two it was taken from.
    NewAccessory(*m, QStringLiteral("wide"), QStringLiteral("T"), {{kKitchen}, {kHall, 5}, {kAttic}});
    NewAccessory(*m, QStringLiteral("single"), QStringLiteral("t"), {{kHall}});
    NewAccessory(*m, QStringLiteral("elsewhere"), QStringLiteral("t"), {{kAttic}});
    Bind();
    const QString newItem = ItemText(QStringLiteral("new"));

    // The area is given in lower case and still matches, but the moved target keeps its stored
    // spelling, as the comparison with kHall shows.
    const QString c = engine.SplitTransformation(QStringLiteral("t"), QStringLiteral("m"), kHall.toLower(), newItem);
    ASSERT_EQ(c.size(), 38);
    const Measure* bound = engine.GetMeasure(QStringLiteral("m"));
    const TransformationV1* original = bound->transformations[0];
    const TransformationV1* copy = Get(QStringLiteral("m"), c);
    // Stops the test before the indexes up to 5 are used. New transformations go to the end, so
    // the four original ones keep their positions.
    ASSERT_EQ(bound->transformations.Count(), 6);  // t, three accessories, the copy, one accessory copy
    EXPECT_EQ(bound->transformations[4], copy);
    // The transformation's own target is taken out of the list, whereas the copied accessory below
    // keeps its hall target and has it marked deleted.
    EXPECT_EQ(TargetAreas(original), (std::vector<QString>{kKitchen, kAttic}));
    EXPECT_EQ(TargetAreas(copy), std::vector<QString>{kHall});
    EXPECT_EQ(Target(copy, 0)->count, 2);
    EXPECT_EQ(copy->operation, QStringLiteral("exchange"));
    EXPECT_EQ(copy->filter->filterHash, QStringLiteral("h"));
    EXPECT_EQ(copy->actionV1->unitItemPrice, 20);
    EXPECT_EQ(copy->actionV1->jsonObject, newItem);
    EXPECT_EQ(original->actionV1->jsonObject, ItemText(QStringLiteral("old")));

    const TransformationV1* wide = bound->transformations[1];
    // The original accessory keeps its link as it was written, including the upper case.
    EXPECT_EQ(wide->filter->transformationID, QStringLiteral("T"));
    EXPECT_TRUE(Target(wide, 1)->isDeleted);
    EXPECT_FALSE(Target(wide, 0)->isDeleted);
    const TransformationV1* wideCopy = bound->transformations[5];
    EXPECT_EQ(wideCopy->filter->transformationID, c);
    EXPECT_EQ(TargetAreas(wideCopy), std::vector<QString>{kHall});
    // The count comes from the accessory's own hall target, 5, not from the split transformation,
    // which has 2 there.
    EXPECT_EQ(Target(wideCopy, 0)->count, 5);
    EXPECT_FALSE(Target(wideCopy, 0)->isDeleted);
    EXPECT_NE(wideCopy->id, wide->id);
    // No copy is made here, which is why the measure has six transformations and not seven: with
    // hall as its only area nothing would remain at the original.
    EXPECT_EQ(bound->transformations[2]->filter->transformationID, c);  // re-pointed
    EXPECT_EQ(bound->transformations[3]->filter->transformationID, QStringLiteral("t"));

    // An unknown transformation or measure gives an empty id. The append calls differ in this:
    // they return an id even when the measure is missing.
    EXPECT_TRUE(engine.SplitTransformation(QStringLiteral("none"), QStringLiteral("m"), kHall, newItem).isEmpty());
    EXPECT_TRUE(engine.SplitTransformation(QStringLiteral("t"), QStringLiteral("none"), kHall, newItem).isEmpty());
}

// ---- soft deletion and retiring --------------------------------------------------------------

TEST_F(TransformationEditing, DeleteTransformationMarksEveryTargetAndKeepsTheTransformation) {
    // Soft deletion sets isDeleted on all targets and leaves the transformation in the measure.
    // One without targets could not be marked this way.
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    NewTransformation(*m, QStringLiteral("t"), QStringLiteral("add"), QString(), {{kKitchen}, {kHall}, {kAttic}});
    Bind();
    engine.DeleteTransformation(QStringLiteral("T"), QStringLiteral("m"));  // exact id: nothing
    ASSERT_NE(Get(QStringLiteral("m"), QStringLiteral("t")), nullptr);
    // The measure is matched ignoring case, the transformation exactly; the call with "T" above
    // therefore had no effect.
    engine.DeleteTransformation(QStringLiteral("t"), QStringLiteral("M"));
    EXPECT_EQ(Get(QStringLiteral("m"), QStringLiteral("t")), nullptr);
    // The engine's lookup hides the transformation from now on, so the stored document is read to
    // show that it is still there with its three targets.
    const auto stored = StoredMeasures();
    ASSERT_EQ(stored->items[0]->transformations.Count(), 1);
    for (const AreaTarget* target : stored->items[0]->transformations[0]->actionV1->targets)
        EXPECT_TRUE(target->isDeleted);
}

// The read-only rule protects the transformation's own target. Accessories are handled separately,
// so their target in the area is retired even when the main one is refused.
TEST_F(TransformationEditing, RemoveOccurenceRefusesReadOnlyTargetsButRetiresAccessories) {
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    NewTransformation(*m, QStringLiteral("t"), QStringLiteral("exchange"), QStringLiteral("h"),
                      {{kKitchen}, {kHall, 1, false, true}});
    // Two hall targets, the first read-only, so that it can be seen which of them is retired. The
    // link is again upper case.
    NewAccessory(*m, QStringLiteral("acc"), QStringLiteral("T"), {{kHall, 1, false, true}, {kKitchen}, {kHall}});
    NewTransformation(*m, QStringLiteral("bare"), QStringLiteral("add"));
    Bind();
    const Measure* bound = engine.GetMeasure(QStringLiteral("m"));
    const TransformationV1* acc = bound->transformations[1];

    // The list is an output: what it held before the call is dropped, also when the target turns
    // out to be read-only.
    QStringList removable{QStringLiteral("stale")};
    EXPECT_FALSE(engine.RemoveOccurence(QStringLiteral("t"), QStringLiteral("m"), kHall.toLower(), removable));
    EXPECT_TRUE(removable.isEmpty());
    EXPECT_FALSE(Target(bound->transformations[0], 1)->isDeleted);  // read-only: stays live
    EXPECT_FALSE(Target(acc, 0)->isDeleted);
    EXPECT_TRUE(Target(acc, 2)->isDeleted);  // the accessory's last target there, read-only or not

    // False does not mean that nothing happened: the call returns it for the refused hall target
    // and for the kitchen one it retires. In this test true comes back just for the transformation
    // without targets.
    EXPECT_FALSE(engine.RemoveOccurence(QStringLiteral("t"), QStringLiteral("m"), kKitchen, removable));
    EXPECT_TRUE(Target(bound->transformations[0], 0)->isDeleted);
    EXPECT_TRUE(Target(acc, 1)->isDeleted);

    EXPECT_TRUE(engine.RemoveOccurence(QStringLiteral("bare"), QStringLiteral("m"), kKitchen, removable));
    EXPECT_FALSE(engine.RemoveOccurence(QStringLiteral("none"), QStringLiteral("m"), kKitchen, removable));
}

TEST_F(TransformationEditing, RemovingAnAreaRetiresItsTargetsEverywhere) {
    // The hall occurs once as a normal target and once as a read-only one. "bare" and "empty" show
    // what happens to a transformation without targets and to a measure without transformations.
    Measure* m1 = NewMeasure(measures, QStringLiteral("m1"));
    NewTransformation(*m1, QStringLiteral("t1"), QStringLiteral("add"), QString(), {{kKitchen}, {kHall}});
    NewTransformation(*m1, QStringLiteral("bare"), QStringLiteral("add"));
    NewMeasure(measures, QStringLiteral("empty"));
    Measure* m2 = NewMeasure(measures, QStringLiteral("m2"));
    NewTransformation(*m2, QStringLiteral("t2"), QStringLiteral("add"), QString(), {{kAttic}, {kHall, 1, false, true}});
    NewProposal(proposals, QStringLiteral("p"), {QStringLiteral("empty"), QStringLiteral("m2")});
    Bind();

    // Also matched ignoring case. The call works through all measures, and it drops measures
    // without transformations on the way, even when they never had anything to do with the area.
    engine.RemoveOccurenceInAllTransformations(kHall.toLower());
    const Measure* b1 = engine.GetMeasure(QStringLiteral("m1"));
    EXPECT_TRUE(Target(b1->transformations[0], 1)->isDeleted);
    EXPECT_FALSE(Target(b1->transformations[0], 0)->isDeleted);
    EXPECT_EQ(b1->transformations.Count(), 2);  // "bare" is soft-deleted, it has no targets to mark
    EXPECT_FALSE(Target(engine.GetMeasure(QStringLiteral("m2"))->transformations[0], 1)->isDeleted);  // read-only
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("empty")), nullptr);  // a measure without transformations goes
    // The id of the dropped measure is taken out of the proposal too; otherwise the proposal would
    // go on listing a measure that no longer exists.
    EXPECT_EQ(engine.GetProposal(QStringLiteral("p"))->measureIDs.Items(), std::vector<QString>{QStringLiteral("m2")});
}

// A transformation is touched when its hash filter matches and its first target is not read-only;
// then its targets in the listed areas are retired. One that has no targets at all is removed
// instead.
TEST_F(TransformationEditing, RemovingItemsOfAHashSkipsReadOnlyTransformations) {
    Measure* m1 = NewMeasure(measures, QStringLiteral("m1"));
    NewTransformation(*m1, QStringLiteral("exchange"), QStringLiteral("exchange"), QStringLiteral("h"),
                      {{kKitchen}, {kHall}});
    NewTransformation(*m1, QStringLiteral("locked"), QStringLiteral("remove"), QStringLiteral("h"),
                      {{kKitchen, 1, false, true}});
    NewTransformation(*m1, QStringLiteral("other"), QStringLiteral("remove"), QStringLiteral("h2"), {{kKitchen}});
    Measure* m2 = NewMeasure(measures, QStringLiteral("m2"));
    // Has the hash but no targets, so there is nothing to mark. It is also the only transformation
    // of its measure, which is left empty when it goes.
    NewTransformation(*m2, QStringLiteral("count"), QStringLiteral("changeCount"), QStringLiteral("h"));
    NewMeasure(measures, QStringLiteral("untouched"));
    Bind();
    // "locked" is the transformation that makes this true. It is asked per hash over all measures,
    // and "h2" has no read-only target.
    EXPECT_TRUE(engine.CheckForReadOnlyMeasures(QStringLiteral("h")));
    EXPECT_FALSE(engine.CheckForReadOnlyMeasures(QStringLiteral("h2")));

    // The attic occurs in none of these transformations and is passed over; the kitchen matches
    // ignoring case.
    engine.RemoveOccurencesForHashInAllTransformations(QStringLiteral("h"), {kAttic, kKitchen.toLower()});
    const Measure* b1 = engine.GetMeasure(QStringLiteral("m1"));
    EXPECT_TRUE(Target(b1->transformations[0], 0)->isDeleted);
    EXPECT_FALSE(Target(b1->transformations[0], 1)->isDeleted);
    EXPECT_FALSE(Target(b1->transformations[1], 0)->isDeleted);  // read-only first target: skipped
    EXPECT_FALSE(Target(b1->transformations[2], 0)->isDeleted);  // another hash
    // The change-count transformation without targets is taken out, and its measure with it.
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("m2")), nullptr);
    // This measure was empty before the call and stays. RemoveOccurenceInAllTransformations, in
    // contrast, drops such a measure.
    EXPECT_NE(engine.GetMeasure(QStringLiteral("untouched")), nullptr);
}

// Items removed from several areas at once: every listed area's target goes, also when
// the first target's area comes first in the list (retiring the first target makes
// the transformation count as deleted), and the accessories' targets with them.
TEST_F(TransformationEditing, RemovingItemsOfAHashFromSeveralAreasRetiresEachArea) {
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    NewTransformation(*m, QStringLiteral("exchange"), QStringLiteral("exchange"), QStringLiteral("h"),
                      {{kKitchen}, {kHall}, {kAttic}});
    // The accessory is built by hand: filter mode "transformation" together with the id of the
    // exchange makes it follow that one. It has no attic target, so the third row must leave it
    // alone.
    NewTransformation(*m, QStringLiteral("socket"), QStringLiteral("associated"), QString(), {{kKitchen}, {kHall}})
        ->filter->filterMode = QStringLiteral("transformation");
    m->transformations[1]->filter->transformationID = QStringLiteral("exchange");
    Bind();
    const struct {
        QStringList areas;
        std::vector<bool> exchange;  // retired, per target
        std::vector<bool> socket;
    } cases[] = {
        {{kKitchen, kHall, kAttic}, {true, true, true}, {true, true}},
        {{kHall.toLower(), kKitchen}, {true, true, false}, {true, true}},
        {{kAttic}, {false, false, true}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.areas.join(QLatin1Char(' ')).toStdString());
        const Measure* bound = engine.GetMeasure(QStringLiteral("m"));
        // Makes all targets live again so that each row starts from the same state. This works
        // because retiring keeps targets and transformations in place, even after the first row
        // has marked all of them deleted.
        for (const TransformationV1* t : bound->transformations)
            for (AreaTarget* target : t->actionV1->targets) target->isDeleted = false;
        // For the second row, hall and then kitchen, targets 1 and 0 of the exchange go and the
        // attic at index 2 stays, giving true, true, false; both targets of the socket go.
        engine.RemoveOccurencesForHashInAllTransformations(QStringLiteral("h"), c.areas);
        std::vector<bool> exchange, socket;
        // Read by index, since after the first two rows the exchange counts as deleted and
        // GetTransformation would not return it.
        for (const AreaTarget* target : bound->transformations[0]->actionV1->targets) exchange.push_back(target->isDeleted);
        for (const AreaTarget* target : bound->transformations[1]->actionV1->targets) socket.push_back(target->isDeleted);
        EXPECT_EQ(exchange, c.exchange);
        EXPECT_EQ(socket, c.socket);
    }
}

// An area with two targets: the transformation's first target there goes, and of an
// accessory's targets there the last, as when each area is retired on its own.
TEST_F(TransformationEditing, RemovingItemsOfAHashRetiresTheFirstTargetOfAnAreaAndTheAccessorysLast) {
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    // Targets 1 and 2 both match the area once case is ignored, so the call has to choose between
    // them.
    NewTransformation(*m, QStringLiteral("exchange"), QStringLiteral("exchange"), QStringLiteral("h"),
                      {{kKitchen}, {kHall}, {kHall.toLower()}});
    NewTransformation(*m, QStringLiteral("socket"), QStringLiteral("associated"), QString(), {{kHall}, {kHall}})
        ->filter->filterMode = QStringLiteral("transformation");
    m->transformations[1]->filter->transformationID = QStringLiteral("EXCHANGE");
    Bind();

    // One entry in the list retires one target per transformation. Of the exchange's targets 1 and
    // 2 the first goes; of the socket's targets 0 and 1 the last goes.
    engine.RemoveOccurencesForHashInAllTransformations(QStringLiteral("h"), {kHall.toUpper()});
    const Measure* bound = engine.GetMeasure(QStringLiteral("m"));
    std::vector<bool> exchange, socket;
    for (const AreaTarget* target : bound->transformations[0]->actionV1->targets) exchange.push_back(target->isDeleted);
    for (const AreaTarget* target : bound->transformations[1]->actionV1->targets) socket.push_back(target->isDeleted);
    EXPECT_EQ(exchange, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(socket, (std::vector<bool>{false, true}));
}

// ---- hashes -----------------------------------------------------------------------------------

TEST_F(TransformationEditing, HashChangesFollowTheItem) {
    // A hash change applies to transformations whose filter mode is "hash" and whose hash is equal
    // including case. The variant with areas also asks for a target in one of them.
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    NewTransformation(*m, QStringLiteral("kitchen"), QStringLiteral("exchange"), QStringLiteral("old"), {{kKitchen}});
    // The hall target is deleted and still counts as a match, so this transformation gets the new
    // hash in the first change.
    NewTransformation(*m, QStringLiteral("second"), QStringLiteral("remove"), QStringLiteral("old"),
                      {{kAttic}, {kHall, 1, true}});
    NewTransformation(*m, QStringLiteral("add"), QStringLiteral("add"), QString(), {{kHall}})->filter->filterHash =
        QStringLiteral("old");  // not a "hash" filter
    // Has a hall target but "OLD" in upper case, so both changes must leave it alone.
    NewTransformation(*m, QStringLiteral("case"), QStringLiteral("remove"), QStringLiteral("OLD"), {{kHall}});
    Bind();
    const Measure* bound = engine.GetMeasure(QStringLiteral("m"));
    // Reads the hashes anew at each call, in the order of the measure, so the same lambda serves
    // before and after the second change.
    const auto hashes = [bound] {
        std::vector<QString> result;
        for (const TransformationV1* t : bound->transformations) result.push_back(t->filter->filterHash);
        return result;
    };

    // "kitchen" has the hash but no hall target, "add" has the target but no hash filter, and
    // "case" differs in spelling. That leaves "second", which goes from "old" to "mid".
    engine.ChangeHashInSpecificTransformations(QStringLiteral("old"), QStringLiteral("mid"), {kHall.toLower()});
    EXPECT_EQ(hashes(), (std::vector<QString>{QStringLiteral("old"), QStringLiteral("mid"), QStringLiteral("old"),
                                              QStringLiteral("OLD")}));
    // Areas no longer matter, so "kitchen" changes now. "second" already holds "mid" and is not
    // matched any more.
    engine.ChangeHashInAllTransformations(QStringLiteral("old"), QStringLiteral("new"));
    EXPECT_EQ(hashes(), (std::vector<QString>{QStringLiteral("new"), QStringLiteral("mid"), QStringLiteral("old"),
                                              QStringLiteral("OLD")}));
    // The hash "new" exists, but on an exchange; the search wants the operation "changeCount" and
    // gives an empty id.
    EXPECT_EQ(engine.FindChangeCountTransformation(QStringLiteral("new"), QStringLiteral("m")), QString());
}

// ---- costs and lifetime -----------------------------------------------------------------------------

TEST_F(TransformationEditing, UpdateItemCostsWritesTheActionAndTheNewItem) {
    // The costs go to two places: all of them into the action, and item, installation and
    // maintenance cost also into the item text. A removal has no new item and takes a different
    // path.
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    NewTransformation(*m, QStringLiteral("t"), QStringLiteral("exchange"), QStringLiteral("h"), {{kKitchen, 1, true}})
        ->actionV1->jsonObject = ItemText(QStringLiteral("LED"), QStringLiteral("Lamp"), 1, 1, 1);
    TransformationV1* removal = NewTransformation(*m, QStringLiteral("r"), QStringLiteral("remove"), QStringLiteral("h"));
    removal->actionV1->estimatedUnitLifetimeYears = 3;
    Bind();
    const Measure* bound = engine.GetMeasure(QStringLiteral("m"));

    // The numbers are item cost, installation cost, the three maintenance costs, the two prices
    // and the two taxes, in this order. Neighbouring values differ so that a swap would show.
    engine.UpdateItemCosts(QStringLiteral("T"), 30, 12, 2, 3, 4, 45, 20, 1.5, 0.5, QStringLiteral("m"),
                           QStringLiteral("Utility"));
    // The reference is used again at the end of the test, after further updates, so those must
    // change the action in place and not replace it.
    const TransformationActionV1& a = *bound->transformations[0]->actionV1;  // deleted ones too
    EXPECT_EQ(a.unitItemCost, 30);
    EXPECT_EQ(a.unitInstallationCost, 12);
    EXPECT_EQ(a.unitMaintenanceItemCost, 2);
    EXPECT_EQ(a.unitMaintenanceLaborCost, 3);
    EXPECT_EQ(a.unitMaintenanceOtherCost, 4);
    EXPECT_EQ(a.unitItemPrice, 45);
    EXPECT_EQ(a.unitInstallationPrice, 20);
    EXPECT_EQ(a.unitMaterialTax, 1.5);
    EXPECT_EQ(a.unitInstallationTax, 0.5);
    EXPECT_EQ(a.selectedFundingSourceName, QStringLiteral("Utility"));
    // The item is read back from its text to show that the costs were written there and that the
    // name survived.
    const auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(a.jsonObject);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), QStringLiteral("LED"));
    EXPECT_EQ(item->MaterialCost(), rtl::Nullable<double>(30));
    EXPECT_EQ(item->LaborCost(), rtl::Nullable<double>(12));
    EXPECT_EQ(item->MaintenanceCostPerYear(), rtl::Nullable<double>(2));

    // A removal takes the installation cost, 12, as its deinstallation cost. The other values are
    // not used: its unit item cost stays 0.
    engine.UpdateItemCosts(QStringLiteral("r"), 30, 12, 2, 3, 4, 45, 20, 1.5, 0.5, QStringLiteral("m"), QString());
    EXPECT_EQ(bound->transformations[1]->optionalDeinstallationCost, 12);
    EXPECT_EQ(bound->transformations[1]->actionV1->unitItemCost, 0);
    engine.UpdateItemLifetime(QStringLiteral("r"), 9, QStringLiteral("m"));
    // The lifetime belongs to a new item, so a removal keeps its 3, while the exchange below takes
    // the 9.
    EXPECT_EQ(bound->transformations[1]->actionV1->estimatedUnitLifetimeYears, 3);
    engine.UpdateItemLifetime(QStringLiteral("t"), 9, QStringLiteral("M"));
    EXPECT_EQ(a.estimatedUnitLifetimeYears, 9);
}

// The action and the item text are updated independently: a text that does not read stays as it is
// and is logged, and the costs still reach the action.
TEST_F(TransformationEditing, AnUnreadableItemKeepsItsTextWhenCostsChange) {
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    NewTransformation(*m, QStringLiteral("t"), QStringLiteral("add"))->actionV1->jsonObject = QStringLiteral("%%%");
    Bind();
    engine.UpdateItemCosts(QStringLiteral("t"), 1, 2, 3, 4, 5, 6, 7, 8, 9, QStringLiteral("m"), QString());
    const TransformationActionV1& a = *Get(QStringLiteral("m"), QStringLiteral("t"))->actionV1;
    EXPECT_EQ(a.jsonObject, QStringLiteral("%%%"));
    EXPECT_EQ(a.unitItemCost, 1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("failed to parse")).size(), 1);
}

// A write-back sets the same costs again on transformations carrying the same item
// text (a measure and its proposals' clones) and on the text the last write-back
// left: each text is what reading, setting and writing the item gives.
TEST_F(TransformationEditing, UpdateItemCostsWritesTheSameTextsOverAndOver) {
    // All three transformations start from one text, so the item read for the first could serve
    // the others too. The results must not depend on whether it does.
    const QString original = ItemText(QStringLiteral("LED"), QStringLiteral("Lamp"), 1, 1, 1);
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    for (const char* id : {"a", "b", "c"})
        NewTransformation(*m, QString::fromLatin1(id), QStringLiteral("exchange"), QStringLiteral("h"), {{kKitchen}})
            ->actionV1->jsonObject = original;
    Bind();
    // Looks the transformation up at each call, so it gives the current text and not the one from
    // the start.
    const auto text = [&](const char* id) { return Get(QStringLiteral("m"), QString::fromLatin1(id))->actionV1->jsonObject; };
    // The text a fresh read, set and write gives.
    const auto written = [](const QString& from, double material, double labor, double maintenance) {
        // The result is used without a check, so the text passed in must be readable.
        const auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(from);
        item->SetLaborCost(labor);
        item->SetMaterialCost(material);
        item->SetMaintenanceCostPerYear(maintenance);
        return SerializeToBase64(item.get());
    };
    const struct {
        double material, labor, maintenance;
    } rounds[] = {{30, 12, 2}, {30, 12, 2}, {31, 12, 2}, {31, 13, 2}, {31, 13, 0.5}, {30, 12, 2}, {-0.0, 0, 0}, {0, 0, 0}};
    // The rounds repeat the same costs, change one cost at a time, return to earlier ones, and end
    // with -0.0 followed by 0. Those two are equal when compared as doubles although their signs
    // differ.
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.material);
        // Has to be computed before the updates, as text("a") is the text the update starts from;
        // afterwards it would already be the result.
        const QString expected = written(text("a"), r.material, r.labor, r.maintenance);
        for (const char* id : {"a", "b", "c"})
            engine.UpdateItemCosts(QString::fromLatin1(id), r.material, r.labor, r.maintenance, 0, 0, 0, 0, 0, 0,
                                   QStringLiteral("m"), QString());
        EXPECT_EQ(text("a"), expected);
        EXPECT_EQ(text("b"), expected);
        EXPECT_EQ(text("c"), expected);
        const auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(text("c"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->MaterialCost(), rtl::Nullable<double>(r.material));
        EXPECT_EQ(item->LaborCost(), rtl::Nullable<double>(r.labor));
        EXPECT_EQ(item->MaintenanceCostPerYear(), rtl::Nullable<double>(r.maintenance));
    }
    // Another text with the costs already written for the first is read on its own.
    Get(QStringLiteral("m"), QStringLiteral("b"))->actionV1->jsonObject =
        ItemText(QStringLiteral("CFL"), QStringLiteral("Lamp"), 1, 1, 1);
    // The costs are the 0, 0, 0 of the last round, but "b" now holds another item. If the costs
    // alone decided what is written, it would get the text of the LED item.
    engine.UpdateItemCosts(QStringLiteral("b"), 0, 0, 0, 0, 0, 0, 0, 0, 0, QStringLiteral("m"), QString());
    EXPECT_EQ(TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(text("b"))->Name(), QStringLiteral("CFL"));
}

// A new item keeps its text while it holds the costs written to it, so that a
// write-back of what the file holds leaves the file as it came (prices, taxes and the
// funding source live in the action; a missing cost is 0 to every reader). A cost it
// does not hold is set through its setter, which marks the file changed, and the item
// is written anew; the costs it held stay as they were (a missing one stays missing).
TEST_F(TransformationEditing, TheNewItemKeepsItsTextWhileItHoldsTheCosts) {
    const rtl::Nullable<double> none;
    // One row is one transformation with a single kind of update. The item starts with material
    // cost 9.5, labor cost 6 and no maintenance cost, so a row that gives 9.5, 6 and 0 changes
    // nothing in it.
    struct Case {
        const char* what;
        bool typedForTheMeasure;  // UpdateCollectorItemCosts, else UpdateItemCosts
        double material, labor, maintenance;
        bool kept;
        rtl::Nullable<double> maintenanceHeld;
    };
    const Case cases[] = {
        {"the costs held, other prices", false, 9.5, 6, 0, true, none},
        {"another material cost", false, 10, 6, 0, false, none},
        {"a maintenance cost", false, 9.5, 6, 2, false, rtl::Nullable<double>(2)},
        {"the costs held, typed for the measure", true, 9.5, 6, 0, true, none},
        {"another labor cost typed for the measure", true, 9.5, 7, 0, false, none},
    };
    const QString original = ServerItemText();
    // Each row gets its own transformation, t0 to t4, all with the same text, so that a rewrite in
    // one row cannot affect the next.
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    for (size_t i = 0; i < std::size(cases); ++i)
        NewTransformation(*m, QStringLiteral("t%1").arg(i), QStringLiteral("exchange"), QStringLiteral("h"), {{kKitchen}})
            ->actionV1->jsonObject = original;
    Bind();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("t%1").arg(i);
        // Reset for each row, since otherwise a row that rewrites its item would leave the flag
        // set for the rows after it.
        app.isModified = false;
        for (int round = 0; round < 2; ++round) {  // the second from the texts kept
            // The measure-level call takes no maintenance cost, so for its rows that cost stays
            // missing in the item.
            if (c.typedForTheMeasure)
                EXPECT_TRUE(engine.UpdateCollectorItemCosts(id, c.material, c.labor, QStringLiteral("m")));
            else
                engine.UpdateItemCosts(id, c.material, c.labor, c.maintenance, 0, 0, 80, 30, 1, 2, QStringLiteral("m"),
                                       QStringLiteral("Utility"));
        }
        const TransformationActionV1& a = *Get(QStringLiteral("m"), id)->actionV1;
        EXPECT_EQ(a.jsonObject == original, c.kept);
        // The flag follows the item text. In the first row the prices 80 and 30 go into the
        // action, and the application still does not count as modified.
        EXPECT_EQ(app.isModified, !c.kept);
        const auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(a.jsonObject);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name(), QStringLiteral("LED Tube"));
        EXPECT_EQ(item->MaterialCost(), rtl::Nullable<double>(c.material));
        EXPECT_EQ(item->LaborCost(), rtl::Nullable<double>(c.labor));
        // A maintenance cost of 0 is not written over a missing one, also when the item is
        // rewritten for another reason: with material cost 10 it stays missing. The 2 of the third
        // row is stored.
        EXPECT_EQ(item->MaintenanceCostPerYear(), c.maintenanceHeld);
    }
}

// Three updates over two transformations with the same bad text give three log lines: a failed
// read is reported again, both for a second transformation with this text and for the same one
// updated twice.
TEST_F(TransformationEditing, AnUnreadableItemIsLoggedOnEveryCostUpdate) {
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    for (const char* id : {"t", "u"})
        NewTransformation(*m, QString::fromLatin1(id), QStringLiteral("add"))->actionV1->jsonObject = QStringLiteral("%%%");
    Bind();
    for (const char* id : {"t", "u", "t"})
        engine.UpdateItemCosts(QString::fromLatin1(id), 1, 2, 3, 4, 5, 6, 7, 8, 9, QStringLiteral("m"), QString());
    EXPECT_EQ(Get(QStringLiteral("m"), QStringLiteral("u"))->actionV1->jsonObject, QStringLiteral("%%%"));
    EXPECT_EQ(log.LinesWith(QStringLiteral("failed to parse")).size(), 3);
}

// The new item brings its own costs and lifetime, and the prices entered for the old one are
// cleared.
TEST_F(TransformationEditing, ExchangingTheItemTakesItsCosts) {
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    TransformationV1* t = NewTransformation(*m, QStringLiteral("t"), QStringLiteral("add"));
    t->actionV1->unitItemPrice = 8;
    t->actionV1->unitInstallationPrice = 9;
    Bind();
    const QString item = ItemText(QStringLiteral("new"), QStringLiteral("Lamp"), 4, 6, 1);
    // The id differs in case, so nothing is exchanged and the result is empty. The measure id is
    // matched ignoring case, as the second call shows.
    EXPECT_TRUE(engine.ExchangeJSONItemInTransformation(item, QStringLiteral("m"), QStringLiteral("T")).isEmpty());
    const TransformationActionV1& a = *Get(QStringLiteral("m"), QStringLiteral("t"))->actionV1;
    EXPECT_TRUE(a.jsonObject.isEmpty());  // exact id
    engine.ExchangeJSONItemInTransformation(item, QStringLiteral("M"), QStringLiteral("t"));
    EXPECT_EQ(a.jsonObject, item);
    // The item was made with 4, 6 and 1, which are installation, item and maintenance cost in that
    // order.
    EXPECT_EQ(a.unitInstallationCost, 4);
    EXPECT_EQ(a.unitItemCost, 6);
    EXPECT_EQ(a.unitMaintenanceItemCost, 1);
    // The prices were 8 and 9 before the exchange. An item text has no part in them, so they go
    // back to 0 instead of being filled from it.
    EXPECT_EQ(a.unitItemPrice, 0);
    EXPECT_EQ(a.unitInstallationPrice, 0);
    EXPECT_EQ(a.estimatedUnitLifetimeYears, 5);
}

// ---- accessories and re-counts ------------------------------------------------------------------

TEST_F(TransformationEditing, FindAssociatedItemsAndChangeCounts) {
    // The four accessories differ in one point each: a1 has its hall target deleted, a2 a live
    // one, a3 a link in other case, and a4 a single target that is deleted.
    Measure* m = NewMeasure(measures, QStringLiteral("m"));
    NewAccessory(*m, QStringLiteral("a1"), QStringLiteral("base"), {{kKitchen}, {kHall, 1, true}});
    NewAccessory(*m, QStringLiteral("a2"), QStringLiteral("base"), {{kHall}});
    NewAccessory(*m, QStringLiteral("a3"), QStringLiteral("BASE"), {{kHall}});
    NewAccessory(*m, QStringLiteral("a4"), QStringLiteral("base"), {{kAttic, 1, true}});
    NewTransformation(*m, QStringLiteral("c1"), QStringLiteral("changeCount"), QStringLiteral("h"));
    NewTransformation(*m, QStringLiteral("c2"), QStringLiteral("changeCount"), QStringLiteral("h"));
    Bind();
    const auto found = [this](const QString& area) {
        std::vector<QString> ids;
        for (const TransformationV1* t :
             engine.FindAssociatedItems(QStringLiteral("M"), QStringLiteral("base"), area))
            ids.push_back(t->id);
        return ids;
    };
    // a1 is left out because its hall target is deleted, and a3 because "BASE" is not "base": the
    // link is compared exactly here, unlike when a transformation is split.
    EXPECT_EQ(found(kHall), std::vector<QString>{QStringLiteral("a2")});
    EXPECT_TRUE(found(kHall.toLower()).empty());  // areas compared exactly
    // An empty area means any area. a1 now counts through its kitchen target, while a4 has no live
    // target and stays out.
    EXPECT_EQ(found(QString()), (std::vector<QString>{QStringLiteral("a1"), QStringLiteral("a2")}));
    // Both c1 and c2 match; the first in the order of the measure is returned. The hash is
    // compared exactly, so "H" finds neither.
    EXPECT_EQ(engine.FindChangeCountTransformation(QStringLiteral("h"), QStringLiteral("m")), QStringLiteral("c1"));
    EXPECT_EQ(engine.FindChangeCountTransformation(QStringLiteral("H"), QStringLiteral("m")), QString());
    engine.UpdateItemMultiplier(QStringLiteral("c1"), 3, QStringLiteral("m"));  // changes nothing
}

}  // namespace
