#include "sync/SyncStore.h"

#include "model/ApplicationServices.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Object.h"

orm::TObjectManager& SyncObjectManager() {
    IApplicationServices* app = Application();
    orm::TObjectManager* manager = app ? app->ObjectManager() : nullptr;
    if (!manager) throw EKVESyncError(QStringLiteral("No local database is open"));
    return *manager;
}

std::unique_lock<std::recursive_mutex> LockStore() {
    IApplicationServices* app = Application();
    orm::TObjectManager* manager = app ? app->ObjectManager() : nullptr;
    if (!manager) return {};
    return std::unique_lock<std::recursive_mutex>(manager->Connection().Mutex());
}

TStoreTransaction::TStoreTransaction(bool foreignKeysOff) : m_manager(&SyncObjectManager()) {
    m_lock = std::unique_lock<std::recursive_mutex>(m_manager->Connection().Mutex());
    if (foreignKeysOff) m_keysOff = std::make_unique<orm::ForeignKeysOffGuard>(m_manager->Connection());
    m_transaction = std::make_unique<orm::Transaction>(m_manager->Connection());
}

TStoreTransaction::~TStoreTransaction() {
    Rollback();
    m_keysOff.reset();
}

void TStoreTransaction::Rollback() {
    if (!m_transaction) return;
    if (!m_committed) LetGo();
    // Rolled back (unless committed) before foreign keys come on and the lock goes.
    m_transaction.reset();
}

void TStoreTransaction::Commit() {
    m_manager->Flush();
    Committed();
}

void TStoreTransaction::Commit(const std::vector<rtl::TObject*>& changed) {
    m_manager->Flush(changed);
    Committed();
}

void TStoreTransaction::Committed() {
    m_transaction->Commit();
    m_committed = true;
    for (rtl::TObject* object : m_made)
        if (!m_manager->IsAttached(object)) delete object;
    m_made.clear();
}

void TStoreTransaction::LetGo() noexcept {
    // Which objects the manager took is read before any is removed: removing one
    // removes what its cascades reach too, and the manager keeps those as well.
    std::vector<bool> taken(m_made.size());
    for (size_t i = 0; i < m_made.size(); ++i) taken[i] = m_manager->IsAttached(m_made[i]);
    for (size_t i = 0; i < m_made.size(); ++i) {
        rtl::TObject* object = m_made[i];
        if (!taken[i]) {
            delete object;
            continue;
        }
        // Its row goes with the rollback; the manager keeps the object (as removed)
        // until it is cleared, so a pointer to it stays valid.
        if (!m_manager->IsAttached(object)) continue;  // removed with an earlier one
        try {
            m_manager->Remove(object);
        } catch (...) {
        }
    }
    m_made.clear();
}
