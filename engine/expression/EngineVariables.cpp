// The variables of the expression engine: which objects and properties become
// variables, under which names and with which values, and the set-ups that fill the
// sets.

#include "engine/expression/ExpressionEngine.h"

#include "casefile/StageHelpers.h"

#include "engine/expression/ScriptHelperClasses.h"
#include "model/ApplicationServices.h"
#include "model/BusinessObjectAttributes.h"
#include "model/ClassMappings.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "documents/HistoryDocuments.h"

#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace {

// The null flag travels beside the text rather than replacing it, so a null result still has the
// string type and an operator can tell "no value" from an empty text by the flag alone.
TResult TextResult(const QString& text, bool isNull = false) {
    TResult r;
    r.dataType = TResultDatatype::rdtString;
    r.valueString = text;
    r.isNull = isNull;
    return r;
}

TResult NumberResult(double value, bool isNull = false) {
    TResult r;
    r.dataType = TResultDatatype::rdtDouble;
    r.valueDouble = value;
    r.isNull = isNull;
    return r;
}

// The variable of a property value by its declared type; false for types that make
// no variable.
bool ResultOfValue(const meta::TypeInfo* type, const meta::TValue& value, TResult& out) {
    if (!type) return false;
    const bool isNullable = type->IsNullable();
    const meta::TypeInfo* valueType = isNullable ? type->ElementType() : type;
    if (!valueType) return false;
    // Only a nullable type can yield a null variable; for a plain type the value is read as it is.
    const bool isNull = isNullable && value.IsEmptyOrNull();
    out = TResult();
    out.isNull = isNull;
    switch (valueType->Kind()) {
    case meta::TypeKind::String:
        out.dataType = TResultDatatype::rdtString;
        if (!isNull) out.valueString = value.AsString();
        return true;
    // Whole numbers, floating numbers and currency all become doubles, so expressions know a
    // single numeric type.
    case meta::TypeKind::Int32:
    case meta::TypeKind::Double:
        out.dataType = TResultDatatype::rdtDouble;
        if (!isNull) out.valueDouble = value.AsDouble();
        return true;
    case meta::TypeKind::Currency:
        out.dataType = TResultDatatype::rdtDouble;
        if (!isNull) out.valueDouble = value.AsCurrency().ToDouble();
        return true;
    case meta::TypeKind::Boolean:
        out.dataType = TResultDatatype::rdtBoolean;
        if (!isNull) out.valueBoolean = value.AsBoolean();
        return true;
    // Other kinds, such as a GUID, make no variable; the callers then skip the property and its
    // name stays unknown to expressions.
    default: return false;
    }
}

// Names of area properties never offered to expressions (compared ignoring case).
bool IsExcludedAreaProperty(const QString& name) {
    static const QStringList excluded = {
        QStringLiteral("AreaHashID"),  QStringLiteral("Tags"),       QStringLiteral("LastModifiedDate"),
        QStringLiteral("CompareID"),   QStringLiteral("AreaStatus"), QStringLiteral("OverrideEnergyReduction"),
        QStringLiteral("ProposedPowerDensity")};
    for (const QString& e : excluded)
        if (rtl::SameText(e, name)) return true;
    return false;
}

// A property of an area class offered to expressions, with its variable's name.
struct OfferedAreaProperty {
    // Borrowed from the class's registered property list, not owned here.
    const meta::PropertyInfo* property;
    QString variable;
};

// The properties of the class that areas offer, in declaration order; worked out
// once per class (and again should the class's properties change).
std::shared_ptr<const std::vector<OfferedAreaProperty>> OfferedAreaProperties(const meta::ClassInfo* areaClass) {
    // Returns a shared pointer so that a caller still walking a list keeps it alive when another
    // thread replaces it in the cache.
    struct Offered {
        // The size of the class's property list when `properties` was built; a different size
        // later makes the list stale.
        size_t propertyCount = 0;
        std::shared_ptr<const std::vector<OfferedAreaProperty>> properties;
    };
    // Guards `byClass`, which the engines of all threads share. It is held during the build too,
    // so two threads asking for a new class do not both work out its list.
    static std::mutex mutex;
    static std::unordered_map<const meta::ClassInfo*, Offered> byClass;
    const std::vector<const meta::PropertyInfo*>& all = areaClass->Properties();
    std::lock_guard lock(mutex);
    Offered& offered = byClass[areaClass];
    // True on the first request for a class, and again when its property count has moved, for
    // example from 40 to 41.
    if (!offered.properties || offered.propertyCount != all.size()) {
        auto properties = std::make_shared<std::vector<OfferedAreaProperty>>();
        for (const meta::PropertyInfo* property : all) {
            if (!property->IsReadable() || IsExcludedAreaProperty(property->Name())) continue;
            if (!IsPropertyOfferedToExpressions(*property)) continue;
            // The full name is joined here once, so copying an area does not build a new string
            // per property.
            properties->push_back({property, QStringLiteral("Area.") + property->Name()});
        }
        offered.propertyCount = all.size();
        offered.properties = std::move(properties);
    }
    return offered.properties;
}

}  // namespace

