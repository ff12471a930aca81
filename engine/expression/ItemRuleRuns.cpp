// Item rule runs and the event hooks of the expression engine: which rule sets apply
// to an object, one run of a rule set with its results written into the item, and
// the hooks the screens call on item events.

#include "engine/expression/DataAccessorSupport.h"
#include "engine/expression/ExpressionEngine.h"

#include "engine/expression/ScriptHelperClasses.h"
#include "model/ClassMappings.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonWriter.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/ExpressionDocuments.h"
#include "casefile/FileStates.h"
#include "casefile/StageHelpers.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>

// What one hook call runs: the log name, the event flag of the rule sets it runs and
// the run arguments.
struct TExpressionEngine::HookCall {
    QString logName;
    // The test RunRuleSets puts to every rule set before running it. It is called without a null
    // check, so a HookCall must have it set before it reaches RunRuleSets; MakeCall does that for
    // the hooks below.
    EventFlag flag = nullptr;
    TIBF_File* file = nullptr;
    TIBF_Area* area = nullptr;
    TBOBaseObject* item = nullptr;
    TBOBaseObject* existing = nullptr;
    const TransformationV1* transformation = nullptr;
    QString measureID;
    // Reaches the rules as the variable Internal.IsDeleting, which FillRunItemData writes.
    bool isDeleting = false;
    bool isQueryComplete = false;
    // Handed to the script rules only; the plain expressions of a rule set are evaluated without
    // it.
    QString changedProperty;
    // Makes CalculateExpressions stop once the file and item variables are filled, before it asks
    // for a script host or evaluates a rule.
    bool setupOnly = false;
};

namespace {

TResult TextValue(const QString& text) {
    TResult r;
    r.dataType = TResultDatatype::rdtString;
    r.valueString = text;
    return r;
}

TResult TruthValue(bool value) {
    TResult r;
    r.dataType = TResultDatatype::rdtBoolean;
    r.valueBoolean = value;
    return r;
}

// A variable a run sets again replaces the earlier value.
void SetVariable(TVariableSet& set, const QString& name, const TResult& value) { set.insert(name, value); }

// A text as a JSON string, escaped: names and values of the result text.
QString Quoted(const QString& text) { return json::ToJson(json::String(text)); }

// The identifier of a run's item: its text when it looks like one, else "not assigned".
QString RunIdentifierText(const QString& text) {
    // The test is on length alone: an empty text or "12" becomes "not assigned", while a
    // 36-character GUID text passes through unchanged.
    return text.size() < 30 ? QStringLiteral("not assigned") : text;
}

// Round half to even, as a 32-bit integer; a value that has none raises.
int32_t RoundToInteger(double value) {
    // nearbyint follows the current rounding mode, which is half to even by default: 2.5 gives 2
    // and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // The range is tested on the rounded value and before the cast, because converting a double
    // that does not fit into an int32_t is undefined. 2147483647.4 rounds down to the largest
    // integer and passes; 2147483647.5 rounds up to 2147483648 and raises, as do infinity and NaN.
    if (!std::isfinite(rounded) || rounded < double(INT32_MIN) || rounded > double(INT32_MAX))
        throw rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return int32_t(rounded);
}

// The value an expression result gives a mapped property of the data type; none for
// a data type outside the table. Text that does not convert raises.
std::optional<meta::TValue> ValueForDataType(const TResult& r, const QString& dataType) {
    // Lowered once, so the spelling of the data type in the mapping may use any ASCII case; the
    // names compared below must therefore stay in lower case.
    const QString dt = rtl::AsciiLowerCase(dataType);
    const bool isD = r.dataType == TResultDatatype::rdtDouble;
    const bool isB = r.dataType == TResultDatatype::rdtBoolean;
    const bool isS = r.dataType == TResultDatatype::rdtString;
    // A true result becomes the text "-1" here, but the number 1 for an integer or double property
    // below. Results that are neither number, truth value nor text hand over their error text,
    // which only a string property can hold; the other types fall back to zero or false.
    if (dt == QLatin1String("string") || dt == QLatin1String("nullable<system.string>")) {
        if (isD) return meta::TValue(rtl::FloatToStrGeneral(r.valueDouble, 15));
        if (isB) return meta::TValue(r.valueBoolean ? QStringLiteral("-1") : QStringLiteral("0"));
        if (isS) return meta::TValue(r.valueString);
        return meta::TValue(r.valueError);
    }
    if (dt == QLatin1String("integer") || dt == QLatin1String("nullable<system.integer>")) {
        if (isD) return meta::TValue(RoundToInteger(r.valueDouble));
        if (isB) return meta::TValue(int32_t(r.valueBoolean ? 1 : 0));
        if (isS) return meta::TValue(rtl::StrToInt(r.valueString));
        return meta::TValue(int32_t(0));
    }
    // An operating schedule property is written as a plain double, by the same conversions.
    if (dt == QLatin1String("double") || dt == QLatin1String("nullable<system.double>") ||
        dt == QLatin1String("operatingschedule")) {
        if (isD) return meta::TValue(r.valueDouble);
        if (isB) return meta::TValue(r.valueBoolean ? 1.0 : 0.0);
        if (isS) return meta::TValue(rtl::StrToFloat(r.valueString));
        return meta::TValue(0.0);
    }
    if (dt == QLatin1String("boolean") || dt == QLatin1String("nullable<system.boolean>")) {
        if (isD) return meta::TValue(r.valueDouble != 0);
        if (isB) return meta::TValue(r.valueBoolean);
        if (isS) return meta::TValue(rtl::StrToBool(r.valueString));
        return meta::TValue(false);
    }
    // The number, or the text read as a number, is taken as a date-time value. There is no
    // conversion from a truth value, so such a result ends at 0 like an error does.
    if (dt == QLatin1String("date")) {
        if (isD) return meta::TValue::FromDateTime(r.valueDouble);
        if (isS) return meta::TValue::FromDateTime(rtl::StrToFloat(r.valueString));
        return meta::TValue::FromDateTime(0);
    }
    // No value is different from a zero value: WriteResult logs it and leaves the property as it
    // was.
    return std::nullopt;
}

// The value of a changed property for the item set, by the type of its column.
TResult ResultOfChangedValue(const meta::TypeInfo* type, const rtl::Variant& value) {
    // Builds the variable from the property's declared type and not from what the variant happens
    // to hold, so a rule sees the same kind of value whatever the screen passed. All numeric
    // kinds, currency included, become doubles. Without a type the default result is returned.
    TResult r;
    if (!type) return r;
    const bool isNullable = type->IsNullable();
    // A nullable column is judged by the type it wraps; a nullable integer is handled like an
    // integer, with isNull set when the variant is null or empty.
    const meta::TypeInfo* valueType = isNullable ? type->ElementType() : type;
    const bool isNull = isNullable && (value.IsNull() || value.IsEmpty());
    r.isNull = isNull;
    switch (valueType ? valueType->Kind() : meta::TypeKind::Variant) {
    case meta::TypeKind::String:
        r.dataType = TResultDatatype::rdtString;
        // For a null value the data type is still set but the value keeps its default, so the
        // variant is not converted.
        if (!isNull) r.valueString = rtl::VarToStr(value);
        break;
    case meta::TypeKind::Int32:
    case meta::TypeKind::Double:
    case meta::TypeKind::Currency:
        r.dataType = TResultDatatype::rdtDouble;
        if (!isNull) r.valueDouble = value.AsDouble();
        break;
    case meta::TypeKind::Boolean:
        r.dataType = TResultDatatype::rdtBoolean;
        if (!isNull) r.valueBoolean = value.AsBoolean();
        break;
    // A kind without a conversion gives a plain default result, which also drops the isNull mark
    // set above.
    default: r = TResult(); break;
    }
    return r;
}

// Clears the script host's current item when a run ends, also when it fails, so the
// host never keeps the run's list of changed properties.
class CurrentItemScope {
public:
    // The list is the caller's own and is passed by address, so it must outlive this scope. A null
    // host is accepted, which lets a run without script rules use the same code path.
    CurrentItemScope(IScriptHost* host, TBOBaseObject* item, TModifiedProperties* modified) : m_host(host) {
        if (m_host) m_host->SetCurrentItem(item, modified);
    }
    ~CurrentItemScope() {
        if (!m_host) return;
        // A destructor is noexcept by default, so an exception leaving it would end the program,
        // all the more while another one is already unwinding the run. The failure is logged
        // instead.
        try {
            m_host->SetCurrentItem(nullptr, nullptr);
        } catch (const std::exception& e) {
            LogFormat(ltScriptError, QStringLiteral("Script host: current item not released: %s"), {FailureText(e)});
        }
    }
    // A copy would release the host's current item a second time, and possibly while the run still
    // needs it.
    CurrentItemScope(const CurrentItemScope&) = delete;
    CurrentItemScope& operator=(const CurrentItemScope&) = delete;

private:
    IScriptHost* m_host;
};

}  // namespace

