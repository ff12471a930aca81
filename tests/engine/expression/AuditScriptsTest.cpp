// Guided-audit steps run with the real script host: a run of steps (program steps
// and to-do steps, their states, texts and logs), the buttons with their open
// requests, what they store and what they refuse, and EvaluateStates.

#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::L;

class AuditScripts : public ScriptFixture {
protected:
    // The version is derived from the order, so a log line tells which step ran: order 2 is logged
    // as version 1.2.
    static std::unique_ptr<AuditScriptExpression> Step(const QString& scriptID, int order, const QString& script) {
        auto step = std::make_unique<AuditScriptExpression>();
        step->version = L("1.") + QString::number(order);
        step->order = order;
        // The step is switched on for site-assessment files alone; Buttons relies on this when it
        // changes the file type to get a refusal.
        step->evaluateOnFTSiteAssessmentData = true;
        step->script = script;
        step->title = L("Step ") + scriptID;
        step->scriptID = scriptID;
        return step;
    }
    // The to-do comes from the fixture's pool, so callers keep a plain pointer and do not delete
    // it. It is marked as an audit step here; a test that needs another mark must overwrite it.
    TIBF_ToDo* Todo(const QString& script, const QString& title = L("Photos")) {
        auto* todo = pool.Make<TIBF_ToDo>();
        todo->SetIsAuditStep(true);
        todo->SetAuditStepTitle(title);
        todo->SetAuditStepScript(script);
        return todo;
    }
    // Order 9 is the same for every to-do script, so they all log as version 1.9. The temporary
    // step lives until the end of the full expression, long enough to be written as JSON.
    static QString TodoScript(const QString& script) { return json::ObjectToJsonString(Step(L("todo"), 9, script).get()); }
    // Parses the file's stored text anew on each call, so it sees what the last script wrote. The
    // pointer points into `data`, which the next call replaces: finish with one entry before
    // asking for another.
    const JSONAuditScriptData* Entry(const QString& scriptID) {
        data = JSONAuditScriptDataArray::FromJSONString(file->AuditScriptData().ValueOrDefault());
        if (data)
            for (const JSONAuditScriptData* entry : data->items)
                if (entry->scriptID == scriptID) return entry;
        return nullptr;
    }
    // Keeps the parsed document alive for as long as a test uses the pointer it got from Entry.
    std::unique_ptr<JSONAuditScriptDataArray> data;
};

