#include "model/objectgraph/ObjectGraphWriter.h"

#include "model/BusinessObjectAttributes.h"
#include "platform/json/JsonWriter.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <exception>
#include <vector>

EIncompatibleJsonValueType::EIncompatibleJsonValueType(const QString& detail)
    : EJsonSerializationException(
          QStringLiteral("Incompatible json value. Cannot serialize to the proper type.\r\n") + detail),
      m_detail(detail) {}

namespace {

// Releases a node that has not been given to a parent when the scope is left by an
// error, so a failed write frees what it has built.
class FreeOnError {
public:
    explicit FreeOnError(std::shared_ptr<json::IJsonValue> value)
        : m_value(std::move(value)), m_exceptions(std::uncaught_exceptions()) {}
    ~FreeOnError() {
        if (std::uncaught_exceptions() <= m_exceptions) return;
        json::Node* node = m_value->JsonNode();
        if (node && !node->Parent()) m_value->Release();
    }
    FreeOnError(const FreeOnError&) = delete;
    FreeOnError& operator=(const FreeOnError&) = delete;

private:
    std::shared_ptr<json::IJsonValue> m_value;
    int m_exceptions;
};

}  // namespace

// What the writer does with one mapped member of a class.
struct TKelvaneCustomJsonSerializer::MemberPlan {
    const orm::TRttiOptimization* member = nullptr;
    QString key;
    bool isId = false;
    bool excluded = false;  // in the exclusion list or marked MobileNoSync
    bool idOnly = false;    // marked SyncOIDOnly
    bool base64 = false;    // in the Base64 list
    const TKelvaneJsonTypeConverter* declaredConverter = nullptr;
    const TKelvaneJsonTypeConverter* realConverter = nullptr;
};

struct TKelvaneCustomJsonSerializer::ClassPlan {
    QString typeName;
    std::vector<MemberPlan> members;  // in the order of the explorer's member values
};

TKelvaneCustomJsonSerializer::TKelvaneCustomJsonSerializer()
    : TKelvaneCustomJsonSerializer(orm::TMappingExplorer::Default()) {}

TKelvaneCustomJsonSerializer::TKelvaneCustomJsonSerializer(const orm::TMappingExplorer& AExplorer)
    : TKelvaneCustomJsonSerializer(AExplorer, std::make_unique<TJsonSettings>()) {}

TKelvaneCustomJsonSerializer::TKelvaneCustomJsonSerializer(const orm::TMappingExplorer& AExplorer,
                                                           std::unique_ptr<TJsonSettings> ASettings)
    : FExplorer(&AExplorer), FSettings(ASettings ? std::move(ASettings) : std::make_unique<TJsonSettings>()) {
    RegisterConverters();
    uuencodePropertyNames << QStringLiteral("FFileMeasures") << QStringLiteral("FFileProposals")
                          << QStringLiteral("FMeasureLibrary");
}

TKelvaneCustomJsonSerializer::~TKelvaneCustomJsonSerializer() = default;

QString TKelvaneCustomJsonSerializer::GetTypeName(const QString& className) {
    return className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
}

QString TKelvaneCustomJsonSerializer::MemberKey(const QString& memberName) {
    return memberName.startsWith(QLatin1Char('F')) ? memberName.mid(1) : memberName;
}

const json::IJsonFactory& TKelvaneCustomJsonSerializer::Factory() {
    if (!FJsonFactory) FJsonFactory = JsonFactory();
    return *FJsonFactory;
}

