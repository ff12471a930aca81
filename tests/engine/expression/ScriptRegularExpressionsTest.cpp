// Regular expressions for scripts: matching, the replacement's references, splitting
// with empty matches, and the errors of bad patterns, bad subjects and runaway matches.

#include "engine/expression/ScriptRegularExpressions.h"
#include "tests/support/Literals.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using testsupport::L;

TEST(ScriptRegularExpressions, Replacements) {
    const struct {
        const char* input;
        const char* pattern;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"a1b22c333", "\\d+", "#", "a#b#c#"},
        {"John Smith", "(\\w+) (\\w+)", "$2, $1", "Smith, John"},
        {"John Smith", "(\\w+) (\\w+)", "\\2 \\1", "Smith John"},
        {"John Smith", "(?<first>\\w+) (?<last>\\w+)", "${last}/\\g<first>/${1}", "Smith/John/John"},
        {"abc", "b", "[$&|\\0|$0|\\&]", "a[b|b|b|b]c"},
        {"abc", "b", "<$`|$'|$_>", "a<a|c|abc>c"},
        {"abc", "b", "$$\\\\", "a$\\c"},
        {"abc", "b", "$9 \\z $", "a \\z $c"},                       // an unknown group is empty; other characters stay
        {"x", "(a)?x", "[$1]", "[]"},                               // a group that took no part
        {"aaa", "a*", "-", "--"},                                    // the whole, then the empty match at the end
        {"abc", "", "-", "-a-b-c-"},                                 // empty matches between the characters
        {"Ünïcödé", "[ïö]", "?", "Ün?c?dé"},
        {"😀a😀", "a", "b", "😀b😀"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scriptregex::Replace(L(c.input), L(c.pattern), L(c.replacement)), L(c.result))
            << c.input << " / " << c.pattern << " / " << c.replacement;
}

TEST(ScriptRegularExpressions, SplitAndMatch) {
    EXPECT_EQ(scriptregex::Split(L("a, b,,c"), L(",\\s*")), (QStringList{L("a"), L("b"), L(""), L("c")}));
    EXPECT_EQ(scriptregex::Split(L(",a,"), L(",")), (QStringList{L(""), L("a"), L("")}));
    EXPECT_EQ(scriptregex::Split(L("abc"), L("")), (QStringList{L("a"), L("b"), L("c")}));
    EXPECT_EQ(scriptregex::Split(L(""), L(",")), QStringList{QString()});
    EXPECT_EQ(scriptregex::Split(L("abc"), L("x")), QStringList{L("abc")});
    EXPECT_TRUE(scriptregex::IsMatch(L("Lamp 60W"), L("\\d+W$")));
    EXPECT_FALSE(scriptregex::IsMatch(L("lamp"), L("LAMP")));  // case counts
    EXPECT_FALSE(scriptregex::IsMatch(L("a\nb"), L("^b")));    // one line
}

TEST(ScriptRegularExpressions, Errors) {
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const ERegularExpressionError& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_TRUE(message([] { scriptregex::IsMatch(L("x"), L("(a")); }).startsWith(L("Error in regular expression at offset 2")));
    EXPECT_TRUE(message([] { scriptregex::Replace(L("x"), L("[z-a]"), L("")); }).startsWith(L("Error in regular expression")));
    // Catastrophic backtracking stops at the match limit instead of running on.
    const QString runaway = QString(40, QLatin1Char('a')) + L("b");
    EXPECT_TRUE(message([&] { scriptregex::IsMatch(runaway, L("^(a+)+$")); }).contains(L("match limit")));
    // A lone surrogate is no text PCRE can match.
    const QString lone = QString(QChar(0xD800)) + L("a");
    EXPECT_FALSE(message([&] { scriptregex::Split(lone, L("a")); }).isEmpty());
}

}  // namespace