// ---- engine ---------------------------------------------------------------------------------

TExpressionEngine::TExpressionEngine() = default;
TExpressionEngine::~TExpressionEngine() = default;

// Makes the host on first need and keeps it for the life of this engine, so the rule sets of one
// event share one host. The result is null when no factory is installed or the factory returns
// none.
IScriptHost* TExpressionEngine::ScriptHost() {
    if (!FScriptHostMade) {
        // Set before the factory is called, so a factory that fails or returns nothing is asked
        // once per engine and not again for every rule set.
        FScriptHostMade = true;
        if (const TScriptHostFactory factory = ScriptHostFactory()) FScriptHost = factory(*this);
    }
    return FScriptHost.get();
}

void TExpressionEngine::Finish() {
    // Looks at the member and does not call ScriptHost(): an engine whose rule sets had no scripts
    // must not create a host only to find that it has nothing to save.
    if (!FFileRef || !FScriptHost) return;
    const JSONDynamicUIConfiguration* configuration = FScriptHost->DynamicUIConfiguration();
    if (!configuration) return;
    if (TKOFileState* state = GetFileState(FFileRef))
        state->SetDynamicUIConfiguration(JSONDynamicUIConfiguration::ToJSONString(configuration));
    SaveSettingsRow();
}

// These predicates share the signature of HookCall::flag. A hook passes the address of the one for
// its event, and RunRuleSets then picks the rule sets with it, so a new event needs its own
// predicate here.
bool TExpressionEngine::IsEvaluateOnAddToArea(const Expressions& exs) { return exs.evaluateOnAddToArea; }
bool TExpressionEngine::IsEvaluateOnItemInfoButton(const Expressions& exs) { return exs.evaluateOnItemInfoButton; }
bool TExpressionEngine::IsEvaluateOnProposalCalculation(const Expressions& exs) {
    return exs.evaluateOnProposalCalculation;
}
bool TExpressionEngine::IsEvaluateOnItemInfoClose(const Expressions& exs) { return exs.evaluateOnItemInfoClose; }
bool TExpressionEngine::IsEvaluateOnItemInfoopen(const Expressions& exs) { return exs.evaluateOnItemInfoOpen; }
bool TExpressionEngine::IsEvaluateOnItemInfoPropertyChange(const Expressions& exs) {
    return exs.evaluateOnItemInfoPropertyChange;
}
bool TExpressionEngine::IsEvaluateOnBeforeItemDeleting(const Expressions& exs) {
    return exs.evaluateOnBeforeItemDeleting;
}
bool TExpressionEngine::IsEvaluateOnIsCompleteQuery(const Expressions& exs) { return exs.evaluateOnIsCompleteQuery; }

// ---- rule selection ------------------------------------------------------------------------

