#pragma once
// Round trip of registered JSON model classes through the JSON binding, driven by
// the reflection registry: a test covers every model class, and a class added to
// a description is covered without new test code.
//
//     for (const meta::ClassInfo* cls : jsontest::JsonModelClasses(u"PortalKF.")) {
//         const jsontest::RoundTripResult r = jsontest::RoundTrip(cls);
//         EXPECT_TRUE(r.Ok()) << cls->Name() << ": " << r.Report();
//     }
//
// Link the test target with kelvane_json_roundtrip.

#include "platform/meta/Registry.h"
#include "platform/rtl/Object.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace jsontest {

// A new instance of `cls` in which every field holds a value other than the one a
// new instance holds: texts with quotes, a backslash, a tab and non-ASCII
// characters (one outside the BMP); whole numbers beyond 32 bits (64-bit fields
// beyond 53 bits, which a double cannot hold); floats and date-times that their
// JSON forms keep exactly (15 digits, milliseconds); another enumeration value; a
// new GUID; bytes 0 to 255; nullables with a value. Object members hold such an
// instance of their declared class and owning lists two, down to `depth` levels of
// nesting; deeper members, members of classes that cannot be created and lists
// that do not own their objects keep their default. Object members are taken to
// be owned (the default of JSON models).
std::unique_ptr<rtl::TObject> MakeFilledInstance(const meta::ClassInfo* cls, int depth = 3);

// The fields, recursively, in which two objects differ, one line each with both
// values ("stages[1].stageID: 7 != 8"); empty when they are equal. Floats compare
// exactly, date-times to the millisecond.
QStringList CompareObjects(const rtl::TObject* expected, const rtl::TObject* actual);

struct RoundTripResult {
    QString text;          // the filled instance as JSON
    QStringList problems;  // a failure to write or read, the differences, a second text that differs
    bool Ok() const { return problems.isEmpty(); }
    QString Report() const { return problems.join(QLatin1Char('\n')) + QStringLiteral("\nJSON: ") + text; }
};

// MakeFilledInstance, written as JSON, read into a new instance, compared field by
// field with CompareObjects, and the new instance written again, which must give
// the same text.
RoundTripResult RoundTrip(const meta::ClassInfo* cls, int depth = 3);

// The registered JSON model classes that can be created, in registration order;
// only those whose qualified name starts with `qualifiedNamePrefix` when given.
std::vector<const meta::ClassInfo*> JsonModelClasses(QStringView qualifiedNamePrefix = {});

}  // namespace jsontest
