/*
 * Converts registered objects to JSON and back, guided by the class descriptions in the type
 * registry. Writing walks fields and list elements and sends events to a Converter; reading walks
 * a node tree and sets the fields whose keys it finds. Both use a cached plan of keys for each
 * class and a common base that tracks the member path and the nesting depth, so a failure names
 * the member where it arose. A failure leaves that path and depth as they were, so each conversion
 * needs a fresh writer or reader.
 */
#include "platform/json/JsonBinding.h"

#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/meta/Collections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace json {

namespace {

using meta::ClassInfo;
using meta::FieldInfo;
using meta::TValue;
using meta::TypeInfo;
using meta::TypeKind;

// ---- per-class plan -------------------------------------------------------------
// The fields of a class with their keys, computed once per class: the registry does
// not change a class's fields after its registration.

struct FieldPlan {
    // Borrowed from the class description, which must outlive the cached plan.
    const FieldInfo* field = nullptr;
    QString key;       // the key of the JSON-model convention
    QByteArray keyText;  // the key as UTF-8 JSON text, quoted and escaped, then ":"
    QString baseName;  // the field name less a leading "F", for the other name cases
    bool fixedKey = false;  // the key comes from a JSON name attribute
};

// byKey holds positions in fields, so the two are filled together and must not be reordered
// afterwards.
struct ClassPlan {
    std::vector<FieldPlan> fields;
    QHash<QString, int> byKey;  // key -> first field with that key
};

// Lookups of known classes share the lock. On a miss the plan is built with no lock held, so two
// threads may build the same one. The returned reference stays good because plans live on the heap
// and are not removed from the map.
const ClassPlan& PlanOf(const ClassInfo* cls) {
    static std::shared_mutex mutex;
    static std::unordered_map<const ClassInfo*, std::unique_ptr<ClassPlan>> plans;
    {
        std::shared_lock lock(mutex);
        auto it = plans.find(cls);
        if (it != plans.end()) return *it->second;
    }
    auto plan = std::make_unique<ClassPlan>();
    plan->fields.reserve(cls->Fields().size());
    for (const FieldInfo* f : cls->Fields()) {
        FieldPlan fp;
        fp.field = f;
        fp.key = f->JsonKey();
        fp.baseName = f->Name();
        // "FName" becomes "Name"; the size test keeps a field called just "F" from ending up with
        // an empty name.
        if (fp.baseName.size() > 1 && fp.baseName.startsWith(QLatin1Char('F'))) fp.baseName.remove(0, 1);
        fp.fixedKey = f->HasAttribute<meta::JSONNameAttribute>();
        // Writing the key as a string node does the quoting and escaping once, so a key id is
        // stored as "id": with its quotes and colon.
        fp.keyText = ToJsonUtf8(String(fp.key)) + ':';
        // When two fields share a key, the first one receives the value on reading, though both
        // are written.
        if (!plan->byKey.contains(fp.key)) plan->byKey.insert(fp.key, int(plan->fields.size()));
        plan->fields.push_back(std::move(fp));
    }
    std::unique_lock lock(mutex);
    // If another thread stored its plan in the meantime, that one stays and is returned, and the
    // plan built here is freed.
    auto [it, inserted] = plans.try_emplace(cls, std::move(plan));
    return *it->second;
}

// ---- member paths for messages --------------------------------------------------

class Path {
public:
    // Keeps the pointer and not a copy, so the string must live until Pop. Keys from a cached plan
    // do.
    void Push(const QString* key) { m_segments.push_back({key, -1}); }
    void Push(int index) { m_segments.push_back({nullptr, index}); }
    void Pop() { m_segments.pop_back(); }

