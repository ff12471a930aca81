/*
 * Turns an entity graph, or the load information of a lazy association, into JSON text. A write
 * begins in WriteRoot, which resets the numbering and the per-class plans, then recurses through
 * WriteValue: a list becomes an array, an object becomes a numbered JSON object, and an object met
 * again becomes a reference to its number. Each member follows the form that PlanOf worked out for
 * its class, read straight from its storage where possible and through a meta::TValue otherwise.
 * The output stream, object map, counter and plans are instance state, so one serializer handles
 * one write at a time. Reads of an owner are let go before anything nested is written.
 */
#include "model/objectgraph/ObjectGraphWriter.h"

#include "model/BusinessObjectAttributes.h"
#include "platform/meta/Collections.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <exception>
#include <vector>

// Passed the address of a stored text's characters just before they go to the stream, whether in
// place or from a copy. As constinit it is ready before any dynamic initializer runs.
constinit rtl::TTestSeam GraphTextSeam("graph text");

// The message joins the fixed sentence and the detail with CR LF, while m_detail keeps the detail
// alone, so it can be had without splitting the message.
EIncompatibleJsonValueType::EIncompatibleJsonValueType(const QString& detail)
    : EJsonSerializationException(
          QStringLiteral("Incompatible json value. Cannot serialize to the proper type.\r\n") + detail),
      m_detail(detail) {}

namespace {

// What the writer does with the value of one mapped member.
enum class TValueForm : uint8_t {
    // One form serves the built-in DateTime, Date and Time types, since all three are written as
    // ISO text.
    DateTime, Boolean, Guid,  // the per-type converters of the date, Boolean and GUID types
    Int32, UInt32, Int64, Double, Currency, Enum, Char, String, Object, Variant, Bytes,
    Unsupported,
};

}  // namespace

// What the writer does with one mapped member of a class.
struct TKelvaneCustomJsonSerializer::MemberPlan {
    // The mapped member as the explorer lists it; the flags below are answers taken from it once
    // per plan, so that the member loop in WriteObject asks for no names or attributes.
    const orm::TRttiOptimization* member = nullptr;
    json::JsonStreamWriter::PreparedName name;  // the member's key
    TValueForm form = TValueForm::Unsupported;
    bool isId = false;
    bool excluded = false;  // in the exclusion list or marked MobileNoSync
    bool idOnly = false;    // marked SyncOIDOnly
    bool base64 = false;    // in the Base64 list
    bool nullable = false;
    bool proxy = false;
    bool stored = false;  // held in its kind's C++ type (platform/meta/StoredValues.h)
};

// Held through a shared_ptr in FPlans, so a plan stays at its address when the hash grows.
// WriteObject depends on this: it walks one plan while nested objects add others.
struct TKelvaneCustomJsonSerializer::ClassPlan {
    QString typeName;
    std::vector<MemberPlan> members;  // in the order of the class's mapped members
};

namespace {

// The form of a member's value by its type without Nullable or lazy holder. Only the
// built-in date, Boolean and GUID types have converters; a type of such a kind that
// is not the built-in one is not supported.
TValueForm FormOf(const meta::TypeInfo* type) {
    // The date, Boolean and GUID types are compared by identity first, because the switch has no
    // case for their kinds: another type of such a kind ends in default. Unsupported raises
    // nothing here. The error comes only when such a value is about to be written, so an excluded
    // member or a nullable one without value does no harm.
    const meta::Registry& reg = meta::Registry::Instance();
    if (type == reg.Builtin(meta::TypeKind::DateTime) || type == reg.Builtin(meta::TypeKind::Date) ||
        type == reg.Builtin(meta::TypeKind::Time))
        return TValueForm::DateTime;
    if (type == reg.Builtin(meta::TypeKind::Boolean)) return TValueForm::Boolean;
    if (type == reg.Builtin(meta::TypeKind::Guid)) return TValueForm::Guid;
    switch (type->Kind()) {
    case meta::TypeKind::Int32: return TValueForm::Int32;
    case meta::TypeKind::UInt32: return TValueForm::UInt32;
    case meta::TypeKind::Int64: return TValueForm::Int64;
    case meta::TypeKind::Double: return TValueForm::Double;
    case meta::TypeKind::Currency: return TValueForm::Currency;
    case meta::TypeKind::Enum: return TValueForm::Enum;
    case meta::TypeKind::Char: return TValueForm::Char;
    case meta::TypeKind::String: return TValueForm::String;
    case meta::TypeKind::Class: return TValueForm::Object;
    case meta::TypeKind::Variant: return TValueForm::Variant;
    case meta::TypeKind::ByteArray: return TValueForm::Bytes;
    default: return TValueForm::Unsupported;
    }
}

}  // namespace

