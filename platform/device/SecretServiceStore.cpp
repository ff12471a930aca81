// The Secret Service implementation of the secure store (libsecret's simple
// password API). GLib types stay inside this file.

#include "platform/device/SecureStore.h"

#include <libsecret/secret.h>

namespace device {

namespace {

// Items of this application: the application name and the key identify a secret.
const SecretSchema kSchema = {
    "org.kelvane.KelvaneOne.Secret",
    SECRET_SCHEMA_NONE,
    {
        {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Takes the error of a libsecret call: its message, or empty text when there was none.
QString TakeError(GError*& error) {
    if (!error) return QString();
    QString message = QString::fromUtf8(error->message ? error->message : "unknown error");
    g_clear_error(&error);
    return message.isEmpty() ? QStringLiteral("unknown error") : message;
}

// What the error of a failed store means for the secret: why it is not kept.
SecretKeeping KeepingAfter(const GError* error) {
    if (!error) return SecretKeeping::Refused;
    if (error->domain == SECRET_ERROR) {
        if (error->code == SECRET_ERROR_IS_LOCKED) return SecretKeeping::Locked;
        if (error->code == SECRET_ERROR_NO_SUCH_OBJECT) return SecretKeeping::NoCollection;
        return SecretKeeping::Refused;
    }
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        // The default collection's alias names a collection the service does not
        // have (a keyring daemon started without its "login" keyring).
        case G_DBUS_ERROR_UNKNOWN_METHOD:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
            return SecretKeeping::NoCollection;
        // Nobody answers for the service, or the bus went away.
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
            return SecretKeeping::NoService;
        default:
            return SecretKeeping::Refused;
        }
    }
    // The session bus cannot be reached.
    if (error->domain == G_IO_ERROR) return SecretKeeping::NoService;
    return SecretKeeping::Refused;
}

}  // namespace

SecretServiceStore::SecretServiceStore(QString application, SecureStoreErrorHandler onError)
    : m_application(std::move(application)), m_onError(std::move(onError)) {}

SecretServiceStore::~SecretServiceStore() = default;

void SecretServiceStore::ReportError(const QString& what, const QString& key, const QString& cause) const {
    if (m_onError)
        m_onError(QStringLiteral("Secure store: could not %1 \"%2\": %3").arg(what, key, cause));
}

std::optional<QString> SecretServiceStore::Get(const QString& key) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_overrides.constFind(key); it != m_overrides.constEnd()) return it->value;
    const QByteArray app = m_application.toUtf8();
    const QByteArray k = key.toUtf8();
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&kSchema, nullptr, &error, "application", app.constData(), "key",
                                                k.constData(), nullptr);
    if (error) {
        ReportError(QStringLiteral("read"), key, TakeError(error));
        if (secret) secret_password_free(secret);
        return std::nullopt;
    }
    if (!secret) return std::nullopt;
    QString value = QString::fromUtf8(secret);
    secret_password_free(secret);  // wipes the copy before freeing it
    return value;
}

void SecretServiceStore::Set(const QString& key, const QString& value) {
    std::lock_guard lock(m_mutex);
    const QByteArray app = m_application.toUtf8();
    const QByteArray k = key.toUtf8();
    QByteArray secret = value.toUtf8();
    const QByteArray label = (m_application + QLatin1Char(' ') + key).toUtf8();
    GError* error = nullptr;
    const gboolean ok = secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   secret.constData(), nullptr, &error, "application",
                                                   app.constData(), "key", k.constData(), nullptr);
    secret.fill('\0');
    if (!ok || error) {
        const SecretKeeping keeping = KeepingAfter(error);
        const QString cause = TakeError(error);
        ReportError(QStringLiteral("store"), key, cause.isEmpty() ? QStringLiteral("refused") : cause);
        m_overrides.insert(key, Override{value, keeping});  // for this run only
        return;
    }
    m_overrides.remove(key);
}

void SecretServiceStore::Remove(const QString& key) {
    std::lock_guard lock(m_mutex);
    const QByteArray app = m_application.toUtf8();
    const QByteArray k = key.toUtf8();
    GError* error = nullptr;
    // False without error means there was nothing to remove.
    secret_password_clear_sync(&kSchema, nullptr, &error, "application", app.constData(), "key", k.constData(),
                               nullptr);
    if (error) {
        const SecretKeeping keeping = KeepingAfter(error);
        ReportError(QStringLiteral("remove"), key, TakeError(error));
        // Gone for this run although the service keeps it.
        m_overrides.insert(key, Override{std::nullopt, keeping});
        return;
    }
    m_overrides.remove(key);
}

SecretKeeping SecretServiceStore::Keeping(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_overrides.constFind(key);
    return it == m_overrides.constEnd() ? SecretKeeping::Kept : it->keeping;
}

bool SecretServiceStore::IsServiceAvailable() {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&kSchema, nullptr, &error, "application", "KelvaneOne.probe", "key",
                                                "probe", nullptr);
    if (secret) secret_password_free(secret);
    if (error) {
        g_clear_error(&error);
        return false;
    }
    return true;
}

}  // namespace device
