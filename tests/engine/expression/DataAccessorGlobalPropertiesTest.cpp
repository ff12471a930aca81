// Global script properties driven by scripts: names kept as first set and looked
// up without regard to case, values as text, the getters' conversions and their
// lines, deletion, the dump, and the store kept in the file between engines.

#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

// Runs scripts on a file whose global properties are kept as one JSON text, and compares what the
// script returns, what is logged and what text the file holds afterwards.
// BeginAuditScriptProcessing ties an engine to the file, RunFileText runs a script on that engine,
// and EndAuditScriptProcessing puts a changed store back. The file's text is therefore looked at
// only after the End call, while script results can be checked straight away. Two scripts run on
// one engine between Begin and End share the same working store.
class DataAccessorGlobalProperties : public ScriptFixture {};

TEST_F(DataAccessorGlobalProperties, SetAndGet) {
    TExpressionEngine engine;
    engine.BeginAuditScriptProcessing(file);
    // The joined values follow the calls in order. COUNT gives 2 from the second set, ratio gives
    // 2.5 * 2 = 5, and the text '1' reads as True. The text 'yes' is neither a boolean nor a
    // number, so it gives False and 0. Null was stored as an empty text, the array was refused so
    // LIST does not exist, and a missing name gives an empty text, 0 and False.
    EXPECT_EQ(RunFileText(FileScript("TAVO.GlobalPropertySet('Count', 1);\n"
                                     "TAVO.GlobalPropertySet('count', 2);\n"
                                     "TAVO.GlobalPropertySet('Ratio', 2.5);\n"
                                     "TAVO.GlobalPropertySet('Flag', True);\n"
                                     "TAVO.GlobalPropertySet('Word', 'yes');\n"
                                     "TAVO.GlobalPropertySet('One', '1');\n"
                                     "TAVO.GlobalPropertySet('Nothing', Null);\n"
                                     "TAVO.GlobalPropertySet('List', [1, 2]);\n"
                                     "Result := Join([TAVO.GlobalPropertyGetAsString('COUNT'),\n"
                                     "  TAVO.GlobalPropertyGetAsNumber('ratio') * 2,\n"
                                     "  TAVO.GlobalPropertyGetAsBoolean('Flag'), TAVO.GlobalPropertyGetAsBoolean('One'),\n"
                                     "  TAVO.GlobalPropertyGetAsBoolean('Word'), TAVO.GlobalPropertyGetAsNumber('Word'),\n"
                                     "  TAVO.GlobalPropertyGetAsString('Nothing'), TAVO.GlobalPropertyExists('LIST'),\n"
                                     "  TAVO.GlobalPropertyGetAsString('Missing'), TAVO.GlobalPropertyGetAsNumber('Missing'),\n"
                                     "  TAVO.GlobalPropertyGetAsBoolean('Missing'), TAVO.GlobalPropertyExists('Missing')]);"),
                          &engine),
              L("2,5,True,True,False,0,,False,,0,False,False"));
    // The file gets the new store only here, so the entries below have to be read after this call.
    engine.EndAuditScriptProcessing();
    // One entry named Count with the second value; texts as stored.
    const std::unique_ptr<GlobalProperties> stored =
        GlobalProperties::CreateFromString(file->GlobalScriptProperties().ValueOrDefault());
    // Name and value are joined so that one comparison covers spelling, value and order. Null
    // leaves an entry with an empty value ("Nothing="), while the refused List leaves no entry at
    // all.
    QStringList entries;
    for (const GlobalProperty* p : stored->items) entries << p->name + L("=") + p->value;
    EXPECT_EQ(entries, (QStringList{L("Count=2"), L("Ratio=2.5"), L("Flag=True"), L("Word=yes"), L("One=1"),
                                    L("Nothing=")}));
    // Setting a new name logs a failed lookup, with the name in lower case, and then the added
    // entry. The second set of count finds Count, so it logs a single Set line under the first
    // spelling. List is refused with no lookup line before it. The three getters on Missing log
    // two lines each, while the Exists calls add none here.
    EXPECT_EQ(Lines(L("Global Property")),
              (QStringList{L("Global Property not found in GlobalScriptProperties: \"count\""),
                           L("Added Global Property Count:1 "), L("Set Global Property Count:2 "),
                           L("Global Property not found in GlobalScriptProperties: \"ratio\""),
                           L("Added Global Property Ratio:2.5 "),
                           L("Global Property not found in GlobalScriptProperties: \"flag\""),
                           L("Added Global Property Flag:True "),
                           L("Global Property not found in GlobalScriptProperties: \"word\""),
                           L("Added Global Property Word:yes "),
                           L("Global Property not found in GlobalScriptProperties: \"one\""),
                           L("Added Global Property One:1 "),
                           L("Global Property not found in GlobalScriptProperties: \"nothing\""),
                           L("Added Global Property Nothing: "),
                           L("Global Property List not set: Could not convert variant of type (Array Variant) into type (UnicodeString)"),
                           L("Global Property Word:yes does not convert to boolean"),
                           L("Global Property Word:yes does not convert to number"),
                           L("Global Property not found in GlobalScriptProperties: \"missing\""),
                           L("Global Property Missing does not exist"),
                           L("Global Property not found in GlobalScriptProperties: \"missing\""),
                           L("Global Property Missing does not exist"),
                           L("Global Property not found in GlobalScriptProperties: \"missing\""),
                           L("Global Property Missing does not exist")}));
}

