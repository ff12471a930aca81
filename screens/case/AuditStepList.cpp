// The to-do list of the project overview: the guided audit steps, whose look and
// buttons the program's or the to-dos' scripts compute, and the plain to-dos the user
// writes. The scripts are evaluated on every entry and after every pop-up, the list is
// filled one timer tick later, and a step's button runs its script handler, whose open
// request the overview carries out (a screen presented with its hand-over field, or a
// pop-up opened).

#include "screens/case/CaseDataScreen.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "controls/listview/MultiDetailObjects.h"
#include "documents/AuditStepState.h"
#include "documents/ExpressionDocuments.h"
#include "documents/SignableDocuments.h"
#include "engine/expression/ExpressionEngine.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/meta/Value.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Timer.h"
#include "screens/case/AuditStepInfoPopup.h"
#include "screens/case/CasePopups.h"

#include <algorithm>

using namespace listview;
using Names = TKOMultiDetailAppearanceNames;

namespace {

// The two bases split the sort keys into bands: explicit orders first, then steps without an
// order, then plain to-dos. An order of 5 stays 5, an unordered step at index 3 gets 1000003 and a
// plain to-do at index 4 gets 2000004. The bands hold as long as explicit orders stay below
// 1000000 and the lists are shorter than that.
constexpr int kUnorderedBase = 1000000;
constexpr int kToDoBase = 2000000;

// The program's scripts, when the program has a usable script list; null otherwise.
std::unique_ptr<JSONAuditScripts> ProgramScripts(const TIBF_File* file) {
    // The result also chooses the mode of the whole list. Null, be it for no file, no program, an
    // empty list or unreadable text, makes the callers fall back to the file's own to-do steps.
    const TIBF_Program* program = file ? file->_Program() : nullptr;
    if (!program) return nullptr;
    const QString text = program->AuditScriptItems().ValueOrDefault(QString());
    if (text.isEmpty() || rtl::AsciiLowerCase(text) == QLatin1String("null")) return nullptr;
    try {
        std::unique_ptr<JSONAuditScripts> scripts = JSONAuditScripts::FromJSONString(text);
        if (scripts && scripts->scripts.Count() > 0) return scripts;
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("The program's audit scripts do not read: ") + rtl::MessageOf(e));
    }
    return nullptr;
}

// A to-do counts as a step unless it says explicitly that it is none.
bool CountsAsStep(const TIBF_ToDo* item) { return item->IsAuditStep().ValueOrDefault(true); }

// The script a to-do step carries: none without text or for "null"; `readable` is
// false when the text holds no script document.
std::unique_ptr<AuditScriptExpression> StepScript(const TIBF_ToDo* item, bool& readable) {
    // A null result has two meanings that the flag tells apart: readable with no script is a step
    // that is still listed, unreadable is a step that FileBasedEntries leaves out.
    readable = true;
    const QString text = item->AuditStepScript().ValueOrDefault(QString());
    if (text.isEmpty() || rtl::AsciiLowerCase(text) == QLatin1String("null")) return nullptr;
    try {
        std::unique_ptr<AuditScriptExpression> script = json::JsonToObject<AuditScriptExpression>(QStringView(text));
        if (!script) readable = false;
        return script;
    } catch (const std::exception&) {
        readable = false;
        return nullptr;
    }
}

// The entries of the file's to-dos by the sort-key rules; a scripted step whose
// script does not apply (or does not read) gets none.
std::vector<TAuditStepSortObject> FileBasedEntries(TIBF_File* file) {
    std::vector<TAuditStepSortObject> entries;
    const meta::TList<TIBF_ToDo*>* todos = file->ToDo();
    if (!todos) return entries;
    for (int i = 0; i < todos->Count(); ++i) {
        TIBF_ToDo* item = (*todos)[i];
        if (!item) continue;
        TAuditStepSortObject entry;
        // This is the position in the file's list, gaps from skipped items included.
        // FillAuditStepList overwrites it after sorting.
        entry.index = i;
        entry.item = item;
        if (!CountsAsStep(item)) {
            entry.isSimpleTodo = true;
            entry.order = i + kToDoBase;
        } else {
            entry.isAuScript = true;
            bool readable = true;
            const std::unique_ptr<AuditScriptExpression> script = StepScript(item, readable);
            if (!readable) continue;
            if (!script) {
                entry.order = i + kUnorderedBase;
            } else {
                if (!script->AppliesToFileType(file->FileType())) continue;
                // An order of 0 stands for "no order given": a script with order 0 at index 2 gets
                // 1000002 and so follows the explicitly ordered ones.
                entry.order = script->order != 0 ? script->order : i + kUnorderedBase;
            }
        }
        entries.push_back(entry);
    }
    return entries;
}

