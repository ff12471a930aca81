#include "model/objectgraph/ObjectGraphReader.h"

#include "model/ApplicationServices.h"
#include "platform/log/Log.h"
#include "platform/log/PerformanceMeter.h"
#include "platform/meta/Registry.h"
#include "platform/orm/Exceptions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace {


[[noreturn]] void Incompatible(const QString& detail) { throw EIncompatibleJsonValueType(detail); }

// The reader reads the parsed nodes as the truncating adapter set reports them
// (platform/json/JsonNodeAdapters.h), without an adapter per node.
json::JsonValueKind KindOf(const json::Node* node) { return json::KindOf(*node); }
QString TextOf(const json::Node* node) { return node->ValueText(); }
int64_t IntegerOf(const json::Node* node) { return json::TruncatedIntegerOf(*node); }
double FloatOf(const json::Node* node) { return json::FloatOf(*node); }

// The same text: shared data (the parser shares the texts of repeated keys) or equal.
bool SameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

[[noreturn]] void NotAnInteger(const QString& text) {
    throw rtl::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// Change tracking is off on the reading thread for the read (the entities it fills
// are not edits); the application hears when the thread's outermost read begins and
// ends.
thread_local int t_runningReads = 0;

class DeserializingScope {
public:
    DeserializingScope() : m_suppression(TChangeTrackingReason::Deserializing) {
        if (t_runningReads++ == 0)
            if (IApplicationServices* app = Application()) app->SetDeserializing(true);
    }
    ~DeserializingScope() {
        if (--t_runningReads == 0)
            if (IApplicationServices* app = Application()) app->SetDeserializing(false);
    }
    DeserializingScope(const DeserializingScope&) = delete;
    DeserializingScope& operator=(const DeserializingScope&) = delete;

private:
    ChangeTrackingSuppression m_suppression;
};

bool IsInstanceOf(const rtl::TObject* obj, const meta::ClassInfo* cls) {
    const meta::ClassInfo* actual = meta::ClassOf(obj);
    return actual && cls && actual->InheritsFrom(cls);
}

const meta::TypeInfo* WithoutWrapper(const meta::TypeInfo* type) {
    return (type->IsNullable() || type->IsProxy()) ? type->ElementType() : type;
}

// The value a member of this type gets when its JSON value cannot be read.
meta::TValue DefaultOf(const meta::TypeInfo* type) {
    switch (type->Kind()) {
    case meta::TypeKind::String: return meta::TValue(QString());
    case meta::TypeKind::Char: return meta::TValue(QChar());
    case meta::TypeKind::Int32:
    case meta::TypeKind::Enum: return meta::TValue(int32_t(0));
    case meta::TypeKind::UInt32: return meta::TValue(uint32_t(0));
    case meta::TypeKind::Int64: return meta::TValue(int64_t(0));
    case meta::TypeKind::Double: return meta::TValue(0.0);
    case meta::TypeKind::Currency: return meta::TValue(rtl::Currency());
    case meta::TypeKind::Boolean: return meta::TValue(false);
    case meta::TypeKind::DateTime:
    case meta::TypeKind::Date:
    case meta::TypeKind::Time: return meta::TValue::FromDateTime(0);
    case meta::TypeKind::Guid: return meta::TValue(rtl::TGUID());
    case meta::TypeKind::Variant: return meta::TValue::FromVariant(rtl::Variant::Null());
    case meta::TypeKind::ByteArray: return meta::TValue(QByteArray());
    case meta::TypeKind::Nullable: return meta::TValue::Null();
    default: return meta::TValue(static_cast<rtl::TObject*>(nullptr));
    }
}

// Loads what a lazy-association stub names, through the reader's loader; without a
// loader the member loads to nothing.
class TJsonProxyController : public orm::IProxyController {
public:
    TJsonProxyController(IJsonProxyLoader loader, orm::ProxyInfo info)
        : FProxyLoader(std::move(loader)), FProxyInfo(std::move(info)) {}
    void Load(orm::ProxyBase& proxy) override {
        rtl::TObject* loaded = FProxyLoader ? FProxyLoader(FProxyInfo) : nullptr;
        if (proxy.IsList()) {
            if (loaded && loaded != proxy.RawObject()) {
                orm::TListView from = orm::TMappingExplorer::AsList(loaded);
                orm::TListView to = orm::TMappingExplorer::AsList(proxy.RawObject());
                to.Clear();
                for (int i = 0; i < from.Count(); ++i) to.Add(from.Item(i));
            }
        } else {
            proxy.AssignObject(loaded);
        }
        proxy.MarkLoaded();
    }
    bool GetProxyInfo(const orm::ProxyBase&, orm::ProxyInfo& info) const override {
        info = FProxyInfo;
        return true;
    }

private:
    IJsonProxyLoader FProxyLoader;
    orm::ProxyInfo FProxyInfo;
};

}  // namespace

// A member a key was matched to: a field or a property of the class or an ancestor.
struct TCustomJsonDeserializer::MemberInfo {
    const meta::FieldInfo* field = nullptr;        // set for a field match
    const meta::PropertyInfo* property = nullptr;  // set for a property match
    QString name;
    const meta::TypeInfo* declared = nullptr;
    const meta::TypeInfo* real = nullptr;  // without Nullable or lazy holder
    bool writable = false;
    bool base64 = false;
    bool identity = false;  // the entity's identifier field
};

// A member as one reader numbers it: its place in the reader's list of members
// (from 1), which the staged steps and layouts hold.
struct TCustomJsonDeserializer::Member : MemberInfo {
    uint32_t number = 0;
};

// The members matched to the keys of one class, by the position of the key in its
// object, since the objects of a class repeat their keys in one order.
struct TCustomJsonDeserializer::MemberTable {
    // Positions kept: an object with more keys has the others matched each time.
    static constexpr size_t kMaxPositions = 4096;
    std::vector<std::pair<QString, const Member*>> byPosition;
};

// The members a reader met, numbered (from 1) as the staged steps and layouts hold
// them, and the lookups by class and key position. What it holds follows from the
// catalogue alone, so the readers of one catalogue on one thread share it: a number
// once given keeps its member.
struct TCustomJsonDeserializer::MemberNumbering {
    std::unordered_map<const meta::ClassInfo*, std::unique_ptr<MemberTable>> tables;
    std::vector<const Member*> list{nullptr};  // by number; 0: no member
    std::vector<std::unique_ptr<Member>> members;
    std::unordered_map<const MemberInfo*, const Member*> byInfo;
};

// The members matched to the keys of the classes of one mapping, shared by the
// readers of every thread: looked up under a shared lock, added under an exclusive
// one, never changed once added. One member is made per field or property, however
// its keys are written. Keys are kept per class up to a limit, the keys that match
// nothing apart, so that documents of made-up keys neither grow a table without
// bound nor push the real keys out (a key beyond the limit is matched afresh each
// time it is met).
class TCustomJsonDeserializer::MemberCatalogue {
public:
    static constexpr qsizetype kMaxKeys = 4096;

