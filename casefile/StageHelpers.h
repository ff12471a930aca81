#pragma once
// Questions the screens, the scripts, the measures engine and the synchronisation
// ask about a project file's areas and area items: is an area deleted, does an item
// belong to the file's current stage and how far is its work, how many items (times
// their areas) are in the stage or carry a content hash, and which area or item has a
// given comparison identifier, identifier or hash. Two routines write: the history
// and configuration of a newly created area or item, and the reset of the
// newly-created marks before an upload.
//
// Histories are read as the documents of documents/HistoryDocuments.h: an empty
// text is an active history without stages, the text "null" too; text that is no
// such document raises the JSON layer's conversion error and nothing is written.

#include "model/ProjectFile.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/TestSeam.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

// ---- counting rules -------------------------------------------------------------

// The current stage of a file: stageID of the last entry of its Configuration, 0
// without one (or without a file).
int32_t GetFileStageID(const TIBF_File* file);
// An item's count: ItemCount when it is 1 or more, else 1 (null, 0 and negatives).
int32_t ItemCountOf(const TIBF_AreaItem* item);
// An area's count under the same rule.
int32_t AreaCountOf(const TIBF_Area* area);
// sum + add, held at the bounds of a 32-bit integer instead of overflowing (counts
// come from stored data: an item count near the bound times an area count).
int32_t AddCount(int32_t sum, int64_t add);
// The area's CompareID as braced upper-case GUID text; the all-zero GUID when null.
QString CompareIDText(const TIBF_Area* area);

// ---- deletion and stages -------------------------------------------------------------

// Files whose items change through the measures' transformations: site assessment,
// proposal, installation and verification data.
bool IsTransformationFileType(TEnumFileType fileType);

// True unless the area's history marks it deleted.
bool IsAreaNotDeleted(const TIBF_Area* area);
// True when the item's history marks it deleted; a history that does not read raises.
bool IsAreaItemDeleted(const TIBF_AreaItem* item);
// False for no item or an item whose history marks it deleted. On files without
// transformations (installation, verification, callback) the item belongs to the
// stage exactly when its history has an entry for it; on other files always. The
// item's area is not consulted.
bool IsAreaItemInStage(const TIBF_AreaItem* item, TEnumFileType fileType, int32_t stageID);

// IsAreaItemInStage over the items of one file type and stage, each distinct history
// text read once: the items of a file mostly carry the same few history texts, and
// reading one is the costly step of the test. A text that does not read raises on
// every test, as IsAreaItemInStage does.
class TAreaItemStageTest {
public:
    TAreaItemStageTest(TEnumFileType fileType, int32_t stageID) : m_fileType(fileType), m_stageID(stageID) {}
    bool Contains(const TIBF_AreaItem* item);
    TEnumFileType FileType() const { return m_fileType; }
    int32_t StageID() const { return m_stageID; }

private:
    TEnumFileType m_fileType;
    int32_t m_stageID;
    QHash<QString, bool> m_byHistory;
};
// 0, 1 or 2: the item's work at the current stage of the application's current file
// (its type and last stage), not of the item's own file; 1 and 2 count as done. 0
// without item, without current file, without an entry for the stage, and for file
// types with transformations.
int32_t GetAreaItemStageResult(const TIBF_AreaItem* item);

// A new history (newly created, one entry for the stage marked created) and
// configuration (one entry for the stage), replacing whatever texts the area or item
// had; written through the reporting setters.
void InitializeNewAreaHistory(TIBF_Area* area, int32_t stageID);
void InitializeNewAreaItemHistory(TIBF_AreaItem* item, int32_t stageID);
// Before an upload: areas and items marked newly created become active; other texts
// stay untouched. Every history is read before the first is written, so a text that
// is no history leaves the whole file as it was. It runs on the synchronisation's
// thread while the screens may edit the file: each object is read in a read of that
// object (meta::TChangeRead), one at a time.
void ResetNewlyCreatedItemStates(TIBF_File* file);
// The seam the reset passes at each entry of the file's area list or an area's item
// list while it walks the list; its subject is the list's owner (the file or area).
extern rtl::TTestSeam ResetWalkSeam;

// ---- counts ---------------------------------------------------------------------------

// Items of the file's current stage in areas not deleted, each counted item count x
// area count: the total, and of them those whose stage result is above 0.
void CountStageItems(const TIBF_File* file, int32_t& done, int32_t& total);
// The same over every item carrying the hash (exactly), deleted and out-of-stage
// items and items of deleted areas included.
void CountItemsWithHash(const TIBF_File* file, const QString& hash, int32_t& done, int32_t& total);
// Sum of the ItemCount of the area's items in the stage, where null and 0 add 1 and
// any other value (a negative one too) adds itself. 0 without area.
int32_t CountAreaItemsInStage(const TIBF_Area* area, TEnumFileType fileType, int32_t stageID);
// The area's AreaCount, where null and 0 give 1 and any other value (a negative one
// too) itself; 0 without area. The file is not used.
int32_t GetAreaCount(const TIBF_File* file, const TIBF_Area* area);

// ---- look-ups ----------------------------------------------------------------------

// The first area (deleted ones included) whose CompareID text equals `compareID`
// exactly (braces and upper case); null without file or match.
TIBF_Area* FindAreaByCompareID(const TIBF_File* file, const QString& compareID);
// The area item with this identifier from the local database's object manager (held
// or loaded); null when there is none or no database is open.
TIBF_AreaItem* FindAreaItemByID(const rtl::TGUID& id);
// The first item, in area and item order, whose AreaItemHashID equals `hash`
// exactly; deleted areas and items are searched too. Null without file or match.
TIBF_AreaItem* FindAreaItemByHash(const TIBF_File* file, const QString& hash);
// Every such item, in area and item order (the items belong to their areas).
std::vector<TIBF_AreaItem*> GetAreaItemsWithHash(const TIBF_File* file, const QString& hash);
// How many such items there are, counting no further than `atMost`: a decision that
// only needs to know whether there are more than a few stops at the first of them.
int CountAreaItemsWithHash(const TIBF_File* file, const QString& hash, int atMost);
// The items with `hash`, then those with `thenHash` (each in area and item order), in
// one pass over the file; those with `hash` alone when the two are equal.
std::vector<TIBF_AreaItem*> GetAreaItemsWithHash(const TIBF_File* file, const QString& hash, const QString& thenHash);
