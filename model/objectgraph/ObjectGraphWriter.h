#pragma once
// The object-graph writer: an entity (a project file, an area item, any mapped
// object) and everything reachable from it as one compact JSON document.
//
//  - Entity objects start with "$typename" (class name less one leading "T"),
//    "$id" (1, 2, 3 ... in the order written, depth first, the root 1) and, on the
//    root only, "$selfcontained": true; then one pair per mapped member, keyed by
//    the field name less one leading "F" ("ID" stays "ID").
//  - An entity met again in the same document is written as {"$ref": n}. Numbering
//    and the object map start afresh with every document.
//  - Left out: members whose field name is in excludedPropertyNames (compared
//    exactly), fields marked MobileNoSync. A member marked SyncOIDOnly is written as
//    an id-only object {"$typename", "$id", "ID"} (or a back reference, or null).
//  - Lazy associations are written like any other member; one not loaded yet is
//    loaded first (a read from the store).
//  - Numbers use the number rule of the node adapters (5, not 5.0; 1E15; 5E-6);
//    NaN and the infinities fail the write with rtl::EInvalidOp. Date-times are
//    "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ" of the stored value, GUIDs their braced
//    upper-case text (null for the empty GUID), enumerations the value's name, and
//    the texts of uuencodePropertyNames Base64 of their UTF-8 bytes in 76-character
//    lines.
//  - A failed write produces no text and leaves the writer usable.
//
// The writer writes the text as it walks the graph (platform/json/JsonStreamWriter.h):
// UTF-8 for the byte form, UTF-16 for the QString form. Members are read through the
// registry's field descriptors. Key names and the reserved settings are in
// TJsonSettings, shared with the reader (ObjectGraphReader.h).
//
// The screens may edit the objects while another thread writes them (an upload): each
// object's members are read inside a read of that object alone (meta::TChangeRead,
// platform/meta/ChangeReport.h), which a setter of the object waits for. The read is
// let go while the writer loads a lazy member, writes the objects and lists the object
// refers to, and writes a long text (from a copy that shares its characters), so a
// setter waits at most for the short members of one object.

#include "platform/json/JsonStreamWriter.h"
#include "platform/meta/ChangeReport.h"
#include "platform/meta/Value.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TestSeam.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

// The seam the writer passes with a stored text of an object in hand, about to write
// its characters; its subject is the characters (QString::utf16()).
extern rtl::TTestSeam GraphTextSeam;

// Errors of the object-graph writer and reader.
class EJsonSerializationException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EJsonSerializationException"); }
};
// "Cannot serialize/deserialize member "%s.%s". Unsupported type: %s"
RTL_EXCEPTION(EMemberTypeNotSupported, EJsonSerializationException)
// "Could not convert variant of type %d to a Json value"
RTL_EXCEPTION(EVariantTypeNotSupported, EJsonSerializationException)
// "Dynamic property "%s" not found for class %s"
RTL_EXCEPTION(EDynamicPropertyNotFound, EJsonSerializationException)

// A format error of the reader: "Incompatible json value. Cannot serialize to the
// proper type." followed by CR LF and the detail of the step that failed.
class EIncompatibleJsonValueType : public EJsonSerializationException {
public:
    explicit EIncompatibleJsonValueType(const QString& detail);
    QString ClassName() const override { return QStringLiteral("EIncompatibleJsonValueType"); }
    const QString& Detail() const { return m_detail; }

private:
    QString m_detail;
};

// The reserved keys and indicators of the object-graph format.
struct TJsonSettings {
    QString TypeKey = QStringLiteral("$typename");
    QString IdKey = QStringLiteral("$id");
    QString SelfContainedKey = QStringLiteral("$selfcontained");
    QString RefKey = QStringLiteral("$ref");
    QString ReferenceKey = QStringLiteral("$reference");
    QString ProxyKey = QStringLiteral("$proxy");
    QString LazyBlobKey = QStringLiteral("$lazyblob");
    QString ProxyClassKey = QStringLiteral("class");
    QString ProxyMemberKey = QStringLiteral("member");
    QString ProxyKeyKey = QStringLiteral("key");
    QString SingleIndicator = QStringLiteral("single");
    QString ListIndicator = QStringLiteral("list");
    // 0: enumerations by name (the mode in force); 1: by ordinal.
    int EnumMode = 0;
    QString TypeSeparator = QStringLiteral(".");
};

