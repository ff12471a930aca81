// Funding-source look-ups over the funding sources of a file's program, taken from
// the application object's cache.

#include "engine/proposal/FundingSources.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "documents/DocumentsRegistration.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Checks the look-ups over the funding sources of a file's program: cost rows by catalogue item,
// positions by name, contained items and default incentives. A fake cache keyed by program id owns
// a set read from a JSON constant, and SetFile makes the helper borrow that set through the
// application object. When no set can be taken, the helper holds an empty one of its own. The
// program's id, its text and the cache entry must be set before SetFile. The last test needs none
// of this and reads stored text directly.
class FakeFundingSourcesCache : public IProgramFundingSourcesCache {
public:
    // The map keeps ownership and the caller gets a borrowed pointer, or null for an id that was
    // never stored.
    TFundingSources* FindProgramFundingSources(const rtl::TGUID& programID) const override {
        auto it = sources.find(programID);
        return it == sources.end() ? nullptr : it->second.get();
    }
    std::map<rtl::TGUID, std::unique_ptr<TFundingSources>> sources;
};

// Three sources, the first with two rows for "CAT-1"; names with a blank, a comma
// and a quote.
const char16_t* const kSources =
    uR"({"fundingSources":[)"
    uR"({"name":"Utility Rebate","defaultIncentivePercentage":25.5,"costItems":[)"
    uR"({"id":"r1","catalogItemID":"CAT-1","materialPrice":10},{"id":"r2","catalogItemID":"cat-2"},)"
    uR"({"id":"r3","catalogItemID":"CAT-1","materialPrice":12}]},)"
    uR"({"name":"State, \"Green\" Fund","defaultIncentivePercentage":10,"costItems":[)"
    uR"({"id":"s1","catalogItemID":"CAT-2"},{"id":"s2","catalogItemID":"CAT-1"},{"id":"s3","catalogItemID":"a-0"}]},)"
    uR"({"name":"Plain","costItems":[{"id":"p1","catalogItemID":"CAT-3"}]},)"
    uR"({"name":"Plain","defaultIncentivePercentage":99,"costItems":[]}]})";

class FundingSourceHelper : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    void SetUp() override {
        app.fundingSourcesCache = &cache;
        program.ID = cachedID;
        // Any non-empty text serves. It is not JSON, so a helper that parsed it instead of asking
        // the cache could not end up with the four sources.
        program.SetFundingSources(QStringLiteral("stored text"));
        cache.sources[cachedID] = json::JsonToObject<TFundingSources>(QStringView(kSources));
        file.Set_Program(&program);
        helper.SetFile(&file);
    }

    // Looks up by cachedID and not by the program's current id, so it still finds the set after a
    // test has given the program another id.
    TFundingSources* Sources() { return cache.sources.at(cachedID).get(); }

    const rtl::TGUID cachedID = rtl::TGUID::NewGuid();
    FakeFundingSourcesCache cache;
    FakeApplication app;
    // Declared after app, so it is destroyed before the application object it refers to.
    ApplicationScope scope{&app};
    TIBF_Program program;
    TIBF_File file;
    // Declared last and so destroyed first, while the cache that owns the borrowed set still
    // exists.
    TFundingSourceHelper helper;
};

TEST_F(FundingSourceHelper, BindsToTheCachedSourcesOfTheFilesProgram) {
    EXPECT_EQ(helper.fundingSources(), Sources());  // borrowed, not copied
    // A helper that was never given a file has no set at all, unlike one bound to a null file,
    // which gets an empty set. The look-ups have to cope with the null pointer too.
    TFundingSourceHelper unbound;
    EXPECT_EQ(unbound.fundingSources(), nullptr);
    EXPECT_EQ(unbound.GetFundingSourceNamesAsCommaString(), QString());
    EXPECT_TRUE(unbound.GetIndexesFromIDs(QStringLiteral("Plain")).isEmpty());
    EXPECT_EQ(unbound.GetCostItemsForCatalogIDAndFundingSource(QStringLiteral("CAT-3"), 0), nullptr);
}