// Exact type comparison decides the quick path, so a class derived from an area or item goes
// through the field lookup instead. A null object, or one whose ID field is absent or not a GUID,
// yields the empty GUID.
rtl::TGUID TExpressionEngine::IdentifierOf(const rtl::TObject* object) {
    if (!object) return rtl::TGUID::Empty();
    // Areas and items, asked for at every evaluation, are known without the registry.
    const std::type_info& type = typeid(*object);
    // The cast needs no check because the dynamic type has just been found to be exactly this
    // class.
    if (type == typeid(TIBF_AreaItem)) return static_cast<const TIBF_AreaItem*>(object)->ID;
    if (type == typeid(TIBF_Area)) return static_cast<const TIBF_Area*>(object)->ID;
    const meta::FieldInfo* field = meta::ClassOf(object)->FindField(u"ID");
    if (!field || field->FieldType()->Kind() != meta::TypeKind::Guid) return rtl::TGUID::Empty();
    return field->GetValue(object).AsGuid();
}

QString TExpressionEngine::IdentifierText(const rtl::TObject* object) {
    const rtl::TGUID id = IdentifierOf(object);
    return id.IsEmpty() ? QString() : id.ToString();
}

// ---- adding and copying --------------------------------------------------------------------

void TExpressionEngine::AddVariable(TVariableSet& set, const QString& name, const TResult& value) {
    // Looking before inserting is what keeps the first value: a second "Area.Name" leaves the
    // stored one untouched and is reported. The check covers this one set, so the same name may
    // exist in several sets.
    if (!set.contains(name)) {
        set.insert(name, value);
        return;
    }
    ReportDuplicate(name);  // the first value stays
}

// The place named in the message comes from identifierForDuplicatesNotAllowedException, so whoever
// fills a set must assign that member first. With "Area" there and the name "Area.Name" the text
// reads "Duplicates not allowed for property Area.Name in Area".
void TExpressionEngine::ReportDuplicate(const QString& name) {
    const QString message = rtl::Format(QStringLiteral("%s for property %s in %s"),
                                        {QStringLiteral("Duplicates not allowed"), name,
                                         identifierForDuplicatesNotAllowedException});
    LogMessage(ltScriptError, message);
    // Without an application object the duplicate is still logged, just not shown.
    if (IApplicationServices* app = Application()) app->ShowMessage(message);
}

// Adds to whatever `target` already holds, so clearing is the caller's task. Names come from the
// class mapping, the declared type from the mapped property; a null object or an invalid mapping
// adds nothing.
void TExpressionEngine::MappedCopy(const TBOBaseObject* object, TVariableSet& target, const QString& prefix) {
    if (!object) return;
    const TAreaItemClassMappingAccessor mapping(object);
    identifierForDuplicatesNotAllowedException = object->GetClassIdentifier();
    if (!mapping.IsValidMapping()) return;
    for (int i = 0; i < mapping.PropertyCount(); ++i) {
        const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessor(i);
        TResult value;
        if (ResultOfValue(accessor->RTTIProperty()->PropertyType(), accessor->GetValue(object), value))
            AddVariable(target, prefix + accessor->Name(), value);
    }
}

