#pragma once
// TDataAccessor: the object program scripts know as "TAVO". Item scripts and
// guided-audit scripts reach the project file only through it: the engine's
// variables and the objects behind them, other items of the file and the items
// the file's measures would install, the script global properties, documents,
// notes, proposals and inspections, the screens' visibilities and value lists, the
// step texts and the navigation request of an audit step, and small services.
//
// Conventions of every script-visible operation: it never raises for missing data
// (a missing file, object, property, name or id); it writes its lines of type
// ltScriptError and returns a neutral result (null, an empty array, false, empty
// text, 0, or -1 for the chaining operations). Errors reach the script only where
// a value cannot take the type it must (a property write that cannot convert, an
// invalid regular expression, a build number that is not a number). Arrays it
// returns are new, start at 0 and may be empty.
//
// Items are found by identifier among the items of the engine's file only: a script
// never changes an item of another file, whose change would not be uploaded.
//
// The object belongs to its engine's script host, one per engine; objects it hands
// to scripts (bulk results, annotations) live until it goes. Its operations run on
// the thread of the script.

#include "engine/expression/ScriptHost.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class GlobalProperties;
class JSONDynamicVisibilities;
class TAreaItemPropertyMappingAccessor;
class TBOBaseObject;
class TDataAccessorBulkResult;
class TDataAccessorUtilities;
class TExpressionEngine;
class TIBF_AreaItem;
class TIBF_File;
class TJSONPDFAnnotation;
class TSignableDocument;
class TSignableDocuments;
struct TResult;

// What the data-access object needs of the host it belongs to.
class IDataAccessorHost {
public:
    virtual ~IDataAccessorHost() = default;
    // The script global properties (never null once the host is prepared).
    virtual GlobalProperties* GlobalPropertiesStore() = 0;
    // Replaces the store with an empty one.
    virtual void ClearGlobalProperties() = 0;
    // The file's utilities as scripts see them; may be null.
    virtual TDataAccessorUtilities* UtilitiesList() = 0;
};

class TDataAccessor : public rtl::TObject {
public:
    TDataAccessor(TExpressionEngine& owner, IDataAccessorHost& host);
    ~TDataAccessor() override;
    TDataAccessor(const TDataAccessor&) = delete;
    TDataAccessor& operator=(const TDataAccessor&) = delete;

    // ---- the host's side --------------------------------------------------------------------

    // Binds the item of an item-script run: takes its dynamic visibilities and the
    // list that records the properties written. Null hands the visibilities back to
    // the item and clears both.
    void SetCurrentItem(TBOBaseObject* item, TModifiedProperties* modified);
    TBOBaseObject* CurrentItem() const { return currentItem; }
    const TDataAccessorOpenAction& OpenAction() const { return openAction; }

    // A TResult as a script value: null, the double, the Boolean, the text, or the
    // error text.
    static rtl::Variant ResultToVariant(const TResult& result);
    // A property value read through a class mapping as a script value: texts,
    // integers, doubles, currency and Booleans; nullable ones as their value (or 0,
    // false, empty text) or, with `nullableAsNull`, null when they hold none; null
    // for other types.
    static rtl::Variant ValueToVariant(const TAreaItemPropertyMappingAccessor& accessor, const rtl::TObject* item,
                                       bool nullableAsNull);

    // ---- item properties --------------------------------------------------------------------

    rtl::Variant GetProperty(const QString& name);
    void SetProperty(const QString& name, const rtl::Variant& value);
    void SetPropertyExisting(const QString& oid, const QString& propertyName, const rtl::Variant& value);
    void SetPropertyRecommended(const QString& measureID, const QString& transformationID, const QString& propertyName,
                                const rtl::Variant& value);
    void SetDefaultOperatingSchedule(const QString& opName, double value, double valueInPeak, bool setValue,
                                     bool setValueInPeak);

    // ---- global search and bulk retrieval ---------------------------------------------------

    rtl::Variant SearchGlobal(const QString& classIdentifier, const QString& propertyName, bool searchInExistingItems);
    rtl::Variant SearchGlobalExistingItemIDS(const QString& classIdentifier);
    rtl::Variant SearchGlobalRecommendedItemIDS(const QString& classIdentifier);
    rtl::Variant GetPropertyGlobal(const QString& classIdentifier, const QString& id, const QString& propertyName);
    rtl::Variant GetPropertyGlobalRecommended(const QString& measureID, const QString& transformationID,
                                              const QString& propertyName);
    TDataAccessorBulkResult* RetrieveGlobalPropertiesRecommendedAndExistingBulk(const QString& classIdentifier,
                                                                                 const rtl::Variant& arrayOfPropertyNames,
                                                                                 bool useProposalMeasures,
                                                                                 const QString& proposalID);
    void LogTDataAccessorBulkResult(TDataAccessorBulkResult* value);

    // ---- global script properties -----------------------------------------------------------

    bool GlobalPropertyDelete(const QString& name);
    bool GlobalPropertyDeleteAll();
    bool GlobalPropertyExists(const QString& name);
    void GlobalPropertiesDump();
    void GlobalPropertySet(const QString& name, const rtl::Variant& value);
    QString GlobalPropertyGetAsString(const QString& name);
    double GlobalPropertyGetAsNumber(const QString& name);
    bool GlobalPropertyGetAsBoolean(const QString& name);