TEST_F(DataAccessorGlobalProperties, DeleteDeleteAllAndDump) {
    // Gone and GONE differ only in case. The store can hold such a pair when the text was not
    // built by scripts, because a set through a script would have found the first entry.
    file->SetGlobalScriptProperties(
        L(R"({"items":[{"name":"Keep","value":"1"},{"name":"Gone","value":"2"},{"name":"GONE","value":"3"}]})"));
    TExpressionEngine engine;
    engine.BeginAuditScriptProcessing(file);
    // The first delete removes both spellings in one call, which is why the second already returns
    // False. Keep must survive both.
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.GlobalPropertyDelete('gone'), TAVO.GlobalPropertyDelete('gone'),\n"
                                     "  TAVO.GlobalPropertyExists('Keep')]);\n"
                                     "TAVO.GlobalPropertiesDump;"),
                          &engine),
              L("True,False,True"));
    EXPECT_EQ(Lines(L("List of global properties:")).size(), 1);
    // The dump writes one "name : value" line for each entry, so a leftover GONE would show up
    // here.
    EXPECT_EQ(Lines(L(" : ")), QStringList{L("Keep : 1")});
    // Without this the heading and the Keep line of the first dump would be counted again below.
    log.Clear();
    // The same engine goes on with no End in between, so this script starts from the store the
    // first one left, with Keep still in it.
    EXPECT_EQ(RunFileText(FileScript("Result := TAVO.GlobalPropertyDeleteAll; TAVO.GlobalPropertiesDump;"), &engine),
              L("True"));
    EXPECT_EQ(Lines(L(" : ")), QStringList());
    // The heading is written for an empty store too.
    EXPECT_EQ(Lines(L("List of global properties:")).size(), 1);
    engine.EndAuditScriptProcessing();
    // Deleting everything leaves an empty list in the file, not an absent or empty text.
    EXPECT_EQ(file->GlobalScriptProperties().ValueOrDefault(), L(R"({"items":[]})"));
}

// The end of a run writes the store only when the scripts changed what the file holds:
// a run that sets nothing leaves a file without properties without them (and reports
// no change, so the file is not marked modified), and a stored list in another
// spelling as it was; a property set, changed or deleted is written.
TEST_F(DataAccessorGlobalProperties, TheStoreIsWrittenOnlyWhenTheScriptsChangedIt) {
    // It has the same content as the compact form and differs only in blanks, so a needless
    // rewrite would show as a changed text.
    const QString spaced = L(R"({ "items" : [ { "name" : "Site", "value" : "Main" } ] })");
    const struct {
        const char* what;
        // Nullable keeps a file without a store apart from one holding an empty text; the first
        // two cases differ in nothing else.
        rtl::Nullable<QString> stored;
        const char* script;
        rtl::Nullable<QString> after;
    } cases[] = {
        {"none, nothing set", rtl::Nullable<QString>(), "", rtl::Nullable<QString>()},
        {"an empty text, nothing set", L(""), "", L("")},
        {"null, nothing set", L("null"), "", L("null")},
        {"an empty list, nothing set", L(R"({"items":[]})"), "", L(R"({"items":[]})")},
        {"none, one set", rtl::Nullable<QString>(), "TAVO.GlobalPropertySet('Site', 'Main');",
         L(R"({"items":[{"name":"Site","value":"Main"}]})")},
        {"spelt otherwise, nothing set", spaced, "", spaced},
        {"spelt otherwise, read only", spaced, "Result := TAVO.GlobalPropertyGetAsString('site');", spaced},
        {"spelt otherwise, set to the same", spaced, "TAVO.GlobalPropertySet('Site', 'Main');", spaced},
        {"spelt otherwise, changed", spaced, "TAVO.GlobalPropertySet('Site', 'Annex');",
         L(R"({"items":[{"name":"Site","value":"Annex"}]})")},
        {"spelt otherwise, all deleted", spaced, "TAVO.GlobalPropertyDeleteAll;", L(R"({"items":[]})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The store goes in before the two counters are taken, so that the change made by this
        // setup is not counted as one made by the script.
        file->SetGlobalScriptProperties(c.stored);
        app.markCalls = 0;
        const uint64_t reported = ReportedChangeCount(file);
        // A new engine for each case keeps the working store of the previous case out of this one.
        TExpressionEngine engine;
        engine.BeginAuditScriptProcessing(file);
        RunFileText(FileScript(c.script), &engine);
        engine.EndAuditScriptProcessing();
        // The nullables are compared directly, since ValueOrDefault would hide the difference
        // between no store and an empty text.
        EXPECT_EQ(file->GlobalScriptProperties(), c.after);
        // The expected counts come from the table itself. Main to Annex changes the text and must
        // mark and report once; Main set to Main again must do neither.
        const bool written = c.after != c.stored;
        EXPECT_EQ(app.markCalls, written ? 1 : 0);
        EXPECT_EQ(ReportedChangeCount(file) - reported, written ? 1u : 0u);
    }
}

// A store that does not read stays in the file: scripts work on an empty one.
TEST_F(DataAccessorGlobalProperties, UnreadableStoreKept) {
    // The text breaks off inside the object, so it cannot be parsed as JSON.
    file->SetGlobalScriptProperties(L("{broken"));
    TExpressionEngine engine;
    engine.BeginAuditScriptProcessing(file);
    EXPECT_EQ(RunFileText(FileScript("TAVO.GlobalPropertySet('A', 1); Result := TAVO.GlobalPropertyGetAsString('a');"),
                          &engine),
              L("1"));
    // The script did set a property, yet nothing may be written here: the new list would replace
    // the unreadable text, and its content would be lost.
    engine.EndAuditScriptProcessing();
    EXPECT_EQ(file->GlobalScriptProperties().ValueOrDefault(), L("{broken"));
    // One line for the whole run, although the script both sets and reads a property.
    EXPECT_EQ(Lines(L("script global properties are not readable")).size(), 1);
}

}  // namespace