TEST_F(AuditScripts, RunOfSteps) {
    // The array passed to SetAuditStepHTMLTextArray holds the number 3 on purpose: that element is
    // dropped with a log line and the strings around it are joined to <b>done</b>.
    const auto lights = Step(L("S-A"), 2, L("procedure HandleState;\nbegin\n"
                                             "  State.isCompleted := True;\n"
                                             "  State.rightButtonText := 'Go';\n"
                                             "  TAVO.SetAuditStepDetailText('3 lamps');\n"
                                             "  TAVO.SetAuditStepHTMLTextArray(['<b>', 'done', 3, '</b>']);\n"
                                             "  TAVO.GlobalPropertySet('seen', 'A');\n"
                                             "end;\n"));
    const auto silent = Step(L("S-B"), 3, L("procedure Other;\nbegin\nend;\n"));
    // This script reads before it writes: the button texts it joins are the defaults, and the
    // 'seen' property exists only because the lights step ran earlier in the same run.
    TIBF_ToDo* photos = Todo(TodoScript(L("procedure HandleState;\nbegin\n"
                                          "  State.leftButtonText := State.rightButtonText + '/' + State.infoButtonText;\n"
                                          "  State.isEnabled := TAVO.GlobalPropertyGetAsString('seen') = 'A';\n"
                                          "  TAVO.SetAuditStepDetailText('todo detail');\n"
                                          "  TAVO.SetAuditStepHTMLText('<i>x</i>');\n"
                                          "end;\n")));
    TIBF_ToDo* broken = Todo(L("{broken"), L("Broken"));
    TIBF_ToDo* none = Todo(L("NULL"));

    TExpressionEngine engine;
    engine.BeginAuditScriptProcessing(file);
    // The order matters: lights sets the global property that photos reads, and photos goes ahead
    // of silent, which is why the versions are logged as 1.2, 1.9, 1.3.
    engine.ProcessAuditStepObject(lights.get());
    engine.ProcessAuditStepObject(photos);
    engine.ProcessAuditStepObject(silent.get());
    engine.ProcessAuditStepObject(broken);
    engine.ProcessAuditStepObject(none);
    engine.EndAuditScriptProcessing();
    engine.Finish();

    // The program step's entry: appended with its order, the state, the texts.
    const JSONAuditScriptData* entry = Entry(L("S-A"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->order, 2);
    EXPECT_EQ(entry->detailText, L("3 lamps"));
    EXPECT_EQ(entry->html, L("<b>done</b>"));
    EXPECT_TRUE(entry->stateData->isCompleted);
    // The script never sets isVisible, so this is the default state showing through.
    EXPECT_TRUE(entry->stateData->isVisible);
    EXPECT_EQ(entry->stateData->rightButtonText, L("Go"));
    EXPECT_EQ(Entry(L("S-B")), nullptr);  // no HandleState: no entry

    // The to-do step starts from the default state and keeps what its script set.
    const std::unique_ptr<JSONAuditStepStateData> state =
        JSONAuditStepStateData::FromJSONString(photos->AuditStepStateData().ValueOrDefault());
    // The script joined the right and the info button text with a slash, so this one value pins
    // both defaults, "Open..." and "Info...".
    EXPECT_EQ(state->leftButtonText, L("Open.../Info..."));
    EXPECT_TRUE(state->isEnabled);  // the global property of the step before
    EXPECT_EQ(photos->AuditStepDetailText(), L("todo detail"));
    EXPECT_EQ(photos->AuditStepHTMLText(), L("<i>x</i>"));
    EXPECT_TRUE(file->GlobalScriptProperties().ValueOrDefault().contains(L("\"seen\"")));

    // Five steps were handed over but three scripts started: the last two to-dos fail before there
    // is a script to execute. The silent step does start, and fails only when HandleState is
    // looked up.
    EXPECT_EQ(Lines(L("Execute script version")),
              (QStringList{L("Execute script version: 1.2"), L("Execute script version: 1.9"),
                           L("Execute script version: 1.3")}));
    EXPECT_EQ(Lines(L("data row")), QStringList{L("Expression Engine SetAuditStepHTMLTextArray: data row is not a string")});
    EXPECT_EQ(Lines(L("not implemented")),
              QStringList{L("TExpressionEngine.HandleAuditScriptState failed: procedure HandleState is not implemented")});
    // The text that is no JSON and the text "NULL" both fail their step, logged.
    EXPECT_EQ(Lines(L("ProcessAuditStepObject Exception")).size(), 2);
    const QStringList stateLines = KindLines(L("[SCRIPT STATE]"));
    // Two steps have a HandleState, and each logs a heading and nine properties: 2 x 10 = 20
    // lines. The silent step and the two unreadable ones log no state.
    ASSERT_EQ(stateLines.size(), 20);
    // Eleven lines are the whole first block and the heading of the second, which shows where one
    // block ends and the next begins.
    EXPECT_EQ(stateLines.mid(0, 11),
              (QStringList{L("SCRIPT STATE: TExpressionEngine.HandleAuditScriptState: state object: "),
                           L("SCRIPT STATE: State.isCompleted = True"), L("SCRIPT STATE: State.isEnabled = False"),
                           L("SCRIPT STATE: State.isVisible = True"), L("SCRIPT STATE: State.isLeftButtonVisible = False"),
                           L("SCRIPT STATE: State.isRightButtonVisible = True"), L("SCRIPT STATE: State.leftButtonText = "),
                           L("SCRIPT STATE: State.rightButtonText = Go"), L("SCRIPT STATE: State.leftButtonGlyph = H"),
                           L("SCRIPT STATE: State.rightButtonGlyph = H")}
                   << L("SCRIPT STATE: TExpressionEngine.HandleAuditScriptState: state object: ")));
}

// A run of steps runs every to-do whose script text is not empty, whatever its
// IsAuditStep says; a text that holds no script fails that step with a log line and
// the run goes on.
TEST_F(AuditScripts, ToDoStepsRunWheneverTheirScriptTextIsNotEmpty) {
    // The completed flag serves as proof of the run, since no other step of this test sets it.
    const QString completes = TodoScript(L("procedure HandleState;\nbegin\n  State.isCompleted := True;\nend;\n"));
    const struct {
        const char* title;
        // Three cases are needed here: true, false and never set, the last one stored as a null
        // value.
        std::optional<bool> isAuditStep;
        QString script;
        bool runs;
        // A null pointer means that no failure line may appear at all.
        const char* failure;  // the logged failure's text, when the step fails
    } cases[] = {
        {"Marked", true, completes, true, nullptr},
        {"NotMarked", false, completes, true, nullptr},
        {"Unset", std::nullopt, completes, true, nullptr},
        {"Empty", false, QString(), false, nullptr},
        {"LowerNull", true, L("null"), false, "the audit step script of \"LowerNull\" holds no script document"},
        {"UpperNull", false, L("NULL"), false, ""},
    };
    TExpressionEngine engine;
    engine.BeginAuditScriptProcessing(file);
    std::vector<TIBF_ToDo*> todos;
    for (const auto& c : cases) {
        TIBF_ToDo* todo = Todo(c.script, QString::fromLatin1(c.title));
        if (c.isAuditStep) todo->SetIsAuditStep(*c.isAuditStep);
        else todo->SetIsAuditStep(rtl::Nullable<bool>());
        todos.push_back(todo);
        // Cleared before each step so that the counts below belong to this case alone.
        log.Clear();
        engine.ProcessAuditStepObject(todo);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Lines(L("Execute script version")).size(), c.runs ? 1 : 0);
        // Read while the run is still open: a to-do's state is stored by the time its own step
        // returns. A step that did not run may leave no state, hence the null check in the
        // comparison below.
        const std::unique_ptr<JSONAuditStepStateData> state =
            JSONAuditStepStateData::FromJSONString(todo->AuditStepStateData().ValueOrDefault());
        EXPECT_EQ(state && state->isCompleted, c.runs);
        const QStringList failures = Lines(L("TExpressionEngine.ProcessAuditStepObject Exception: "));
        if (!c.failure) {
            EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
        } else {
            // Stops the test here when the count is wrong, since failures[0] is read next.
            ASSERT_EQ(failures.size(), 1);
            // The wording is compared only when the row gives one; otherwise a single failure line
            // is enough.
            if (*c.failure) {
                EXPECT_EQ(failures[0], L("TExpressionEngine.ProcessAuditStepObject Exception: ") + QString::fromLatin1(c.failure));
            }
        }
    }
    engine.EndAuditScriptProcessing();
    engine.Finish();
}

