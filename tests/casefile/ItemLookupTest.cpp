// The filterable caption list: stages while typing and deleting, word matching, and
// which objects SetItems frees.

#include "casefile/ItemLookup.h"

#include "platform/rtl/Object.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An object with a caption that counts how many of its kind are alive.
class Named : public rtl::TObject {
public:
    explicit Named(QString name) : name(std::move(name)) { ++alive; }
    ~Named() override { --alive; }
    QString name;
    static inline int alive = 0;
};

class ItemLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        lookup.SetOnItemLookupObjectToString([](rtl::TObject* obj) { return static_cast<Named*>(obj)->name; });
    }

    void Set(const QStringList& names) {
        owned.clear();
        std::vector<rtl::TObject*> objects;
        for (const QString& name : names) {
            owned.push_back(std::make_unique<Named>(name));
            objects.push_back(owned.back().get());
        }
        lookup.SetItems(objects, false);
    }

    QStringList Shown() const {
        QStringList names;
        for (const TItemLookupEntry& entry : lookup.FilteredList()) names << static_cast<Named*>(entry.object)->name;
        return names;
    }
    QStringList StageTexts() const {
        QStringList texts;
        for (const auto& stage : lookup.Stages()) texts << stage->filter;
        return texts;
    }

    std::vector<std::unique_ptr<Named>> owned;
    TItemLookup lookup;
};

const QStringList kCaptions{QStringLiteral("Red Lamp"), QStringLiteral("red chair"), QStringLiteral("Blue Lamp")};

// Typing on filters only the newest stage; deleting steps back to a kept stage
// without filtering; text that neither extends nor shortens starts from a kept prefix
// or from all captions.
TEST_F(ItemLookupTest, StagesFollowTypingAndDeleting) {
    Set(kCaptions);
    struct Step {
        const char* typed;
        QStringList stages;
        QStringList shown;
    };
    const QStringList lamps{QStringLiteral("Red Lamp"), QStringLiteral("Blue Lamp")};
    const Step steps[] = {
        {"l", {"l"}, lamps},
        {"la", {"l", "la"}, lamps},
        {"lam", {"l", "la", "lam"}, lamps},
        {"lamp", {"l", "la", "lam", "lamp"}, lamps},
        {"la", {"l", "la"}, lamps},                       // deleted back: the kept stage
        {"lr", {"l", "lr"}, {}},                          // shares "l": built from the first stage
        {"red", {"red"}, {"Red Lamp", "red chair"}},      // shares nothing: from all captions
        {"", {}, kCaptions},                              // empty: everything, no stage
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        lookup.Filter(QString::fromLatin1(step.typed));
        EXPECT_EQ(StageTexts(), step.stages);
        EXPECT_EQ(Shown(), step.shown);
        EXPECT_EQ(lookup.FilterCount(), Shown().size());
    }
    EXPECT_EQ(lookup.TotalCount(), 3);
}

TEST_F(ItemLookupTest, DeletingBackKeepsTheStagesAlreadyComputed) {
    Set(kCaptions);
    for (const char* typed : {"l", "la", "lam", "lamp"}) lookup.Filter(QString::fromLatin1(typed));
    const TItemLookupFilterItem* first = lookup.Stages()[0].get();
    const TItemLookupFilterItem* second = lookup.Stages()[1].get();
    lookup.Filter(QStringLiteral("la"));
    ASSERT_EQ(lookup.Stages().size(), 2u);
    EXPECT_EQ(lookup.Stages()[0].get(), first);
    EXPECT_EQ(lookup.Stages()[1].get(), second);
    EXPECT_EQ(lookup.CurrentFilter(), QStringLiteral("la"));
    // Typing on from there narrows the kept stage.
    lookup.Filter(QStringLiteral("la b"));
    EXPECT_EQ(lookup.Stages()[1].get(), second);
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Blue Lamp")});
}

TEST_F(ItemLookupTest, WordsMatchInAnyOrderAndExtraBlanksChangeNothing) {
    Set(kCaptions);
    lookup.Filter(QStringLiteral("lamp red"));
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Red Lamp")});
    const TItemLookupFilterItem* stage = lookup.Stages().back().get();
    for (const char* same : {"lamp  red", " lamp red ", "LAMP\tRED"}) {
        SCOPED_TRACE(same);
        lookup.Filter(QString::fromLatin1(same));
        EXPECT_EQ(lookup.Stages().size(), 1u);
        EXPECT_EQ(lookup.Stages().back().get(), stage);
        EXPECT_EQ(lookup.CurrentFilter(), QStringLiteral("lamp red"));  // keeps its own blanks
    }
}