// An empty prefix means the set belongs to this item alone, so it is cleared first, even when the
// item is null. With a prefix the variables join what is already there and the two internal ones
// carry it as well, as in "X.Internal.AreaItemID" for "X.".
void TExpressionEngine::ItemCopy(const TBOBaseObject* item, TVariableSet& target, const QString& prefix) {
    if (prefix.isEmpty()) target.clear();
    if (!item) return;
    const TAreaItemClassMappingAccessor mapping(item);
    identifierForDuplicatesNotAllowedException = item->GetClassIdentifier();
    // The set then stays empty, without the internal variables, but ItemSetFor still keeps it as
    // the item's set.
    if (!mapping.IsValidMapping()) {
        LogMessage(ltScriptError, QStringLiteral("Expression Engine: invalid class mapping for ") + item->GetClassIdentifier());
        return;
    }
    // Without a prefix the sets of a class share the names' texts.
    for (int i = 0; i < mapping.PropertyCount(); ++i) {
        const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessor(i);
        TResult value;
        if (ResultOfValue(accessor->RTTIProperty()->PropertyType(), accessor->GetValue(item), value))
            AddVariable(target, prefix.isEmpty() ? accessor->Name() : prefix + accessor->Name(), value);
    }
    static const QString classIdentifierName = QStringLiteral("Internal.ClassIdentifier");
    static const QString itemIDName = QStringLiteral("Internal.AreaItemID");
    AddVariable(target, prefix.isEmpty() ? classIdentifierName : prefix + classIdentifierName,
                TextResult(item->GetClassIdentifier()));
    AddVariable(target, prefix.isEmpty() ? itemIDName : prefix + itemIDName, TextResult(IdentifierText(item)));
}

// Areas take their variables from the class's properties directly, not from a class mapping as
// items do. The list is chosen by the object's actual class, and a null area leaves an empty set.
void TExpressionEngine::AreaCopy(const TIBF_Area* area, TVariableSet& target) {
    target.clear();
    identifierForDuplicatesNotAllowedException = QStringLiteral("Area");
    if (!area) return;
    const std::shared_ptr<const std::vector<OfferedAreaProperty>> offered = OfferedAreaProperties(meta::ClassOf(area));
    for (const OfferedAreaProperty& o : *offered) {
        TResult value;
        if (ResultOfValue(o.property->PropertyType(), o.property->GetValue(area), value))
            AddVariable(target, o.variable, value);
    }
}

// Run before any new preparation. The current pointers are dropped before the maps free the sets
// they may refer to.
void TExpressionEngine::ClearObjectSets() {
    // The current sets may point into the maps.
    if (areaData && areaData != FOwnItemData.get()) areaData = nullptr;
    // The rule runs' own item set is not stored in the maps, so a pointer to it survives the
    // clearing.
    if (areaItemData && areaItemData != FOwnItemData.get()) areaItemData = nullptr;
    areasData.clear();
    areaItemsData.clear();
    // These hold plain pointers to the sets just freed, so they must be emptied together with
    // them.
    areaSetByObject.clear();
    itemSetByObject.clear();
}

// Expects emptied maps: it appends to the pending lists, so a second run without ClearObjectSets
// would find the objects again as duplicates. Objects without an identifier all gather under the
// empty GUID.
void TExpressionEngine::RegisterCompleteData(TIBF_File* theFile) {
    if (!theFile) return;
    // An object whose identifier is already pending, in file order; rare, so the
    // duplicates are told after the walk, which then stays a registration only.
    std::vector<const TBOBaseObject*> later;
    for (TIBF_Area* area : *theFile->Areas()) {
        if (!area) continue;
        std::vector<const TBOBaseObject*>& areas = areasData[IdentifierOf(area)].pending;
        areas.push_back(area);
        // The first object of an identifier stays out of `later`, so a file with unique
        // identifiers has nothing to do in the second loop.
        if (areas.size() > 1) later.push_back(area);
        for (TIBF_AreaItem* item : *area->AreaItems()) {
            if (!item) continue;
            std::vector<const TBOBaseObject*>& items = areaItemsData[IdentifierOf(item)].pending;
            items.push_back(item);
            if (items.size() > 1) later.push_back(item);
        }
    }
    // Every duplicate is told now, whether or not an evaluation ever reaches it, as the
    // complete set-up tells it: an area met again; an item not deleted after another
    // item not deleted of its identifier. Only these items' histories are read, each
    // once: whether an item of the identifier has been kept so far is carried along.
    std::unordered_map<rtl::TGUID, bool> itemKept;
    for (const TBOBaseObject* object : later) {
        // The list mixes areas and items in file order, so the type is found out for each entry.
        if (const auto* area = dynamic_cast<const TIBF_Area*>(object)) {
            identifierForDuplicatesNotAllowedException = QStringLiteral("Area");
            ReportDuplicate(IdentifierText(area));
            continue;
        }
        // Only areas and items are put into the list, so what is not an area is an item.
        const auto* item = static_cast<const TIBF_AreaItem*>(object);
        const rtl::TGUID id = IdentifierOf(item);
        auto kept = itemKept.find(id);
        if (kept == itemKept.end()) {
            // The identifier's first item is not among the later ones.
            const auto* first = static_cast<const TIBF_AreaItem*>(areaItemsData[id].pending.front());
            kept = itemKept.emplace(id, !IsAreaItemDeleted(first)).first;
        }
        // A deleted duplicate is neither reported nor counted, leaving the carried answer
        // unchanged.
        if (IsAreaItemDeleted(item)) continue;
        if (kept->second) {
            identifierForDuplicatesNotAllowedException = item->GetClassIdentifier();
            ReportDuplicate(IdentifierText(item));
        }
        kept->second = true;
    }
}