TKelvaneCustomJsonSerializer::TKelvaneCustomJsonSerializer()
    : TKelvaneCustomJsonSerializer(orm::TMappingExplorer::Default()) {}

TKelvaneCustomJsonSerializer::TKelvaneCustomJsonSerializer(const orm::TMappingExplorer& AExplorer)
    : TKelvaneCustomJsonSerializer(AExplorer, std::make_unique<TJsonSettings>()) {}

// A null ASettings is replaced by default settings, so FSettings can be dereferenced everywhere
// without a test. The explorer is kept by address and must outlive the serializer.
TKelvaneCustomJsonSerializer::TKelvaneCustomJsonSerializer(const orm::TMappingExplorer& AExplorer,
                                                           std::unique_ptr<TJsonSettings> ASettings)
    : FExplorer(&AExplorer), FSettings(ASettings ? std::move(ASettings) : std::make_unique<TJsonSettings>()) {
    // These names carry the leading F because PlanOf compares them with member names, not with
    // JSON keys. The reader's list holds the same names without it.
    uuencodePropertyNames << QStringLiteral("FFileMeasures") << QStringLiteral("FFileProposals")
                          << QStringLiteral("FMeasureLibrary");
}

TKelvaneCustomJsonSerializer::~TKelvaneCustomJsonSerializer() = default;

// Drops one leading T: "TIBF_Utility" is written as "IBF_Utility", and the reader's
// NormalizeTypeName puts the T back before a segment starting with I. Other names pass unchanged.
QString TKelvaneCustomJsonSerializer::GetTypeName(const QString& className) {
    return className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
}

// Drops exactly one leading capital F, whatever follows: "FTags" gives "Tags" and "FFileMeasures"
// gives "FileMeasures", while "ID" stays. The reader's last attempt at a key puts the F back, so a
// change here has to be matched there.
QString TKelvaneCustomJsonSerializer::MemberKey(const QString& memberName) {
    return memberName.startsWith(QLatin1Char('F')) ? memberName.mid(1) : memberName;
}

// Returns the class's plan, building it on first use within a write. The last class is remembered
// apart from the hash, which spares the lookup for runs of objects of one class, as in a list. The
// reference stays good until WriteRoot clears the plans.
const TKelvaneCustomJsonSerializer::ClassPlan& TKelvaneCustomJsonSerializer::PlanOf(const meta::ClassInfo* cls) {
    if (cls == FLastClass) return *FLastPlan;
    auto it = FPlans.constFind(cls);
    if (it == FPlans.constEnd()) {
        auto plan = std::make_shared<ClassPlan>();
        plan->typeName = GetTypeName(cls->Name());
        // The explorer's order becomes the order of the keys in the document.
        for (const orm::TRttiOptimization* member : FExplorer->GetClassStateMembers(cls)) {
            MemberPlan p;
            p.member = member;
            p.name = json::JsonStreamWriter::Prepare(MemberKey(member->MemberName()));
            p.form = FormOf(member->RealType());
            p.isId = member->MemberName() == QLatin1String("ID");
            // The exclusion list is matched by full member name and exact case, so "FTags"
            // excludes that member and "Tags" or "ftags" does not.
            p.excluded = excludedPropertyNames.contains(member->MemberName(), Qt::CaseSensitive) ||
                         member->Field()->HasAttribute<MobileNoSyncAttribute>();
            p.idOnly = member->Field()->HasAttribute<SyncOIDOnlyAttribute>();
            p.base64 = uuencodePropertyNames.contains(member->MemberName(), Qt::CaseSensitive);
            p.nullable = member->IsNullable();
            p.proxy = member->IsProxy();
            p.stored = member->Field()->IsStored();
            plan->members.push_back(std::move(p));
        }
        it = FPlans.insert(cls, std::move(plan));
    }
    FLastClass = cls;
    FLastPlan = it->get();
    return *FLastPlan;
}

