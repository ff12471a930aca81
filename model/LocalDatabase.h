#pragma once
// The local database: the one SQLite file of the application (<documents>/TAVO/
// KelvaneOne.sdb), opened at start-up, built when new, validated against the
// entity mapping on every start and brought up to date in place, then checked (a
// read-only file, tables that refuse rows, rows whose parent rows are gone: told,
// never mended by deleting); the one object
// manager through which every part of the system loads, saves and removes
// entities; and the clearing operations (the manager's objects, all rows of a
// class, all project data, the whole schema).
//
// The clearing operations replace the object manager: fetch ObjectManager() from
// the database each time instead of keeping it. A replaced manager is emptied (its
// objects are freed) but kept until the database is destroyed, so that a thread
// that fetched it just before can still finish its call. Every operation here holds
// the store's lock (the connection's), as every manager operation does.

#include "platform/orm/DatabaseManager.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"

#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

// The object manager of the local database: change detection and merge helpers on
// top of the object-relational layer's manager.
class TKelvaneObjectManager : public orm::TObjectManager {
public:
    using orm::TObjectManager::TObjectManager;

    // Saves a new object under the identifier it carries (the server's), as
    // SaveWithId does.
    void KelvaneSaveWithID(rtl::TObject* obj) { SaveWithId(obj); }

    // True when the manager does not hold the object, holds no recorded state for
    // it, or a mapped column differs from the state recorded when it was loaded or
    // last flushed; False only for a held, unchanged object.
    bool IsObjectChanged(const rtl::TObject* obj) const { return HasChanges(obj); }
    // The manager's own instance of the object's identity with the object's state
    // applied; null for null.
    rtl::TObject* GetManagedInstance(rtl::TObject* obj) { return Merge(obj); }
    template <class T>
    T* GetManagedInstance(T* obj) {
        return static_cast<T*>(Merge(obj));
    }
    // Replaces the object's single-valued references by the manager's instances and
    // merges the elements of its lists; returns `obj`.
    rtl::TObject* GetManagedInstanceForAssociations(rtl::TObject* obj);
};

// What opening the store found wrong with it. Nothing is deleted, rebuilt or
// rewritten to mend it; each problem is logged as "DB Store Error: " + its text.
struct TStoreCheck {
    // False when the store cannot take what the application saves: the file (or its
    // folder) is read-only, or a table's stored schema keeps rows out.
    bool Writable = true;
    // What is wrong, one text each, in the order found.
    QStringList Problems;
    bool IsSound() const { return Problems.isEmpty(); }
};

class TLocalDatabase {
public:
    // Opens the store (see the source for the steps and their log lines) and checks
    // it (StoreCheck). Raises what the store raises when the file cannot be opened
    // or the schema cannot be built; a file that is not a database, or whose pages
    // cannot be read, raises orm::ESQLiteError "The local database <file> cannot be
    // read: <reason>" and is left untouched.
    TLocalDatabase();
    ~TLocalDatabase();
    TLocalDatabase(const TLocalDatabase&) = delete;
    TLocalDatabase& operator=(const TLocalDatabase&) = delete;

    // What opening found wrong with the store.
    const TStoreCheck& StoreCheck() const { return FStoreCheck; }

    TKelvaneObjectManager* ObjectManager() const { return FObjectManager.load(std::memory_order_acquire); }
    orm::TDatabaseManager* DatabaseManager() const { return dbManager.get(); }
    // The connection: foreign keys are switched off and on through it.
    orm::TSQLiteConnection* SQLiteAdapter() const { return dbConnection.get(); }
    const std::shared_ptr<orm::TSQLiteConnection>& Connection() const { return dbConnection; }

    // Empties the object manager (freeing every object it holds) and puts a new one
    // on the same connection in its place.
    void ClearObjectManager();
    // Deletes every stored row of the entity class (and what its remove cascades
    // reach) with foreign keys off, on a new object manager.
    void ClearSpecificBOList(const meta::ClassInfo* boClass);
    // Deletes the rows of every entity class that is not library data (nor the
    // settings); raises "Anchor not completely cleared" when rows remain.
    void ClearAllNonLibraryObjects();
    // Drops the whole schema and builds it again, with a new object manager.
    void ClearLibrary();

    // Catalogue and program-library data, which clearing project data keeps.
    static bool IsLibraryClass(const meta::ClassInfo* cls);

private:
    // Builds (a new file), validates, updates and checks the schema.
    void OpenSchema(bool build);
    // Rewrites a sound, writable file made with smaller pages with large ones (logged);
    // a failure is logged and leaves the file as it was.
    void EnlargePagesOnce();
    // Replaces the manager; the caller holds the store's lock.
    void RenewObjectManager();
    // Removes every row of the class through the manager, logging "Deleting all ...".
    void DeleteAllRows(const meta::ClassInfo* cls);

    std::shared_ptr<orm::TSQLiteConnection> dbConnection;
    // The entity mapping the store was opened with.
    std::shared_ptr<const orm::TMapping> mapping;
    std::unique_ptr<orm::TDatabaseManager> dbManager;
    std::atomic<TKelvaneObjectManager*> FObjectManager{nullptr};
    // The current manager (last) and the replaced ones.
    std::vector<std::unique_ptr<TKelvaneObjectManager>> managers;
    TStoreCheck FStoreCheck;
};