TEST_F(AuditScripts, Buttons) {
    const auto step = Step(L("S-C"), 4, L("procedure HandleClicked;\nbegin\n"
                                           "  TAVO.OpenArea('hall');\n"
                                           "  TAVO.SetAuditStepDetailText('clicked');\n"
                                           "  State.isCompleted := True;\n"
                                           "  TAVO.GlobalPropertySet('clicked', 1);\n"
                                           "  DynamicUIConfiguration.isDrawingsDisabled := True;\n"
                                           "end;\n"
                                           "procedure HandleClickedInfo;\nbegin\n  TAVO.LogString('info');\nend;\n"));
    TDataAccessorOpenAction action;
    // Preset to an unrelated request, so the check below proves that the handler overwrote it.
    action.openItemType = TDataAccessorOpenItemType::daotReports;
    // The return value tells whether the script asked to open something, not whether it ran: the
    // info button below runs its procedure and still gives false.
    EXPECT_TRUE(TExpressionEngine::HandleAuditScriptOnClicked(file, nullptr, step.get(), action));
    EXPECT_EQ(action.openItemType, TDataAccessorOpenItemType::daotArea);
    // The script says 'hall' and the request carries 'Hall', so the id is not simply the script's
    // text passed through.
    EXPECT_EQ(action.openItemID, L("Hall"));
    const JSONAuditScriptData* entry = Entry(L("S-C"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->detailText, L("clicked"));
    EXPECT_TRUE(entry->stateData->isCompleted);
    EXPECT_TRUE(file->GlobalScriptProperties().ValueOrDefault().contains(L("\"clicked\"")));
    // `state` is the fixture's object here; the two tests above hide that name behind a local step
    // state.
    EXPECT_TRUE(state->DynamicUIConfiguration().ValueOrDefault().contains(L("\"isDrawingsDisabled\":true")));

    // A procedure that asks for nothing, and one the script lacks.
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptOnClickedInfo(file, nullptr, step.get(), action));
    // The area request of the previous click is still in `action` at the call, so the handler must
    // reset it even when the script asks for nothing.
    EXPECT_EQ(action.openItemType, TDataAccessorOpenItemType::daotNone);
    EXPECT_EQ(Lines(L("TAVO.LogString")), QStringList{L("TAVO.LogString => info")});
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptOnClickedLeft(file, nullptr, step.get(), action));
    EXPECT_EQ(Lines(L("not implemented")),
              QStringList{L("TExpressionEngine.HandleAuditScriptOnClickedLeft failed: procedure HandleClickedLeft is not "
                            "implemented")});

    // A to-do step: the request is returned, its state as the button left it is not stored.
    TIBF_ToDo* todo = Todo(TodoScript(L("procedure HandleClicked;\nbegin\n"
                                        "  State.isCompleted := True;\n"
                                        "  TAVO.OpenDocuments;\n"
                                        "end;\n")));
    EXPECT_TRUE(TExpressionEngine::HandleAuditScriptOnClicked(file, todo, nullptr, action));
    EXPECT_EQ(action.openItemType, TDataAccessorOpenItemType::daotDocuments);
    EXPECT_TRUE(todo->AuditStepStateData().IsNull());

    // What the buttons refuse: no file, no step, a to-do without script, a step whose
    // switch is off for the file (silently), a script that does not read.
    log.Clear();
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptOnClicked(nullptr, todo, nullptr, action));
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptOnClicked(file, nullptr, nullptr, action));
    // Both a to-do and a usable step are passed, and the call is still refused: the to-do comes
    // first and there is no fallback to the step.
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptOnClicked(file, Todo(L("NULL")), step.get(), action));
    file->SetFileType(TEnumFileType::InstallationData);
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptOnClicked(file, nullptr, step.get(), action));
    // Put back so that the last refusal stems from the unreadable script and not from the file
    // type.
    file->SetFileType(TEnumFileType::SiteAssessmentData);
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptOnClicked(file, Todo(L("{broken")), nullptr, action));
    const QStringList lines = Lines(L("TExpressionEngine.HandleAuditScriptOnClicked"));
    // Five refusals, four lines: the one for the switched-off step is silent. The log was cleared
    // before them because the earlier HandleAuditScriptOnClickedLeft line would match this filter
    // too.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], L("TExpressionEngine.HandleAuditScriptOnClicked file not assigned"));
    EXPECT_EQ(lines[1], L("TExpressionEngine.HandleAuditScriptOnClicked no auditstep item or no script"));
    EXPECT_EQ(lines[2], L("TExpressionEngine.HandleAuditScriptOnClicked no auditstep item or no script"));
    EXPECT_TRUE(lines[3].startsWith(L("TExpressionEngine.HandleAuditScriptOnClicked failed: ")));
    EXPECT_TRUE(lines[3].endsWith(L(" on data: {broken")));
}

