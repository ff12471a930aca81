/*
 * Builds object graphs with repeatable values and compares such graphs, or the JSON written from
 * them. BuildProjectFile makes its objects through a Graph, fills most of them through FillValues
 * and ValueOf, and links them by hand; since the values derive from a running seed, the same
 * arguments give the same content. CompareGraphs walks two graphs in step and returns one text per
 * difference, while Canonical makes JSON texts comparable whatever their key order.
 * FindObjectRecorder answers a deserializer's lookups with new objects that carry only an id. All
 * of them read members through the one default mapping explorer.
 */
#include "tests/model/support/ObjectGraphFixture.h"

#include "model/BusinessObjectAttributes.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/meta/Registry.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/rtl/DateTime.h"

#include "platform/log/Log.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <mutex>

namespace objectgraph {

// The counter fills the last two bytes, high byte first: 300 ends in 01 2C. The braces evaluate
// left to right, so the increment is done before the low byte is read. Ids repeat after 65536
// calls.
rtl::TGUID Graph::NextId() {
    rtl::TGUID id;
    id.D1 = 0x00000001;
    id.D3 = 0x4000;
    id.D4 = {0x80, 0, 0, 0, 0, 0, uint8_t(++m_next >> 8), uint8_t(m_next)};
    return id;
}

namespace {

const orm::TMappingExplorer& Explorer() { return orm::TMappingExplorer::Default(); }

// Values whose number text is exact: the written form reads back to the same double.
const double kDoubles[] = {5, 0.1, 1234567.891, 3000000000.0, 0.00005, -7.25, 1E15, 2.5, 0.000012, 42};

// Turns a number into a value of the given type, the same one for each call with that number. A
// type without a case gives an empty value, which FillValues takes as "leave the member alone".
meta::TValue ValueOf(const meta::TypeInfo* type, int n) {
    switch (type->Kind()) {
    case meta::TypeKind::String:
        // Quotes, a backslash, control characters and a character outside the 16-bit range make
        // the text pass through JSON escaping and surrogate pairs.
        return meta::TValue(QStringLiteral("text %1 \"quoted\" back\\slash\ttab\nline \u00e9\u20ac \U0001F600").arg(n));
    case meta::TypeKind::Char: return meta::TValue(QChar(char16_t(u'A' + n % 26)));
    // Multiples of three turn negative: 6 gives -6000, 7 gives 7007.
    case meta::TypeKind::Int32: return meta::TValue(int32_t(n % 3 == 0 ? -n * 1000 : n * 1000 + 7));
    case meta::TypeKind::UInt32: return meta::TValue(uint32_t(n * 1000 + 9));
    case meta::TypeKind::Int64: return meta::TValue(int64_t(n) * 100000000 + 3);
    // The remainder picks one of the ten entries. Only the first has n added, so 1010 gives 1015
    // and 1011 gives 0.1; the sum is a whole number and stays exact.
    case meta::TypeKind::Double: return meta::TValue(kDoubles[n % 10] + (n % 10 == 0 ? n : 0));
    case meta::TypeKind::Currency: return meta::TValue(rtl::Currency::FromScaled(n * 12345));
    case meta::TypeKind::Boolean: return meta::TValue(n % 2 == 0);
    case meta::TypeKind::DateTime:
    case meta::TypeKind::Date:
    case meta::TypeKind::Time:
        // The day stays within 1 to 28, so it exists in whichever month comes out.
        return meta::TValue::FromDateTime(
            rtl::EncodeDateTime(2000 + n % 30, 1 + n % 12, 1 + n % 28, n % 24, (n * 7) % 60, (n * 13) % 60, (n * 37) % 1000));
    case meta::TypeKind::Enum: {
        const int count = int(type->EnumNames().size());
        // Skips ordinal 0 when there is another one, so that a lost value does not pass for the
        // default. With four names, n = 1001 gives 1 + 1001 % 3 = 3.
        return meta::TValue(int32_t(count > 1 ? 1 + n % (count - 1) : 0));
    }
    case meta::TypeKind::Guid: {
        rtl::TGUID g;
        g.D1 = 0xA0000000u + uint32_t(n);
        g.D2 = uint16_t(n);
        g.D3 = 0x4ABC;
        g.D4 = {0x9F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, uint8_t(n)};
        return meta::TValue(g);
    }
    default: return meta::TValue();
    }
}

}  // namespace

// Fills the value members only; references and lists stay for the caller to link. Skipped members
// do not advance the index, so a longer skip list shifts the values of the members after them.
void FillValues(rtl::TObject* obj, int seed, const QStringList& skip) {
    int index = 0;
    for (const orm::TRttiOptimization* member : Explorer().Mapping().GetOf(obj).Members()) {
        // Without the last term the same members would be null in every object, since seed * 1000
        // is divisible by five. Seed 1 gives the first member 1000 + 1 + 1 = 1002 and makes the
        // fourth, 1005, null if it is nullable; with seed 2 that falls to the third.
        if (member->Kind() != orm::MemberKind::Value || skip.contains(member->MemberName())) continue;
        // Which members are null, and which number forms they get, moves with the seed.
        const int n = seed * 1000 + ++index + seed % 10;
        if (member->IsNullable() && n % 5 == 0) {
            member->Field()->SetValue(obj, meta::TValue::Null());
            continue;
        }
        const meta::TValue value = ValueOf(member->RealType(), n);
        if (!value.IsEmptyOrNull()) member->Field()->SetValue(obj, value);
    }
}

// Two areas of three items give 29 objects: seven single ones, two areas, six items, two control
// links, ten from the utility loop and two user links. Each fill takes the next seed, so a fill
// added in the middle changes the values of all objects filled after it.
ProjectFile BuildProjectFile(Graph& graph, int areas, int itemsPerArea) {
    int seed = 0;
    auto fill = [&seed](rtl::TObject* obj) { FillValues(obj, ++seed, {QStringLiteral("FAreaItemID")}); };
    ProjectFile pf;
    TIBF_File* file = pf.file = graph.Make<TIBF_File>();
    fill(file);
    pf.program = graph.Make<TIBF_Program>();
    fill(pf.program);
    file->Set_Program(pf.program);
    auto* building = graph.Make<TIBF_Building>();
    fill(building);
    file->SetBuilding(building);
    auto* buildingInfo = graph.Make<TIBF_BuildingInfo>();
    fill(buildingInfo);
    file->SetBuildingInfo(buildingInfo);
    auto* clientInfo = graph.Make<TIBF_ClientInfo>();
    fill(clientInfo);
    file->SetClientInfo(clientInfo);
    auto* projectInfo = graph.Make<TIBF_ProjectInfo>();
    fill(projectInfo);
    file->SetProjectInfo(projectInfo);
    // One organization is shared by the items of all areas, so a comparison also shows whether a
    // copy kept it as a single object.
    auto* organization = graph.Make<TIKF_Organization>();
    fill(organization);

    for (int a = 0; a < areas; ++a) {
        auto* area = graph.Make<TIBF_Area>();
        fill(area);
        // The back reference and the list entry are set separately, here and for the other
        // children, which makes the graph cyclic.
        area->Set_File(file);
        file->Areas()->Add(area);
        pf.areas.push_back(area);
        std::vector<TIBF_AreaItem*> inArea;
        for (int i = 0; i < itemsPerArea; ++i) {
            auto* item = graph.Make<TIBF_AreaItem>();
            fill(item);
            item->SetArea(area);
            item->SetOrganization(organization);
            area->AreaItems()->Add(item);
            inArea.push_back(item);
            pf.items.push_back(item);
        }
        // The link refers to its controlling item as an object but to the second item by ID alone,
        // so it needs two items; smaller areas get none.
        if (inArea.size() >= 2) {
            auto* link = graph.Make<TIBF_ControlAreaItem>();
            fill(link);
            link->SetControl(inArea[0]);
            link->SetAreaItemLinkID(inArea[1]->ID);
            inArea[0]->ControlledItems()->Add(link);
        }
    }
    for (int u = 0; u < 2; ++u) {
        auto* utility = graph.Make<TIBF_Utility>();
        fill(utility);
        utility->Set_File(file);
        file->Utilities()->Add(utility);
        for (int t = 0; t < 2; ++t) {
            auto* cost = graph.Make<TIBF_TieredCost>();
            fill(cost);
            cost->SetUtility(utility);
            utility->TieredCosts()->Add(cost);
        }
        auto* schedule = graph.Make<TIBF_OperatingSchedule>();
        fill(schedule);
        schedule->Set_File(file);
        file->Operating_Schedules()->Add(schedule);
        auto* toDo = graph.Make<TIBF_ToDo>();
        fill(toDo);
        toDo->SetBacklink(file);
        file->ToDo()->Add(toDo);
    }
    // The user links are not filled and take no seed.
    auto* assigned = graph.Make<TIBF_UserLinkAssignedToUsers>();
    assigned->SetFileBacklink(file);
    file->AssignedToUsers()->Add(assigned);
    auto* visible = graph.Make<TIBF_UserLinkVisibleToUsers>();
    visible->SetFileBacklink(file);
    file->VisibleToUsers()->Add(visible);
    return pf;
}

// The handler captures this recorder, so the recorder and its graph must outlive it. Each call
// notes "class:id" and makes a new object, even for an id asked for before; the graph adopts it.
// An id that does not parse is still recorded, and its object is returned without that id being
// set.
TFindObjectEvent FindObjectRecorder::Handler() {
    return [this](TCustomJsonDeserializer*, const meta::ClassInfo* cls, const QString& id, rtl::TObject*& resolved) {
        calls << cls->Name() + QLatin1Char(':') + id;
        resolved = graph->Adopt(orm::TMappingExplorer::CreateInstance(cls));
        rtl::TGUID guid;
        if (rtl::TGUID::TryParse(id, guid)) Explorer().SetIdValue(resolved, meta::TValue(guid));
    };
}

namespace {

// Copies a JSON tree with the names of each object in order, at every depth: {"b":1,"a":[3,2]}
// becomes {"a":[3,2],"b":1}. Arrays keep their order because it carries meaning, and the stable
// sort keeps repeated names in their written sequence.
std::unique_ptr<json::Node> Sorted(const json::Node& node) {
    if (const json::Object* object = node.AsObject()) {
        std::vector<int> order(size_t(object->Count()));
        for (int i = 0; i < object->Count(); ++i) order[size_t(i)] = i;
        std::stable_sort(order.begin(), order.end(),
                         [object](int a, int b) { return object->Name(a) < object->Name(b); });
        auto copy = std::make_unique<json::Object>();
        for (int i : order) copy->Add(object->Name(i), Sorted(*object->ValueAt(i)));
        return copy;
    }
    if (const json::Array* array = node.AsArray()) {
        auto copy = std::make_unique<json::Array>();
        for (int i = 0; i < array->Count(); ++i) copy->Add(Sorted(*array->At(i)));
        return copy;
    }
    return node.Clone();
}

// Walks both graphs together and collects differences instead of stopping at the first. A problem
// starts with its path, built from the root's class name, member names and list positions.
class GraphComparer {
public:
    explicit GraphComparer(const QStringList& skip) : m_skip(skip) {}

