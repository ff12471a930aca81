// The program script host: what scripts see after preparation (objects, classes,
// constants) and that it is prepared once per engine, the classes scripts may
// create, the error block in the log, the "Execute script version" lines and the
// argument of Calculate, the completeness routine, and the dynamic UI
// configuration written back by the engine's finishing.

#include "platform/log/Log.h"
#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::L;

class ProgramScriptHost : public ScriptFixture {};

TEST_F(ProgramScriptHost, ScriptsSeeTheHostsObjectsClassesAndConstants) {
    const QString result = RunItem(lamp, L(
        "function Calculate(p);\n"
        "var list, state;\n"
        "begin\n"
        "  list := TKelvaneStringList.CreateList;\n"
        "  list.Add('x');\n"
        "  state := JSONAuditStepStateData.Create;\n"
        "  Result := VarToStr(TAVO.GetProperty('Watts')) + '|' + BoolToStr(DynamicUIConfiguration.isEnabledPhotoButton, True)\n"
        "    + '|' + Utilities.items[0].FuelType + '=' + FloatToStr(Utilities.items[0].Usage)\n"
        "    + '|' + User.fullName + '/' + User.userName + '/' + User.organizationID\n"
        "    + '|' + IntToStr(KelvaneDangerRed) + ',' + IntToStr(KelvaneBrandGreen) + ',' + IntToStr(hisRecovered)\n"
        "    + ',' + IntToStr(valAlways) + ',' + CPDFAnnotationDate + '|' + IntToStr(list.Count);\n"
        "  list.Free;\n"
        "  state.Free;\n"
        "end;\n"));
    EXPECT_EQ(result, L("60|True|Electricity=5300|Pat Doe/pat/ORG-7|-3407872,-16738048,13,10,date|1"));
}

// One preparation per engine: what scripts change on the registered objects stays for
// the next run of the same engine, and a new engine starts from the file again.
TEST_F(ProgramScriptHost, PreparedOncePerEngine) {
    TExpressionEngine engine;
    const QString set = L("function Calculate(p); begin DynamicUIConfiguration.skipGetFiles := True;\n"
                          "TAVO.GlobalPropertySet('Runs', 1); Result := 'set'; end;\n");
    const QString read = L("function Calculate(p); begin Result := BoolToStr(DynamicUIConfiguration.skipGetFiles, True)\n"
                           " + TAVO.GlobalPropertyGetAsString('Runs'); end;\n");
    EXPECT_EQ(RunItem(lamp, set, &engine), L("set"));
    auto* host = dynamic_cast<TProgramScriptHost*>(engine.ScriptHost());
    ASSERT_NE(host, nullptr);
    const TDataAccessor* accessor = host->Accessor();
    EXPECT_EQ(RunItem(lamp, read, &engine), L("True1"));
    EXPECT_EQ(host->Accessor(), accessor);
    // The rule run stored the global property into the file; the configuration waits
    // for the engine's finishing.
    EXPECT_TRUE(file->GlobalScriptProperties().ValueOrDefault().contains(L("\"Runs\"")));
    EXPECT_EQ(RunItem(lamp, read), L("False1"));
}

TEST_F(ProgramScriptHost, ScriptsCreateOnlyTheClassesHandedToThem) {
    const struct {
        const char* create;
        bool compiles;
    } cases[] = {
        {"TKelvaneStringList.CreateList", true},
        {"TKelvaneStringList.Create", true},
        {"JSONAuditStepStateData.Create", true},
        {"JSONDynamicUIConfiguration.Create", true},
        {"TJSONPDFAnnotation.Create", true},
        {"TDataAccessorBulkResult.Create", true},
        {"TDataAccessor.Create", false},
        {"TIBF_AreaItem.Create", false},
        {"TKOSettings.Create", false},
    };
    for (const auto& c : cases) {
        log.Clear();
        const QString script = L("function Calculate(p);\nvar o;\nbegin\n  o := %1;\n  o.Free;\n  Result := 'made';\nend;\n")
                                   .arg(QString::fromLatin1(c.create));
        EXPECT_EQ(RunItem(lamp, script), c.compiles ? L("made") : QString()) << c.create;
        EXPECT_EQ(Lines(L("Scripter error =>")).size(), c.compiles ? 0 : 1) << c.create;
    }
}

