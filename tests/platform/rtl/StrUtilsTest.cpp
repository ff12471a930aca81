/*
 * Checks the text helpers: case folding and comparison, trimming, quoting, replacing, splitting
 * and joining of lists, and Base64. Most tests run tables of inputs with expected results,
 * converting QString to plain strings for comparison. SameText and the Base64 decoder are also run
 * on random texts against simple reference versions written in the tests, with fixed seeds so that
 * failures repeat. Joined lists and encoded data are fed back through their opposite function to
 * show that nothing is lost.
 */
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "tests/platform/rtl/support/RtlTestUtil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <random>

#include <optional>

#include <vector>

using namespace rtl;
using namespace rtltest;
using namespace Qt::Literals::StringLiterals;

TEST(StrUtilsCase, AsciiFoldingOnly) {
    // Ä and ä keep their case in both directions, since only A to Z and a to z are folded.
    EXPECT_EQ(S(AsciiLowerCase(u"ÄBC-xYz"_s)), "Äbc-xyz");
    EXPECT_EQ(S(AsciiUpperCase(u"äbc-XyZ"_s)), "äBC-XYZ");
    // Texts already in the case asked for, changes only at the end, and the source left as it was.
    const QString lower = u"abc-xyz"_s;
    const QString mixed = u"abc-xyZ"_s;
    EXPECT_EQ(S(AsciiLowerCase(lower)), "abc-xyz");
    EXPECT_EQ(S(AsciiLowerCase(mixed)), "abc-xyz");
    EXPECT_EQ(S(AsciiUpperCase(mixed)), "ABC-XYZ");
    EXPECT_EQ(S(mixed), "abc-xyZ");
    EXPECT_TRUE(AsciiLowerCase(QString()).isEmpty());
    EXPECT_TRUE(SameText(u"Config.XML"_s, u"config.xml"_s));
    EXPECT_FALSE(SameText(u"ä"_s, u"Ä"_s));
    EXPECT_FALSE(SameText(u"ab"_s, u"abc"_s));
    EXPECT_EQ(CompareText(u"abc"_s, u"ABC"_s), 0);
    // Folded, "a" counts as "A" (65) and comes before "B" (66). CompareStr below uses the plain
    // values, where "a" (97) comes after "B", so the two functions order this pair in opposite
    // ways.
    EXPECT_LT(CompareText(u"a"_s, u"B"_s), 0);
    EXPECT_GT(CompareText(u"_"_s, u"a"_s), 0);  // letters fold to upper case, below "_"
    EXPECT_LT(CompareText(u"ab"_s, u"abc"_s), 0);
    EXPECT_GT(CompareStr(u"a"_s, u"B"_s), 0);
    EXPECT_LT(CompareStr(u"B"_s, u"a"_s), 0);
    EXPECT_EQ(CompareStr(u"x"_s, u"x"_s), 0);
    EXPECT_EQ(S(UnicodeLowerCase(u"ÄB"_s)), "äb");
}

