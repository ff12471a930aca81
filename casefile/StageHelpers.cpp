// Stage, count and look-up helpers of project files.

#include "casefile/StageHelpers.h"

#include "model/ApplicationServices.h"
#include "platform/meta/ChangeReport.h"
#include "platform/orm/ObjectManager.h"
#include "documents/HistoryDocuments.h"

#include <climits>
#include <QHash>
#include <memory>

namespace {

using ItemState = JSONModel_AreaItemHistoryItemState;

// A history document of the text: an empty or null column gives a new active one,
// "null" gives none (read as active, without stages by the callers); text that is no
// history raises.
template <class T>
std::unique_ptr<T> ReadHistory(const rtl::Nullable<QString>& text) {
    return T::FromString(text.ValueOrDefault());
}

bool IsFileWithoutTransformations(TEnumFileType fileType) {
    return fileType == TEnumFileType::InstallationDataNoTransformations ||
           fileType == TEnumFileType::VerificationDataNoTransformations ||
           fileType == TEnumFileType::CallbackNoTransformations;
}

// The count rule of CountAreaItemsInStage and GetAreaCount: null and 0 give 1, any
// other value itself.
int32_t CountOrOne(const rtl::Nullable<int32_t>& count) {
    const int32_t value = count.ValueOrDefault(0);
    return value == 0 ? 1 : value;
}

template <class Visit>
void ForEachItem(const TIBF_File* file, Visit visit) {
    if (!file) return;
    for (TIBF_Area* area : *file->Areas()) {
        if (!area) continue;
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item) visit(area, item);
    }
}

}  // namespace

// ---- counting rules -------------------------------------------------------------

int32_t GetFileStageID(const TIBF_File* file) {
    if (!file) return 0;
    const std::unique_ptr<JSONModel_FileConfigItems> config =
        JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault());
    return config ? config->GetLastStageID() : 0;
}

int32_t ItemCountOf(const TIBF_AreaItem* item) {
    const int32_t count = item ? item->ItemCount().ValueOrDefault(0) : 0;
    return count >= 1 ? count : 1;
}

int32_t AreaCountOf(const TIBF_Area* area) {
    const int32_t count = area ? area->AreaCount().ValueOrDefault(0) : 0;
    return count >= 1 ? count : 1;
}

int32_t AddCount(int32_t sum, int64_t add) {
    const int64_t result = int64_t(sum) + add;
    if (result > INT32_MAX) return INT32_MAX;
    if (result < INT32_MIN) return INT32_MIN;
    return int32_t(result);
}

QString CompareIDText(const TIBF_Area* area) {
    return area->CompareID().ValueOrDefault(rtl::TGUID::Empty()).ToString();
}

// ---- deletion and stages -------------------------------------------------------------

namespace {

// Whether an area history text marks its area deleted, kept by the text: filling the
// lists asks about every area several times, and each text is read once. The answer
// depends on the text alone. A text that does not read is not kept (it raises every
// time). Kept per thread, up to a bound, then started afresh.
bool IsDeletedAreaHistory(const QString& text) {
    struct Kept {
        QHash<QString, bool> deleted;
        qsizetype chars = 0;
    };
    constexpr qsizetype kMostTexts = 4096;
    constexpr qsizetype kMostChars = qsizetype(2) << 20;
    thread_local Kept kept;
    if (const auto found = kept.deleted.constFind(text); found != kept.deleted.constEnd()) return *found;
    const std::unique_ptr<JSONModel_AreaHistoryItems> history = JSONModel_AreaHistoryItems::FromString(text);
    const bool deleted = history && history->itemState == JSONModel_AreaItemObjectState::iosDeleted;
    if (kept.deleted.size() >= kMostTexts || kept.chars + text.size() > kMostChars) {
        kept.deleted.clear();
        kept.chars = 0;
    }
    kept.deleted.insert(text, deleted);
    kept.chars += text.size();
    return deleted;
}

}  // namespace

bool IsTransformationFileType(TEnumFileType fileType) {
    return fileType == TEnumFileType::SiteAssessmentData || fileType == TEnumFileType::ProposalData ||
           fileType == TEnumFileType::InstallationData || fileType == TEnumFileType::VerificationData;
}

bool IsAreaNotDeleted(const TIBF_Area* area) {
    if (!area) return true;
    return !IsDeletedAreaHistory(area->History().ValueOrDefault());
}

