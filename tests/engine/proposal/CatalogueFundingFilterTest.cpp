// The funding-source part of a catalogue search.

#include "engine/proposal/CatalogueFundingFilter.h"

#include "engine/proposal/FundingSources.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "documents/DocumentsRegistration.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

namespace {

// Checks how a selection of funding source names, given as comma text, becomes the list of
// catalogue item ids that a search is limited to. The cache stub gives the same set for whatever
// program id it is asked, the helper takes that set from the application object when a file is
// bound, and the filter is built from the helper and the names. The application scope, the cache
// and the program's text therefore have to be in place before SetFile runs.
class SourcesCache : public IProgramFundingSourcesCache {
public:
    TFundingSources* FindProgramFundingSources(const rtl::TGUID&) const override { return sources; }
    TFundingSources* sources = nullptr;
};

FundingSource* AddSource(TFundingSources& sources, const QString& name, std::initializer_list<const char*> items) {
    auto* source = new FundingSource();
    source->name = name;
    for (const char* id : items) {
        auto* cost = new FundingSourceCost();
        cost->catalogItemID = QString::fromLatin1(id);
        source->costItems.Add(cost);
    }
    sources.fundingSources.Add(source);
    return source;
}

TEST(CatalogueFundingFilterTest, ActiveOnlyWithSourcesSelected) {
    RegisterDocumentsTypes();
    TFundingSources sources;
    AddSource(sources, QStringLiteral("State Rebate"), {"c2", "c1"});
    AddSource(sources, QStringLiteral("Utility"), {"C1", "c3"});
    SourcesCache cache;
    cache.sources = &sources;
    FakeApplication app;
    app.fundingSourcesCache = &cache;
    ApplicationScope scope{&app};
    TIBF_Program program;
    // The text only has to be non-empty for the cached set to be used; it is no JSON and its
    // content does not matter here.
    program.SetFundingSources(QStringLiteral("stored"));
    TIBF_File file;
    file.Set_Program(&program);
    TFundingSourceHelper helper;
    helper.SetFile(&file);

    EXPECT_FALSE(CatalogueFundingFilter(nullptr, QStringLiteral("Utility")).active);
    EXPECT_FALSE(CatalogueFundingFilter(&helper, QString()).active);
    const TCatalogueFundingFilter one = CatalogueFundingFilter(&helper, QStringLiteral("Utility"));
    EXPECT_TRUE(one.active);
    EXPECT_EQ(one.catalogItemIDs, (QStringList{QStringLiteral("C1"), QStringLiteral("c3")}));
    const TCatalogueFundingFilter both = CatalogueFundingFilter(&helper, helper.GetFundingSourceNamesAsCommaString());
    // Ids are merged ignoring case and sorted: "c2", "c1" of the first source and "C1", "c3" of
    // the second give c1, c2, c3, with the spelling met first kept.
    EXPECT_EQ(both.catalogItemIDs, (QStringList{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}));
    // A selection naming no source is active and lets nothing through.
    const TCatalogueFundingFilter none = CatalogueFundingFilter(&helper, QStringLiteral("Nobody"));
    EXPECT_TRUE(none.active);
    EXPECT_TRUE(none.catalogItemIDs.isEmpty());
    file.Set_Program(nullptr);
}

}  // namespace