// Only the letters A to Z fold: an accented capital matches only itself.
TEST_F(ItemLookupTest, OnlyAsciiLettersIgnoreCase) {
    Set({QStringLiteral("Émile Fan"), QStringLiteral("émile heater")});
    const struct {
        const char* typed;
        QStringList shown;
    } cases[] = {
        {"É", {"Émile Fan"}},
        {"é", {"émile heater"}},
        {"FAN", {"Émile Fan"}},
        {"MILE", {"Émile Fan", "émile heater"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        lookup.Filter(QString());
        lookup.Filter(QString::fromUtf8(c.typed));
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(ItemLookupTest, SetItemsFreesTheObjectsOfThePreviousCallButNotThosePassedAgain) {
    ASSERT_EQ(Named::alive, 0);
    auto* a = new Named(QStringLiteral("a"));
    auto* b = new Named(QStringLiteral("b"));
    lookup.SetItems({a, b, a}, true);  // nothing held before: nothing freed
    EXPECT_EQ(Named::alive, 2);
    lookup.Filter(QStringLiteral("a"));
    auto* c = new Named(QStringLiteral("c"));
    lookup.SetItems({b, c}, true);  // frees a once, keeps b
    EXPECT_EQ(Named::alive, 2);
    EXPECT_TRUE(lookup.Stages().empty());
    EXPECT_TRUE(lookup.CurrentFilter().isEmpty());
    ASSERT_EQ(lookup.UnFilteredList().size(), 2u);
    EXPECT_EQ(lookup.UnFilteredList()[1].caption, QStringLiteral("c"));
    lookup.SetItems({}, false);  // not asked to free: b and c stay the caller's
    EXPECT_EQ(Named::alive, 2);
    delete b;
    delete c;
}

TEST_F(ItemLookupTest, ClearDropsItemsAndStagesWithoutFreeing) {
    Set(kCaptions);
    lookup.Filter(QStringLiteral("lamp"));
    lookup.Clear();
    EXPECT_EQ(lookup.TotalCount(), 0);
    EXPECT_EQ(lookup.FilterCount(), 0);
    EXPECT_TRUE(lookup.Stages().empty());
    EXPECT_EQ(Named::alive, 3);
}

// A run of entries replaced gives what SetItems gives for the list so changed: the
// captions of the new objects, the stages dropped, nothing freed; a run past the end
// is cut at the end.
TEST_F(ItemLookupTest, ReplacingARunEqualsSettingTheChangedList) {
    struct Case {
        const char* what;
        size_t first, count;
        QStringList added;
        QStringList shown;
    };
    const Case cases[] = {
        {"one taken out", 1, 1, {}, {QStringLiteral("Red Lamp"), QStringLiteral("Blue Lamp")}},
        {"one replaced by two", 0, 1, {QStringLiteral("Green Lamp"), QStringLiteral("Desk")},
         {QStringLiteral("Green Lamp"), QStringLiteral("Desk"), QStringLiteral("red chair"), QStringLiteral("Blue Lamp")}},
        {"put in at the end", 3, 0, {QStringLiteral("Sofa")},
         {QStringLiteral("Red Lamp"), QStringLiteral("red chair"), QStringLiteral("Blue Lamp"), QStringLiteral("Sofa")}},
        {"a run past the end", 2, 5, {}, {QStringLiteral("Red Lamp"), QStringLiteral("red chair")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(kCaptions);
        lookup.Filter(QStringLiteral("lamp"));
        std::vector<std::unique_ptr<Named>> added;
        std::vector<rtl::TObject*> objects;
        for (const QString& name : c.added) {
            added.push_back(std::make_unique<Named>(name));
            objects.push_back(added.back().get());
        }
        lookup.ReplaceItems(c.first, c.count, objects);
        EXPECT_TRUE(lookup.Stages().empty());
        EXPECT_EQ(lookup.CurrentFilter(), QString());
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(lookup.TotalCount(), int(c.shown.size()));
        EXPECT_EQ(Named::alive, 3 + int(c.added.size()));
        QStringList captions;
        for (const TItemLookupEntry& entry : lookup.UnFilteredList()) captions << entry.caption;
        QStringList lowered;
        for (const QString& name : c.shown) lowered << name.toLower();
        EXPECT_EQ(captions, lowered);
        lookup.Filter(QStringLiteral("lamp"));
        QStringList lamps;
        for (const QString& name : c.shown)
            if (name.toLower().contains(QStringLiteral("lamp"))) lamps << name;
        EXPECT_EQ(Shown(), lamps);
        lookup.Clear();
    }
}

TEST(SearchWordsTest, SplitsAtRunsOfBlanksAndControlCharacters) {
    EXPECT_EQ(SearchWords(QStringLiteral("  a\t\tbc \r\nd ")), (QStringList{"a", "bc", "d"}));
    EXPECT_TRUE(SearchWords(QStringLiteral(" \t ")).isEmpty());
    EXPECT_EQ(SearchWords(QStringLiteral("x\u00A0y")), QStringList{QStringLiteral("x\u00A0y")});  // no-break space stays
}

}  // namespace