bool IsAreaItemDeleted(const TIBF_AreaItem* item) {
    const std::unique_ptr<JSONModel_AreaItemHistoryItems> history =
        JSONModel_AreaItemHistoryItems::FromString(item->History().ValueOrDefault());
    return history && history->itemState == JSONModel_AreaItemObjectState::iosDeleted;
}

namespace {

bool IsHistoryInStage(const QString& historyText, TEnumFileType fileType, int32_t stageID) {
    const std::unique_ptr<JSONModel_AreaItemHistoryItems> history = JSONModel_AreaItemHistoryItems::FromString(historyText);
    if (history && history->itemState == JSONModel_AreaItemObjectState::iosDeleted) return false;
    if (!IsFileWithoutTransformations(fileType)) return true;
    return history && history->IsStageAvailable(stageID);
}

}  // namespace

bool IsAreaItemInStage(const TIBF_AreaItem* item, TEnumFileType fileType, int32_t stageID) {
    if (!item) return false;
    return IsHistoryInStage(item->History().ValueOrDefault(), fileType, stageID);
}

bool TAreaItemStageTest::Contains(const TIBF_AreaItem* item) {
    if (!item) return false;
    const QString text = item->History().ValueOrDefault();
    const auto found = m_byHistory.constFind(text);
    if (found != m_byHistory.constEnd()) return found.value();
    const bool inStage = IsHistoryInStage(text, m_fileType, m_stageID);
    m_byHistory.insert(text, inStage);
    return inStage;
}

int32_t GetAreaItemStageResult(const TIBF_AreaItem* item) {
    if (!item) return 0;
    const IApplicationServices* app = Application();
    const TIBF_File* current = app ? app->CurrentFile() : nullptr;
    if (!current) return 0;
    const std::unique_ptr<JSONModel_AreaItemHistoryItems> history =
        ReadHistory<JSONModel_AreaItemHistoryItems>(item->History());
    if (!history) return 0;
    // A missing entry would be created with the initial state of the file's type,
    // which is the "not done" state of every row below: it gives 0.
    const int32_t stageID = app->GetLastFileStageID();
    const JSONModel_AreaItemHistoryStage* stage = nullptr;
    for (const JSONModel_AreaItemHistoryStage* candidate : history->stages) {
        if (candidate && candidate->stageID == stageID) {
            stage = candidate;
            break;
        }
    }
    if (!stage) return 0;

    struct Row {
        TEnumFileType fileType;
        ItemState none, done, failed;
    };
    static const Row rows[] = {
        {TEnumFileType::SiteAssessmentDataNoTransformations, ItemState::hisAssessed, ItemState::hisInstalled,
         ItemState::hisInstallFailed},
        {TEnumFileType::InstallationDataNoTransformations, ItemState::hisNotInstalled, ItemState::hisInstalled,
         ItemState::hisInstallFailed},
        {TEnumFileType::VerificationDataNoTransformations, ItemState::hisNotInspected, ItemState::hisInspected,
         ItemState::hisInspectFailed},
        {TEnumFileType::CallbackNoTransformations, ItemState::hisNotInstalledCallback, ItemState::hisInstalledCallback,
         ItemState::hisInstallCallbackFailed},
    };
    for (const Row& row : rows) {
        if (row.fileType != current->FileType()) continue;
        if (stage->state == row.done) return 1;
        if (stage->state == row.failed) return 2;
        return 0;
    }
    return 0;
}

void InitializeNewAreaHistory(TIBF_Area* area, int32_t stageID) {
    if (!area) return;
    JSONModel_AreaHistoryItems history;
    JSONModel_AreaConfigItems config;
    JSONModel_AreaHistoryItem* entry = history.GetEnsuredStage(stageID);
    config.GetEnsuredStage(stageID);
    history.itemState = JSONModel_AreaItemObjectState::iosNewlyCreated;
    entry->isCreated = true;
    entry->state = JSONModel_AreaHistoryItemState::hisCreatedArea;
    area->SetConfiguration(JSONModel_AreaConfigItems::ToString(&config));
    area->SetHistory(JSONModel_AreaHistoryItems::ToString(&history));
}