// The entries of the program's applicable scripts with a script text.
std::vector<TAuditStepSortObject> ProgramBasedEntries(const JSONAuditScripts& scripts, const TIBF_File* file) {
    std::vector<TAuditStepSortObject> entries;
    for (int i = 0; i < scripts.scripts.Count(); ++i) {
        const AuditScriptExpression* script = scripts.scripts[i];
        if (!script || script->script.isEmpty() || !script->AppliesToFileType(file->FileType())) continue;
        TAuditStepSortObject entry;
        entry.index = i;
        // The entry points into the script list and does not own the script, so the list must
        // outlive the entries. FillAuditStepList keeps it in programScripts for that reason.
        entry.auScript = script;
        entry.isAuScript = true;
        entry.order = script->order != 0 ? script->order : i + kUnorderedBase;
        entries.push_back(entry);
    }
    return entries;
}

void SortEntries(std::vector<TAuditStepSortObject>& entries) {
    // The sort is stable, so entries with equal orders keep their list order. Two scripts with
    // order 10 do not swap places between one fill and the next.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TAuditStepSortObject& a, const TAuditStepSortObject& b) { return a.order < b.order; });
}

// Callers use the result without a null test: a state that is empty or does not read ends as the
// default state.
std::unique_ptr<JSONAuditStepStateData> ItemState(const TIBF_ToDo* item) {
    std::unique_ptr<JSONAuditStepStateData> state;
    try {
        state = JSONAuditStepStateData::FromJSONString(item->AuditStepStateData().ValueOrDefault(QString()));
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("The state of step \"%1\" does not read: %2")
                                 .arg(item->AuditStepTitle().ValueOrDefault(QString()), rtl::MessageOf(e)));
    }
    return state ? std::move(state) : JSONAuditStepStateData::CreateDefault();
}

std::unique_ptr<TKOActionButtonInstanceData> RowButton(bool visible, const QString& text, const QString& glyph,
                                                       ui::TAlphaColor foreground = 0xFF000000) {
    // An invisible button still gets its data, with Visible false. The background glyph and its
    // colour are defaults that AddRow overrides for the check mark.
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = visible;
    data->Text = text;
    data->BackgroundGlyph = QStringLiteral("C");
    data->ForegroundGlyph = glyph;
    data->BackgroundGlyphColor = 0xFFEEEEEE;
    data->ForegroundGlyphColor = foreground;
    return data;
}

double Seconds(rtl::TDateTime from, rtl::TDateTime to) { return (to - from) * 86400.0; }

}  // namespace

bool TControllerCaseData::UsesProgramAuditScripts(const TIBF_File* file) { return ProgramScripts(file) != nullptr; }

// Counts to-do items and not the program's own steps. Take two plain to-dos, one completed, and
// three applicable steps, one hidden and one of the visible two completed: without program scripts
// the result is 4 shown and 2 completed, with them 2 shown and 1 completed.
TControllerCaseData::TToDoItemCounts TControllerCaseData::CountToDoItems(TIBF_File* file) {
    TToDoItemCounts counts;
    if (!file || !file->ToDo()) return counts;
    // The rows FillAuditStepList makes of the to-do items, in either mode.
    const bool programBased = UsesProgramAuditScripts(file);
    for (const TAuditStepSortObject& entry : FileBasedEntries(file)) {
        bool completed = false;
        if (entry.isSimpleTodo) {
            completed = entry.item->Completed();
        } else {
            if (programBased) continue;  // the program's steps stand in their place
            const std::unique_ptr<JSONAuditStepStateData> state = ItemState(entry.item);
            if (!state->isVisible) continue;
            // A step's completion comes from its stored script state, a plain to-do's from the
            // item's own Completed field. AddRow draws the same distinction, so counts and check
            // marks agree.
            completed = state->isCompleted;
        }
        ++counts.shown;
        if (completed) ++counts.completed;
    }
    return counts;
}

// Completed is tested first, so a step that is completed and disabled is still green. A plain
// to-do that is not completed comes out white in a program-based list, where isProgramBased is
// true, and light grey in a file-based one.
ui::TAlphaColor TControllerCaseData::GetAuditStepRowColor(bool isStep, bool isProgramBased, bool completed, bool enabled) {
    if (completed) return 0xFFD6EFD5;
    if (isStep || isProgramBased) return enabled ? 0xFFFFFFFF : 0x80CCCCCC;
    return 0xFFEEEEEE;
}

// ---- evaluation -------------------------------------------------------------------------------------

