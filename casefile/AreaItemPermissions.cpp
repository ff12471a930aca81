// The area-item permissions of a program.

#include "casefile/AreaItemPermissions.h"

#include "model/ApplicationServices.h"
#include "model/ProgramLibrary.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "documents/ExpressionDocuments.h"
#include "documents/ProgramModel.h"

namespace {

QString Lower(const QString& text) { return rtl::UnicodeLowerCase(text); }

// The document of a permission text; none for empty text and for "null".
template <class T>
std::unique_ptr<T> ReadDocument(const QString& text) {
    if (text.isEmpty()) return nullptr;
    return json::JsonToObject<T>(QStringView(text));
}

}  // namespace

TAreaItemPermission::TAreaItemPermission() = default;
TAreaItemPermission::~TAreaItemPermission() = default;

TAreaItemPermissions::TAreaItemPermissions() = default;
TAreaItemPermissions::~TAreaItemPermissions() = default;

// Puts the tables back to the state without a program. The flag has to be set along with the
// lists: with empty lists and the flag off, IsAllowedAreaItemClass would refuse every class.
void TAreaItemPermissions::Clear() {
    allowedAreaItemClassIdentifiers.clear();
    areaItemPermissions.clear();
    allowAllItems = true;
}

// The index operator inserts a null pointer for a new key, so the entry is created and named at
// once. The map owns the entry; the returned pointer stays good until Clear.
TAreaItemPermission* TAreaItemPermissions::FindOrAdd(const QString& key) {
    std::unique_ptr<TAreaItemPermission>& entry = areaItemPermissions[key];
    if (!entry) {
        entry = std::make_unique<TAreaItemPermission>();
        entry->className = key;
    }
    return entry.get();
}

const TAreaItemPermission* TAreaItemPermissions::Find(const QString& className) const {
    const auto it = areaItemPermissions.find(Lower(className));
    return it == areaItemPermissions.end() ? nullptr : it->second.get();
}

// Works in three steps: reset to allow-all, read both texts, then fill the tables and derive the
// flag from them. The early returns rely on the reset having come first.
void TAreaItemPermissions::SetPermissionsForProgram(const TIBF_Program* selectedProgram) {
    Clear();
    if (!selectedProgram) return;

    // Both documents are read before anything is kept: a text that is no document
    // leaves everything allowed rather than half a table.
    std::unique_ptr<TKVEModel_ClassIdentifiers> classes;
    std::unique_ptr<TKVEModel_ProgramPermissions> permissions;
    try {
        classes = ReadDocument<TKVEModel_ClassIdentifiers>(selectedProgram->ClassIdentifiers());
        permissions = ReadDocument<TKVEModel_ProgramPermissions>(selectedProgram->ModulePermissions());
    } catch (const rtl::Exception& e) {
        LogFormat(ltExcept, QStringLiteral("Permissions of program %s are not readable, everything is allowed: %s"),
                  {selectedProgram->Title(), e.Message()});
        return;
    }

    if (classes) {
        for (const QString& item : classes->items) allowedAreaItemClassIdentifiers << Lower(item);
        // These two classes are added whenever the program has a class document, even one with no
        // items. Items "Wall" gives three allowed names, an empty list gives two, so in both cases
        // the allow-all flag ends up off.
        allowedAreaItemClassIdentifiers << QStringLiteral("defaultclientinfomapping")
                                        << QStringLiteral("defaultbuildinginfomapping");
    }
    if (permissions) {
        // An entry made from a type alone keeps allowAllProperties on and so restricts no
        // property, but it does make the table non-empty, which switches the allow-all flag off
        // below.
        for (const QString& type : permissions->areaItemTypes) FindOrAdd(type);
        for (const TKVEModel_ProgramAreaItemProperty* property : permissions->areaItemProperties) {
            if (!property) continue;
            const QString typeName = Lower(property->typeName);
            const QString propertyName = Lower(property->propertyName);
            TAreaItemPermission* entry = FindOrAdd(typeName);
            // The validators map doubles as the record of properties already taken, because each
            // accepted property gets a key there. "Wall"/"Area" followed by "wall"/"AREA" both
            // become "wall"/"area", so the second is reported and skipped.
            if (entry->validators.count(propertyName)) {
                const QString message = rtl::Format(
                    QStringLiteral("Skipped Program ModulePermissions - duplicates not allowed  for classidentifier %s "
                                   "and property %s"),
                    {typeName, propertyName});
                LogMessage(ltInfo, message);
                if (IApplicationServices* app = Application()) app->ShowMessage(message);
                continue;
            }
            // The first accepted property turns the entry from "everything" into a list.
            entry->allowAllProperties = false;
            entry->allowedProperties << propertyName;
            // The key is stored even when the validator is null; without it the duplicate test
            // above would miss a repeat. The entry holds its own clone, since the parsed document
            // is freed when this method returns.
            entry->validators.emplace(propertyName, AreaItemPropertyValidator::Clone(property->validator.get()));
        }
    }
    allowAllItems = areaItemPermissions.empty() && allowedAreaItemClassIdentifiers.isEmpty();
}

bool TAreaItemPermissions::IsAllowedAreaItemClass(const QString& className) const {
    return allowAllItems || allowedAreaItemClassIdentifiers.contains(Lower(className));
}

// Goes from the widest rule to the narrowest: allow-all, then the class, then the property list. A
// class that is not allowed refuses its properties whatever its entry says.
bool TAreaItemPermissions::IsAllowedAreaItemProperty(const QString& className, const QString& propertyName) const {
    if (allowAllItems) return true;
    if (!IsAllowedAreaItemClass(className)) return false;
    if (areaItemPermissions.empty()) return true;
    const TAreaItemPermission* entry = Find(className);
    // A missing entry or one without a list means no restriction, so only a class with listed
    // properties can refuse one here.
    if (!entry || entry->allowAllProperties || entry->allowedProperties.isEmpty()) return true;
    return entry->allowedProperties.contains(Lower(propertyName));
}

const Expression* TAreaItemPermissions::GetAreaItemPropertyValidator(const QString& className,
                                                                     const QString& propertyName,
                                                                     bool isForExistingItem,
                                                                     bool isForRecommendedItem) const {
    const TAreaItemPermission* entry = Find(className);
    if (!entry) return nullptr;
    const auto it = entry->validators.find(Lower(propertyName));
    if (it == entry->validators.end() || !it->second) return nullptr;
    const AreaItemPropertyValidator& validator = *it->second;
    // One matching flag is enough. For an existing item the call passes true and false: a
    // validator flagged existing only matches at once, one flagged for neither matches on the
    // second test, and one flagged recommended only matches on neither and gives null.
    if (validator.validateOnExisting == isForExistingItem || validator.validateOnRecommended == isForRecommendedItem)
        return validator.validator.get();
    return nullptr;
}

QStringList TAreaItemPermissions::GetProgramPermissionProperties(const QString& className) const {
    if (!HasProgramPropertyPermissions(className)) return {};
    // Find cannot return null here, because the check above is true only when the class has an
    // entry.
    return Find(className)->allowedProperties;
}

// Answers whether a real list exists, not whether properties are allowed: it is false under
// allow-all, where IsAllowedAreaItemProperty is true.
bool TAreaItemPermissions::HasProgramPropertyPermissions(const QString& className) const {
    if (allowAllItems || !IsAllowedAreaItemClass(className) || areaItemPermissions.empty()) return false;
    const TAreaItemPermission* entry = Find(className);
    return entry && !entry->allowAllProperties && !entry->allowedProperties.isEmpty();
}