    // Keys are joined by points and indexes follow directly: the segments items, 2 and name give
    // "items[2].name". An empty path gives empty text, which Fail takes as the top object.
    QString Text() const {
        QString text;
        for (const Segment& s : m_segments) {
            if (s.key) {
                if (!text.isEmpty()) text += QLatin1Char('.');
                text += *s.key;
            } else {
                text += QLatin1Char('[') + QString::number(s.index) + QLatin1Char(']');
            }
        }
        return text;
    }

private:
    struct Segment {
        const QString* key;
        int index;
    };
    std::vector<Segment> m_segments;
};

QString JsonKindName(const Node& node) {
    switch (node.Type()) {
    case NodeType::Null: return QStringLiteral("null");
    case NodeType::False:
    case NodeType::True: return QStringLiteral("a Boolean");
    // A number is shown with its text, while a string is named by its kind alone, so its content
    // stays out of these messages.
    case NodeType::Number: return QStringLiteral("the number ") + node.AsNumber()->Text();
    case NodeType::String: return QStringLiteral("a string");
    case NodeType::Object: return QStringLiteral("an object");
    case NodeType::Array: return QStringLiteral("an array");
    }
    return QString();
}

// The common part of the writer and the reader: the class of the top object for
// messages, the path of the member at hand and the nesting depth.
class Walker {
protected:
    explicit Walker(QString rootName) : m_rootName(std::move(rootName)) {}

    [[noreturn]] void Fail(const QString& problem) const {
        const QString at = m_path.Text();
        // All three texts go in with one arg call, so a "%2" inside a key or a problem text is not
        // taken for a placeholder. A failure at the top object leaves out the " at" part.
        throw EConversionError(QStringLiteral("JSON conversion of %1 failed%2: %3")
                                   .arg(m_rootName, at.isEmpty() ? QString() : QStringLiteral(" at ") + at, problem));
    }

    // Runs one member's conversion; a failure of a lower layer (a conversion of the
    // run-time library, the converter) is reported with the member's path.
    template <class F>
    void Guarded(F&& convert) {
        try {
            convert();
        } catch (const EConversionError&) {
            // This exception already names its path, so wrapping it would repeat the prefix at
            // each nesting level. The path is still complete when Fail runs, because callers pop a
            // member after Guarded returns.
            throw;
        } catch (const rtl::Exception& e) {
            Fail(e.Message());
        }
    }

    void Enter() {
        // Counts before the walk goes down, so a chain of objects that leads back to itself ends
        // in an error and not in an exhausted stack. Each Enter needs its Leave on the normal way
        // out.
        if (++m_depth > MaxDepth)
            Fail(QStringLiteral("objects and arrays nest deeper than %1 levels (does an object refer to itself?)")
                     .arg(MaxDepth));
    }
    void Leave() { --m_depth; }

    QString m_rootName;
    Path m_path;
    int m_depth = 0;
};

// Ownership is judged by the generic type, so a list of any other generic type counts as one that
// does not own its elements. ReadList relies on this before it creates objects.
bool IsOwningList(const ClassInfo* list) { return meta::IsGenericTypeOf(list, u"TObjectList"); }

// ---- writer ---------------------------------------------------------------------

class Writer : Walker {
public:
    Writer(Converter& converter, const MarshalSettings& settings, const rtl::TObject* root)
        : Walker(RootName(root)), m_out(converter), m_settings(settings) {}

    // A missing top object is written as JSON null and raises nothing.
    void WriteRoot(const rtl::TObject* object) {
        if (!object) {
            m_out.OnNull();
            return;
        }
        WriteObject(object);
    }

private:
    static QString RootName(const rtl::TObject* root) {
        const ClassInfo* cls = meta::ClassOf(root);
        return cls ? cls->Name() : QStringLiteral("an object");
    }

    // A field holds a special value: a float (or date-time) that is not finite.
    static bool IsSpecial(const TypeInfo* type, const TValue& value) {
        switch (type->Kind()) {
        case TypeKind::Double:
        case TypeKind::DateTime:
        case TypeKind::Date:
        case TypeKind::Time: return !std::isfinite(value.AsDouble());
        // The empty test comes first because an empty nullable holds no number to look at;
        // otherwise the element type decides.
        case TypeKind::Nullable: return !value.IsEmptyOrNull() && IsSpecial(type->ElementType(), value);
        case TypeKind::Variant:
            // The declared type of a variant says nothing about its content, so the tag of the
            // value decides.
            return (value.GetTag() == TValue::Tag::Double || value.GetTag() == TValue::Tag::DateTime) &&
                   !std::isfinite(value.AsDouble());
        default: return false;
        }
    }

    // For a field FOrderId without a fixed key the results are orderid, ORDERID or OrderId. Other
    // cases than the convention's share m_key, so the returned reference is good until the next
    // call.
    const QString& KeyFor(const FieldPlan& fp) {
        if (fp.fixedKey || m_settings.Case == IdentCase::Camel) return fp.key;
        switch (m_settings.Case) {
        case IdentCase::Lower: m_key = fp.baseName.toLower(); break;
        case IdentCase::Upper: m_key = fp.baseName.toUpper(); break;
        default: m_key = fp.baseName; break;
        }
        return m_key;
    }

