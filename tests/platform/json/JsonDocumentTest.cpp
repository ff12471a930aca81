// The document model, the strict parser and the compact writer.

#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "tests/platform/json/support/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace json;

namespace {

// Copies up to the first zero byte, so a text with a zero inside has to be built with an explicit
// length, as two rows of BadInputGivesAnErrorWithItsPosition do.
QByteArray Utf8(const char* text) { return QByteArray(text); }

// Passes a view of the literal without copying it; strlen ends the view at the first zero byte.
std::unique_ptr<Node> P(const char* utf8) { return ParseUtf8(QByteArrayView(utf8, qsizetype(strlen(utf8)))); }

}  // namespace

// Documents in the compact form come back unchanged, through both the byte and
// the text entry points: pair order, duplicate names, number texts, escapes,
// non-ASCII text, lone surrogates.
TEST(JsonDocument, CompactDocumentsRoundTripUnchanged) {
    // Each entry is already in the form the writer produces. 1E15 and 1e15 both come back as
    // spelled, and even 1e400, which no double holds, survives, because a number is kept as its
    // text.
    const char* documents[] = {
        R"({"b":1,"a":2,"b":3})",
        R"([7,7.0,-0,0.0,1E15,1e15,5E-6,1.23456789012346,-2.5E+3,9223372036854775808,1e400,-1.5e-400])",
        R"({"$typename":"IBF_File","$id":1,"$selfcontained":true,"Areas":[{"$ref":1},null,false,true]})",
        R"({"a":{},"b":[],"c":"","d":[[],{}]})",
        "{\"text\":\"caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80 \xE4\xB8\xAD\xE6\x96\x87\"}",
        R"(["\u0001\b\f\n\r\t\"\\\u001f/"])",
        "[\"\x7f\"]",
        R"(["\ud800","x\udc00y","\udbff\udbff"])",
        R"("plain")",
        "null",
        "-0.5e-7",
        R"({"Note":"line 1\r\nline 2","Measures":"eyJhIjoxfQ==\r\nAA=="})",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        const QByteArray bytes = Utf8(document);
        auto fromBytes = ParseUtf8(bytes);
        // Both trees are written as bytes and the second as text too, so a difference between the
        // entry points shows up as well as one between the writers.
        EXPECT_EQ(ToJsonUtf8(*fromBytes), bytes);
        const QString text = QString::fromUtf8(bytes);
        auto fromText = Parse(text);
        EXPECT_EQ(ToJson(*fromText), text);
        EXPECT_EQ(ToJsonUtf8(*fromText), bytes);
    }
}

// Other layouts and escape spellings read to the same values and are written in
// the compact form with the standard escapes.
TEST(JsonDocument, OtherLayoutsAreWrittenCompactly) {
    struct Case {
        const char* input;
        const char* written;
    } cases[] = {
        {" {\n\t\"a\" : [ 1 , 2 ] ,\r\n \"b\":{ } } ", R"({"a":[1,2],"b":{}})"},
        {R"("\/")", R"("/")"},
        {R"("\u00e9\u00E9\u0041")", "\"\xC3\xA9\xC3\xA9" "A\""},
        {R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
        {R"("\u0000")", R"("\u0000")"},
        {R"("\u000A\u0008\u001F")", R"("\n\b\u001f")"},
        {R"("\u2028")", "\"\xE2\x80\xA8\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ToJsonUtf8(*P(c.input)), QByteArray(c.written));
    }
}

TEST(JsonDocument, ParsedValuesKeepOrderDuplicatesAndText) {
    // n occurs twice and N once, to tell apart a lookup that ignores case, one that takes the last
    // match and a store that drops duplicates.
    auto root = P(R"({"n":1,"N":2,"n":3,"s":"a\"b","x":7.0,"e":[true,false,null]})");
    Object* object = root->AsObject();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->Count(), 6);
    EXPECT_EQ(object->Name(0), u"n");
    EXPECT_EQ(object->Name(2), u"n");
    EXPECT_EQ(object->Find(u"n")->ValueText(), u"1");  // the first of two equal names
    EXPECT_EQ(object->Find(u"N")->ValueText(), u"2");  // names compare with case
    EXPECT_EQ(object->Find(u"missing"), nullptr);
    EXPECT_EQ(object->Find(u"s")->AsString()->Value(), u"a\"b");
    // The text stays 7.0 and is not shortened to 7, which the unchanged round trip depends on.
    EXPECT_EQ(object->Find(u"x")->AsNumber()->Text(), u"7.0");
    const Array* array = object->Find(u"e")->AsArray();
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(array->At(0)->IsTrue());
    EXPECT_EQ(array->At(1)->Type(), NodeType::False);
    EXPECT_TRUE(array->At(2)->IsNull());
    EXPECT_EQ(array->At(0)->Parent(), array);
    // The index equals the count, the first one out of range; the next check takes the other end
    // with -1.
    EXPECT_THROW(array->At(3), rtl::EArgumentException);
    EXPECT_THROW(object->Name(-1), rtl::EArgumentException);
}

