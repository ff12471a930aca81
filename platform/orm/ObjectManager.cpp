#include "platform/orm/ObjectManager.h"

#include "platform/orm/MappingExplorer.h"
#include "platform/orm/Proxy.h"
#include "platform/orm/internal/RowState.h"
#include "platform/orm/internal/Storage.h"
#include "platform/meta/Collections.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace orm {

constinit rtl::TTestSeam StoredTextSeam("stored text");

namespace {

struct IdKey {
    const TClassMapping* map;
    rtl::TGUID id;
    bool operator==(const IdKey& other) const { return map == other.map && id == other.id; }
};

size_t qHash(const IdKey& key, size_t seed = 0) noexcept {
    return rtl::qHash(key.id, seed) ^ ::qHash(key.map, 0);
}

// The current column values of an object, as a write or a comparison reads them.
using State = std::vector<meta::TValue>;

QString GuidText(const rtl::TGUID& id) { return id.ToString(); }

QString Describe(const TClassMapping& map, const rtl::TGUID& id) {
    return QStringLiteral("%1 %2").arg(map.Class()->Name(), GuidText(id));
}

ProxyBase* HolderOf(rtl::TObject* obj, const TRttiOptimization& member) {
    return static_cast<ProxyBase*>(member.Field()->UnreportedAddress(obj));
}

// The object as it notes its changes and guards its reads; null for a class that
// does not.
meta::TChangeTracked* TrackerOf(rtl::TObject* obj, const TClassMapping& map) { return map.Class()->ChangeTracked(obj); }

// The list operations of a list member (held by value or through a lazy holder).
const meta::ListOps* ListOpsOf(const TRttiOptimization& member) {
    return member.RealType() ? member.RealType()->ListOperations() : nullptr;
}

// Fills a list without marking its owner changed: what a load puts in is what is stored.
class QuietList {
public:
    QuietList(rtl::TObject* list, const meta::ListOps* ops) : m_list(list), m_ops(ops) {
        if (m_ops && m_ops->setChangeOwner) m_owner = m_ops->setChangeOwner(m_list, nullptr);
    }
    ~QuietList() {
        if (m_ops && m_ops->setChangeOwner) m_ops->setChangeOwner(m_list, m_owner);
    }
    QuietList(const QuietList&) = delete;
    QuietList& operator=(const QuietList&) = delete;

private:
    rtl::TObject* m_list;
    const meta::ListOps* m_ops;
    meta::TChangeTracked* m_owner = nullptr;
};

// The test aid of TObjectManager::SetVerifyChangeMarks.
std::atomic<int> g_verifyChangeMarks{-1};  // -1: not read from the environment yet

bool VerifyChangeMarks() {
#ifdef NDEBUG
    return false;
#else
    int on = g_verifyChangeMarks.load(std::memory_order_relaxed);
    if (on < 0) {
        on = qEnvironmentVariableIsSet("KELVANE_VERIFY_FLUSH") ? 1 : 0;
        int expected = -1;
        g_verifyChangeMarks.compare_exchange_strong(expected, on);
        on = g_verifyChangeMarks.load(std::memory_order_relaxed);
    }
    return on == 1;
#endif
}

}  // namespace

// A held object.
struct Entry {
    rtl::TObject* obj = nullptr;
    const TClassMapping* map = nullptr;
    rtl::TGUID id;
    // The column values recorded when the object was loaded or last written.
    storage::RowState state;
    bool hasState = false;
    // The object as it notes its changes; null for a class that does not (such
    // objects are compared by every flush).
    meta::TChangeTracked* tracker = nullptr;
    // The cell the tracker's marks also set (ManagerCore::cells); null without tracker.
    std::atomic<uint8_t>* cell = nullptr;
    // A lazy member of the object loads through a controller of someone else (a
    // document reader's, another manager's): its load may change a column unmarked,
    // so every flush compares the object.
    bool foreignHolders = false;
    // Element identifiers of the unidirectional lists as last loaded or written,
    // by the list's UnidirectionalIndex; unset while the list was never loaded.
    std::vector<std::optional<std::vector<rtl::TGUID>>> lists;
    size_t slot = 0;
    // The change stamps of the lists with save cascade, by association index, as a
    // committed flush by change marks last walked them (0: not walked): every element
    // was held after that flush. Good while the manager has let go of nothing since
    // (`stampsUnregistrations`, ManagerCore::unregistrations).
    std::vector<uint64_t> walkedListStamps;
    uint64_t stampsUnregistrations = 0;

    std::optional<std::vector<rtl::TGUID>>& ListRecord(const TAssociation& a) {
        if (lists.size() < map->UnidirectionalLists().size()) lists.resize(map->UnidirectionalLists().size());
        return lists[size_t(a.UnidirectionalIndex())];
    }
};

// Everything a write (Save, SaveWithId, Flush) touches, so that a failure can
// put the objects back as they were.
struct WriteSet {
    bool keepIds = false;
    QSet<const rtl::TObject*> visited;
    std::vector<std::pair<rtl::TObject*, const TClassMapping*>> inserts;
    std::vector<std::pair<rtl::TObject*, const TClassMapping*>> upserts;
    std::vector<rtl::TObject*> assignedIds;
    std::vector<std::pair<rtl::TObject*, const TRttiOptimization*>> filledBackReferences;
    QSet<const rtl::TObject*> fresh;  // inserted or upserted here
    // The links of fresh objects to the owners of unidirectional lists: (foreign column index, owner).
    QHash<const rtl::TObject*, std::vector<std::pair<int, rtl::TGUID>>> links;
    // States written, to become the recorded states after the commit.
    struct NewState {
        rtl::TObject* obj;
        rtl::TGUID id;
        storage::RowState state;
    };
    std::vector<NewState> newStates;
    std::vector<std::pair<Entry*, storage::RowState>> heldStates;
    struct ListRecord {
        Entry* owner;  // null for a fresh owner
        rtl::TObject* ownerObject;
        const TAssociation* association;
        // The saved elements as the list held them, and which of them this write
        // inserts (the list is read once, in a read of its owner).
        std::vector<rtl::TGUID> ids;
        std::vector<bool> fresh;
    };
    std::vector<ListRecord> listRecords;
    // Owners of unidirectional lists that held an element the write passed over (not
    // saved, or removed): such an element may count later, so they stay marked.
    std::vector<rtl::TObject*> keepMarked;
    // The lists with save cascade of held objects walked whole: (owner, association
    // index, change stamp read with the elements), to become Entry::walkedListStamps.
    struct WalkedList {
        Entry* owner;
        size_t association;
        uint64_t stamp;
    };
    std::vector<WalkedList> walkedLists;
};

class ManagerCore : public std::enable_shared_from_this<ManagerCore> {
public:
    ManagerCore(std::shared_ptr<TSQLiteConnection> connection, std::shared_ptr<const TMapping> mapping)
        : conn(std::move(connection)), mapping(std::move(mapping)), explorer(this->mapping) {}
    ~ManagerCore() { Clear(); }

    void Init();

    // ---- identity -------------------------------------------------------------------
    Entry* EntryOf(const rtl::TObject* obj) const { return byObject.value(obj, nullptr); }
    Entry* EntryOf(const TClassMapping& map, const rtl::TGUID& id) const { return byId.value({&map, id}, nullptr); }
    // Registers the object; a class that notes changes gets the object's lists
    // reporting to it (the object's mark itself is left as it is).
    Entry* Register(rtl::TObject* obj, const TClassMapping& map, const rtl::TGUID& id);
    void Unregister(Entry* entry);
    void Clear();

    // ---- reading --------------------------------------------------------------------
    rtl::TObject* FindObject(const TClassMapping& map, const rtl::TGUID& id);
    std::vector<rtl::TObject*> LoadRows(const TClassMapping& map, Statement& st);
    // The objects of recorded rows, in their order: held ones as held, the others
    // built and registered. pending: (index in result, the row) of those to build.
    void BuildRows(const TClassMapping& map, std::vector<rtl::TObject*>& result,
                   std::vector<std::pair<size_t, storage::RowState>>& pending);
    // `fresh`: the object was just created, its fields hold what they were constructed with.
    void Apply(rtl::TObject* obj, const TClassMapping& map, const storage::RowState& cells, bool fresh,
               std::vector<std::pair<rtl::TObject*, const TRttiOptimization*>>& eager);
    void LoadEager(const std::vector<std::pair<rtl::TObject*, const TRttiOptimization*>>& eager);
    void FillList(rtl::TObject* owner, const TAssociation& a, const rtl::TGUID& ownerId, rtl::TObject* list);
    void LoadReference(ProxyBase& proxy, const TAssociation& a);
    void LoadList(ProxyBase& proxy, const TAssociation& a);
    QString SelectList(const TClassMapping& map) const;

    // ---- reading ahead (TGraphLoadScope) --------------------------------------------
    // The rows of one list association read ahead, by the owner column's stored text,
    // each owner's rows in stored order.
    struct ListRowsAhead {
        std::unordered_map<QByteArray, std::vector<storage::RowState>> rows;
        // Owners whose rows were used: a second load of one of them queries again.
        QSet<QByteArray> taken;
    };
    // The rows of the owner's list when the association is read ahead (reading it
    // ahead now if needed); false when the list is to be queried.
    bool TakeRowsAhead(const TAssociation& a, const rtl::TGUID& ownerId, std::vector<storage::RowState>& rows);
    std::unique_ptr<ListRowsAhead> ReadListsAhead(const TAssociation& a);
    void DropRowsAhead() { rowsAhead.clear(); }

    // ---- state ----------------------------------------------------------------------
    meta::TValue TargetCell(rtl::TObject* target, const TAssociation& a, bool forWrite) const;
    meta::TValue ReferenceCell(rtl::TObject* obj, const TRttiOptimization& member, bool forWrite) const;
    State ComputeState(rtl::TObject* obj, const TClassMapping& map, bool forWrite) const;
    // ComputeState in a read of the object (meta::TChangeRead): for objects that
    // another thread may write meanwhile.
    State ReadState(rtl::TObject* obj, const TClassMapping& map, bool forWrite) const;
    // The state value of the i-th state member (as ComputeState gives it).
    meta::TValue CellOf(rtl::TObject* obj, const TClassMapping& map, size_t i, bool forWrite) const;
    rtl::TObject* RawTarget(rtl::TObject* obj, const TRttiOptimization& member) const;
    rtl::TObject* ListObject(rtl::TObject* obj, const TRttiOptimization& member, bool onlyLoaded) const;

