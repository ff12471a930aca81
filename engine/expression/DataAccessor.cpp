// The data-access object: its binding to the item of a run, the value conversions
// its operations share, and the item-property operations.

#include "engine/expression/DataAccessor.h"

#include "engine/expression/DataAccessorSupport.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/expression/ScriptHelperClasses.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/DynamicVisibility.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "documents/PDFAnnotations.h"

// Gives scripts named access to the data of the file being processed. Reads are answered from the
// engine's variable sets, while writes change the variable first and then the model object behind
// it through its class mapping. SetCurrentItem brackets the work on one item: it loads the item's
// dynamic visibilities and writes them back when the next item, or none, is set. Other operations
// reach items by id, items stored inside a measure's transformation, and the file's operating
// schedules. Unknown names and ids are logged and the call is skipped.
TDataAccessor::TDataAccessor(TExpressionEngine& engine, IDataAccessorHost& scriptHost)
    : owner(engine), host(scriptHost) {}

// Does not write pending visibilities back; that happens in SetCurrentItem, so a run has to end
// with a call that passes no item.
TDataAccessor::~TDataAccessor() = default;

// Closes the previous item and opens the next. The previous item must still be alive, as its
// visibilities are written to it here. `modified` is borrowed and must live as long as the item is
// current; it is ignored when there is no item.
void TDataAccessor::SetCurrentItem(TBOBaseObject* item, TModifiedProperties* modified) {
    // Must come before the reset below, which frees the object being written.
    if (currentItem && dynamicVisiblity) currentItem->SetDynamicVisibilities(dynamicVisiblity.get());
    dynamicVisiblity.reset();
    currentItem = item;
    modifiedRTTIProperties = item ? modified : nullptr;
    if (!item) return;
    // The returned object is taken into a unique_ptr, so it is owned and later deleted here.
    dynamicVisiblity.reset(item->GetDynamicVisibilities());
    // An item without visibilities gets an empty object, so there is one to fill during the run
    // and one to write back afterwards.
    if (!dynamicVisiblity) dynamicVisiblity = std::make_unique<JSONDynamicVisibilities>();
}

// Fetched from the engine at each call and not kept here, so a change of the engine's file takes
// effect at once. Null when no file is set.
TIBF_File* TDataAccessor::File() const { return owner.FFileRef; }

// Searches all areas one after the other and returns the first item with the id, or null.
// Surrounding white space in the id is accepted.
TIBF_AreaItem* TDataAccessor::FindFileItem(const QString& id) const {
    rtl::TGUID wanted;
    const TIBF_File* file = File();
    // The empty id is refused although it parses, because it would otherwise match an item that
    // has no id yet.
    if (!file || !rtl::TGUID::TryParse(id.trimmed(), wanted) || wanted.IsEmpty()) return nullptr;
    for (TIBF_Area* area : *file->Areas()) {
        if (!area) continue;
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item && item->ID == wanted) return item;
    }
    return nullptr;
}

// ---- value conversions --------------------------------------------------------------------

rtl::Variant TDataAccessor::ResultToVariant(const TResult& result) {
    // The null flag is tested before the type because SetProperty leaves the old value in place
    // when it sets a variable to null: one that held 5.0 still has 5.0 in valueDouble but must
    // read as Null.
    if (result.isNull) return rtl::Variant::Null();
    switch (result.dataType) {
        case TResultDatatype::rdtDouble: return rtl::Variant(result.valueDouble);
        case TResultDatatype::rdtBoolean: return rtl::Variant(result.valueBoolean);
        case TResultDatatype::rdtString: return rtl::Variant(result.valueString);
        // An error is handed over as its text, so to a script it looks like a string.
        case TResultDatatype::rdtError: return rtl::Variant(result.valueError);
    }
    return rtl::Variant::Null();
}

