#pragma once
// The item-event hooks as the screens reach them: adding an item to an area, opening
// and closing its info screen, a change of one of its fields, the completeness
// question, deleting it and the proposal calculation. The application services hand
// them out (IApplicationServices::ItemHooks); ItemHooks() below is what callers use:
// the installed application's hooks, else the expression engine's. A screen test
// puts a fake in their place (tests/support/FakeItemHooks.h).
//
// Each hook runs the object's rule sets switched on for its event (TExpressionEngine),
// writes their results into the object and returns the run-time properties they
// changed, in the order written (a property may appear more than once). The hooks
// raise nothing: a failure is logged and the next rule set still runs.

#include "engine/expression/ScriptHost.h"

#include <QString>

class TBOBaseObject;
class TIBF_Area;
class TIBF_File;
class TransformationV1;

class IItemHooks {
public:
    virtual ~IItemHooks() = default;

    // A new item was put into an area (`existingItem`: the item it replaces, or null).
    virtual TModifiedProperties HandleOnItemAdd(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                TBOBaseObject* existingItem, const TransformationV1* transformation,
                                                const QString& measureID) = 0;
    // An info screen of the object opens or closes.
    virtual TModifiedProperties HandleOnItemInfoOpen(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                     TBOBaseObject* existingItem,
                                                     const TransformationV1* transformation,
                                                     const QString& measureID) = 0;
    virtual TModifiedProperties HandleOnItemInfoClose(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                      TBOBaseObject* existingItem,
                                                      const TransformationV1* transformation,
                                                      const QString& measureID) = 0;
    // A field of the object changed on its info screen (`changedProperty`: its
    // logical name, may be empty).
    virtual TModifiedProperties HandleOnItemInfoPropertyChange(TIBF_File* theFile, TIBF_Area* theArea,
                                                               TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                               const TransformationV1* transformation,
                                                               const QString& measureID,
                                                               const QString& changedProperty) = 0;
    // A proposal is about to be calculated with the item.
    virtual TModifiedProperties HandleOnProposalCalculation(TIBF_File* theFile, TIBF_Area* theArea,
                                                            TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                            const TransformationV1* transformation,
                                                            const QString& measureID) = 0;
    // The item is about to be deleted.
    virtual TModifiedProperties HandleOnBeforeItemDeleting(TIBF_File* theFile, TIBF_Area* theArea,
                                                           TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                           const TransformationV1* transformation,
                                                           const QString& measureID) = 0;
    // True unless one of the object's completeness rules answers false (true without
    // an object).
    virtual bool HandleOnIsCompleteQuery(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                         TBOBaseObject* existingItem, const TransformationV1* transformation,
                                         const QString& measureID) = 0;
};

// The hooks of the expression engine: each call runs on an engine of its own, so one
// instance serves every thread and every application.
class TExpressionItemHooks : public IItemHooks {
public:
    TModifiedProperties HandleOnItemAdd(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                        TBOBaseObject* existingItem, const TransformationV1* transformation,
                                        const QString& measureID) override;
    TModifiedProperties HandleOnItemInfoOpen(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                             TBOBaseObject* existingItem, const TransformationV1* transformation,
                                             const QString& measureID) override;
    TModifiedProperties HandleOnItemInfoClose(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                              TBOBaseObject* existingItem, const TransformationV1* transformation,
                                              const QString& measureID) override;
    TModifiedProperties HandleOnItemInfoPropertyChange(TIBF_File* theFile, TIBF_Area* theArea,
                                                       TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                       const TransformationV1* transformation,
                                                       const QString& measureID,
                                                       const QString& changedProperty) override;
    TModifiedProperties HandleOnProposalCalculation(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                    TBOBaseObject* existingItem,
                                                    const TransformationV1* transformation,
                                                    const QString& measureID) override;
    TModifiedProperties HandleOnBeforeItemDeleting(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                   TBOBaseObject* existingItem,
                                                   const TransformationV1* transformation,
                                                   const QString& measureID) override;
    bool HandleOnIsCompleteQuery(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                 TBOBaseObject* existingItem, const TransformationV1* transformation,
                                 const QString& measureID) override;
};

// The process-wide hooks of the expression engine.
IItemHooks& ExpressionItemHooks();
// The hooks the installed application services hand out; the expression engine's
// without services or when they hand out none.
IItemHooks& ItemHooks();