namespace {

// A text of at least this many characters is written from a copy, after the read of
// its object has been let go: writing it takes long enough to keep a setter waiting.
constexpr qsizetype kLongText = 1024;

// The object whose lists report their changes to it (Collections.h), or null.
const meta::TChangeTracked* ChangeOwnerOf(rtl::TObject* list) {
    const auto* base = dynamic_cast<const meta::TListBase*>(list);
    return base ? base->ChangeOwner() : nullptr;
}

// Lets a read go for the life of the scope (around a long step), then takes it again.
class TReadPause {
public:
    explicit TReadPause(meta::TChangeRead& reading) : m_reading(reading) { m_reading.Release(); }
    ~TReadPause() { m_reading.Acquire(); }
    TReadPause(const TReadPause&) = delete;
    TReadPause& operator=(const TReadPause&) = delete;

private:
    meta::TChangeRead& m_reading;
};

}  // namespace

// Starts a document with fresh numbering, so the first object gets 1. Plans are dropped as well
// because they have the exclusion and Base64 lists built in: names added between two writes take
// effect in the next one. The reserved keys are prepared again from the settings for the same
// reason.
void TKelvaneCustomJsonSerializer::WriteRoot(json::JsonStreamWriter& out, rtl::TObject* obj, bool selfContained) {
    FCurId = 0;
    FObjectMap.clear();
    FPlans.clear();
    FLastClass = nullptr;
    FLastPlan = nullptr;
    FTypeKeyText = json::JsonStreamWriter::Prepare(FSettings->TypeKey);
    FIdKeyText = json::JsonStreamWriter::Prepare(FSettings->IdKey);
    FSelfContainedKeyText = json::JsonStreamWriter::Prepare(FSettings->SelfContainedKey);
    FRefKeyText = json::JsonStreamWriter::Prepare(FSettings->RefKey);
    // Runs on return and on a raised error alike. The map is keyed by object address, and an
    // address may be reused once its object is freed; FOut points to a stream that belongs to the
    // caller.
    struct Reset {
        TKelvaneCustomJsonSerializer* w;
        ~Reset() {
            w->FObjectMap.clear();
            w->FOut = nullptr;
        }
    } reset{this};
    FOut = &out;
    WriteValue(obj, selfContained);
}

// Lists are recognized by class and get neither a number nor an entry in the object map, so a list
// reached twice is written out twice, its elements as references the second time. Null goes on to
// WriteObject, which writes it as null. The selfContained mark is dropped for a list, as an array
// has no place for it.
void TKelvaneCustomJsonSerializer::WriteValue(rtl::TObject* obj, bool selfContained) {
    if (obj) {
        const meta::ClassInfo* cls = meta::ClassOf(obj);
        if (cls && cls->IsList()) {
            WriteList(obj);
            return;
        }
    }
    WriteObject(obj, selfContained, false);
}

// Copies the element pointers first, so that no read of the owner is held while the elements are
// written, each of which takes its own. Only pointers are copied: the elements must live until the
// array is closed. An empty list gives an empty array.
void TKelvaneCustomJsonSerializer::WriteList(rtl::TObject* list) {
    // The entries as the list holds them, read in a read of the list's owner; each is
    // written after it.
    std::vector<rtl::TObject*> items;
    {
        const meta::TChangeRead reading(ChangeOwnerOf(list));
        const orm::TListView view = orm::TMappingExplorer::AsList(list);
        const int count = view.Count();
        items.reserve(size_t(count));
        for (int i = 0; i < count; ++i) items.push_back(view.Item(i));
    }
    FOut->BeginArray();
    for (rtl::TObject* item : items) WriteValue(item, false);
    FOut->EndArray();
}