// Reads a mapped property as a script value. String, Int32, Double, Currency and Boolean are
// supported, plain or nullable; other types give Null. `nullableAsNull` decides what an empty
// nullable becomes: an empty nullable Double gives Null when it is true and 0.0 when it is false.
rtl::Variant TDataAccessor::ValueToVariant(const TAreaItemPropertyMappingAccessor& accessor, const rtl::TObject* item,
                                           bool nullableAsNull) {
    const meta::TypeInfo* type = accessor.RTTIProperty()->PropertyType();
    if (!type) return rtl::Variant::Null();
    const bool isNullable = type->IsNullable();
    // For a nullable the type inside decides the conversion, so both forms share the switches
    // below.
    const meta::TypeInfo* valueType = isNullable ? type->ElementType() : type;
    if (!valueType) return rtl::Variant::Null();
    const meta::TypeKind kind = valueType->Kind();
    // Tested before the value is read, which also means that Boolean is the one kind left for the
    // default branches below.
    if (kind != meta::TypeKind::String && kind != meta::TypeKind::Int32 && kind != meta::TypeKind::Double &&
        kind != meta::TypeKind::Currency && kind != meta::TypeKind::Boolean)
        return rtl::Variant::Null();
    const meta::TValue value = accessor.GetValue(item);
    if (isNullable && value.IsEmptyOrNull()) {
        if (nullableAsNull) return rtl::Variant::Null();
        switch (kind) {
            case meta::TypeKind::String: return rtl::Variant(QString());
            case meta::TypeKind::Int32: return rtl::Variant(0);
            case meta::TypeKind::Double: return rtl::Variant(0.0);
            case meta::TypeKind::Currency: return rtl::Variant(rtl::Currency());
            default: return rtl::Variant(false);
        }
    }
    switch (kind) {
        case meta::TypeKind::String: return rtl::Variant(value.AsString());
        case meta::TypeKind::Int32: return rtl::Variant(static_cast<int>(value.AsInteger()));
        case meta::TypeKind::Double: return rtl::Variant(value.AsDouble());
        // Kept as Currency and not turned into a double, which could not hold every decimal
        // fraction exactly.
        case meta::TypeKind::Currency: return rtl::Variant(value.AsCurrency());
        default: return rtl::Variant(value.AsBoolean());
    }
}

// ---- GetProperty and SetProperty ----------------------------------------------------------

rtl::Variant TDataAccessor::GetProperty(const QString& name) {
    // The order settles duplicates: a name found in both the item data and the area data gives the
    // item's value, since the search stops at the first set that has it. The item and area sets
    // are pointers and may be null; the others belong to the engine.
    const TVariableSet* sets[] = {owner.areaItemData,    &owner.clientInfoData, &owner.buildingInfoData,
                                  &owner.projectInfoData, &owner.userData,      &owner.fileData,
                                  owner.areaData};
    for (const TVariableSet* set : sets) {
        if (!set) continue;
        const auto it = set->constFind(name);
        // A variable that is null gives Null without a message; an unknown name gives Null too,
        // but is logged.
        if (it != set->constEnd()) return ResultToVariant(it.value());
    }
    LogFormat(ltScriptError, QStringLiteral("Scripter error => TAVO.GetProperty(), property not found \"%s\""), {name});
    return rtl::Variant::Null();
}

void TDataAccessor::SetProperty(const QString& name, const rtl::Variant& value) {
    // The variable, the object behind it and the property's name on that object.
    struct Target {
        TVariableSet* set;
        TBOBaseObject* object;
        // Variable names carry this path in front of the property's own name; it is cut off before
        // the class mapping is asked.
        const char* prefix;
    };
    TIBF_File* file = File();
    // The sets a script may write, in search order. File data and area data are not among them, so
    // their variables can be read with GetProperty, while writing them ends in "property not
    // found".
    const Target targets[] = {
        {owner.areaItemData, currentItem, ""},
        {&owner.buildingInfoData, file ? file->BuildingInfo() : nullptr, "File.BuildingInfo."},
        {&owner.clientInfoData, file ? file->ClientInfo() : nullptr, "File.ClientInfo."},
        {&owner.projectInfoData, file ? file->ProjectInfo() : nullptr, "File.ProjectInfo."},
        {&owner.userData, owner.user.get(), "User."},
    };
    const Target* found = nullptr;
    for (const Target& t : targets) {
        // Because the name is known to exist, the operator[] used further down finds the variable
        // and does not add a new one.
        if (t.set && t.set->contains(name)) {
            found = &t;
            break;
        }
    }
    if (!found) {
        LogFormat(ltScriptError, QStringLiteral("Scripter error => Data.SetProperty(), property not found \"%s\""),
                  {name});
        return;
    }

    // The variable first, keeping its kind; a value it cannot take raises.
    TResult& variable = (*found->set)[name];
    if (value.IsNull()) {
        // Only the flag changes; type and old value stay, so a later write still knows which kind
        // to convert to.
        variable.isNull = true;
    } else {
        // The variable's type decides, not the type of the value passed in. A conversion that
        // raises leaves the method before the object is touched.
        switch (variable.dataType) {
            case TResultDatatype::rdtBoolean: variable.valueBoolean = value.AsBoolean(); break;
            case TResultDatatype::rdtDouble: variable.valueDouble = value.AsDouble(); break;
            case TResultDatatype::rdtString: variable.valueString = rtl::VarToStr(value); break;
            case TResultDatatype::rdtError: variable.valueError = rtl::VarToStr(value); break;
        }
        variable.isNull = false;
    }

    // Then the object, when there is one (the item's variables outside an item run
    // have none). Success is logged only when the property was written.
    TBOBaseObject* object = found->object;
    // The variable already has its new value here, so this return and the ones below do not undo
    // it, and GetProperty gives the new value.
    if (!object) return;
    const TAreaItemClassMappingAccessor mapping(object);
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError, QStringLiteral("Classmapping for %s is invalid"), {object->GetClassIdentifier()});
        return;
    }
    const QString prefix = QString::fromLatin1(found->prefix);
    // For client info, "File.ClientInfo.X" is looked up as "X". A name that does not start with
    // the prefix is used whole; the comparison is case-sensitive.
    const QString propertyName = name.startsWith(prefix) ? name.mid(prefix.size()) : name;
    const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(propertyName);
    if (!accessor) {
        LogFormat(ltScriptError, QStringLiteral("No accessor for property %s in Classmapping %s"),
                  {name, object->GetClassIdentifier()});
        return;
    }
    accessor->SetValue(object, value);
    // Set only while an item is current. Reached after SetValue has returned, so a property whose
    // write raised is not recorded.
    if (modifiedRTTIProperties) modifiedRTTIProperties->push_back(accessor->RTTIProperty());
    LogFormat(ltScriptInfo, QStringLiteral("TAVO.SetProperty('%s', %s) => success."), {name, ScriptValueText(value)});
}