TEST_F(AuditScripts, EvaluateStates) {
    TIBF_ToDo* todo = Todo(TodoScript(L("function EvaluateStates;\nbegin\n"
                                        "  Result := TAVO.GetProperty('File.ZIP') = '12345';\n"
                                        "end;\n")));
    EXPECT_TRUE(TExpressionEngine::HandleAuditScriptEvaluateStates(file, todo));
    // The same to-do is evaluated again after the client changed, so the answer must follow the
    // current data and not the first result.
    client->SetZip(L("99999"));
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptEvaluateStates(file, todo));
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptEvaluateStates(file, Todo(TodoScript(L("procedure X; begin end;")))));
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptEvaluateStates(nullptr, todo));
    EXPECT_FALSE(TExpressionEngine::HandleAuditScriptEvaluateStates(file, Todo(QString())));
    // Three lines for the last three calls. The script that ran and answered False logs nothing
    // here, so a plain False can be told from a failure by the log.
    EXPECT_EQ(Lines(L("HandleAuditScriptEvaluateStates")),
              (QStringList{L("TExpressionEngine.HandleAuditScriptEvaluateStates failed: function EvaluateStates is not "
                             "implemented"),
                           L("TExpressionEngine.HandleAuditScriptEvaluateStates file or auditStepItem not assigned"),
                           L("TExpressionEngine.HandleAuditScriptEvaluateStates no auditstep item or no script")}));
}

}  // namespace
