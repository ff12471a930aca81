#pragma once
// The object-graph reader: fills entities from an object-graph JSON document that
// the caller has parsed (platform/json/JsonParser.h). It creates no entities: an
// entity object carrying "ID" is matched with an object met before (the object map,
// kept over every read of one reader, keyed by type name and identity) or else the
// caller supplies it through OnFindObject; its members are then assigned.
//
// Key matching (a key K of an entity object, against its class and ancestors, ASCII
// case ignored): a field named K, a property named K, a field named "_K", a property
// named "_K", and last the mapped field "FK" (the writer's key of that field), so
// that every member the writer writes is read back: "JSONDatd" reaches
// TIBF_Utility.JSONData through its field FJSONDatd, "Tags" the area's FTags. A
// property is assigned through its setter; a read-only property is not assigned (a
// list it exposes is emptied and refilled); a field is assigned directly.
//
// Safety rules of this reader:
//  - "$typename" resolves only to the entity classes of the project-file and library
//    graph (TIBF_ and TIKF_ entities); any other class is not read (one log line).
//  - A document is walked once, and checked completely, before anything is assigned
//    or any object is asked for: the walk converts every value and stages the read,
//    which is then applied in document order. A format error leaves every object,
//    the object map and the deferred list as they were. (Errors raised by
//    OnFindObject, by setters or by the store while the document is applied still
//    stop the read where they occur.)
//  - An object supplied for a class is only filled when it is of that class; an
//    entity is only assigned to a member or list of a class it belongs to (another
//    is logged as "invalid value type" and left out).
//  - Keys that match no member are passed over wherever they stand; an entity object
//    of more than 2^24 pairs is a format error (its pairs are numbered in 24 bits).
//  - Change tracking is suppressed on the reading thread for the duration of every
//    FromJson (isDeserializing() is true there, and only there), also on error.
//
// Format errors raise EIncompatibleJsonValueType ("Incompatible json value. Cannot
// serialize to the proper type." CR LF detail); texts that are no number, GUID or
// date raise rtl::EConvertError (a "$id" or "$ref" number with a fraction beyond the
// 64-bit range rtl::EInvalidOp); an "$id" given twice in one numbering scope raises
// rtl::EListError "Duplicates not allowed".

#include "model/objectgraph/ObjectGraphWriter.h"

#include "platform/json/Json.h"
#include "platform/json/JsonNodeAdapters.h"
#include "platform/meta/Types.h"
#include "platform/orm/MappingExplorer.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// A reference left open by a read: the object of type `itemType` with identity
// `itemKey` belongs in member `classMemberName` of the owner of class `className`
// with identity `classKeyName`, as its value or as an element of its list.
class TDeferredLoadItem {
public:
    QString className;
    QString classMemberName;
    QString classKeyName;
    bool isListMember = false;
    QString itemType;
    QString itemKey;
};

class TCustomJsonDeserializer;

// Supplies the object of that class and identity (leaving resolvedObject null gives none).
using TFindObjectEvent = std::function<void(TCustomJsonDeserializer* sender, const meta::ClassInfo* objectClass,
                                            const QString& objectID, rtl::TObject*& resolvedObject)>;
using TTryResolveEvent =
    std::function<void(TCustomJsonDeserializer* sender, TDeferredLoadItem* item, rtl::TObject*& resolvedObject)>;
using TObjectCreatedEvent = std::function<void(TCustomJsonDeserializer* Sender, rtl::TObject* AObject)>;
// An entity a read may ask OnFindObject for: its class and its identity text.
struct TObjectToFind {
    const meta::ClassInfo* objectClass = nullptr;
    QString objectID;
};
using TObjectsToFindEvent =
    std::function<void(TCustomJsonDeserializer* sender, const std::vector<TObjectToFind>& objects)>;
// Loads what a lazy-association stub names (the object, or the owner's list content).
using IJsonProxyLoader = std::function<rtl::TObject*(const orm::ProxyInfo& info)>;

class TCustomJsonDeserializer {
public:
    TCustomJsonDeserializer();
    explicit TCustomJsonDeserializer(const orm::TMappingExplorer& AExplorer);
    TCustomJsonDeserializer(const orm::TMappingExplorer& AExplorer, std::unique_ptr<TJsonSettings> ASettings);
    virtual ~TCustomJsonDeserializer();
    TCustomJsonDeserializer(const TCustomJsonDeserializer&) = delete;
    TCustomJsonDeserializer& operator=(const TCustomJsonDeserializer&) = delete;