void TKelvaneCustomJsonSerializer::WriteReference(int id) {
    FOut->BeginObject();
    FOut->Name(FRefKeyText);
    FOut->Integer(id);
    FOut->EndObject();
}

// Writes null, a back reference or the full object. If A is number 1 and its member B number 2, a
// member of B that leads back to A is written as a reference to 1. With idOnly the type and number
// are still written, but of the members just "ID".
void TKelvaneCustomJsonSerializer::WriteObject(rtl::TObject* obj, bool selfContained, bool idOnly) {
    if (!obj) {
        FOut->Null();
        return;
    }
    auto known = FObjectMap.constFind(obj);
    if (known != FObjectMap.constEnd()) {
        WriteReference(*known);
        return;
    }
    // Recorded before any member is written, so that cycles end in back references.
    const int id = ++FCurId;
    // Precedes the mapping lookup too, so a number may be used up by an object that then raises;
    // the error ends the whole write, and the next one starts its numbering afresh.
    FObjectMap.insert(obj, id);
    const orm::TClassMapping& mapping = FExplorer->Mapping().GetOf(obj);  // raises for an unmapped class
    const ClassPlan& plan = PlanOf(mapping.Class());

    json::JsonStreamWriter& out = *FOut;
    out.BeginObject();
    out.Name(FTypeKeyText);
    out.String(plan.typeName);
    out.Name(FIdKeyText);
    out.Integer(id);
    if (selfContained) {
        out.Name(FSelfContainedKeyText);
        out.Boolean(true);
    }
    // Held over the member loop and paused by the member methods around loading, nested objects
    // and long texts. One write thus never holds the reads of two objects at once. In return,
    // members before and after a nested object may come from different moments.
    meta::TChangeRead reading(mapping.Class()->ChangeTracked(obj));
    for (const MemberPlan& p : plan.members) {
        if (p.excluded) continue;
        if (idOnly && !p.isId) continue;
        // Dynamic-property containers do not occur in this entity model.
        if (p.nullable && p.stored && !p.idOnly && !p.proxy && StoredIsNull(p, p.member->Field()->StoredAddress(obj))) {
            out.NullPair(p.name);
            continue;
        }
        // The key is out from here on, so the member method called next must write exactly one
        // value or raise.
        out.Name(p.name);
        if (p.idOnly) WriteIdOnlyMember(p, obj, reading);
        else WriteMember(p, obj, reading);
    }
    reading.Release();
    out.EndObject();
}

// Tries the cheapest way first: the lazy holder if there is one, then the stored C++ value, then a
// copy through GetValue. WriteStoredValue writes nothing when it answers false, so going on to the
// general way cannot produce two values.
void TKelvaneCustomJsonSerializer::WriteMember(const MemberPlan& plan, rtl::TObject* owner, meta::TChangeRead& reading) {
    if (plan.proxy) {
        WriteProxyMember(plan, FExplorer->GetProxy(owner, plan.member), owner, reading);
        return;
    }
    if (plan.stored && WriteStoredValue(plan, plan.member->Field()->StoredAddress(owner), reading)) return;
    meta::TValue value = plan.member->Field()->GetValue(owner);
    if (plan.nullable && value.IsEmptyOrNull()) {
        FOut->Null();
        return;
    }
    // The value is a copy (a text shares its characters; an object or list is written
    // in reads of its own).
    const TReadPause pause(reading);
    WriteValueByKind(plan, std::move(value));
}