void InitializeNewAreaItemHistory(TIBF_AreaItem* item, int32_t stageID) {
    if (!item) return;
    JSONModel_AreaItemHistoryItems history;
    JSONModel_AreaItemConfigItems config;
    JSONModel_AreaItemHistoryStage* entry = history.GetEnsuredStage(stageID);
    // The configuration of an item keeps one entry per stage; it has no ensuring
    // operation of its own.
    auto configEntry = std::make_unique<JSONModel_AreaItemConfigItem>();
    configEntry->id = rtl::TGUID::NewGuid().ToString();
    configEntry->stageID = stageID;
    config.stages.Add(configEntry.release());
    history.itemState = JSONModel_AreaItemObjectState::iosNewlyCreated;
    entry->isCreated = true;
    entry->state = ItemState::hisCreated;
    item->SetConfiguration(JSONModel_AreaItemConfigItems::ToString(&config));
    item->SetHistory(JSONModel_AreaItemHistoryItems::ToString(&history));
}

constinit rtl::TTestSeam ResetWalkSeam("reset walk");

void ResetNewlyCreatedItemStates(TIBF_File* file) {
    if (!file) return;
    // The screens write without the store's lock: each object is read in a read of
    // that object alone (its list of areas or items and its history copied), and the
    // texts are parsed after it. Every history is read first: a text that is no
    // history raises before anything is written.
    struct AreaReset {
        TIBF_Area* area;
        std::unique_ptr<JSONModel_AreaHistoryItems> history;
    };
    struct ItemReset {
        TIBF_AreaItem* item;
        std::unique_ptr<JSONModel_AreaItemHistoryItems> history;
    };
    std::vector<AreaReset> areas;
    std::vector<ItemReset> items;
    // The entries of a list the owner holds, copied in a read of the owner; the list is
    // loaded before the read begins.
    const auto entriesOf = [](const meta::TChangeTracked* owner, const auto& list) {
        std::vector<typename std::remove_cvref_t<decltype(list)>::value_type> entries;
        const meta::TChangeRead reading(owner);
        for (const auto& entry : list) {
            ResetWalkSeam.Pass(owner);
            entries.push_back(entry);
        }
        return entries;
    };
    for (TIBF_Area* area : entriesOf(file, *file->Areas())) {
        if (!area) continue;
        const meta::TList<TIBF_AreaItem*>& areaItems = *area->AreaItems();
        rtl::Nullable<QString> text;
        {
            const meta::TChangeRead reading(area);
            text = area->History();
        }
        auto history = ReadHistory<JSONModel_AreaHistoryItems>(text);
        if (history && history->itemState == JSONModel_AreaItemObjectState::iosNewlyCreated)
            areas.push_back({area, std::move(history)});
        for (TIBF_AreaItem* item : entriesOf(area, areaItems)) {
            if (!item) continue;
            {
                const meta::TChangeRead reading(item);
                text = item->History();
            }
            auto itemHistory = ReadHistory<JSONModel_AreaItemHistoryItems>(text);
            if (itemHistory && itemHistory->itemState == JSONModel_AreaItemObjectState::iosNewlyCreated)
                items.push_back({item, std::move(itemHistory)});
        }
    }
    for (AreaReset& reset : areas) {
        reset.history->itemState = JSONModel_AreaItemObjectState::iosActive;
        reset.area->SetHistory(JSONModel_AreaHistoryItems::ToString(reset.history.get()));
    }
    for (ItemReset& reset : items) {
        reset.history->itemState = JSONModel_AreaItemObjectState::iosActive;
        reset.item->SetHistory(JSONModel_AreaItemHistoryItems::ToString(reset.history.get()));
    }
}

// ---- counts ---------------------------------------------------------------------------

void CountStageItems(const TIBF_File* file, int32_t& done, int32_t& total) {
    done = 0;
    total = 0;
    if (!file) return;
    const int32_t stageID = GetFileStageID(file);
    const TEnumFileType fileType = file->FileType();
    for (TIBF_Area* area : *file->Areas()) {
        if (!area || !IsAreaNotDeleted(area)) continue;
        const int32_t areaCount = AreaCountOf(area);
        for (TIBF_AreaItem* item : *area->AreaItems()) {
            if (!IsAreaItemInStage(item, fileType, stageID)) continue;
            const int64_t count = int64_t(ItemCountOf(item)) * areaCount;
            total = AddCount(total, count);
            if (GetAreaItemStageResult(item) > 0) done = AddCount(done, count);
        }
    }
}

void CountItemsWithHash(const TIBF_File* file, const QString& hash, int32_t& done, int32_t& total) {
    done = 0;
    total = 0;
    ForEachItem(file, [&](const TIBF_Area* area, const TIBF_AreaItem* item) {
        if (item->AreaItemHashID() != hash) return;
        const int64_t count = int64_t(ItemCountOf(item)) * AreaCountOf(area);
        total = AddCount(total, count);
        if (GetAreaItemStageResult(item) > 0) done = AddCount(done, count);
    });
}

