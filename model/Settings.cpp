// Hand-written parts of the settings entities: the two passwords, which live in the
// secure store and never in the row, and the identifier reset.
//
// Each password is kept under a key of the class and property name. Its field (and
// so its column) stays empty (null for the nullable one); a value found there, as a
// row written before the secure store was used would hold, is moved into the store
// when the row is loaded or saved, and is read from the field until then.

#include "model/Settings.h"

#include "platform/device/SecureStore.h"

namespace {

const QString kSettingsPasswordKey = QStringLiteral("TKOSettings.Password");
const QString kExternalSystemPasswordKey = QStringLiteral("TKOUserData.externalSystemUserPWD");

}  // namespace

// ---- TKOSettings -------------------------------------------------------------------

QString TKOSettings::Password() const {
    if (!FIBLITE_Password.isEmpty()) return FIBLITE_Password;
    return device::SecureStore().Get(kSettingsPasswordKey).value_or(QString());
}

void TKOSettings::SetPassword(const QString& value) {
    if (value.isEmpty()) device::SecureStore().Remove(kSettingsPasswordKey);
    else device::SecureStore().Set(kSettingsPasswordKey, value);
    const meta::TChangeWrite changing(this);  // the column empties
    FIBLITE_Password.clear();
}

bool TKOSettings::IsPasswordKept() const { return PasswordKeeping() == device::SecretKeeping::Kept; }

device::SecretKeeping TKOSettings::PasswordKeeping() const { return device::SecureStore().Keeping(kSettingsPasswordKey); }

void TKOSettings::MoveSecretsToSecureStore() {
    if (FIBLITE_Password.isEmpty()) return;
    const QString pending = FIBLITE_Password;
    SetPassword(pending);
}

void TKOSettings::OnLoaded() { MoveSecretsToSecureStore(); }
void TKOSettings::OnSaving() { MoveSecretsToSecureStore(); }

void TKOSettings::ClearID() {
    const meta::TChangeWrite changing(this);
    ID = rtl::TGUID::Empty();
}

// ---- TKOUserData -------------------------------------------------------------------

rtl::Nullable<QString> TKOUserData::externalSystemUserPWD() const {
    if (FexternalSystemUserPWD.HasValue() && !FexternalSystemUserPWD.Value().isEmpty()) return FexternalSystemUserPWD;
    if (std::optional<QString> kept = device::SecureStore().Get(kExternalSystemPasswordKey)) return *kept;
    return rtl::Nullable<QString>();
}

void TKOUserData::SetexternalSystemUserPWD(const rtl::Nullable<QString>& value) {
    if (value.HasValue()) device::SecureStore().Set(kExternalSystemPasswordKey, value.Value());
    else device::SecureStore().Remove(kExternalSystemPasswordKey);
    const meta::TChangeWrite changing(this);  // the column empties
    FexternalSystemUserPWD = rtl::Nullable<QString>();
}

void TKOUserData::MoveSecretsToSecureStore() {
    if (!FexternalSystemUserPWD.HasValue()) return;
    if (FexternalSystemUserPWD.Value().isEmpty()) {
        const meta::TChangeWrite changing(this);
        FexternalSystemUserPWD = rtl::Nullable<QString>();  // an empty column value holds no secret
        return;
    }
    const rtl::Nullable<QString> pending = FexternalSystemUserPWD;
    SetexternalSystemUserPWD(pending);
}

void TKOUserData::OnLoaded() { MoveSecretsToSecureStore(); }
void TKOUserData::OnSaving() { MoveSecretsToSecureStore(); }
