// The stream writer: the same text as the document writer's dump of the same
// document, in both encodings, with the commas placed for the caller.

#include "platform/json/JsonParser.h"
#include "platform/json/JsonStreamWriter.h"
#include "platform/json/JsonWriter.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/json/support/JsonTestSupport.h"

#include <gtest/gtest.h>

namespace {

using json::JsonStreamWriter;

// Writes the parsed document again through the stream writer, node by node.
void Stream(JsonStreamWriter& out, const json::Node& node) {
    // True and False share one branch because IsTrue carries the difference; Object and Array
    // recurse for their children.
    switch (node.Type()) {
    case json::NodeType::Null: out.Null(); break;
    case json::NodeType::True:
    case json::NodeType::False: out.Boolean(node.IsTrue()); break;
    case json::NodeType::Number: {
        int64_t whole = 0;
        double value = 0;
        // The whole-number reading comes first and the double is tried only when it fails, so 2.5
        // goes out through Number; a text neither reading takes writes nothing.
        if (node.AsNumber()->ToInt64(whole)) out.Integer(whole);
        else if (node.AsNumber()->ToDouble(value)) out.Number(value);
        break;
    }
    case json::NodeType::String: out.String(node.AsString()->Value()); break;
    case json::NodeType::Object: {
        out.BeginObject();
        // The flag starts afresh in each object: the first and third names go out as they are, the
        // second and fourth through Prepare.
        bool prepared = false;
        for (const auto& pair : node.AsObject()->Pairs()) {
            // Names alternately as they are and prepared.
            if (prepared) out.Name(JsonStreamWriter::Prepare(pair.name));
            else out.Name(pair.name);
            prepared = !prepared;
            Stream(out, *pair.value);
        }
        out.EndObject();
        break;
    }
    case json::NodeType::Array:
        out.BeginArray();
        for (const auto& item : node.AsArray()->Items()) Stream(out, *item);
        out.EndArray();
        break;
    }
}

}  // namespace

TEST(JsonStreamWriter, WritesWhatTheDocumentWriterDumps) {
    const QString documents[] = {
        U8("{}"),
        U8("[]"),
        U8("[[],{},[{}],null]"),
        U8(R"({"a":1,"a":2,"":"","n":-7,"f":2.5,"e":1E15,"s":5E-6,"t":true,"u":false,"z":null})"),
        U8(R"({"esc":"q\" b\\ c\u0001 \b\f\n\r\t /","utf":"é€😀","$typename":"IBF_File","nested":[1,[2,[3,{"k":[]}]]]})"),
        U8(R"(["naïve key",{"clé":"valeur","日本":"語"}])"),
    };
    for (const QString& text : documents) {
        const std::unique_ptr<json::Node> document = json::Parse(text);
        // Without room reserved, with too little (it grows beyond) and with more than enough.
        for (const size_t reserved : {size_t(0), size_t(5), size_t(4096)}) {
            // A new writer for each size, so that no room left from an earlier round hides the
            // growth.
            JsonStreamWriter utf8(JsonStreamWriter::Encoding::Utf8);
            utf8.ReserveTotal(reserved);
            Stream(utf8, *document);
            // Both sides come from the same parsed tree, so a failure means the two writers
            // differ, whatever the parser made of the text.
            EXPECT_EQ(utf8.Take(), json::ToJsonUtf8(*document)) << text.toStdString() << ", reserved " << reserved;
            JsonStreamWriter utf16(JsonStreamWriter::Encoding::Utf16);
            utf16.ReserveTotal(reserved);
            Stream(utf16, *document);
            EXPECT_EQ(utf16.TakeString(), json::ToJson(*document)) << text.toStdString() << ", reserved " << reserved;
        }
    }
}

TEST(JsonStreamWriter, LoneSurrogatesAreEscapedAndPairsKept) {
    // The x keeps the two halves apart: 0xD800 directly followed by 0xDC00 would be a valid pair
    // and need no escape.
    const QString text = QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00) + QString::fromUtf8("😀");
    for (auto encoding : {JsonStreamWriter::Encoding::Utf8, JsonStreamWriter::Encoding::Utf16}) {
        JsonStreamWriter out(encoding);
        out.String(text);
        // TakeString serves the UTF-8 writer too, so one expected text covers both encodings.
        EXPECT_EQ(out.TakeString(), U8("\"\\ud800x\\udc00😀\""));
    }
}

TEST(JsonStreamWriter, ATakeStartsAfreshAndAFailedNumberWritesNothing) {
    JsonStreamWriter out;
    out.BeginArray();
    out.Integer(1);
    // The refused number must leave no comma either: the next one still gives [1,0.5].
    EXPECT_THROW(out.Number(NaN), rtl::EInvalidOp);
    out.Number(0.5);
    out.EndArray();
    EXPECT_EQ(out.Take(), QByteArray("[1,0.5]"));
    out.Integer(7);
    EXPECT_EQ(out.TakeString(), U8("7"));
    // Clear must drop the finished string as well as the state, or the null would follow it as a
    // second root.
    out.String(u"dropped");
    out.Clear();
    out.Null();
    EXPECT_EQ(out.Take(), QByteArray("null"));
}