namespace {

// Which of the program's rule texts an object takes.
enum class RuleTextKind { clientInfo, buildingInfo, projectInfo, areaItem };

// Anything that is not one of the three information objects counts as an area item, a null pointer
// included, since dynamic_cast of null gives null.
RuleTextKind RuleTextKindOf(const TBOBaseObject* object) {
    if (dynamic_cast<const TIBF_ClientInfo*>(object)) return RuleTextKind::clientInfo;
    if (dynamic_cast<const TIBF_BuildingInfo*>(object)) return RuleTextKind::buildingInfo;
    if (dynamic_cast<const TIBF_ProjectInfo*>(object)) return RuleTextKind::projectInfo;
    return RuleTextKind::areaItem;
}

// The area item case leaves the switch and is answered by the last return, so the function has a
// result on every path. Without a program the text is empty, which ReadProgramRules treats as no
// rules.
QString ProgramRuleText(const TIBF_Program* program, RuleTextKind kind) {
    if (!program) return QString();
    switch (kind) {
    case RuleTextKind::clientInfo: return program->ClientInfoScripts().ValueOrDefault();
    case RuleTextKind::buildingInfo: return program->BuildingInfoScripts().ValueOrDefault();
    case RuleTextKind::projectInfo: return program->ProjectInfoScripts().ValueOrDefault();
    case RuleTextKind::areaItem: break;
    }
    return program->AreaItemScripts().ValueOrDefault();
}

// The program's rules read from its text: null for an empty text, "null", a text that
// is not readable (logged, and `readable` set false) or a document without entries.
std::unique_ptr<JSONProgramExpressions> ReadProgramRules(const QString& text, bool* readable = nullptr) {
    // Tells a null result that stands for "no rules" from one caused by broken text. The cache
    // needs the difference, as it keeps the first and not the second.
    if (readable) *readable = true;
    if (text.isEmpty() || rtl::AsciiLowerCase(text) == QLatin1String("null")) return nullptr;
    std::unique_ptr<JSONProgramExpressions> rules;
    try {
        rules = JSONProgramExpressions::FromJSONString(text);
    } catch (const std::exception& e) {
        if (readable) *readable = false;
        LogFormat(ltScriptError, QStringLiteral("GetItemSEpressions: the program's rules are not readable: %s"),
                  {FailureText(e)});
    }
    // A document with zero entries becomes null too, so callers test the pointer alone to learn
    // whether there is anything to run.
    if (rules && rules->items.IsEmpty()) rules.reset();
    return rules;
}

// The entries of the program's rules for the object, in order: every entry for an
// information object; for an area item those of its class (ignoring case) and kind,
// logged when there is none.
std::vector<Expressions*> ProgramEntriesFor(const JSONProgramExpressions& rules, const TBOBaseObject* object,
                                            RuleTextKind kind) {
    // Copies the pointers only. The entries still belong to `rules` and must not be used after it
    // is gone; the separate vector also lets a caller take entries out of `rules` while walking
    // the result.
    std::vector<Expressions*> entries(rules.items.Items());
    if (kind != RuleTextKind::areaItem) return entries;
    const auto* item = dynamic_cast<const TIBF_AreaItem*>(object);
    const QString classIdentifier = rtl::AsciiLowerCase(object->GetClassIdentifier());
    const bool existingAndRecommended = item && item->IsExistingAndRecommended().ValueOrDefault(false);
    const bool recommendation = item && item->IsRecommendationItem().ValueOrDefault(false);
    std::vector<Expressions*> matching;
    for (Expressions* entry : entries) {
        if (!entry || !rtl::SameText(entry->classIdentifier, classIdentifier)) continue;
        // An entry fits when isExisting equals either existingAndRecommended or the opposite of
        // recommendation. With both item flags false, entries of both kinds fit. With
        // recommendation alone set, only entries with isExisting false do; with
        // existingAndRecommended alone, only those with it true; with both set, both kinds fit
        // again. An object that is no area item has both flags false.
        if (entry->isExisting != existingAndRecommended && entry->isExisting != !recommendation) continue;
        matching.push_back(entry);
    }
    // An empty result is no error: it makes the callers fall back to the object's own expression
    // texts.
    if (matching.empty())
        LogFormat(ltScriptInfo,
                  QStringLiteral("GetItemSEpressions: did not find matching data in program. Program has %d items"),
                  {rules.items.Count()});
    return matching;
}

// The object's own expression texts that are readable, in order; the others logged.
void AddOwnRules(const TBOBaseObject* object, JSONProgramExpressions& into) {
    // Each text is a document of one rule set and is parsed in its own try block, so a broken text
    // costs only itself and the ones after it are still read.
    for (const QString& own : object->GetSExpressions()) {
        try {
            // The list takes over the rule set; it is released only after parsing has succeeded,
            // so nothing is left behind when the parser raises.
            if (std::unique_ptr<Expressions> entry = json::JsonToObject<Expressions>(QStringView(own)))
                into.items.Add(entry.release());
        } catch (const std::exception& e) {
            LogFormat(ltScriptError, QStringLiteral("GetItemSEpressions: an expression text of %s is not readable: %s"),
                      {object->GetClassIdentifier(), FailureText(e)});
        }
    }
}

// The rules read from each program's texts, kept while the text stays the same: a
// hook runs for every item, and reading the text is most of a run's cost. A text
// other than the one read is read again (and replaces the kept rules); an empty or
// unusable text is kept as having none; a text that is not readable is never kept,
// so each call reads it again and logs. The kept rules are shared read-only: a run
// holds them while it runs, whatever the next call keeps. One instance serves every
// thread.
class ProgramRulesCache {
public:
    std::shared_ptr<const JSONProgramExpressions> Rules(const TIBF_Program* program, RuleTextKind kind,
                                                        const QString& text) {
        {
            // The lock covers the lookup and not the parsing, so a long text does not hold up
            // other threads. Two threads that miss at the same moment may both parse the same
            // text; each returns its own equal rules and the later Keep replaces the earlier
            // entry.
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (Entry& entry : m_entries) {
                if (entry.program != program || entry.kind != kind) continue;
                // The cheap tests come first: different lengths settle it at once, and an
                // unchanged QString usually still shares its buffer with the kept copy. Only equal
                // lengths in different buffers need the full comparison. Comparing the text also
                // covers a program whose rules were edited and a new program object at the address
                // of an old one.
                if (entry.text.size() == text.size() &&
                    (entry.text.constData() == text.constData() || entry.text == text)) {
                    entry.lastUse = ++m_uses;
                    return entry.rules;
                }
                // Program and kind name at most one entry, so once its text differs there is no
                // use in looking further.
                break;
            }
        }
        bool readable = true;
        std::shared_ptr<const JSONProgramExpressions> rules = ReadProgramRules(text, &readable);
        // Null rules are kept here as well when the text was readable, which spares a program
        // without rules the parsing on each event.
        if (readable) Keep(program, kind, text, rules);
        return rules;
    }

private:
    struct Entry {
        // Only a key for comparison and never followed, so an entry may outlive the program it was
        // read from.
        const TIBF_Program* program;
        RuleTextKind kind;
        // Holding the text keeps its buffer alive and shared. A QString that is changed elsewhere
        // then detaches into a new buffer, which is why equal buffer addresses in Rules mean equal
        // text.
        QString text;
        // Null when the text was readable but held no rules.
        std::shared_ptr<const JSONProgramExpressions> rules;
        uint64_t lastUse;
    };