    void WriteObject(const rtl::TObject* object) {
        // The class comes from the object itself and not from the declared type of the member that
        // holds it.
        const ClassInfo* cls = meta::ClassOf(object);
        if (!cls) Fail(QStringLiteral("the object's class is not registered"));
        if (cls->IsList()) {
            WriteList(object, cls);
            return;
        }
        Enter();
        m_out.OnStartObject();
        for (const FieldPlan& fp : PlanOf(cls).fields) {
            m_path.Push(&fp.key);
            Guarded([&] {
                const TypeInfo* type = fp.field->FieldType();
                // Tested before GetValue, so that writing does not read a lazy member.
                if (type->Kind() == TypeKind::Proxy) Fail(QStringLiteral("a lazy member has no JSON form"));
                const TValue value = fp.field->GetValue(object);
                // A special value drops the whole pair. The test must come before the key is sent,
                // since a key without a value would break the object.
                if (!(m_settings.ExcludeSpecialValues && IsSpecial(type, value))) {
                    // The prepared key text exists for the convention's key alone; any other name
                    // case has to be built and escaped anew.
                    if (fp.fixedKey || m_settings.Case == IdentCase::Camel)
                        m_out.OnFieldText(fp.key, fp.keyText);
                    else
                        m_out.OnFieldName(KeyFor(fp));
                    WriteValue(type, value);
                }
            });
            m_path.Pop();
        }
        m_out.OnEndObject();
        Leave();
    }

    void WriteList(const rtl::TObject* list, const ClassInfo* listClass) {
        const meta::ListOps* ops = listClass->ListOperations();
        const TypeInfo* element = listClass->ElementType();
        Enter();
        m_out.OnStartArray();
        const int count = ops->count(list);
        for (int i = 0; i < count; ++i) {
            m_path.Push(i);
            // An element that is not finite cannot be left out as a field can, because later
            // elements would change position. Under ExcludeSpecialValues it raises in WriteFloat
            // or WriteDate.
            Guarded([&] { WriteValue(element, ops->get(list, i)); });
            m_path.Pop();
        }
        m_out.OnEndArray();
        Leave();
    }

    // WriteObject has already dropped such fields when they are excluded, so the failure here
    // concerns list elements. Without the exclusion the converter decides how the number is
    // written.
    void WriteFloat(double value) {
        if (!std::isfinite(value) && m_settings.ExcludeSpecialValues)
            Fail(QStringLiteral("a number that is not finite has no JSON form"));
        m_out.OnFloat(value);
    }

    void WriteDate(double value) {
        if (!std::isfinite(value)) {
            if (m_settings.ExcludeSpecialValues) Fail(QStringLiteral("a date-time that is not finite has no JSON form"));
            m_out.OnNull();
            return;
        }
        // Every format below starts from UTC: a value already in UTC is taken as it stands, a
        // local one is shifted first.
        const rtl::TDateTime utc = m_settings.DateIsUTC ? value : rtl::LocalToUtc(value);
        constexpr double kUnixEpoch = 25569.0;  // 1970-01-01 in days since 1899-12-30
        switch (m_settings.Dates) {
        case DateFormat::ISO8601: m_out.OnString(rtl::DateTimeToIso(utc)); break;
        // A value of 25570.5 lies 1.5 days after the epoch and gives 1.5 * 86400 = 129600.
        // Rounding matters because the fraction of a day is rarely exact in a double, and cutting
        // it off could lose a second.
        case DateFormat::Unix: m_out.OnInteger(std::llround((utc - kUnixEpoch) * rtl::SecsPerDay)); break;
        // The same moment in milliseconds, 129600000 for 25570.5, inside an object. ReadValue
        // takes dates as ISO 8601 strings, so the other three forms do not read back through this
        // code.
        case DateFormat::Mongo:
            m_out.OnStartObject();
            m_out.OnFieldName(QStringLiteral("$date"));
            m_out.OnInteger(std::llround((utc - kUnixEpoch) * rtl::MSecsPerDay));
            m_out.OnEndObject();
            break;
        case DateFormat::Parse:
            m_out.OnStartObject();
            m_out.OnFieldName(QStringLiteral("__type"));
            m_out.OnString(QStringLiteral("Date"));
            m_out.OnFieldName(QStringLiteral("iso"));
            m_out.OnString(rtl::DateTimeToIso(utc));
            m_out.OnEndObject();
            break;
        }
    }