void TControllerCaseData::EvaluateAuditStepEnabledCompleted() {
    TIBF_File* file = application.CurrentFile();
    double total = 0;
    if (!file) {
        // Without a file the total of 0 is still logged, but the dynamic configuration is not
        // applied.
        LogFormat(ltInfo, QStringLiteral("EvaluateAuditStepEnabledCompleted %s: %f s"), {QStringLiteral("total"), total});
        return;
    }
    rtl::TDateTime mark = rtl::Now();
    // Measures the time since the previous call and moves the mark, so the phases do not overlap.
    // The total is the sum of the logged phases; the closing calls of the engine come after the
    // last phase and are not in it.
    const auto phase = [&](const char* name) {
        const rtl::TDateTime now = rtl::Now();
        const double seconds = Seconds(mark, now);
        total += seconds;
        mark = now;
        LogFormat(ltInfo, QStringLiteral("EvaluateAuditStepEnabledCompleted %s: %f s"), {QString::fromLatin1(name), seconds});
    };
    {
        // The inner block ends the engine's life before the total is logged and the configuration
        // applied. Within it the order is fixed: begin, process the steps, end, finish.
        TExpressionEngine engine;
        engine.BeginAuditScriptProcessing(file);
        phase("Setup");
        if (const std::unique_ptr<JSONAuditScripts> scripts = ProgramScripts(file)) {
            std::vector<TAuditStepSortObject> entries = ProgramBasedEntries(*scripts, file);
            // The scripts run in the order in which FillAuditStepList later shows their rows,
            // because both sort the same entries by the same keys.
            SortEntries(entries);
            for (const TAuditStepSortObject& entry : entries) {
                engine.ProcessAuditStepObject(entry.auScript);
                phase("Process");
            }
        } else {
            std::vector<TAuditStepSortObject> entries = FileBasedEntries(file);
            SortEntries(entries);
            // CountsAsStep takes a to-do whose IsAuditStep is null for a step, but the test below
            // takes null for false. Such an item is listed with its stored state while its script
            // is not run.
            for (const TAuditStepSortObject& entry : entries) {
                // Only an explicit step runs its script here.
                if (!entry.item->IsAuditStep().ValueOrDefault(false)) continue;
                engine.ProcessAuditStepObject(entry.item);
                phase("Process");
            }
        }
        engine.EndAuditScriptProcessing();
        // The dynamic configuration the scripts set goes into the file's state row.
        try {
            // A failed save is logged and goes no further, so the total is still written and
            // ApplyDynamicUIConfiguration still runs.
            engine.Finish();
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("EvaluateAuditStepEnabledCompleted: the state row was not saved: ") +
                                     rtl::MessageOf(e));
        }
    }
    LogFormat(ltInfo, QStringLiteral("EvaluateAuditStepEnabledCompleted %s: %f s"), {QStringLiteral("total"), total});
    ApplyDynamicUIConfiguration();
}

// ---- filling ----------------------------------------------------------------------------------------

void TControllerCaseData::AddRow(const TAuditStepSortObject& entry, const JSONAuditStepStateData& state,
                                 const QString& title, const QString& detail, bool isProgramBased) {
    TKOListViewItem* row = view.lvAuditSteps->Items().Add();
    // The tag leads a click back to the entry, so index must already be the entry's position in
    // auditStepSortObjects. Row number and tag can differ: with three entries and the second one
    // hidden, the second row carries tag 2.
    row->Tag = entry.index;
    const bool isStep = !entry.isSimpleTodo;
    // A plain to-do ignores the state passed in: its completion is read from the item, and it
    // counts as enabled.
    const bool completed = isStep ? state.isCompleted : entry.item->Completed();
    const bool enabled = isStep ? state.isEnabled : true;
    if (isStep) {
        row->SetText(title);
        row->SetData(Names::Detail1, meta::TValue(detail));
        // The visibility of the three step buttons includes isEnabled, so a disabled step shows
        // none of them, whatever its script asked for. DoAuditStepButtonClick applies the same
        // tests.
        row->SetData(Names::ButtonRight,
                     RowButton(state.isEnabled && state.isInfoButtonVisible, state.infoButtonText, state.infoButtonGlyph));
        row->SetData(Names::ButtonMiddleRight, RowButton(state.isEnabled && state.isRightButtonVisible,
                                                         state.rightButtonText, state.rightButtonGlyph));
        row->SetData(Names::ButtonMiddleLeft, RowButton(state.isEnabled && state.isLeftButtonVisible,
                                                        state.leftButtonText, state.leftButtonGlyph));
    } else {
        row->SetText(QStringLiteral("To Do Item"));
        row->SetData(Names::Detail1, meta::TValue(entry.item->Task()));
        // A plain to-do uses the right button for editing and the middle right one for deleting.
        // It gets no middle left button, and the click handler ignores that name for it.
        row->SetData(Names::ButtonRight, RowButton(true, QStringLiteral("Edit..."), QStringLiteral("B")));
        row->SetData(Names::ButtonMiddleRight, RowButton(true, QStringLiteral("Delete"), QStringLiteral("$"), 0xFFCC0000));
    }
    auto background = std::make_unique<TKOBackgroundInstanceData>();
    background->Color = GetAuditStepRowColor(isStep, isProgramBased, completed, enabled);
    background->SelectedColor = 0xFF009900;
    background->borderColor = 0xFF777777;
    background->borderSelectedColor = 0xFFEEEEEE;
    background->borderSides = ui::SideBottom;
    row->SetData(Names::Background, std::move(background));
    // The check mark reuses the button data: the front glyph is set when the row is completed and
    // empty otherwise. It only displays the state, since DoAuditStepButtonClick has no branch for
    // its name.
    auto check = RowButton(true, QStringLiteral("Completed"), completed ? QStringLiteral("U") : QString());
    check->BackgroundGlyph = QStringLiteral("h");
    check->BackgroundGlyphColor = 0xFFCCCCCC;
    row->SetData(Names::Checkbox, std::move(check));
}