    // ---- screen steering --------------------------------------------------------------------

    void SetVisibility(const QString& mappedPropertyName, bool visible);
    bool GetVisibility(const QString& mappedPropertyName);
    bool SetBackgroundColor(const QString& propertyName, uint32_t color);
    bool OverrideValueListItems(const QString& propertyName, const rtl::Variant& items);
    void BulkValidation(const rtl::Variant& data);
    void BulkTavoMessage(const rtl::Variant& data, const QString& messagePropertyName);

    // ---- documents, notes, proposals, inspections -------------------------------------------

    bool HasAreaItemNotes();
    rtl::Variant GetDocumentNames();
    rtl::Variant GetReportNames();
    bool IsDocumentSigned(const QString& documentName);
    bool IsPDFDocumentProcessed(const QString& documentName);
    rtl::Variant GetPDFAnnotationItemList(const QString& documentName);
    TJSONPDFAnnotation* GetPDFAnnotationObject(const QString& documentName, const QString& annotationName);
    bool HasPDFAnnotationObject(const QString& documentName, const QString& annotationName);
    rtl::Variant GetProposalIDs();
    rtl::Variant GetRecommendedTargetIDs(const QString& measureid, const QString& transformationID);
    QString GetInspectionRating(const QString& measureid, const QString& transformationID, const QString& areaid);
    bool SetInspectionRating(const QString& measureid, const QString& transformationID, const QString& areaid,
                             const QString& rating);

    // ---- utilities --------------------------------------------------------------------------

    rtl::Variant TableLookup(const QString& table, const QString& key);
    rtl::Variant TableLookupDual(const QString& table, const QString& primaryKey, const QString& secondaryKey);
    void LogString(const rtl::Variant& value);
    bool IsValidDateTime(const QString& date1);
    int32_t GetDaysBetween(const QString& startDate, const QString& endDate);
    bool HasFileChanged();
    QString FileLastModifiedDate();
    int32_t Version();
    bool RegExIsMatch(const QString& input, const QString& pattern);
    QString RegExReplace(const QString& input, const QString& pattern, const QString& replacement);
    rtl::Variant RegExSplit(const QString& input, const QString& pattern);

    // ---- item-script chaining ---------------------------------------------------------------

    int32_t EvaluateItemScripts(const rtl::Variant& ids, const QString& trigger);
    int32_t EvaluateRecommendedItemScripts(const rtl::Variant& pairs, const QString& trigger);

    // ---- navigation requests and audit-step output ------------------------------------------

    bool OpenDocument(const QString& documentName);
    bool OpenDocuments();
    rtl::Variant GetAreaNames();
    bool OpenArea(const QString& areaName);
    bool OpenAreaItemExisting(const QString& areaName, const QString& areaItemName);
    bool OpenAreaItemExistingByID(const QString& id);
    bool OpenInfo();
    bool OpenInspectionRating(const QString& measureid, const QString& transformationID, const QString& areaid);
    void SetAuditStepDetailText(const QString& text);
    void SetAuditStepHTMLText(const QString& text);
    void SetAuditStepHTMLTextArray(const rtl::Variant& data);
    bool OpenClientInfo();
    bool OpenItemView();
    bool OpenReports();
    bool OpenReport(const QString& reportName);
    bool OpenUtilityByFuelType(const QString& utilityFuelType);
    bool OpenBuildingInfo();
    bool OpenProjectInfo();
    bool OpenDrawings();

private:
    TIBF_File* File() const;
    // The item of the engine's file with that identifier (braces and case do not
    // matter); null when the file has none.
    TIBF_AreaItem* FindFileItem(const QString& id) const;
    // The file's signable documents (empty without text) and the one named, without
    // regard to case, logging the operation's not-found lines.
    std::unique_ptr<TSignableDocuments> ReadDocuments() const;
    const TSignableDocument* FindDocument(const TSignableDocuments& documents, const QString& documentName,
                                          const QString& operation) const;
    // Records a navigation request; the info line about a pending one is written
    // under `logName` unless it is empty.
    void Request(TDataAccessorOpenItemType type, const QString& logName);
    bool SimpleOpen(const QString& operation, TDataAccessorOpenItemType type);
    // The condition of a bulk rule on the value of its variable.
    static bool RuleHolds(int32_t operation, const rtl::Variant& v, const rtl::Variant& value,
                          const rtl::Variant& value2);
    void LogValue(const QString& prefix, const rtl::Variant& value);

    TExpressionEngine& owner;
    IDataAccessorHost& host;
    TBOBaseObject* currentItem = nullptr;
    TModifiedProperties* modifiedRTTIProperties = nullptr;
    TDataAccessorOpenAction openAction;
    std::vector<std::unique_ptr<TJSONPDFAnnotation>> annotationObjectsForDestroying;
    std::vector<std::unique_ptr<TDataAccessorBulkResult>> DataAccessorBulkResultObjectsForDestroying;
    std::unique_ptr<JSONDynamicVisibilities> dynamicVisiblity;
};