// Strings reach QString as UTF-16: supplementary characters as surrogate pairs,
// escaped lone surrogates as single units.
TEST(JsonDocument, StringsDecodeToUtf16) {
    // The first element holds the character as raw bytes and the second as two escapes; the
    // doubled backslash leaves the decoding to the JSON parser. Both must give the same two UTF-16
    // units.
    auto root = P("[\"\xF0\x9F\x98\x80\",\"\\ud83d\\ude00\",\"\\udc00\",\"\xC3\xA9\\n\"]");
    const Array& a = *root->AsArray();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(a.At(0)->AsString()->Value(), emoji);
    EXPECT_EQ(a.At(1)->AsString()->Value(), emoji);
    EXPECT_EQ(a.At(2)->AsString()->Value(), QString(QChar(0xDC00)));
    EXPECT_EQ(a.At(3)->AsString()->Value(), QString::fromUtf8("\xC3\xA9\n"));

    // Text that already is UTF-16 may hold a lone surrogate itself: kept, and escaped when written.
    QString text = QStringLiteral("[\"a");
    // Appended as a single unit because UTF-8 cannot express it; for the same reason only the text
    // entry point can receive such a document.
    text += QChar(0xD83D);
    text += QStringLiteral("b\"]");
    auto fromText = Parse(text);
    // mid skips the bracket and the opening quote and takes three units: a, the surrogate and b.
    EXPECT_EQ(fromText->AsArray()->At(0)->AsString()->Value(), text.mid(2, 3));
    EXPECT_EQ(ToJson(*fromText), u"[\"a\\ud83db\"]");
}

// A QString may hold a lone surrogate; the writer escapes it in both forms so the
// output is valid Unicode and reads back to the same string.
TEST(JsonDocument, WriterEscapesWhatJsonRequiresAndLoneSurrogates) {
    Object object;
    QString tricky = QStringLiteral("a\"b\\c/\x01\x1f\x7f\n");
    tricky += QChar(0xD800);
    // An ordinary letter follows the lone high surrogate, so the writer must not swallow it as the
    // second half of a pair.
    tricky += QStringLiteral("z");
    tricky += QString::fromUtf8("\xF0\x9F\x98\x80\xC3\xA9");
    // The name contains a quote too, because names need the same escaping as values.
    object.Add(QStringLiteral("k\"ey"), std::make_unique<String>(tricky));
    // The slash and the character 0x7f stay as they are, since JSON does not ask for them to be
    // escaped; the control characters, the quotes, the backslash and the lone surrogate do get an
    // escape.
    const QByteArray expected = "{\"k\\\"ey\":\"a\\\"b\\\\c/\\u0001\\u001f\x7f\\n\\ud800z\xF0\x9F\x98\x80\xC3\xA9\"}";
    EXPECT_EQ(ToJsonUtf8(object), expected);
    EXPECT_EQ(ToJson(object), QString::fromUtf8(expected));
    EXPECT_EQ(Parse(ToJson(object))->AsObject()->Find(u"k\"ey")->AsString()->Value(), tricky);
}

