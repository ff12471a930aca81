// Item-script chaining: a script runs the item scripts of other items of the file
// (or of the items the file's measures would install) as if an item event had
// happened to them. Those scripts may chain further; the chain stays finite: at
// most 8 chaining calls nest, and an item runs once per trigger in one chain.
//
// The chain's state is shared by every engine of the thread (a chain goes on in
// the engines the hooks make); scripts run on one thread at a time.

#include "engine/expression/DataAccessor.h"

#include "engine/expression/DataAccessorSupport.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"

#include <QSet>

namespace {

// The limit counts nested calls, not items. Calls that start at depths 0 to 7 run, so eight can be
// open at once, and a ninth is refused with -1.
constexpr int ChainDepthLimit = 8;

struct ChainState {
    // Chaining calls now open on this thread, of both kinds together; 0 outside a chain.
    int depth = 0;
    // Null between chains. The outermost call creates the set and the nested ones share it, so an
    // item that ran in one branch is also skipped in a later branch.
    std::unique_ptr<QSet<QString>> visited;  // keys evaluated in the current chain
    bool recommended = false;                // a recommended-items evaluation runs
};

ChainState& Chain() {
    // The state outlives each call, so whatever a call changes here must be undone by ChainScope,
    // or the next script run on the thread would start with a leftover depth or set.
    thread_local ChainState state;
    return state;
}

// Depth, visited set (when this call made it) and recommended flag are restored
// however the call ends.
class ChainScope {
public:
    explicit ChainScope(bool recommended) : m_recommended(recommended) {
        ChainState& chain = Chain();
        // Only the call that finds no set becomes its owner. A nested scope that also claimed it
        // would delete the set on its way out, and the outer loop would then dereference null.
        if (!chain.visited) {
            chain.visited = std::make_unique<QSet<QString>>();
            m_ownsVisited = true;
        }
        ++chain.depth;
        if (m_recommended) chain.recommended = true;
    }
    ~ChainScope() {
        ChainState& chain = Chain();
        --chain.depth;
        // Writing false instead of a saved value is enough because a second recommended evaluation
        // is refused while the flag is set, so it was false when this scope began. A scope for
        // plain items leaves the flag alone.
        if (m_recommended) chain.recommended = false;
        if (m_ownsVisited) chain.visited.reset();
    }
    // A copy would lower the depth a second time and could reset the set twice.
    ChainScope(const ChainScope&) = delete;
    ChainScope& operator=(const ChainScope&) = delete;

private:
    bool m_recommended;
    bool m_ownsVisited = false;
};

// The trigger in lower case without a leading "evaluateon" or "on"; false when it
// names no item event.
bool NormalizeTrigger(const QString& trigger, QString& normalized) {
    // For example "EvaluateOnAddToArea" and "OnAddToArea" both become "addtoarea", which is also
    // accepted without a prefix. The longer prefix is tested first and only one is removed. The
    // output is overwritten even when the result is false.
    normalized = rtl::AsciiLowerCase(trigger);
    if (normalized.startsWith(QLatin1String("evaluateon")))
        normalized = normalized.mid(10);
    else if (normalized.startsWith(QLatin1String("on")))
        normalized = normalized.mid(2);
    static const QSet<QString> triggers = {
        QStringLiteral("addtoarea"),           QStringLiteral("iteminfoopen"),        QStringLiteral("iteminfoclose"),
        QStringLiteral("iteminfopropertychange"), QStringLiteral("proposalcalculation"),
        QStringLiteral("beforeitemdeleting")};
    return triggers.contains(normalized);
}

// Runs the item's scripts of the trigger's event; the properties they changed.
TModifiedProperties RunItemTrigger(const QString& normalizedTrigger, TIBF_File* file, TIBF_Area* area,
                                   TBOBaseObject* item, const TransformationV1* transformation,
                                   const QString& measureID) {
    const QString& t = normalizedTrigger;
    if (t == QLatin1String("addtoarea"))
        return TExpressionEngine::HandleOnItemAdd(file, area, item, nullptr, transformation, measureID);
    if (t == QLatin1String("iteminfoopen"))
        return TExpressionEngine::HandleOnItemInfoOpen(file, area, item, nullptr, transformation, measureID);
    if (t == QLatin1String("iteminfoclose"))
        return TExpressionEngine::HandleOnItemInfoClose(file, area, item, nullptr, transformation, measureID);
    if (t == QLatin1String("iteminfopropertychange"))
        return TExpressionEngine::HandleOnItemInfoPropertyChange(file, area, item, nullptr, transformation, measureID,
                                                                 QString());
    if (t == QLatin1String("proposalcalculation"))
        return TExpressionEngine::HandleOnProposalCalculation(file, area, item, nullptr, transformation, measureID);
    // Reached for "beforeitemdeleting" only because NormalizeTrigger admits no other names. A
    // trigger added to its set needs its own branch above, or it would run the deletion scripts.
    return TExpressionEngine::HandleOnBeforeItemDeleting(file, area, item, nullptr, transformation, measureID);
}

}  // namespace