    void WriteValue(const TypeInfo* type, const TValue& value) {
        switch (type->Kind()) {
        case TypeKind::String: m_out.OnString(value.AsString()); break;
        case TypeKind::Char: m_out.OnString(QString(value.AsChar())); break;
        case TypeKind::Int32:
        case TypeKind::UInt32:
        case TypeKind::Int64: m_out.OnInteger(value.AsInt64()); break;
        case TypeKind::Double: WriteFloat(value.AsDouble()); break;
        case TypeKind::Currency: WriteFloat(value.AsCurrency().ToDouble()); break;
        case TypeKind::Boolean: m_out.OnBoolean(value.AsBoolean()); break;
        case TypeKind::DateTime:
        case TypeKind::Date:
        case TypeKind::Time: WriteDate(value.AsDateTime()); break;
        case TypeKind::Enum: {
            const int64_t ordinal = value.AsOrdinal();
            const QString name = type->EnumNameOf(ordinal);
            // An ordinal without a name is refused and not written as a number, since the reader
            // looks enum values up by name.
            if (name.isEmpty()) Fail(QStringLiteral("%1 is no value of %2").arg(ordinal).arg(type->Name()));
            m_out.OnString(name);
            break;
        }
        case TypeKind::Guid: m_out.OnString(value.AsGuid().ToString()); break;
        case TypeKind::Variant: WriteVariant(value); break;
        case TypeKind::ByteArray: {
            const QByteArray bytes = value.AsBytes();
            // The reader takes bytes as an array of numbers, so the Base64 form serves output
            // alone.
            if (m_settings.Bytes == BytesFormat::Base64) {
                m_out.OnString(rtl::EncodeBase64(bytes));
                break;
            }
            m_out.OnStartArray();
            // char may be signed, and without the cast the byte 0xFF would be written as -1, which
            // the reader's range of 0 to 255 refuses.
            for (char b : bytes) m_out.OnInteger(uint8_t(b));
            m_out.OnEndArray();
            break;
        }
        case TypeKind::Nullable:
            if (value.IsEmptyOrNull()) m_out.OnNull();
            else WriteValue(type->ElementType(), value);
            break;
        case TypeKind::Class:
            if (const rtl::TObject* object = value.AsObject()) WriteObject(object);
            else m_out.OnNull();
            break;
        case TypeKind::Proxy: Fail(QStringLiteral("a lazy member has no JSON form"));
        }
    }

    // Follows the tag of the value, and the kind is not recorded in the JSON. A date-time written
    // as an ISO string therefore comes back from ReadVariant as a string.
    void WriteVariant(const TValue& value) {
        switch (value.GetTag()) {
        case TValue::Tag::Empty:
        case TValue::Tag::Null: m_out.OnNull(); break;
        case TValue::Tag::Boolean: m_out.OnBoolean(value.AsBoolean()); break;
        case TValue::Tag::Int32:
        case TValue::Tag::Int64: m_out.OnInteger(value.AsInt64()); break;
        case TValue::Tag::Double: WriteFloat(value.AsDouble()); break;
        case TValue::Tag::Currency: WriteFloat(value.AsCurrency().ToDouble()); break;
        case TValue::Tag::String: m_out.OnString(value.AsString()); break;
        case TValue::Tag::DateTime: WriteDate(value.AsDateTime()); break;
        default: Fail(QStringLiteral("a variant of this kind has no JSON form"));
        }
    }

    Converter& m_out;
    // The converter and the settings are borrowed and must outlive the writer.
    const MarshalSettings& m_settings;
    QString m_key;  // a key in another name case than the convention's
};

// ---- reader ---------------------------------------------------------------------

class Reader : Walker {
public:
    explicit Reader(const ClassInfo* root) : Walker(root->Name()) {}

