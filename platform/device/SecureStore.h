#pragma once
// The secure store: where secrets (the account password, the external system's
// password) are kept instead of the database, a plain file or a log. On the
// desktop it is the Secret Service (SecretServiceStore); where none is running, a
// secret is kept in memory for the run only (MemorySecureStore) and asked for
// again at the next start: KeepsAcrossStarts tells which. Tests install a
// MemorySecureStore through the interface (one that stands in for a keyring says it
// keeps its secrets, and the test hands the same object to the next start).
//
// Implementations never write a secret anywhere else and never put one into an
// error message.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace device {

// Whether what is kept under a key now is still there at the next start of the
// program, and if not, why.
enum class SecretKeeping {
    Kept,          // kept across starts
    NoService,     // no Secret Service (keyring) is running: kept for this run only
    NoCollection,  // the Secret Service has no usable collection to put it in (no "login" keyring)
    Locked,        // the keyring's collection is locked and was not unlocked
    Refused,       // the Secret Service failed otherwise (its error went to the error handler)
};

class ISecureStore {
public:
    virtual ~ISecureStore() = default;
    // The secret kept under `key`, or nothing.
    virtual std::optional<QString> Get(const QString& key) = 0;
    // Keeps `value` under `key`, replacing what was there.
    virtual void Set(const QString& key, const QString& value) = 0;
    // Forgets the secret under `key` (nothing when there is none).
    virtual void Remove(const QString& key) = 0;
    // Whether what is kept under `key` now is still there at the next start of the
    // program, or why it lives for this run only.
    virtual SecretKeeping Keeping(const QString& key) const = 0;
    bool KeepsAcrossStarts(const QString& key) const { return Keeping(key) == SecretKeeping::Kept; }
};

// How long a MemorySecureStore's secrets are said to last.
enum class SecretLifetime {
    Run,     // this run only: the store of a desktop without a Secret Service
    Device,  // across starts: a test's stand-in for a keyring
};

// Secrets in memory. Thread-safe.
class MemorySecureStore : public ISecureStore {
public:
    explicit MemorySecureStore(SecretLifetime lifetime = SecretLifetime::Run) : m_lifetime(lifetime) {}
    std::optional<QString> Get(const QString& key) override;
    void Set(const QString& key, const QString& value) override;
    void Remove(const QString& key) override;
    SecretKeeping Keeping(const QString&) const override {
        return m_lifetime == SecretLifetime::Device ? SecretKeeping::Kept : SecretKeeping::NoService;
    }
    // Number of secrets held (tests).
    int Count() const;

private:
    const SecretLifetime m_lifetime;
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_values;
};

// Receives the store's error texts (key and cause, never the secret).
using SecureStoreErrorHandler = std::function<void(const QString& message)>;

// The desktop's Secret Service through libsecret. Items carry the attributes
// "application" (the application name given) and "key"; new ones go to the default
// collection (the "login" keyring). When a call to the service fails, the error goes
// to the handler and the change is kept in memory for the run (a value set, or a
// removal), so the running session sees what it wrote and nothing is written
// elsewhere; Keeping then tells what the service's error means for the key.
// Thread-safe; calls block the calling thread while the service answers.
class SecretServiceStore : public ISecureStore {
public:
    explicit SecretServiceStore(QString application, SecureStoreErrorHandler onError = {});
    ~SecretServiceStore() override;

    std::optional<QString> Get(const QString& key) override;
    void Set(const QString& key, const QString& value) override;
    void Remove(const QString& key) override;
    // Not Kept for a key whose last change the service failed to take (kept in
    // memory), with the reason its error gave.
    SecretKeeping Keeping(const QString& key) const override;

    // True when a Secret Service answers on the session bus (a lookup succeeds).
    static bool IsServiceAvailable();

private:
    void ReportError(const QString& what, const QString& key, const QString& cause) const;

    const QString m_application;
    const SecureStoreErrorHandler m_onError;
    mutable std::mutex m_mutex;
    // What the service failed to take in this run (a value, or nothing for a failed
    // removal) and why; it wins over what the service holds.
    struct Override {
        std::optional<QString> value;
        SecretKeeping keeping;
    };
    QHash<QString, Override> m_overrides;
};

// A SecretServiceStore when a Secret Service answers, else a MemorySecureStore.
std::unique_ptr<ISecureStore> CreateSystemSecureStore(const QString& application,
                                                      SecureStoreErrorHandler onError = {});

// The store the application uses: the installed one, else a store in memory for
// the run (so nothing reaches the desktop's keyring unless the application installs
// a SecretServiceStore).
ISecureStore& SecureStore();
// Installs the store (not owned); null goes back to the store in memory.
void SetSecureStore(ISecureStore* store);

// Installs a store for a scope and restores the previous one (tests).
class SecureStoreScope {
public:
    explicit SecureStoreScope(ISecureStore* store);
    ~SecureStoreScope();
    SecureStoreScope(const SecureStoreScope&) = delete;
    SecureStoreScope& operator=(const SecureStoreScope&) = delete;

private:
    ISecureStore* m_previous;
};

}  // namespace device