void TKelvaneCustomJsonSerializer::WriteProxyMember(const MemberPlan& plan, orm::ProxyBase* proxy,
                                                    rtl::TObject* owner, meta::TChangeRead& reading) {
    // Loaded now, whether or not the holder's controller describes what it loads:
    // writing the unloaded holder's empty content would lose the association.
    if (!proxy->IsLoaded()) {
        // The inner scope ends the pause before RawObject is called, so the loaded pointer is
        // taken inside the owner's read again.
        const TReadPause pause(reading);
        FExplorer->ForceLoad(owner, plan.member);
    }
    rtl::TObject* content = proxy->RawObject();
    const TReadPause pause(reading);
    WriteValue(content, false);
}

// Writes the associated object reduced to its identity, or null when there is none. A holder still
// not loaded after ForceLoad counts as none. An object already numbered in this document comes out
// as a back reference instead.
void TKelvaneCustomJsonSerializer::WriteIdOnlyMember(const MemberPlan& plan, rtl::TObject* owner,
                                                     meta::TChangeRead& reading) {
    rtl::TObject* associated = nullptr;
    if (plan.proxy) {
        orm::ProxyBase* proxy = FExplorer->GetProxy(owner, plan.member);
        if (!proxy->IsLoaded()) {
            const TReadPause pause(reading);
            FExplorer->ForceLoad(owner, plan.member);
        }
        if (proxy->IsLoaded()) associated = proxy->RawObject();
    } else {
        associated = FExplorer->GetValue(owner, plan.member).AsObject();
    }
    if (!associated) {
        FOut->Null();
        return;
    }
    const TReadPause pause(reading);
    WriteObject(associated, false, true);
}

namespace {

// The value of type T (or a nullable T) at `at` through `write`; null for a nullable
// without value.
template <class T, class Write>
void WriteStoredAs(json::JsonStreamWriter& out, const void* at, bool nullable, Write write) {
    if (!nullable) {
        write(*static_cast<const T*>(at));
        return;
    }
    const auto& value = *static_cast<const rtl::Nullable<T>*>(at);
    if (value.HasValue()) write(value.Value());
    else out.Null();
}

}  // namespace

// Requires a nullable member held in its stored type, since the casts assume rtl::Nullable of
// exactly that type. False may also mean "not decided here", as for Base64 texts and the remaining
// forms; that costs only the shortcut, because the later steps write the null themselves.
bool TKelvaneCustomJsonSerializer::StoredIsNull(const MemberPlan& plan, const void* at) {
    switch (plan.form) {
    case TValueForm::String: return !plan.base64 && !static_cast<const rtl::Nullable<QString>*>(at)->HasValue();
    case TValueForm::Int32: return !static_cast<const rtl::Nullable<int32_t>*>(at)->HasValue();
    case TValueForm::Double: return !static_cast<const rtl::Nullable<double>*>(at)->HasValue();
    case TValueForm::Boolean: return !static_cast<const rtl::Nullable<bool>*>(at)->HasValue();
    case TValueForm::DateTime: return !static_cast<const rtl::Nullable<rtl::TDateTime>*>(at)->HasValue();
    default: return false;
    }
}

// Writes a value straight from the owner's storage, inside the owner's read. The type given to
// WriteStoredAs must be the C++ type the member is stored in, as nothing checks the cast. Base64
// texts and forms without a case return false and take the way through GetValue.
bool TKelvaneCustomJsonSerializer::WriteStoredValue(const MemberPlan& plan, const void* at, meta::TChangeRead& reading) {
    json::JsonStreamWriter& out = *FOut;
    switch (plan.form) {
    case TValueForm::String:
        if (plan.base64) return false;
        WriteStoredAs<QString>(out, at, plan.nullable, [&out, &reading](const QString& v) {
            if (v.size() < kLongText) {
                const QStringView chars(v);
                GraphTextSeam.Pass(chars.utf16());
                out.String(chars);
                return;
            }
            // The copy must be made before the pause, since a setter may replace the member's text
            // once the read is let go. QString shares its characters, so this copies no text, and
            // the view below stays valid through the copy. A text of 1023 characters is still
            // written in place, one of 1024 from here.
            const QString text = v;
            const TReadPause pause(reading);
            const QStringView chars(text);
            GraphTextSeam.Pass(chars.utf16());
            out.String(chars);
        });
        return true;
    case TValueForm::Int32:
        WriteStoredAs<int32_t>(out, at, plan.nullable, [&out](int32_t v) { out.Integer(v); });
        return true;
    case TValueForm::Double:
        WriteStoredAs<double>(out, at, plan.nullable, [&out](double v) { out.Number(v); });
        return true;
    case TValueForm::Boolean:
        WriteStoredAs<bool>(out, at, plan.nullable, [&out](bool v) { out.Boolean(v); });
        return true;
    case TValueForm::DateTime:
        WriteStoredAs<rtl::TDateTime>(out, at, plan.nullable,
                                      [&out](rtl::TDateTime v) { out.String(rtl::DateTimeToIso(v)); });
        return true;
    default:
        return false;
    }
}

