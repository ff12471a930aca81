#pragma once
// The detail captions of a business object, chosen by ObjectDetailAttribute on its
// class's properties, and the text of the nullable numbers that number editors show.
//
// Detail properties fall into four buckets by the attribute's index clamped to 0..3
// and come in bucket order; within a bucket they keep the order of the class's
// properties.

#include "platform/rtl/Nullable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <unordered_map>
#include <vector>

namespace rtl {
class TObject;
}
namespace meta {
class ClassInfo;
class PropertyInfo;
}

// The names of the readable detail properties of the class (inherited ones too);
// empty without class or without such properties.
QStringList GetObjectDetailPropertyNames(const meta::ClassInfo* cls);
// The display texts of the same properties of the object, one per name (empty text
// for a value that cannot be shown); empty for no object or an unregistered class.
QStringList GetObjectDetailValues(const rtl::TObject* obj);
// The readable detail properties of the class in the order above, and the display
// texts of such properties of an object of the class: what GetObjectDetailValues
// answers, for a caller that shows many objects of one class and finds the class's
// detail properties once.
std::vector<const meta::PropertyInfo*> GetObjectDetailProperties(const meta::ClassInfo* cls);
QStringList GetObjectDetailValues(const rtl::TObject* obj, const std::vector<const meta::PropertyInfo*>& properties);
// The first detail property's name and the object's first detail text; two empty
// texts when either is missing.
std::array<QString, 2> GetObjectDetailPair(const rtl::TObject* obj);

// The detail texts of many objects in one go: the detail properties of each class
// are found once (finding them walks every property of the class).
class DetailValuesOfObjects {
public:
    // GetObjectDetailValues(object).
    QStringList Of(const rtl::TObject* object);
    // The first of them (the second text of GetObjectDetailPair); empty when none.
    QString First(const rtl::TObject* object);

private:
    const std::vector<const meta::PropertyInfo*>& PropertiesOf(const rtl::TObject* object);

    std::unordered_map<const meta::ClassInfo*, std::vector<const meta::PropertyInfo*>> m_properties;
};

// The number the text holds in the format settings' number format (blanks around it
// allowed); null for blank text and text that is no number.
rtl::Nullable<double> StrToNullableDouble(const QString& text);
// Empty text for null; else the number in general format, up to 15 significant
// digits, with the format settings' decimal separator.
QString NullableDoubleToStr(const rtl::Nullable<double>& value);
