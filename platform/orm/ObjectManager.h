#pragma once
// The object manager: loads, saves, updates and removes entities of the mapping on
// one connection, and owns every object it loads or saves until Clear or its own
// destruction frees them.
//
// - Identity map: one object per class and identifier; Find and queries return the
//   object already held instead of a second copy.
// - State: for every held object the column values recorded when it was loaded or
//   last written; Flush writes the columns that differ, IsObjectChanged and
//   GetItemChanges compare with it.
// - Change marks: an object of a class that notes its changes (meta::TChangeTracked)
//   is marked by its setters, the registry's writes and its lists' changes
//   (platform/meta/ChangeReport.h). Flush compares and writes only marked objects,
//   objects without recorded state and objects of classes that note nothing, so its
//   cost follows what changed; what it stores is what comparing every held object
//   would store. Code that writes a field of such an object in place, behind these,
//   makes the write inside a meta::TChangeWrite of the object. Every write marks the
//   object before the value changes and again once it is in place, so a change made
//   on another thread while a flush runs is written by that flush or the next one.
// - Lazy members load on first read through the manager that loaded the owner;
//   eagerly fetched members load with the owner.
// - Save inserts the object and every new object its save cascades reach, in one
//   transaction. Flush writes, in one transaction, every new object reached through
//   save cascades from held objects and every changed column of held objects; on
//   failure the transaction is rolled back and the manager is left as before.
//   Remove deletes at once, following remove cascades.
// - Thread safety: every operation, lazy loads included, holds the connection's
//   one recursive lock (Connection().Mutex()). The screens change held objects
//   without that lock while a flush may run on another thread: such a change is not
//   lost (see the change marks), and the flush reads each object it compares,
//   inserts or walks inside a meta::TChangeRead of that object alone, so it never
//   reads a value while a setter replaces it; a setter meeting that read waits for
//   it (one object's read, never a whole save).

#include "platform/meta/Collections.h"
#include "platform/orm/Mapping.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/TestSeam.h"

#include <memory>
#include <vector>

namespace orm {

class TMappingExplorer;
class TCriteria;
class ManagerCore;

// The seam a store passes while it compares a text of a held object with the text it
// recorded (a flush, HasChanges), the object's text in hand; its subject is the text's
// characters (QString::utf16()).
extern rtl::TTestSeam StoredTextSeam;

// One changed column of a held object.
struct TItemChange {
    QString name;          // the column
    QString propertyName;  // the member (field name, "FS100_1"; the identifier "ID")
    meta::TValue oldValue;  // as recorded (references: the identifier)
    meta::TValue newValue;
};

class TObjectManager {
public:
    // On a connection, with the mapping of the registry (TMapping::Current()).
    explicit TObjectManager(std::shared_ptr<TSQLiteConnection> connection);
    TObjectManager(std::shared_ptr<TSQLiteConnection> connection, std::shared_ptr<const TMapping> mapping);
    // Frees every object the manager holds.
    virtual ~TObjectManager();
    TObjectManager(const TObjectManager&) = delete;
    TObjectManager& operator=(const TObjectManager&) = delete;

    TSQLiteConnection& Connection() const;
    const TMapping& Mapping() const;
    const TMappingExplorer& Explorer() const;

    // ---- reading -----------------------------------------------------------------

    // The held or stored object of that class and identifier; null when there is none.
    rtl::TObject* Find(const meta::ClassInfo* cls, const rtl::TGUID& id);
    template <class T>
    T* Find(const rtl::TGUID& id) {
        return static_cast<T*>(Find(ClassOfType<T>(), id));
    }
    // A query of the class's stored rows (see TCriteria).
    TCriteria CreateCriteria(const meta::ClassInfo* cls);
    template <class T>
    TCriteria CreateCriteria();
    // Every stored object of the class in stored (insertion) order, in a list that
    // does not own them.
    template <class T>
    meta::TList<T*> FindAll();
    // Reloads the object's columns from its row, dropping unsaved changes and
    // unloading its lazy members. Raises EObjectNotPersistent for an object not held,
    // EObjectNotFound when its row is gone.
    void Refresh(rtl::TObject* obj);