// Shows what is stored and evaluates nothing itself, so EvaluateAuditStepEnabledCompleted has to
// run before it for the rows to be current. It rebuilds the rows, the entries their tags refer to
// and the scripts those entries point to.
void TControllerCaseData::FillAuditStepList() {
    TKOListView* list = view.lvAuditSteps;
    // The order of this teardown matters: first the rows go, whose tags index the entries, then
    // the entries, which point into the scripts, and last the scripts.
    list->ClearItems();
    auditStepSortObjects = std::make_unique<std::vector<TAuditStepSortObject>>();
    programScripts.reset();
    TIBF_File* file = application.CurrentFile();
    if (!file) return;

    const QString empty = QString::fromLatin1(kNoToDoItems);
    programScripts = ProgramScripts(file);
    if (!programScripts) {
        const meta::TList<TIBF_ToDo*>* todos = file->ToDo();
        if (!todos || todos->Count() == 0) {
            view.lblNoAuditStepItems->SetText(empty);
            view.lblNoAuditStepItems->SetVisible(true);
            return;
        }
        view.lblNoAuditStepItems->SetVisible(false);
        // The selection is dropped while the old rows are gone and the new ones not yet added; the
        // rows are then added inside one update.
        list->BeginUpdate();
        list->SetSelected(nullptr);
        list->ClearItems();
        std::vector<TAuditStepSortObject> entries = FileBasedEntries(file);
        SortEntries(entries);
        // After sorting, index becomes the position, which AddRow stores as the tag. To-dos with
        // orders 20 and 10 end as positions 1 and 0.
        for (size_t i = 0; i < entries.size(); ++i) entries[i].index = int(i);
        *auditStepSortObjects = entries;
        for (const TAuditStepSortObject& entry : *auditStepSortObjects) {
            if (entry.isSimpleTodo) {
                AddRow(entry, *JSONAuditStepStateData::CreateDefault(), QString(), QString(), false);
                continue;
            }
            const std::unique_ptr<JSONAuditStepStateData> state = ItemState(entry.item);
            // A hidden step gets no row but keeps its entry, so the tags of the later rows still
            // fit.
            if (!state->isVisible) continue;
            AddRow(entry, *state, entry.item->AuditStepTitle().ValueOrDefault(QString()),
                   entry.item->AuditStepDetailText().ValueOrDefault(QString()), false);
        }
        list->EndUpdate();
        return;
    }

    std::unique_ptr<JSONAuditScriptDataArray> data;
    try {
        // The states and detail texts of program steps are in one document of the file, not in its
        // to-dos. If it is absent or does not read, an empty one takes its place and the fill goes
        // on.
        data = JSONAuditScriptDataArray::FromJSONString(file->AuditScriptData().ValueOrDefault(QString()));
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("The file's audit script data do not read: ") + rtl::MessageOf(e));
    }
    if (!data) data = std::make_unique<JSONAuditScriptDataArray>();
    std::vector<TAuditStepSortObject> entries = ProgramBasedEntries(*programScripts, file);
    SortEntries(entries);
    for (size_t i = 0; i < entries.size(); ++i) entries[i].index = int(i);
    if (const meta::TList<TIBF_ToDo*>* todos = file->ToDo()) {
        for (TIBF_ToDo* item : *todos) {
            // In program mode the file's own steps are left out. Null counts as a step here too,
            // so only an item explicitly marked false is taken.
            if (!item || item->IsAuditStep().ValueOrDefault(true)) continue;
            TAuditStepSortObject entry;
            entry.item = item;
            entry.isSimpleTodo = true;
            // Read before the push, so it is the entry's own position. After three program steps
            // the first plain to-do gets 3, and the others follow in file order without another
            // sort.
            entry.index = int(entries.size());
            entries.push_back(entry);
        }
    }
    if (entries.empty()) {
        view.lblNoAuditStepItems->SetText(empty);
        view.lblNoAuditStepItems->SetVisible(true);
        return;
    }
    view.lblNoAuditStepItems->SetVisible(false);
    *auditStepSortObjects = entries;
    list->BeginUpdate();
    list->SetSelected(nullptr);
    list->ClearItems();
    for (const TAuditStepSortObject& entry : *auditStepSortObjects) {
        if (entry.isSimpleTodo) {
            AddRow(entry, *JSONAuditStepStateData::CreateDefault(), QString(), QString(), true);
            continue;
        }
        // The entry is looked up by script ID and order together, the same pair the click handler
        // and the information page use.
        const JSONAuditScriptData* step = data->GetEnsuredData(entry.auScript->scriptID, entry.auScript->order);
        // A step without a stored state, for example one with no evaluation result yet, is treated
        // like a hidden one.
        if (!step->stateData || !step->stateData->isVisible) continue;
        AddRow(entry, *step->stateData, entry.auScript->title, step->detailText, true);
    }
    list->EndUpdate();
}

