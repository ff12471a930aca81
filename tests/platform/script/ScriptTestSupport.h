#pragma once
// Fixtures for the interpreter tests: an interpreter that records errors and
// messages, a "Check" object through which corpus scripts report their checks,
// and hand-written host bindings that stand in for the registry-driven ones.

#include "platform/script/Interpreter.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace scripttest {

// Records every error and ShowMessage text of one interpreter.
struct Recorder {
    std::vector<script::ScriptError> Errors;
    QStringList Messages;

    void Attach(script::Interpreter& in);
    QString Describe() const;  // errors as "message (line:col)" for failure output
};

// The object "Check" of the corpus: Check.Equal(actual, expected, label) compares
// strictly (same kind and value), Check.IsTrue(condition, label).
class CheckObject : public rtl::TObject {
public:
    QStringList Failures;
    int Passed = 0;
};
std::shared_ptr<const script::IHostClass> CheckClass();

// A string list scripts create with TKelvaneStringList.CreateList: Add, Count,
// Strings[i] (the default property), Text, Clear, IndexOf. Counts live instances.
class TestStringList : public rtl::TObject {
public:
    TestStringList() { ++Live; }
    ~TestStringList() override { --Live; }
    QStringList Items;
    static int Live;
};
std::shared_ptr<const script::IHostClass> StringListClass();

// One record of a list: Name and Cost.
class TestItem : public rtl::TObject {
public:
    QString Name;
    double Cost = 0;
};
std::shared_ptr<const script::IHostClass> ItemClass();

// A list of records reached as obj.items: Count and Items[i] (default property).
class TestItemList : public rtl::TObject {
public:
    std::vector<std::unique_ptr<TestItem>> Items;
};
std::shared_ptr<const script::IHostClass> ItemListClass();

// A data-access object like the one scripts know as TAVO.
//   GetProperty(name), SetProperty(name, value)  values kept in Values
//   Sum(a, b [, c])                              numbers added
//   Fail(text)                                    raises rtl::EConvertError(text)
//   Version                                       42
//   Nested(depth)                                 calls OnNested(depth)
//   items (read-only)                             the TestItemList
//   Title (read/write), Tags[i] (indexed, read/write, not the default)
class TestAccessor : public rtl::TObject {
public:
    TestAccessor();
    QHash<QString, rtl::Variant> Values;
    TestItemList Utilities;
    QString Title;
    QStringList Tags{QString(), QString(), QString()};
    std::function<rtl::Variant(int depth)> OnNested;
    int Calls = 0;
};
std::shared_ptr<const script::IHostClass> AccessorClass();

// An interpreter with the test classes defined, "TAVO" and "Check" added, and a recorder.
struct TestHost {
    script::Interpreter In;
    Recorder Record;
    TestAccessor Accessor;
    CheckObject Check;

    TestHost();
};

}  // namespace scripttest