    void Keep(const TIBF_Program* program, RuleTextKind kind, const QString& text,
              const std::shared_ptr<const JSONProgramExpressions>& rules) {
        // Rules released the lock while parsing, so another thread may have stored this program
        // and kind in the meantime. The search is therefore repeated here under the lock; without
        // it two entries for one key could arise.
        const std::lock_guard<std::mutex> lock(m_mutex);
        Entry* slot = nullptr;
        for (Entry& entry : m_entries)
            if (entry.program == program && entry.kind == kind) slot = &entry;
        // The pointer to the new element stays valid because nothing else is added to the vector
        // before the lock is released.
        if (!slot && m_entries.size() < kEntries) slot = &m_entries.emplace_back();
        if (!slot)  // the least recently used gives way (programs of files no longer open)
            slot = &*std::min_element(m_entries.begin(), m_entries.end(),
                                      [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        *slot = {program, kind, text, rules, ++m_uses};
    }

    // Each program can take up to four entries, one per kind, so 32 entries hold the rules of at
    // least eight programs.
    static constexpr size_t kEntries = 32;
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    // A running count of stores and hits, raised only under the lock. It serves as a clock for the
    // least-recently-used choice, and no two entries get the same value.
    uint64_t m_uses = 0;
};

ProgramRulesCache& ProgramRules() {
    // Made on the first call; C++ guarantees that the initialisation of a local static happens
    // once even when several threads arrive together.
    static ProgramRulesCache cache;
    return cache;
}

}  // namespace

// The rule sets of one run of the hooks: entries of the program's kept rules, or the
// object's own texts.
struct TExpressionEngine::SelectedRules {
    // Keeps the shared rules alive while `items` points into them, even if the cache replaces its
    // entry during the run. It may be set although the own texts are used, namely when no entry of
    // the program matched.
    std::shared_ptr<const JSONProgramExpressions> program;
    std::unique_ptr<JSONProgramExpressions> own;
    // Borrowed pointers into `program` or `own`. Both lists live on the heap, so the pointers stay
    // good when the struct is returned or moved.
    std::vector<const Expressions*> items;
};

// The program's matching entries win as a whole and the object's own texts are used only when
// there are none; the two are never mixed. With two matching program entries and three own texts,
// two rule sets are candidates, not five. A null object gives an empty selection, and without a
// file the own texts apply.
TExpressionEngine::SelectedRules TExpressionEngine::SelectRules(const TBOBaseObject* theObject,
                                                                const TIBF_File* theFile) {
    SelectedRules selected;
    if (!theObject) return selected;
    const TIBF_Program* program = theFile ? theFile->_Program() : nullptr;
    const RuleTextKind kind = RuleTextKindOf(theObject);
    if (program) {
        // The rule text is fetched from the program on every call and compared by the cache, which
        // is how an edit of the program's rules takes effect on the next event.
        selected.program = ProgramRules().Rules(program, kind, ProgramRuleText(program, kind));
        if (selected.program) {
            for (const Expressions* entry : ProgramEntriesFor(*selected.program, theObject, kind))
                selected.items.push_back(entry);
            if (!selected.items.empty()) return selected;
        }
    }
    selected.own = std::make_unique<JSONProgramExpressions>();
    AddOwnRules(theObject, *selected.own);
    for (const Expressions* entry : selected.own->items) selected.items.push_back(entry);
    return selected;
}

// Makes the same choice as SelectRules but returns rule sets the caller owns. It therefore parses
// the program's text afresh and does not use the cache, whose rules are shared between threads and
// must not be taken apart. A change of the selection order has to be made in both methods.
std::unique_ptr<JSONProgramExpressions> TExpressionEngine::GetItemSEpressions(const TBOBaseObject* theObject,
                                                                               const TIBF_File* theFile) {
    auto selected = std::make_unique<JSONProgramExpressions>();
    if (!theObject) return selected;
    const TIBF_Program* program = theFile ? theFile->_Program() : nullptr;
    const RuleTextKind kind = RuleTextKindOf(theObject);
    if (std::unique_ptr<JSONProgramExpressions> programRules =
            program ? ReadProgramRules(ProgramRuleText(program, kind)) : nullptr) {
        // Moves the matching entries from the parsed document to the result; those that did not
        // match go away with `programRules` at the end of the if statement.
        for (Expressions* entry : ProgramEntriesFor(*programRules, theObject, kind))
            selected->items.Add(programRules->items.Extract(entry));
        if (!selected->items.IsEmpty()) return selected;
    }
    AddOwnRules(theObject, *selected);
    return selected;
}

// ---- one rule run ----------------------------------------------------------------------------

void TExpressionEngine::FillRunItemData(TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                        const TransformationV1* transformation, const QString& measureID,
                                        bool isDeleting, bool& itemDeleted) {
    itemDeleted = false;
    // CalculateExpressions creates the set before it calls this method. The set lives as long as
    // the engine, so values of an earlier run remain until they are overwritten or removed.
    TVariableSet& set = *FOwnItemData;
    // The item's fields go in under their plain names and those of the replaced item under the
    // prefix "Existing.", so a rule can compare the two.
    if (theItem) ItemCopy(theItem, set, QString());
    if (existingItem) {
        ItemCopy(existingItem, set, QStringLiteral("Existing."));
        if (const auto* existing = dynamic_cast<const TIBF_AreaItem*>(existingItem)) {
            SetVariable(set, QStringLiteral("Existing.Internal.MustBeChanged"),
                        TruthValue(existing->MustBeChanged().ValueOrDefault(false)));
            SetVariable(set, QStringLiteral("Existing.Internal.AreaItemHashID"), TextValue(existing->AreaItemHashID()));
            SetVariable(set, QStringLiteral("Existing.Internal.AreaItemID"),
                        TextValue(RunIdentifierText(IdentifierText(existing))));
        }
    }
    // Written on every run, with or without a replaced item, so a rule can ask it before it reads
    // other "Existing." variables.
    SetVariable(set, QStringLiteral("Existing.IsDefined"), TruthValue(existingItem != nullptr));
    SetVariable(set, QStringLiteral("Internal.IsDeleting"), TruthValue(isDeleting));

    const auto* item = dynamic_cast<const TIBF_AreaItem*>(theItem);
    // Information objects end here: the identifiers and transformation variables below exist for
    // area items only.
    if (!item) return;
    // The flag makes CalculateExpressions return an empty text without evaluating the rule set, so
    // no results are written into an item that is already deleted.
    if (IsAreaItemDeleted(item)) {
        itemDeleted = true;
        return;
    }
    SetVariable(set, QStringLiteral("Internal.MustBeChanged"), TruthValue(item->MustBeChanged().ValueOrDefault(false)));
    SetVariable(set, QStringLiteral("Internal.AreaItemHashID"), TextValue(item->AreaItemHashID()));
    SetVariable(set, QStringLiteral("Internal.AreaItemID"), TextValue(RunIdentifierText(IdentifierText(item))));

    if (!transformation) return;
    // One deleted target is enough for the whole transformation to count as not defined: with
    // three targets of which only the second is deleted, targetDeleted ends up true.
    bool targetDeleted = false;
    if (const TransformationActionV1* action = transformation->actionV1.get()) {
        for (const AreaTarget* target : action->targets)
            if (target && target->isDeleted) targetDeleted = true;
    }
    if (targetDeleted) {
        // The set survives from run to run, so the identifiers may still be there from a time when
        // the transformation was defined. Without the removal a rule would read them next to a
        // flag that says there is no transformation.
        set.remove(QStringLiteral("Internal.MeasureID"));
        set.remove(QStringLiteral("Internal.TransformationID"));
        SetVariable(set, QStringLiteral("Internal.IstransformationDefined"), TruthValue(false));
        return;
    }
    SetVariable(set, QStringLiteral("Internal.IstransformationDefined"), TruthValue(true));
    SetVariable(set, QStringLiteral("Internal.MeasureID"), TextValue(measureID));
    SetVariable(set, QStringLiteral("Internal.TransformationID"), TextValue(transformation->id));
}

// Writes one expression result into the mapped property of the item. An invalid mapping, an
// unknown property or an unsupported data type is logged and leaves the item unchanged, and the
// run goes on. Text that does not convert raises instead, which ends this rule set in RunRuleSets.
void TExpressionEngine::WriteResult(TBOBaseObject* theItem, const TAreaItemClassMappingAccessor& mapping,
                                    const QString& target, const TResult& value, TModifiedProperties& modified) {
    if (!theItem) return;
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError, QStringLiteral("Classmapping for %s is invalid"), {theItem->GetClassIdentifier()});
        return;
    }
    const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(target);
    if (!accessor) {
        LogFormat(ltScriptError, QStringLiteral("No accessor for property %s in Classmapping %s"),
                  {target, theItem->GetClassIdentifier()});
        return;
    }
    const std::optional<meta::TValue> converted = ValueForDataType(value, accessor->DataType());
    if (!converted) {
        LogFormat(ltScriptError, QStringLiteral("No value for property %s in Classmapping %s: data type %s is not supported"),
                  {target, theItem->GetClassIdentifier(), accessor->DataType()});
        return;
    }
    accessor->SetValue(theItem, *converted);
    // Recorded only after SetValue has returned, so a conversion or write that raises does not
    // report the property as changed.
    modified.push_back(accessor->RTTIProperty());
}