// The error block: the message with line and column, the offending line, "In script:"
// and every script line numbered (script-code lines go to the log file only). The
// failed call gives the empty value; nothing raises.
TEST_F(ProgramScriptHost, ErrorsAreLoggedAsOneBlock) {
    testsupport::TempFolder folder;
    const QString path = logging::InitializeLogging(folder.Path());
    struct Finalize {
        ~Finalize() { logging::FinalizeLogging(); }
    } finalize;

    const struct {
        const char* script;
        const char* header;
        const char* offending;
    } cases[] = {
        {"function Calculate(p);\nbegin\n  WriteLn('x');\n  Result := 1;\nend;",
         "Scripter error => Undeclared identifier: 'WriteLn' in line 3, col 3:", "  WriteLn('x');"},
        {"function Calculate(p);\nvar n;\nbegin\n  n := 0;\n  Result := 10 div n;\nend;\n",
         "Scripter error => Division by zero in line 5, col 16:", "  Result := 10 div n;"},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Expressions> exs = ScriptRuleSet(L("Lamp"), QString());
        exs->_scriptExpressions[0]->script = QString::fromLatin1(c.script);
        TExpressionEngine engine;
        TModifiedProperties modified;
        EXPECT_EQ(engine.CalculateExpressions(*exs, file, nullptr, lamp, nullptr, modified, nullptr, QString(), false,
                                              false, QString(), false, false),
                  L(R"({"R":""})"));
    }

    QFile logFile(path);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    static const QRegularExpression entry(QStringLiteral("^\\S+ \\S+ \\[([^\\]]*)\\] (.*) \\[ThreadId: \\d+\\]$"));
    QStringList block;
    bool inBlock = false;
    for (const QString& line : QString::fromUtf8(logFile.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch()) continue;
        if (m.captured(2).startsWith(L("Scripter error =>"))) inBlock = true;
        else if (!m.captured(1).startsWith(L("SCRIPT ERROR")) && !m.captured(1).startsWith(L("SCRIPT CODE")))
            inBlock = false;
        if (inBlock) block << m.captured(1) + L(": ") + m.captured(2);
    }
    for (const auto& c : cases) {
        const QStringList lines = QString::fromLatin1(c.script).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList expected{L("SCRIPT ERROR: ") + QString::fromLatin1(c.header),
                             L("SCRIPT ERROR: ") + QString::fromLatin1(c.offending), L("SCRIPT ERROR: In script:")};
        for (int i = 0; i < lines.size(); ++i) expected << L("SCRIPT CODE: %1: %2").arg(i + 1).arg(lines[i]);
        const qsizetype at = block.indexOf(expected.first());
        ASSERT_GE(at, 0) << block.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(block.mid(at, expected.size()), expected);
    }
}

// Scripts reach neither files, OLE objects, the machine nor the interpreter: each of
// these library names is unknown, so a script naming one does not compile.
TEST_F(ProgramScriptHost, LibraryWithoutFileOleMachineOrScripterRoutines) {
    const char* const removed[] = {"AssignFile", "Reset",    "Rewrite",         "Append",
                                   "CloseFile",  "Write",    "WriteLn",         "ReadLn",
                                   "EOF",        "FilePos",  "FileSize",        "CreateOleObject",
                                   "GetActiveOleObject", "Machine", "Scripter"};
    for (const char* name : removed) {
        log.Clear();
        const QString script = L("function Calculate(p);\nvar f;\nbegin\n  f := %1;\n  Result := 'ran';\nend;\n")
                                   .arg(QString::fromLatin1(name));
        EXPECT_EQ(RunItem(lamp, script), QString()) << name;
        const QStringList errors = Lines(L("Scripter error =>"));
        ASSERT_EQ(errors.size(), 1) << name;
        EXPECT_TRUE(errors[0].startsWith(L("Scripter error => Undeclared identifier: '%1' in line ").arg(QString::fromLatin1(name))))
            << errors[0].toStdString();
    }
}