void TKelvaneCustomJsonSerializer::RegisterConverters() {
    meta::Registry& reg = meta::Registry::Instance();
    const TKelvaneJsonTypeConverter dateTime = [](TKelvaneCustomJsonSerializer& w, const orm::TRttiOptimization*,
                                                  const meta::TValue& v) {
        return w.Factory().MakeString(rtl::DateTimeToIso(v.AsDateTime()));
    };
    FConverters.insert(reg.Builtin(meta::TypeKind::DateTime), dateTime);
    FConverters.insert(reg.Builtin(meta::TypeKind::Date), dateTime);
    FConverters.insert(reg.Builtin(meta::TypeKind::Time), dateTime);
    FConverters.insert(reg.Builtin(meta::TypeKind::Boolean),
                       [](TKelvaneCustomJsonSerializer& w, const orm::TRttiOptimization*, const meta::TValue& v) {
                           return v.AsBoolean() ? w.Factory().MakeTrue() : w.Factory().MakeFalse();
                       });
    FConverters.insert(reg.Builtin(meta::TypeKind::Guid),
                       [](TKelvaneCustomJsonSerializer& w, const orm::TRttiOptimization*, const meta::TValue& v) {
                           const rtl::TGUID id = v.AsGuid();
                           return id.IsEmpty() ? w.Factory().MakeNull() : w.Factory().MakeString(id.ToString());
                       });
    // The store has no lazy blob type, so there is no blob converter.
}