// The counterpart of WriteResult for script rules. The script's variant goes to the accessor as it
// is, so ValueForDataType and its table of data types play no part and there is no "not supported"
// case.
void TExpressionEngine::WriteScriptResult(TBOBaseObject* theItem, const TAreaItemClassMappingAccessor& mapping,
                                          const QString& target, const rtl::Variant& value,
                                          TModifiedProperties& modified) {
    if (!theItem) return;
    if (!mapping.IsValidMapping()) {
        LogFormat(ltScriptError, QStringLiteral("Classmapping for %s is invalid"), {theItem->GetClassIdentifier()});
        return;
    }
    const TAreaItemPropertyMappingAccessor* accessor = mapping.GetPropertyAccessorByString(target);
    if (!accessor) {
        LogFormat(ltScriptError, QStringLiteral("No accessor for property %s in Classmapping %s"),
                  {target, theItem->GetClassIdentifier()});
        return;
    }
    accessor->SetValue(theItem, meta::TValue::FromVariant(value));
    modified.push_back(accessor->RTTIProperty());
}

void TExpressionEngine::StoreGlobalProperties() {
    if (!FScriptHost || !FFileRef) return;
    const GlobalProperties* properties = FScriptHost->GlobalScriptProperties();
    if (!properties) return;
    // Written only when the scripts changed what the file holds: a run that set and
    // removed nothing (an empty list where the file has none, or the stored list in
    // another spelling) leaves the column, and with it the file's modified mark, alone.
    const QString text = properties->ToJSONString();
    const QString stored = FFileRef->GlobalScriptProperties().ValueOrDefault();
    if (stored == text) return;  // as stored, in this spelling: the usual case after a first write
    // The stored text is parsed and written out again by the same code that produced `text`, so
    // both are compared in one spelling and differences in layout do not count as a change.
    QString storedText;
    if (!stored.isEmpty()) {
        try {
            if (const std::unique_ptr<GlobalProperties> read = GlobalProperties::CreateFromString(stored))
                storedText = read->ToJSONString();
        } catch (const std::exception&) {
            storedText = stored;  // unreadable: whatever the scripts hold differs
        }
    }
    // An empty storedText means the file holds no list, either because the column is empty or
    // because nothing could be made of it. Then zero properties in the scripts count as the same
    // and nothing is written, while a single property makes it different and is stored.
    const bool same = storedText.isEmpty() ? properties->items.Count() == 0 : storedText == text;
    if (!same) FFileRef->SetGlobalScriptProperties(text);
}