TEST_F(FundingSourceHelper, CostRowsOfACatalogueItem) {
    // The rows come source by source, and in stored order within a source: r1 and r3 of the first,
    // then s2 of the second. The "cat-2" row between r1 and r3 is passed over.
    const auto entries = helper.GetCostItemsForCatalogID(QStringLiteral("CAT-1"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, QStringLiteral("Utility Rebate"));
    EXPECT_EQ(entries[0].costItem->id, QStringLiteral("r1"));
    EXPECT_EQ(entries[1].name, QStringLiteral("Utility Rebate"));
    EXPECT_EQ(entries[1].costItem->id, QStringLiteral("r3"));
    EXPECT_EQ(entries[2].name, QStringLiteral("State, \"Green\" Fund"));
    EXPECT_EQ(entries[2].costItem->id, QStringLiteral("s2"));
    EXPECT_TRUE(helper.GetCostItemsForCatalogID(QStringLiteral("cat-1")).empty());  // exact comparison

    struct Case {
        const char* catalogId;
        int index;
        const char* rowId;  // nullptr: none
    };
    // The index is a position in the list of four sources, so 0 to 3 are in range and anything
    // else gives null. "CAT-2" at 0 finds nothing because the first source spells it "cat-2".
    const Case cases[] = {
        {"CAT-1", 0, "r3"},  // the last matching row of the source
        {"CAT-1", 1, "s2"},
        {"cat-2", 0, "r2"},
        {"CAT-2", 0, nullptr},
        {"CAT-3", 2, "p1"},
        {"CAT-3", 3, nullptr},
        {"CAT-1", -1, nullptr},
        {"CAT-1", 4, nullptr},  // the number of sources
        {"CAT-1", 1000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.catalogId) + " @ " + std::to_string(c.index));
        const FundingSourceCost* row =
            helper.GetCostItemsForCatalogIDAndFundingSource(QString::fromUtf8(c.catalogId), c.index);
        if (!c.rowId) {
            EXPECT_EQ(row, nullptr);
        } else {
            // Stops the test here when no row was found, before the next line would dereference
            // null.
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->id, QString::fromUtf8(c.rowId));
        }
    }
}