// The length of a string in the UTF-8 text, counted without writing it, is what the
// writer writes: around every escape, the three UTF-8 lengths, pairs and lone
// surrogates (at the end too).
TEST(JsonDocument, AStringsUtf8LengthIsWhatTheWriterWrites) {
    const QString texts[] = {
        QString(),
        QStringLiteral("plain ASCII / + ="),
        QStringLiteral("\"\\\b\f\n\r\t\x01\x1f\x7f"),
        QStringLiteral("AAAA\r\nBBBB\r\n"),
        QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xDF\xBF\xE0\xA0\x80"),
        QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00),
        QStringLiteral("ends high ") + QChar(0xDBFF),
        QString(QChar(0xDC00)) + QChar(0xD800),
    };
    for (const QString& text : texts) {
        const QByteArray written = ToJsonUtf8(String(text));
        // The length includes both quotes. "ends high " has 10 characters, the lone surrogate
        // after it becomes an escape of 6, and the quotes make it 18. An empty string therefore
        // counts 2.
        EXPECT_EQ(QuotedUtf8Length(text), written.size()) << written.toStdString();
    }
}

struct BadInput {
    // The text is a byte array and not a C string, so a row can contain a zero byte.
    QByteArray text;
    const char* reason;  // part of the message
    int line;
    // Counted from 1 and in characters, not bytes: in the second line of the row with two accented
    // letters the x is at column 6, though it is the seventh byte.
    int column;
};

TEST(JsonDocument, BadInputGivesAnErrorWithItsPosition) {
    // The position depends on the kind of error. An unterminated string is reported at its opening
    // quote, a bad escape at its backslash, a bad literal at its first letter, a broken number
    // where it stops being valid, and a text that ends too early one column past its end.
    const BadInput cases[] = {
        {"", "empty text", 1, 1},
        {"   ", "empty text", 1, 4},
        {R"({"a":1)", "unexpected end of text, expected ',' or '}'", 1, 7},
        {R"({"a" 1})", "unexpected character '1', expected ':'", 1, 6},
        {"[1,]", "unexpected character ']'", 1, 4},
        {R"({"a":1,})", "expected a member name", 1, 8},
        {"{a:1}", "expected a member name", 1, 2},
        {"['a']", "unexpected character '''", 1, 2},
        {R"(["abc)", "unterminated string", 1, 2},
        {R"(["a\x"])", "invalid escape sequence", 1, 4},
        {R"(["\u12G4"])", "invalid \\u escape", 1, 3},
        {R"(["\u12"])", "invalid \\u escape", 1, 3},
        {"[\"a\tb\"]", "control character U+0009", 1, 4},
        {"\"a\nb\"", "control character U+000a", 1, 3},
        {"012", "leading zero", 1, 1},
        {"-", "invalid number", 1, 2},
        {"-a", "invalid number", 1, 2},
        {"1.", "invalid number", 1, 3},
        {"1.e5", "invalid number", 1, 3},
        {"1e", "invalid number", 1, 3},
        {"1e+", "invalid number", 1, 4},
        {"+1", "unexpected character '+'", 1, 1},
        {".5", "unexpected character '.'", 1, 1},
        {"tru", "invalid literal, expected 'true'", 1, 1},
        {"nul", "invalid literal, expected 'null'", 1, 1},
        {"True", "unexpected character 'T'", 1, 1},
        {"NaN", "unexpected character 'N'", 1, 1},
        {"Infinity", "unexpected character 'I'", 1, 1},
        {"[1] x", "unexpected character 'x' after the JSON value", 1, 5},
        {"{} {}", "after the JSON value", 1, 4},
        {"[1,2", "unexpected end of text, expected ',' or ']'", 1, 5},
        {"[1 2]", "expected ',' or ']'", 1, 4},
        {"{\n  \"a\": tru\n}", "invalid literal", 2, 8},
        {"[\"\xC3\xA9\",\n\"\xC3\xA9\", x]", "unexpected character 'x'", 2, 6},
        {"\xEF\xBB\xBF{}", "unexpected byte 0xef", 1, 1},
        {"[\"\xC0\xAF\"]", "invalid UTF-8 sequence", 1, 3},          // overlong "/"
        {"[\"\xE0\x80\xAF\"]", "invalid UTF-8 sequence", 1, 3},      // overlong
        {"[\"\xED\xA0\x80\"]", "invalid UTF-8 sequence", 1, 3},      // encoded surrogate
        {"[\"\xF4\x90\x80\x80\"]", "invalid UTF-8 sequence", 1, 3},  // above U+10FFFF
        {"[\"\x80\"]", "invalid UTF-8 sequence", 1, 3},              // lone continuation byte
        {"[\"\xE2\x82\"]", "invalid UTF-8 sequence", 1, 3},          // cut short by the quote
        {"[\"\xFF\"]", "invalid UTF-8 sequence", 1, 3},
        {QByteArray("[\"a\0b\"]", 7), "control character U+0000", 1, 4},
        {QByteArray("[1]\0", 4), "after the JSON value", 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            ParseUtf8(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EJsonParseError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << e.Message().toStdString();
            EXPECT_EQ(e.Line(), c.line) << e.Message().toStdString();
            EXPECT_EQ(e.Column(), c.column) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("line %1, column %2").arg(c.line).arg(c.column)));
        }
        // The text entry point rejects the same documents (where they are valid UTF-8).
        const QString text = QString::fromUtf8(c.text);
        // Decoding replaces invalid bytes, so such a text no longer converts back to the same
        // bytes and would be a different document. Those rows are left to the byte entry point,
        // and for the others only the refusal is checked, not the position.
        if (text.toUtf8() == c.text) {
            EXPECT_THROW(Parse(text), EJsonParseError);
        }
    }
}