// ---- the row buttons --------------------------------------------------------------------------------

void TControllerCaseData::DoAuditStepButtonClick(TKOListViewItem* item, TKOListItemSimpleControl* object) {
    // The vector exists from the first fill on, even when that fill found no file; a click before
    // then ends here.
    if (!auditStepSortObjects) {
        LogMessage(ltInfo, QStringLiteral("DoAuditStepButtonClick auditStepSortObjects is nil"));
        return;
    }
    TIBF_File* file = application.CurrentFile();
    // While a pop-up exists, which includes the time between its OnClose and its deferred release,
    // row clicks are ignored.
    if (!item || !object || !file || tempSubController) return;
    const int64_t tag = item->Tag;
    if (tag < 0 || tag >= int64_t(auditStepSortObjects->size())) return;
    // A copy, not a reference into the vector: a refill replaces the vector, and the entry has to
    // stay valid for the whole handling of the click.
    const TAuditStepSortObject entry = (*auditStepSortObjects)[size_t(tag)];

    std::unique_ptr<JSONAuditStepStateData> state;
    if (entry.auScript) {
        std::unique_ptr<JSONAuditScriptDataArray> data;
        try {
            data = JSONAuditScriptDataArray::FromJSONString(file->AuditScriptData().ValueOrDefault(QString()));
        } catch (const std::exception&) {
        }
        if (!data) data = std::make_unique<JSONAuditScriptDataArray>();
        JSONAuditScriptData* step = data->GetEnsuredData(entry.auScript->scriptID, entry.auScript->order);
        // The state belongs to the local document, which is gone at the end of this block. Writing
        // it to JSON and reading it back gives a separate copy for the tests below.
        state = step->stateData ? JSONAuditStepStateData::FromJSONString(JSONAuditStepStateData::ToJSONString(step->stateData.get()))
                                : nullptr;
        if (!state) state = JSONAuditStepStateData::CreateDefault();
    } else if (entry.item && !entry.isSimpleTodo) {
        state = ItemState(entry.item);
    } else {
        state = JSONAuditStepStateData::CreateDefault();
    }

    const QString& name = object->Name();
    // The state was read afresh above, so a step button acts only if the step is still enabled and
    // the button still visible, whatever the row was showing.
    if (name == Names::ButtonMiddleRight) {
        if (entry.isSimpleTodo) {
            // The answer may come after the file or its list has changed. The callback therefore
            // fetches the current file again and checks by pointer that the to-do is still in its
            // list before it touches it.
            TIBF_ToDo* todo = entry.item;
            ui::Dialogs::MessageDlg(QString::fromLatin1(kDeleteQuestion), ui::MsgDlgType::Confirmation, ui::mbOKCancel,
                                    ui::mbCancel, [this, todo](ui::TModalResult result) {
                                        if (result != ui::mrOk) return;
                                        TIBF_File* current = application.CurrentFile();
                                        if (!current || !current->ToDo() || !current->ToDo()->Contains(todo)) return;
                                        // The to-do leaves the file's list first and is then given
                                        // to the object manager for removal. The timer refills the
                                        // list, since the row itself is not taken out here.
                                        current->ToDo()->Remove(todo);
                                        if (orm::TObjectManager* manager = application.ObjectManager())
                                            manager->Remove(todo);
                                        fileChanged = true;
                                        timer->SetEnabled(true);
                                    });
        } else if (state->isEnabled && state->isRightButtonVisible) {
            RunStepHandler(0, entry);
        }
    } else if (name == Names::ButtonMiddleLeft) {
        if (!entry.isSimpleTodo && state->isEnabled && state->isLeftButtonVisible) RunStepHandler(1, entry);
    } else if (name == Names::ButtonRight) {
        if (entry.isSimpleTodo) OpenToDoPopup(entry.item, false, false, QString(), QString());
        else if (state->isEnabled && state->isInfoButtonVisible) RunStepHandler(2, entry);
    }
}