// A script that never ends, or recurses without end, is stopped by the interpreter's
// run limits or call depth: the error block is logged, the rule gives the empty value,
// and the engine runs the next rule as usual. Which run limit stops the endless loop
// first, the deadline or the step budget, depends on how fast the build runs (an
// optimised build takes the budget's steps within the deadline).
TEST_F(ProgramScriptHost, RunawayScriptsAreStopped) {
    const struct {
        const char* script;
        QStringList messages;  // one of them
    } cases[] = {
        {"function Calculate(p);\nbegin\n  while True do ;\nend;\n",
         {L("Script stopped: it ran longer than"), L("Script stopped: it took more than")}},
        {"function Deeper(n);\nbegin\n  Result := Deeper(n + 1);\nend;\n\n"
         "function Calculate(p);\nbegin\n  Result := Deeper(0);\nend;\n",
         {L("Stack overflow")}},
    };
    TExpressionEngine engine;
    for (const auto& c : cases) {
        log.Clear();
        EXPECT_EQ(RunItem(lamp, QString::fromLatin1(c.script), &engine), QString()) << c.script;
        const QStringList errors = Lines(L("Scripter error =>"));
        ASSERT_EQ(errors.size(), 1) << c.script;
        EXPECT_TRUE(std::any_of(c.messages.begin(), c.messages.end(), [&](const QString& m) { return errors[0].contains(m); }))
            << errors[0].toStdString();
        EXPECT_EQ(RunItem(lamp, ItemScript("Result := TAVO.GetProperty('Watts');"), &engine), L("60"));
    }
}

// A rule written the way the programs write theirs: a type section with a record and
// an enumeration, a routine with a default parameter, a routine nested in Calculate,
// and handlers for the errors of the script and of TAVO (a value the item's property
// cannot take), with E.Message.
TEST_F(ProgramScriptHost, ProgramScriptsInTheirLanguage) {
    const QString script = L(
        "type\n"
        "  TLoad = record\n"
        "    Watts: Double;\n"
        "    Count: Integer;\n"
        "  end;\n"
        "  TBand = (bandLow, bandMid, bandHigh);\n"
        "\n"
        "function Band(w: Double; limit: Double = 50): Integer;\n"
        "begin\n"
        "  if w < limit then Result := bandLow\n"
        "  else if w < limit * 2 then Result := bandMid\n"
        "  else Result := bandHigh;\n"
        "end;\n"
        "\n"
        "function Calculate(p);\n"
        "var load: TLoad; copy: TLoad; notes: String;\n"
        "  function Total(l: TLoad): Double;\n"
        "  begin\n"
        "    Result := l.Watts * l.Count;\n"
        "  end;\n"
        "begin\n"
        "  load.Watts := TAVO.GetProperty('Watts');\n"
        "  load.Count := TAVO.GetProperty('Count');\n"
        "  copy := load;\n"
        "  copy.Count := 10;\n"
        "  try\n"
        "    TAVO.SetProperty('Watts', 'many');\n"
        "  except\n"
        "    on E: Exception do notes := 'refused';\n"
        "  end;\n"
        "  try\n"
        "    if load.Count < 3 then raise Exception.Create('too few');\n"
        "  except\n"
        "    on E: EConvertError do notes := notes + '/convert';\n"
        "    on E: Exception do notes := notes + '/' + E.Message;\n"
        "  end;\n"
        "  TAVO.SetProperty('Label', notes);\n"
        "  Result := FloatToStr(Total(load)) + ',' + FloatToStr(Total(copy)) + ',' + IntToStr(Band(load.Watts)) + ','\n"
        "    + IntToStr(Band(load.Watts, 100)) + ',' + IntToStr(bandHigh);\n"
        "end;\n");
    EXPECT_EQ(RunItem(lamp, script), L("120,600,1,0,2"));
    EXPECT_EQ(lamp->S100_1(), L("refused/too few"));
    EXPECT_EQ(lamp->F1(), rtl::Nullable<double>(60.0));
    EXPECT_TRUE(Lines(L("Scripter error")).isEmpty());
}