    // ---- writing -----------------------------------------------------------------

    // Inserts a new object (its identifier empty: a new GUID is assigned) with every
    // new object its save cascades reach; the manager owns them afterwards. Raises
    // ECannotSaveWithId when the identifier is set, EObjectAlreadyPersistent when
    // the object is held.
    void Save(rtl::TObject* obj);
    // Save that keeps the identifier the object carries (one is generated only when
    // none is set); objects its cascades reach keep theirs too. Raises
    // EObjectAlreadyPersistent when the object or one of its identity is held.
    void SaveWithId(rtl::TObject* obj);
    // Inserts the given new objects, in the given order, keeping the identifiers they
    // carry (one is generated only when none is set), with the values they hold now,
    // in one transaction; the manager owns them afterwards. Nothing else is followed:
    // what they refer to must be held or among them (list links of held owners are
    // written by the next flush of those owners). For a reader that made many
    // objects and knows them all, in place of a SaveWithId of each as it was made,
    // which writes each row twice. Raises EObjectAlreadyPersistent when one of them,
    // or another object of its identity, is held.
    void InsertWithIds(const std::vector<rtl::TObject*>& objects);
    // Save for an object without identifier, Update otherwise; nothing for an object
    // already held (Flush writes its changes).
    void SaveOrUpdate(rtl::TObject* obj);
    // Takes an object with an identifier into the manager without reading it; Flush
    // writes all its columns (and inserts it when no row has its identifier).
    void Update(rtl::TObject* obj);
    // Deletes the object's row at once, with the rows its remove cascades reach. Lists
    // without remove cascade keep their rows, unlinked from the removed owner. The
    // removed objects stay in memory (no longer held) until Clear. Raises
    // EObjectNotPersistent for an object not held.
    void Remove(rtl::TObject* obj);
    // Writes every pending change in one transaction (see above).
    void Flush();
    // Test aid, in debug builds only: every Flush also compares the held objects its
    // change marks left out, and raises EOrmException (writing nothing) when one of
    // them would have been written and no later flush is to write it (an object
    // marked again meanwhile, or with a write under way on another thread, is passed
    // over). Off unless set here or KELVANE_VERIFY_FLUSH is in the environment (the
    // test script sets it); release builds ignore both.
    static void SetVerifyChangeMarks(bool on);
    // Test aid: whether Flush walks every list of a marked object whole, also one still
    // as an earlier flush walked it (by default such a list is passed over; the
    // change-mark check above verifies it).
    void SetWalkEveryList(bool on);
    // Flush limited to the given objects: their changed columns, the lists they own
    // and the new objects their save cascades reach, in one transaction. Objects the
    // manager does not hold are passed over. The cost follows the objects given,
    // not everything held, for writers that know what they changed.
    void Flush(const std::vector<rtl::TObject*>& objects);
    // Frees every object the manager holds (and the removed ones) and forgets them.
    void Clear();
    // The held instance of the object's identity with the object's column values
    // applied (loaded first when not held); the object itself when it is held; null
    // for null. Raises EObjectNotFound when no such row exists.
    rtl::TObject* Merge(rtl::TObject* obj);

    // ---- state -------------------------------------------------------------------

    // The held object of that class and identifier, or null (nothing is loaded).
    rtl::TObject* FindHeld(const meta::ClassInfo* cls, const rtl::TGUID& id) const;
    // The manager holds this very object.
    bool IsAttached(const rtl::TObject* obj) const;
    // The manager holds the object with a recorded state.
    bool HasRecordedState(const rtl::TObject* obj) const;
    // True when the object is not held, has no recorded state, or a column differs
    // from the recorded state.
    bool HasChanges(const rtl::TObject* obj) const;
    // The columns of a held object that differ from the recorded state (every column,
    // with empty old values, when none is recorded); empty for an object not held.
    std::vector<TItemChange> GetItemChanges(const rtl::TObject* obj) const;
    // The object's identifier as a GUID value (empty payload for a null object).
    meta::TValue GetIdValue(const rtl::TObject* obj) const;
    // Number of objects held.
    int HeldCount() const;
    // Finalizes the prepared statements the manager keeps (they are prepared again
    // when needed): for a manager that is kept but no longer used.
    void FreeStatements();

