// The adapters that put the document model behind the abstract JSON interfaces
// of the object-graph writer and reader.

#include "platform/json/JsonNodeAdapters.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "tests/platform/json/support/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace json;

namespace {

// A parsed document owned by the test, read through the reader's adapters.
struct ReadDocument {
    // Takes the length up to the terminating zero and hands the bytes to the parser. The text may
    // be a temporary that dies right after construction, as in IntegerOfWriterAndReaderSets, so
    // the parsed nodes must not point back into it.
    explicit ReadDocument(const char* text) : root(ParseUtf8(QByteArrayView(text, qsizetype(strlen(text))))) {}
    // Each call builds a new adapter around the raw root pointer, so a result must not be used
    // after this object is gone. A chain such as ReadDocument("2.5").Reader()->AsFloat() works
    // because the temporary lives until the end of the full expression.
    std::shared_ptr<IJsonValue> Reader() const { return std::make_shared<TJsonValueWrapper>(root.get()); }
    std::shared_ptr<IJsonValue> Writer() const { return std::make_shared<TJsonStrictValueWrapper>(root.get()); }
    std::unique_ptr<Node> root;
};

}  // namespace

TEST(JsonNodeAdapters, FactoryNumberRule) {
    struct Case {
        double value;
        const char* text;
        JsonValueKind kind;
    } cases[] = {
        {2.5, "2.5", JsonValueKind::Float},
        {42.0, "42", JsonValueKind::Integer},
        {3000000000.0, "3000000000", JsonValueKind::Integer},
        {1e15, "1E15", JsonValueKind::Float},
        {5e-6, "5E-6", JsonValueKind::Float},
        {-7.0, "-7", JsonValueKind::Integer},
        {0.0, "0", JsonValueKind::Integer},
        {-0.0, "0", JsonValueKind::Integer},
        {0.1, "0.1", JsonValueKind::Float},
        {0.0001, "0.0001", JsonValueKind::Float},
        {0.00005, "5E-5", JsonValueKind::Float},
        {1234567.891, "1234567.891", JsonValueKind::Float},
        {1.23456789012345678, "1.23456789012346", JsonValueKind::Float},
        {999999999999999.0, "999999999999999", JsonValueKind::Integer},
        {-123456789012345.0, "-123456789012345", JsonValueKind::Integer},
    };
    TJsonNodeFactory factory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto number = factory.MakeNumber(c.value);
        EXPECT_EQ(number->Text(), QLatin1String(c.text));
        EXPECT_EQ(number->JsonText(), QLatin1String(c.text));
        EXPECT_EQ(number->Kind(), c.kind);
        // The number was never added to a parent, so no tree frees it and the test has to.
        number->Release();
    }
}

// NaN and the infinities make no node and fail with the invalid-operation
// error; the document being written stays intact and usable.
TEST(JsonNodeAdapters, NonFiniteNumbersFailAndLeaveTheWriterUsable) {
    TJsonNodeFactory factory;
    auto root = factory.MakeObject();
    root->Add(QStringLiteral("a"), factory.MakeNumber(1));
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        try {
            // MakeNumber throws while the arguments are being evaluated, so Add is never entered
            // and root gains no half-made "bad" member.
            root->Add(QStringLiteral("bad"), factory.MakeNumber(bad));
            ADD_FAILURE() << "no error for " << bad;
        } catch (const rtl::EInvalidOp& e) {
            EXPECT_EQ(e.Message(), u"Invalid floating point operation");
        }
    }
    root->Add(QStringLiteral("b"), factory.MakeNumber(2.5));
    auto list = factory.MakeArray();
    list->Add(factory.MakeTrue());
    list->Add(factory.MakeFalse());
    list->Add(factory.MakeNull());
    list->Add(factory.MakeString(QStringLiteral("x\"y")));
    // From here root owns list and its four elements, which is why the single Release at the end
    // is enough.
    root->Add(QStringLiteral("c"), list);
    root->Add(QStringLiteral("d"), factory.MakeObject());
    // Members come out in the order they were added, without spaces, and the quote inside the
    // string is escaped.
    EXPECT_EQ(root->JsonText(), u"{\"a\":1,\"b\":2.5,\"c\":[true,false,null,\"x\\\"y\"],\"d\":{}}");
    EXPECT_EQ(ToJson(*root->JsonNode()), root->JsonText());
    root->Release();
}