// The "Execute script version" lines and the argument of Calculate: the changed
// property's name on an info-screen change, null otherwise; an empty script is not run.
TEST_F(ProgramScriptHost, CalculateGetsTheChangedPropertyOrNull) {
    const QString script = L("function Calculate(p); begin if VarIsNull(p) then Result := 'null' else Result := 'got ' + p; end;\n");
    EXPECT_EQ(RunItem(lamp, script, nullptr, nullptr, L("Watts")), L("got Watts"));
    EXPECT_EQ(RunItem(lamp, script), L("null"));
    EXPECT_EQ(Lines(L("Execute script version")),
              (QStringList{L("Execute script version: 7.1, changedProperty is \"Watts\""),
                           L("Execute script version: 7.1, changedProperty is null")}));

    // Through the hooks: the add hook passes null, the change hook the name.
    file->_Program()->SetAreaItemScripts(L("{\"items\":[%1]}").arg(json::ObjectToJsonString(ScriptRuleSet(L("Lamp"), script).get())));
    log.Clear();
    TExpressionEngine::HandleOnItemInfoPropertyChange(file, kitchen, lamp, nullptr, nullptr, QString(), L("Count"));
    TExpressionEngine::HandleOnItemAdd(file, kitchen, lamp, nullptr, nullptr, QString());
    EXPECT_EQ(Lines(L(" result: ")),
              (QStringList{L("TExpressionEngine.HandleOnItemInfoPropertyChange result: {\"R\":\"got Count\"}"),
                           L("TExpressionEngine.HandleOnAddAreaItem result: {\"R\":\"null\"}")}));

    // No script, or no Calculate: the empty value, no error.
    TExpressionEngine engine;
    IScriptHost* host = engine.ScriptHost();
    host->Prepare(file);
    ScriptExpression empty;
    EXPECT_TRUE(host->RunScriptRule(empty, QString()).IsEmpty());
    ScriptExpression other;
    other.script = L("procedure Something; begin end;");
    EXPECT_TRUE(host->RunScriptRule(other, QString()).IsEmpty());
    EXPECT_TRUE(Lines(L("Scripter error")).isEmpty());
}

TEST_F(ProgramScriptHost, CompletenessRoutine) {
    TExpressionEngine engine;
    IScriptHost* host = engine.ScriptHost();
    host->Prepare(file);
    ScriptExpression rule;
    rule.version = L("3");
    bool complete = false;
    rule.script = L("function IsComplete; begin Result := TAVO.GetProperty('File.ZIP') = '12345'; end;");
    engine.SetupMinimalFileData(file);
    EXPECT_TRUE(host->RunIsComplete(rule, complete));
    EXPECT_TRUE(complete);
    rule.script = L("function Calculate(p); begin end;");
    EXPECT_FALSE(host->RunIsComplete(rule, complete));
    rule.script = QString();
    EXPECT_FALSE(host->RunIsComplete(rule, complete));
    EXPECT_EQ(Lines(L("CalculateIsQueryCompleteExpression:")),
              QStringList{L("CalculateIsQueryCompleteExpression: Execute script version 3")});
    // A failing IsComplete gives the empty value, which reads as false.
    rule.script = L("function IsComplete; var n; begin n := 0; Result := 1 div n; end;");
    EXPECT_TRUE(host->RunIsComplete(rule, complete));
    EXPECT_FALSE(complete);
}

// The configuration scripts change goes into the file's state row when the engine is
// finished (the hooks finish theirs), and the settings are saved. A stored text that
// does not read is kept: scripts work on the defaults.
TEST_F(ProgramScriptHost, DynamicUIConfigurationWrittenBackWhenFinished) {
    state->SetDynamicUIConfiguration(L("{\"skipGetPhotos\":true}"));
    const QString script = L("function Calculate(p); begin\n"
                             "  Result := BoolToStr(DynamicUIConfiguration.skipGetPhotos, True);\n"
                             "  DynamicUIConfiguration.isProposalsDisabled := True;\n"
                             "end;\n");
    {
        TExpressionEngine engine;
        EXPECT_EQ(RunItem(lamp, script, &engine), L("True"));
        EXPECT_FALSE(state->DynamicUIConfiguration().ValueOrDefault().contains(L("isProposalsDisabled\":true")));
        engine.Finish();
    }
    EXPECT_TRUE(state->DynamicUIConfiguration().ValueOrDefault().contains(L("\"isProposalsDisabled\":true")));
    EXPECT_TRUE(Manager().Connection().QueryText(L("SELECT DYNAMIC_UICONFIGURATION FROM KOFILE_STATE"))
                    .contains(L("\"isProposalsDisabled\":true")));

    state->SetDynamicUIConfiguration(L("{broken"));
    {
        TExpressionEngine engine;
        EXPECT_EQ(RunItem(lamp, script, &engine), L("False"));
        engine.Finish();
    }
    EXPECT_EQ(state->DynamicUIConfiguration().ValueOrDefault(), L("{broken"));
    EXPECT_EQ(Lines(L("dynamic UI configuration is not readable")).size(), 1);
}

}  // namespace