    const MemberInfo* Find(const TCustomJsonDeserializer& reader, const meta::ClassInfo* cls, const QString& key) {
        {
            std::shared_lock lock(m_mutex);
            const auto table = m_classes.find(cls);
            if (table != m_classes.end()) {
                const auto found = table->second->byKey.constFind(key);
                if (found != table->second->byKey.constEnd()) return *found;
            }
        }
        std::unique_ptr<MemberInfo> resolved = reader.ResolveMember(cls, key);
        std::unique_lock lock(m_mutex);
        std::unique_ptr<ClassMembers>& table = m_classes[cls];
        if (!table) table = std::make_unique<ClassMembers>();
        const MemberInfo* member = nullptr;
        if (resolved) {
            std::unique_ptr<MemberInfo>& made = table->made[{resolved->field, resolved->property}];
            if (!made) made = std::move(resolved);
            member = made.get();
        }
        qsizetype& count = member ? table->matchedKeys : table->unmatchedKeys;
        if (count < kMaxKeys && !table->byKey.contains(key)) {
            table->byKey.insert(key, member);
            ++count;
        }
        return member;
    }

private:
    struct ClassMembers {
        QHash<QString, const MemberInfo*> byKey;  // null: the key matches nothing
        qsizetype matchedKeys = 0;
        qsizetype unmatchedKeys = 0;
        std::map<std::pair<const meta::FieldInfo*, const meta::PropertyInfo*>, std::unique_ptr<MemberInfo>> made;
    };
    std::shared_mutex m_mutex;
    std::unordered_map<const meta::ClassInfo*, std::unique_ptr<ClassMembers>> m_classes;
};

namespace {

// The Base64 text members a reader starts with.
const QStringList& DefaultBase64Names() {
    static const QStringList names{QStringLiteral("FileMeasures"), QStringLiteral("FileProposals"),
                                   QStringLiteral("MeasureLibrary")};
    return names;
}

}  // namespace

// What a node of a document reads to: an object staged for the read (its slot; none
// when it reads to nothing), or for a root list that list's class.
struct TCustomJsonDeserializer::Read {
    uint32_t slot = 0xFFFFFFFFu;
    const meta::ClassInfo* list = nullptr;
};

// "$id" numbers of one numbering scope.
struct TCustomJsonDeserializer::IdTable {
    QHash<int64_t, Read> ids;
};

// ---- construction -------------------------------------------------------------------

// The key of an entity's identity.
static const QString kIdKey = QStringLiteral("ID");

TCustomJsonDeserializer::TCustomJsonDeserializer() : TCustomJsonDeserializer(orm::TMappingExplorer::Default()) {}

TCustomJsonDeserializer::TCustomJsonDeserializer(const orm::TMappingExplorer& AExplorer)
    : TCustomJsonDeserializer(AExplorer, std::make_unique<TJsonSettings>()) {}

TCustomJsonDeserializer::TCustomJsonDeserializer(const orm::TMappingExplorer& AExplorer,
                                                 std::unique_ptr<TJsonSettings> ASettings)
    : FExplorer(&AExplorer), FSettings(ASettings ? std::move(ASettings) : std::make_unique<TJsonSettings>()) {
    uuencodePropertyNames = DefaultBase64Names();
    FSharesCatalogue = FExplorer == &orm::TMappingExplorer::Default();
    const QString* reserved[] = {&FSettings->TypeKey,      &FSettings->IdKey,        &FSettings->SelfContainedKey,
                                 &FSettings->RefKey,       &FSettings->ReferenceKey, &kIdKey};
    for (const QString* key : reserved) {
        if (key->isEmpty()) continue;
        const char16_t first = key->front().unicode();
        if (first < FReservedFirst.size()) FReservedFirst[first] = true;
        else FReservedNonAscii = true;
    }
}

TCustomJsonDeserializer::~TCustomJsonDeserializer() {
    if (OwnsEntities) {
        // An entity read twice is listed twice; free it once.
        std::unordered_set<rtl::TObject*> freed;
        for (rtl::TObject* obj : FEntities)
            if (freed.insert(obj).second) delete obj;
    }
}

// ---- deferred items -------------------------------------------------------------------

TDeferredLoadItem* TCustomJsonDeserializer::DeferredLoadListGet(int index) const {
    if (index < 0 || index >= DeferredLoadListCount())
        throw rtl::EArgumentException(QStringLiteral("Argument out of range"));
    return FDeferredLoadItems[size_t(index)].get();
}

void TCustomJsonDeserializer::DeferredLoadListRemoveItem(TDeferredLoadItem* item) {
    for (auto it = FDeferredLoadItems.begin(); it != FDeferredLoadItems.end(); ++it) {
        if (it->get() == item) {
            FDeferredLoadItems.erase(it);
            return;
        }
    }
}

bool TCustomJsonDeserializer::TryResolveReference(TDeferredLoadItem* item) {
    if (!item) return false;
    rtl::TObject* obj = FObjectMap.value({item->itemType, item->itemKey});
    if (!obj && OnTryResolveFromDatabase) OnTryResolveFromDatabase(this, item, obj);
    if (!obj) return false;
    rtl::TObject* owner = FObjectMap.value({item->className, item->classKeyName});
    if (!owner) Incompatible(QStringLiteral("Member not found"));
    const meta::ClassInfo* ownerClass = meta::ClassOf(owner);
    if (item->isListMember) {
        const Member* member = FindMember(ownerClass, item->classMemberName);
        if (!member) return false;
        rtl::TObject* list = nullptr;
        if (member->property) {
            if (!member->property->IsReadable()) return false;
            list = member->property->GetValue(owner).AsObject();
        } else {
            list = member->field->GetValue(owner).AsObject();
        }
        const meta::ClassInfo* listClass = list ? meta::ClassOf(list) : nullptr;
        if (!listClass || !listClass->IsList()) Incompatible(QStringLiteral("Invalid value type"));
        const meta::TypeInfo* element = listClass->ElementType();
        if (element && element->AsClass() && !IsInstanceOf(obj, element->AsClass()))
            Incompatible(QStringLiteral("Invalid value type"));
        orm::TMappingExplorer::AsList(list).Add(obj);
        return true;
    }
    const orm::TRttiOptimization* member = FExplorer->FindMember(ownerClass, item->classMemberName);
    if (!member) member = FExplorer->FindMember(ownerClass, QLatin1Char('F') + item->classMemberName);
    if (!member)
        throw orm::EUnmappedError(
            QStringLiteral("%1 has no mapped member %2").arg(ownerClass ? ownerClass->Name() : QString(), item->classMemberName));
    const meta::ClassInfo* target = member->RealType()->AsClass();
    if (!target || target->IsList() || !IsInstanceOf(obj, target)) Incompatible(QStringLiteral("Invalid value type"));
    FExplorer->SetMemberValue(owner, member, meta::TValue(obj));
    return true;
}

// ---- type names and members ---------------------------------------------------------