    // Events, fired only when assigned.
    TFindObjectEvent OnFindObject;
    TObjectCreatedEvent OnEntityCreated;
    // Called once per read, after the walk has checked the document and before
    // anything is assigned or any object asked for, with every entity the document
    // names (an entity object, or a "$reference" by key to an object it does not
    // hold) that the object map does not know: each once, in document order, the
    // root first. OnFindObject is asked for these or fewer. An error it raises stops
    // the read with nothing changed.
    TObjectsToFindEvent OnObjectsToFind;
    TTryResolveEvent OnTryResolveFromDatabase;
    // Frees the entities read when the reader is freed (off by default).
    bool OwnsEntities = false;
    // Given to lazy associations read from stubs; none is set in this system.
    IJsonProxyLoader ProxyLoader;

    // Text members read from Base64 ("FileMeasures", "FileProposals", "MeasureLibrary").
    QStringList uuencodePropertyNames;
    // A list member whose value is neither an array nor null, or a list element that is
    // neither an object nor null, is a format error (off by default: such a value then
    // reads to nothing, the list stays as it was and the element is passed over).
    bool StrictLists = false;

    // Where the last read stopped on an error in a member's value: the class name and
    // identity text of the entity object, and the member's key as the document writes
    // it. All empty when the read ended normally or stopped elsewhere.
    struct TFailedMember {
        QString className;
        QString objectID;
        QString key;
    };
    const TFailedMember& FailedMember() const { return FFailedMember; }

    // Every entity object read, in the order finished.
    const std::vector<rtl::TObject*>& Entities() const { return FEntities; }

    int DeferredLoadListCount() const { return int(FDeferredLoadItems.size()); }
    // rtl::EArgumentException "Argument out of range" for an index outside 0..Count-1.
    TDeferredLoadItem* DeferredLoadListGet(int index) const;
    // Takes the item out of the list and frees it.
    void DeferredLoadListRemoveItem(TDeferredLoadItem* item);
    // Puts the item's object in place when it can be found now: True when done; False
    // (nothing changed) when the object is still unknown. Errors: "Member not found"
    // (owner unknown), "Invalid value type" (the member holds no list, or the object
    // does not fit it).
    bool TryResolveReference(TDeferredLoadItem* item);

    // "T" put before a last dot-separated segment that starts with "I" or "i".
    static QString NormalizeTypeName(const QString& name);
    // The class a type name reads to: an entity class of the project-file and
    // library graph, or null. A name of another class is logged (once per reader).
    const meta::ClassInfo* ResolveTypeName(const QString& typeName);

    const TJsonSettings& Settings() const { return *FSettings; }

protected:
    // The object read from `root` (an object document, or a list when ResultClass is
    // a list class); null when it reads to nothing.
    rtl::TObject* ReadRoot(const std::shared_ptr<json::IJsonValue>& root, const meta::ClassInfo* ResultClass);
    orm::ProxyInfo ReadProxyInfo(const std::shared_ptr<json::IJsonValue>& node);

private:
    struct MemberInfo;
    struct Member;
    struct MemberTable;
    struct MemberNumbering;
    class MemberCatalogue;
    struct Read;
    struct IdTable;
    struct Staging;