// Stays true for everything started below a recommended evaluation, including plain
// EvaluateItemScripts calls made by its scripts, since the flag belongs to the thread and not to
// an engine.
bool RecommendedEvaluationRunning() { return Chain().recommended; }

// Returns -1 when the call is refused as a whole; otherwise the number of items handed to their
// hooks, which may be 0. Bad or repeated ids are logged and passed over without stopping the rest.
// With ids "A", "a" and an unknown "X", A runs, "a" is skipped as a repeat, X is logged, and the
// result is 1.
int32_t TDataAccessor::EvaluateItemScripts(const rtl::Variant& ids, const QString& trigger) {
    TIBF_File* file = File();
    if (!file) {
        LogMessage(ltScriptError, QStringLiteral("TAVO.EvaluateItemScripts: no file assigned"));
        return -1;
    }
    if (!IsVector(ids)) {
        LogMessage(ltScriptError, QStringLiteral("TAVO.EvaluateItemScripts: ids is not a 1d array"));
        return -1;
    }
    QString normalized;
    if (!NormalizeTrigger(trigger, normalized)) {
        LogFormat(ltScriptError, QStringLiteral("TAVO.EvaluateItemScripts: unknown trigger %s"), {trigger});
        return -1;
    }
    // Tested before the scope exists, so a refused call changes neither the depth nor the visited
    // set.
    if (Chain().depth >= ChainDepthLimit) {
        LogFormat(ltScriptError, QStringLiteral("TAVO.EvaluateItemScripts: chain depth limit (%d) reached, call is skipped"),
                  {ChainDepthLimit});
        return -1;
    }
    const ChainScope scope(false);
    int32_t count = 0;
    for (const rtl::Variant& element : Elements(ids)) {
        const QString id = rtl::VarToStr(element);
        // Id and trigger together form the key, so the same item may still run for another trigger
        // in the chain: "ABC" with "OnItemInfoOpen" gives "abc|iteminfoopen".
        const QString key = rtl::AsciiLowerCase(id) + QLatin1Char('|') + normalized;
        if (Chain().visited->contains(key)) {
            LogFormat(ltScriptInfo,
                      QStringLiteral("TAVO.EvaluateItemScripts: item %s was already evaluated for trigger %s in this "
                                     "chain, skipped"),
                      {id, trigger});
            continue;
        }
        // Marked before the scripts run: a script that chains back to its own item must already
        // find the key, or the two would call each other until the depth limit. Unknown ids are
        // marked too, so their repeats are reported as skipped.
        Chain().visited->insert(key);
        TIBF_AreaItem* item = FindFileItem(id);
        if (!item) {
            LogFormat(ltScriptError, QStringLiteral("TAVO.EvaluateItemScripts: unknown id %s"), {id});
            continue;
        }
        // The scripts work on the file's own item, so nothing has to be written back here and the
        // returned list of changes is not needed.
        RunItemTrigger(normalized, file, item->Area(), item, nullptr, QString());
        ++count;
    }
    LogFormat(ltScriptInfo, QStringLiteral("TAVO.EvaluateItemScripts('%s') => evaluated %d item(s) at chain depth %d."),
              {trigger, count, Chain().depth});
    return count;
}