QString TCustomJsonDeserializer::NormalizeTypeName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype last = dot + 1;
    if (last < name.size() && (name[last] == QLatin1Char('I') || name[last] == QLatin1Char('i')))
        return name.left(last) + QLatin1Char('T') + name.mid(last);
    return name;
}

const QString& TCustomJsonDeserializer::NormalizedTypeName(const QString& typeName) {
    auto it = FNormalized.constFind(typeName);
    if (it == FNormalized.constEnd()) it = FNormalized.insert(typeName, NormalizeTypeName(typeName));
    return *it;
}

const meta::ClassInfo* TCustomJsonDeserializer::ResolveTypeName(const QString& typeName) {
    auto it = FResolved.constFind(typeName);
    if (it != FResolved.constEnd()) return *it;
    const meta::Registry& reg = meta::Registry::Instance();
    const QString normalized = NormalizeTypeName(typeName);
    const meta::TypeInfo* type = reg.FindType(normalized);
    if (!type) type = reg.FindTypeBySimpleName(QStringView(normalized).mid(normalized.lastIndexOf(QLatin1Char('.')) + 1));
    const meta::ClassInfo* cls = type ? type->AsClass() : nullptr;
    // Only the entities of project files and of the library are read from documents
    // that come from outside; settings and local rows are never created or changed.
    if (cls && (cls->IsList() || !FExplorer->IsEntity(cls) ||
                !(cls->Name().startsWith(QLatin1String("TIBF_")) || cls->Name().startsWith(QLatin1String("TIKF_"))))) {
        LogFormat(ltInfo, QStringLiteral("Deserializer ignored object of type %s: not an entity of a project file or the library"),
                  {typeName});
        cls = nullptr;
    }
    FResolved.insert(typeName, cls);
    return cls;
}

TCustomJsonDeserializer::MemberTable& TCustomJsonDeserializer::MembersOf(const meta::ClassInfo* cls) {
    std::unique_ptr<MemberTable>& table = Numbering().tables[cls];
    if (!table) table = std::make_unique<MemberTable>();
    return *table;
}

// The explorers of the registry's mapping live for the whole run, so their members
// are kept for the run, one catalogue per explorer (a new mapping, a new one).
TCustomJsonDeserializer::MemberCatalogue& TCustomJsonDeserializer::Catalogue() {
    if (FCatalogue) return *FCatalogue;
    // The members depend on the Base64 names: a reader given others keeps its own.
    if (FSharesCatalogue && uuencodePropertyNames == DefaultBase64Names()) {
        static std::mutex mutex;
        static std::unordered_map<const orm::TMappingExplorer*, std::unique_ptr<MemberCatalogue>> shared;
        std::lock_guard lock(mutex);
        std::unique_ptr<MemberCatalogue>& catalogue = shared[FExplorer];
        if (!catalogue) catalogue = std::make_unique<MemberCatalogue>();
        FCatalogue = catalogue.get();
    } else {
        FOwnCatalogue = std::make_unique<MemberCatalogue>();
        FCatalogue = FOwnCatalogue.get();
    }
    return *FCatalogue;
}

TCustomJsonDeserializer::MemberNumbering& TCustomJsonDeserializer::Numbering() {
    if (FNumbering) return *FNumbering;
    MemberCatalogue& catalogue = Catalogue();
    if (FOwnCatalogue) {
        FOwnNumbering = std::make_unique<MemberNumbering>();
        FNumbering = FOwnNumbering.get();
    } else {
        // The shared catalogues live for the run; this thread's numberings of them
        // live as long as the thread.
        thread_local std::unordered_map<const MemberCatalogue*, std::unique_ptr<MemberNumbering>> numberings;
        std::unique_ptr<MemberNumbering>& numbering = numberings[&catalogue];
        if (!numbering) numbering = std::make_unique<MemberNumbering>();
        FNumbering = numbering.get();
    }
    return *FNumbering;
}

const TCustomJsonDeserializer::Member* TCustomJsonDeserializer::LocalMember(const MemberInfo* info) {
    if (!info) return nullptr;
    MemberNumbering& numbering = Numbering();
    const auto found = numbering.byInfo.find(info);
    if (found != numbering.byInfo.end()) return found->second;
    auto member = std::make_unique<Member>();
    static_cast<MemberInfo&>(*member) = *info;
    member->number = uint32_t(numbering.list.size());
    numbering.list.push_back(member.get());
    numbering.byInfo.emplace(info, member.get());
    numbering.members.push_back(std::move(member));
    return numbering.members.back().get();
}

const TCustomJsonDeserializer::Member* TCustomJsonDeserializer::FindMember(const meta::ClassInfo* cls,
                                                                           const QString& key) {
    return LocalMember(Catalogue().Find(*this, cls, key));
}

const TCustomJsonDeserializer::Member* TCustomJsonDeserializer::MemberAt(MemberTable& table, const meta::ClassInfo* cls,
                                                                         int position, const QString& key) {
    const size_t at = size_t(position);
    if (at < table.byPosition.size() && SameText(table.byPosition[at].first, key)) return table.byPosition[at].second;
    const Member* member = FindMember(cls, key);
    if (at >= MemberTable::kMaxPositions) return member;
    if (at >= table.byPosition.size()) table.byPosition.resize(at + 1);
    table.byPosition[at] = {key, member};
    return member;
}

std::unique_ptr<TCustomJsonDeserializer::MemberInfo> TCustomJsonDeserializer::ResolveMember(const meta::ClassInfo* cls,
                                                                                           const QString& key) const {
    auto fromField = [&](const meta::FieldInfo* f) {
        auto m = std::make_unique<MemberInfo>();
        m->field = f;
        m->name = f->Name();
        m->declared = f->FieldType();
        m->writable = f->CanWrite() || f->FieldType()->IsProxy();
        return m;
    };
    auto fromProperty = [&](const meta::PropertyInfo* p) {
        auto m = std::make_unique<MemberInfo>();
        m->property = p;
        m->name = p->Name();
        m->declared = p->PropertyType();
        m->writable = p->IsWritable();
        return m;
    };
    std::unique_ptr<MemberInfo> member;
    const QString underscored = QLatin1Char('_') + key;
    if (const meta::FieldInfo* f = cls->FindField(key)) member = fromField(f);
    else if (const meta::PropertyInfo* p = cls->FindProperty(key)) member = fromProperty(p);
    else if (const meta::FieldInfo* f2 = cls->FindField(underscored)) member = fromField(f2);
    else if (const meta::PropertyInfo* p2 = cls->FindProperty(underscored)) member = fromProperty(p2);
    else if (const orm::TRttiOptimization* mapped = FExplorer->FindMember(cls, QLatin1Char('F') + key)) {
        // The writer's key of a field whose property has another name (FJSONDatd of
        // JSONData) or that has none (FTags): read back through that property, else
        // into the field, so nothing the writer writes is lost on the way back.
        const meta::PropertyInfo* through = nullptr;
        for (const meta::PropertyInfo* p : cls->Properties())
            if (p->Field() == mapped->Field() && p->IsWritable()) {
                through = p;
                break;
            }
        member = through ? fromProperty(through) : fromField(mapped->Field());
    }
    if (member) {
        member->real = WithoutWrapper(member->declared);
        const orm::TClassMapping* mapping = FExplorer->Mapping().Find(cls);
        member->identity = member->field && mapping && member->field == mapping->IdMember()->Field();
        const QString plain = member->field ? TKelvaneCustomJsonSerializer::MemberKey(member->name) : member->name;
        member->base64 = uuencodePropertyNames.contains(plain, Qt::CaseSensitive);
    }
    return member;
}