    MemberTable& MembersOf(const meta::ClassInfo* cls);
    const Member* FindMember(const meta::ClassInfo* cls, const QString& key);
    // The member a key of the class matches, resolved without any catalogue.
    std::unique_ptr<MemberInfo> ResolveMember(const meta::ClassInfo* cls, const QString& key) const;
    // This reader's numbered member for a member of the catalogue.
    const Member* LocalMember(const MemberInfo* info);
    MemberCatalogue& Catalogue();
    MemberNumbering& Numbering();
    // The member of the key at `position` in an object of the class.
    const Member* MemberAt(MemberTable& table, const meta::ClassInfo* cls, int position, const QString& key);
    // The name may be a reserved key or "ID" (it starts as one of them does).
    bool IsReservedCandidate(const QString& name) const;
    // The walk of a document: checks and converts its values and stages the read.
    Read StageValue(Staging& staging, IdTable& ids, const meta::ClassInfo* cls, const json::Node* node);
    void StageListItems(Staging& staging, IdTable& ids, const json::Node* node);
    Read StageObject(Staging& staging, IdTable& ids, const json::Node* node);
    void StageMember(Staging& staging, IdTable& ids, const meta::ClassInfo* cls, const Member& member,
                     uint32_t position, const json::Node* node);
    meta::TValue StageScalar(Staging& staging, const meta::ClassInfo* cls, const Member& member,
                             const meta::TypeInfo* type, const json::Node* node);
    void StageProxyMember(Staging& staging, IdTable& ids, const Member& member, const json::Node* node);
    Read StageDeferredReference(Staging& staging, const json::Object* object);
    // The entities of a staged document that OnObjectsToFind is told of.
    std::vector<TObjectToFind> ObjectsToFind(const Staging& staging);
    // Applies a staged document: finds the objects, assigns the members, fills the lists.
    rtl::TObject* Apply(Staging& staging, const Read& root);
    static void Assign(const Member& member, rtl::TObject* owner, const meta::TValue& value);
    rtl::TObject* ApplyDeferredReference(const json::Object* object);
    orm::ProxyInfo ProxyInfoOf(const json::Node* node);
    meta::TValue EntityValue(const meta::ClassInfo* cls, const Member& member, rtl::TObject* object);
    void LogInvalidValueType(json::JsonValueKind kind, const meta::ClassInfo* cls, const Member& member);
    [[noreturn]] void RaiseUnsupported(const meta::ClassInfo* cls, const Member& member) const;

    const orm::TMappingExplorer* FExplorer;
    std::unique_ptr<TJsonSettings> FSettings;
    // The first characters of the reserved keys and of "ID" (any character beyond ASCII
    // as one).
    std::array<bool, 128> FReservedFirst{};
    bool FReservedNonAscii = false;
    // Every entity met by this reader, over all its reads, by object key: the
    // normalized type name and the identity text.
    using ObjectKey = std::pair<QString, QString>;
    QHash<ObjectKey, rtl::TObject*> FObjectMap;
    // NormalizeTypeName of the type names met, made once each.
    QHash<QString, QString> FNormalized;
    const QString& NormalizedTypeName(const QString& typeName);
    std::vector<rtl::TObject*> FEntities;
    std::vector<std::unique_ptr<TDeferredLoadItem>> FDeferredLoadItems;
    // The members matched to keys: the catalogue shared by every reader of the
    // registry's mapping (made once per class and key for the whole run), or this
    // reader's own for another explorer or other Base64 members.
    bool FSharesCatalogue = false;
    MemberCatalogue* FCatalogue = nullptr;
    std::unique_ptr<MemberCatalogue> FOwnCatalogue;
    // The numbering of the members met, with their lookups by class and key position:
    // shared by the readers of the shared catalogue on this thread (every read of a
    // document of many objects of one class finds its keys matched already), or this
    // reader's own.
    MemberNumbering* FNumbering = nullptr;
    std::unique_ptr<MemberNumbering> FOwnNumbering;
    // The type names resolved.
    QHash<QString, const meta::ClassInfo*> FResolved;
    TFailedMember FFailedMember;
};

// The reader over parsed JSON nodes: FromJson.
class TTypedJsonDeserializer : public TCustomJsonDeserializer {
public:
    using TCustomJsonDeserializer::TCustomJsonDeserializer;

    // The object read from the parsed document (the caller keeps the node); null
    // when it reads to nothing. ResultClass only tells a list root from an object.
    rtl::TObject* FromJson(json::Node* JsonValue, const meta::ClassInfo* ResultClass);
    // The load information of a lazy-association stub.
    orm::ProxyInfo ProxyInfoFromJson(json::Node* JsonValue);

protected:
    // (0) An adapter over the node.
    virtual std::shared_ptr<json::IJsonValue> Wrap(json::Node* node) = 0;
};

class TKelvaneJsonDeserializer final : public TTypedJsonDeserializer {
public:
    using TTypedJsonDeserializer::TTypedJsonDeserializer;

protected:
    // A reader's adapter over the node, timed under "JsonDeserializer".
    std::shared_ptr<json::IJsonValue> Wrap(json::Node* node) override;
};
