#pragma once
// The local store as the synchronisation job reaches it from its worker thread: the
// application's object manager, used only under the store's lock (the connection's
// recursive mutex), which every thread holds while it reads or changes managed
// entities. Network requests are made without the lock, so the screens stay free
// while the job waits for the server.

#include "platform/orm/SQLite.h"
#include "platform/rtl/Exception.h"

#include <memory>
#include <mutex>
#include <vector>

namespace orm {
class TObjectManager;
}
namespace rtl {
class TObject;
}

// The job cannot go on: no store is open, a stage was given what it cannot work on.
class EKVESyncError : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EKVESyncError"); }
};

// The application's object manager; raises EKVESyncError when no store is open.
orm::TObjectManager& SyncObjectManager();
// The store's lock for the scope; holds nothing when no store is open.
std::unique_lock<std::recursive_mutex> LockStore();

// One transaction on the store, under its lock, optionally with foreign keys off (set
// before it begins, on again after it ends). Objects made for it with Make belong to
// it until it commits; when it does not commit (an error left the scope), the rows
// are rolled back, the manager lets go of those objects again and the ones it never
// took are freed, so the manager holds nothing that has no row.
class TStoreTransaction {
public:
    explicit TStoreTransaction(bool foreignKeysOff = false);
    ~TStoreTransaction();
    TStoreTransaction(const TStoreTransaction&) = delete;
    TStoreTransaction& operator=(const TStoreTransaction&) = delete;

    orm::TObjectManager& Manager() const { return *m_manager; }

    template <class T>
    T* Make() {
        T* object = new T();
        m_made.push_back(object);
        return object;
    }
    // Takes an object made elsewhere for the store into the same care.
    void Adopt(rtl::TObject* object) { m_made.push_back(object); }
    // Flushes the manager and commits; the manager keeps what it has taken. Objects
    // made for the transaction that the manager did not take are freed.
    void Commit();
    // Commit that flushes only the given objects (and what their save cascades
    // reach): a writer that knows what it changed does not compare everything held.
    void Commit(const std::vector<rtl::TObject*>& changed);
    // Ends the transaction without committing, as leaving the scope would, but at
    // once: what follows (while the lock is still held) reads the rows as they were.
    void Rollback();

private:
    void Committed();
    void LetGo() noexcept;

    orm::TObjectManager* m_manager;
    std::unique_lock<std::recursive_mutex> m_lock;
    std::unique_ptr<orm::ForeignKeysOffGuard> m_keysOff;
    std::unique_ptr<orm::Transaction> m_transaction;
    std::vector<rtl::TObject*> m_made;
    bool m_committed = false;
};