// One run of one rule set, in a fixed order: file variables, item variables, the rules, then the
// scripts' global properties. The returned text is what the hooks log and what a completeness
// query reads its answer from; it is empty when the rule set does not apply to the file type, the
// item is deleted or only the set-up was asked for. Exceptions from expressions and script rules
// pass to the caller, except in completeness mode.
QString TExpressionEngine::CalculateExpressions(const Expressions& exs, TIBF_File* theFile, TIBF_Area* theArea,
                                                TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                TModifiedProperties& modifiedRTTIProperties,
                                                const TransformationV1* transformation, const QString& measureID,
                                                bool isDeleting, bool isQueryComplete, const QString& changedProperty,
                                                bool setupOnly, bool doNotUpdateData) {
    (void)theArea;          // a rule run sets no current area set
    (void)isQueryComplete;  // the completeness mode follows the rule set
    // Cleared before the first return, so the list holds the properties of this run alone. A
    // caller that gathers several runs must append to a list of its own.
    modifiedRTTIProperties.clear();
    if (!theFile || !exs.AppliesToFileType(theFile->FileType())) return QString();

    // Data set-up on first need. The file set-ups empty the file's variables, so the
    // minimal file variables follow each of them.
    bool fileDataRenewed = false;
    // An engine runs several rule sets, and each imports only what is still lacking. If the first
    // set needs basic data and the second complete data, the first call runs SetupFileData and the
    // minimal set-up, and the second runs SetupCompleteData and the minimal set-up again. A third
    // set with either need imports nothing.
    if (exs.importCompleteFileData && !isCompleteFileDataImported) {
        SetupCompleteData(theFile);
        // Complete data counts as basic data too, which keeps the next block from emptying the
        // variables again. The flags are set after the set-up call, so a set-up that raises is
        // tried again by the next rule set.
        isCompleteFileDataImported = isFileDataImported = fileDataRenewed = true;
    }
    if (exs.importBasicFileData && !isFileDataImported) {
        SetupFileData(theFile);
        isFileDataImported = fileDataRenewed = true;
    }
    if (!isMinimalFileDataImported || fileDataRenewed) {
        SetupMinimalFileData(theFile);
        PickLookupTables(theFile);
        isMinimalFileDataImported = true;
    }

    if (!FOwnItemData) FOwnItemData = std::make_unique<TVariableSet>();
    // Set on each run, so that the evaluation works on this engine's own item variables.
    areaItemData = FOwnItemData.get();
    // With doNotUpdateData the caller has already put the item's values into the set, as
    // HandleOnItemInfoPropertyChangeNoCF does; the Internal variables then keep what an earlier
    // run left there.
    if (!doNotUpdateData) {
        bool itemDeleted = false;
        FillRunItemData(theItem, existingItem, transformation, measureID, isDeleting, itemDeleted);
        if (itemDeleted) return QString();
    }
    // The filled variables stay in the engine, ready for a later run on the same engine.
    if (setupOnly) return QString();

    IScriptHost* host = nullptr;
    // Only a rule set with script rules asks for the host, so events with plain expressions alone
    // never pay for starting one. `host` stays null for them, which the code below allows for.
    if (!exs._scriptExpressions.IsEmpty()) {
        host = ScriptHost();
        if (host) host->Prepare(theFile);
        else
            LogFormat(ltScriptError, QStringLiteral("Script rules of %s not run: no script host"),
                      {theItem ? theItem->GetClassIdentifier() : exs.classIdentifier});
    }
    QString result;
    {
        // Scripts may change the item themselves through the host, and the properties they touch
        // go into the same list as the results written here. The host lets go of item and list
        // when this block ends, by return or by exception.
        const CurrentItemScope current(host, theItem, &modifiedRTTIProperties);
        // Decided by the rule set's own flag and not by the event. A set switched on both for
        // completeness and for opening the info screen takes this branch on opening as well, and
        // then neither evaluates its plain expressions nor stores results.
        if (exs.evaluateOnIsCompleteQuery) {
            bool provided = false;
            bool complete = true;
            try {
                for (const ScriptExpression* rule : exs._scriptExpressions) {
                    // RunIsComplete returns whether the rule provides an answer and puts that
                    // answer into `complete`. The first rule that provides one decides and the
                    // rest are not asked.
                    if (rule && host && host->RunIsComplete(*rule, complete)) {
                        provided = true;
                        break;
                    }
                }
                if (provided) {
                    result = complete ? QStringLiteral("True") : QStringLiteral("False");
                } else {
                    LogMessage(ltScriptInfo,
                               QStringLiteral("CalculateIsQueryCompleteExpression has no implementation for IsComplete. "
                                              "Returning true as completeness value by default."));
                    result = QStringLiteral("true");
                }
            } catch (const std::exception& e) {
                LogFormat(ltScriptError, QStringLiteral("CalculateIsQueryCompleteExpression failed: %s"), {FailureText(e)});
                result.clear();
            }
        } else {
            // There are two ways to store: each result in the property its rule names, or all
            // results together as one JSON text in a single property. In the second case the
            // single write follows after both loops.
            const bool storeEach = exs.isStoreResultInItem && !exs.isJSONResult;
            const TAreaItemClassMappingAccessor mapping(exs.isStoreResultInItem ? theItem : nullptr);
            QStringList members;
            for (const Expression* rule : exs._expressions) {
                if (!rule) continue;
                const TResult value = Evaluate(rule);
                // Names and values are both escaped as JSON strings, so a number appears as text:
                // a rule A with the result 5 gives "A":"5". The member is added whether or not the
                // value is stored in the item.
                members << Quoted(rule->resultStoragePropertyName) + QLatin1Char(':') + Quoted(ResultToString(value));
                if (storeEach) WriteResult(theItem, mapping, rule->resultStoragePropertyName, value, modifiedRTTIProperties);
            }
            // Script rules run after all plain expressions, so with storeEach the item already
            // holds the results of those when the first script looks at it.
            for (const ScriptExpression* rule : exs._scriptExpressions) {
                if (!rule) continue;
                const rtl::Variant value = host ? host->RunScriptRule(*rule, changedProperty) : rtl::Variant();
                members << Quoted(rule->resultStoragePropertyName) + QLatin1Char(':') + Quoted(rtl::VarToStr(value));
                if (storeEach)
                    WriteScriptResult(theItem, mapping, rule->resultStoragePropertyName, value, modifiedRTTIProperties);
            }
            // Rules A and B with the results 5 and x give {"A":"5","B":"x"}, in rule order; a set
            // without rules gives {}.
            const QString body = QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
            if (!exs.isJSONResult) {
                result = body;
            } else {
                // The property name goes in front and there are no outer braces: for a name P the
                // text is "P":{"A":"5"}. This whole text, name included, is also what is stored in
                // the item.
                result = Quoted(exs.jsonResultPropertyName) + QLatin1Char(':') + body;
                if (exs.isStoreResultInItem)
                    WriteResult(theItem, mapping, exs.jsonResultPropertyName, TextValue(result), modifiedRTTIProperties);
            }
        }
        // Runs after completeness rules as well, since those scripts can change global properties
        // too. An exception from an ordinary rule skips it, so such a run stores no global
        // properties.
        StoreGlobalProperties();
    }
    return result;
}

