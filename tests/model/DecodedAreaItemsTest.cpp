// Decoded transport items kept by their text: a text is decoded once for its views
// while it is kept, and once more for its copies, a changed text is decoded afresh, a
// cleared or full store lets its items go, what a caller changes in its copy reaches
// no other caller, and two threads share one store.

#include "tests/model/support/ObjectGraphFixture.h"

#include "model/ModelRegistration.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace objectgraph;

class DecodedAreaItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModelTypes();
        pf = BuildProjectFile(graph, 1, 3);
    }

    // The transport text of the n-th item under another name.
    QString TextNamed(int n, const QString& name) {
        TIBF_AreaItem* item = pf.items[size_t(n)];
        const QString before = item->Name();
        item->SetName(name);
        const QString text = SerializeAreaItemToBase64(item);
        item->SetName(before);
        return text;
    }

    Graph graph;
    ProjectFile pf;
};

TEST_F(DecodedAreaItemsTest, AKeptItemFollowsItsText) {
    FakeApplication app;
    ApplicationScope scope{&app};
    TDecodedAreaItems store;
    const QString first = TextNamed(0, QStringLiteral("first"));

    // The same text: decoded once, one view for every caller; a copy reads the text
    // once more, as the view reads, and keeps it parsed for the next copies.
    const std::shared_ptr<const TIBF_AreaItem> view = store.View(first);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Name(), QStringLiteral("first"));
    EXPECT_EQ(view->ID, pf.items[0]->ID);
    EXPECT_EQ(store.View(first), view);
    EXPECT_EQ(store.View(QString(first)), view) << "a text equal to the kept one, held elsewhere";
    const std::unique_ptr<TIBF_AreaItem> copy = store.Copy(first);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), view.get());
    const QStringList differences = CompareGraphs(view.get(), copy.get());
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(store.Decodes(), 2);
    EXPECT_EQ(store.Count(), 1);

    // The item as the text reads without the store.
    const std::unique_ptr<TIBF_AreaItem> plain = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(first);
    const QStringList fromPlain = CompareGraphs(plain.get(), view.get());
    EXPECT_TRUE(fromPlain.isEmpty()) << fromPlain.join(QLatin1Char('\n')).toStdString();

    // A changed text is decoded afresh; the view of the former text is unchanged.
    const QString changed = TextNamed(0, QStringLiteral("changed"));
    const std::shared_ptr<const TIBF_AreaItem> changedView = store.View(changed);
    ASSERT_NE(changedView, nullptr);
    EXPECT_EQ(changedView->Name(), QStringLiteral("changed"));
    EXPECT_EQ(store.Decodes(), 3);
    EXPECT_EQ(view->Name(), QStringLiteral("first"));
    EXPECT_EQ(store.Copy(changed)->Name(), QStringLiteral("changed"));
    EXPECT_EQ(store.Copy(changed)->Name(), QStringLiteral("changed"));
    EXPECT_EQ(store.View(changed), changedView);
    EXPECT_EQ(store.Decodes(), 4);
    EXPECT_FALSE(app.isDeserializing());
}

TEST_F(DecodedAreaItemsTest, ACopyChangedByItsCallerLeavesTheNextCallersItemAsTheTextSays) {
    TDecodedAreaItems store;
    const QString text = TextNamed(1, QStringLiteral("template"));
    const std::shared_ptr<const TIBF_AreaItem> view = store.View(text);
    ASSERT_NE(view, nullptr);
    const auto itemCount = view->ItemCount();

    std::unique_ptr<TIBF_AreaItem> changed = store.Copy(text);
    ASSERT_NE(changed, nullptr);
    changed->SetName(QStringLiteral("landed"));
    changed->SetItemCount(itemCount.ValueOrDefault() + 7);
    changed->SetArea(pf.areas[0]);
    changed->ControlledItems()->Add(graph.Make<TIBF_ControlAreaItem>());

    const std::shared_ptr<const TIBF_AreaItem> nextView = store.View(text);
    const std::unique_ptr<TIBF_AreaItem> nextCopy = store.Copy(text);
    for (const TIBF_AreaItem* next : {nextView.get(), static_cast<const TIBF_AreaItem*>(nextCopy.get())}) {
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, changed.get());
        EXPECT_EQ(next->Name(), QStringLiteral("template"));
        EXPECT_EQ(next->ItemCount(), itemCount);
        EXPECT_EQ(next->Area(), nullptr);
        EXPECT_EQ(next->ControlledItems()->Count(), 0);
    }
    EXPECT_EQ(store.View(text), view);
    EXPECT_EQ(store.Decodes(), 2) << "the view once, the copies from the parsed text kept at the first";
}

TEST_F(DecodedAreaItemsTest, AClearedStoreFreesItsItemsAndDecodesAgain) {
    TDecodedAreaItems store;
    const QString text = TextNamed(0, QStringLiteral("kept"));
    std::weak_ptr<const TIBF_AreaItem> kept = store.View(text);
    ASSERT_FALSE(kept.expired());  // the store holds it

    store.Clear();
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(store.Count(), 0);

    // A view still held when the store lets it go stays readable.
    const std::shared_ptr<const TIBF_AreaItem> held = store.View(text);
    EXPECT_EQ(store.Decodes(), 2);
    store.Clear();
    EXPECT_EQ(held->Name(), QStringLiteral("kept"));
    EXPECT_NE(store.View(text), held);
    EXPECT_EQ(store.Decodes(), 3);
}