    // ---- writing --------------------------------------------------------------------
    void Visit(rtl::TObject* obj, WriteSet& ws);
    // Visits what the object's save cascades reach: read in one read of the object,
    // then followed (each target read in a read of its own). For a held object,
    // `entry` notes the lists walked whole; `passUnchanged` passes over a list still
    // as a committed walk left it (every element held then, and since).
    void FollowCascades(rtl::TObject* obj, const TClassMapping& map, WriteSet& ws, Entry* entry = nullptr,
                        bool passUnchanged = false);
    // Links a list element with an empty reference back to the list's owner to it.
    void FillBackReference(rtl::TObject* element, const TRttiOptimization& back, rtl::TObject* owner, WriteSet& ws);
    // Whether a walk of the list with save cascade would find something to do: an
    // element to save, or a reference back to fill (for the change-mark check).
    bool ListWalkWouldWrite(const TAssociation& a, rtl::TObject* list) const;
    // The check of a list a flush passed over (KELVANE_VERIFY_FLUSH).
    void VerifyPassedOver(rtl::TObject* owner, const TAssociation& a, rtl::TObject* list) const;
    void PlanLists(rtl::TObject* owner, const TClassMapping& map, Entry* entry, WriteSet& ws);
    // `held`: the held objects whose changes the write includes (null: none, as for
    // Save; the marked ones: Flush).
    void ExecuteWrites(WriteSet& ws, const std::vector<Entry*>* held);
    void Revert(WriteSet& ws);
    void Commit(WriteSet& ws);
    // `byMarks`: `held` are the objects marked changed (Flush), so that objects
    // whose stored state their cascades change join them.
    void Write(WriteSet& ws, std::vector<Entry*>* held, bool byMarks);
    // The state members (by index, identifier left out) whose values differ from the
    // recorded state of a held object with state, with their state values.
    void ChangedColumns(Entry* e, std::vector<size_t>& changed, std::vector<meta::TValue>& values) const;
    // Entries a flush by change marks writes: marked, without recorded state, with
    // lazy members loading through others' controllers, or of a class that notes no
    // changes; in registration order.
    std::vector<Entry*> MarkedEntries() const;
    // A marked object's empty reference back to the owner of a list with save
    // cascade: only a walk of the held owners of such lists finds whether one of
    // them holds it (and fills the reference). Those owners, in registration order;
    // none when no marked object has such an empty reference.
    std::vector<Entry*> OwnersOfEmptyBackReferences(const std::vector<Entry*>& held) const;
    bool BackReferenceEmpty(rtl::TObject* element, const TRttiOptimization& back) const;
    bool HasForeignHolders(const Entry& e) const;
    // The test aid: raises when an object left out of the flush would have been written.
    void VerifyLeftOut(const std::vector<Entry*>& held) const;
    // Marks the held owners of unidirectional lists of the removed objects' classes:
    // their next flush writes their lists without the removed objects.
    void MarkListOwnersOf(const std::vector<Entry*>& removedEntries);
    void Insert(rtl::TObject* obj, const TClassMapping& map, const State& state, WriteSet& ws);
    bool UpdateAll(const TClassMapping& map, const State& state);
    void UpdateLink(const TClassMapping& child, int foreignIndex, const rtl::TGUID& childId,
                    const std::optional<rtl::TGUID>& owner, const rtl::TGUID& onlyIfOwner);
    void RemoveObject(Entry* entry);

    // ---- statements -----------------------------------------------------------------
    // Prepared once per text; the hot ones also once per class or association, so
    // that their text is not built again for every row.
    Statement& Cached(const QString& sql);
    Statement& SelectById(const TClassMapping& map);
    Statement& InsertStatement(const TClassMapping& map);
    Statement& UpdateAllStatement(const TClassMapping& map);
    Statement& UpdateStatement(const TClassMapping& map, const std::vector<size_t>& changed);
    Statement& ListStatement(const TAssociation& a);
    struct ClassStatements {
        std::unique_ptr<Statement> selectById, insert, updateAll;
        std::unordered_map<QByteArray, std::unique_ptr<Statement>> updates;
    };

    std::shared_ptr<TSQLiteConnection> conn;
    std::shared_ptr<const TMapping> mapping;
    TMappingExplorer explorer;
    std::vector<std::shared_ptr<IProxyController>> controllers;  // by association index

    QHash<IdKey, Entry*> byId;
    QHash<const rtl::TObject*, Entry*> byObject;
    std::vector<std::unique_ptr<Entry>> entries;  // registration order; null slots were removed
    size_t holes = 0;
    // What a flush by change marks reads of each entry, by slot beside `entries`: the
    // marked entries are found reading one object per entry.
    struct SlotMark {
        meta::TChangeTracked* tracker = nullptr;
        std::atomic<uint8_t>* cell = nullptr;  // the entry's
        bool always = false;  // written by every such flush (see MarkedEntries)
    };
    std::vector<SlotMark> slotMarks;
    // The cells the held objects' marks also set (meta::TChangeTracked::SetMarkEcho),
    // so that a flush reads the cells instead of every object. A deque: a cell stays
    // where it is while the manager lives, also after its object was let go of (a
    // mark under way on another thread may still set it), and serves a later object.
    std::deque<std::atomic<uint8_t>> cells;
    std::vector<std::atomic<uint8_t>*> freeCells;
    // After a change of the entry's recorded state or lazy holders.
    void NoteSlot(const Entry& e) {
        slotMarks[e.slot] = {e.tracker, e.cell, !e.hasState || !e.tracker || e.foreignHolders};
    }
    // The entries held of each class, by class index.
    std::vector<size_t> heldOfClass;
    std::vector<rtl::TObject*> removed;  // deleted, no longer held, freed by Clear
    // How many objects the manager has let go of (Unregister, Clear): an element of a
    // list may have been one of them.
    uint64_t unregistrations = 0;
    bool walkEveryList = false;  // TObjectManager::SetWalkEveryList
    QSet<const rtl::TObject*> removedSet;
    std::unordered_map<QString, std::unique_ptr<Statement>> statements;
    std::vector<ClassStatements> classStatements;              // by class index
    std::vector<std::unique_ptr<Statement>> listStatements;    // by association index
    int graphLoadScopes = 0;
    int64_t rowsAheadChanges = 0;  // the connection's total changes when they were read
    std::vector<std::unique_ptr<ListRowsAhead>> rowsAhead;  // by association index
    // The references that are the back reference of a list with save cascade.
    QSet<const meta::FieldInfo*> backReferences;
    // The classes unidirectional lists hold.
    std::vector<const TClassMapping*> unidirectionalTargets;
    // What the save cascades of the objects being followed reach: each FollowCascades
    // adds its own after the entries of the calls it nests in, and takes them off again.
    std::vector<std::pair<rtl::TObject*, const TAssociation*>> reached;
    QSet<const IProxyController*> ownControllers;
};

namespace {

class ReferenceController : public IProxyController {
public:
    ReferenceController(std::weak_ptr<ManagerCore> core, std::shared_ptr<const TMapping> mapping,
                        const TAssociation* association)
        : m_core(std::move(core)), m_mapping(std::move(mapping)), m_association(association) {}
    void Load(ProxyBase& proxy) override {
        std::shared_ptr<ManagerCore> core = m_core.lock();
        if (!core) throw EManagerReleased(QStringLiteral("The object manager that loaded %1.%2 has been freed")
                                              .arg(m_association->Owner()->Class()->Name(),
                                                   m_association->Member()->MemberName()));
        if (m_association->IsList()) core->LoadList(proxy, *m_association);
        else core->LoadReference(proxy, *m_association);
    }
    bool GetProxyInfo(const ProxyBase& proxy, ProxyInfo& info) const override {
        info.isList = m_association->IsList();
        info.key = rtl::Variant(GuidText(proxy.LoadKey()));
        info.className = m_association->Member()->Field()->Parent()->Name();
        info.memberName = m_association->Member()->MemberName();
        return true;
    }

private:
    std::weak_ptr<ManagerCore> m_core;
    std::shared_ptr<const TMapping> m_mapping;  // keeps the association alive
    const TAssociation* m_association;
};

}  // namespace

void ManagerCore::Init() {
    classStatements.resize(mapping->Classes().size());
    heldOfClass.resize(mapping->Classes().size());
    listStatements.resize(mapping->Associations().size());
    controllers.reserve(mapping->Associations().size());
    for (const TAssociation* a : mapping->Associations()) {
        controllers.push_back(std::make_shared<ReferenceController>(weak_from_this(), mapping, a));
        ownControllers.insert(controllers.back().get());
        if (!a->IsList()) continue;
        if (a->MappedBy()) {
            if (a->Cascade().Has(CascadeType::SaveUpdate)) backReferences.insert(a->MappedBy()->Field());
        } else if (std::find(unidirectionalTargets.begin(), unidirectionalTargets.end(), a->Target()) ==
                   unidirectionalTargets.end()) {
            unidirectionalTargets.push_back(a->Target());
        }
    }
}

// ---- identity -------------------------------------------------------------------------

Entry* ManagerCore::Register(rtl::TObject* obj, const TClassMapping& map, const rtl::TGUID& id) {
    auto entry = std::make_unique<Entry>();
    entry->obj = obj;
    entry->map = &map;
    entry->id = id;
    entry->slot = entries.size();
    Entry* raw = entry.get();
    entries.push_back(std::move(entry));
    byId.insert({&map, id}, raw);
    byObject.insert(obj, raw);
    raw->tracker = map.Class()->ChangeTracked(obj);
    if (raw->tracker) {
        if (freeCells.empty()) {
            raw->cell = &cells.emplace_back(uint8_t(1));
        } else {
            raw->cell = freeCells.back();
            freeCells.pop_back();
        }
        // Set before it is named: a mark made before counts too.
        raw->cell->store(1, std::memory_order_seq_cst);
        raw->tracker->SetMarkEcho(raw->cell);
    }
    slotMarks.emplace_back();
    NoteSlot(*raw);
    ++heldOfClass[size_t(map.Index())];
    if (raw->tracker) {
        for (const TAssociation* a : map.Associations()) {
            if (!a->IsList()) continue;
            const TRttiOptimization& m = *a->Member();
            const meta::ListOps* ops = ListOpsOf(m);
            if (!ops || !ops->setChangeOwner) continue;
            rtl::TObject* list = m.IsProxy() ? HolderOf(obj, m)->RawObject() : m.Field()->GetValue(obj).AsObject();
            if (list) ops->setChangeOwner(list, raw->tracker);
        }
    }
    return raw;
}

void ManagerCore::Unregister(Entry* entry) {
    ++unregistrations;
    if (entry->tracker) {
        entry->tracker->SetMarkEcho(nullptr);
        freeCells.push_back(entry->cell);
    }
    byId.remove({entry->map, entry->id});
    byObject.remove(entry->obj);
    const size_t slot = entry->slot;
    --heldOfClass[size_t(entry->map->Index())];
    entries[slot].reset();
    slotMarks[slot] = SlotMark();
    if (++holes > 64 && holes * 2 > entries.size()) {
        std::vector<std::unique_ptr<Entry>> live;
        std::vector<SlotMark> marks;
        live.reserve(entries.size() - holes);
        marks.reserve(entries.size() - holes);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i]) continue;
            entries[i]->slot = live.size();
            live.push_back(std::move(entries[i]));
            marks.push_back(slotMarks[i]);
        }
        entries.swap(live);
        slotMarks.swap(marks);
        holes = 0;
    }
}