void TDataAccessor::SetPropertyExisting(const QString& oid, const QString& propertyName, const rtl::Variant& value) {
    TIBF_AreaItem* item = FindFileItem(oid);
    if (!item) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine SetPropertyExisting: unknown id %s"), {oid});
        return;
    }
    // The current item goes through SetProperty so that its variable changes along with the
    // object; a direct write would leave GetProperty answering with the old value. It also records
    // the property as modified.
    if (item == currentItem && owner.areaItemData && owner.areaItemData->contains(propertyName)) {
        SetProperty(propertyName, value);
        return;
    }
    // Other items have no variables in the engine, so the object is written directly and nothing
    // is recorded as modified.
    const TAreaItemClassMappingAccessor mapping(item);
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine SetPropertyExisting: invalid class mapping for %s"),
                  {item->ClassIdentifier()});
        return;
    }
    const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(propertyName);
    if (!accessor) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine SetPropertyExisting: unknown property %s for %s"),
                  {propertyName, item->ClassIdentifier()});
        return;
    }
    QString errorText;
    // TryWrite reports a failed write through its result and `errorText`, which lets this method
    // log it together with the call's arguments.
    if (!TryWrite(*accessor, item, value, errorText)) {
        LogFormat(ltScriptError, QStringLiteral("Scripter error => TAVO.SetPropertyExisting('%s', '%s', %s): %s"),
                  {oid, propertyName, ScriptValueText(value), errorText});
        return;
    }
    LogFormat(ltScriptInfo, QStringLiteral("TAVO.SetPropertyExisting('%s', '%s', %s) => success."),
              {oid, propertyName, ScriptValueText(value)});
}

void TDataAccessor::SetPropertyRecommended(const QString& measureID, const QString& transformationID,
                                           const QString& propertyName, const rtl::Variant& value) {
    // Checked before anything is read, so a call made during that evaluation changes nothing.
    if (RecommendedEvaluationRunning()) {
        LogMessage(ltScriptError, QStringLiteral("TAVO.SetPropertyRecommended: cannot be used while "
                                                 "EvaluateRecommendedItemScripts is running, call is skipped"));
        return;
    }
    // Must stay in scope to the end: `transformation` is used through it and UpdateFile writes its
    // measures to the file.
    TMeasuresEngine measures;
    measures.SetFile(File());
    TransformationV1* transformation = measures.GetTransformation(measureID, transformationID);
    if (!transformation) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine SetPropertyRecommended: transformation not found for property %s, "
                                 "measureID %s, transformationID %s"),
                  {propertyName, measureID, transformationID});
        return;
    }
    // Names below "transformation." describe the transformation itself and not the item in it. The
    // test ignores ASCII case, so "Transformation.X" is refused as well.
    if (rtl::AsciiLowerCase(propertyName).startsWith(QLatin1String("transformation."))) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine SetPropertyRecommended: property %s is read only"),
                  {propertyName});
        return;
    }
    // The item is rebuilt from the transformation and freed when this method ends. Writing a
    // property on it therefore has no lasting effect until it is serialized back below.
    const std::unique_ptr<TIBF_AreaItem> item = ReadRecommendedItem(transformation);
    if (!item) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine SetPropertyRecommended: cannot deserialize property %s for "
                                 "measureID %s, transformationID %s"),
                  {propertyName, measureID, transformationID});
        return;
    }
    const TAreaItemClassMappingAccessor mapping(item->ClassIdentifier());
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError, QStringLiteral("Expression Engine SetPropertyRecommended: invalid class mapping for %s"),
                  {item->ClassIdentifier()});
        return;
    }
    const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(propertyName);
    if (!accessor) {
        LogFormat(ltScriptError,
                  QStringLiteral("Expression Engine SetPropertyRecommended: unknown property %s for measureID %s, "
                                 "transformationID %s, classIdentifier %s"),
                  {propertyName, measureID, transformationID, item->ClassIdentifier()});
        return;
    }
    QString errorText;
    // A failed write returns before the serialization, so the transformation keeps its stored
    // item.
    if (!TryWrite(*accessor, item.get(), value, errorText)) {
        LogFormat(ltScriptError,
                  QStringLiteral("Scripter error => TAVO.SetPropertyRecommended('%s', '%s', '%s', %s): %s"),
                  {measureID, transformationID, propertyName, ScriptValueText(value), errorText});
        return;
    }
    // Order matters: the changed item goes into the transformation first, and UpdateFile then
    // carries the measures into the file.
    transformation->actionV1->jsonObject = SerializeToBase64(item.get());
    // Success only when the measures went into the file (the engine logs why not).
    if (!measures.UpdateFile()) return;
    LogFormat(ltScriptInfo, QStringLiteral("TAVO.SetPropertyRecommended('%s', '%s', '%s', %s) => success."),
              {measureID, transformationID, propertyName, ScriptValueText(value)});
}