// ---- hooks --------------------------------------------------------------------------------------

TModifiedProperties TExpressionEngine::RunRuleSets(const HookCall& call, bool* completeAnswer) {
    TModifiedProperties changed;
    // Held until the loop ends, because the entries visited belong to it. Selection stands outside
    // the try block: if it fails there is nothing to run, and the failure goes to the caller.
    const SelectedRules rules = SelectRules(call.item, call.file);
    for (const Expressions* exs : rules.items) {
        if (!exs || !call.flag(*exs)) continue;
        try {
            // A list per rule set is needed because CalculateExpressions empties the one it is
            // given; passing `changed` itself would lose the properties of the earlier sets.
            TModifiedProperties modified;
            const QString text =
                CalculateExpressions(*exs, call.file, call.area, call.item, call.existing, modified, call.transformation,
                                     call.measureID, call.isDeleting, call.isQueryComplete, call.changedProperty,
                                     call.setupOnly, false);
            changed.insert(changed.end(), modified.begin(), modified.end());
            LogFormat(ltScriptInfo, call.logName + QStringLiteral(" result: %s"), {text});
            // The answers are combined with "and", and a false one is never taken back: True,
            // False, True ends as false. The remaining rule sets still run. A rule set that raises
            // lands in the catch below and leaves the answer as it was.
            if (completeAnswer && !rtl::StrToBool(text)) *completeAnswer = false;
        } catch (const std::exception& e) {
            LogFormat(ltScriptError, call.logName + QStringLiteral(" exception %s in expression: %s"),
                      {FailureText(e), json::ObjectToJsonString(exs)});
        }
    }
    return changed;
}

TModifiedProperties TExpressionEngine::RunHook(const HookCall& call, bool* completeAnswer) {
    if (!call.item) {
        LogMessage(ltScriptError, call.logName + QStringLiteral(" missing data"));
        return {};
    }
    // Declared outside the try block, so the changed properties are still reported when Finish
    // fails after the rules have already written to the item.
    TModifiedProperties changed;
    try {
        // A fresh engine per event: its import flags start false and its variables empty, so
        // nothing carries over from another item or thread, while all rule sets of this event
        // share one file set-up and one script host.
        TExpressionEngine engine;
        changed = engine.RunRuleSets(call, completeAnswer);
        // Called once after the last rule set and not after each, so the screen configuration is
        // saved in its final state.
        engine.Finish();
    } catch (const std::exception& e) {
        // Reading the program's rules or finishing the engine failed.
        LogFormat(ltScriptError, call.logName + QStringLiteral(" failed: %s"), {FailureText(e)});
    }
    return changed;
}

namespace {

// The type is a template parameter so that this free function need not name the engine's nested
// HookCall; the members, which can, pass it in. Fields without a parameter here keep their
// defaults, and the hooks that need them set them on the returned call.
template <class Call>
Call MakeCall(const char* logName, bool (*flag)(const Expressions&), TIBF_File* file, TIBF_Area* area,
              TBOBaseObject* item, TBOBaseObject* existing, const TransformationV1* transformation,
              const QString& measureID) {
    Call call;
    call.logName = QString::fromLatin1(logName);
    call.flag = flag;
    call.file = file;
    call.area = area;
    call.item = item;
    call.existing = existing;
    call.transformation = transformation;
    call.measureID = measureID;
    return call;
}

}  // namespace

// The name in the log differs from the method's: look for HandleOnAddAreaItem when tracing this
// event.
TModifiedProperties TExpressionEngine::HandleOnItemAdd(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                       TBOBaseObject* existingItem,
                                                       const TransformationV1* transformation,
                                                       const QString& measureID) {
    return RunHook(MakeCall<HookCall>("TExpressionEngine.HandleOnAddAreaItem", &IsEvaluateOnAddToArea, theFile, theArea,
                                      theItem, existingItem, transformation, measureID),
                   nullptr);
}

TModifiedProperties TExpressionEngine::HandleOnItemInfoOpen(TIBF_File* theFile, TIBF_Area* theArea,
                                                            TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                            const TransformationV1* transformation,
                                                            const QString& measureID) {
    return RunHook(MakeCall<HookCall>("TExpressionEngine.HandleOnItemInfoOpen", &IsEvaluateOnItemInfoopen, theFile,
                                      theArea, theItem, existingItem, transformation, measureID),
                   nullptr);
}

TModifiedProperties TExpressionEngine::HandleOnItemInfoClose(TIBF_File* theFile, TIBF_Area* theArea,
                                                             TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                             const TransformationV1* transformation,
                                                             const QString& measureID) {
    return RunHook(MakeCall<HookCall>("TExpressionEngine.HandleOnItemInfoClose", &IsEvaluateOnItemInfoClose, theFile,
                                      theArea, theItem, existingItem, transformation, measureID),
                   nullptr);
}

TModifiedProperties TExpressionEngine::HandleOnItemInfoPropertyChange(TIBF_File* theFile, TIBF_Area* theArea,
                                                                      TBOBaseObject* theItem,
                                                                      TBOBaseObject* existingItem,
                                                                      const TransformationV1* transformation,
                                                                      const QString& measureID,
                                                                      const QString& changedProperty) {
    auto call = MakeCall<HookCall>("TExpressionEngine.HandleOnItemInfoPropertyChange",
                                   &IsEvaluateOnItemInfoPropertyChange, theFile, theArea, theItem, existingItem,
                                   transformation, measureID);
    // The name is passed on to the scripts and does not filter here: every rule set switched on
    // for this event runs, whichever field changed.
    call.changedProperty = changedProperty;
    return RunHook(call, nullptr);
}

