#pragma once
// Attributes of the business objects: how classes and members are shown, kept in
// step with the server and treated by the hash, the store and the expression
// engine. Each attribute stores its constructor arguments unchanged; one without
// arguments is a marker. They are attached through the model description and
// looked up through the reflection registry (model/ReflectionHelpers.h), where a
// lookup by attribute class also finds attributes of derived classes.

#include "platform/meta/Attributes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Result type and appearance type of the rule attributes.
enum TRuleResultType { rrtError, rrtWarning, rrtInformation };
enum class TRuleAppearanceType { Visible, Enabled };

namespace meta {
class PropertyInfo;
}

class DisplayNameAttribute : public meta::TCustomAttribute {
public:
    explicit DisplayNameAttribute(QString name) : name(std::move(name)) {}
    const QString name;
};

class DisplayGroupAttribute : public meta::TCustomAttribute {
public:
    explicit DisplayGroupAttribute(QString name, QString image = QString()) : name(std::move(name)), image(std::move(image)) {}
    const QString name;
    const QString image;
};

// Group names in display order, joined by "~~##~~"; empty text gives no order.
class DisplayGroupOrderAttribute : public meta::TCustomAttribute {
public:
    explicit DisplayGroupOrderAttribute(QString order) : order(std::move(order)) {}
    const QString order;
};

class VisibleInDetailViewAttribute : public meta::TCustomAttribute {
public:
    explicit VisibleInDetailViewAttribute(bool visible) : visible(visible) {}
    const bool visible;
};

class VisibleInListViewAttribute : public meta::TCustomAttribute {
public:
    explicit VisibleInListViewAttribute(bool visible) : visible(visible) {}
    const bool visible;
};

class CurrencyAttribute : public meta::TCustomAttribute {
public:
    explicit CurrencyAttribute(int32_t decimals) : decimals(decimals) {}
    const int32_t decimals;
};

class ObjectCaptionAttribute : public meta::TCustomAttribute {};

class ObjectDetailAttribute : public meta::TCustomAttribute {
public:
    explicit ObjectDetailAttribute(int32_t index) : index(index) {}
    const int32_t index;
};

class DetailViewListItemCountAttribute : public meta::TCustomAttribute {
public:
    explicit DetailViewListItemCountAttribute(int32_t itemCount) : itemCount(itemCount) {}
    const int32_t itemCount;
};

class ActionAttribute : public meta::TCustomAttribute {};
class AnchorAttribute : public meta::TCustomAttribute {};
class PasswordAttribute : public meta::TCustomAttribute {};
class StandAlonePersistenceAttribute : public meta::TCustomAttribute {};
class StartupObjectAttribute : public meta::TCustomAttribute {};

class LookupCriteriaAttribute : public meta::TCustomAttribute {
public:
    explicit LookupCriteriaAttribute(QString lookupFunctionName) : lookupFunctionName(std::move(lookupFunctionName)) {}
    const QString lookupFunctionName;
};

class AddInBOAttribute : public meta::TCustomAttribute {
public:
    AddInBOAttribute(QString boName, QString boPropertyName)
        : boName(std::move(boName)), boPropertyName(std::move(boPropertyName)) {}
    const QString boName;
    const QString boPropertyName;
};

class ClonableAttribute : public meta::TCustomAttribute {
public:
    ClonableAttribute(QString name, QString description, QString typeName)
        : Name(std::move(name)), Description(std::move(description)), typeName(std::move(typeName)) {}
    const QString Name;
    const QString Description;
    const QString typeName;
};

class ExcludeFromHashAttribute : public meta::TCustomAttribute {};
class ValueListBOAttribute : public meta::TCustomAttribute {};

class ValueListAttribute : public meta::TCustomAttribute {
public:
    ValueListAttribute(QString typeName, bool allowManualEntries)
        : typeName(std::move(typeName)), allowManualEntries(allowManualEntries) {}
    const QString typeName;
    const bool allowManualEntries;
};

class StringSizeAttribute : public meta::TCustomAttribute {
public:
    explicit StringSizeAttribute(int32_t size) : size(size) {}
    const int32_t size;
};

class RuleRequiredFieldAttribute : public meta::TCustomAttribute {
public:
    RuleRequiredFieldAttribute(QString customMessageTemplate, TRuleResultType resultType, QString analysisFunctionName)
        : customMessageTemplate(std::move(customMessageTemplate)), resultType(resultType),
          analysisFunctionName(std::move(analysisFunctionName)) {}
    const QString customMessageTemplate;
    const TRuleResultType resultType;
    const QString analysisFunctionName;
};

class RuleAppearanceAttribute : public meta::TCustomAttribute {
public:
    RuleAppearanceAttribute(bool isInverted, TRuleAppearanceType appearanceType, QString newValue,
                            QString analysisFunctionName)
        : isInverted(isInverted), appearanceType(appearanceType), newValue(std::move(newValue)),
          analysisFunctionName(std::move(analysisFunctionName)) {}
    const bool isInverted;
    const TRuleAppearanceType appearanceType;
    const QString newValue;
    const QString analysisFunctionName;
};

class RuleRangeAttribute : public meta::TCustomAttribute {
public:
    RuleRangeAttribute(QString customMessageTemplate, TRuleResultType resultType, QString minimumValue,
                       QString maximumValue)
        : customMessageTemplate(std::move(customMessageTemplate)), resultType(resultType),
          minimumValue(std::move(minimumValue)), maximumValue(std::move(maximumValue)) {}
    const QString customMessageTemplate;
    const TRuleResultType resultType;
    const QString minimumValue;
    const QString maximumValue;
};

class MobileHideAttribute : public meta::TCustomAttribute {};
class MobileNoSyncAttribute : public meta::TCustomAttribute {};
class MobileSyncStatePropertyAttribute : public meta::TCustomAttribute {};
class PortalSyncInAttribute : public meta::TCustomAttribute {};
class PortalSyncoutAttribute : public meta::TCustomAttribute {};
class SyncStatePropertyAttribute : public meta::TCustomAttribute {};

class LibraryObjectAttribute : public meta::TCustomAttribute {
public:
    explicit LibraryObjectAttribute(QString parentBO) : parentBO(std::move(parentBO)) {}
    const QString parentBO;
};

class MobileReadOnlyAttribute : public meta::TCustomAttribute {};
class MobileChecklistAttribute : public meta::TCustomAttribute {};
class MobileFollowForSiteSnapshotAttribute : public meta::TCustomAttribute {};
class MobilePicklistCompleteLoadAttribute : public meta::TCustomAttribute {};
class MobileTreatAsPicklistAttribute : public meta::TCustomAttribute {};
class SyncOIDOnlyAttribute : public meta::TCustomAttribute {};

// ---- readings of the attributes ---------------------------------------------------

// Whether the expression engine offers a property: its attributes are visited in
// declaration order; the first VisibleInDetailView(True) offers it, a MobileHide met
// first hides it, and a property with neither (or only VisibleInDetailView(False))
// is hidden.
bool IsPropertyOfferedToExpressions(const meta::PropertyInfo& property);

// Maximum length of the text editor of a property: the first StringSize's size
// minus 1; none (no limit) without StringSize.
std::optional<int> TextEditorMaxLength(const meta::PropertyInfo& property);

// The group names of a DisplayGroupOrder text, in order; empty for empty text.
QStringList DisplayGroupOrderNames(const QString& order);