class TKelvaneCustomJsonSerializer {
public:
    // The registry's current mapping and new settings; or the given explorer (not
    // owned; it must outlive the writer); or both, the writer owning the settings.
    TKelvaneCustomJsonSerializer();
    explicit TKelvaneCustomJsonSerializer(const orm::TMappingExplorer& AExplorer);
    TKelvaneCustomJsonSerializer(const orm::TMappingExplorer& AExplorer, std::unique_ptr<TJsonSettings> ASettings);
    virtual ~TKelvaneCustomJsonSerializer();
    TKelvaneCustomJsonSerializer(const TKelvaneCustomJsonSerializer&) = delete;
    TKelvaneCustomJsonSerializer& operator=(const TKelvaneCustomJsonSerializer&) = delete;

    // Field names (with their F, compared exactly) of members left out of every
    // later document of this writer; the caller fills it before ToJson.
    QStringList excludedPropertyNames;
    // Field names of the text members written as Base64 ("FFileMeasures",
    // "FFileProposals", "FMeasureLibrary").
    QStringList uuencodePropertyNames;

    // "$typename" of a class name: without one leading capital "T".
    static QString GetTypeName(const QString& className);
    // The key of a mapped member: its name without one leading capital "F".
    static QString MemberKey(const QString& memberName);

    const TJsonSettings& Settings() const { return *FSettings; }
    const orm::TMappingExplorer& Explorer() const { return *FExplorer; }

protected:
    // The document of `obj` into `out`: numbering and the object map start afresh.
    void WriteRoot(json::JsonStreamWriter& out, rtl::TObject* obj, bool selfContained);
    // A lazy-association stub of the load information.
    void WriteProxyInfo(json::JsonStreamWriter& out, const orm::ProxyInfo& info);

private:
    struct MemberPlan;
    struct ClassPlan;

    const ClassPlan& PlanOf(const meta::ClassInfo* cls);
    void WriteValue(rtl::TObject* obj, bool selfContained);
    void WriteList(rtl::TObject* list);
    void WriteObject(rtl::TObject* obj, bool selfContained, bool idOnly);
    void WriteReference(int id);
    // The members are read inside `reading`, the read of their owner, which they let
    // go around what takes long and take again.
    void WriteMember(const MemberPlan& plan, rtl::TObject* owner, meta::TChangeRead& reading);
    void WriteProxyMember(const MemberPlan& plan, orm::ProxyBase* proxy, rtl::TObject* owner,
                          meta::TChangeRead& reading);
    void WriteIdOnlyMember(const MemberPlan& plan, rtl::TObject* owner, meta::TChangeRead& reading);
    void WriteValueByKind(const MemberPlan& plan, meta::TValue&& value);
    // Writes the common forms of a stored member straight from its storage; false
    // leaves the member to WriteValueByKind.
    bool WriteStoredValue(const MemberPlan& plan, const void* at, meta::TChangeRead& reading);
    // A nullable member held in its kind's type (and written by WriteStoredValue)
    // that holds no value.
    static bool StoredIsNull(const MemberPlan& plan, const void* at);
    void WriteVariant(const rtl::Variant& v);
    [[noreturn]] void RaiseUnsupported(const orm::TRttiOptimization* member) const;

    const orm::TMappingExplorer* FExplorer;
    std::unique_ptr<TJsonSettings> FSettings;
    QHash<const rtl::TObject*, int> FObjectMap;
    int FCurId = 0;
    // The text being written (set for the time of one document).
    json::JsonStreamWriter* FOut = nullptr;
    // The reserved keys, prepared per document.
    json::JsonStreamWriter::PreparedName FTypeKeyText, FIdKeyText, FSelfContainedKeyText, FRefKeyText;
    // Member plans per class, valid for one document (the exclusion list may change
    // between documents); the last plan used is kept at hand.
    QHash<const meta::ClassInfo*, std::shared_ptr<ClassPlan>> FPlans;
    const meta::ClassInfo* FLastClass = nullptr;
    const ClassPlan* FLastPlan = nullptr;
};

// Adds the text forms: ToJson and ToJsonUtf8.
class TKelvaneTypedJsonSerializer : public TKelvaneCustomJsonSerializer {
public:
    using TKelvaneCustomJsonSerializer::TKelvaneCustomJsonSerializer;

    // The document whose root is `Entity` (an entity, a list of entities, or null,
    // which gives "null"), as UTF-8 bytes or as text.
    QByteArray ToJsonUtf8(rtl::TObject* Entity);
    QString ToJson(rtl::TObject* Entity);
    // The text of a lazy-association stub.
    QByteArray ToJsonUtf8(const orm::ProxyInfo& ProxyInfo);
    QString ToJson(const orm::ProxyInfo& ProxyInfo);
};

class TKelvaneJsonSerializer final : public TKelvaneTypedJsonSerializer {
public:
    using TKelvaneTypedJsonSerializer::TKelvaneTypedJsonSerializer;
};