int32_t CountAreaItemsInStage(const TIBF_Area* area, TEnumFileType fileType, int32_t stageID) {
    if (!area) return 0;
    int32_t count = 0;
    for (TIBF_AreaItem* item : *area->AreaItems())
        if (IsAreaItemInStage(item, fileType, stageID)) count = AddCount(count, CountOrOne(item->ItemCount()));
    return count;
}

int32_t GetAreaCount(const TIBF_File* file, const TIBF_Area* area) {
    (void)file;
    return area ? CountOrOne(area->AreaCount()) : 0;
}

// ---- look-ups ----------------------------------------------------------------------

TIBF_Area* FindAreaByCompareID(const TIBF_File* file, const QString& compareID) {
    if (!file) return nullptr;
    for (TIBF_Area* area : *file->Areas())
        if (area && CompareIDText(area) == compareID) return area;
    return nullptr;
}

TIBF_AreaItem* FindAreaItemByID(const rtl::TGUID& id) {
    const IApplicationServices* app = Application();
    orm::TObjectManager* manager = app ? app->ObjectManager() : nullptr;
    return manager ? manager->Find<TIBF_AreaItem>(id) : nullptr;
}

namespace {

// Where an item holds its hash: the scans of every item compare it in place, without
// a copy of each item's text (whose shared count every copy would write).
const QString& HashHeldBy(const meta::FieldInfo& field, const TIBF_AreaItem* item) {
    return *static_cast<const QString*>(field.StoredAddress(item));
}

const meta::FieldInfo& HashField() {
    static const meta::FieldInfo* const field = [] {
        const meta::ClassInfo* cls = meta::Registry::Instance().FindClass(typeid(TIBF_AreaItem));
        const meta::FieldInfo* f = cls ? cls->FindField(u"FAreaItemHashID") : nullptr;
        Q_ASSERT(f && f->IsStored() && !f->IsSparse());
        return f;
    }();
    return *field;
}

}  // namespace

TIBF_AreaItem* FindAreaItemByHash(const TIBF_File* file, const QString& hash) {
    if (!file) return nullptr;
    for (TIBF_Area* area : *file->Areas()) {
        if (!area) continue;
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item && HashHeldBy(HashField(), item) == hash) return item;
    }
    return nullptr;
}

int CountAreaItemsWithHash(const TIBF_File* file, const QString& hash, int atMost) {
    int count = 0;
    if (!file || atMost <= 0) return count;
    for (TIBF_Area* area : *file->Areas()) {
        if (!area) continue;
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item && HashHeldBy(HashField(), item) == hash && ++count == atMost) return count;
    }
    return count;
}

std::vector<TIBF_AreaItem*> GetAreaItemsWithHash(const TIBF_File* file, const QString& hash) {
    return GetAreaItemsWithHash(file, hash, hash);
}

std::vector<TIBF_AreaItem*> GetAreaItemsWithHash(const TIBF_File* file, const QString& hash, const QString& thenHash) {
    std::vector<TIBF_AreaItem*> items, then;
    if (!file) return items;
    // Each item, and each item's text apart from it, lies in a block of its own: in a
    // large file nearly every item and text is read from memory. The items are taken
    // first, and their texts read ahead of their comparison, so that the scan waits
    // for many of them at once rather than twice for each in turn.
    size_t count = 0;
    for (const TIBF_Area* area : *file->Areas())
        if (area) count += size_t(area->AreaItems()->Count());
    std::vector<TIBF_AreaItem*> all;
    all.reserve(count);
    ForEachItem(file, [&](const TIBF_Area*, TIBF_AreaItem* item) { all.push_back(item); });
    if (all.empty()) return items;
    const meta::FieldInfo& field = HashField();
    constexpr size_t kAhead = 16;
    const bool two = thenHash != hash;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i + 2 * kAhead < all.size()) __builtin_prefetch(&HashHeldBy(field, all[i + 2 * kAhead]));
        if (i + kAhead < all.size()) __builtin_prefetch(HashHeldBy(field, all[i + kAhead]).constData());
        const QString& held = HashHeldBy(field, all[i]);
        if (held == hash) items.push_back(all[i]);
        else if (two && held == thenHash) then.push_back(all[i]);
    }
    items.insert(items.end(), then.begin(), then.end());
    return items;
}