// Expects a value that is present, as WriteMember has already written null for an empty nullable.
// An empty GUID and an empty byte array still become null here.
void TKelvaneCustomJsonSerializer::WriteValueByKind(const MemberPlan& plan, meta::TValue&& value) {
    json::JsonStreamWriter& out = *FOut;
    switch (plan.form) {
    case TValueForm::DateTime: out.String(rtl::DateTimeToIso(value.AsDateTime())); return;
    case TValueForm::Boolean: out.Boolean(value.AsBoolean()); return;
    case TValueForm::Guid: {
        const rtl::TGUID id = value.AsGuid();
        if (id.IsEmpty()) out.Null();
        else out.String(id.ToString());
        return;
    }
    // Whole numbers below 1E15 are their digits under the number rule.
    case TValueForm::Int32: out.Integer(value.AsInteger()); return;
    case TValueForm::UInt32: out.Integer(value.AsCardinal()); return;
    // Goes through a double, which holds whole numbers exactly up to 2^53 (9007199254740992).
    case TValueForm::Int64: out.Number(double(value.AsInt64())); return;
    case TValueForm::Double: out.Number(value.AsDouble()); return;
    case TValueForm::Currency: out.Number(value.AsCurrency().ToDouble()); return;
    case TValueForm::Enum: {
        const int64_t ordinal = value.AsOrdinal();
        // Mode 1 writes the ordinal as a number; other modes write the name from the member's enum
        // type.
        if (FSettings->EnumMode == 1) out.Number(double(ordinal));
        else out.String(plan.member->RealType()->EnumNameOf(ordinal));
        return;
    }
    case TValueForm::Char: {
        const QChar c = value.AsChar();
        // The NUL character is passed on as an empty text.
        out.String(c.isNull() ? QString() : QString(c));
        return;
    }
    case TValueForm::String:
        // The text is turned into UTF-8 first, so the Base64 stands for UTF-8 bytes and not for
        // UTF-16 units.
        if (plan.base64) out.String(rtl::EncodeBase64(value.AsString().toUtf8()));
        else out.String(std::move(value).AsString());
        return;
    case TValueForm::Object: WriteValue(value.AsObject(), false); return;
    case TValueForm::Variant: WriteVariant(value.AsVariant()); return;
    case TValueForm::Bytes: {
        const QByteArray bytes = value.AsBytes();
        if (bytes.isEmpty()) out.Null();
        else out.String(QString::fromLatin1(bytes.toBase64()));
        return;
    }
    case TValueForm::Unsupported: break;
    }
    // Reached only by breaking out of the switch. Without a default case there, compilers can warn
    // when a new form is left out.
    RaiseUnsupported(plan.member);
}