void ManagerCore::Clear() {
    // Objects refer to each other only through holders that never free what they
    // point to, so any order of deletion is safe.
    std::vector<std::unique_ptr<Entry>> old;
    old.swap(entries);
    slotMarks.clear();
    std::fill(heldOfClass.begin(), heldOfClass.end(), 0);
    std::vector<rtl::TObject*> gone;
    gone.swap(removed);
    byId.clear();
    byObject.clear();
    removedSet.clear();
    holes = 0;
    ++unregistrations;
    for (auto& e : old)
        if (e) delete e->obj;
    for (rtl::TObject* obj : gone) delete obj;
    // Only now: an object being freed may still mark itself (its lists are emptied).
    freeCells.clear();
    cells.clear();
}

// ---- reading --------------------------------------------------------------------------

Statement& ManagerCore::Cached(const QString& sql) {
    auto it = statements.find(sql);
    if (it == statements.end()) it = statements.emplace(sql, std::make_unique<Statement>(*conn, sql)).first;
    return *it->second;
}

Statement& ManagerCore::SelectById(const TClassMapping& map) {
    auto& slot = classStatements[size_t(map.Index())].selectById;
    if (!slot)
        slot = std::make_unique<Statement>(*conn, SelectList(map) + QStringLiteral(" WHERE ") +
                                                      QuoteIdentifier(map.IdMember()->ColumnName()) +
                                                      QStringLiteral(" = ?"));
    return *slot;
}

Statement& ManagerCore::InsertStatement(const TClassMapping& map) {
    auto& slot = classStatements[size_t(map.Index())].insert;
    if (!slot) {
        QString sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(map.Table()) + QStringLiteral(" (");
        QString values;
        bool first = true;
        auto add = [&](const QString& column) {
            if (!first) {
                sql += QStringLiteral(", ");
                values += QStringLiteral(", ");
            }
            first = false;
            sql += QuoteIdentifier(column);
            values += QLatin1Char('?');
        };
        for (const TRttiOptimization* m : map.StateMembers()) add(m->ColumnName());
        for (const auto& f : map.ForeignColumns()) add(f.name);
        slot = std::make_unique<Statement>(*conn, sql + QStringLiteral(") VALUES (") + values + QLatin1Char(')'));
    }
    return *slot;
}

namespace {

// UPDATE of the given state members (by index) of one row, found by its identifier:
// the members' values bind first, the identifier last.
QString UpdateSql(const TClassMapping& map, const std::vector<size_t>& columns) {
    const auto& members = map.StateMembers();
    QString sql = QStringLiteral("UPDATE ") + QuoteIdentifier(map.Table()) + QStringLiteral(" SET ");
    for (size_t k = 0; k < columns.size(); ++k) {
        if (k) sql += QStringLiteral(", ");
        sql += QuoteIdentifier(members[columns[k]]->ColumnName()) + QStringLiteral(" = ?");
    }
    return sql + QStringLiteral(" WHERE ") + QuoteIdentifier(members[0]->ColumnName()) + QStringLiteral(" = ?");
}

}  // namespace

Statement& ManagerCore::UpdateAllStatement(const TClassMapping& map) {
    auto& slot = classStatements[size_t(map.Index())].updateAll;
    if (!slot) {
        // A class with no column besides its identifier sets the identifier to itself.
        const size_t count = map.StateMembers().size();
        std::vector<size_t> columns;
        for (size_t i = count > 1 ? 1 : 0; i < count; ++i) columns.push_back(i);
        slot = std::make_unique<Statement>(*conn, UpdateSql(map, columns));
    }
    return *slot;
}

Statement& ManagerCore::UpdateStatement(const TClassMapping& map, const std::vector<size_t>& changed) {
    QByteArray key;
    key.reserve(int(changed.size() * 2));
    for (size_t i : changed) {
        key += char(i & 0xFF);
        key += char(i >> 8);
    }
    auto& updates = classStatements[size_t(map.Index())].updates;
    auto it = updates.find(key);
    if (it == updates.end()) {
        it = updates.emplace(key, std::make_unique<Statement>(*conn, UpdateSql(map, changed))).first;
    }
    return *it->second;
}

Statement& ManagerCore::ListStatement(const TAssociation& a) {
    auto& slot = listStatements[size_t(a.Index())];
    if (!slot) {
        const QString column = a.MappedBy() ? a.MappedBy()->ColumnName() : a.ForeignColumn();
        slot = std::make_unique<Statement>(*conn, SelectList(*a.Target()) + QStringLiteral(" WHERE ") +
                                                      QuoteIdentifier(column) + QStringLiteral(" = ? ORDER BY rowid"));
    }
    return *slot;
}

QString ManagerCore::SelectList(const TClassMapping& map) const {
    QString sql = QStringLiteral("SELECT ");
    bool first = true;
    for (const TRttiOptimization* m : map.StateMembers()) {
        if (!first) sql += QStringLiteral(", ");
        first = false;
        sql += QuoteIdentifier(m->ColumnName());
    }
    sql += QStringLiteral(" FROM ") + QuoteIdentifier(map.Table());
    return sql;
}

bool ManagerCore::TakeRowsAhead(const TAssociation& a, const rtl::TGUID& ownerId, std::vector<storage::RowState>& rows) {
    if (graphLoadScopes == 0) return false;
    // A write since the rows were read may have changed them.
    const int64_t changes = conn->TotalChanges();
    if (changes != rowsAheadChanges) {
        DropRowsAhead();
        rowsAheadChanges = changes;
    }
    if (rowsAhead.size() < mapping->Associations().size()) rowsAhead.resize(mapping->Associations().size());
    std::unique_ptr<ListRowsAhead>& lists = rowsAhead[size_t(a.Index())];
    if (!lists) lists = ReadListsAhead(a);
    // The owner column holds the identifier's text as the list query binds it.
    char key[38];
    storage::FormatGuid(ownerId, key);
    const QByteArray owner = QByteArray::fromRawData(key, sizeof key);
    if (lists->taken.contains(owner)) return false;
    auto it = lists->rows.find(owner);
    if (it == lists->rows.end()) return true;  // no rows: an empty list
    rows = std::move(it->second);
    lists->rows.erase(it);
    lists->taken.insert(QByteArray(key, sizeof key));
    return true;
}

std::unique_ptr<ManagerCore::ListRowsAhead> ManagerCore::ReadListsAhead(const TAssociation& a) {
    // The list query's rows of every owner at once: the same columns, then the owner
    // column; rows whose owner column holds no text never match that query.
    const TClassMapping& child = *a.Target();
    const QString column = QuoteIdentifier(a.MappedBy() ? a.MappedBy()->ColumnName() : a.ForeignColumn());
    QString sql = SelectList(child);
    const qsizetype from = sql.lastIndexOf(QStringLiteral(" FROM "));
    sql.insert(from, QStringLiteral(", ") + column);
    sql += QStringLiteral(" WHERE ") + column + QStringLiteral(" IS NOT NULL ORDER BY rowid");
    Statement st(*conn, sql);
    const auto& members = child.StateMembers();
    const int ownerColumn = int(members.size());
    auto lists = std::make_unique<ListRowsAhead>();
    storage::RowStateBuilder builder;
    while (st.Step()) {
        if (!st.IsText(ownerColumn)) continue;
        int length = 0;
        const char* text = st.ColumnUtf8(ownerColumn, length);
        builder.AddRow(st, members);
        lists->rows[QByteArray(text, length)].push_back(builder.Take());
    }
    return lists;
}

rtl::TObject* ManagerCore::FindObject(const TClassMapping& map, const rtl::TGUID& id) {
    if (Entry* e = EntryOf(map, id)) return e->obj;
    Statement& st = SelectById(map);
    st.Reset();
    storage::BindGuid(st, 1, id);
    std::vector<rtl::TObject*> found = LoadRows(map, st);
    return found.empty() ? nullptr : found.front();
}

std::vector<rtl::TObject*> ManagerCore::LoadRows(const TClassMapping& map, Statement& st) {
    // Rows are read completely before any object is built: building one may load
    // others (eager members) with statements of their own.
    // Each row is kept in its compact recorded form, from which the object is built.
    const auto& members = map.StateMembers();
    std::vector<rtl::TObject*> result;
    std::vector<std::pair<size_t, storage::RowState>> pending;
    storage::RowStateBuilder builder;
    try {
        while (st.Step()) {
            rtl::TGUID id;
            builder.AddGuidColumn(st, 0, *members[0], id);
            if (Entry* e = EntryOf(map, id)) {
                builder.Clear();
                result.push_back(e->obj);
                continue;
            }
            builder.AddRow(st, members, 1);
            pending.emplace_back(result.size(), builder.Take());
            result.push_back(nullptr);
        }
    } catch (...) {
        st.Reset();
        throw;
    }
    st.Reset();
    BuildRows(map, result, pending);
    return result;
}

void ManagerCore::BuildRows(const TClassMapping& map, std::vector<rtl::TObject*>& result,
                            std::vector<std::pair<size_t, storage::RowState>>& pending) {
    if (pending.empty()) return;
    std::vector<std::pair<rtl::TObject*, const TRttiOptimization*>> eager;
    byId.reserve(byId.size() + qsizetype(pending.size()));
    byObject.reserve(byObject.size() + qsizetype(pending.size()));
    for (auto& [index, cells] : pending) {
        std::unique_ptr<rtl::TObject> obj(map.Class()->CreateInstance());
        Apply(obj.get(), map, cells, true, eager);
        Entry* e = Register(obj.get(), map, IdOf(map, obj.get()));
        e->state = std::move(cells);
        e->hasState = true;
        NoteSlot(*e);
        if (e->tracker) e->tracker->TakeChangeMark();
        result[index] = obj.release();
    }
    LoadEager(eager);
}

