// Texts of one document content in two forms, and the stored text a document written
// again keeps.

#include "engine/proposal/StoredDocumentForm.h"
#include "tests/engine/proposal/support/ServerForm.h"

#include <gtest/gtest.h>

namespace {

TEST(SameJsonContent, NumbersAsNumbersObjectsByNamesArraysInOrder) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {R"({"cost":6})", R"({"cost":6.0})", true},
        {R"({"cost":100})", R"({"cost":1E2})", true},
        {R"({"cost":0.1})", R"({"cost":0.10})", true},
        {R"({"cost":-0})", R"({"cost":0.0})", true},
        {R"({"a":1,"b":[true,null,"x"]})", R"({"b":[true,null,"x"],"a":1.0})", true},
        {R"({"o":{"x":1,"y":{"z":2}}})", R"({"o":{"y":{"z":2.0},"x":1}})", true},
        {R"({"cost":6})", R"({"cost":6.5})", false},
        // Whole numbers past a double's precision are told apart.
        {R"({"n":9007199254740993})", R"({"n":9007199254740992})", false},
        {R"({"cost":6})", R"({"cost":"6"})", false},
        {R"({"flag":true})", R"({"flag":1})", false},
        {R"({"x":null})", R"({"x":false})", false},
        {R"({"list":[1,2]})", R"({"list":[2,1]})", false},
        {R"({"list":[1,2]})", R"({"list":[1,2,3]})", false},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {R"({"a":1,"b":2})", R"({"a":1,"c":2})", false},
        {R"({"a":1,"a":1})", R"({"a":1,"b":1})", false},
        {R"({"name":"LED"})", R"({"name":"Led"})", false},
        {R"({"a":1)", R"({"a":1.0})", false},
        {"", R"({})", false},
        // Read side by side: a difference of form before the first difference of
        // content, texts that differ only in form, escapes and spaces.
        {R"({"a":6,"b":[1,2],"c":"x"})", R"({"a":6.0,"b":[1,3],"c":"x"})", false},
        {R"({"a":6,"b":[1,2],"c":"x"})", R"( { "a" : 6.0 , "b" : [ 1 , 2.0 ] , "c" : "x" } )", true},
        {R"({"name":"caf\u00e9"})", "{\"name\":\"caf\u00e9\"}", true},
        {R"({"n\u0061me":1})", R"({"name":1})", true},
        {R"({"a":[],"b":{}})", R"({"a":[0],"b":{}})", false},
        {R"({"a":{},"b":1})", R"({"a":{"x":1},"b":1})", false},
        {R"({"a":1,"b":2})", R"({"a":1})", false},
        {R"({"a":true})", R"({"a":false})", false},
        {R"({"a":nul})", R"({"a":null})", false},
        // A text that is no JSON after the first difference, or after texts alike.
        {R"({"a":1,"b":2})", R"({"a":2,"b":})", false},
        {R"({"a":1,"b":2} x)", R"({"a":1.0,"b":2})", false},
        {R"({"a":"x\q"})", R"({"a":"x\q"} )", false},
        // Duplicate names compare by position where the names are in the same order.
        {R"({"a":1,"a":2})", R"({"a":1,"a":3})", false},
        {R"({"a":1,"a":2})", R"({"a":1.0,"a":2})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(SameJsonContent(a, b), c.same);
        EXPECT_EQ(SameJsonContent(b, a), c.same);
    }
}

// The stored text stays while each text written holds its content, also when the
// same texts come again; the first text of other content is to be stored, and after it
// was, a text of the content stored before is other content again.
TEST(StoredDocumentForm, TheStoredTextStaysWhileTheWrittenTextHoldsItsContent) {
    const QString written = QStringLiteral(R"({"items":[{"id":"m1","cost":6.0,"count":2}]})");
    const QString changed = QStringLiteral(R"({"items":[{"id":"m1","cost":7.0,"count":2}]})");
    const QString sent = ServerForm(written);
    ASSERT_NE(sent, written);

    TStoredDocumentForm form;
    EXPECT_FALSE(form.Keeps(rtl::Nullable<QString>(), written));
    EXPECT_TRUE(form.Keeps(written, written));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(form.Keeps(sent, written));
        EXPECT_FALSE(form.Keeps(sent, changed));
    }
    form.Stored(changed);
    EXPECT_TRUE(form.Keeps(changed, changed));
    EXPECT_FALSE(form.Keeps(changed, written));
    // A text of the file it did not write is read again.
    EXPECT_TRUE(form.Keeps(ServerForm(changed), changed));
    EXPECT_FALSE(form.Keeps(ServerForm(changed), written));
}

}  // namespace
