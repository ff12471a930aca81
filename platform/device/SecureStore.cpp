/*
 * Implements the store that keeps secrets in memory and chooses which store callers of
 * SecureStore() reach. That is the installed one, held as an atomic pointer without ownership, or
 * else a single in-memory store shared by the whole process. An installed store must therefore
 * stay alive until it is replaced.
 */
#include "platform/device/SecureStore.h"

#include <atomic>

namespace device {

std::optional<QString> MemorySecureStore::Get(const QString& key) {
    std::lock_guard lock(m_mutex);
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    return *it;
}

void MemorySecureStore::Set(const QString& key, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_values.insert(key, value);
}

void MemorySecureStore::Remove(const QString& key) {
    std::lock_guard lock(m_mutex);
    m_values.remove(key);
}

int MemorySecureStore::Count() const {
    std::lock_guard lock(m_mutex);
    return int(m_values.size());
}

namespace {

std::atomic<ISecureStore*> s_installed{nullptr};

ISecureStore& RunStore() {
    static MemorySecureStore store;
    return store;
}

}  // namespace

ISecureStore& SecureStore() {
    ISecureStore* store = s_installed.load(std::memory_order_acquire);
    return store ? *store : RunStore();
}

// Null is stored as null: SecureStore() then falls back to the store in memory.
void SetSecureStore(ISecureStore* store) { s_installed.store(store, std::memory_order_release); }

// The previous pointer is read before the new one is installed, so nested scopes must end in
// reverse order to restore correctly.
SecureStoreScope::SecureStoreScope(ISecureStore* store) : m_previous(s_installed.load(std::memory_order_acquire)) {
    SetSecureStore(store);
}

SecureStoreScope::~SecureStoreScope() { SetSecureStore(m_previous); }

std::unique_ptr<ISecureStore> CreateSystemSecureStore(const QString& application, SecureStoreErrorHandler onError) {
    // The service is probed once, here; a store in memory stays the choice even if a service
    // starts later.
    if (SecretServiceStore::IsServiceAvailable())
        return std::make_unique<SecretServiceStore>(application, std::move(onError));
    return std::make_unique<MemorySecureStore>();
}

}  // namespace device