orm::ProxyInfo TCustomJsonDeserializer::ReadProxyInfo(const std::shared_ptr<json::IJsonValue>& node) {
    return ProxyInfoOf(node->JsonNode());
}

orm::ProxyInfo TCustomJsonDeserializer::ProxyInfoOf(const json::Node* node) {
    const json::Object* object = node ? node->AsObject() : nullptr;
    if (!object) Incompatible(QStringLiteral("(ProxyInfo): Expected JSON Object"));
    const auto proxy = object->Find(FSettings->ProxyKey);
    if (!proxy) Incompatible(QStringLiteral("(ProxyInfo): Proxy property not found"));
    const auto cls = object->Find(FSettings->ProxyClassKey);
    if (!cls) Incompatible(QStringLiteral("(ProxyInfo): ProxyClass property not found"));
    const auto member = object->Find(FSettings->ProxyMemberKey);
    if (!member) Incompatible(QStringLiteral("(ProxyInfo): ProxyMember property not found"));
    orm::ProxyInfo info;
    info.isList = TextOf(proxy) == FSettings->ListIndicator;
    info.className = TextOf(cls);
    info.memberName = TextOf(member);
    info.key = rtl::Variant::Null();
    if (const auto key = object->Find(FSettings->ProxyKeyKey)) {
        switch (KindOf(key)) {
        case json::JsonValueKind::String: info.key = rtl::Variant(TextOf(key)); break;
        case json::JsonValueKind::Integer: info.key = rtl::Variant(IntegerOf(key)); break;
        case json::JsonValueKind::Float: info.key = rtl::Variant(FloatOf(key)); break;
        case json::JsonValueKind::Boolean: info.key = rtl::Variant(key->IsTrue()); break;
        default: break;
        }
    }
    return info;
}

// ---- reading --------------------------------------------------------------------------
//
// A document is read in one walk over its nodes, which checks and converts every value
// and stages what the read does: each entity object met (a slot), and the steps that
// find the objects, assign the members and fill the lists, in the order the document
// gives them. Nothing outside the staging is touched while the document is walked, so
// a document that fails changes nothing; once the walk is through, the steps are
// applied (Apply), asking for each object and assigning each member as they come.

// A value of the document, staged for one step.
struct TCustomJsonDeserializer::Staging {
    enum class Op : uint8_t {
        Object,        // arg: slot. The slot's object is found; without one the steps up
                       // to the slot's end are passed over.
        End,           // the object's members are assigned
        Assign,        // arg: index in values
        Nulls,         // arg: a count; from the pair at the member bits' position on,
                       // that many members of the object's layout get no value
        AssignEntity,  // arg: slot or kNone; the slot's object, when the member takes it
        Invalid,       // arg: the JSON kind; a value the member cannot take is logged
        List,          // arg: the step after the list's ListEnd. The list the member holds,
                       // emptied; without one the steps up to ListEnd are passed over.
        ProxyList,     // the list of the member's lazy holder (loaded first), emptied
        RootList,      // a new list of the result class
        Add,           // arg: slot; its object appended to the list
        ListEnd,
        Deferred,      // arg: slot; a deferred reference looked up or listed
        ProxyStub,     // arg: index in stubs; the holder loads through the proxy loader
        ProxyAssign,   // arg: slot or kNone; the holder's object
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kMemberBits = 24;
    // The pairs of one object: their positions must fit the member bits.
    static constexpr size_t kMaxPairs = size_t(1) << kMemberBits;

    // The operation in the top byte of `head`, the member's number below it (for
    // Nulls, the position of the first pair).
    struct Step {
        uint32_t head;
        uint32_t arg;
        Op op() const { return Op(head >> kMemberBits); }
        uint32_t member() const { return head & ((1u << kMemberBits) - 1); }
    };
    // An entity object of the document (or a deferred reference), and what it reads to.
    struct Slot {
        const meta::ClassInfo* cls = nullptr;
        ObjectKey key;
        const json::Object* deferred = nullptr;
        uint32_t end = 0;
        uint32_t layout = 0;  // the members of its pairs, by position
        rtl::TObject* object = nullptr;
    };

    std::vector<Step> steps;
    std::vector<Slot> slots;
    std::vector<meta::TValue> values;
    std::vector<orm::ProxyInfo> stubs;
    const meta::ClassInfo* rootList = nullptr;
    // The member numbers of the pairs of the objects, by position: one list for all
    // the objects of a class that give their keys in the same order.
    std::vector<std::vector<uint32_t>> layouts;
    std::unordered_map<const meta::ClassInfo*, uint32_t> lastLayout;
    // The layouts of the objects being walked, innermost last (a deque: growing it
    // leaves the outer ones in place).
    std::deque<std::vector<uint32_t>> walking;
    size_t depth = 0;