    // Creates an object of `cls` from an object (or, for a list class, an array).
    std::unique_ptr<rtl::TObject> ReadNew(const Node& json, const ClassInfo* cls) {
        if (!cls->CanCreate()) Fail(QStringLiteral("%1 cannot be created (abstract class)").arg(cls->Name()));
        if (cls->IsList() ? !json.IsArray() : !json.IsObject())
            Fail(QStringLiteral("%1 expected, found %2").arg(cls->IsList() ? QStringLiteral("an array")
                                                                            : QStringLiteral("an object"),
                                                             JsonKindName(json)));
        // The unique_ptr holds the new object while it is filled, so a failure in any member frees
        // it.
        std::unique_ptr<rtl::TObject> object(cls->CreateInstance());
        ReadInto(json, object.get(), cls);
        return object;
    }

    // Fills an existing object in place. Members whose keys are missing keep their values, and a
    // failure partway leaves the members read before it changed. cls must be the class of target.
    void ReadInto(const Node& json, rtl::TObject* target, const ClassInfo* cls) {
        if (cls->IsList()) {
            ReadList(json, target, cls);
            return;
        }
        const Object* object = json.AsObject();
        if (!object) Fail(QStringLiteral("an object expected, found %1").arg(JsonKindName(json)));
        const ClassPlan& plan = PlanOf(cls);
        Enter();
        QVarLengthArray<bool, 64> seen(qsizetype(plan.fields.size()));
        // QVarLengthArray leaves its bool elements uninitialized, so without this fill a field
        // could count as already seen and be skipped.
        std::fill(seen.begin(), seen.end(), false);
        for (const Object::Pair& pair : object->Pairs()) {
            // Keys must match exactly, including their case. Of several pairs with one name the
            // first counts, the same one Object::Find gives.
            const int index = plan.byKey.value(pair.name, -1);
            if (index < 0 || seen[index]) continue;  // unknown key, or a later duplicate
            seen[index] = true;
            const FieldPlan& fp = plan.fields[size_t(index)];
            m_path.Push(&fp.key);
            Guarded([&] { ReadField(*fp.field, *pair.value, target); });
            m_path.Pop();
        }
        Leave();
    }

private:
    // JSON null means something different for each kind: a list is emptied, an object member is
    // set to null, a nullable or variant becomes Null, and any other member keeps its value.
    void ReadField(const FieldInfo& field, const Node& json, rtl::TObject* target) {
        const TypeInfo* type = field.FieldType();
        switch (type->Kind()) {
        case TypeKind::Proxy: Fail(QStringLiteral("a lazy member has no JSON form"));
        case TypeKind::Class: {
            const ClassInfo* cls = type->AsClass();
            if (cls->IsList()) {
                // A list member is filled in place and not replaced, so the object must have
                // created its list before reading starts.
                rtl::TObject* list = field.GetValue(target).AsObject();
                if (!list) Fail(QStringLiteral("the member holds no list to fill"));
                ReadList(json, list, cls);
            } else if (json.IsNull()) {
                field.SetValue(target, TValue(static_cast<rtl::TObject*>(nullptr)));
            } else {
                // The release comes after SetValue, so the new object is still freed here if
                // setting the member raises.
                std::unique_ptr<rtl::TObject> object = ReadNew(json, cls);
                field.SetValue(target, TValue(object.get()));
                object.release();  // the member owns it now
            }
            return;
        }
        case TypeKind::Nullable:
        case TypeKind::Variant:
            field.SetValue(target, json.IsNull() ? TValue::Null() : ReadValue(json, type));
            return;
        default:
            if (!json.IsNull())  // null leaves a value as it is
                field.SetValue(target, ReadValue(json, type));
            return;
        }
    }

