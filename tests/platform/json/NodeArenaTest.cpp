// The nodes of a parsed document share its arena: nodes that leave the document,
// lists that grow after the parse, and documents that end on another thread keep
// working (the sanitizers catch a block freed twice or used after its arena).

#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <thread>

using namespace json;

namespace {

const char* const kArenaDocument = R"({"a":{"b":[1,"x",null,true],"c":"long enough not to be inline text"},"d":[{"e":2.5}],"f":"y"})";

std::unique_ptr<Node> ParseArenaDocument() { return ParseUtf8(QByteArray(kArenaDocument)); }

}  // namespace

// A node taken out of a parsed document (by TakeFromParent or Remove) outlives
// the document, and so does a copy.
TEST(NodeArena, NodesTakenOutOutliveTheDocument) {
    std::unique_ptr<Node> taken;
    std::unique_ptr<Node> removed;
    std::unique_ptr<Node> copy;
    {
        std::unique_ptr<Node> document = ParseArenaDocument();
        Object* root = document->AsObject();
        taken = root->Find(u"a")->TakeFromParent();
        removed = root->Remove(root->Count() - 1);
        copy = document->Clone();
    }
    EXPECT_EQ(ToJson(*taken), QStringLiteral(R"({"b":[1,"x",null,true],"c":"long enough not to be inline text"})"));
    EXPECT_EQ(ToJson(*removed), QStringLiteral(R"("y")"));
    EXPECT_EQ(ToJson(*copy), QStringLiteral(R"({"d":[{"e":2.5}]})"));
    // The taken node's own children still leave and die one by one.
    std::unique_ptr<Node> list = taken->AsObject()->Remove(0);
    taken.reset();
    EXPECT_EQ(ToJson(*list), QStringLiteral(R"([1,"x",null,true])"));
}

// Objects and arrays of a parsed document take pairs and elements after the parse
// (their lists move to the heap) and lose them again.
TEST(NodeArena, ParsedListsGrowAndShrinkAfterTheParse) {
    std::unique_ptr<Node> document = ParseArenaDocument();
    Object* root = document->AsObject();
    Array* list = root->Find(u"d")->AsArray();
    for (int i = 0; i < 100; ++i) {
        root->Add(QStringLiteral("k%1").arg(i), std::make_unique<Number>(int64_t(i)));
        list->Add(std::make_unique<String>(QStringLiteral("v%1").arg(i)));
    }
    EXPECT_EQ(root->Count(), 103);
    EXPECT_EQ(list->Count(), 101);
    while (list->Count() > 1) list->Remove(list->Count() - 1);
    for (int i = 0; i < 100; ++i) root->Remove(root->Count() - 1);
    EXPECT_EQ(ToJson(*document), QString::fromUtf8(kArenaDocument));
}

// A document parsed on a thread that has ended is read and freed on another, and
// nodes of documents parsed on several threads mix in one tree.
TEST(NodeArena, DocumentsCrossThreads) {
    std::unique_ptr<Node> fromThread;
    std::unique_ptr<Node> partFromThread;
    testsupport::TestThread worker("the parsing thread", [&] {
        fromThread = ParseArenaDocument();
        std::unique_ptr<Node> other = ParseArenaDocument();
        partFromThread = other->AsObject()->Remove(0);
    });
    worker.Join();
    std::unique_ptr<Node> local = ParseArenaDocument();
    local->AsObject()->Add(QStringLiteral("g"), std::move(partFromThread));
    EXPECT_EQ(ToJson(*fromThread), QString::fromUtf8(kArenaDocument));
    fromThread.reset();
    testsupport::TestThread cleaner("the freeing thread", [&] { local.reset(); });
    cleaner.Join();
    EXPECT_EQ(local, nullptr);
}

// A parse that fails frees what it had made (the leak check would say otherwise),
// and the next parse on the thread works as before.
TEST(NodeArena, FailedParsesLeaveNothingBehind) {
    const QByteArray broken[] = {R"({"a":[1,2,{"b":"c"}],"d":)", R"([{"a":1},{"b":2},)", R"({"a":"x" "b":1})"};
    for (const QByteArray& text : broken) {
        SCOPED_TRACE(text.constData());
        EXPECT_THROW(ParseUtf8(text), EJsonParseError);
        EXPECT_EQ(ToJson(*ParseArenaDocument()), QString::fromUtf8(kArenaDocument));
    }
}