namespace {

// The set of an identifier, made now from the first of its pending objects that
// `copy` makes it from (`copy` answers false for an object passed over); the later
// ones are duplicates, told when the objects were registered.
template <class Prepared, class Copy>
TVariableSet* MadeFromPending(Prepared& prepared, Copy&& copy) {
    // The list is taken out before any copying, so an identifier is tried once: if its objects
    // were all passed over, later requests find nothing pending and get null again without
    // rereading them.
    const std::vector<const TBOBaseObject*> pending = std::move(prepared.pending);
    prepared.pending.clear();
    for (const TBOBaseObject* object : pending) {
        // For pending objects A (deleted), B and C, A's empty set is dropped, B's is kept, and the
        // loop ends here before C is copied.
        if (prepared.set) break;
        auto set = std::make_unique<TVariableSet>();
        if (copy(object, *set)) prepared.set = std::move(set);
    }
    return prepared.set.get();
}

}  // namespace

// Null means the identifier was not registered. The lookup uses find rather than indexing, so
// asking for an unknown identifier adds no entry.
TVariableSet* TExpressionEngine::AreaSetFor(const rtl::TGUID& id) {
    const auto found = areasData.find(id);
    if (found == areasData.end()) return nullptr;
    return MadeFromPending(found->second, [this](const TBOBaseObject* area, TVariableSet& set) {
        AreaCopy(static_cast<const TIBF_Area*>(area), set);
        return true;
    });
}

TVariableSet* TExpressionEngine::ItemSetFor(const rtl::TGUID& id) {
    const auto found = areaItemsData.find(id);
    if (found == areaItemsData.end()) return nullptr;
    // Deleted items get no set; their history is read only now.
    return MadeFromPending(found->second, [this](const TBOBaseObject* item, TVariableSet& set) {
        // Answering false passes the turn to the next object of the same identifier, so a deleted
        // item does not hide a live one.
        if (IsAreaItemDeleted(static_cast<const TIBF_AreaItem*>(item))) return false;
        ItemCopy(item, set, QString());
        return true;
    });
}

// ---- evaluation on prepared and local sets ----------------------------------------------------

TResult TExpressionEngine::CalculateExpression(const Expression* ex, const rtl::TObject* theArea,
                                               const rtl::TObject* theAreaItem) {
    const auto setOf = [](const rtl::TObject* object, QHash<const rtl::TObject*, TVariableSet*>& byObject,
                          auto&& find) -> TVariableSet* {
        if (!object) return nullptr;
        // A null set is remembered too: an item without a set is found here as known, and its
        // identifier is not looked up again.
        const auto known = byObject.constFind(object);
        if (known != byObject.constEnd()) return known.value();
        TVariableSet* set = find(IdentifierOf(object));
        byObject.insert(object, set);
        return set;
    };
    areaData = setOf(theArea, areaSetByObject, [this](const rtl::TGUID& id) { return AreaSetFor(id); });
    areaItemData = setOf(theAreaItem, itemSetByObject, [this](const rtl::TGUID& id) { return ItemSetFor(id); });
    return Evaluate(ex);
}