    void ReadList(const Node& json, rtl::TObject* list, const ClassInfo* listClass) {
        const meta::ListOps* ops = listClass->ListOperations();
        if (json.IsNull()) {
            ops->clear(list);
            return;
        }
        const Array* array = json.AsArray();
        if (!array) Fail(QStringLiteral("an array expected, found %1").arg(JsonKindName(json)));
        const TypeInfo* element = listClass->ElementType();
        const ClassInfo* elementClass = element->AsClass();
        // Objects made for a list that does not own them would be freed by no one. The test stands
        // before the clear, so a refused list keeps its content; an empty array passes because it
        // creates no objects.
        if (elementClass && array->Count() > 0 && !IsOwningList(listClass))
            Fail(QStringLiteral("%1 holds objects it does not own, so it cannot be filled from JSON")
                     .arg(listClass->Name()));
        Enter();
        // Reading replaces the content and does not append. If an item fails later, the items read
        // before it stay in the list.
        ops->clear(list);
        const int count = array->Count();
        for (int i = 0; i < count; ++i) {
            const Node& item = *array->Items()[size_t(i)];
            m_path.Push(i);
            Guarded([&] {
                if (elementClass) {
                    // A null among objects is kept as an entry, so the later items hold their
                    // positions.
                    if (item.IsNull()) {
                        ops->add(list, TValue(static_cast<rtl::TObject*>(nullptr)));
                    } else {
                        std::unique_ptr<rtl::TObject> object = ReadNew(item, elementClass);
                        ops->add(list, TValue(object.get()));
                        object.release();  // the list owns it now
                    }
                } else if (item.IsNull() && element->IsNullable()) {
                    ops->add(list, TValue::Null());
                } else {
                    // A null for a plain element type, such as an integer, ends here and raises,
                    // unlike a null field, because there is no earlier value to keep.
                    ops->add(list, ReadValue(item, element));
                }
            });
            m_path.Pop();
        }
        Leave();
    }

    [[noreturn]] void Expected(const QString& what, const Node& json) const {
        Fail(QStringLiteral("%1 expected, found %2").arg(what, JsonKindName(json)));
    }

    // Returns a reference into the node, good as long as the JSON tree is.
    const QString& StringOf(const Node& json, const TypeInfo* type) const {
        const String* s = json.AsString();
        if (!s) Expected(QStringLiteral("a string (%1)").arg(type->Name()), json);
        return s->Value();
    }

    // Number text in a string ("7.5", "1E3"), as some documents write number members:
    // read with the invariant number format. False for a string holding anything else
    // (the empty one included) and for other kinds of value.
    static bool NumberText(const Node& json, double& value) {
        const String* s = json.AsString();
        return s && rtl::TryStrToFloat(s->Value(), value, rtl::InvariantFormatSettings());
    }

    // Tries an exact 64-bit reading first and falls back to a double for other forms. "7.0" and
    // "1E3" give 7 and 1000, while "7.5" fails as not whole.
    int64_t IntegerOf(const Node& json, const TypeInfo* type, int64_t min, int64_t max) const {
        int64_t value = 0;
        QString shown;  // the value as messages show it
        double d = 0;
        bool whole = false;
        if (const Number* number = json.AsNumber()) {
            shown = number->Text();
            // The exact way matters above 2^53: 9007199254740993 keeps its last digit here, while
            // a double would turn it into 9007199254740992.
            whole = number->ToInt64(value);
            // A whole number in another form ("7.0", "1E3"), or one beyond 64 bits.
            if (!whole && !number->ToDouble(d)) Fail(QStringLiteral("%1 is out of the range of %2").arg(shown, type->Name()));
        } else if (NumberText(json, d)) {
            const QString text = json.AsString()->Value().trimmed();
            shown = QLatin1Char('"') + json.AsString()->Value() + QLatin1Char('"');
            // Digits alone are read exactly, also beyond the 53 bits of a double.
            static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
            if (digits.match(text).hasMatch()) {
                bool exact = false;
                const qlonglong parsed = text.toLongLong(&exact);
                // Digits beyond 64 bits leave whole false, so the double already in d goes to the
                // range check below: "9223372036854775808" is 2^63 there and is refused.
                if (exact) value = parsed;
                whole = exact;
            }
            if (!whole && !std::isfinite(d)) Fail(QStringLiteral("%1 is out of the range of %2").arg(shown, type->Name()));
        } else {
            Expected(QStringLiteral("a number (%1)").arg(type->Name()), json);
        }
        if (!whole) {
            if (d != std::trunc(d)) Fail(QStringLiteral("%1 is not a whole number (%2)").arg(shown, type->Name()));
            // Both limits are powers of two and exact as doubles. The upper one is excluded
            // because 2^63 is one more than int64_t holds, and converting a double outside the
            // range is undefined.
            if (d < -9223372036854775808.0 || d >= 9223372036854775808.0)
                Fail(QStringLiteral("%1 is out of the range of %2").arg(shown, type->Name()));
            value = int64_t(d);
        }
        // The bounds of the target type are applied last, so the narrowing casts in ReadValue lose
        // nothing. For a UInt32 member -1 and 4294967296 are both refused.
        if (value < min || value > max)
            Fail(QStringLiteral("%1 is out of the range of %2").arg(shown, type->Name()));
        return value;
    }