    uint32_t Add(Op op, const Member* member = nullptr, uint32_t arg = 0) {
        steps.push_back(Step{(uint32_t(op) << kMemberBits) | (member ? member->number : 0), arg});
        return uint32_t(steps.size() - 1);
    }
    // The member of the pair at `position` gets no value: runs of such pairs in one
    // object are staged as one step.
    void Null(uint32_t position) {
        if (!steps.empty()) {
            Step& last = steps.back();
            if (last.op() == Op::Nulls && last.member() + last.arg == position) {
                ++last.arg;
                return;
            }
        }
        steps.push_back(Step{(uint32_t(Op::Nulls) << kMemberBits) | position, 1});
    }
    // The layout of an object of `cls` whose pairs had these members.
    uint32_t Layout(const meta::ClassInfo* cls, const std::vector<uint32_t>& members) {
        auto it = lastLayout.find(cls);
        if (it != lastLayout.end() && layouts[it->second] == members) return it->second;
        layouts.push_back(members);
        const uint32_t id = uint32_t(layouts.size() - 1);
        lastLayout[cls] = id;
        return id;
    }
    uint32_t Value(meta::TValue&& value) {
        values.push_back(std::move(value));
        return uint32_t(values.size() - 1);
    }
};

rtl::TObject* TCustomJsonDeserializer::ReadRoot(const std::shared_ptr<json::IJsonValue>& root,
                                                const meta::ClassInfo* ResultClass) {
    const json::Node* node = root->JsonNode();
    if (!node) return nullptr;
    // A read numbers its members with the numbering of the thread it runs on.
    if (!FOwnNumbering) FNumbering = nullptr;
    FFailedMember = TFailedMember();
    Staging staging;
    IdTable ids;
    const Read read = StageValue(staging, ids, ResultClass, node);
    staging.rootList = read.list;
    if (OnObjectsToFind) OnObjectsToFind(this, ObjectsToFind(staging));
    FObjectMap.reserve(FObjectMap.size() + qsizetype(staging.slots.size()));
    return Apply(staging, read);
}

std::vector<TObjectToFind> TCustomJsonDeserializer::ObjectsToFind(const Staging& staging) {
    // A reference by key to an object the document holds finds that object in the map.
    QSet<ObjectKey> own;
    for (const Staging::Slot& slot : staging.slots)
        if (!slot.deferred) own.insert(slot.key);
    QSet<ObjectKey> told;
    std::vector<TObjectToFind> objects;
    for (const Staging::Slot& slot : staging.slots) {
        if (!slot.deferred) {
            if (FObjectMap.contains(slot.key) || told.contains(slot.key)) continue;
            told.insert(slot.key);
            objects.push_back({slot.cls, slot.key.second});
            continue;
        }
        const QString typeName = TextOf(slot.deferred->Find(FSettings->TypeKey));
        ObjectKey key{NormalizedTypeName(typeName), TextOf(slot.deferred->Find(FSettings->ProxyKeyKey))};
        if (own.contains(key) || FObjectMap.contains(key) || told.contains(key)) continue;
        const meta::ClassInfo* cls = ResolveTypeName(typeName);
        if (!cls) continue;
        told.insert(key);
        objects.push_back({cls, std::move(key.second)});
    }
    return objects;
}

TCustomJsonDeserializer::Read TCustomJsonDeserializer::StageValue(Staging& staging, IdTable& ids,
                                                                  const meta::ClassInfo* cls, const json::Node* node) {
    if (cls && cls->IsList()) {
        if (!node->IsArray()) return {};
        staging.Add(Staging::Op::RootList);
        StageListItems(staging, ids, node);
        staging.Add(Staging::Op::ListEnd);
        Read read;
        read.list = cls;
        return read;
    }
    if (node->IsObject()) return StageObject(staging, ids, node);
    return {};
}

void TCustomJsonDeserializer::StageListItems(Staging& staging, IdTable& ids, const json::Node* node) {
    const auto& items = node->AsArray()->Items();
    for (size_t i = 0; i < items.size(); ++i) {
        // The next element's pairs are asked for while this one is read: a parsed
        // object's pairs lie after its values, away from where the walk is.
        if (i + 1 < items.size())
            if (const json::Object* next = items[i + 1]->AsObject()) {
                const auto& pairs = next->Pairs();
                const char* begin = reinterpret_cast<const char*>(pairs.data());
                const char* end = reinterpret_cast<const char*>(pairs.data() + pairs.size());
                for (const char* line = begin; line < end && line < begin + 1024; line += 64) __builtin_prefetch(line);
            }
        // An element that is neither an object nor null (a text or a number among the
        // objects) reads to nothing; a strict reader refuses it as it refuses a list
        // of another kind.
        if (StrictLists && !items[i]->IsObject() && !items[i]->IsNull())
            Incompatible(QStringLiteral("(List): element %1 is not a JSON Object or NULL").arg(i));
        const Read element = StageObject(staging, ids, items[i].get());
        if (element.slot != Staging::kNone) staging.Add(Staging::Op::Add, nullptr, element.slot);
    }
}

inline bool TCustomJsonDeserializer::IsReservedCandidate(const QString& name) const {
    if (name.isEmpty()) return false;
    const char16_t first = name.front().unicode();
    return first < FReservedFirst.size() ? FReservedFirst[first] : FReservedNonAscii;
}

TCustomJsonDeserializer::Read TCustomJsonDeserializer::StageObject(Staging& staging, IdTable& ids,
                                                                   const json::Node* node) {
    const json::Object* object = node->AsObject();
    if (!object) return {};
    const auto& pairs = object->Pairs();
    const TJsonSettings& settings = *FSettings;
    // The reserved pairs, the first of each name, found in one pass over the names.
    const json::Node* refNode = nullptr;
    const json::Node* referenceNode = nullptr;
    const json::Node* typeNode = nullptr;
    const json::Node* idNode = nullptr;
    const json::Node* selfContainedNode = nullptr;
    for (const auto& pair : pairs) {
        if (!IsReservedCandidate(pair.name)) continue;
        const json::Node* value = pair.value.get();
        if (!refNode && pair.name == settings.RefKey) refNode = value;
        if (!referenceNode && pair.name == settings.ReferenceKey) referenceNode = value;
        if (!typeNode && pair.name == settings.TypeKey) typeNode = value;
        if (!idNode && pair.name == kIdKey) idNode = value;
        if (!selfContainedNode && pair.name == settings.SelfContainedKey) selfContainedNode = value;
    }
    if (refNode) {
        auto it = ids.ids.constFind(IntegerOf(refNode));
        return it == ids.ids.constEnd() ? Read{} : *it;
    }
    if (referenceNode) return StageDeferredReference(staging, object);

    if (!typeNode) return {};
    const QString typeName = TextOf(typeNode);
    const meta::ClassInfo* cls = ResolveTypeName(typeName);
    if (!cls) return {};
    // Without an identity there is no object to fill: the object reads to nothing.
    if (!idNode) return {};
    std::unique_ptr<IdTable> ownScope;
    IdTable* scope = &ids;
    if (selfContainedNode) {
        ownScope = std::make_unique<IdTable>();
        scope = ownScope.get();
    }

    // A step holds a pair's position in the bits below its operation: an object with
    // more pairs than those bits can number is not read.
    if (pairs.size() > Staging::kMaxPairs)
        Incompatible(QStringLiteral("%1 object with %2 pairs: an object holds at most %3")
                         .arg(typeName)
                         .arg(qulonglong(pairs.size()))
                         .arg(qulonglong(Staging::kMaxPairs)));
    ObjectKey key{NormalizedTypeName(typeName), TextOf(idNode)};
    // An object the reader has not met needs the lookup.
    if (!OnFindObject && !FObjectMap.contains(key)) Incompatible(QStringLiteral("OnFindObject not assigned"));
    Read result;
    result.slot = uint32_t(staging.slots.size());
    staging.slots.push_back(Staging::Slot{cls, std::move(key), nullptr, 0, 0, nullptr});
    staging.Add(Staging::Op::Object, nullptr, result.slot);

    MemberTable& members = MembersOf(cls);
    const int count = int(pairs.size());
    if (staging.walking.size() <= staging.depth) staging.walking.resize(staging.depth + 1);
    std::vector<uint32_t>& layout = staging.walking[staging.depth++];
    layout.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const QString& name = pairs[size_t(i)].name;
        const json::Node* value = pairs[size_t(i)].value.get();
        if (IsReservedCandidate(name)) {
            if (name == settings.TypeKey || name == settings.RefKey || name == settings.SelfContainedKey) continue;
            if (name == settings.IdKey) {
                const int64_t number = IntegerOf(value);
                if (scope->ids.contains(number)) throw rtl::EListError(QStringLiteral("Duplicates not allowed"));
                scope->ids.insert(number, result);
                continue;
            }
        }
        const Member* member = MemberAt(members, cls, i, name);
        if (!member) continue;
        // The identity is the one the object was found by: a second "ID" pair (or
        // "id") never changes the identity of an object, found or supplied.
        if (member->identity && value != idNode) continue;
        layout[size_t(i)] = member->number;
        // Dynamic-property containers do not occur in this entity model.
        try {
            StageMember(staging, *scope, cls, *member, uint32_t(i), value);
        } catch (...) {
            // The innermost object's member is the one whose value failed.
            if (FFailedMember.key.isEmpty())
                FFailedMember = TFailedMember{cls->Name(), staging.slots[result.slot].key.second, name};
            throw;
        }
    }
    --staging.depth;
    staging.Add(Staging::Op::End);
    Staging::Slot& slot = staging.slots[result.slot];
    slot.end = uint32_t(staging.steps.size());
    slot.layout = staging.Layout(cls, layout);
    return result;
}