// The number picks the handler: 0 for the middle right button, 1 for the middle left, 2 for the
// right one with the information. The names array is used for logging alone, but its order must
// match the cases.
void TControllerCaseData::RunStepHandler(int which, const TAuditStepSortObject& entry) {
    static const char* const names[] = {"HandleAuditScriptOnClicked", "HandleAuditScriptOnClickedLeft",
                                        "HandleAuditScriptOnClickedInfo"};
    TIBF_File* file = application.CurrentFile();
    // One of the two is passed on: a program step goes by its script with a null item, a file step
    // by its to-do with a null script.
    TIBF_ToDo* item = entry.auScript ? nullptr : entry.item;
    const AuditScriptExpression* script = entry.auScript;
    TDataAccessorOpenAction action;
    const rtl::TDateTime started = rtl::Now();
    bool requested = false;
    // Must come before the handler runs, since NoteChangesSinceMark below compares against this
    // point.
    MarkBeforeChanges();
    switch (which) {
    case 0: requested = stepScripts->HandleAuditScriptOnClicked(file, item, script, action); break;
    case 1: requested = stepScripts->HandleAuditScriptOnClickedLeft(file, item, script, action); break;
    default: requested = stepScripts->HandleAuditScriptOnClickedInfo(file, item, script, action); break;
    }
    LogFormat(ltInfo, QStringLiteral("DoAuditStepButtonClick %s: %f s"),
              {QString::fromLatin1(names[which]), Seconds(started, rtl::Now())});
    LogMessage(ltInfo, QStringLiteral("DoAuditStepButtonClick %1").arg(QString::fromLatin1(names[which])));
    // What the script changed, saved or not, counts before the evaluation saves it.
    NoteChangesSinceMark();
    NoteUnsavedChanges();
    if (requested) {
        // With an open request the evaluation is left to the request's own path, so the scripts do
        // not run again before the screen or pop-up opens.
        DoAuditStepOpenAction(action, entry);
        return;
    }
    // The handler may have changed what other steps depend on, so the stored states are renewed
    // first and the refill on the timer then reads them.
    EvaluateAuditStepEnabledCompleted();
    timer->SetEnabled(true);
}

// ---- the open requests ------------------------------------------------------------------------------