// A full store lets the least recently used texts go first, by count and by length.
TEST_F(DecodedAreaItemsTest, AFullStoreLetsTheLeastRecentlyUsedTextsGo) {
    const QString a = TextNamed(0, QStringLiteral("a"));
    const QString b = TextNamed(1, QStringLiteral("b"));
    const QString c = TextNamed(2, QStringLiteral("c"));
    const int64_t roomForTwo = a.size() + b.size() + c.size() - 1;
    const struct {
        const char* name;
        int maxItems;
        int64_t maxChars;
    } bounds[] = {{"two items", 2, int64_t(1) << 30}, {"the characters of two", 100, roomForTwo}};
    for (const auto& bound : bounds) {
        TDecodedAreaItems store(bound.maxItems, bound.maxChars);
        std::weak_ptr<const TIBF_AreaItem> first = store.View(a);
        store.View(b);
        store.View(a);  // b is now the least recently used
        store.View(c);
        EXPECT_EQ(store.Count(), 2) << bound.name;
        EXPECT_EQ(store.Decodes(), 3) << bound.name;
        EXPECT_FALSE(first.expired()) << bound.name;
        store.View(a);
        EXPECT_EQ(store.Decodes(), 3) << bound.name;
        EXPECT_EQ(store.View(b)->Name(), QStringLiteral("b")) << bound.name;
        EXPECT_EQ(store.Decodes(), 4) << bound.name;
    }

    // A text longer than the whole store is read but not kept.
    TDecodedAreaItems small(10, a.size() - 1);
    EXPECT_EQ(small.View(a)->Name(), QStringLiteral("a"));
    EXPECT_EQ(small.Copy(a)->Name(), QStringLiteral("a"));
    EXPECT_EQ(small.Count(), 0);
    EXPECT_EQ(small.Decodes(), 2);
}

// Texts that hold no item are not kept: each call gives null and logs as a plain
// decode does.
TEST_F(DecodedAreaItemsTest, TextsWithoutAnItemAreNotKept) {
    TDecodedAreaItems store;
    const QString texts[] = {rtl::EncodeBase64(QByteArrayLiteral("{not json")), QStringLiteral("not Base64!"), QString()};
    for (const QString& text : texts) {
        for (int round = 0; round < 2; ++round) {
            testsupport::LogCapture log;
            EXPECT_EQ(store.View(text), nullptr) << text.toStdString();
            EXPECT_EQ(store.Copy(text), nullptr) << text.toStdString();
            EXPECT_EQ(log.InfoMessages().size(), 2) << text.toStdString();
        }
    }
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Decodes(), 12);
}

// A text of JSON that holds no item is kept as no item: its views decode it once; a
// copy reads it afresh.
TEST_F(DecodedAreaItemsTest, ATextWithoutAnItemIsKeptAsNoItem) {
    TDecodedAreaItems store;
    const QString text = rtl::EncodeBase64(QByteArrayLiteral("null"));
    EXPECT_EQ(store.View(text), nullptr);
    EXPECT_EQ(store.View(text), nullptr);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Decodes(), 1);
    EXPECT_EQ(store.Copy(text), nullptr);
    EXPECT_EQ(store.Decodes(), 2);
}

// Two threads read the same texts through one store that is too small for them, so
// that entries are kept, let go and decoded again while the other thread reads them.
TEST_F(DecodedAreaItemsTest, TwoThreadsShareOneStore) {
    std::vector<QString> texts;
    std::vector<QString> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back(QStringLiteral("item %1").arg(i));
        texts.push_back(TextNamed(i % 3, names.back()));
    }
    TDecodedAreaItems store(4);
    std::atomic<int> wrong{0};
    auto work = [&](int offset) {
        for (int round = 0; round < 60; ++round) {
            const size_t at = size_t(round + offset) % texts.size();
            const std::shared_ptr<const TIBF_AreaItem> view = store.View(texts[at]);
            if (!view || view->Name() != names[at]) ++wrong;
            std::unique_ptr<TIBF_AreaItem> copy = store.Copy(texts[at]);
            if (!copy || copy->Name() != names[at]) ++wrong;
            if (copy) copy->SetName(QStringLiteral("changed"));
            if (round % 25 == 24) store.Clear();
        }
    };
    testsupport::TestThread other("the other thread's views and copies", [&] { work(3); });
    work(0);
    other.Join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(store.Count(), 4);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(store.View(texts[i])->Name(), names[i]);
}

// Texts decoded ahead on worker threads are kept once each (repeats included), so
// the views that follow decode nothing more and read as the texts say; a text that
// does not read is not kept and its own view still gives null and logs.
TEST_F(DecodedAreaItemsTest, TextsDecodedAheadAreKeptOnceAndViewedWithoutDecoding) {
    std::vector<QString> texts;
    std::vector<QString> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back(QStringLiteral("ahead %1").arg(i));
        texts.push_back(TextNamed(i % 3, names.back()));
    }
    std::vector<QString> asked = texts;
    asked.insert(asked.end(), texts.begin(), texts.begin() + 10);  // repeats
    const QString unreadable = rtl::EncodeBase64(QByteArrayLiteral("{not json"));
    asked.push_back(unreadable);
    TDecodedAreaItems store;
    store.DecodeAhead(asked);
    EXPECT_EQ(store.Count(), 40);
    EXPECT_EQ(store.Decodes(), 41);
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::shared_ptr<const TIBF_AreaItem> view = store.View(texts[i]);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Name(), names[i]);
    }
    EXPECT_EQ(store.Decodes(), 41);
    testsupport::LogCapture log;
    EXPECT_EQ(store.View(unreadable), nullptr);
    EXPECT_EQ(log.InfoMessages().size(), 1);

    // Texts kept already, or too few to share out, are left to the views.
    store.DecodeAhead(texts);
    store.DecodeAhead({TextNamed(0, QStringLiteral("alone"))});
    EXPECT_EQ(store.Decodes(), 42);
}

}  // namespace