// SameText and SameTextHash against a unit-by-unit fold, on texts made of the units
// around the letters' bounds (also with the top bit set, which folds nothing) and of
// every length around the four units the comparison takes at once.
TEST(StrUtilsCase, SameTextAndItsHashFoldOnlyAsciiLetters) {
    // "@", "[", "`" and "{" sit directly outside the two letter ranges. Units such as 0x0141,
    // 0x8041 and 0x7F41 have the low byte of "A" but are not letters, which catches a fold that
    // looks at the low byte only.
    const char16_t units[] = {u'@', u'A', u'M', u'Z', u'[', u'`', u'a', u'm', u'z', u'{', u'0',
                              0x00C4, 0x00E4, 0x0141, 0x8041, 0x8061, 0xC05A, 0xFFFF, 0x7F41};
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    const auto reference = [&](const QString& a, const QString& b) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (fold(a[i].unicode()) != fold(b[i].unicode())) return false;
        return true;
    };
    std::mt19937 random(91);
    // Gives a number from 0 to n - 1. The cast to unsigned keeps the remainder from being computed
    // on a negative value.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const int unitCount = int(std::size(units));
    int same = 0;
    for (int round = 0; round < 20000; ++round) {
        // Lengths 0 to 10 cover no, one and two full groups of four units, with every possible
        // remainder after the first two.
        const int length = pick(11);
        QString a;
        for (int i = 0; i < length; ++i) a += QChar(units[pick(unitCount)]);
        // b: a with some units swapped for their other case or for any unit, or a
        // text of another length.
        QString b = a;
        for (qsizetype i = 0; i < b.size(); ++i) {
            const char16_t u = b[i].unicode();
            const int change = pick(4);
            // The test against 0x80 must come first, because std::isalpha is undefined for values
            // that do not fit an unsigned char. Flipping bit 0x20 switches the case: "M" 0x4D
            // becomes "m" 0x6D.
            if (change == 0 && u < 0x80 && std::isalpha(int(u))) b[i] = QChar(char16_t(u ^ 0x20));
            // The drawn unit can be the same one or its other case, so a change here does not
            // prove the texts differ; the reference decides.
            if (change == 1 && pick(3) == 0) b[i] = QChar(units[pick(unitCount)]);
        }
        // About one text in ten gets an extra unit, which makes the lengths differ and the answer
        // false.
        if (pick(10) == 0) b += QChar(units[pick(unitCount)]);
        const bool expected = reference(a, b);
        same += expected;
        ASSERT_EQ(SameText(a, b), expected) << S(a) << " / " << S(b);
        ASSERT_EQ(SameText(b, a), expected) << S(a) << " / " << S(b);
        if (expected) {
            // Hashes are compared only for equal texts, since two different texts may share a
            // hash.
            ASSERT_EQ(SameTextHash(a), SameTextHash(b)) << S(a) << " / " << S(b);
        }
    }
    EXPECT_GT(same, 1000);  // both answers were met often
    EXPECT_LT(same, 19000);
    // A shared text, the null and the empty text.
    const QString shared = u"Shared"_s;
    // The copy shares its buffer with the original through QString's implicit sharing, so both
    // arguments point at the same characters.
    EXPECT_TRUE(SameText(shared, QString(shared)));
    EXPECT_TRUE(SameText(QString(), u""_s));
    EXPECT_EQ(SameTextHash(QString()), SameTextHash(u""_s));
    // The hash tells texts apart that differ in more than the letters' case.
    EXPECT_NE(SameTextHash(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"_s),
              SameTextHash(u"{6F9619FF-8B86-D011-B42D-00C04FC964FE}"_s));
    // The second text is five units long, "abcd" and a zero unit. A hash that filled a short tail
    // with zeros and ignored the length could not tell the two apart.
    EXPECT_NE(SameTextHash(u"abcd"_s), SameTextHash(u"abcd\0"_s.left(4) + QChar(0)));
}

TEST(StrUtilsTrim, BlanksAndControlCharacters) {
    // The text has blanks and control characters at both ends and one blank inside, which must
    // stay.
    const QString s = QString::fromUtf8(" \t\r\nab c\x01 ");
    EXPECT_EQ(S(Trim(s)), "ab c");
    EXPECT_EQ(S(TrimLeft(s)), "ab c\x01 ");
    EXPECT_EQ(S(TrimRight(s)), " \t\r\nab c");
    EXPECT_EQ(S(Trim(u"\u00A0x\u00A0"_s)), "\u00A0x\u00A0");  // no-break space is not trimmed
    EXPECT_EQ(S(Trim(u"   "_s)), "");
}

TEST(StrUtilsQuote, DoublesTheQuote) {
    EXPECT_EQ(S(QuotedStr(u"it's"_s)), "'it''s'");
    EXPECT_EQ(S(QuotedStr(u""_s)), "''");
    // Each inner quote is doubled and one more is put at either end, so the text ends in three.
    EXPECT_EQ(S(QuotedStr(u"say \"hi\""_s, QLatin1Char('"'))), "\"say \"\"hi\"\"\"");
}