// Takes an array of two parallel id arrays, measures first and transformations second: [[M1, M2],
// [T1, T2]] addresses the pairs M1/T1 and M2/T2. Unlike plain items, these are built from the
// transformation for each run, so changes must be stored back explicitly.
int32_t TDataAccessor::EvaluateRecommendedItemScripts(const rtl::Variant& pairs, const QString& trigger) {
    TIBF_File* file = File();
    if (!file) {
        LogMessage(ltScriptError, QStringLiteral("TAVO.EvaluateRecommendedItemScripts: no file assigned"));
        return -1;
    }
    QString normalized;
    if (!NormalizeTrigger(trigger, normalized)) {
        LogFormat(ltScriptError, QStringLiteral("TAVO.EvaluateRecommendedItemScripts: unknown trigger %s"), {trigger});
        return -1;
    }
    if (!IsVector(pairs) || pairs.ArrayLength() != 2) {
        LogMessage(ltScriptError, QStringLiteral("TAVO.EvaluateRecommendedItemScripts: pairs is not in the "
                                                 "SearchGlobalRecommendedItemIDS format"));
        return -1;
    }
    // Counted from the low bound, since an array made by a script need not start at 0.
    const rtl::Variant measureIDs = pairs[pairs.LowBound(1)];
    const rtl::Variant transformationIDs = pairs[pairs.LowBound(1) + 1];
    // Both bounds must agree, not just the lengths, because the loop below uses one index for both
    // arrays.
    if (!IsVector(measureIDs) || !IsVector(transformationIDs) ||
        measureIDs.LowBound(1) != transformationIDs.LowBound(1) ||
        measureIDs.HighBound(1) != transformationIDs.HighBound(1)) {
        LogMessage(ltScriptError,
                   QStringLiteral("TAVO.EvaluateRecommendedItemScripts: measure and transformation id arrays do not match"));
        return -1;
    }
    if (Chain().depth >= ChainDepthLimit) {
        LogFormat(ltScriptError,
                  QStringLiteral("TAVO.EvaluateRecommendedItemScripts: chain depth limit (%d) reached, call is skipped"),
                  {ChainDepthLimit});
        return -1;
    }
    // Also catches a nested call that arrives through EvaluateItemScripts. If it were let in, the
    // end of the inner scope would clear the flag while the outer evaluation is still running.
    if (Chain().recommended) {
        LogMessage(ltScriptError, QStringLiteral("TAVO.EvaluateRecommendedItemScripts: nested recommended evaluations "
                                                 "are not supported, call is skipped"));
        return -1;
    }
    const ChainScope scope(true);
    // One measures engine serves the whole loop: it supplies the transformations, collects the
    // changes to them and is written to the file once at the end.
    TMeasuresEngine measures;
    measures.SetFile(file);
    int32_t count = 0;
    bool changed = false;
    for (int i = measureIDs.LowBound(1); i <= measureIDs.HighBound(1); ++i) {
        const QString measureID = rtl::VarToStr(measureIDs[i]);
        const QString transformationID = rtl::VarToStr(transformationIDs[i]);
        // The "rec|" prefix keeps these keys apart from those of plain items in the shared set.
        const QString key = QStringLiteral("rec|") + rtl::AsciiLowerCase(measureID) + QLatin1Char('|') +
                            rtl::AsciiLowerCase(transformationID) + QLatin1Char('|') + normalized;
        if (Chain().visited->contains(key)) {
            LogFormat(ltScriptInfo,
                      QStringLiteral("TAVO.EvaluateRecommendedItemScripts: measureID %s, transformationID %s was already "
                                     "evaluated for trigger %s in this chain, skipped"),
                      {measureID, transformationID, trigger});
            continue;
        }
        Chain().visited->insert(key);
        TransformationV1* transformation = measures.GetTransformation(measureID, transformationID);
        if (!transformation) {
            LogFormat(ltScriptError,
                      QStringLiteral("TAVO.EvaluateRecommendedItemScripts: transformation not found for measureID %s, "
                                     "transformationID %s"),
                      {measureID, transformationID});
            continue;
        }
        // This item exists only for the current pass and is freed at its end; what the scripts set
        // on it survives only through the serialization below.
        const std::unique_ptr<TIBF_AreaItem> item = ReadRecommendedItem(transformation);
        if (!item) {
            LogFormat(ltScriptError,
                      QStringLiteral("TAVO.EvaluateRecommendedItemScripts: cannot deserialize item for measureID %s, "
                                     "transformationID %s"),
                      {measureID, transformationID});
            continue;
        }
        // No area is passed, but the transformation and measure id are, which tells the hook which
        // recommended item it is handling.
        const TModifiedProperties modified =
            RunItemTrigger(normalized, file, nullptr, item.get(), transformation, measureID);
        ++count;
        // Unchanged items are not serialized again, and if no item changed, the file is not
        // updated at all.
        if (!modified.empty()) {
            transformation->actionV1->jsonObject = SerializeToBase64(item.get());
            changed = true;
        }
    }
    if (changed) measures.UpdateFile();
    // The scope is still open here, so an outermost call reports depth 1.
    LogFormat(ltScriptInfo,
              QStringLiteral("TAVO.EvaluateRecommendedItemScripts('%s') => evaluated %d item(s) at chain depth %d."),
              {trigger, count, Chain().depth});
    return count;
}