TModifiedProperties TExpressionEngine::HandleOnProposalCalculation(TIBF_File* theFile, TIBF_Area* theArea,
                                                                   TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                                   const TransformationV1* transformation,
                                                                   const QString& measureID) {
    return RunHook(MakeCall<HookCall>("TExpressionEngine.HandleOnProposalCalculation",
                                      &IsEvaluateOnProposalCalculation, theFile, theArea, theItem, existingItem,
                                      transformation, measureID),
                   nullptr);
}

TModifiedProperties TExpressionEngine::HandleOnBeforeItemDeleting(TIBF_File* theFile, TIBF_Area* theArea,
                                                                  TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                                  const TransformationV1* transformation,
                                                                  const QString& measureID) {
    auto call = MakeCall<HookCall>("TExpressionEngine.HandleOnBeforeItemDeleting", &IsEvaluateOnBeforeItemDeleting,
                                   theFile, theArea, theItem, existingItem, transformation, measureID);
    // The rules run while the item still exists; Internal.IsDeleting is how a rule shared with
    // other events can tell this one apart.
    call.isDeleting = true;
    return RunHook(call, nullptr);
}

bool TExpressionEngine::HandleOnIsCompleteQuery(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                TBOBaseObject* existingItem, const TransformationV1* transformation,
                                                const QString& measureID) {
    auto call = MakeCall<HookCall>("TExpressionEngine.HandleOnIsCompleteQuery", &IsEvaluateOnIsCompleteQuery, theFile,
                                   theArea, theItem, existingItem, transformation, measureID);
    call.isQueryComplete = true;
    // Starts as true and can only be turned to false, so an object without completeness rules
    // counts as complete.
    bool answer = true;
    if (!theItem) {
        RunHook(call, &answer);  // logs the missing data
        return true;
    }
    RunHook(call, &answer);
    LogFormat(ltScriptInfo, call.logName + QStringLiteral(" result: %s"),
              {answer ? QStringLiteral("True") : QStringLiteral("False")});
    return answer;
}

// Prepares this engine for later calls of HandleOnItemInfoPropertyChangeNoCF. Unlike the hooks it
// works on the engine itself and not on a fresh one, as the imported file data and item variables
// have to outlast the call. It calls RunRuleSets directly and does not call Finish.
void TExpressionEngine::SetupHandleOnItemInfoPropertyChange(TIBF_File* theFile, TIBF_Area* theArea,
                                                            TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                            const TransformationV1* transformation,
                                                            const QString& measureID) {
    auto call = MakeCall<HookCall>("TExpressionEngine.SetupHandleOnItemInfoPropertyChange",
                                   &IsEvaluateOnItemInfoPropertyChange, theFile, theArea, theItem, existingItem,
                                   transformation, measureID);
    call.setupOnly = true;
    if (!theItem) {
        LogMessage(ltScriptError, call.logName + QStringLiteral(" missing data"));
        return;
    }
    try {
        RunRuleSets(call, nullptr);
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, call.logName + QStringLiteral(" failed: %s"), {FailureText(e)});
    }
}

// Runs the property-change rules on this engine, reusing the file data and item variables already
// there, so repeated field changes need no new file set-up. Like the set-up method it does not
// call Finish, so a configuration held by the script host is not saved by this call.
TModifiedProperties TExpressionEngine::HandleOnItemInfoPropertyChangeNoCF(
    TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem, TBOBaseObject* existingItem,
    const TransformationV1* transformation, const QString& measureID, const QString& changedProperty,
    const rtl::Variant& changedValue) {
    const QString logName = QStringLiteral("TExpressionEngine.HandleOnItemInfoPropertyChangeNoCF");
    TModifiedProperties changed;
    if (!theItem) {
        LogMessage(ltScriptError, logName + QStringLiteral(" missing data"));
        return changed;
    }
    try {
        if (!changedProperty.isEmpty()) {
            const TAreaItemClassMappingAccessor mapping(theItem);
            if (!mapping.IsValidMapping()) {
                LogFormat(ltScriptError,
                          QStringLiteral("TExpressionEngine.HandleOnItemInfoPropertyChangeNoCF: invalid classmapping for : %s"),
                          {theItem->GetClassIdentifier()});
            } else if (const TAreaItemPropertyMappingAccessor* accessor =
                           mapping.GetPropertyAccessorByString(changedProperty)) {
                // Only a set that already exists is updated here; if there is none, it is created
                // and filled from the item further down, before a rule set runs.
                if (FOwnItemData)
                    FOwnItemData->insert(changedProperty,
                                         ResultOfChangedValue(accessor->RTTIProperty()->PropertyType(), changedValue));
            } else {
                LogFormat(ltScriptError,
                          QStringLiteral("TExpressionEngine.HandleOnItemInfoPropertyChangeNoCF: unknown property name: %s"),
                          {changedProperty});
            }
        }

        const SelectedRules rules = SelectRules(theItem, theFile);
        for (const Expressions* exs : rules.items) {
            if (!exs || !exs->evaluateOnItemInfoPropertyChange) continue;
            try {
                if (!FOwnItemData) FOwnItemData = std::make_unique<TVariableSet>();
                // Copied again for each rule set, so the second one sees what the first wrote into
                // the item. The copying has to be done here because the last argument of the call
                // below tells CalculateExpressions not to fill the item variables.
                ItemCopy(theItem, *FOwnItemData, QString());
                if (existingItem) ItemCopy(existingItem, *FOwnItemData, QStringLiteral("Existing."));
                TModifiedProperties modified;
                const QString text = CalculateExpressions(*exs, theFile, theArea, theItem, existingItem, modified,
                                                          transformation, measureID, false, false, changedProperty,
                                                          false, true);
                changed.insert(changed.end(), modified.begin(), modified.end());
                LogFormat(ltScriptInfo, logName + QStringLiteral(" result: %s"), {text});
            } catch (const std::exception& e) {
                LogFormat(ltScriptError, logName + QStringLiteral(" exception %s in expression: %s"),
                          {FailureText(e), json::ObjectToJsonString(exs)});
            }
        }
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, logName + QStringLiteral(" failed: %s"), {FailureText(e)});
    }
    return changed;
}