    // The registered class of a C++ type; raises EUnmappedError when there is none.
    template <class T>
    static const meta::ClassInfo* ClassOfType() {
        return ClassOfTypeInfo(typeid(T));
    }
    static const meta::ClassInfo* ClassOfTypeInfo(const std::type_info& type);

    // Used by TCriteria and TGraphLoadScope.
    ManagerCore& Core() const { return *m_core; }

private:
    std::shared_ptr<ManagerCore> m_core;
};

// A load of many lists at once (a whole object graph read into memory). While a
// scope is open, the first list of an association that loads reads the rows of
// every owner of that association in one query, and the later lists of the
// association take their rows from what was read: a graph of many small lists costs
// a query per association instead of one per owner. Lists come out as they would
// one by one (same objects, order and recorded state, objects already held
// reused). The scope holds the store's lock and one read transaction, so the rows
// read ahead stay what is stored; a write through the connection drops them, and
// what was not used is dropped when the scope ends. Scopes nest.
class TGraphLoadScope {
public:
    explicit TGraphLoadScope(TObjectManager& manager);
    // Without Close (an error left the scope), the transaction is rolled back.
    ~TGraphLoadScope();
    TGraphLoadScope(const TGraphLoadScope&) = delete;
    TGraphLoadScope& operator=(const TGraphLoadScope&) = delete;
    // Ends the scope: the outermost one commits its transaction (raising what the
    // commit raises; the reads wrote nothing, a write made inside it is kept).
    void Close();

private:
    void End(bool commit);
    ManagerCore& m_core;
    std::unique_lock<std::recursive_mutex> m_lock;
    bool m_open = true;
};

// A query of one class: conditions on member values, a row limit, and the result as
// a list (stored order), a unique object or a row count. Objects already held are
// returned as held, not reloaded.
class TCriteria {
public:
    TCriteria(TObjectManager& manager, const TClassMapping& mapping) : m_manager(&manager), m_mapping(&mapping) {}

    // Rows whose member (field or property name; a reference compares the referenced
    // object or identifier) equals the value; a null value matches null columns.
    TCriteria& Where(const QString& memberName, const meta::TValue& value);
    TCriteria& WhereNull(const QString& memberName);
    // At most n rows (n >= 0).
    TCriteria& Take(int n);

    std::vector<rtl::TObject*> ListObjects();
    template <class T>
    meta::TList<T*> List() {
        meta::TList<T*> list;
        for (rtl::TObject* obj : ListObjects()) list.Add(static_cast<T*>(obj));
        return list;
    }
    // The only matching object, or null when none; raises EResultsNotUnique when
    // several rows match.
    rtl::TObject* UniqueResultObject();
    template <class T>
    T* UniqueResult() {
        return static_cast<T*>(UniqueResultObject());
    }
    // Number of matching rows (ignoring Take).
    int64_t RowCount();

    struct Condition {
        const TRttiOptimization* member;
        meta::TValue value;  // Null: IS NULL
    };

private:
    const TRttiOptimization* Resolve(const QString& memberName) const;
    TObjectManager* m_manager;
    const TClassMapping* m_mapping;
    std::vector<Condition> m_conditions;
    int m_take = -1;
};

template <class T>
TCriteria TObjectManager::CreateCriteria() {
    return CreateCriteria(ClassOfType<T>());
}

template <class T>
meta::TList<T*> TObjectManager::FindAll() {
    return CreateCriteria<T>().template List<T>();
}

}  // namespace orm