void ManagerCore::Apply(rtl::TObject* obj, const TClassMapping& map, const storage::RowState& cells, bool fresh,
                        std::vector<std::pair<rtl::TObject*, const TRttiOptimization*>>& eager) {
    const auto& members = map.StateMembers();
    storage::RowStateReader reader(cells);
    rtl::TGUID id;
    for (size_t i = 0; i < members.size(); ++i) {
        const TRttiOptimization& m = *members[i];
        if (fresh && m.ConstructedNullRun() > 0) {
            // Members a new object holds null already, read as one run of nulls.
            if (const size_t n = reader.SkipNulls(size_t(m.ConstructedNullRun()))) {
                i += n - 1;
                continue;
            }
        }
        switch (m.Kind()) {
            case MemberKind::Id:
                reader.Guid(id);
                *static_cast<rtl::TGUID*>(m.Field()->UnreportedAddress(obj)) = id;
                break;
            case MemberKind::Value:
                if (fresh) reader.ApplyToNew(obj, m);
                else reader.ApplyTo(obj, m);
                break;
            case MemberKind::Reference: {
                rtl::TGUID target;
                const bool linked = reader.Guid(target);
                if (m.IsProxy()) {
                    ProxyBase* p = HolderOf(obj, m);
                    p->AssignObject(nullptr);
                    if (!linked) p->SetController(nullptr);
                    else p->SetController(controllers[size_t(m.Association()->Index())], target);
                } else {
                    m.Field()->SetUnreported(obj, meta::TValue(static_cast<rtl::TObject*>(nullptr)));
                    if (linked) eager.emplace_back(obj, &m);
                }
                break;
            }
            case MemberKind::List: break;
        }
    }
    for (const TAssociation* a : map.Associations()) {
        if (!a->IsList()) continue;
        const TRttiOptimization& m = *a->Member();
        if (m.IsProxy()) {
            ProxyBase* p = HolderOf(obj, m);
            QuietList quiet(p->RawObject(), ListOpsOf(m));
            explorer.AsList(p->RawObject()).Clear();
            p->SetController(controllers[size_t(a->Index())], id);
        } else {
            eager.emplace_back(obj, &m);
        }
    }
}

void ManagerCore::LoadEager(const std::vector<std::pair<rtl::TObject*, const TRttiOptimization*>>& eager) {
    for (const auto& [obj, member] : eager) {
        const TAssociation& a = *member->Association();
        Entry* owner = EntryOf(obj);
        if (!owner) continue;  // removed meanwhile
        if (a.IsList()) {
            FillList(obj, a, owner->id, member->Field()->GetValue(obj).AsObject());
        } else {
            rtl::TGUID key;
            storage::ColumnGuid(owner->state, size_t(member->StateIndex()), key);
            rtl::TObject* target = FindObject(*a.Target(), key);
            member->Field()->SetUnreported(obj, meta::TValue(target));
        }
    }
}

void ManagerCore::FillList(rtl::TObject* owner, const TAssociation& a, const rtl::TGUID& ownerId, rtl::TObject* list) {
    const TClassMapping& child = *a.Target();
    std::vector<rtl::TObject*> children;
    std::vector<storage::RowState> ahead;
    if (TakeRowsAhead(a, ownerId, ahead)) {
        // As LoadRows does with the rows of the query: objects already held are kept.
        std::vector<std::pair<size_t, storage::RowState>> pending;
        children.reserve(ahead.size());
        for (storage::RowState& cells : ahead) {
            rtl::TGUID id;
            storage::ColumnGuid(cells, 0, id);
            if (Entry* e = EntryOf(child, id)) {
                children.push_back(e->obj);
                continue;
            }
            pending.emplace_back(children.size(), std::move(cells));
            children.push_back(nullptr);
        }
        BuildRows(child, children, pending);
    } else {
        Statement& st = ListStatement(a);
        st.Reset();
        storage::BindGuid(st, 1, ownerId);
        children = LoadRows(child, st);
    }
    TListView view = TMappingExplorer::AsList(list);
    {
        QuietList quiet(list, ListOpsOf(*a.Member()));
        view.Clear();
        for (rtl::TObject* c : children) view.Add(c);
    }
    if (!a.MappedBy()) {
        // Record the elements when the list is the held owner's own.
        Entry* e = owner ? EntryOf(owner) : nullptr;
        if (e && e->id == ownerId) {
            std::vector<rtl::TGUID> ids;
            ids.reserve(children.size());
            for (rtl::TObject* c : children) ids.push_back(IdOf(child, c));
            e->ListRecord(a) = std::move(ids);
        }
    }
}

void ManagerCore::LoadReference(ProxyBase& proxy, const TAssociation& a) {
    std::lock_guard lock(conn->Mutex());
    if (proxy.IsLoaded()) return;
    proxy.AssignObject(FindObject(*a.Target(), proxy.LoadKey()));
    proxy.MarkLoaded();
}

void ManagerCore::LoadList(ProxyBase& proxy, const TAssociation& a) {
    std::lock_guard lock(conn->Mutex());
    if (proxy.IsLoaded()) return;
    // The owner is the held object whose holder this is (a copied holder loads the
    // same rows but records nothing).
    rtl::TObject* owner = nullptr;
    if (Entry* e = EntryOf(*a.Owner(), proxy.LoadKey()))
        if (HolderOf(e->obj, *a.Member()) == &proxy) owner = e->obj;
    FillList(owner, a, proxy.LoadKey(), proxy.RawObject());
    proxy.MarkLoaded();
}

// ---- state ----------------------------------------------------------------------------

meta::TValue ManagerCore::TargetCell(rtl::TObject* target, const TAssociation& a, bool forWrite) const {
    if (!target) return meta::TValue::Null();
    const rtl::TGUID& id = IdOf(*a.Target(), target);
    if (id.IsEmpty() && forWrite && !removedSet.contains(target))
        throw ETransientObject(QStringLiteral("%1.%2 refers to a new %3 that is not saved")
                                   .arg(a.Owner()->Class()->Name(), a.Member()->MemberName(),
                                        a.Target()->Class()->Name()));
    return meta::TValue(id);
}

rtl::TObject* ManagerCore::RawTarget(rtl::TObject* obj, const TRttiOptimization& member) const {
    if (member.IsProxy()) return HolderOf(obj, member)->RawObject();
    return member.Field()->GetValue(obj).AsObject();
}

meta::TValue ManagerCore::ReferenceCell(rtl::TObject* obj, const TRttiOptimization& member, bool forWrite) const {
    const TAssociation& a = *member.Association();
    if (!member.IsProxy()) return TargetCell(member.Field()->GetValue(obj).AsObject(), a, forWrite);
    const ProxyBase* p = HolderOf(obj, member);
    if (p->Controller()) {
        // A lazy holder keeps its key until it is loaded; a key whose row was gone
        // when it loaded stays as stored.
        rtl::TObject* target = p->IsLoaded() ? p->RawObject() : nullptr;
        if (target) return TargetCell(target, a, forWrite);
        return p->LoadKey().IsEmpty() ? meta::TValue::Null() : meta::TValue(p->LoadKey());
    }
    return TargetCell(p->RawObject(), a, forWrite);
}

meta::TValue ManagerCore::CellOf(rtl::TObject* obj, const TClassMapping& map, size_t i, bool forWrite) const {
    const TRttiOptimization* m = map.StateMembers()[i];
    switch (m->Kind()) {
        case MemberKind::Id: return meta::TValue(IdOf(map, obj));
        case MemberKind::Value: return m->Field()->GetValue(obj);
        case MemberKind::Reference: return ReferenceCell(obj, *m, forWrite);
        case MemberKind::List: break;
    }
    return meta::TValue();
}

State ManagerCore::ComputeState(rtl::TObject* obj, const TClassMapping& map, bool forWrite) const {
    const auto& members = map.StateMembers();
    State state;
    state.reserve(members.size());
    for (const TRttiOptimization* m : members) {
        switch (m->Kind()) {
            case MemberKind::Id: state.emplace_back(IdOf(map, obj)); break;
            case MemberKind::Value: state.push_back(m->Field()->GetValue(obj)); break;
            case MemberKind::Reference: state.push_back(ReferenceCell(obj, *m, forWrite)); break;
            case MemberKind::List: break;
        }
    }
    return state;
}

State ManagerCore::ReadState(rtl::TObject* obj, const TClassMapping& map, bool forWrite) const {
    const meta::TChangeRead reading(TrackerOf(obj, map));
    return ComputeState(obj, map, forWrite);
}

rtl::TObject* ManagerCore::ListObject(rtl::TObject* obj, const TRttiOptimization& member, bool onlyLoaded) const {
    if (member.IsProxy()) {
        ProxyBase* p = HolderOf(obj, member);
        if (onlyLoaded && !p->IsLoaded()) return nullptr;
        if (!p->IsLoaded()) p->Load();
        return p->RawObject();
    }
    return member.Field()->GetValue(obj).AsObject();
}

// ---- writing --------------------------------------------------------------------------

void ManagerCore::Visit(rtl::TObject* obj, WriteSet& ws) {
    if (!obj || byObject.contains(obj) || removedSet.contains(obj) || ws.visited.contains(obj)) return;
    const TClassMapping& map = mapping->GetOf(obj);
    ws.visited.insert(obj);
    auto* id = static_cast<rtl::TGUID*>(map.IdMember()->Field()->Address(obj));
    if (id->IsEmpty()) {
        *id = rtl::TGUID::NewGuid();
        ws.assignedIds.push_back(obj);
        ws.inserts.emplace_back(obj, &map);
    } else {
        if (EntryOf(map, *id))
            throw EObjectAlreadyPersistent(QStringLiteral("Another object %1 is already held")
                                               .arg(Describe(map, *id)));
        if (ws.keepIds) ws.inserts.emplace_back(obj, &map);
        else ws.upserts.emplace_back(obj, &map);
    }
    ws.fresh.insert(obj);
    FollowCascades(obj, map, ws);
}

void ManagerCore::FollowCascades(rtl::TObject* obj, const TClassMapping& map, WriteSet& ws, Entry* entry,
                                 bool passUnchanged) {
    // The targets are followed after the read of the object ends: the read covers the
    // object's own members only, however far its cascades reach.
    const size_t from = reached.size();
    struct Drop {
        std::vector<std::pair<rtl::TObject*, const TAssociation*>>& reached;
        size_t from;
        ~Drop() { reached.resize(from); }
    } drop{reached, from};
    {
        const meta::TChangeTracked* tracker = TrackerOf(obj, map);
        const meta::TChangeRead reading(tracker);
        const std::vector<const TAssociation*>& associations = map.Associations();
        for (size_t index = 0; index < associations.size(); ++index) {
            const TAssociation* a = associations[index];
            if (!a->Cascade().Has(CascadeType::SaveUpdate)) continue;
            const TRttiOptimization& member = *a->Member();
            if (!a->IsList()) {
                if (member.IsProxy() && !HolderOf(obj, member)->IsLoaded()) continue;
                reached.emplace_back(RawTarget(obj, member), nullptr);
                continue;
            }
            rtl::TObject* list = ListObject(obj, member, true);
            if (!list) continue;
            // The stamp is read in this read of the owner, with the elements: a change
            // of the list waits for the read and takes a new stamp. Only a list that
            // reports to this owner keeps its changes out of the read.
            if (entry && entry->tracker && tracker == entry->tracker) {
                const auto* base = dynamic_cast<const meta::TListBase*>(list);
                if (base && base->ChangeOwner() == tracker) {
                    const uint64_t stamp = base->ChangeStamp();
                    if (passUnchanged && entry->stampsUnregistrations == unregistrations &&
                        index < entry->walkedListStamps.size() && entry->walkedListStamps[index] == stamp) {
                        if (VerifyChangeMarks()) VerifyPassedOver(obj, *a, list);
                        continue;
                    }
                    ws.walkedLists.push_back({entry, index, stamp});
                }
            }
            TListView view = TMappingExplorer::AsList(list);
            for (int i = 0; i < view.Count(); ++i)
                if (rtl::TObject* element = view.Item(i)) reached.emplace_back(element, a);
        }
    }
    const size_t to = reached.size();
    for (size_t k = from; k < to; ++k) {
        // A copy: visiting adds to the vector.
        const auto [target, a] = reached[k];
        // A child put into the list without its reference to the owner would not be
        // found in the list again: link it to this owner.
        if (a && a->MappedBy()) FillBackReference(target, *a->MappedBy(), obj, ws);
        Visit(target, ws);
    }
}