void TCustomJsonDeserializer::StageMember(Staging& staging, IdTable& ids, const meta::ClassInfo* cls,
                                          const Member& member, uint32_t position, const json::Node* node) {
    using Op = Staging::Op;
    if (member.declared->IsProxy()) {
        StageProxyMember(staging, ids, member, node);
        return;
    }
    if (member.declared->IsNullable() && node->IsNull()) {
        if (member.writable && !member.real->IsList()) staging.Null(position);
        return;
    }
    if (member.real->Kind() == meta::TypeKind::Class) {
        const meta::ClassInfo* target = member.real->AsClass();
        const json::JsonValueKind kind = KindOf(node);
        if (target->IsList()) {
            // Lists are filled in place, never replaced.
            if (kind != json::JsonValueKind::Array) {
                if (StrictLists && kind != json::JsonValueKind::Null)
                    Incompatible(QStringLiteral("(List): Not a JSON Array or NULL"));
                return;
            }
            const uint32_t list = staging.Add(Op::List, &member);
            StageListItems(staging, ids, node);
            staging.Add(Op::ListEnd);
            staging.steps[list].arg = uint32_t(staging.steps.size());
            return;
        }
        const Read read = kind == json::JsonValueKind::Object ? StageValue(staging, ids, target, node) : Read{};
        staging.Add(Op::AssignEntity, &member, read.slot);
        return;
    }
    meta::TValue value = StageScalar(staging, cls, member, member.real, node);
    if (member.writable) staging.Add(Op::Assign, &member, staging.Value(std::move(value)));
}

meta::TValue TCustomJsonDeserializer::StageScalar(Staging& staging, const meta::ClassInfo* cls, const Member& member,
                                                   const meta::TypeInfo* type, const json::Node* node) {
    const json::JsonValueKind kind = KindOf(node);
    // A value of a kind the member cannot take: logged, the member gets its default
    // (a nullable member gets no value).
    auto invalid = [&]() {
        staging.Add(Staging::Op::Invalid, &member, uint32_t(kind));
        return member.declared->IsNullable() ? meta::TValue::Null() : DefaultOf(type);
    };
    switch (type->Kind()) {
    case meta::TypeKind::Boolean:
        if (kind == json::JsonValueKind::Boolean) return meta::TValue(node->IsTrue());
        Incompatible(member.name + QStringLiteral(": (Boolean): Not a JSON boolean"));
    case meta::TypeKind::DateTime:
    case meta::TypeKind::Date:
    case meta::TypeKind::Time:
        if (kind == json::JsonValueKind::String) return meta::TValue::FromDateTime(rtl::IsoToDateTime(TextOf(node)));
        if (kind == json::JsonValueKind::Null) return meta::TValue::FromDateTime(0);
        Incompatible(QStringLiteral("(TDateTime): Not a JSON String"));
    case meta::TypeKind::Guid:
        if (kind == json::JsonValueKind::String) {
            const QString text = TextOf(node);
            return meta::TValue(rtl::TGUID::FromString(
                text.startsWith(QLatin1Char('{')) ? text : QLatin1Char('{') + text + QLatin1Char('}')));
        }
        if (kind == json::JsonValueKind::Null) return meta::TValue(rtl::TGUID());
        Incompatible(QStringLiteral("(TGUID): Not a JSON String or NULL"));
    case meta::TypeKind::Int32:
    case meta::TypeKind::UInt32:
    case meta::TypeKind::Int64: {
        int64_t v = 0;
        if (kind == json::JsonValueKind::String) {
            v = rtl::StrToInt64(TextOf(node));
        } else if (kind == json::JsonValueKind::Integer) {
            v = IntegerOf(node);
        } else {
            return invalid();
        }
        if (type->Kind() == meta::TypeKind::Int32) {
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                NotAnInteger(TextOf(node));
            return meta::TValue(int32_t(v));
        }
        if (type->Kind() == meta::TypeKind::UInt32) {
            if (v < 0 || v > int64_t(std::numeric_limits<uint32_t>::max())) NotAnInteger(TextOf(node));
            return meta::TValue(uint32_t(v));
        }
        return meta::TValue(v);
    }
    case meta::TypeKind::Char:
        if (kind == json::JsonValueKind::String) {
            const QString text = TextOf(node);
            return meta::TValue(text.isEmpty() ? QChar() : text[0]);
        }
        if (kind == json::JsonValueKind::Integer) {
            const int64_t code = IntegerOf(node);
            if (code >= 0 && code <= 0xFFFF) return meta::TValue(QChar(char16_t(code)));
        }
        return invalid();
    case meta::TypeKind::Enum: {
        int64_t ordinal = -1;
        if (kind == json::JsonValueKind::String) ordinal = type->EnumOrdinalOf(TextOf(node));
        else if (kind == json::JsonValueKind::Integer) ordinal = IntegerOf(node);
        // A name or ordinal the enumeration does not have is treated like a value of
        // the wrong kind: an out-of-range ordinal would corrupt the member.
        if (ordinal < 0 || ordinal >= type->EnumNames().size()) return invalid();
        return meta::TValue(int32_t(ordinal));
    }
    case meta::TypeKind::Double:
    case meta::TypeKind::Currency: {
        double v = 0;
        if (kind == json::JsonValueKind::String) v = rtl::StrToFloat(TextOf(node), rtl::InvariantFormatSettings());
        else if (kind == json::JsonValueKind::Integer || kind == json::JsonValueKind::Float) v = FloatOf(node);
        else return invalid();
        if (type->Kind() == meta::TypeKind::Currency) return meta::TValue(rtl::Currency::FromDouble(v));
        return meta::TValue(v);
    }
    case meta::TypeKind::String:
        switch (kind) {
        case json::JsonValueKind::String: {
            if (!member.base64) return meta::TValue(static_cast<const json::String*>(node)->Value());
            const QString text = TextOf(node);
            if (text == QLatin1String("null")) return meta::TValue(QString());
            return meta::TValue(QString::fromUtf8(rtl::DecodeBase64(text)));
        }
        case json::JsonValueKind::Integer: return meta::TValue(TextOf(node));
        case json::JsonValueKind::Float:
            return meta::TValue(rtl::FloatToStrGeneral(FloatOf(node), 15, rtl::InvariantFormatSettings()));
        case json::JsonValueKind::Boolean:
            return meta::TValue(node->IsTrue() ? QStringLiteral("true") : QStringLiteral("false"));
        default: return invalid();
        }
    case meta::TypeKind::Variant:
        switch (kind) {
        case json::JsonValueKind::String: return meta::TValue::FromVariant(rtl::Variant(TextOf(node)));
        case json::JsonValueKind::Integer: return meta::TValue::FromVariant(rtl::Variant(IntegerOf(node)));
        case json::JsonValueKind::Float: return meta::TValue::FromVariant(rtl::Variant(FloatOf(node)));
        case json::JsonValueKind::Boolean: return meta::TValue::FromVariant(rtl::Variant(node->IsTrue()));
        default: return meta::TValue::FromVariant(rtl::Variant::Null());
        }
    case meta::TypeKind::ByteArray:
        if (kind == json::JsonValueKind::String) return meta::TValue(QByteArray::fromBase64(TextOf(node).toLatin1()));
        if (kind == json::JsonValueKind::Null) return meta::TValue(QByteArray());
        return invalid();
    default: break;
    }
    RaiseUnsupported(cls, member);
}