TEST(StrUtilsReplace, AllOrFirstWithOrWithoutCase) {
    struct Case {
        const char* s;
        const char* from;
        const char* to;
        bool all;
        bool ignoreCase;
        const char* result;
    };
    // Replaced text is not searched again, so "aa" with "a" to "aa" ends at "aaaa". An empty
    // search text changes nothing, and ignoring case still leaves Ä and ä distinct.
    const Case cases[] = {
        {"aXbxc", "x", "-", true, true, "a-b-c"},
        {"aXbxc", "x", "-", true, false, "aXb-c"},
        {"aXbxc", "x", "-", false, true, "a-bxc"},
        {"abc", "", "-", true, false, "abc"},
        {"aa", "a", "aa", true, false, "aaaa"},
        {"ÄäÄ", "ä", "x", true, true, "ÄxÄ"},
        {"", "a", "b", true, false, ""},
        {"abab", "ab", "", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(S(StringReplace(QString::fromUtf8(c.s), QString::fromUtf8(c.from), QString::fromUtf8(c.to), c.all,
                                  c.ignoreCase)),
                  c.result);
    }
}

TEST(CommaText, SplitsOnCommasAndBlanks) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    };
    // Blanks separate items like commas, but blanks around a comma do not add items. A trailing
    // comma adds an empty item, as in "a,", unless blanks follow it: "a, " gives just "a". A
    // closing quote ends its item, so "ab" in quotes followed by cd gives two.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a b c", {"a", "b", "c"}},
        {"  a  ,  b  ", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"a\"\"b\",c", {"a\"b", "c"}},
        {"\"a,b\"", {"a,b"}},
        {"a,,b", {"a", "", "b"}},
        {"a, ,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"a, ", {"a"}},
        {"", {}},
        {"   ", {}},
        {"\"\"", {""}},
        {"\"unterminated", {"unterminated"}},
        {"\"ab\"cd", {"ab", "cd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(V(SplitCommaText(QString::fromUtf8(c.text))), c.items);
    }
}

TEST(CommaText, JoinQuotesWhereNeededAndRoundTrips) {
    struct Case {
        QStringList items;
        const char* text;
    };
    // A lone empty item is written as two quotes, because the empty text stands for a list without
    // items. Next to other items an empty one needs no quotes, as in "a,".
    const Case cases[] = {
        {{u"a"_s, u"b"_s}, "a,b"},
        {{u"a b"_s, u"c"_s}, "\"a b\",c"},
        {{u"a\"b"_s}, "\"a\"\"b\""},
        {{u"a,b"_s}, "\"a,b\""},
        {{u""_s}, "\"\""},
        {{u"a"_s, u""_s}, "a,"},
        {{u""_s, u"a"_s}, ",a"},
        {{}, ""},
        {{u"tab\there"_s}, "\"tab\there\""},
        {{u"ünï"_s}, "ünï"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(JoinCommaText(c.items)), c.text);
        EXPECT_EQ(SplitCommaText(JoinCommaText(c.items)), c.items);
    }
}

TEST(DelimitedText, StrictDelimiterWithQuotesAndFieldStarts) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
        QVector<int> starts;
    };
    // Unlike comma text, blanks are kept and do not separate, and text after a closing quote joins
    // the same field. A quote counts as special only at the start of a field. Starts are offsets
    // into the raw line: in the second case the quoted field fills 0 to 4, the comma is at 5, so
    // "c" starts at 6.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}, {0, 2, 4}},
        {"\"a,b\",c", {"a,b", "c"}, {0, 6}},
        {"\"a\"\"b\",c", {"a\"b", "c"}, {0, 7}},
        {"a,,c", {"a", "", "c"}, {0, 2, 3}},
        {"a,", {"a", ""}, {0, 2}},
        {",", {"", ""}, {0, 1}},
        {"", {}, {}},
        {" a , b ", {" a ", " b "}, {0, 4}},
        {"\"ab\"cd,e", {"abcd", "e"}, {0, 7}},
        {"\"unterminated,x", {"unterminated,x"}, {0}},
        {"x\"y,z", {"x\"y", "z"}, {0, 4}},
        {"\"\",\"\"", {"", ""}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The old entry must be gone afterwards, even for the empty line, which yields no fields
        // and no starts.
        QVector<int> starts{99};
        EXPECT_EQ(V(SplitDelimited(QString::fromUtf8(c.line), QLatin1Char(','), QLatin1Char('"'), &starts)), c.fields);
        EXPECT_EQ(std::vector<int>(starts.begin(), starts.end()), std::vector<int>(c.starts.begin(), c.starts.end()));
    }
    // The list of starts is optional, and delimiter and quote are free to choose.
    EXPECT_EQ(V(SplitDelimited(u"'a;b';c"_s, QLatin1Char(';'), QLatin1Char('\''))), (std::vector<std::string>{"a;b", "c"}));

    // The rest of a line from its fifth field on, commas and quotes included.
    const QString line = u"1,\"two, 2\",3,\"4\",\"rest, with \"\"commas\"\"\",x"_s;
    QVector<int> starts;
    const QStringList fields = SplitDelimited(line, QLatin1Char(','), QLatin1Char('"'), &starts);
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(S(fields[4]), "rest, with \"commas\"");
    // The fifth field starts at 17, on its opening quote, so the rest of the line comes out raw,
    // with the doubled quotes that the parsed field no longer has.
    EXPECT_EQ(S(line.mid(starts[4])), "\"rest, with \"\"commas\"\"\",x");
}