bool ManagerCore::ListWalkWouldWrite(const TAssociation& a, rtl::TObject* list) const {
    TListView view = TMappingExplorer::AsList(list);
    for (int i = 0; i < view.Count(); ++i) {
        rtl::TObject* element = view.Item(i);
        if (!element) continue;
        if (!byObject.contains(element) && !removedSet.contains(element)) return true;
        if (a.MappedBy()) {
            const meta::TChangeRead elementReading(TrackerOf(element, *a.Target()));
            if (BackReferenceEmpty(element, *a.MappedBy())) return true;
        }
    }
    return false;
}

void ManagerCore::VerifyPassedOver(rtl::TObject* owner, const TAssociation& a, rtl::TObject* list) const {
    if (!ListWalkWouldWrite(a, list)) return;
    const Entry* e = EntryOf(owner);
    throw EOrmException(QStringLiteral("A flush passed over the list %1 of %2 %3, which changed unstamped")
                            .arg(a.Member()->MemberName(), e->map->Class()->Name(), GuidText(e->id)));
}

void ManagerCore::FillBackReference(rtl::TObject* element, const TRttiOptimization& back, rtl::TObject* owner,
                                    WriteSet& ws) {
    meta::TChangeTracked* tracked = back.Field()->ChangeTrackedOf(element);
    {
        const meta::TChangeRead reading(tracked);
        if (!BackReferenceEmpty(element, back)) return;
    }
    if (back.IsProxy()) {
        const meta::TChangeWrite changing(tracked);
        ProxyBase* p = HolderOf(element, back);
        p->AssignObject(owner);
        p->SetController(nullptr);
    } else {
        back.Field()->SetValue(element, meta::TValue(owner));
    }
    ws.filledBackReferences.emplace_back(element, &back);
}

bool ManagerCore::BackReferenceEmpty(rtl::TObject* element, const TRttiOptimization& back) const {
    if (back.IsProxy()) {
        const ProxyBase* p = HolderOf(element, back);
        return p->Controller() ? (p->IsLoaded() && !p->RawObject() && p->LoadKey().IsEmpty()) : !p->RawObject();
    }
    return !back.Field()->GetValue(element).AsObject();
}

void ManagerCore::PlanLists(rtl::TObject* owner, const TClassMapping& map, Entry* entry, WriteSet& ws) {
    if (map.UnidirectionalLists().empty()) return;
    const meta::TChangeRead reading(TrackerOf(owner, map));
    for (const TAssociation* a : map.UnidirectionalLists()) {
        rtl::TObject* list = ListObject(owner, *a->Member(), true);
        if (!list) continue;
        const rtl::TGUID& ownerId = IdOf(map, owner);
        TListView view = TMappingExplorer::AsList(list);
        WriteSet::ListRecord record{entry, owner, a, {}, {}};
        record.ids.reserve(size_t(view.Count()));
        record.fresh.reserve(size_t(view.Count()));
        bool passedOver = false;
        for (int i = 0; i < view.Count(); ++i) {
            rtl::TObject* element = view.Item(i);
            if (!element) continue;
            if (removedSet.contains(element)) {
                passedOver = true;
                continue;
            }
            const rtl::TGUID& childId = IdOf(*a->Target(), element);
            if (childId.IsEmpty()) {  // not saved: no cascade reached it
                passedOver = true;
                continue;
            }
            const bool fresh = ws.fresh.contains(element);
            record.ids.push_back(childId);
            record.fresh.push_back(fresh);
            if (fresh) ws.links[element].emplace_back(a->ForeignColumnIndex(), ownerId);
        }
        if (passedOver) ws.keepMarked.push_back(owner);
        ws.listRecords.push_back(std::move(record));
    }
}

void ManagerCore::Insert(rtl::TObject* obj, const TClassMapping& map, const State& state, WriteSet& ws) {
    const auto& members = map.StateMembers();
    Statement& st = InsertStatement(map);
    // Reset leaves every parameter null: the foreign columns without a link stay so.
    st.Reset();
    for (size_t i = 0; i < members.size(); ++i) storage::BindCell(st, int(i) + 1, *members[i], state[i]);
    const int base = int(members.size()) + 1;
    auto it = ws.links.constFind(obj);
    if (it != ws.links.constEnd())
        for (const auto& [index, owner] : *it) storage::BindGuid(st, base + index, owner);
    st.Execute();
}

bool ManagerCore::UpdateAll(const TClassMapping& map, const State& state) {
    const auto& members = map.StateMembers();
    Statement& st = UpdateAllStatement(map);
    st.Reset();
    int index = 1;
    for (size_t i = members.size() > 1 ? 1 : 0; i < members.size(); ++i)
        storage::BindCell(st, index++, *members[i], state[i]);
    storage::BindCell(st, index, *members[0], state[0]);
    st.Step();
    const bool found = st.Changes() > 0;
    st.Reset();
    return found;
}

void ManagerCore::UpdateLink(const TClassMapping& child, int foreignIndex, const rtl::TGUID& childId,
                             const std::optional<rtl::TGUID>& owner, const rtl::TGUID& onlyIfOwner) {
    const QString column = QuoteIdentifier(child.ForeignColumns()[size_t(foreignIndex)].name);
    QString sql = QStringLiteral("UPDATE ") + QuoteIdentifier(child.Table()) + QStringLiteral(" SET ") + column +
                  QStringLiteral(" = ? WHERE ") + QuoteIdentifier(child.IdMember()->ColumnName()) +
                  QStringLiteral(" = ?");
    if (!onlyIfOwner.IsEmpty()) sql += QStringLiteral(" AND ") + column + QStringLiteral(" = ?");
    Statement& st = Cached(sql);
    st.Reset();
    if (owner) storage::BindGuid(st, 1, *owner);
    else st.BindNull(1);
    storage::BindGuid(st, 2, childId);
    if (!onlyIfOwner.IsEmpty()) storage::BindGuid(st, 3, onlyIfOwner);
    st.Execute();
}

void ManagerCore::ExecuteWrites(WriteSet& ws, const std::vector<Entry*>* held) {
    // Where the unidirectional lists stand now; fresh children get their link
    // with their insert.
    if (held)
        for (Entry* e : *held) PlanLists(e->obj, *e->map, e, ws);
    for (const auto& [obj, map] : ws.inserts) PlanLists(obj, *map, nullptr, ws);
    for (const auto& [obj, map] : ws.upserts) PlanLists(obj, *map, nullptr, ws);

    storage::RowStateBuilder builder;
    auto record = [&builder](const TClassMapping& map, const State& state) {
        const auto& members = map.StateMembers();
        for (size_t i = 0; i < members.size(); ++i) builder.AddValue(*members[i], state[i]);
        return builder.Take();
    };
    // New objects are recorded with what they hold now.
    auto takeMark = [](rtl::TObject* obj, const TClassMapping& map) {
        if (meta::TChangeTracked* tracked = map.Class()->ChangeTracked(obj)) tracked->TakeChangeMark();
    };
    for (const auto& [obj, map] : ws.inserts) {
        takeMark(obj, *map);
        State state = ReadState(obj, *map, true);
        Insert(obj, *map, state, ws);
        ws.newStates.push_back({obj, state[0].AsGuid(), record(*map, state)});
    }
    for (const auto& [obj, map] : ws.upserts) {
        takeMark(obj, *map);
        State state = ReadState(obj, *map, true);
        if (!UpdateAll(*map, state)) {
            Insert(obj, *map, state, ws);
        } else if (auto it = ws.links.constFind(obj); it != ws.links.constEnd()) {
            for (const auto& [index, owner] : *it) UpdateLink(*map, index, state[0].AsGuid(), owner, rtl::TGUID());
        }
        ws.newStates.push_back({obj, state[0].AsGuid(), record(*map, state)});
    }

    // Links of children that were already stored.
    for (const auto& record : ws.listRecords) {
        const TAssociation& a = *record.association;
        const rtl::TGUID& ownerId = IdOf(*a.Owner(), record.ownerObject);
        const std::vector<rtl::TGUID>* before = nullptr;
        if (record.owner) {
            auto& recorded = record.owner->ListRecord(a);
            if (recorded) before = &*recorded;
        }
        QSet<rtl::TGUID> was;
        if (before)
            for (const rtl::TGUID& id : *before) was.insert(id);
        QSet<rtl::TGUID> now;
        for (size_t i = 0; i < record.ids.size(); ++i) {
            const rtl::TGUID& childId = record.ids[i];
            now.insert(childId);
            if (!was.contains(childId) && !record.fresh[i])
                UpdateLink(*a.Target(), a.ForeignColumnIndex(), childId, ownerId, rtl::TGUID());
        }
        if (before)
            for (const rtl::TGUID& id : *before)
                if (!now.contains(id)) UpdateLink(*a.Target(), a.ForeignColumnIndex(), id, std::nullopt, ownerId);
    }

    if (!held) return;
    // Changed columns of held objects. Value members held in their kind's C++ type
    // are compared with the recorded state where they lie; a state value is made
    // only for the other members and the changed columns, and the new recorded state
    // keeps the recorded bytes of the columns that did not change.
    std::vector<size_t> changed;
    std::vector<meta::TValue> values;  // the state values of the changed columns
    for (Entry* e : *held) {
        const auto& members = e->map->StateMembers();
        if (!e->hasState) {
            State current = ReadState(e->obj, *e->map, true);
            if (!UpdateAll(*e->map, current)) {
                WriteSet none;
                Insert(e->obj, *e->map, current, none);
            }
            ws.heldStates.emplace_back(e, record(*e->map, current));
            continue;
        }
        {
            // The values of changed columns come out as copies (a text shares its
            // characters), so the read ends before anything is written.
            const meta::TChangeRead reading(e->tracker);
            ChangedColumns(e, changed, values);
        }
        if (changed.empty()) continue;
        const meta::TValue id(IdOf(*e->map, e->obj));
        Statement& st = UpdateStatement(*e->map, changed);
        st.Reset();
        for (size_t k = 0; k < changed.size(); ++k) storage::BindCell(st, int(k) + 1, *members[changed[k]], values[k]);
        storage::BindCell(st, int(changed.size()) + 1, *members[0], id);
        st.Execute();
        // The bound values go now: a long text's bytes go back to the block allocator,
        // where the new state can take them.
        st.Reset();
        builder.Reserve(storage::UnchangedBytes(e->state, changed), values);
        storage::RowStateReader previous(e->state);
        builder.AddRecorded(previous);  // the identifier
        size_t next = 0;
        for (size_t i = 1; i < members.size(); ++i) {
            if (next < changed.size() && changed[next] == i) {
                builder.AddValue(*members[i], values[next++]);
                previous.Skip();
            } else {
                builder.AddRecorded(previous);
            }
        }
        ws.heldStates.emplace_back(e, builder.Take());
    }
}