// Both sets are copied whether or not the item is deleted. A null area or item gives an empty
// current set rather than none.
TResult TExpressionEngine::CalculateExpressionLocalData(const Expression* ex, const TIBF_Area* theArea,
                                                        const TBOBaseObject* theAreaItem) {
    ClearObjectSets();
    // ClearObjectSets spares a pointer to the rule runs' own item set; these two lines let go of
    // that as well.
    areaData = nullptr;
    areaItemData = nullptr;
    TVariableSet itemSet;
    TVariableSet areaSet;
    ItemCopy(theAreaItem, itemSet, QString());
    AreaCopy(theArea, areaSet);
    // The scratch sets go with this call: the current sets never outlive them.
    struct Reset {
        // References to the engine's own pointers, so the destructor clears the members
        // themselves. Being declared after the two scratch sets, the guard is destroyed before
        // them, and it also runs when the evaluation raises.
        TVariableSet*& item;
        TVariableSet*& area;
        ~Reset() { item = area = nullptr; }
    } reset{areaItemData, areaData};
    areaItemData = &itemSet;
    areaData = &areaSet;
    return Evaluate(ex);
}

// Works from the identifier and changes neither the current sets nor the sets remembered by
// object.
const TVariableSet* TExpressionEngine::AreaSetOf(const rtl::TObject* area) {
    return area ? AreaSetFor(IdentifierOf(area)) : nullptr;
}

const TVariableSet* TExpressionEngine::ItemSetOf(const rtl::TObject* item) {
    return item ? ItemSetFor(IdentifierOf(item)) : nullptr;
}

// ---- set-ups -----------------------------------------------------------------------------------

void TExpressionEngine::EnsureUser() {
    // The user is filled on first need and then reused by this engine, so later changes to the
    // settings are not picked up by another call. Without settings the user exists but is left
    // unfilled, and callers can rely on the pointer.
    if (user) return;
    user = std::make_unique<TDataAccessorUser>();
    const IApplicationServices* app = Application();
    const TKOSettings* settings = app ? app->SettingsObject() : nullptr;
    if (settings) user->Fill(settings->Username(), settings->UserData());
}

void TExpressionEngine::PickLookupTables(const TIBF_File* theFile) {
    // Reset first, so that tables picked for an earlier file do not remain when this one has no
    // program or there is no cache.
    programLookupTables = nullptr;
    const TIBF_Program* program = theFile ? theFile->_Program() : nullptr;
    const IApplicationServices* app = Application();
    const IProgramLookupTablesCache* cache = app ? app->ProgramLookupTablesCache() : nullptr;
    if (program && cache) programLookupTables = cache->FindProgramLookupTables(program->ID);
}

// Refills the five file-level sets from scratch and leaves the per-object sets alone. A null file
// still gets the user's variables, while the file's own sets stay empty.
void TExpressionEngine::SetupFileData(TIBF_File* theFile) {
    fileData.clear();
    buildingInfoData.clear();
    clientInfoData.clear();
    projectInfoData.clear();
    userData.clear();
    FFileRef = theFile;

    if (theFile) {
        MappedCopy(theFile, fileData, QStringLiteral("File."));
        const rtl::Nullable<QString> sources = theFile->SelectedFundingSources();
        // Added by hand beside the mapped properties; missing sources become a null text variable
        // instead of an absent name.
        AddVariable(fileData, QStringLiteral("File.SelectedFundingSources"),
                    TextResult(sources.ValueOrDefault(), sources.IsNull()));
        MappedCopy(theFile->ClientInfo(), clientInfoData, QStringLiteral("File.ClientInfo."));
        MappedCopy(theFile->BuildingInfo(), buildingInfoData, QStringLiteral("File.BuildingInfo."));
        MappedCopy(theFile->ProjectInfo(), projectInfoData, QStringLiteral("File.ProjectInfo."));
    }

    EnsureUser();
    // Set again here because each MappedCopy above that had an object put its own class identifier
    // there.
    identifierForDuplicatesNotAllowedException = QStringLiteral("User");
    const std::pair<const char*, QString> userVariables[] = {
        {"User.UserName", user->userName()},
        {"User.FullName", user->fullName()},
        {"User.Address", user->address()},
        {"User.Zip", user->zip()},
        {"User.Email", user->email()},
        {"User.Phone1", user->phone1()},
        {"User.Phone2", user->phone2()},
        {"User.Fax", user->fax()},
        {"User.Organization", user->organization()},
        {"User.City", user->city()},
        {"User.State", user->state()},
        {"User.CoreRole", user->role()},
        {"User.AppContainer", user->appContainer()},
        {"User.ExternalSystemUserID", user->ExternalSystemUserID()},
    };
    // These go into the file's set, while the mapped user properties below go into userData. As
    // duplicates are judged per set, a "User.City" in both is no conflict.
    for (const auto& [name, value] : userVariables) AddVariable(fileData, QString::fromLatin1(name), TextResult(value));
    MappedCopy(user.get(), userData, QStringLiteral("User."));

    PickLookupTables(theFile);
}