TEST(JsonDocument, NestingIsLimited) {
    // Exactly the permitted depth must still pass; one level more must not.
    const QByteArray deepest = QByteArray(MaxDepth, '[') + QByteArray(MaxDepth, ']');
    EXPECT_EQ(ToJsonUtf8(*ParseUtf8(deepest)), deepest);
    const QByteArray tooDeep = QByteArray(MaxDepth + 1, '[') + QByteArray(MaxDepth + 1, ']');
    try {
        ParseUtf8(tooDeep);
        ADD_FAILURE() << "no error";
    } catch (const EJsonParseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("nested deeper than 512 levels")));
        // The offset counts from 0: the permitted brackets fill offsets 0 to MaxDepth - 1, so the
        // first one too many is at MaxDepth.
        EXPECT_EQ(e.Offset(), MaxDepth);
    }
    QByteArray objects;
    // Neither this text nor the next one is ever closed. The nesting must be refused at the limit,
    // since following it down with one call per level could exhaust the stack.
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    EXPECT_THROW(ParseUtf8(objects), EJsonParseError);
    EXPECT_THROW(Parse(QString(1000000, QLatin1Char('['))), EJsonParseError);
}

// Text too large for any member is still read (or refused) in linear time.
TEST(JsonDocument, FiftyMegabyteStrings) {
    // The two extra bytes of the text are for the quotes, so the string itself is 52428800 bytes
    // long.
    const qsizetype size = 50 * 1024 * 1024;
    QByteArray text(size + 2, 'a');
    text[0] = '"';
    text[size + 1] = '"';
    // An escape in the middle breaks the long plain run; its two bytes decode to one character,
    // hence size - 1 below.
    text[size / 2] = '\\';
    text[size / 2 + 1] = 'n';
    auto root = ParseUtf8(text);
    ASSERT_TRUE(root->IsString());
    EXPECT_EQ(root->AsString()->Value().size(), size - 1);
    EXPECT_EQ(ToJsonUtf8(*root), text);

    // The missing quote is noticed only at the very end, so the parser has gone through the whole
    // text before it refuses it.
    text.chop(1);  // no closing quote
    EXPECT_THROW(ParseUtf8(text), EJsonParseError);

    QByteArray wide;
    wide.reserve(size + 2);
    wide += '"';
    // Three bytes are added at a time, so the loop may stop a little past size; the check below
    // works from the real length for that reason.
    while (wide.size() < size)
        wide += "\xE2\x98\x83";
    wide += '"';
    auto snowmen = ParseUtf8(wide);
    // The two quotes are taken off, and each character of three bytes becomes one UTF-16 unit.
    EXPECT_EQ(snowmen->AsString()->Value().size(), (wide.size() - 2) / 3);
    EXPECT_EQ(ToJsonUtf8(*snowmen), wide);
}

