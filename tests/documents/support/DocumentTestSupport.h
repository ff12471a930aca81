#pragma once
// What the tests of the JSON documents share: the application object with a
// signed-in user and an open project file of a chosen type (or none); a clock
// standing at a known local time, five hours ahead of UTC; the keys a class writes;
// a document class's stored-text conversions as one function; the round trip of every
// JSON model class of a unit.

#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/json/Json.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/TimerService.h"
#include "tests/platform/json/support/JsonModelRoundTrip.h"
#include "tests/support/FakeApplication.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>
#include <set>

// The application double of the document tests: a current file of their choice.
class DocumentTestApplication : public FakeApplication {
public:
    DocumentTestApplication() {
        userID = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        userFullname = QStringLiteral("Jo Müller");
    }
    TIBF_File* CurrentFile() const override { return file.get(); }

    // Opens a file of the type (replacing the open one).
    void OpenFile(TEnumFileType type) {
        file = std::make_unique<TIBF_File>();
        file->SetFileType(type);
    }
    void CloseFile() { file.reset(); }

    std::unique_ptr<TIBF_File> file;
};

// Local 2024-03-05 14:30:15.250, UTC 09:30:15.250.
inline rtl::TDateTime TestLocalNow() { return rtl::EncodeDateTime(2024, 3, 5, 14, 30, 15, 250); }

class DocumentTestClock {
public:
    DocumentTestClock() : m_clock(TestLocalNow(), 5.0), m_scope(m_clock) {}

private:
    rtl::FakeClock m_clock;
    rtl::ClockScope m_scope;
};

// The keys a new object of the class (found by its simple name) is written with, in order.
inline QStringList WrittenKeys(const char* className) {
    const meta::TypeInfo* type = meta::Registry::Instance().FindTypeBySimpleName(QString::fromLatin1(className));
    if (!type || !type->AsClass()) return {QStringLiteral("no class ") + QString::fromLatin1(className)};
    const std::unique_ptr<rtl::TObject> object(type->AsClass()->CreateInstance());
    const std::unique_ptr<json::Node> value = json::ObjectToJsonValue(object.get());
    QStringList keys;
    for (const json::Object::Pair& pair : value->AsObject()->Pairs()) keys << pair.name;
    return keys;
}

// A document class through its own stored-text conversions: the text written back
// after reading `text`, or none when reading gives no document.
struct Codec {
    const char* name;
    std::function<std::optional<QString>(const QString&)> readWrite;
    QString emptyDocument;  // what empty text gives, written back
};

// A collection class with static FromString and ToString.
template <class T>
Codec CodecOf(const char* name, const QString& emptyDocument) {
    return {name,
            [](const QString& text) -> std::optional<QString> {
                const std::unique_ptr<T> doc = T::FromString(text);
                if (!doc) return std::nullopt;
                return T::ToString(doc.get());
            },
            emptyDocument};
}

// A document class read by `Parse` and written by its ToJSONString.
template <class T, std::unique_ptr<T> (*Parse)(const QString&)>
Codec CodecOf(const char* name, const char* emptyDocument) {
    return {name,
            [](const QString& text) -> std::optional<QString> {
                const std::unique_ptr<T> doc = Parse(text);
                if (!doc) return std::nullopt;
                return doc->ToJSONString();
            },
            QString::fromLatin1(emptyDocument)};
}

// Every JSON model class of the unit (a qualified-name prefix such as
// u"JSONModelHistory.") written, read and compared, lists filled `depth` deep; the
// unit has classes, among them those named in `expected`. A class added to a unit's
// description is covered without new test code.
inline void ExpectUnitRoundTrips(const char16_t* unit, std::initializer_list<const char*> expected = {},
                                 int depth = 3) {
    const auto classes = jsontest::JsonModelClasses(unit);
    EXPECT_FALSE(classes.empty()) << QString::fromUtf16(unit).toStdString();
    std::set<QString> names;
    for (const meta::ClassInfo* cls : classes) {
        names.insert(cls->Name());
        const jsontest::RoundTripResult result = jsontest::RoundTrip(cls, depth);
        EXPECT_TRUE(result.Ok()) << cls->Name().toStdString() << ": " << result.Report().toStdString();
    }
    for (const char* name : expected) EXPECT_TRUE(names.count(QLatin1String(name))) << name;
}

inline void ExpectUnitsRoundTrip(std::initializer_list<const char16_t*> units) {
    for (const char16_t* unit : units) ExpectUnitRoundTrips(unit);
}