const TKelvaneCustomJsonSerializer::ClassPlan& TKelvaneCustomJsonSerializer::PlanOf(const meta::ClassInfo* cls) {
    auto it = FPlans.constFind(cls);
    if (it != FPlans.constEnd()) return **it;
    auto plan = std::make_shared<ClassPlan>();
    plan->typeName = GetTypeName(cls->Name());
    for (const orm::TRttiOptimization* member : FExplorer->GetClassStateMembers(cls)) {
        MemberPlan p;
        p.member = member;
        p.key = MemberKey(member->MemberName());
        p.isId = member->MemberName() == QLatin1String("ID");
        p.excluded = excludedPropertyNames.contains(member->MemberName(), Qt::CaseSensitive) ||
                     member->Field()->HasAttribute<MobileNoSyncAttribute>();
        p.idOnly = member->Field()->HasAttribute<SyncOIDOnlyAttribute>();
        p.base64 = uuencodePropertyNames.contains(member->MemberName(), Qt::CaseSensitive);
        auto declared = FConverters.constFind(member->MemberType());
        if (declared != FConverters.constEnd()) p.declaredConverter = &*declared;
        auto real = FConverters.constFind(member->RealType());
        if (real != FConverters.constEnd()) p.realConverter = &*real;
        plan->members.push_back(std::move(p));
    }
    return *FPlans.insert(cls, std::move(plan)).value();
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteRoot(rtl::TObject* obj, bool selfContained) {
    FCurId = 0;
    FObjectMap.clear();
    FPlans.clear();
    struct Reset {
        TKelvaneCustomJsonSerializer* w;
        ~Reset() { w->FObjectMap.clear(); }
    } reset{this};
    return WriteValue(obj, selfContained);
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteValue(rtl::TObject* obj, bool selfContained) {
    if (obj) {
        const meta::ClassInfo* cls = meta::ClassOf(obj);
        if (cls && cls->IsList()) return WriteList(obj);
    }
    return WriteObject(obj, selfContained, false);
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteList(rtl::TObject* list) {
    const orm::TListView view = orm::TMappingExplorer::AsList(list);
    std::shared_ptr<json::IJsonArray> array = Factory().MakeArray();
    FreeOnError guard(array);
    const int count = view.Count();
    for (int i = 0; i < count; ++i) array->Add(WriteValue(view.Item(i), false));
    return array;
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteReference(int id) {
    std::shared_ptr<json::IJsonObject> node = Factory().MakeObject();
    FreeOnError guard(node);
    node->Add(FSettings->RefKey, Factory().MakeNumber(id));
    return node;
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteObject(rtl::TObject* obj, bool selfContained,
                                                                             bool idOnly) {
    const json::IJsonFactory& factory = Factory();
    if (!obj) return factory.MakeNull();
    auto known = FObjectMap.constFind(obj);
    if (known != FObjectMap.constEnd()) return WriteReference(*known);
    // Recorded before any member is written, so that cycles end in back references.
    FObjectMap.insert(obj, ++FCurId);
    const orm::TClassMapping& mapping = FExplorer->Mapping().GetOf(obj);  // raises for an unmapped class
    const ClassPlan& plan = PlanOf(mapping.Class());

    std::shared_ptr<json::IJsonObject> node = factory.MakeObject();
    FreeOnError guard(node);
    node->Add(FSettings->TypeKey, factory.MakeString(plan.typeName));
    node->Add(FSettings->IdKey, factory.MakeNumber(FCurId));
    if (selfContained) node->Add(FSettings->SelfContainedKey, factory.MakeTrue());

    const std::vector<orm::TMemberValue> values = FExplorer->GetMemberValues(obj);
    for (size_t i = 0; i < values.size(); ++i) {
        const MemberPlan& p = plan.members[i];
        if (p.excluded) continue;
        if (idOnly && !p.isId) continue;
        // Dynamic-property containers do not occur in this entity model.
        if (p.idOnly) {
            node->Add(p.key, WriteIdOnlyMember(obj, values[i]));
            continue;
        }
        node->Add(p.key, WriteMember(p, values[i], obj));
    }
    return node;
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteMember(const MemberPlan& plan,
                                                                             const orm::TMemberValue& entry,
                                                                             rtl::TObject* owner) {
    if (plan.declaredConverter) return (*plan.declaredConverter)(*this, plan.member, entry.value);
    if (plan.member->IsNullable()) {
        if (entry.value.IsEmptyOrNull()) return Factory().MakeNull();
        return WriteValueByKind(plan, entry.value);
    }
    if (entry.proxy) return WriteProxyMember(entry, owner);
    return WriteValueByKind(plan, entry.value);
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteProxyMember(const orm::TMemberValue& entry,
                                                                                  rtl::TObject* owner) {
    orm::ProxyBase* proxy = entry.proxy;
    if (!proxy->IsLoaded()) {
        if (!owner) {
            orm::ProxyInfo info;
            if (proxy->GetProxyInfo(info)) return WriteProxyInfo(info);
            return Factory().MakeNull();
        }
        // Loaded now, whether or not the holder's controller describes what it loads:
        // writing the unloaded holder's empty content would lose the association.
        FExplorer->ForceLoad(owner, entry.member);
    }
    return WriteValue(proxy->RawObject(), false);
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteIdOnlyMember(rtl::TObject* owner,
                                                                                   const orm::TMemberValue& entry) {
    rtl::TObject* associated = nullptr;
    if (orm::ProxyBase* proxy = entry.proxy) {
        if (!proxy->IsLoaded() && owner) FExplorer->ForceLoad(owner, entry.member);
        if (proxy->IsLoaded()) associated = proxy->RawObject();
    } else {
        associated = entry.value.AsObject();
    }
    if (!associated) return Factory().MakeNull();
    return WriteObject(associated, false, true);
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteValueByKind(const MemberPlan& plan,
                                                                                  const meta::TValue& value) {
    if (plan.realConverter) return (*plan.realConverter)(*this, plan.member, value);
    const json::IJsonFactory& factory = Factory();
    const meta::TypeInfo* type = plan.member->RealType();
    switch (type->Kind()) {
    case meta::TypeKind::Int32: return factory.MakeNumber(value.AsInteger());
    case meta::TypeKind::UInt32: return factory.MakeNumber(value.AsCardinal());
    case meta::TypeKind::Int64: return factory.MakeNumber(double(value.AsInt64()));
    case meta::TypeKind::Double: return factory.MakeNumber(value.AsDouble());
    case meta::TypeKind::Currency: return factory.MakeNumber(value.AsCurrency().ToDouble());
    case meta::TypeKind::Enum: {
        const int64_t ordinal = value.AsOrdinal();
        if (FSettings->EnumMode == 1) return factory.MakeNumber(double(ordinal));
        return factory.MakeString(type->EnumNameOf(ordinal));
    }
    case meta::TypeKind::Char: {
        const QChar c = value.AsChar();
        return factory.MakeString(c.isNull() ? QString() : QString(c));
    }
    case meta::TypeKind::String:
        if (plan.base64) return factory.MakeString(rtl::EncodeBase64(value.AsString().toUtf8()));
        return factory.MakeString(value.AsString());
    case meta::TypeKind::Class: return WriteValue(value.AsObject(), false);
    case meta::TypeKind::Variant: return WriteVariant(value.AsVariant());
    case meta::TypeKind::ByteArray: {
        const QByteArray bytes = value.AsBytes();
        if (bytes.isEmpty()) return factory.MakeNull();
        return factory.MakeString(QString::fromLatin1(bytes.toBase64()));
    }
    default: break;
    }
    RaiseUnsupported(plan.member);
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteVariant(const rtl::Variant& v) {
    const json::IJsonFactory& factory = Factory();
    switch (v.kind()) {
    case rtl::Variant::Kind::Empty:
    case rtl::Variant::Kind::Null: return factory.MakeNull();
    case rtl::Variant::Kind::Boolean: return v.AsBoolean() ? factory.MakeTrue() : factory.MakeFalse();
    case rtl::Variant::Kind::Int32:
    case rtl::Variant::Kind::Int64: return factory.MakeNumber(double(v.AsInt64()));
    case rtl::Variant::Kind::Double: return factory.MakeNumber(v.AsDouble());
    case rtl::Variant::Kind::Currency: return factory.MakeNumber(v.AsCurrency().ToDouble());
    case rtl::Variant::Kind::String: return factory.MakeString(v.AsString());
    case rtl::Variant::Kind::Date: return factory.MakeString(rtl::DateTimeToIso(v.AsDateTime()));
    default: break;
    }
    throw EVariantTypeNotSupported(
        rtl::Format(QStringLiteral("Could not convert variant of type %d to a Json value"), {int(v.VarType())}));
}

std::shared_ptr<json::IJsonValue> TKelvaneCustomJsonSerializer::WriteProxyInfo(const orm::ProxyInfo& info) {
    const json::IJsonFactory& factory = Factory();
    std::shared_ptr<json::IJsonObject> node = factory.MakeObject();
    FreeOnError guard(node);
    node->Add(FSettings->ProxyKey, factory.MakeString(info.isList ? FSettings->ListIndicator : FSettings->SingleIndicator));
    node->Add(FSettings->ProxyKeyKey, WriteVariant(info.key));
    node->Add(FSettings->ProxyClassKey, factory.MakeString(info.className));
    node->Add(FSettings->ProxyMemberKey, factory.MakeString(info.memberName));
    return node;
}

void TKelvaneCustomJsonSerializer::RaiseUnsupported(const orm::TRttiOptimization* member) const {
    const meta::ClassInfo* declaring = member->Field()->Parent();
    throw EMemberTypeNotSupported(
        rtl::Format(QStringLiteral("Cannot serialize/deserialize member \"%s.%s\". Unsupported type: %s"),
                    {declaring ? declaring->Name() : QString(), member->MemberName(), member->MemberType()->Name()}));
}

// ---- text form ----------------------------------------------------------------------

QString TKelvaneTypedJsonSerializer::ToJson(rtl::TObject* Entity) { return Unwrap(WriteRoot(Entity, true)); }

QString TKelvaneTypedJsonSerializer::ToJson(const orm::ProxyInfo& ProxyInfo) {
    return Unwrap(WriteProxyInfo(ProxyInfo));
}

std::shared_ptr<json::IJsonFactory> TKelvaneJsonSerializer::JsonFactory() {
    return std::make_shared<TKelvaneJsonFactory>();
}

QString TKelvaneJsonSerializer::Unwrap(const std::shared_ptr<json::IJsonValue>& value) {
    struct ReleaseAtEnd {
        const std::shared_ptr<json::IJsonValue>& v;
        ~ReleaseAtEnd() { v->Release(); }
    } release{value};
    return json::ToJson(*value->JsonNode());
}