void ManagerCore::ChangedColumns(Entry* e, std::vector<size_t>& changed, std::vector<meta::TValue>& values) const {
    changed.clear();
    values.clear();
    const auto& members = e->map->StateMembers();
    storage::RowStateReader recorded(e->state);
    recorded.Skip();  // the identifier
    for (size_t i = 1; i < members.size(); ++i) {
        const TRttiOptimization& m = *members[i];
        if (m.Kind() == MemberKind::Value && m.Field()->IsStored()) {
            const int same = recorded.SameStored(m, m.Field()->StoredAddress(e->obj));
            if (same == 1) continue;
            if (same == 0) {
                changed.push_back(i);
                values.push_back(CellOf(e->obj, *e->map, i, true));
                continue;
            }
        }
        meta::TValue value = CellOf(e->obj, *e->map, i, true);
        if (recorded.Same(m, value)) continue;
        changed.push_back(i);
        values.push_back(std::move(value));
    }
}

void ManagerCore::Revert(WriteSet& ws) {
    for (rtl::TObject* obj : ws.assignedIds) explorer.SetIdValue(obj, meta::TValue());
    for (const auto& [element, back] : ws.filledBackReferences) {
        if (back->IsProxy()) {
            const meta::TChangeWrite changing(back->Field()->ChangeTrackedOf(element));
            ProxyBase* p = HolderOf(element, *back);
            p->AssignObject(nullptr);
            p->SetController(nullptr);
        } else {
            back->Field()->SetValue(element, meta::TValue(static_cast<rtl::TObject*>(nullptr)));
        }
    }
}

void ManagerCore::Commit(WriteSet& ws) {
    // Only after the transaction committed do the written objects and states count.
    for (auto& written : ws.newStates) {
        const TClassMapping& map = mapping->GetOf(written.obj);
        Entry* e = Register(written.obj, map, written.id);
        e->state = std::move(written.state);
        e->hasState = true;
        NoteSlot(*e);
    }
    for (auto& [e, state] : ws.heldStates) {
        e->state = std::move(state);
        e->hasState = true;
        NoteSlot(*e);
    }
    for (auto& record : ws.listRecords) {
        Entry* owner = record.owner ? record.owner : EntryOf(record.ownerObject);
        if (owner) owner->ListRecord(*record.association) = std::move(record.ids);
    }
    for (rtl::TObject* owner : ws.keepMarked)
        if (Entry* e = EntryOf(owner))
            if (e->tracker) e->tracker->MarkChanged();
    // Every element of the lists walked whole is held now.
    for (const WriteSet::WalkedList& walked : ws.walkedLists) {
        Entry& e = *walked.owner;
        if (e.stampsUnregistrations != unregistrations) {
            e.walkedListStamps.clear();
            e.stampsUnregistrations = unregistrations;
        }
        if (e.walkedListStamps.size() <= walked.association) e.walkedListStamps.resize(walked.association + 1, 0);
        e.walkedListStamps[walked.association] = walked.stamp;
    }
}

std::vector<Entry*> ManagerCore::MarkedEntries() const {
    std::vector<Entry*> marked;
    for (size_t i = 0; i < slotMarks.size(); ++i) {
        const SlotMark& m = slotMarks[i];
        const Entry* e = entries[i].get();
        Q_ASSERT(!e || (m.tracker == e->tracker && m.cell == e->cell &&
                        m.always == (!e->hasState || !e->tracker || e->foreignHolders)));
        if (m.always) {
            marked.push_back(entries[i].get());
        } else if (m.tracker && m.cell->load(std::memory_order_relaxed)) {
            // A cell left set by a mark taken elsewhere (a load's) is cleared before the
            // object is read again: a mark after the read sets it once more.
            if (!m.tracker->IsMarkedChanged()) m.cell->store(0, std::memory_order_seq_cst);
            if (m.tracker->IsMarkedChanged()) marked.push_back(entries[i].get());
        }
    }
    return marked;
}

bool ManagerCore::HasForeignHolders(const Entry& e) const {
    const meta::TChangeRead reading(e.tracker);
    for (const TAssociation* a : e.map->Associations()) {
        const TRttiOptimization& member = *a->Member();
        if (!member.IsProxy()) continue;
        const IProxyController* controller = HolderOf(e.obj, member)->Controller().get();
        if (controller && !ownControllers.contains(controller)) return true;
    }
    return false;
}

std::vector<Entry*> ManagerCore::OwnersOfEmptyBackReferences(const std::vector<Entry*>& held) const {
    std::vector<Entry*> owners;
    if (backReferences.isEmpty()) return owners;
    QSet<const meta::FieldInfo*> empty;
    for (Entry* e : held) {
        const meta::TChangeRead reading(e->tracker);
        for (const TAssociation* a : e->map->Associations()) {
            if (a->IsList()) continue;
            const TRttiOptimization& member = *a->Member();
            if (backReferences.contains(member.Field()) && BackReferenceEmpty(e->obj, member))
                empty.insert(member.Field());
        }
    }
    if (empty.isEmpty()) return owners;
    // Whether a class holds a list with save cascade whose back reference is one of
    // the empty ones, by class index.
    std::vector<bool> owning(mapping->Classes().size(), false);
    bool anyHeld = false;
    for (const TClassMapping* map : mapping->Classes())
        for (const TAssociation* a : map->Associations())
            if (a->IsList() && a->MappedBy() && a->Cascade().Has(CascadeType::SaveUpdate) &&
                empty.contains(a->MappedBy()->Field())) {
                owning[size_t(map->Index())] = true;
                anyHeld = anyHeld || heldOfClass[size_t(map->Index())] > 0;
            }
    if (!anyHeld) return owners;
    for (const auto& e : entries)
        if (e && owning[size_t(e->map->Index())]) owners.push_back(e.get());
    return owners;
}

void ManagerCore::MarkListOwnersOf(const std::vector<Entry*>& removedEntries) {
    if (unidirectionalTargets.empty()) return;
    bool any = false;
    for (Entry* r : removedEntries)
        for (const TClassMapping* target : unidirectionalTargets)
            if (r->map->Class()->InheritsFrom(target->Class())) any = true;
    if (!any) return;
    for (const auto& e : entries) {
        if (!e || !e->tracker || e->map->UnidirectionalLists().empty()) continue;
        for (const TAssociation* a : e->map->UnidirectionalLists())
            for (Entry* r : removedEntries)
                if (r->map->Class()->InheritsFrom(a->Target()->Class())) e->tracker->MarkChanged();
    }
}

void ManagerCore::VerifyLeftOut(const std::vector<Entry*>& held) const {
    QSet<const Entry*> written;
    for (Entry* e : held) written.insert(e);
    // A target a save cascade would insert or update.
    auto wouldVisit = [this](rtl::TObject* obj) { return obj && !byObject.contains(obj) && !removedSet.contains(obj); };
    std::vector<size_t> changed;
    std::vector<meta::TValue> values;
    // The first member of the entry that the flush would have written, or none.
    auto missed = [&](Entry* e) -> std::optional<QString> {
        ChangedColumns(e, changed, values);
        if (!changed.empty()) return e->map->StateMembers()[changed.front()]->MemberName();
        for (const TAssociation* a : e->map->Associations()) {
            const TRttiOptimization& member = *a->Member();
            if (a->Cascade().Has(CascadeType::SaveUpdate)) {
                if (!a->IsList()) {
                    if (member.IsProxy() && !HolderOf(e->obj, member)->IsLoaded()) continue;
                    if (wouldVisit(RawTarget(e->obj, member))) return member.MemberName();
                    continue;
                }
                rtl::TObject* list = ListObject(e->obj, member, true);
                if (list && ListWalkWouldWrite(*a, list)) return member.MemberName();
            }
            if (!a->IsList() || a->MappedBy()) continue;
            rtl::TObject* list = ListObject(e->obj, member, true);
            if (!list) continue;
            QSet<rtl::TGUID> now;
            TListView view = TMappingExplorer::AsList(list);
            for (int i = 0; i < view.Count(); ++i) {
                rtl::TObject* element = view.Item(i);
                if (!element) continue;
                if (removedSet.contains(element) || IdOf(*a->Target(), element).IsEmpty()) return member.MemberName();
                now.insert(IdOf(*a->Target(), element));
            }
            QSet<rtl::TGUID> was;
            if (size_t(a->UnidirectionalIndex()) < e->lists.size())
                if (const auto& recorded = e->lists[size_t(a->UnidirectionalIndex())])
                    for (const rtl::TGUID& id : *recorded) was.insert(id);
            if (now != was) return member.MemberName();
        }
        return std::nullopt;
    };
    for (const auto& holder : entries) {
        Entry* e = holder.get();
        if (!e || written.contains(e)) continue;
        const meta::TChangeRead reading(e->tracker);
        const std::optional<QString> what = missed(e);
        // A write on another thread that began after the flush chose its objects has
        // marked the object, or is about to: the next flush writes it.
        if (!what || (e->tracker && e->tracker->HasChangePending())) continue;
        throw EOrmException(QStringLiteral("A flush left out %1 %2, whose %3 changed without a change mark")
                                .arg(e->map->Class()->Name(), GuidText(e->id), *what));
    }
}