    // "1e400" is reported as out of range, while "1e-400" is read as zero. Text in a string that
    // parses to an infinity or NaN is refused as not being a number.
    double FloatOf(const Node& json, const TypeInfo* type) const {
        double value = 0;
        if (const Number* number = json.AsNumber()) {
            if (!number->ToDouble(value))
                Fail(QStringLiteral("%1 is out of the range of %2").arg(number->Text(), type->Name()));
        } else if (!NumberText(json, value) || !std::isfinite(value)) {
            Expected(QStringLiteral("a number (%1)").arg(type->Name()), json);
        }
        return value;
    }

    TValue ReadVariant(const Node& json, const TypeInfo* type) {
        switch (json.Type()) {
        case NodeType::String: return TValue(json.AsString()->Value());
        case NodeType::True:
        case NodeType::False: return TValue(json.IsTrue());
        case NodeType::Null: return TValue::Null();
        case NodeType::Number: {
            int64_t whole = 0;
            // The written form picks the kind: 7 becomes an Int32, 3000000000 an Int64, and 7.0 a
            // double, since ToInt64 does not accept the point.
            if (!json.AsNumber()->ToInt64(whole)) return TValue(FloatOf(json, type));
            if (whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<int32_t>::max())
                return TValue(int32_t(whole));
            return TValue(whole);
        }
        case NodeType::Object:
        case NodeType::Array: break;
        }
        Expected(QStringLiteral("a string, number, Boolean or null (Variant)"), json);
    }

    // Apart from variants, the kinds handled here refuse null, so callers that give null a meaning
    // must deal with it first, as ReadField and ReadList do.
    TValue ReadValue(const Node& json, const TypeInfo* type) {
        switch (type->Kind()) {
        case TypeKind::String: return TValue(StringOf(json, type));
        case TypeKind::Char: {
            const QString& text = StringOf(json, type);
            // The size counts UTF-16 units, so a character that needs a surrogate pair is two long
            // and is refused.
            if (text.size() != 1) Fail(QStringLiteral("a string of one character expected (%1)").arg(type->Name()));
            return TValue(text[0]);
        }
        case TypeKind::Int32:
            return TValue(int32_t(IntegerOf(json, type, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max())));
        case TypeKind::UInt32:
            return TValue(uint32_t(IntegerOf(json, type, 0, std::numeric_limits<uint32_t>::max())));
        case TypeKind::Int64:
            return TValue(IntegerOf(json, type, std::numeric_limits<int64_t>::min(),
                                    std::numeric_limits<int64_t>::max()));
        case TypeKind::Double: return TValue(FloatOf(json, type));
        case TypeKind::Currency: return TValue(rtl::Currency::FromDouble(FloatOf(json, type)));
        case TypeKind::Boolean:
            if (!json.IsBoolean()) Expected(QStringLiteral("true or false"), json);
            return TValue(json.IsTrue());
        case TypeKind::DateTime:
        case TypeKind::Date:
        case TypeKind::Time: {
            const QString& text = StringOf(json, type);
            rtl::TDateTime value = 0;
            if (!rtl::TryIsoToDateTime(text, value))
                Fail(QStringLiteral("\"%1\" is not a date-time in the ISO 8601 form").arg(text));
            // No shift to local time is made at this point, in line with JsonModelSettings, which
            // writes dates as UTC.
            return TValue::FromDateTime(value);
        }
        case TypeKind::Enum: {
            const QString& text = StringOf(json, type);
            int ordinal = type->EnumOrdinalOf(text);
            // Runs when the exact lookup found nothing, and takes the first name that differs in
            // case alone. The position in EnumNames is used as the ordinal.
            for (int i = 0; ordinal < 0 && i < type->EnumNames().size(); ++i) {
                if (type->EnumNames()[i].compare(text, Qt::CaseInsensitive) == 0) ordinal = i;
            }
            if (ordinal < 0) Fail(QStringLiteral("\"%1\" is no value of %2").arg(text, type->Name()));
            return TValue(int32_t(ordinal));
        }
        case TypeKind::Guid: {
            const QString& text = StringOf(json, type);
            rtl::TGUID guid;
            if (!rtl::TGUID::TryParse(text, guid)) Fail(QStringLiteral("\"%1\" is not a GUID").arg(text));
            return TValue(guid);
        }
        case TypeKind::Variant: return ReadVariant(json, type);
        case TypeKind::ByteArray: {
            const Array* array = json.AsArray();
            if (!array) Expected(QStringLiteral("an array of bytes"), json);
            QByteArray bytes;
            bytes.reserve(array->Count());
            for (int i = 0; i < array->Count(); ++i) {
                m_path.Push(i);
                // The index on the path makes a bad byte show up as, for example, data[3]. Values
                // from 128 up are stored by their bit pattern and come back unchanged through the
                // uint8_t cast in WriteValue.
                bytes.append(char(IntegerOf(*array->Items()[size_t(i)], type, 0, 255)));
                m_path.Pop();
            }
            return TValue(bytes);
        }
        case TypeKind::Nullable: return ReadValue(json, type->ElementType());
        // Objects and lists are handled in ReadField and ReadList, which also pass on ownership; a
        // class or lazy type that gets this far is refused below.
        case TypeKind::Class:
        case TypeKind::Proxy: break;
        }
        Fail(QStringLiteral("%1 has no JSON form").arg(type->Name()));
    }
};

}  // namespace