void TCustomJsonDeserializer::StageProxyMember(Staging& staging, IdTable& ids, const Member& member,
                                               const json::Node* node) {
    using Op = Staging::Op;
    const meta::ClassInfo* target = member.real->AsClass();
    switch (KindOf(node)) {
    case json::JsonValueKind::Object:
        if (node->AsObject()->Find(FSettings->ProxyKey)) {
            staging.stubs.push_back(ProxyInfoOf(node));
            staging.Add(Op::ProxyStub, &member, uint32_t(staging.stubs.size() - 1));
            return;
        }
        // An object where a list belongs reads to nothing (a strict reader refuses it).
        if (target->IsList()) {
            if (StrictLists) Incompatible(QStringLiteral("(List): Not a JSON Array or NULL"));
            return;
        }
        staging.Add(Op::ProxyAssign, &member, StageValue(staging, ids, target, node).slot);
        return;
    case json::JsonValueKind::Array:
        if (!target->IsList()) {
            staging.Add(Op::ProxyAssign, &member, Staging::kNone);
            return;
        }
        staging.Add(Op::ProxyList, &member);
        StageListItems(staging, ids, node);
        staging.Add(Op::ListEnd);
        return;
    case json::JsonValueKind::Null: staging.Add(Op::ProxyAssign, &member, Staging::kNone); return;
    default: Incompatible(QStringLiteral("(Proxy): Expected JSON Object, Array or Null"));
    }
}

TCustomJsonDeserializer::Read TCustomJsonDeserializer::StageDeferredReference(Staging& staging,
                                                                              const json::Object* object) {
    const auto reference = object->Find(FSettings->ReferenceKey);
    if (!reference) Incompatible(QStringLiteral("Missing $reference"));
    const QString indicator = TextOf(reference);
    if (indicator != FSettings->ListIndicator && indicator != FSettings->SingleIndicator)
        Incompatible(QStringLiteral("Invalid $reference indicator"));
    if (!object->Find(FSettings->ProxyClassKey)) Incompatible(QStringLiteral("Missing proxy class"));
    if (!object->Find(FSettings->ProxyMemberKey)) Incompatible(QStringLiteral("Missing proxy member"));
    if (!object->Find(FSettings->IdKey)) Incompatible(QStringLiteral("Missing ID"));
    if (!object->Find(FSettings->TypeKey)) Incompatible(QStringLiteral("Missing $type"));
    if (!object->Find(FSettings->ProxyKeyKey)) Incompatible(QStringLiteral("Missing key"));
    Read read;
    read.slot = uint32_t(staging.slots.size());
    Staging::Slot slot;
    slot.deferred = object;
    staging.slots.push_back(std::move(slot));
    staging.Add(Staging::Op::Deferred, nullptr, read.slot);
    return read;
}

// ---- applying a staged document ---------------------------------------------------------