// ---- the default operating schedule -------------------------------------------------------

void TDataAccessor::SetDefaultOperatingSchedule(const QString& opName, double value, double valueInPeak, bool setValue,
                                                bool setValueInPeak) {
    TIBF_File* file = File();
    // A file without building info is left alone entirely, including its list of schedules.
    if (!file || !file->BuildingInfo()) return;

    TIBF_OperatingSchedule* schedule = nullptr;
    for (TIBF_OperatingSchedule* s : *file->Operating_Schedules()) {
        // The first schedule whose name matches, ignoring case, is updated, so "Office" and
        // "office" do not become two schedules.
        if (s && rtl::SameText(s->Name(), opName)) {
            schedule = s;
            break;
        }
    }
    if (schedule) {
        // Each number counts only when its flag is set; the other one is left as it is.
        if (setValue) schedule->SetHoursPerYear(value);
        if (setValueInPeak) schedule->SetHoursPerYearInPeak(valueInPeak);
    } else {
        // The new schedule is saved with the file (the store takes it over).
        auto* created = new TIBF_OperatingSchedule();
        created->SetName(opName);
        if (setValue) created->SetHoursPerYear(value);
        if (setValueInPeak) created->SetHoursPerYearInPeak(valueInPeak);
        // The raw pointer is handed to the file's list and not deleted here. Name and hours are
        // set beforehand, so the list receives a filled schedule.
        file->Operating_Schedules()->Add(created);
        created->Set_File(file);
        if (IApplicationServices* app = Application()) app->SaveAnchor();
    }

    if (setValue) {
        // The old default is read before it is overwritten, since it identifies the areas and
        // items that follow it. With an old value of 2000 and a new one of 3000, an item at 2000
        // becomes 3000 and one at 1500 keeps its own value. An unset value reads as 0.0, so with
        // an unset file default the unset items are filled too.
        const double old = file->Default_Operating_Schedule().ValueOrDefault(0.0);
        // When the default does not change, areas and items are not touched at all.
        if (old != value) {
            file->SetDefault_Operating_Schedule(value);
            for (TIBF_Area* area : *file->Areas()) {
                if (!area) continue;
                if (area->Default_Operating_Schedule().ValueOrDefault(0.0) == old)
                    area->SetDefault_Operating_Schedule(value);
                // Items follow the file's old default, whatever their area's is.
                for (TIBF_AreaItem* item : *area->AreaItems())
                    if (item && item->Operating_Schedule().ValueOrDefault(0.0) == old) item->SetOperating_Schedule(value);
            }
        }
    }
    if (setValueInPeak) {
        // Same rule for the peak hours, judged against their own old default. Here just the file
        // and its items are updated; no area default is involved.
        const double old = file->Default_Operating_ScheduleInPeak().ValueOrDefault(0.0);
        if (old != valueInPeak) {
            file->SetDefault_Operating_ScheduleInPeak(valueInPeak);
            for (TIBF_Area* area : *file->Areas()) {
                if (!area) continue;
                for (TIBF_AreaItem* item : *area->AreaItems())
                    if (item && item->Operating_ScheduleInPeak().ValueOrDefault(0.0) == old)
                        item->SetOperating_ScheduleInPeak(valueInPeak);
            }
        }
    }
}