TEST(JsonDocument, NumbersKeepTextAndConvertOnlyWhenInRange) {
    struct Case {
        const char* text;
        // Decided by spelling as well as range: 7.0 and 1E15 are whole but have a fraction or an
        // exponent, so they do not count, and 9223372036854775808 is one too large.
        bool isInt64;
        // False only for numbers beyond the largest double. One too small, such as 1e-400,
        // converts to zero. The last row has an exponent that does not fit a 64-bit integer
        // itself, so reading the exponent must not wrap around.
        bool toDouble;
        double value;
    } cases[] = {
        {"7", true, true, 7},
        {"-0", true, true, 0},
        {"7.0", false, true, 7},
        {"1E15", false, true, 1e15},
        {"9223372036854775807", true, true, 9223372036854775807.0},
        {"-9223372036854775808", true, true, -9223372036854775808.0},
        {"9223372036854775808", false, true, 9223372036854775808.0},
        {"123456789012345678901234567890", false, true, 1.2345678901234568e29},
        {"1e400", false, false, 0},
        {"-1e400", false, false, 0},
        {"1e-400", false, true, 0},
        {"1e-330", false, true, 0},
        {"-0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         false, true, -0.0},
        {"1e99999999999999999999", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto root = P(c.text);
        const Number* number = root->AsNumber();
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->Text(), QLatin1String(c.text));
        EXPECT_EQ(number->IsInt64(), c.isInt64);
        // None of the rows expects -1, so a conversion that reports success without storing a
        // value is noticed.
        double value = -1;
        EXPECT_EQ(number->ToDouble(value), c.toDouble);
        if (c.toDouble) {
            EXPECT_EQ(value, c.value);
        }
    }
    // A number made from text must be in the JSON form, so a leading plus sign and NAN are refused
    // on construction and cannot reach the writer.
    EXPECT_THROW(Number(u"+1"), EJsonException);
    EXPECT_THROW(Number(u"NAN"), EJsonException);
    EXPECT_EQ(Number(int64_t(-42)).Text(), u"-42");
}

TEST(JsonDocument, NodesHaveOneParent) {
    Object root;
    // The object takes over the array and returns a plain pointer to it, which stays usable while
    // the node lives, wherever it is moved later.
    Node* child = root.Add(QStringLiteral("a"), std::make_unique<Array>());
    child->AsArray()->Add(std::make_unique<Number>(int64_t(1)));
    EXPECT_EQ(child->Parent(), &root);

    std::unique_ptr<Node> clone = root.Clone();
    EXPECT_EQ(clone->Parent(), nullptr);
    EXPECT_EQ(ToJson(*clone), u"{\"a\":[1]}");
    // Adding to the copied array must not show in the original, which proves that nested nodes are
    // copied as well and not just the outer object.
    clone->AsObject()->ValueAt(0)->AsArray()->Add(std::make_unique<Null>());
    EXPECT_EQ(ToJson(root), u"{\"a\":[1]}");  // the copy is independent

    // Ownership moves from root to the returned pointer, so root becomes empty and the node has no
    // parent. Taking it a second time is an error because nothing holds it any more.
    std::unique_ptr<Node> taken = child->TakeFromParent();
    EXPECT_EQ(root.Count(), 0);
    EXPECT_EQ(taken->Parent(), nullptr);
    EXPECT_THROW(taken->TakeFromParent(), EJsonException);

    Array other;
    // A detached node can be given to another parent, and adding it sets the link to the new one.
    EXPECT_EQ(other.Add(std::move(taken))->Parent(), &other);
    EXPECT_THROW(root.Add(QStringLiteral("c"), nullptr), EJsonException);
}

// Repeated keys are shared by the parser; documents with many distinct keys (more
// than its table starts with, and more than it shares at all) keep every name, in
// both entry points.
TEST(JsonDocument, ManyDistinctKeysKeepTheirNames) {
    for (const int keys : {10, 1000, 9000}) {
        SCOPED_TRACE(keys);
        QString object = QStringLiteral("{");
        // The first %1 is the separator, empty for the first pair, and both %2 get the number: k =
        // 1 gives ,"key1":1.
        for (int k = 0; k < keys; ++k) object += QStringLiteral("%1\"key%2\":%2").arg(k ? "," : "").arg(k);
        object += QLatin1Char('}');
        // The same object three times, so each key is met again after it was first read, including
        // those read when there was no more room to share.
        const QString text = QStringLiteral("[%1,%1,%1]").arg(object);
        // The elements of such a list are constant and a unique_ptr cannot be copied, so the loop
        // takes them by reference; the list lives until the loop ends.
        for (const std::unique_ptr<Node>& document : {Parse(text), ParseUtf8(text.toUtf8())}) {
            const Array* list = document->AsArray();
            ASSERT_EQ(list->Count(), 3);
            for (int i = 0; i < list->Count(); ++i) {
                const Object* parsed = list->At(i)->AsObject();
                ASSERT_EQ(parsed->Count(), keys);
                for (int k = 0; k < keys; k += 97) EXPECT_EQ(parsed->Name(k), QStringLiteral("key%1").arg(k));
                // The steps of 97 do not reach the last key, so it is checked by itself. With 10
                // keys, only the first and the last are looked at here; the full text comparison
                // below covers the rest.
                EXPECT_EQ(parsed->Name(keys - 1), QStringLiteral("key%1").arg(keys - 1));
            }
            EXPECT_EQ(ToJson(*document), text);
        }
    }
}

// A long string value equal to one read before in the same document shares its text
// (the copies of an item's transport text take no memory of their own); values that
// differ keep their own, through both entry points and either spelling.
TEST(JsonDocument, EqualLongStringsShareOneText) {
    const QString longText = QString(300, QLatin1Char('A')) + QStringLiteral("/z");
    // Differs from longText in the last character alone, so a match judged by length or by the
    // beginning would wrongly merge the two.
    const QString otherEnd = QString(300, QLatin1Char('A')) + QStringLiteral("/y");  // same length
    const QString accented = QString(300, QLatin1Char('b')) + QStringLiteral("\u00e9");
    const QString text = QStringLiteral(R"(["%1","%1","%2","%3","%3","%4","%4"])")
                             .arg(longText, otherEnd, QString(longText).replace(QLatin1Char('/'), QStringLiteral("\\/")),
                                  accented);
    for (const std::unique_ptr<Node>& document : {Parse(text), ParseUtf8(text.toUtf8())}) {
        const Array& a = *document->AsArray();
        // Returning a QString shares its data instead of copying it, so constData below gives the
        // address of the text held in the document, and equal addresses mean one shared text.
        const auto value = [&a](int i) { return a.At(i)->AsString()->Value(); };
        const QString expected[] = {longText, longText, otherEnd, longText, longText, accented, accented};
        // Elements 3 and 4 are longText with its slash escaped, so they must decode to the same
        // value as elements 0 and 1. Sharing is checked only within one spelling, not between the
        // two.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(value(i), expected[i]) << i;
        EXPECT_EQ(value(0).constData(), value(1).constData());  // plain
        EXPECT_NE(value(0).constData(), value(2).constData());
        EXPECT_EQ(value(3).constData(), value(4).constData());  // escaped
        EXPECT_EQ(value(5).constData(), value(6).constData());  // non-ASCII
        // An escaped slash is written as a plain one, so the expected text is adjusted before the
        // comparison.
        EXPECT_EQ(ToJson(*document), QString(text).replace(QStringLiteral("\\/"), QStringLiteral("/")));
    }
}

// More distinct long texts than the document's table keeps: every value reads back,
// and those read while there was room still share with later equal ones.
TEST(JsonDocument, ManyDistinctLongStringsKeepTheirValues) {
    // Pads the number with zeros to 260 characters, so all the texts have the same length and
    // differ only in their last few digits.
    const auto longText = [](int i) { return QStringLiteral("%1").arg(i, 260, 10, QLatin1Char('0')); };
    constexpr int kDistinct = 20000;
    QString text = QStringLiteral("[");
    for (int i = 0; i < kDistinct; ++i) text += QStringLiteral("\"%1\",").arg(longText(i));
    // Two repeats close the array: the first text, read while the table still had room, and the
    // last, read after many others.
    text += QStringLiteral("\"%1\",\"%2\"]").arg(longText(0), longText(kDistinct - 1));
    const std::unique_ptr<Node> document = Parse(text);
    const Array& a = *document->AsArray();
    ASSERT_EQ(a.Count(), kDistinct + 2);
    for (int i = 0; i < kDistinct; i += 997) EXPECT_EQ(a.At(i)->AsString()->Value(), longText(i));
    // The early text must be shared, so its address is compared. For the late one below only the
    // value counts, because by then the table may have had no room to keep it.
    EXPECT_EQ(a.At(kDistinct)->AsString()->Value().constData(), a.At(0)->AsString()->Value().constData());
    EXPECT_EQ(a.At(kDistinct + 1)->AsString()->Value(), longText(kDistinct - 1));
}
