// The round trip of JSON model classes (support/JsonModelRoundTrip.h) over the
// test models, and the checks that it finds what it is there to find.

#include "platform/json/JsonBinding.h"
#include "tests/platform/json/support/JsonModelRoundTrip.h"
#include "tests/platform/json/support/JsonTestSupport.h"
#include "tests_json/JsonTest.h"
#include "tests_json/JsonTestRegistration.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>

namespace {

class JsonModelRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterJsonTestTypes(); }

    static const meta::ClassInfo* Class(const char* name) {
        return meta::Registry::Instance().FindType(QString::fromLatin1(name))->AsClass();
    }

    // The top-level keys named in a list of differences.
    static std::set<QString> Keys(const QStringList& differences) {
        std::set<QString> keys;
        for (const QString& line : differences) keys.insert(line.section(QRegularExpression(QStringLiteral("[.\\[:]")), 0, 0));
        return keys;
    }
};

TEST_F(JsonModelRoundTrip, EveryTestModelKeepsEveryValue) {
    const auto classes = jsontest::JsonModelClasses(u"JsonTest.Models.");
    std::set<QString> names;
    for (const meta::ClassInfo* cls : classes) {
        names.insert(cls->Name());
        const jsontest::RoundTripResult result = jsontest::RoundTrip(cls);
        EXPECT_TRUE(result.Ok()) << cls->Name().toStdString() << ": " << result.Report().toStdString();
    }
    // JSON models that can be created; not plain classes, not abstract ones.
    EXPECT_TRUE(names.count(QStringLiteral("TJsonTestDoc")) && names.count(QStringLiteral("TJsonTestOperand")));
    EXPECT_FALSE(names.count(QStringLiteral("TJsonTestAbstract")) || names.count(QStringLiteral("TJsonTestPlain")));
}

// The filled instance is worth the round trip only when no field keeps the value
// a new object has.
TEST_F(JsonModelRoundTrip, FilledInstanceDiffersInEveryField) {
    for (const char* name : {"JsonTest.Models.TJsonTestValues", "JsonTest.Models.TJsonTestDoc",
                             "JsonTest.Models.TJsonTestDerived"}) {
        SCOPED_TRACE(name);
        const meta::ClassInfo* cls = Class(name);
        const std::unique_ptr<rtl::TObject> fresh(cls->CreateInstance());
        const std::unique_ptr<rtl::TObject> filled = jsontest::MakeFilledInstance(cls);
        std::set<QString> expected;
        for (const meta::FieldInfo* field : cls->Fields()) expected.insert(field->JsonKey());
        EXPECT_EQ(Keys(jsontest::CompareObjects(fresh.get(), filled.get())), expected);
    }
}

TEST_F(JsonModelRoundTrip, CompareObjectsFindsNestedDifferences) {
    const meta::ClassInfo* cls = Class("JsonTest.Models.TJsonTestDoc");
    const auto filled = jsontest::MakeFilledInstance(cls);
    auto* doc = static_cast<TJsonTestDoc*>(filled.get());
    const auto copy = json::JsonToObject<TJsonTestDoc>(json::ObjectToJsonString(doc));
    EXPECT_EQ(jsontest::CompareObjects(doc, copy.get()), QStringList());

    copy->stages[1]->stageID = 7;
    copy->tags.Add(QStringLiteral("extra"));
    copy->head.reset();
    copy->ratios.SetItem(0, copy->ratios[0] + 1e-9);
    const QStringList differences = jsontest::CompareObjects(doc, copy.get());
    ASSERT_EQ(differences.size(), 4) << differences.join(u'\n').toStdString();
    EXPECT_EQ(differences[0], QStringLiteral("stages[1].stageID: %1 != 7").arg(doc->stages[1]->stageID));
    EXPECT_EQ(differences[1], u"tags: 2 elements != 3");
    EXPECT_TRUE(differences[2].startsWith(u"ratios[0]: ")) << differences[2].toStdString();
    EXPECT_EQ(differences[3], u"head: an object != none");
}

// Two fields under one key: the document holds both, a reader fills the first.
TEST_F(JsonModelRoundTrip, FindsADescriptionMistake) {
    const jsontest::RoundTripResult result = jsontest::RoundTrip(Class("JsonTest.Faulty.TJsonTestClash"));
    ASSERT_FALSE(result.Ok());
    EXPECT_TRUE(result.problems[0].startsWith(u"same: ")) << result.Report().toStdString();
}

}  // namespace