// Chooses by the kind the variant holds at run time, so one member may give a number in one object
// and a text in the next. Empty and Null both become null, and kinds without a case raise with
// their type number.
void TKelvaneCustomJsonSerializer::WriteVariant(const rtl::Variant& v) {
    json::JsonStreamWriter& out = *FOut;
    switch (v.kind()) {
    case rtl::Variant::Kind::Empty:
    case rtl::Variant::Kind::Null: out.Null(); return;
    case rtl::Variant::Kind::Boolean: out.Boolean(v.AsBoolean()); return;
    case rtl::Variant::Kind::Int32:
    case rtl::Variant::Kind::Int64: out.Number(double(v.AsInt64())); return;
    case rtl::Variant::Kind::Double: out.Number(v.AsDouble()); return;
    case rtl::Variant::Kind::Currency: out.Number(v.AsCurrency().ToDouble()); return;
    case rtl::Variant::Kind::String: out.String(v.AsString()); return;
    case rtl::Variant::Kind::Date: out.String(rtl::DateTimeToIso(v.AsDateTime())); return;
    default: break;
    }
    throw EVariantTypeNotSupported(
        rtl::Format(QStringLiteral("Could not convert variant of type %d to a Json value"), {int(v.VarType())}));
}

// Writes a stub of four pairs: the list or single indicator, the key, the class name and the
// member name. No numbers or plans are involved, so WriteRoot's preparation is not needed, but
// FOut must be set because WriteVariant writes to it.
void TKelvaneCustomJsonSerializer::WriteProxyInfo(json::JsonStreamWriter& out, const orm::ProxyInfo& info) {
    struct Reset {
        TKelvaneCustomJsonSerializer* w;
        ~Reset() { w->FOut = nullptr; }
    } reset{this};
    FOut = &out;
    out.BeginObject();
    out.Name(FSettings->ProxyKey);
    out.String(info.isList ? FSettings->ListIndicator : FSettings->SingleIndicator);
    out.Name(FSettings->ProxyKeyKey);
    WriteVariant(info.key);
    out.Name(FSettings->ProxyClassKey);
    out.String(info.className);
    out.Name(FSettings->ProxyMemberKey);
    out.String(info.memberName);
    out.EndObject();
}

// Names the class that declares the field, which may be an ancestor of the object's class, and the
// member's declared type rather than the RealType that FormOf judged. Without a declaring class
// the name begins with the dot.
void TKelvaneCustomJsonSerializer::RaiseUnsupported(const orm::TRttiOptimization* member) const {
    const meta::ClassInfo* declaring = member->Field()->Parent();
    throw EMemberTypeNotSupported(
        rtl::Format(QStringLiteral("Cannot serialize/deserialize member \"%s.%s\". Unsupported type: %s"),
                    {declaring ? declaring->Name() : QString(), member->MemberName(), member->MemberType()->Name()}));
}

// ---- text form ----------------------------------------------------------------------

namespace {

// The text of one write, as UTF-8 bytes or as a QString written as UTF-16 directly;
// nothing of a failed write is kept.
template <class Write>
QByteArray Written(Write write) {
    // The stream is local and its text is taken only after write returns, so an error raised
    // midway discards the partial document and reaches the caller.
    json::JsonStreamWriter out(json::JsonStreamWriter::Encoding::Utf8);
    write(out);
    return out.Take();
}

template <class Write>
QString WrittenString(Write write) {
    json::JsonStreamWriter out(json::JsonStreamWriter::Encoding::Utf16);
    write(out);
    return out.TakeString();
}

}  // namespace

// Marks the root object as self-contained; nested objects never carry the mark. A null Entity
// gives the document null.
QByteArray TKelvaneTypedJsonSerializer::ToJsonUtf8(rtl::TObject* Entity) {
    return Written([&](json::JsonStreamWriter& out) { WriteRoot(out, Entity, true); });
}

QString TKelvaneTypedJsonSerializer::ToJson(rtl::TObject* Entity) {
    return WrittenString([&](json::JsonStreamWriter& out) { WriteRoot(out, Entity, true); });
}

QByteArray TKelvaneTypedJsonSerializer::ToJsonUtf8(const orm::ProxyInfo& ProxyInfo) {
    return Written([&](json::JsonStreamWriter& out) { WriteProxyInfo(out, ProxyInfo); });
}

QString TKelvaneTypedJsonSerializer::ToJson(const orm::ProxyInfo& ProxyInfo) {
    return WrittenString([&](json::JsonStreamWriter& out) { WriteProxyInfo(out, ProxyInfo); });
}