    void Compare(const rtl::TObject* expected, const rtl::TObject* actual, const QString& path) {
        if (!expected || !actual) {
            if (expected != actual) m_problems << path + QStringLiteral(": one side is null");
            return;
        }
        // An expected object met again must pair with the same actual object, so a shared object
        // that was duplicated on the other side is reported.
        auto seen = m_pairs.constFind(expected);
        if (seen != m_pairs.constEnd()) {
            if (*seen != actual) m_problems << path + QStringLiteral(": not the object met before");
            return;
        }
        // The pair is recorded before the members are visited; otherwise the cycle from a file to
        // its area and back would never end.
        m_pairs.insert(expected, actual);
        const orm::TClassMapping& mapping = Explorer().Mapping().GetOf(expected);
        if (&Explorer().Mapping().GetOf(actual) != &mapping) {
            m_problems << path + QStringLiteral(": class differs");
            return;
        }
        const auto left = Explorer().GetMemberValues(expected);
        const auto right = Explorer().GetMemberValues(actual);
        // Equal mappings list the same members in the same order, which lets one index serve both
        // sides.
        for (size_t i = 0; i < left.size(); ++i) {
            const orm::TRttiOptimization* member = left[i].member;
            const meta::FieldInfo* field = member->Field();
            if (m_skip.contains(member->MemberName()) || field->HasAttribute<MobileNoSyncAttribute>()) continue;
            const QString at = path + QLatin1Char('.') + member->MemberName();
            const meta::TValue& a = left[i].value;
            const meta::TValue& b = right[i].value;
            if (field->HasAttribute<SyncOIDOnlyAttribute>()) {
                if (Explorer().GetIdValue(a.AsObject()) != Explorer().GetIdValue(b.AsObject()))
                    m_problems << at + QStringLiteral(": identity differs");
            } else if (member->Kind() == orm::MemberKind::Reference) {
                Compare(a.AsObject(), b.AsObject(), at);
            } else if (member->Kind() == orm::MemberKind::List) {
                const orm::TListView la = orm::TMappingExplorer::AsList(a.AsObject());
                const orm::TListView lb = orm::TMappingExplorer::AsList(b.AsObject());
                // With unequal counts the positions no longer correspond, so the entries are left
                // uncompared and the walk goes on with the next member.
                if (la.Count() != lb.Count()) {
                    m_problems << at + QStringLiteral(": %1 entries != %2").arg(la.Count()).arg(lb.Count());
                    continue;
                }
                for (int n = 0; n < la.Count(); ++n) Compare(la.Item(n), lb.Item(n), at + QStringLiteral("[%1]").arg(n));
            } else if (!(a == b)) {
                m_problems << at + QStringLiteral(": %1 != %2").arg(Text(a), Text(b));
            }
        }
    }
    QStringList Problems() const { return m_problems; }

private:
    static QString Text(const meta::TValue& v) {
        if (v.IsNull()) return QStringLiteral("null");
        if (v.GetTag() == meta::TValue::Tag::DateTime) return rtl::DateTimeToIso(v.AsDateTime());
        if (v.GetTag() == meta::TValue::Tag::Guid) return v.AsGuid().ToString();
        // Seventeen digits tell any two different doubles apart; fewer could print both sides of a
        // mismatch alike.
        if (v.GetTag() == meta::TValue::Tag::Double) return QString::number(v.AsDouble(), 'g', 17);
        return v.AsString();
    }
    QStringList m_skip;
    // From each expected object to the actual one it was first met with.
    QHash<const rtl::TObject*, const rtl::TObject*> m_pairs;
    QStringList m_problems;
};

}  // namespace

QString Canonical(const QString& jsonText) { return json::ToJson(*Sorted(*json::Parse(jsonText))); }

// An empty result means no difference was found. Members named in skip are ignored in every class,
// not just in the root's.
QStringList CompareGraphs(const rtl::TObject* expected, const rtl::TObject* actual, const QStringList& skip) {
    GraphComparer comparer(skip);
    const meta::ClassInfo* cls = meta::ClassOf(expected);
    comparer.Compare(expected, actual, cls ? cls->Name() : QStringLiteral("root"));
    return comparer.Problems();
}

}  // namespace objectgraph