// The order matters: clearing comes first because registering appends, and registering must be
// finished before the loop below can find anything to make.
void TExpressionEngine::SetupCompleteData(TIBF_File* theFile) {
    ClearObjectSets();
    SetupFileData(theFile);
    RegisterCompleteData(theFile);
    // Every set made now, in file order: the sets hold the objects as they are now.
    if (!theFile) return;
    for (TIBF_Area* area : *theFile->Areas()) {
        if (!area) continue;
        // Called for its effect of making the set; the result is not needed. A repeated identifier
        // simply gets the set already made.
        AreaSetFor(IdentifierOf(area));
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item) ItemSetFor(IdentifierOf(item));
    }
}

// Leaves the pending lists filled with plain pointers into the file; AreaSetFor and ItemSetFor
// turn them into sets later.
void TExpressionEngine::SetupCompleteDataOnDemand(TIBF_File* theFile) {
    ClearObjectSets();
    SetupFileData(theFile);
    RegisterCompleteData(theFile);
}

// Stores finished sets directly, without pending objects, so the deleted check in ItemSetFor is
// not reached and a deleted item can be evaluated too.
void TExpressionEngine::SetupSpecificBOItemData(TIBF_File* theFile, const TBOBaseObject* theItem,
                                                const TIBF_Area* theArea) {
    ClearObjectSets();
    SetupFileData(theFile);
    if (theArea) {
        auto areaSet = std::make_unique<TVariableSet>();
        AreaCopy(theArea, *areaSet);
        // Indexing creates the entry with an empty pending list, and AreaSetFor then returns this
        // set as it is.
        areasData[IdentifierOf(theArea)].set = std::move(areaSet);
    }
    if (theItem) {
        auto itemSet = std::make_unique<TVariableSet>();
        ItemCopy(theItem, *itemSet, QString());
        areaItemsData[IdentifierOf(theItem)].set = std::move(itemSet);
    }
}

// Adds to fileData without emptying it and touches no other set; a null file changes just the file
// reference.
void TExpressionEngine::SetupMinimalFileData(TIBF_File* theFile) {
    FFileRef = theFile;
    if (!theFile) return;
    identifierForDuplicatesNotAllowedException = QStringLiteral("File");
    const TIBF_BuildingInfo* building = theFile->BuildingInfo();
    const TIBF_ClientInfo* client = theFile->ClientInfo();
    // Without building or client information the variable still exists, as an empty text that is
    // not null.
    AddVariable(fileData, QStringLiteral("File.BuildingType"), TextResult(building ? building->BuildingType() : QString()));
    AddVariable(fileData, QStringLiteral("File.ZIP"), TextResult(client ? client->Zip() : QString()));
    AddVariable(fileData, QStringLiteral("File.LastModifiedDate"), TextResult(rtl::DateTimeToStr(theFile->LastModifiedDate())));
    for (const TIBF_Utility* utility : *theFile->Utilities()) {
        if (!utility) continue;
        // The fuel type is part of the name, giving for example "Utility.Gas.Usage". Two utilities
        // of one fuel type therefore meet on the same names: the first one's values stay and the
        // second's are reported.
        const QString prefix = QStringLiteral("Utility.") + utility->FuelType() + QLatin1Char('.');
        AddVariable(fileData, prefix + QStringLiteral("Name"), TextResult(utility->Name()));
        // An unknown usage reads as 0 and is not marked null, so arithmetic on it works with zero.
        AddVariable(fileData, prefix + QStringLiteral("Usage"), NumberResult(utility->Usage().ValueOrDefault(0)));
    }
}
