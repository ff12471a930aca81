#pragma once
// The stored project files of the item list tests and benchmark, on top of the shared
// file builder (tests/support/StoredFileBuilder.h): items given a name, a content hash,
// a count and a state at the file's stage; the stage's configuration switches (forced
// installer mode, flattened file, installer times); measures whose transformations
// carry real new items (Base64 transport text) and point at the items' hashes and the
// areas' compare ids. No test framework here: the benchmark compiles it too.
//
//     testsupport::StoredFile made = files.File("Acme").Kind(5).Stage(1)
//                                        .Area("Kitchen", 2).Area("Office", 1, 3).Save();
//     itemlisttest::SetItem(made.items[0], "LED lamp kit", "H-LAMP", 2);
//     itemlisttest::EditMeasures(made.file, [&](TMeasures& measures, Proposals&) {
//         Measure* m = NewMeasure(measures, "M-1", "Collection");
//         itemlisttest::Exchange(*m, "T-1", "H-LAMP", "LED retrofit", {{AreaID(made.areas[0])}});
//     });
//     itemlisttest::Store(*app);

#include "tests/support/MeasureBuilders.h"

#include <QString>
#include <functional>
#include <initializer_list>

class TKOApplication;
class TIBF_File;
class TIBF_Area;
class TIBF_AreaItem;

namespace itemlisttest {

// The area's compare id as measures and targets name it.
QString AreaID(const TIBF_Area* area);

// The item's name, content hash and count; with `state` ("hisInstalled" ...) its
// history holds that state at `stageID` (an active item).
void SetItem(TIBF_AreaItem* item, const QString& name, const QString& hash, int count = 1,
             const QString& state = QString(), int stageID = 1);
// The item's history: its state at the stage, and whether it is deleted.
void SetItemState(TIBF_AreaItem* item, const QString& state, int stageID = 1, bool deleted = false);
// The area's history marks it deleted.
void MarkAreaDeleted(TIBF_Area* area);

// The switches of the file's configuration entry for its last stage.
struct StageSwitches {
    bool forceInstallerMode = false;
    bool flattenedFile = false;
    bool installerTimes = false;
};
void SetStageSwitches(TIBF_File* file, const StageSwitches& switches);

// The Base64 transport text of a new item with that name, hash and class.
QString NewItemText(const QString& name, const QString& hash, const QString& classIdentifier = QStringLiteral("Lamp"));

// Transformations with a new item, appended to `measure`. Targets as MeasureBuilders
// has them; `installed` targets get availableIndicator 1, `inspected` ones an
// inspection state.
TransformationV1* Exchange(Measure& measure, const QString& id, const QString& hash, const QString& newItem,
                           std::initializer_list<TargetSpec> targets);
TransformationV1* Add(Measure& measure, const QString& id, const QString& newItem,
                      std::initializer_list<TargetSpec> targets);
// An item associated with the transformation `baseID` (an exchange).
TransformationV1* Accessory(Measure& measure, const QString& id, const QString& baseID, const QString& newItem,
                            std::initializer_list<TargetSpec> targets);
// An item associated with the existing item of `hash`.
TransformationV1* AssociatedToExisting(Measure& measure, const QString& id, const QString& hash,
                                       const QString& newItem, std::initializer_list<TargetSpec> targets);
// Marks the targets of the transformation in these areas installed (availableIndicator
// 1), inspected (an inspection state) or monitor-inspected.
enum class TargetState { Installed, Inspected, MonitorInspected };
void MarkTargets(TransformationV1& transformation, TargetState state, std::initializer_list<QString> areas);

// Reads the file's measures and proposals, lets `edit` change them, writes them back.
void EditMeasures(TIBF_File* file, const std::function<void(TMeasures&, Proposals&)>& edit);

// Stores what the helpers changed (the anchor save).
void Store(TKOApplication& application);

}  // namespace itemlisttest
