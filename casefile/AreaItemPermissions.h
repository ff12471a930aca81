#pragma once
// What a program permits: which area-item classes a project file may hold and, per
// class, which properties the generated detail screens show (in the program's order)
// and which validator expressions guard them. Built from the program's two permission
// texts (ClassIdentifiers, ModulePermissions); the application object owns one and
// reloads it whenever its current program changes. Until a program is loaded, and
// for a program without permissions, everything is allowed.
//
// Every query lower-cases its class and property names (Unicode lower case). The
// tables are read-only between reloads.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class AreaItemPropertyValidator;
class Expression;
class TIBF_Program;

// The permissions of one area-item class.
class TAreaItemPermission {
public:
    TAreaItemPermission();
    ~TAreaItemPermission();
    TAreaItemPermission(const TAreaItemPermission&) = delete;
    TAreaItemPermission& operator=(const TAreaItemPermission&) = delete;

    QString className;               // the key the entry was made under
    bool allowAllProperties = true;  // no property list: every property allowed
    QStringList allowedProperties;   // lower-cased, in the program's order, each once
    // Validator copies per lower-cased property name (a value may be null: the program
    // lists the property without validator).
    std::map<QString, std::unique_ptr<AreaItemPropertyValidator>> validators;
};

class TAreaItemPermissions {
public:
    TAreaItemPermissions();
    ~TAreaItemPermissions();
    TAreaItemPermissions(const TAreaItemPermissions&) = delete;
    TAreaItemPermissions& operator=(const TAreaItemPermissions&) = delete;

    // Rebuilds the tables from the program; none allows everything. A class listed
    // with a property a second time is reported to the user ("Skipped Program
    // ModulePermissions - duplicates not allowed  for classidentifier %s and property
    // %s") and skipped: the first entry stays in force. A permission text that is no
    // document of its kind is logged and leaves everything allowed (no table kept);
    // nothing is raised.
    void SetPermissionsForProgram(const TIBF_Program* selectedProgram);

    bool IsAllowedAreaItemClass(const QString& className) const;
    bool IsAllowedAreaItemProperty(const QString& className, const QString& propertyName) const;
    // The validator expression of the class and property that applies to the kind of
    // item, or null: one flagged for existing items applies to existing items, one
    // for recommended items to recommended items, one flagged for both or for neither
    // to both. Callers pass isForExistingItem = not recommended and
    // isForRecommendedItem = recommended. Owned by this object, valid until the next
    // reload.
    const Expression* GetAreaItemPropertyValidator(const QString& className, const QString& propertyName,
                                                   bool isForExistingItem, bool isForRecommendedItem) const;
    // The lower-cased property names the program lists for the class, in its order;
    // empty when there is no list (each property then decided by
    // IsAllowedAreaItemProperty).
    QStringList GetProgramPermissionProperties(const QString& className) const;
    // Whether the program lists permitted properties for the class.
    bool HasProgramPropertyPermissions(const QString& className) const;

    QStringList allowedAreaItemClassIdentifiers;  // lower-cased
    // Per-class entries, keys compared exactly.
    std::map<QString, std::unique_ptr<TAreaItemPermission>> areaItemPermissions;
    bool allowAllItems = true;

private:
    void Clear();
    TAreaItemPermission* FindOrAdd(const QString& key);
    const TAreaItemPermission* Find(const QString& className) const;
};