void ManagerCore::Write(WriteSet& ws, std::vector<Entry*>* held, bool byMarks) {
    Transaction tx(*conn);
    // The marks taken: put back when the write fails. Taken before the objects are
    // read, so that a change made meanwhile marks them again.
    std::vector<meta::TChangeTracked*> taken;
    auto take = [&taken](Entry* e) {
        if (!e->tracker) return;
        e->cell->store(0, std::memory_order_seq_cst);  // before the mark: see SetMarkEcho
        if (e->tracker->TakeChangeMark()) taken.push_back(e->tracker);
    };
    try {
        // New objects are registered only after the commit, so the held ones do not
        // change while their cascades are walked.
        if (held) {
            for (Entry* e : *held) take(e);
            // The marked objects' cascades, and those of the owners whose lists may hold
            // one of them without its reference back, all in registration order.
            std::vector<Entry*> walked = byMarks ? OwnersOfEmptyBackReferences(*held) : std::vector<Entry*>();
            if (walked.empty()) {
                for (Entry* e : *held)
                    FollowCascades(e->obj, *e->map, ws, byMarks ? e : nullptr, byMarks && !walkEveryList);
            } else {
                const size_t owners = walked.size();
                walked.insert(walked.end(), held->begin(), held->end());
                std::inplace_merge(walked.begin(), walked.begin() + ptrdiff_t(owners), walked.end(),
                                   [](const Entry* a, const Entry* b) { return a->slot < b->slot; });
                walked.erase(std::unique(walked.begin(), walked.end()), walked.end());
                // A walk for empty back references reads every list whole.
                for (Entry* e : walked) FollowCascades(e->obj, *e->map, ws, e, false);
            }
            if (byMarks) {
                // Held children whose reference back to their owner the walk filled in.
                QSet<Entry*> in;
                for (Entry* e : *held) in.insert(e);
                const size_t before = held->size();
                for (const auto& [element, back] : ws.filledBackReferences) {
                    Entry* child = EntryOf(element);
                    if (!child || in.contains(child)) continue;
                    in.insert(child);
                    take(child);
                    held->push_back(child);
                }
                if (held->size() != before)
                    std::sort(held->begin(), held->end(), [](const Entry* a, const Entry* b) { return a->slot < b->slot; });
                if (VerifyChangeMarks()) VerifyLeftOut(*held);
            }
        }
        ExecuteWrites(ws, held);
        tx.Commit();
    } catch (...) {
        Revert(ws);
        for (meta::TChangeTracked* t : taken) t->MarkChanged();
        throw;
    }
    Commit(ws);
    if (held)
        for (Entry* e : *held) {
            e->foreignHolders = HasForeignHolders(*e);
            NoteSlot(*e);
        }
    for (const auto& written : ws.newStates)
        if (Entry* e = EntryOf(written.obj)) {
            e->foreignHolders = HasForeignHolders(*e);
            NoteSlot(*e);
        }
}

void ManagerCore::RemoveObject(Entry* root) {
    std::vector<Entry*> order;
    QSet<Entry*> chosen;
    struct Unlink {
        const TAssociation* association;
        rtl::TGUID owner;
    };
    std::vector<Unlink> unlinks;

    std::function<void(Entry*)> collect = [&](Entry* e) {
        if (chosen.contains(e)) return;
        chosen.insert(e);
        order.push_back(e);
        for (const TAssociation* a : e->map->Associations()) {
            const TRttiOptimization& member = *a->Member();
            if (!a->IsList()) {
                if (!a->Cascade().Has(CascadeType::Remove)) continue;
                if (member.IsProxy()) HolderOf(e->obj, member)->Load();
                Entry* target = nullptr;
                {
                    const meta::TChangeRead reading(e->tracker);
                    target = EntryOf(RawTarget(e->obj, member));
                }
                if (target) collect(target);
                continue;
            }
            if (!a->Cascade().Has(CascadeType::Remove)) {
                unlinks.push_back({a, e->id});
                continue;
            }
            rtl::TObject* list = ListObject(e->obj, member, false);
            std::vector<Entry*> children;
            {
                const meta::TChangeRead reading(e->tracker);
                TListView view = TMappingExplorer::AsList(list);
                for (int i = 0; i < view.Count(); ++i)
                    if (Entry* child = EntryOf(view.Item(i))) children.push_back(child);
            }
            for (Entry* child : children) collect(child);
        }
    };

    Transaction tx(*conn);
    collect(root);
    for (const Unlink& u : unlinks) {
        const TAssociation& a = *u.association;
        const QString column = a.MappedBy() ? a.MappedBy()->ColumnName() : a.ForeignColumn();
        Statement& st = Cached(QStringLiteral("UPDATE ") + QuoteIdentifier(a.Target()->Table()) + QStringLiteral(" SET ") +
                               QuoteIdentifier(column) + QStringLiteral(" = NULL WHERE ") + QuoteIdentifier(column) +
                               QStringLiteral(" = ?"));
        st.Reset();
        storage::BindGuid(st, 1, u.owner);
        st.Execute();
    }
    for (Entry* e : order) {
        Statement& st = Cached(QStringLiteral("DELETE FROM ") + QuoteIdentifier(e->map->Table()) + QStringLiteral(" WHERE ") +
                               QuoteIdentifier(e->map->IdMember()->ColumnName()) + QStringLiteral(" = ?"));
        st.Reset();
        storage::BindGuid(st, 1, e->id);
        st.Execute();
    }
    tx.Commit();

    // Held children of unlinked lists now have no owner in their rows; their
    // references in memory follow where they still name the removed owner.
    for (const Unlink& u : unlinks) {
        const TRttiOptimization* back = u.association->MappedBy();
        if (!back) continue;
        for (auto& holder : entries) {
            Entry* child = holder.get();
            if (!child || child->map != u.association->Target() || chosen.contains(child) || !child->hasState) continue;
            const size_t index = size_t(back->StateIndex());
            rtl::TGUID recorded;
            if (!storage::ColumnGuid(child->state, index, recorded) || recorded != u.owner) continue;
            const meta::TValue current = ReferenceCell(child->obj, *back, false);
            if (!current.IsEmptyOrNull() && current.AsGuid() == u.owner) {
                if (back->IsProxy()) {
                    ProxyBase* p = HolderOf(child->obj, *back);
                    p->AssignObject(nullptr);
                    p->SetController(nullptr);
                } else {
                    back->Field()->SetUnreported(child->obj, meta::TValue(static_cast<rtl::TObject*>(nullptr)));
                }
            }
            child->state = storage::WithColumn(*child->map, child->state, index, meta::TValue::Null());
        }
    }
    MarkListOwnersOf(order);
    for (Entry* e : order) {
        rtl::TObject* obj = e->obj;
        Unregister(e);
        removed.push_back(obj);
        removedSet.insert(obj);
    }
}

// ---- TObjectManager -------------------------------------------------------------------

TObjectManager::TObjectManager(std::shared_ptr<TSQLiteConnection> connection)
    : TObjectManager(std::move(connection), TMapping::Current()) {}

TObjectManager::TObjectManager(std::shared_ptr<TSQLiteConnection> connection, std::shared_ptr<const TMapping> mapping)
    : m_core(std::make_shared<ManagerCore>(std::move(connection), std::move(mapping))) {
    m_core->Init();
}

TObjectManager::~TObjectManager() {
    std::lock_guard lock(m_core->conn->Mutex());
    m_core->Clear();
}

TSQLiteConnection& TObjectManager::Connection() const { return *m_core->conn; }
const TMapping& TObjectManager::Mapping() const { return *m_core->mapping; }
const TMappingExplorer& TObjectManager::Explorer() const { return m_core->explorer; }

const meta::ClassInfo* TObjectManager::ClassOfTypeInfo(const std::type_info& type) {
    const meta::ClassInfo* cls = meta::Registry::Instance().FindClass(type);
    if (!cls) throw EUnmappedError(QStringLiteral("Type %1 is not registered").arg(QString::fromLatin1(type.name())));
    return cls;
}

rtl::TObject* TObjectManager::Find(const meta::ClassInfo* cls, const rtl::TGUID& id) {
    std::lock_guard lock(m_core->conn->Mutex());
    const TClassMapping& map = m_core->mapping->Get(cls);
    if (id.IsEmpty()) return nullptr;
    return m_core->FindObject(map, id);
}

TCriteria TObjectManager::CreateCriteria(const meta::ClassInfo* cls) {
    return TCriteria(*this, m_core->mapping->Get(cls));
}

void TObjectManager::Refresh(rtl::TObject* obj) {
    std::lock_guard lock(m_core->conn->Mutex());
    Entry* e = m_core->EntryOf(obj);
    if (!e) throw EObjectNotPersistent(QStringLiteral("Refresh: the object is not held by this manager"));
    const TClassMapping& map = *e->map;
    Statement& st = m_core->SelectById(map);
    st.Reset();
    storage::BindGuid(st, 1, e->id);
    storage::RowState cells;
    try {
        if (!st.Step()) {
            st.Reset();
            throw EObjectNotFound(QStringLiteral("Refresh: no stored %1").arg(Describe(map, e->id)));
        }
        storage::RowStateBuilder builder;
        builder.AddRow(st, map.StateMembers());
        cells = builder.Take();
    } catch (...) {
        st.Reset();
        throw;
    }
    st.Reset();
    std::vector<std::pair<rtl::TObject*, const TRttiOptimization*>> eager;
    m_core->Apply(obj, map, cells, false, eager);
    e->state = std::move(cells);
    e->hasState = true;
    m_core->NoteSlot(*e);
    e->lists.clear();
    if (e->tracker) e->tracker->TakeChangeMark();  // as stored now
    m_core->LoadEager(eager);
}

void TObjectManager::Save(rtl::TObject* obj) {
    std::lock_guard lock(m_core->conn->Mutex());
    if (m_core->EntryOf(obj)) throw EObjectAlreadyPersistent(QStringLiteral("Save: the object is already held"));
    const TClassMapping& map = m_core->mapping->GetOf(obj);
    if (!IdOf(map, obj).IsEmpty())
        throw ECannotSaveWithId(QStringLiteral("Cannot save %1: its identifier is already set")
                                    .arg(Describe(map, IdOf(map, obj))));
    WriteSet ws;
    m_core->Visit(obj, ws);
    m_core->Write(ws, nullptr, false);
}

void TObjectManager::SaveWithId(rtl::TObject* obj) {
    std::lock_guard lock(m_core->conn->Mutex());
    const TClassMapping& map = m_core->mapping->GetOf(obj);
    const rtl::TGUID id = IdOf(map, obj);
    if (m_core->EntryOf(obj) || (!id.IsEmpty() && m_core->EntryOf(map, id)))
        throw EObjectAlreadyPersistent(QStringLiteral("Cannot save %1: an object of that identity is already held")
                                           .arg(Describe(map, id)));
    WriteSet ws;
    ws.keepIds = true;
    m_core->Visit(obj, ws);
    m_core->Write(ws, nullptr, false);
}

void TObjectManager::InsertWithIds(const std::vector<rtl::TObject*>& objects) {
    std::lock_guard lock(m_core->conn->Mutex());
    WriteSet ws;
    ws.keepIds = true;
    for (rtl::TObject* obj : objects) {
        if (!obj || ws.visited.contains(obj)) continue;
        const TClassMapping& map = m_core->mapping->GetOf(obj);
        auto* id = static_cast<rtl::TGUID*>(map.IdMember()->Field()->Address(obj));
        if (m_core->EntryOf(obj) || (!id->IsEmpty() && m_core->EntryOf(map, *id)))
            throw EObjectAlreadyPersistent(QStringLiteral("Cannot insert %1: an object of that identity is already held")
                                               .arg(Describe(map, *id)));
        ws.visited.insert(obj);
        if (id->IsEmpty()) {
            *id = rtl::TGUID::NewGuid();
            ws.assignedIds.push_back(obj);
        }
        ws.inserts.emplace_back(obj, &map);
        ws.fresh.insert(obj);
    }
    m_core->Write(ws, nullptr, false);
}