// The form the reader here understands: convention keys, ISO 8601 dates, and bytes as number
// arrays. Dates are written without a time shift, and fields that are not finite are left out, so
// on reading they keep the value the target already has.
MarshalSettings JsonModelSettings() {
    MarshalSettings settings;
    settings.DateIsUTC = true;
    settings.Dates = DateFormat::ISO8601;
    settings.Bytes = BytesFormat::Array;
    settings.Case = IdentCase::Camel;
    settings.ExcludeSpecialValues = true;
    return settings;
}

// The function captures the bare pointer, so the object must still exist when the walk runs. Each
// run makes its own Writer, so the walk can be repeated with a clean path and depth.
ObjectWalk ObjectFieldsWalk(const rtl::TObject* object) {
    return [object](Converter& converter, const MarshalSettings& settings) {
        Writer(converter, settings, object).WriteRoot(object);
    };
}

std::unique_ptr<Node> ObjectToJsonValue(const rtl::TObject* object) {
    Converter converter;
    const MarshalSettings settings = JsonModelSettings();
    Writer(converter, settings, object).WriteRoot(object);
    // A null object still gives a node, a JSON null, because WriteRoot sends that event to the
    // converter.
    return converter.TakeResult();
}

// The temporary tree lives until the whole expression ends, so ToJson can read it by reference.
QString ObjectToJsonString(const rtl::TObject* object) { return ToJson(*ObjectToJsonValue(object)); }

// The class is looked up from the target itself, and its lists are filled in place. Here a JSON
// null raises unless the target is a list, which it empties.
void JsonToObject(const Node& value, rtl::TObject* target) {
    const ClassInfo* cls = meta::ClassOf(target);
    if (!cls) throw EConversionError(QStringLiteral("JSON conversion failed: the target's class is not registered"));
    Reader(cls).ReadInto(value, target, cls);
}

std::unique_ptr<rtl::TObject> JsonToNewObject(const Node& value, const meta::ClassInfo* cls) {
    // Tested before the null value, so a missing class raises even when the document holds nothing
    // but null.
    if (!cls) throw EConversionError(QStringLiteral("JSON conversion failed: no class to read into"));
    if (value.IsNull()) return nullptr;
    return Reader(cls).ReadNew(value, cls);
}

std::unique_ptr<rtl::TObject> JsonTextToNewObject(QStringView text, const meta::ClassInfo* cls) {
    // Blank text counts as no object and returns before the class is looked at, so here a null cls
    // does not raise.
    if (text.trimmed().isEmpty()) return nullptr;
    const std::unique_ptr<Node> value = Parse(text);
    return JsonToNewObject(*value, cls);
}

const meta::ClassInfo* RegisteredClass(const std::type_info& type) {
    const ClassInfo* cls = meta::Registry::Instance().FindClass(type);
    if (!cls)
        throw EConversionError(
            QStringLiteral("JSON conversion failed: class %1 is not registered").arg(QLatin1String(type.name())));
    // The result is not null, so callers can use it without a test. The name in the message above
    // is the compiler's own spelling from type_info and may differ from the name in the source.
    return cls;
}

}  // namespace json
