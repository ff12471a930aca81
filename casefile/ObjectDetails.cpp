// Detail captions of business objects and the text of nullable numbers.

#include "casefile/ObjectDetails.h"

#include "model/BusinessObjectAttributes.h"
#include "model/ObjectCaption.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <vector>

namespace {

// Shared by all the look-ups here, so names and values come in the same order and can be paired by
// position.
std::vector<const meta::PropertyInfo*> DetailProperties(const meta::ClassInfo* cls) {
    struct Entry {
        const meta::PropertyInfo* property;
        int bucket;
    };
    std::vector<Entry> entries;
    if (cls) {
        for (const meta::PropertyInfo* p : cls->Properties()) {
            if (!p->IsReadable()) continue;
            const auto* detail = p->GetAttribute<ObjectDetailAttribute>();
            // Indexes 7, 0, -2 and 3 land in buckets 3, 0, 0 and 3, so the second and third
            // properties come first, then the first and the fourth.
            if (detail) entries.push_back({p, std::clamp(detail->index, 0, 3)});
        }
    }
    // The sort has to be stable to keep the class's property order within a bucket.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.bucket < b.bucket; });
    std::vector<const meta::PropertyInfo*> properties;
    properties.reserve(entries.size());
    for (const Entry& e : entries) properties.push_back(e.property);
    return properties;
}

}  // namespace

QStringList GetObjectDetailPropertyNames(const meta::ClassInfo* cls) {
    QStringList names;
    for (const meta::PropertyInfo* p : DetailProperties(cls)) names << p->Name();
    return names;
}

QStringList GetObjectDetailValues(const rtl::TObject* obj) {
    if (!obj) return {};
    return GetObjectDetailValues(obj, DetailProperties(meta::ClassOf(obj)));
}

std::vector<const meta::PropertyInfo*> GetObjectDetailProperties(const meta::ClassInfo* cls) {
    return DetailProperties(cls);
}

// The properties must belong to the object's class, as each is read from the object without a
// check.
QStringList GetObjectDetailValues(const rtl::TObject* obj, const std::vector<const meta::PropertyInfo*>& properties) {
    QStringList values;
    if (!obj) return values;
    for (const meta::PropertyInfo* p : properties) {
        // A fresh text for each property keeps the previous one's text from carrying over, and it
        // is added even when empty so that positions still match the names.
        QString text;
        ValueToDisplayText(p->GetValue(obj), text);
        values << text;
    }
    return values;
}

// Reads the value of the first property alone, not those of the others.
std::array<QString, 2> GetObjectDetailPair(const rtl::TObject* obj) {
    if (!obj) return {};
    const std::vector<const meta::PropertyInfo*> properties = DetailProperties(meta::ClassOf(obj));
    if (properties.empty()) return {};
    QString text;
    ValueToDisplayText(properties.front()->GetValue(obj), text);  // as GetObjectDetailValues
    return {properties.front()->Name(), text};
}

// The list is built at the first object of a class and reused for later ones. References to the
// map's elements survive later insertions, so the result stays valid as long as this helper does.
// A null class is a key like any other, with an empty list.
const std::vector<const meta::PropertyInfo*>& DetailValuesOfObjects::PropertiesOf(const rtl::TObject* object) {
    const meta::ClassInfo* cls = meta::ClassOf(object);
    auto found = m_properties.find(cls);
    if (found == m_properties.end()) found = m_properties.emplace(cls, DetailProperties(cls)).first;
    return found->second;
}

QStringList DetailValuesOfObjects::Of(const rtl::TObject* object) {
    if (!object) return {};
    return GetObjectDetailValues(object, PropertiesOf(object));
}

// Gives the same text as the first element of Of, without reading the remaining values.
QString DetailValuesOfObjects::First(const rtl::TObject* object) {
    if (!object) return QString();
    const std::vector<const meta::PropertyInfo*>& properties = PropertiesOf(object);
    QString text;
    if (!properties.empty()) ValueToDisplayText(properties.front()->GetValue(object), text);  // as GetObjectDetailValues
    return text;
}

// A failed conversion gives null rather than the initial 0, so "0" and text that is no number stay
// distinguishable.
rtl::Nullable<double> StrToNullableDouble(const QString& text) {
    double value = 0;
    if (!rtl::TryStrToFloat(text, value)) return {};
    return value;
}

QString NullableDoubleToStr(const rtl::Nullable<double>& value) {
    return value.HasValue() ? rtl::FloatToStr(value.Value()) : QString();
}
