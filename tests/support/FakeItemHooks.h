#pragma once
// A stand-in for the item-event hooks (engine/expression/ItemHooks.h) for screen
// tests: each hook records its call and answers what the test configured for it:
// changes it writes into the item (member name and value, through the reflection
// registry, as a rule writes a result), properties it reports changed without
// writing them, and the completeness answer. Put it in place of the real hooks with
// the application's SetItemHooks or FakeApplication::itemHooks.

#include "engine/expression/ItemHooks.h"
#include "model/BusinessObject.h"
#include "platform/meta/Registry.h"
#include "platform/meta/Value.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

class FakeItemHooks : public IItemHooks {
public:
    enum class THook {
        ItemAdd,
        ItemInfoOpen,
        ItemInfoClose,
        ItemInfoPropertyChange,
        ProposalCalculation,
        BeforeItemDeleting,
        IsCompleteQuery,
    };

    // What one hook does to the item and answers.
    struct TReply {
        std::vector<std::pair<QString, meta::TValue>> changes;  // written, then reported, in order
        QStringList reported;                                   // reported changed, not written
    };

    struct TCall {
        THook hook;
        TIBF_File* file = nullptr;
        TIBF_Area* area = nullptr;
        TBOBaseObject* item = nullptr;
        TBOBaseObject* existingItem = nullptr;
        const TransformationV1* transformation = nullptr;
        QString measureID;
        QString changedProperty;
    };

    static QString Name(THook hook) {
        static const char* const names[] = {"HandleOnItemAdd",
                                            "HandleOnItemInfoOpen",
                                            "HandleOnItemInfoClose",
                                            "HandleOnItemInfoPropertyChange",
                                            "HandleOnProposalCalculation",
                                            "HandleOnBeforeItemDeleting",
                                            "HandleOnIsCompleteQuery"};
        return QString::fromLatin1(names[int(hook)]);
    }

    // The hook's reply from now on (none: nothing changed).
    void SetReply(THook hook, TReply reply) { replies[hook] = std::move(reply); }

    // The names of the hooks called, in order ("HandleOnItemInfoPropertyChange Watts"
    // with the changed property).
    QStringList CallNames() const {
        QStringList names;
        for (const TCall& call : calls)
            names << (call.changedProperty.isEmpty() ? Name(call.hook) : Name(call.hook) + u' ' + call.changedProperty);
        return names;
    }

    TModifiedProperties HandleOnItemAdd(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                        TBOBaseObject* existingItem, const TransformationV1* transformation,
                                        const QString& measureID) override {
        return Answer({THook::ItemAdd, theFile, theArea, theItem, existingItem, transformation, measureID, {}});
    }
    TModifiedProperties HandleOnItemInfoOpen(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                             TBOBaseObject* existingItem, const TransformationV1* transformation,
                                             const QString& measureID) override {
        return Answer({THook::ItemInfoOpen, theFile, theArea, theItem, existingItem, transformation, measureID, {}});
    }
    TModifiedProperties HandleOnItemInfoClose(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                              TBOBaseObject* existingItem, const TransformationV1* transformation,
                                              const QString& measureID) override {
        return Answer({THook::ItemInfoClose, theFile, theArea, theItem, existingItem, transformation, measureID, {}});
    }
    TModifiedProperties HandleOnItemInfoPropertyChange(TIBF_File* theFile, TIBF_Area* theArea,
                                                       TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                       const TransformationV1* transformation,
                                                       const QString& measureID,
                                                       const QString& changedProperty) override {
        return Answer({THook::ItemInfoPropertyChange, theFile, theArea, theItem, existingItem, transformation,
                       measureID, changedProperty});
    }
    TModifiedProperties HandleOnProposalCalculation(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                    TBOBaseObject* existingItem,
                                                    const TransformationV1* transformation,
                                                    const QString& measureID) override {
        return Answer(
            {THook::ProposalCalculation, theFile, theArea, theItem, existingItem, transformation, measureID, {}});
    }
    TModifiedProperties HandleOnBeforeItemDeleting(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                   TBOBaseObject* existingItem,
                                                   const TransformationV1* transformation,
                                                   const QString& measureID) override {
        return Answer(
            {THook::BeforeItemDeleting, theFile, theArea, theItem, existingItem, transformation, measureID, {}});
    }
    bool HandleOnIsCompleteQuery(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                 TBOBaseObject* existingItem, const TransformationV1* transformation,
                                 const QString& measureID) override {
        Answer({THook::IsCompleteQuery, theFile, theArea, theItem, existingItem, transformation, measureID, {}});
        return isComplete;
    }

    std::map<THook, TReply> replies;
    bool isComplete = true;   // the completeness answer
    std::vector<TCall> calls;  // every call, in order

private:
    // Records the call, writes the reply's changes into the item and returns the
    // properties changed. A name the item's class does not have fails the test.
    TModifiedProperties Answer(const TCall& call) {
        calls.push_back(call);
        TModifiedProperties modified;
        const auto found = replies.find(call.hook);
        if (found == replies.end() || !call.item) return modified;
        const meta::ClassInfo* cls = meta::ClassOf(call.item);
        auto property = [&](const QString& name) -> const meta::PropertyInfo* {
            const meta::PropertyInfo* info = cls ? cls->FindProperty(name) : nullptr;
            if (!info) ADD_FAILURE() << "FakeItemHooks: no property " << name.toStdString();
            return info;
        };
        for (const auto& [name, value] : found->second.changes) {
            if (const meta::PropertyInfo* info = property(name)) {
                info->SetValue(call.item, value);
                modified.push_back(info);
            }
        }
        for (const QString& name : found->second.reported)
            if (const meta::PropertyInfo* info = property(name)) modified.push_back(info);
        return modified;
    }
};