TEST_F(FundingSourceHelper, NamesAsCommaTextAndBackToPositions) {
    // A name with a blank, a comma or a quote is put in quotes and its inner quotes are doubled;
    // "Plain" stays bare. The text must be readable again by GetIndexesFromIDs, which the second
    // check relies on.
    const QString names = helper.GetFundingSourceNamesAsCommaString();
    EXPECT_EQ(names, QStringLiteral(R"("Utility Rebate","State, ""Green"" Fund",Plain,Plain)"));
    // The second "Plain" is never found: the first source of a name wins.
    EXPECT_EQ(helper.GetIndexesFromIDs(names), QList<int>({0, 1, 2, 2}));

    struct Case {
        const char* ids;
        QList<int> indexes;
    };
    // Positions follow the order of the text and repeat when a name repeats; unknown names are
    // dropped without leaving a gap.
    const Case cases[] = {
        {"", {}},
        {"Plain", {2}},
        {"Unknown,Plain", {2}},
        {"plain", {}},  // exact comparison
        {"Plain,\"Utility Rebate\",Plain", {2, 0, 2}},
        {"Utility Rebate", {}},  // unquoted, the blank separates two unknown names
        {"Plain Plain", {2, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(helper.GetIndexesFromIDs(QString::fromUtf8(c.ids)), c.indexes) << c.ids;
}

TEST_F(FundingSourceHelper, ContainedItemsAreSortedAndUniqueIgnoringCase) {
    // Source 0 is visited first, so its "cat-2" stays and the "CAT-2" of source 1 is dropped; the
    // reversed order below keeps "CAT-2". Sorting ignores case as well, or "CAT-1" would come
    // before "a-0".
    EXPECT_EQ(helper.GetListOfContainedItems({0, 1}),
              QStringList({QStringLiteral("a-0"), QStringLiteral("CAT-1"), QStringLiteral("cat-2")}));
    EXPECT_EQ(helper.GetListOfContainedItems({1, 0}),
              QStringList({QStringLiteral("a-0"), QStringLiteral("CAT-1"), QStringLiteral("CAT-2")}));
    // Positions -1 and 4 lie outside the four sources and are skipped, and the repeated 2 adds its
    // item once.
    EXPECT_EQ(helper.GetListOfContainedItems({-1, 2, 4, 2}), QStringList({QStringLiteral("CAT-3")}));
    EXPECT_TRUE(helper.GetListOfContainedItems({}).isEmpty());
    // Position 3 is the second "Plain", which exists but has no cost items.
    EXPECT_TRUE(helper.GetListOfContainedItems({3}).isEmpty());
}

TEST_F(FundingSourceHelper, DefaultIncentiveOfTheFirstSourceWithTheName) {
    EXPECT_EQ(helper.GetFundingSourceDefaultIncentive(QStringLiteral("Utility Rebate")), 25.5);
    // The first "Plain" has no percentage and so answers 0; the 99 of the second is not reached.
    EXPECT_EQ(helper.GetFundingSourceDefaultIncentive(QStringLiteral("Plain")), 0.0);
    EXPECT_EQ(helper.GetFundingSourceDefaultIncentive(QStringLiteral("utility rebate")), 0.0);
    EXPECT_EQ(helper.GetFundingSourceDefaultIncentive(QStringLiteral("Missing")), 0.0);
}

// A program without funding sources, or sources the cache does not hold, give an
// empty set of the helper's own: every look-up answers none, 0 or empty.
TEST_F(FundingSourceHelper, EmptySetWhenNoSourcesAreTaken) {
    TIBF_File fileWithoutProgram;
    struct Case {
        const char* name;
        std::function<TIBF_File*()> prepare;
    };
    const Case cases[] = {
        {"no file", [] { return nullptr; }},
        {"no program", [&] { return &fileWithoutProgram; }},
        {"FundingSources without value", [&] { program.SetFundingSources(rtl::Nullable<QString>()); return &file; }},
        {"empty FundingSources", [&] { program.SetFundingSources(QString()); return &file; }},
        {"not in the cache", [&] { program.ID = rtl::TGUID::NewGuid(); return &file; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFundingSourceHelper empty;
        empty.SetFile(c.prepare());
        // Even without a file there must be a set, and the lines below dereference it.
        ASSERT_NE(empty.fundingSources(), nullptr);
        // The set has to be the helper's own, so that a failed look-up can't show the rows of the
        // cached program.
        EXPECT_NE(empty.fundingSources(), Sources());
        EXPECT_EQ(empty.fundingSources()->fundingSources.Count(), 0);
        EXPECT_TRUE(empty.GetCostItemsForCatalogID(QStringLiteral("CAT-1")).empty());
        EXPECT_EQ(empty.GetCostItemsForCatalogIDAndFundingSource(QStringLiteral("CAT-1"), 0), nullptr);
        EXPECT_TRUE(empty.GetIndexesFromIDs(QStringLiteral("Plain")).isEmpty());
        EXPECT_TRUE(empty.GetListOfContainedItems({0, 1}).isEmpty());
        EXPECT_EQ(empty.GetFundingSourceDefaultIncentive(QStringLiteral("Plain")), 0.0);
        EXPECT_EQ(empty.GetFundingSourceNamesAsCommaString(), QString());
    }
    FakeApplication plain;  // an application object without the cache
    ApplicationScope withoutCache(&plain);
    // The cases above emptied this value. It is filled again so that an empty text is not what
    // gives the empty set here.
    program.SetFundingSources(QStringLiteral("stored text"));
    TFundingSourceHelper fresh;
    fresh.SetFile(&file);
    EXPECT_EQ(fresh.fundingSources()->fundingSources.Count(), 0);
}

// Rebinding forgets the previous set; the borrowed set is not freed by the helper.
TEST_F(FundingSourceHelper, RebindingForgetsTheBorrowedSet) {
    TFundingSources* borrowed = Sources();
    {
        // The inner block ends this helper before the final count, so that count covers both the
        // rebinding and the destructor: had either freed the set, it would read freed memory.
        TFundingSourceHelper other;
        other.SetFile(&file);
        EXPECT_EQ(other.fundingSources(), borrowed);
        other.SetFile(nullptr);
        EXPECT_NE(other.fundingSources(), borrowed);
    }
    EXPECT_EQ(borrowed->fundingSources.Count(), 4);  // still alive and whole
}

}  // namespace

// The stored text is written from the server's model, whose materialTaxPercentage is a
// text: every form of it reads, and a text that is no number is refused by name.
TEST(ReadFundingSources, TakesTheTaxPercentageAsNumberNumberTextOrEmptyText) {
    // This test does not use the fixture, so it registers the types itself and can also run alone.
    RegisterDocumentsTypes();
    struct Case {
        const char* value;  // the member's JSON value; null: no member
        double expected;
    };
    // Blank text, null and a missing member all read as 0, and a text may use the exponent form:
    // "1E1" gives 10.
    const Case cases[] = {
        {"7.5", 7.5}, {"\"6.25\"", 6.25}, {"\"1E1\"", 10}, {"\"\"", 0}, {"\"  \"", 0}, {"null", 0}, {nullptr, 0},
    };
    for (const Case& c : cases) {
        // The member brings its own trailing comma, so leaving it out altogether still gives valid
        // JSON.
        const QString member = c.value ? QStringLiteral(R"("materialTaxPercentage":%1,)").arg(QString::fromLatin1(c.value))
                                       : QString();
        const QString text = QStringLiteral(R"({"fundingSources":[{"id":"fs1","name":"Utility Rebate","costItems":[)"
                                            R"({"id":"c1","catalogItemID":"LED-1","materialPrice":24.5,%1)"
                                            R"("installationPrice":12,"measurePriority":true,"incentive":null}]}]})")
                                 .arg(member);
        std::unique_ptr<TFundingSources> sources;
        // A throw ends the test here with the text shown; otherwise sources would stay null and be
        // dereferenced below.
        ASSERT_NO_THROW(sources = ReadFundingSources(text)) << text.toStdString();
        ASSERT_EQ(sources->fundingSources.Count(), 1);
        const FundingSourceCost* cost = sources->fundingSources[0]->costItems[0];
        EXPECT_EQ(cost->materialTaxPercentage, c.expected) << text.toStdString();
        EXPECT_EQ(cost->materialPrice, 24.5);
        EXPECT_EQ(cost->catalogItemID, QStringLiteral("LED-1"));
    }
    try {
        ReadFundingSources(QStringLiteral(R"({"fundingSources":[{"costItems":[{"materialTaxPercentage":"six"}]}]})"));
        ADD_FAILURE() << "a text that is no number was read";
    } catch (const json::EConversionError& e) {
        // The message has to name the member, since the text may hold many rows and "six" alone
        // would not tell where to look.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("materialTaxPercentage"))) << e.Message().toStdString();
    }
    // The top level must be an object: an array is refused with the same error type and not read
    // as an empty set.
    EXPECT_THROW(ReadFundingSources(QStringLiteral("[]")), json::EConversionError);
}