void TControllerCaseData::DoAuditStepOpenAction(const TDataAccessorOpenAction& action, const TAuditStepSortObject& entry) {
    // Carries out one request in one of three ways: evaluate and refill, present a screen, or open
    // a pop-up. Hand-over fields are set before PresentWithWait so that the new screen finds them.
    // A document, area item or utility that cannot be found ends the request without opening
    // anything.
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    using T = TDataAccessorOpenItemType;
    switch (action.openItemType) {
    case T::daotNone:
        EvaluateAuditStepEnabledCompleted();
        timer->SetEnabled(true);
        break;
    case T::daotDocument: {
        std::unique_ptr<TSignableDocuments> documents;
        try {
            const QString text = file->SignableDocuments().ValueOrDefault(QString());
            if (!text.isEmpty()) documents = json::JsonToObject<TSignableDocuments>(QStringView(text));
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("The file's signable documents do not read: ") + rtl::MessageOf(e));
            // The step's button would otherwise do nothing without a word.
            ui::Dialogs::ShowMessage(QString::fromLatin1(kSignedDocumentsUnreadable));
            // Leaves the switch, so an unreadable text does not go on as an empty document list.
            break;
        }
        if (!documents) documents = std::make_unique<TSignableDocuments>();
        for (const TSignableDocument* document : documents->documents) {
            // Names are compared without regard to case and the first match is opened; the break
            // further down ends this loop.
            if (!document || document->name.compare(action.openItemName, Qt::CaseInsensitive) != 0) continue;
            TCasePopupRequest request;
            request.kind = document->isPDF ? TCasePopupKind::PDFDocument : TCasePopupKind::ImageDocument;
            request.documentName = document->name;
            request.isNewDocument = false;
            OpenCasePopup(request);
            break;
        }
        break;
    }
    case T::daotAreaItem: {
        rtl::TGUID id;
        orm::TObjectManager* manager = application.ObjectManager();
        TIBF_AreaItem* item =
            (manager && rtl::TGUID::TryParse(action.openItemID, id)) ? manager->Find<TIBF_AreaItem>(id) : nullptr;
        // The ID is used for the search only if it parses as a GUID; otherwise the item is null,
        // just as when the search finds nothing.
        if (!item) break;
        TCasePopupRequest request;
        request.kind = TCasePopupKind::ItemInfo;
        const TIBF_Area* area = item->Area();
        // The area is optional: without one, or without its ID, areaIDs stays empty and the item's
        // hash is still passed.
        if (area && area->CompareID().HasValue()) request.areaIDs << area->CompareID().Value().ToString();
        request.areaItemHash = item->AreaItemHashID();
        request.isAllowRecommendation = false;
        OpenCasePopup(request);
        break;
    }
    case T::daotArea:
        // The list screen serves two requests: mode 1 together with an area name here, mode 0 for
        // the whole item list in daotItemView.
        application.currentListViewStartup.mode = 1;
        application.currentListViewStartup.areaName = action.openItemID;
        PresentWithWait(TViewEnum::ListViewDisplay, QStringLiteral("Navigating to Area. Please wait."));
        break;
    case T::daotClientInfo:
        // Client info and project info share one screen, told apart by this flag. It lives in the
        // application and keeps its last value, so both cases have to set it.
        application.useProjectInfo = false;
        PresentWithWait(TViewEnum::ClientInfo, QStringLiteral("Navigating to Client Info. Please wait."));
        break;
    case T::daotBuildingInfo:
        PresentWithWait(TViewEnum::BuildingInfo, QStringLiteral("Navigating to Building Info. Please wait."));
        break;
    case T::daotDocuments:
        PresentWithWait(TViewEnum::Attachments, QStringLiteral("Navigating to Documents. Please wait."));
        break;
    case T::daotReports:
        // Reports, proposals and a single report open the same screen; the startup mode tells them
        // apart. It is set in all three cases, or the mode of an earlier visit would apply.
        application.currentProposalViewStartupMode = TProposalViewStartupMode::pvsReport;
        PresentWithWait(TViewEnum::EditProposalNew, QStringLiteral("Navigating to Proposal Reports. Please wait."));
        break;
    case T::daotProposals:
        application.currentProposalViewStartupMode = TProposalViewStartupMode::pvsDefault;
        PresentWithWait(TViewEnum::EditProposalNew, QStringLiteral("Navigating to Proposal Reports. Please wait."));
        break;
    case T::daotReport:
        application.currentProposalViewStartupMode = TProposalViewStartupMode::pvsSpecificReport;
        application.currentProposalViewStartupReport = action.openItemName;
        PresentWithWait(TViewEnum::EditProposalNew, QStringLiteral("Navigating to Proposal Reports. Please wait."));
        break;
    case T::daotInfo:
        if (entry.auScript) {
            QString html;
            std::unique_ptr<JSONAuditScriptDataArray> data;
            try {
                data = JSONAuditScriptDataArray::FromJSONString(file->AuditScriptData().ValueOrDefault(QString()));
            } catch (const std::exception&) {
            }
            // Copies the page out before the document is freed. If the script data did not read,
            // html stays empty and the pop-up opens with the title and an empty page.
            if (data) html = data->GetEnsuredData(entry.auScript->scriptID, entry.auScript->order)->html;
            OpenToDoPopup(nullptr, false, true, html, entry.auScript->title);
        } else if (entry.item) {
            // The title and page are passed empty because the pop-up reads both from the to-do
            // itself.
            OpenToDoPopup(entry.item, false, true, QString(), QString());
        }
        break;
    case T::daotDrawings:
        PresentWithWait(TViewEnum::Drawings, QStringLiteral("Navigating to Drawings. Please wait."));
        break;
    case T::daotProjectInfo:
        application.useProjectInfo = true;
        PresentWithWait(TViewEnum::ClientInfo, QStringLiteral("Navigating to Project Info. Please wait."));
        break;
    case T::daotUtility: {
        const meta::TList<TIBF_Utility*>* utilities = file->Utilities();
        TIBF_Utility* utility = nullptr;
        // The utility is identified by its fuel type, without regard to case; with two of the same
        // type the first in the list is taken.
        if (utilities)
            for (TIBF_Utility* u : *utilities)
                if (u && u->FuelType().compare(action.openItemName, Qt::CaseInsensitive) == 0) {
                    utility = u;
                    break;
                }
        if (!utility) break;
        TCasePopupRequest request;
        request.kind = TCasePopupKind::UtilityEditor;
        // The pop-up works on copies, so the utility stays untouched while it is open. Null values
        // are turned into 0 or empty text on the way, so a null usage opens as 0.
        TUtilityPopupValues& v = request.utility;
        v.providerName = utility->Name();
        v.accountNumber = utility->AccountNumber().ValueOrDefault(QString());
        v.fuelType = utility->FuelType();
        v.annualUsage = utility->Usage().ValueOrDefault(0);
        v.annualCost = utility->Cost().ValueOrDefault(0);
        v.annualCostPeak = utility->CostPeak().ValueOrDefault(0);
        v.unitCost = utility->UnitCost().ValueOrDefault(0);
        v.unitCostPeak = utility->UnitCostPeak().ValueOrDefault(0);
        v.fuelUnit = utility->FuelUnit().ValueOrDefault(QString());
        v.jsonData = utility->JSONData().ValueOrDefault(QString());
        // The handler keeps no pointer to the utility: file and list may be different by the time
        // the pop-up closes, so both are fetched again and the utility is searched by the fuel
        // type in the closed request.
        OpenCasePopup(request, [this](const TCasePopupRequest& closed) {
            TIBF_File* current = application.CurrentFile();
            if (!current || !current->Utilities()) return;
            const TUtilityPopupValues& r = closed.utility;
            for (TIBF_Utility* u : *current->Utilities()) {
                if (!u || u->FuelType().compare(r.fuelType, Qt::CaseInsensitive) != 0) continue;
                u->SetName(r.providerName);
                u->SetFuelType(r.fuelType);
                u->SetAccountNumber(r.accountNumber);
                u->SetUsage(r.annualUsage);
                u->SetCost(r.annualCost);
                u->SetCostPeak(r.annualCostPeak);
                u->SetUnitCost(r.unitCost);
                u->SetUnitCostPeak(r.unitCostPeak);
                u->SetFuelUnit(r.fuelUnit);
                u->SetJSONData(r.jsonData);
                fileChanged = true;
                break;
            }
        });
        break;
    }
    case T::daotInpsectionRating: {
        TCasePopupRequest request;
        request.kind = TCasePopupKind::InspectionState;
        request.selfSustained = true;
        request.suMeaureID = action.openItemName;
        request.suTransID = action.openItemID;
        request.suAreaID = action.openItemAreaID;
        // The inspection pop-up gets its measure, transaction and area IDs as the script supplied
        // them; the file contributes only whether it is a monitor inspection.
        request.isMonitorInspection = file->FileType() == TEnumFileType::MonitorInspection;
        OpenCasePopup(request, {}, true);
        break;
    }
    case T::daotItemView:
        application.currentListViewStartup.mode = 0;
        PresentWithWait(TViewEnum::ListViewDisplay, QStringLiteral("Navigating to Item List. Please wait."));
        break;
    }
}

