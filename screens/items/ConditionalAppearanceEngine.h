#pragma once
// Conditional appearance: shows, hides, enables or disables the whole line of a
// generated editor (caption and editor together) by the rules a business-object class
// declares on a property (RuleAppearanceAttribute): each rule asks a parameterless
// Boolean method of the object (no method: always yes), may invert the answer, and sets
// the line's visibility or enabled state to its new value (or the value's negation
// when the answer is no). Rules apply in declaration order; the last rule of a kind
// decides. A missing or failing method raises EDetailViewError and ends the rules.

#include "screens/items/EditorKinds.h"

#include <memory>

namespace meta {
class PropertyInfo;
}
namespace ui {
class Control;
}
class TBOBaseObject;
class TBOEditorAdpaterItem;

class TAppearance {
public:
    virtual ~TAppearance() = default;
    virtual void ApplyAppearance(TBOBaseObject* instance, const meta::PropertyInfo* property,
                                 TBOEditorAdpaterItem* item, bool answer, const QString& newValue) = 0;
    // The line of the item's editor: the editor's grandparent when it holds a
    // rectangle, else the level above when that one does; null otherwise.
    static ui::Control* GetLineLayout(TBOBaseObject* instance, const meta::PropertyInfo* property,
                                      TBOEditorAdpaterItem* item);

protected:
    // The state to set: newValue read as a Boolean, negated when the answer is no.
    // A text that is no Boolean raises rtl::EConvertError.
    static bool StateFor(bool answer, const QString& newValue);
};

class TAppearanceVisibility : public TAppearance {
public:
    void ApplyAppearance(TBOBaseObject* instance, const meta::PropertyInfo* property, TBOEditorAdpaterItem* item,
                         bool answer, const QString& newValue) override;
};

class TAppearanceEnabled : public TAppearance {
public:
    void ApplyAppearance(TBOBaseObject* instance, const meta::PropertyInfo* property, TBOEditorAdpaterItem* item,
                         bool answer, const QString& newValue) override;
};

class TConditionalAppearance {
public:
    TConditionalAppearance();
    ~TConditionalAppearance();
    void ApplyAppearanceRules(TBOBaseObject* instance, const meta::PropertyInfo* property, TBOEditorAdpaterItem* item);

    std::unique_ptr<TAppearance> appearanceVisibility;
    std::unique_ptr<TAppearance> appearanceEnabled;
};