rtl::TObject* TCustomJsonDeserializer::Apply(Staging& staging, const Read& root) {
    using Op = Staging::Op;
    // The objects whose members are being assigned, innermost last (slots).
    std::vector<uint32_t> owners;
    // The lists being filled, innermost last.
    struct Filling {
        orm::TListView view;
        const meta::ClassInfo* listClass;
        const meta::ClassInfo* elementClass;
    };
    std::vector<Filling> lists;
    rtl::TObject* rootList = nullptr;
    auto beginList = [&](rtl::TObject* list, const meta::ClassInfo* listClass) {
        if (!list) list = orm::TMappingExplorer::CreateInstance(listClass);
        const meta::TypeInfo* elementType = listClass->ElementType();
        lists.push_back(Filling{orm::TMappingExplorer::AsList(list), listClass,
                                elementType ? elementType->AsClass() : nullptr});
        lists.back().view.Clear();
        return list;
    };
    auto slotObject = [&](uint32_t slot) { return slot == Staging::kNone ? nullptr : staging.slots[slot].object; };

    const size_t count = staging.steps.size();
    for (size_t i = 0; i < count; ++i) {
        const Staging::Step step = staging.steps[i];
        // A Nulls step holds a pair's position where the others hold a member number.
        const Member* member = step.op() == Op::Nulls ? nullptr : Numbering().list[step.member()];
        Staging::Slot* owner = owners.empty() ? nullptr : &staging.slots[owners.back()];
        switch (step.op()) {
        case Op::Object: {
            Staging::Slot& slot = staging.slots[step.arg];
            rtl::TObject* obj = FObjectMap.value(slot.key, nullptr);
            if (!obj) {
                if (!OnFindObject) Incompatible(QStringLiteral("OnFindObject not assigned"));
                OnFindObject(this, slot.cls, slot.key.second, obj);
                if (obj && !IsInstanceOf(obj, slot.cls)) {
                    LogFormat(ltInfo, QStringLiteral("Deserializer ignored the object found for %s: it is no %s"),
                              {slot.key.first + QLatin1Char('.') + slot.key.second, slot.cls->Name()});
                    obj = nullptr;
                }
                // Without an object there is nothing to assign the members to.
                if (!obj) {
                    i = slot.end - 1;
                    break;
                }
                FObjectMap.insert(slot.key, obj);
            }
            slot.object = obj;
            owners.push_back(step.arg);
            break;
        }
        case Op::End:
            if (OnEntityCreated) OnEntityCreated(this, owner->object);
            FEntities.push_back(owner->object);
            owners.pop_back();
            break;
        case Op::Assign: Assign(*member, owner->object, staging.values[step.arg]); break;
        case Op::Nulls: {
            const std::vector<uint32_t>& layout = staging.layouts[owner->layout];
            const meta::TValue null = meta::TValue::Null();
            for (uint32_t at = step.member(), end = at + step.arg; at < end; ++at)
                Assign(*Numbering().list[layout[at]], owner->object, null);
            break;
        }
        case Op::AssignEntity: {
            const meta::TValue value = EntityValue(owner->cls, *member, slotObject(step.arg));
            if (member->writable) Assign(*member, owner->object, value);
            break;
        }
        case Op::Invalid: LogInvalidValueType(json::JsonValueKind(step.arg), owner->cls, *member); break;
        case Op::List: {
            // The list the member already holds (a lazy list loads first).
            rtl::TObject* list = nullptr;
            if (member->property) list = member->property->IsReadable() ? member->property->GetValue(owner->object).AsObject() : nullptr;
            else list = member->field->GetValue(owner->object).AsObject();
            if (!list) {
                i = step.arg - 1;
                break;
            }
            beginList(list, member->real->AsClass());
            break;
        }
        case Op::ProxyList: {
            auto* proxy = static_cast<orm::ProxyBase*>(member->field->Address(owner->object));
            proxy->Load();
            beginList(proxy->RawObject(), member->real->AsClass());
            break;
        }
        case Op::RootList: rootList = beginList(nullptr, staging.rootList); break;
        case Op::Add: {
            rtl::TObject* element = slotObject(step.arg);
            if (!element) break;
            Filling& filling = lists.back();
            if (filling.elementClass && !IsInstanceOf(element, filling.elementClass)) {
                LogFormat(ltInfo, QStringLiteral("invalid value type: %d in %s"),
                          {int(json::JsonValueKind::Object), filling.listClass->Name()});
                break;
            }
            filling.view.Add(element);
            break;
        }
        case Op::ListEnd: lists.pop_back(); break;
        case Op::Deferred: staging.slots[step.arg].object = ApplyDeferredReference(staging.slots[step.arg].deferred); break;
        case Op::ProxyStub: {
            const meta::TChangeWrite changing(member->field->ChangeTrackedOf(owner->object));
            auto* proxy = static_cast<orm::ProxyBase*>(member->field->UnreportedAddress(owner->object));
            proxy->SetController(std::make_shared<TJsonProxyController>(ProxyLoader, std::move(staging.stubs[step.arg])));
            break;
        }
        case Op::ProxyAssign: {
            const meta::TChangeWrite changing(member->field->ChangeTrackedOf(owner->object));
            auto* proxy = static_cast<orm::ProxyBase*>(member->field->UnreportedAddress(owner->object));
            const meta::TValue value = EntityValue(owner->cls, *member, slotObject(step.arg));
            if (proxy->IsList()) break;
            proxy->AssignObject(value.AsObject());
            proxy->SetController(nullptr);
            break;
        }
        }
    }
    if (root.list) return rootList;
    return root.slot == Staging::kNone ? nullptr : staging.slots[root.slot].object;
}

void TCustomJsonDeserializer::Assign(const Member& member, rtl::TObject* owner, const meta::TValue& value) {
    if (member.property) member.property->SetValue(owner, value);
    else member.field->SetValue(owner, value);
}

meta::TValue TCustomJsonDeserializer::EntityValue(const meta::ClassInfo* cls, const Member& member,
                                                  rtl::TObject* object) {
    if (!object) return meta::TValue(static_cast<rtl::TObject*>(nullptr));
    if (!IsInstanceOf(object, member.real->AsClass())) {
        LogInvalidValueType(json::JsonValueKind::Object, cls, member);
        return meta::TValue(static_cast<rtl::TObject*>(nullptr));
    }
    return meta::TValue(object);
}

rtl::TObject* TCustomJsonDeserializer::ApplyDeferredReference(const json::Object* object) {
    const bool isList = TextOf(object->Find(FSettings->ReferenceKey)) == FSettings->ListIndicator;
    const QString typeName = TextOf(object->Find(FSettings->TypeKey));
    const QString keyText = TextOf(object->Find(FSettings->ProxyKeyKey));
    const QString normalizedType = NormalizedTypeName(typeName);
    rtl::TObject* obj = FObjectMap.value({normalizedType, keyText}, nullptr);
    if (!obj && OnFindObject) {
        if (const meta::ClassInfo* cls = ResolveTypeName(typeName)) {
            OnFindObject(this, cls, keyText, obj);
            if (obj && !IsInstanceOf(obj, cls)) obj = nullptr;
        }
    }
    if (obj) return obj;

    auto item = std::make_unique<TDeferredLoadItem>();
    item->className = NormalizeTypeName(TextOf(object->Find(FSettings->ProxyClassKey)));
    item->classMemberName = TextOf(object->Find(FSettings->ProxyMemberKey));
    item->classKeyName = TextOf(object->Find(FSettings->IdKey));
    item->isListMember = isList;
    item->itemType = normalizedType;
    item->itemKey = keyText;
    LogFormat(ltInfo,
              QStringLiteral("Deserializer added deferred item: class %s, member %s, class key %s, item type %s, "
                             "item key %s"),
              {item->className, item->classMemberName, item->classKeyName, item->itemType, item->itemKey});
    FDeferredLoadItems.push_back(std::move(item));
    return nullptr;
}

void TCustomJsonDeserializer::LogInvalidValueType(json::JsonValueKind kind, const meta::ClassInfo* cls,
                                                  const Member& member) {
    LogMessage(ltInfo, QStringLiteral("invalid value type: ") + QString::number(int(kind)) + QStringLiteral(" in ") +
                           cls->Name() + QLatin1Char('.') + member.name);
}

void TCustomJsonDeserializer::RaiseUnsupported(const meta::ClassInfo* cls, const Member& member) const {
    throw EMemberTypeNotSupported(
        rtl::Format(QStringLiteral("Cannot serialize/deserialize member \"%s.%s\". Unsupported type: %s"),
                    {cls->Name(), member.name, member.declared->Name()}));
}

// ---- entry points -----------------------------------------------------------------------

rtl::TObject* TTypedJsonDeserializer::FromJson(json::Node* JsonValue, const meta::ClassInfo* ResultClass) {
    DeserializingScope deserializing;
    if (!JsonValue) return nullptr;
    return ReadRoot(Wrap(JsonValue), ResultClass);
}

orm::ProxyInfo TTypedJsonDeserializer::ProxyInfoFromJson(json::Node* JsonValue) {
    if (!JsonValue) Incompatible(QStringLiteral("(ProxyInfo): Expected JSON Object"));
    return ReadProxyInfo(Wrap(JsonValue));
}

std::shared_ptr<json::IJsonValue> TKelvaneJsonDeserializer::Wrap(json::Node* node) {
    TPerfomanceMeter& meter = GlobalPerfomanceMeter();
    meter.Start(QStringLiteral("JsonDeserializer"));
    std::shared_ptr<json::IJsonValue> wrapped = std::make_shared<json::TJsonValueWrapper>(node);
    meter.Stop(QStringLiteral("JsonDeserializer"));
    return wrapped;
}