void TObjectManager::SaveOrUpdate(rtl::TObject* obj) {
    std::lock_guard lock(m_core->conn->Mutex());
    if (m_core->EntryOf(obj)) return;
    if (IdOf(m_core->mapping->GetOf(obj), obj).IsEmpty()) Save(obj);
    else Update(obj);
}

void TObjectManager::Update(rtl::TObject* obj) {
    std::lock_guard lock(m_core->conn->Mutex());
    if (m_core->EntryOf(obj)) return;
    const TClassMapping& map = m_core->mapping->GetOf(obj);
    const rtl::TGUID id = IdOf(map, obj);
    if (id.IsEmpty())
        throw EObjectNotPersistent(QStringLiteral("Update: the %1 has no identifier").arg(map.Class()->Name()));
    if (m_core->EntryOf(map, id))
        throw EObjectAlreadyPersistent(QStringLiteral("Update: another object %1 is already held").arg(Describe(map, id)));
    m_core->removedSet.remove(obj);
    m_core->removed.erase(std::remove(m_core->removed.begin(), m_core->removed.end(), obj), m_core->removed.end());
    m_core->Register(obj, map, id);
}

void TObjectManager::Remove(rtl::TObject* obj) {
    std::lock_guard lock(m_core->conn->Mutex());
    Entry* e = m_core->EntryOf(obj);
    if (!e) throw EObjectNotPersistent(QStringLiteral("Remove: the object is not held by this manager"));
    m_core->RemoveObject(e);
}

void TObjectManager::Flush() {
    std::lock_guard lock(m_core->conn->Mutex());
    std::vector<Entry*> marked = m_core->MarkedEntries();
    // Nothing marked: nothing held changed and no new object is reachable from them.
    if (marked.empty() && !VerifyChangeMarks()) return;
    WriteSet ws;
    m_core->Write(ws, &marked, true);
}

void TObjectManager::SetWalkEveryList(bool on) {
    std::lock_guard lock(m_core->conn->Mutex());
    m_core->walkEveryList = on;
}

void TObjectManager::SetVerifyChangeMarks(bool on) { g_verifyChangeMarks.store(on ? 1 : 0, std::memory_order_relaxed); }

void TObjectManager::Flush(const std::vector<rtl::TObject*>& objects) {
    std::lock_guard lock(m_core->conn->Mutex());
    std::vector<Entry*> held;
    held.reserve(objects.size());
    QSet<Entry*> seen;
    for (rtl::TObject* obj : objects) {
        Entry* e = m_core->EntryOf(obj);
        if (e && !seen.contains(e)) {
            seen.insert(e);
            held.push_back(e);
        }
    }
    WriteSet ws;
    m_core->Write(ws, &held, false);
}

void TObjectManager::Clear() {
    std::lock_guard lock(m_core->conn->Mutex());
    m_core->Clear();
}

rtl::TObject* TObjectManager::Merge(rtl::TObject* obj) {
    if (!obj) return nullptr;
    std::lock_guard lock(m_core->conn->Mutex());
    if (m_core->EntryOf(obj)) return obj;
    const TClassMapping& map = m_core->mapping->GetOf(obj);
    const rtl::TGUID id = IdOf(map, obj);
    rtl::TObject* held = id.IsEmpty() ? nullptr : m_core->FindObject(map, id);
    if (!held) throw EObjectNotFound(QStringLiteral("Merge: no stored %1").arg(Describe(map, id)));
    for (const TRttiOptimization* m : map.StateMembers()) {
        if (m->IsId()) continue;
        m_core->explorer.CopyValue(obj, held, m);
    }
    return held;
}

rtl::TObject* TObjectManager::FindHeld(const meta::ClassInfo* cls, const rtl::TGUID& id) const {
    std::lock_guard lock(m_core->conn->Mutex());
    const TClassMapping* map = m_core->mapping->Find(cls);
    const Entry* e = map ? m_core->EntryOf(*map, id) : nullptr;
    return e ? e->obj : nullptr;
}

void TObjectManager::FreeStatements() {
    std::lock_guard lock(m_core->conn->Mutex());
    m_core->statements.clear();
    for (auto& c : m_core->classStatements) c = ManagerCore::ClassStatements();
    for (auto& s : m_core->listStatements) s.reset();
}

bool TObjectManager::IsAttached(const rtl::TObject* obj) const {
    std::lock_guard lock(m_core->conn->Mutex());
    return m_core->EntryOf(obj) != nullptr;
}

bool TObjectManager::HasRecordedState(const rtl::TObject* obj) const {
    std::lock_guard lock(m_core->conn->Mutex());
    const Entry* e = m_core->EntryOf(obj);
    return e && e->hasState;
}

bool TObjectManager::HasChanges(const rtl::TObject* obj) const {
    std::lock_guard lock(m_core->conn->Mutex());
    const Entry* e = m_core->EntryOf(obj);
    if (!e || !e->hasState) return true;
    const State current = m_core->ReadState(e->obj, *e->map, false);
    const auto& members = e->map->StateMembers();
    storage::RowStateReader recorded(e->state);
    for (size_t i = 0; i < members.size(); ++i)
        if (!recorded.Same(*members[i], current[i])) return true;
    return false;
}

std::vector<TItemChange> TObjectManager::GetItemChanges(const rtl::TObject* obj) const {
    std::lock_guard lock(m_core->conn->Mutex());
    std::vector<TItemChange> changes;
    const Entry* e = m_core->EntryOf(obj);
    if (!e) return changes;
    const State current = m_core->ReadState(e->obj, *e->map, false);
    const auto& members = e->map->StateMembers();
    std::optional<storage::RowStateReader> recorded;
    if (e->hasState) recorded.emplace(e->state);
    for (size_t i = 0; i < members.size(); ++i) {
        meta::TValue old;
        if (recorded) {
            old = recorded->Value(*members[i]);
            if (storage::SameCell(*members[i], old, current[i])) continue;
        }
        changes.push_back({members[i]->ColumnName(), members[i]->MemberName(), std::move(old), current[i]});
    }
    return changes;
}

meta::TValue TObjectManager::GetIdValue(const rtl::TObject* obj) const { return m_core->explorer.GetIdValue(obj); }

int TObjectManager::HeldCount() const {
    std::lock_guard lock(m_core->conn->Mutex());
    return int(m_core->byObject.size());
}

// ---- TGraphLoadScope -------------------------------------------------------------------

TGraphLoadScope::TGraphLoadScope(TObjectManager& manager)
    : m_core(manager.Core()), m_lock(manager.Connection().Mutex()) {
    if (m_core.graphLoadScopes == 0) {
        m_core.conn->BeginReadTransaction();
        m_core.rowsAheadChanges = m_core.conn->TotalChanges();
    }
    ++m_core.graphLoadScopes;
}

TGraphLoadScope::~TGraphLoadScope() {
    if (m_open) End(false);
}

void TGraphLoadScope::Close() {
    if (m_open) End(true);
}

void TGraphLoadScope::End(bool commit) {
    m_open = false;
    if (--m_core.graphLoadScopes > 0) return;
    m_core.DropRowsAhead();
    if (commit) m_core.conn->CommitTransaction();
    else m_core.conn->RollbackTransaction();
}

// ---- TCriteria ------------------------------------------------------------------------

const TRttiOptimization* TCriteria::Resolve(const QString& memberName) const {
    if (const TRttiOptimization* m = m_mapping->FindMember(memberName)) return m;
    // A property name: the field it reads.
    if (const meta::PropertyInfo* p = m_mapping->Class()->FindProperty(memberName))
        if (p->Field())
            if (const TRttiOptimization* m = m_mapping->FindMember(p->Field()->Name())) return m;
    if (const TRttiOptimization* m = m_mapping->FindMember(QLatin1Char('F') + memberName)) return m;
    throw EUnmappedError(QStringLiteral("%1 has no mapped member %2").arg(m_mapping->Class()->Name(), memberName));
}

TCriteria& TCriteria::Where(const QString& memberName, const meta::TValue& value) {
    const TRttiOptimization* m = Resolve(memberName);
    if (m->IsList()) throw EUnmappedError(QStringLiteral("Cannot query by the list %1").arg(m->MemberName()));
    meta::TValue v = value;
    if (m->Kind() == MemberKind::Reference && v.IsObject()) {
        rtl::TObject* target = v.AsObject();
        v = target ? meta::TValue(IdOf(*m->Association()->Target(), target)) : meta::TValue::Null();
    }
    m_conditions.push_back({m, v.IsEmptyOrNull() ? meta::TValue::Null() : v});
    return *this;
}

TCriteria& TCriteria::WhereNull(const QString& memberName) { return Where(memberName, meta::TValue::Null()); }

TCriteria& TCriteria::Take(int n) {
    m_take = std::max(n, 0);
    return *this;
}

namespace {

QString WhereClause(const std::vector<TCriteria::Condition>& conditions) {
    QString sql;
    for (size_t i = 0; i < conditions.size(); ++i) {
        sql += i ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
        sql += QuoteIdentifier(conditions[i].member->ColumnName());
        sql += conditions[i].value.IsNull() ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?");
    }
    return sql;
}

// Binds the conditions' values; returns the next parameter number.
int BindConditions(Statement& st, const std::vector<TCriteria::Condition>& conditions) {
    int index = 1;
    for (const auto& c : conditions)
        if (!c.value.IsNull()) storage::BindCell(st, index++, *c.member, c.value);
    return index;
}

}  // namespace

std::vector<rtl::TObject*> TCriteria::ListObjects() {
    ManagerCore& core = m_manager->Core();
    std::lock_guard lock(core.conn->Mutex());
    QString sql = core.SelectList(*m_mapping) + WhereClause(m_conditions) + QStringLiteral(" ORDER BY rowid");
    if (m_take >= 0) sql += QStringLiteral(" LIMIT ?");
    Statement& st = core.Cached(sql);
    st.Reset();
    const int next = BindConditions(st, m_conditions);
    if (m_take >= 0) st.BindInt64(next, m_take);
    return core.LoadRows(*m_mapping, st);
}

rtl::TObject* TCriteria::UniqueResultObject() {
    const int take = m_take;
    m_take = (take >= 0 && take < 2) ? take : 2;
    std::vector<rtl::TObject*> found;
    try {
        found = ListObjects();
    } catch (...) {
        m_take = take;
        throw;
    }
    m_take = take;
    if (found.size() > 1)
        throw EResultsNotUnique(QStringLiteral("More than one stored %1 matches").arg(m_mapping->Class()->Name()));
    return found.empty() ? nullptr : found.front();
}

int64_t TCriteria::RowCount() {
    ManagerCore& core = m_manager->Core();
    std::lock_guard lock(core.conn->Mutex());
    Statement& st = core.Cached(QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(m_mapping->Table()) +
                                WhereClause(m_conditions));
    st.Reset();
    BindConditions(st, m_conditions);
    const int64_t count = st.Step() ? st.ColumnInt64(0) : 0;
    st.Reset();
    return count;
}

}  // namespace orm
