// One measures document read from and written to its text.

#include "engine/proposal/MeasureHelper.h"

#include "platform/json/Json.h"
#include "tests/engine/proposal/support/MeasuresFixture.h"

namespace {

// Checks a helper that holds one measures document: it is filled from text, edited in memory and
// written back as text. Measures are found by exact id or by position, and a measure that is added
// gets new identifiers, so it can be looked up by position but no longer by the id it came with.
class MeasureHelperTest : public MeasuresFixture {};

TEST_F(MeasureHelperTest, ReadsEditsAndWritesADocument) {
    TMeasureHelper helper;
    EXPECT_TRUE(helper.ToJSONString().isEmpty());
    EXPECT_EQ(helper.GetMeasure(QStringLiteral("m1")), nullptr);
    // A JSON null gives an empty document, which is written as such, while a helper that has read
    // nothing writes empty text.
    helper.FromJSONString(QStringLiteral("null"));
    EXPECT_EQ(helper.ToJSONString(), QStringLiteral(R"({"items":[]})"));

    helper.FromJSONString(QStringLiteral(R"({"items":[{"id":"m1","title":"One"},{"id":"m2"}]})"));
    EXPECT_EQ(helper.GetMeasure(QStringLiteral("m1"))->title, QStringLiteral("One"));
    EXPECT_EQ(helper.GetMeasure(QStringLiteral("M1")), nullptr);  // ids compare exactly
    EXPECT_EQ(helper.GetMeasure(1)->id, QStringLiteral("m2"));
    EXPECT_EQ(helper.GetMeasure(2), nullptr);

    auto added = std::make_unique<Measure>();
    added->id = QStringLiteral("template-7");
    added->usage = QStringLiteral("Proposal");
    auto* incentive = new ManualIncentive();
    incentive->id = QStringLiteral("i1");
    added->manualIncentives.Add(incentive);
    helper.AddMeasure(std::move(added));
    const Measure* stored = helper.GetMeasure(2);
    // The id the measure came with becomes its template id. The new id has 38 characters, the
    // length of a GUID in braces, and the incentive inside is given a new id too.
    EXPECT_EQ(stored->templateMeasureID, QStringLiteral("template-7"));
    EXPECT_EQ(stored->id.size(), 38);
    EXPECT_NE(stored->manualIncentives[0]->id, QStringLiteral("i1"));
    EXPECT_EQ(stored->usage, QStringLiteral("Proposal"));

    helper.DeleteMeasure(QStringLiteral("M2"));  // no such id: nothing
    helper.DeleteMeasure(QStringLiteral("m2"));
    helper.FromJSONString(helper.ToJSONString());
    EXPECT_EQ(helper.measures()->items.Count(), 2);
    EXPECT_EQ(helper.GetMeasure(1)->templateMeasureID, QStringLiteral("template-7"));
}

TEST_F(MeasureHelperTest, TextThatIsNoDocumentLeavesTheDocumentAsItWas) {
    TMeasureHelper helper;
    helper.FromJSONString(QStringLiteral(R"({"items":[{"id":"m1"}]})"));
    // The text must be parsed in full before the held document is replaced, or a failed read would
    // lose m1.
    EXPECT_ANY_THROW(helper.FromJSONString(QStringLiteral("{broken")));
    EXPECT_NE(helper.GetMeasure(QStringLiteral("m1")), nullptr);
}

}  // namespace