// ---- plain to-dos -----------------------------------------------------------------------------------

void TControllerCaseData::AddToDoItem() {
    // The second test also protects ownership: assigning pendingNewToDo frees the to-do it held,
    // which an open pop-up could still be editing.
    if (!application.CurrentFile() || tempSubController) return;
    auto item = std::make_unique<TIBF_ToDo>();
    item->SetTask(QString());
    item->SetCompleted(false);
    // Must be an explicit false. With null, CountsAsStep would take the new to-do for an audit
    // step.
    item->SetIsAuditStep(rtl::Nullable<bool>(false));
    // The screen owns the new to-do while the pop-up edits it through a plain pointer. Done passes
    // it on to the file; after Cancel it stays here and is not added.
    pendingNewToDo = std::move(item);
    OpenToDoPopup(pendingNewToDo.get(), true, false, QString(), QString());
}

void TControllerCaseData::OpenToDoPopup(TIBF_ToDo* item, bool isNew, bool isAuditStep, const QString& html,
                                        const QString& title) {
    auto popup = std::make_unique<TSubControllerAuditStepInfo>(application);
    popup->dto->item = item;
    popup->dto->isNewTodo = isNew;
    popup->dto->isAuditStep = isAuditStep;
    popup->dto->auHtml = html;
    popup->dto->auTitle = title;
    // The unique pointer is moved into tempSubController below, so the handler and the Present
    // call need this plain one.
    TSubControllerAuditStepInfo* raw = popup.get();
    // A plain to-do's text and mark as opened: the pop-up saves an edit itself, so the
    // screen notes it as a change by comparing.
    const bool editsToDo = item && !isNew && !isAuditStep;
    // Copied into the handler, because Done has already overwritten the item when OnClose runs. A
    // mark that goes from false to true sets fileChanged; Done without an edit does not.
    const QString taskBefore = editsToDo ? item->Task() : QString();
    const bool completedBefore = editsToDo && item->Completed();
    raw->OnClose = [this, raw, editsToDo, taskBefore, completedBefore](rtl::TObject*) {
        TSubControllerAuditStepInfoDTO& dto = *raw->dto;
        if (dto.isNewTodo && !dto.isDeleteNewToDo && pendingNewToDo && dto.item == pendingNewToDo.get()) {
            // The file owns the new to-do from now on; it is saved when the overview is left.
            TIBF_ToDo* added = pendingNewToDo.release();
            // The release above ended the screen's ownership, so each branch has to settle it: the
            // file's list takes the to-do, with its backlink set first, or it is deleted when no
            // file is open any more.
            if (TIBF_File* file = application.CurrentFile()) {
                added->SetBacklink(file);
                file->ToDo()->Add(added);
                fileChanged = true;
            } else {
                delete added;
            }
        } else if (editsToDo && dto.item &&
                   (dto.item->Task() != taskBefore || dto.item->Completed() != completedBefore)) {
            fileChanged = true;
        }
        NoteChangesSinceMark();
        // The release is deferred because this handler is a member of the pop-up and is called
        // from its Done or Cancel; freeing it here would destroy both while they run.
        StartDeferredClose(false);
    };
    // Set before Present, so that the guards on row clicks and on AddToDoItem hold from the moment
    // the pop-up is visible. The mark is also taken first, so the pop-up's own edits fall after
    // it.
    tempSubController = std::move(popup);
    MarkBeforeChanges();
    raw->Present(&view);
}