// Parsed numbers keep the text of the source: "1.0" and "1e2" stay as written, unlike factory
// numbers, whose text is made from a double. Both are Float although their values are whole. An
// integer must also fit 64 signed bits: -9223372036854775808 is the lowest that does, and
// 9223372036854775808 is one past the highest, so it becomes Float.
TEST(JsonNodeAdapters, KindsAndTexts) {
    struct Case {
        const char* json;
        JsonValueKind kind;
        const char* text;
    } cases[] = {
        {"\"abc\"", JsonValueKind::String, "abc"},
        {"\"\"", JsonValueKind::String, ""},
        {"7", JsonValueKind::Integer, "7"},
        {"-9223372036854775808", JsonValueKind::Integer, "-9223372036854775808"},
        {"1.0", JsonValueKind::Float, "1.0"},
        {"1e2", JsonValueKind::Float, "1e2"},
        {"9223372036854775808", JsonValueKind::Float, "9223372036854775808"},
        {"{\"a\":1}", JsonValueKind::Object, ""},
        {"[1]", JsonValueKind::Array, ""},
        {"true", JsonValueKind::Boolean, "true"},
        {"false", JsonValueKind::Boolean, "false"},
        {"null", JsonValueKind::Null, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        ReadDocument doc(c.json);
        for (const auto& value : {doc.Reader(), doc.Writer()}) {
            EXPECT_EQ(value->Kind(), c.kind);
            EXPECT_EQ(int(value->Kind()), int(c.kind));
            EXPECT_EQ(value->Text(), QLatin1String(c.text));
            // Asking a value that is no boolean does not throw; numbers, strings, null and
            // containers answer false.
            EXPECT_EQ(value->AsBoolean(), QByteArray(c.json) == "true");
            EXPECT_EQ(value->JsonNode(), doc.root.get());
            // This holds only because the case texts have no optional whitespace; keep new cases
            // compact too.
            EXPECT_EQ(value->JsonText(), QLatin1String(c.json));
        }
    }
    // Pins the numeric values at both ends of the enum, so reordering or inserting kinds shows up
    // here.
    EXPECT_EQ(int(JsonValueKind::String), 0);
    EXPECT_EQ(int(JsonValueKind::Null), 6);
}

// The two sets differ only in the integer operation, and each set hands out
// adapters of its own set.
TEST(JsonNodeAdapters, IntegerOfWriterAndReaderSets) {
    // The writer's set accepts only integer texts. The reader's set also cuts a fraction towards
    // zero, so 7.9 gives 7 and -7.9 gives -7, and it takes 7.0e1 as 70; 1e2, which has no point,
    // fails in both. Where an Ok flag is false, the number beside it is a filler that is not
    // compared.
    struct Case {
        const char* json;
        bool writerOk;
        int64_t writer;
        bool readerOk;
        int64_t reader;
    } cases[] = {
        {"7", true, 7, true, 7},
        {"-7", true, -7, true, -7},
        {"7.9", false, 0, true, 7},
        {"-7.9", false, 0, true, -7},
        {"7.0e1", false, 0, true, 70},
        {"9223372036854775807", true, 9223372036854775807, true, 9223372036854775807},
        {"9223372036854775808", false, 0, false, 0},
        {"1e2", false, 0, false, 0},
        {"1.5e300", false, 0, false, 0},
        {"\"12\"", false, 0, false, 0},
        {"true", false, 0, false, 0},
        {"null", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        ReadDocument doc((std::string("{\"v\":") + c.json + "}").c_str());
        // The handle from Writer() is dropped at the end of this statement, yet the found value is
        // used further down, so a child's adapter has to work without the caller keeping the
        // parent's.
        auto writerValue = doc.Writer()->AsObject()->Find(QStringLiteral("v"));
        auto readerValue = doc.Reader()->AsObject()->Find(QStringLiteral("v"));
        // Find gives null for a missing name, so this stops the test before the calls below would
        // go through a null pointer.
        ASSERT_TRUE(writerValue && readerValue);
        if (c.writerOk)
            EXPECT_EQ(writerValue->AsInteger(), c.writer);
        else
            EXPECT_ANY_THROW(writerValue->AsInteger());
        if (c.readerOk)
            EXPECT_EQ(readerValue->AsInteger(), c.reader);
        else
            EXPECT_ANY_THROW(readerValue->AsInteger());
    }
    ReadDocument doc("{\"a\":[7.9]}");
    // The same 7.9, reached through an object and an array, shows that the choice of set is passed
    // down at every step: the reader's chain truncates, the strict one throws.
    EXPECT_EQ(doc.Reader()->AsObject()->Value(0)->AsArray()->Element(0)->AsInteger(), 7);
    EXPECT_THROW(doc.Writer()->AsObject()->Value(0)->AsArray()->Element(0)->AsInteger(), rtl::EConvertError);
    EXPECT_THROW(ReadDocument("\"12\"").Writer()->AsInteger(), rtl::EConvertError);
    // The error type depends on the cause: a number too large for the reader's truncation raises
    // EInvalidOp, not the EConvertError of the strict set.
    EXPECT_THROW(ReadDocument("1.5e300").Reader()->AsInteger(), rtl::EInvalidOp);
}

// Too small and too large are treated differently: 1e-400 underflows quietly to 0, while 1e400 is
// an error rather than infinity. A string is not converted even when its text is a number.
TEST(JsonNodeAdapters, FloatOfNumbers) {
    EXPECT_EQ(ReadDocument("2.5").Reader()->AsFloat(), 2.5);
    EXPECT_EQ(ReadDocument("-7").Writer()->AsFloat(), -7.0);
    EXPECT_EQ(ReadDocument("1e-400").Reader()->AsFloat(), 0.0);
    EXPECT_THROW(ReadDocument("1e400").Reader()->AsFloat(), rtl::EConvertError);
    EXPECT_THROW(ReadDocument("\"2.5\"").Reader()->AsFloat(), rtl::EConvertError);
}

// Duplicate names are all kept, so Count is 4 here. Find matches case exactly and returns the
// first match; the second "ID" can be reached only by its index, 2. Valid indexes run from 0 to
// Count - 1, so 4 and -1 both throw.
TEST(JsonNodeAdapters, ObjectAndArrayAccess) {
    ReadDocument doc(R"({"ID":"first","id":"lower","ID":"second","list":[1,"two",null]})");
    auto object = doc.Reader()->AsObject();
    EXPECT_EQ(object->Count(), 4);
    EXPECT_EQ(object->Find(QStringLiteral("ID"))->Text(), u"first");
    EXPECT_EQ(object->Find(QStringLiteral("Id")), nullptr);
    EXPECT_EQ(object->Name(2), u"ID");
    EXPECT_EQ(object->Value(2)->Text(), u"second");
    EXPECT_THROW(object->Name(4), rtl::EArgumentException);
    EXPECT_THROW(object->Value(-1), rtl::EArgumentException);

    auto list = object->Find(QStringLiteral("list"))->AsArray();
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Element(1)->Text(), u"two");
    EXPECT_EQ(list->Element(2)->Kind(), JsonValueKind::Null);
    try {
        list->Element(3);
        ADD_FAILURE() << "no error";
    } catch (const rtl::EArgumentException& e) {
        EXPECT_EQ(e.Message(), u"Argument out of range");
    }
    // As object / as array do not check; using the result on the wrong node fails cleanly.
    auto notAnObject = list->Element(1)->AsObject();
    EXPECT_THROW(notAnObject->Count(), EJsonException);
    EXPECT_THROW(object->AsArray()->Element(0), EJsonException);
}

TEST(JsonNodeAdapters, AddedNodesBelongToTheirParent) {
    TJsonNodeFactory factory;
    auto root = factory.MakeObject();
    auto child = factory.MakeArray();
    root->Add(QStringLiteral("list"), child);
    auto item = factory.MakeString(QStringLiteral("x"));
    // child is filled after it was added to root. Its adapter still refers to the same node, so
    // the item appears in root's text as well.
    child->Add(item);
    EXPECT_EQ(item->JsonNode()->Parent(), child->JsonNode());

    // A node joins one parent only, and never its own subtree.
    EXPECT_THROW(child->Add(item), EJsonException);
    EXPECT_THROW(root->Add(QStringLiteral("again"), child), EJsonException);
    // root already contains child, so accepting this would close a cycle in the tree.
    EXPECT_THROW(child->Add(root), EJsonException);
    EXPECT_THROW(root->Add(QStringLiteral("self"), root), EJsonException);
    EXPECT_THROW(root->Add(QStringLiteral("none"), nullptr), EJsonException);
    // The refused calls above must leave the tree exactly as it was.
    EXPECT_EQ(root->JsonText(), u"{\"list\":[\"x\"]}");

    // Releasing a node inside the tree takes it out of its parent first.
    item->Release();
    // Release gives up the node but not the adapter, which can still be asked and now reports no
    // node.
    EXPECT_EQ(item->JsonNode(), nullptr);
    EXPECT_EQ(root->JsonText(), u"{\"list\":[]}");

    // Releasing the root frees every node added to it (checked by the leak sanitizer);
    // an adapter over a released node holds nothing.
    root->Release();
    EXPECT_EQ(root->JsonNode(), nullptr);
    // Kind answers Null here instead of throwing, so it cannot tell a released node from a JSON
    // null; JsonNode() can. Text and Count do throw.
    EXPECT_EQ(root->Kind(), JsonValueKind::Null);
    EXPECT_THROW(root->Text(), EJsonException);
    EXPECT_THROW(root->Count(), EJsonException);
    root->Release();  // a second release has nothing left to free
}

// Adapters never free their node: dropping every adapter leaves the caller's tree intact.
TEST(JsonNodeAdapters, AdaptersDoNotOwnTheirNode) {
    ReadDocument doc(R"({"a":{"b":[1,2]}})");
    {
        auto inner = doc.Reader()->AsObject()->Find(QStringLiteral("a"))->AsObject();
        auto again = doc.Reader()->AsObject()->Find(QStringLiteral("a"))->AsObject();
        // Two separate lookups give adapters over one and the same node, so if adapters owned it,
        // it would be freed twice when the block ends.
        EXPECT_EQ(inner->JsonNode(), again->JsonNode());
    }
    // Runs after the block, when both adapters are gone, and walks the whole tree from the root
    // that doc still owns.
    EXPECT_EQ(ToJson(*doc.root), u"{\"a\":{\"b\":[1,2]}}");
}
