/*
 * Connects the item hook interface to the expression engine and selects which hook object the
 * program uses. The TExpressionItemHooks methods hold no logic or state: they hand their arguments
 * unchanged to the static TExpressionEngine function of the same name and return its answer.
 * ItemHooks is the selecting entry point; it prefers the object offered by the application
 * services and falls back to the expression-based one.
 */
#include "engine/expression/ItemHooks.h"

#include "engine/expression/ExpressionEngine.h"
#include "model/ApplicationServices.h"

// The engine function is static, so no engine object has to exist before the call. The pointers
// are passed on unchecked, which leaves any handling of null to the engine.
TModifiedProperties TExpressionItemHooks::HandleOnItemAdd(TIBF_File* theFile, TIBF_Area* theArea,
                                                          TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                          const TransformationV1* transformation,
                                                          const QString& measureID) {
    return TExpressionEngine::HandleOnItemAdd(theFile, theArea, theItem, existingItem, transformation, measureID);
}

TModifiedProperties TExpressionItemHooks::HandleOnItemInfoOpen(TIBF_File* theFile, TIBF_Area* theArea,
                                                               TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                               const TransformationV1* transformation,
                                                               const QString& measureID) {
    return TExpressionEngine::HandleOnItemInfoOpen(theFile, theArea, theItem, existingItem, transformation, measureID);
}

TModifiedProperties TExpressionItemHooks::HandleOnItemInfoClose(TIBF_File* theFile, TIBF_Area* theArea,
                                                                TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                                const TransformationV1* transformation,
                                                                const QString& measureID) {
    return TExpressionEngine::HandleOnItemInfoClose(theFile, theArea, theItem, existingItem, transformation,
                                                    measureID);
}

// Takes one argument more than the other hooks, changedProperty, which tells the engine which
// property the change concerns.
TModifiedProperties TExpressionItemHooks::HandleOnItemInfoPropertyChange(
    TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem, TBOBaseObject* existingItem,
    const TransformationV1* transformation, const QString& measureID, const QString& changedProperty) {
    return TExpressionEngine::HandleOnItemInfoPropertyChange(theFile, theArea, theItem, existingItem, transformation,
                                                             measureID, changedProperty);
}

TModifiedProperties TExpressionItemHooks::HandleOnProposalCalculation(TIBF_File* theFile, TIBF_Area* theArea,
                                                                      TBOBaseObject* theItem,
                                                                      TBOBaseObject* existingItem,
                                                                      const TransformationV1* transformation,
                                                                      const QString& measureID) {
    return TExpressionEngine::HandleOnProposalCalculation(theFile, theArea, theItem, existingItem, transformation,
                                                          measureID);
}

TModifiedProperties TExpressionItemHooks::HandleOnBeforeItemDeleting(TIBF_File* theFile, TIBF_Area* theArea,
                                                                     TBOBaseObject* theItem,
                                                                     TBOBaseObject* existingItem,
                                                                     const TransformationV1* transformation,
                                                                     const QString& measureID) {
    return TExpressionEngine::HandleOnBeforeItemDeleting(theFile, theArea, theItem, existingItem, transformation,
                                                         measureID);
}

// Answers a yes-or-no question, so unlike the other hooks it returns a bool and no set of modified
// properties.
bool TExpressionItemHooks::HandleOnIsCompleteQuery(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                   TBOBaseObject* existingItem,
                                                   const TransformationV1* transformation,
                                                   const QString& measureID) {
    return TExpressionEngine::HandleOnIsCompleteQuery(theFile, theArea, theItem, existingItem, transformation,
                                                      measureID);
}

// The object is created on the first call and lives until the program ends, so callers may keep
// the reference but must not delete it. One shared instance is enough because the methods keep
// nothing between calls.
IItemHooks& ExpressionItemHooks() {
    static TExpressionItemHooks hooks;
    return hooks;
}

// The choice is made anew on each call, so hooks that the services offer later are picked up by
// later calls. A reference kept by a caller does not follow such a change.
IItemHooks& ItemHooks() {
    const IApplicationServices* services = Application();
    // Both the services and their hooks may be null, for instance when no application object is
    // set. Either case leads to the expression hooks, so the returned reference is always bound to
    // an object.
    IItemHooks* hooks = services ? services->ItemHooks() : nullptr;
    return hooks ? *hooks : ExpressionItemHooks();
}