TEST(Base64, LinesOf76JoinedByCrLf) {
    QByteArray data;
    for (int i = 0; i < 100; ++i) data += char(i * 7);
    const QString text = EncodeBase64(data);
    // 100 bytes make 34 groups of three, the last one padded, and so 34 * 4 = 136 characters. The
    // other two are the CR LF after the first 76.
    EXPECT_EQ(text.size(), 136 + 2);
    EXPECT_EQ(text.indexOf(u"\r\n"_s), 76);
    EXPECT_EQ(text.count(u"\r\n"_s), 1);
    EXPECT_EQ(DecodeBase64(text), data);

    // 57 bytes fill one line exactly: 19 groups of four characters are 76. A break goes only
    // between lines, so 57 and 114 bytes end without one and the 58th and 115th byte each start a
    // new line.
    EXPECT_EQ(EncodeBase64(QByteArray(57, 'x')).size(), 76);
    EXPECT_EQ(EncodeBase64(QByteArray(58, 'x')).count(u"\r\n"_s), 1);
    EXPECT_EQ(EncodeBase64(QByteArray(114, 'x')).count(u"\r\n"_s), 1);
    EXPECT_EQ(EncodeBase64(QByteArray(115, 'x')).count(u"\r\n"_s), 2);
    EXPECT_FALSE(EncodeBase64(QByteArray(114, 'x')).endsWith(u"\n"_s));

    struct Case {
        const char* data;
        const char* text;
    };
    for (const Case c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                         Case{"foob", "Zm9vYg=="}, Case{"foobar", "Zm9vYmFy"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(EncodeBase64(QByteArray(c.data))), c.text);
        EXPECT_EQ(DecodeBase64(QString::fromUtf8(c.text)), QByteArray(c.data));
    }
}

// The decoder against the plain rule it follows (spaces and line breaks dropped, then
// the standard alphabet with at most two "=" at the end, a multiple of four
// characters), on texts made of the alphabet, padding, spaces and a few others.
TEST(Base64, DecoderFollowsTheStandardRuleOnMixedTexts) {
    // Returns the decoded bytes, or nullopt where DecodeBase64 has to raise its error. An empty
    // result is a valid answer and differs from nullopt.
    const auto reference = [](const QString& text) -> std::optional<QByteArray> {
        QByteArray compact;
        for (QChar c : text)
            if (c != u'\r' && c != u'\n' && c != u' ' && c != u'\t') {
                // This has to come before the cast to char, which could turn a wider unit into a
                // valid letter.
                if (c.unicode() >= 128) return std::nullopt;
                compact += char(c.unicode());
            }
        // Counts the "=" signs anywhere in the text; the copy is needed because replace changes
        // its object in place.
        const qsizetype pad = compact.size() - QByteArray(compact).replace('=', "").size();
        // The first "=" must stand exactly pad characters from the end, so all of them are
        // trailing. "Zm=v" has one at index 2 instead of 3 and is refused.
        if (compact.size() % 4 || pad > 2 || (pad > 0 && compact.indexOf('=') != compact.size() - pad)) return std::nullopt;
        const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        return *decoded;
    };
    std::mt19937 rng(80);
    const QString pieces = u"ABCXYZabcxyz0189+/==\r\n \t-_*é"_s;
    for (int round = 0; round < 4000; ++round) {
        QString text;
        if (round % 3 == 0) {
            // A well-formed text with line breaks, sometimes spoilt by one character.
            QByteArray data(int(rng() % 60), Qt::Uninitialized);
            for (char& b : data) b = char(rng());
            text = EncodeBase64(data);
            // Every second of these rounds is spoilt. The new character may still be valid in its
            // place, so the expected outcome comes from the reference and is not assumed to be an
            // error. The check for an empty text also avoids a remainder by zero.
            if (round % 2 && !text.isEmpty()) text[qsizetype(rng() % text.size())] = pieces[qsizetype(rng() % pieces.size())];
        } else {
            for (int n = int(rng() % 14); n > 0; --n) text += pieces[qsizetype(rng() % pieces.size())];
        }
        SCOPED_TRACE(text.toStdString());
        const std::optional<QByteArray> expected = reference(text);
        if (expected) {
            EXPECT_EQ(DecodeBase64(text), *expected);
        } else {
            EXPECT_EQ(ThrownMessage<EConvertError>([&] { DecodeBase64(text); }), "Invalid Base64 text");
        }
    }
}

TEST(Base64, DecoderIgnoresLineBreaksAndRejectsGarbage) {
    EXPECT_EQ(DecodeBase64(u"Zm9v\r\nYmFy"_s), QByteArray("foobar"));
    EXPECT_EQ(DecodeBase64(u" Zm 9v\tYm\nFy "_s), QByteArray("foobar"));
    // Text that holds nothing but line breaks decodes to no bytes and is not an error.
    EXPECT_EQ(DecodeBase64(u"\r\n"_s), QByteArray());
    // The cases cover a foreign character, lengths that are not a multiple of four, misplaced or
    // excess padding, the "-" and "_" of the URL alphabet, and two padded texts put together,
    // which have to be refused even though each would decode alone.
    for (const char* text : {"Zm9v!", "Zm9", "Zm=v", "Zg===", "Z===", "Zm9v-_==", "é", "Zm9vYmFy=", "====",
                             "Zg==Zg=="}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { DecodeBase64(QString::fromUtf8(text)); }), "Invalid Base64 text");
    }
}
