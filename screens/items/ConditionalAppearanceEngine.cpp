/*
 * Turns the rules declared on a property into the state of one editor line. ApplyAppearanceRules
 * works out a yes or no for each rule and hands it to one of two appearance objects, which derive
 * the state with StateFor, find the line with GetLineLayout and set it. No answer is kept between
 * calls, so a change in the business object shows only once the rules are applied again.
 */
#include "screens/items/ConditionalAppearanceEngine.h"

#include "model/BusinessObject.h"
#include "model/BusinessObjectAttributes.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Shapes.h"
#include "screens/items/DetailViewEditorAdapter.h"

namespace {

bool HoldsRectangle(const ui::Control* control) {
    if (!control) return false;
    for (const ui::Control* child : control->Controls())
        if (dynamic_cast<const ui::Rectangle*>(child)) return true;
    return false;
}

}  // namespace

// A null anywhere on the way up ends in null, as HoldsRectangle answers false for it. The editor's
// direct parent is not tested.
ui::Control* TAppearance::GetLineLayout(TBOBaseObject*, const meta::PropertyInfo*, TBOEditorAdpaterItem* item) {
    ui::Control* editor = item ? item->editor : nullptr;
    ui::Control* parent = editor ? editor->Parent() : nullptr;
    ui::Control* candidate = parent ? parent->Parent() : nullptr;
    if (HoldsRectangle(candidate)) return candidate;
    candidate = candidate ? candidate->Parent() : nullptr;
    return HoldsRectangle(candidate) ? candidate : nullptr;
}

// With newValue "False", a yes gives false and a no gives true.
bool TAppearance::StateFor(bool answer, const QString& newValue) {
    const bool value = rtl::StrToBool(newValue);
    return answer ? value : !value;
}

void TAppearanceVisibility::ApplyAppearance(TBOBaseObject* instance, const meta::PropertyInfo* property,
                                            TBOEditorAdpaterItem* item, bool answer, const QString& newValue) {
    // Worked out before the line is looked up, so a text that is no Boolean raises even when there
    // is no line to change.
    const bool state = StateFor(answer, newValue);
    if (ui::Control* line = GetLineLayout(instance, property, item)) line->SetVisible(state);
}

void TAppearanceEnabled::ApplyAppearance(TBOBaseObject* instance, const meta::PropertyInfo* property,
                                         TBOEditorAdpaterItem* item, bool answer, const QString& newValue) {
    const bool state = StateFor(answer, newValue);
    if (ui::Control* line = GetLineLayout(instance, property, item)) line->SetEnabled(state);
}

TConditionalAppearance::TConditionalAppearance()
    : appearanceVisibility(std::make_unique<TAppearanceVisibility>()),
      appearanceEnabled(std::make_unique<TAppearanceEnabled>()) {}

TConditionalAppearance::~TConditionalAppearance() = default;

void TConditionalAppearance::ApplyAppearanceRules(TBOBaseObject* instance, const meta::PropertyInfo* property,
                                                  TBOEditorAdpaterItem* item) {
    if (!property) return;
    for (const RuleAppearanceAttribute* rule : property->GetAttributes<RuleAppearanceAttribute>()) {
        bool answer = true;
        if (!rule->analysisFunctionName.isEmpty()) {
            const meta::ClassInfo* cls = instance ? meta::ClassOf(instance) : nullptr;
            const QString className = cls ? cls->Name() : QString();
            // Only builds the exception; the throw is left to the places that call it.
            auto failure = [&](const char* what) {
                return EDetailViewError(QStringLiteral("RuleAppearanceAttribute: method \"") +
                                        rule->analysisFunctionName + QStringLiteral("\"") + QLatin1String(what) +
                                        className + QStringLiteral(" for property ") + property->Name());
            };
            // A null instance has no class, so a rule that names a method fails here, with an
            // empty class name in the message.
            const meta::MethodInfo* method = cls ? cls->FindMethod(rule->analysisFunctionName) : nullptr;
            if (!method) throw failure(" not found in class ");
            // Covers the conversion to Boolean as well as the call. Rules applied earlier in the
            // loop keep their effect.
            try {
                answer = method->Invoke(instance).AsBoolean();
            } catch (const std::exception&) {
                throw failure(" call failed in class ");
            }
        }
        // Inversion also reaches rules without a method: with isInverted set and newValue "True",
        // the answer turns from yes to no and the state becomes false.
        answer = answer != rule->isInverted;
        TAppearance* appearance = rule->appearanceType == TRuleAppearanceType::Visible ? appearanceVisibility.get()
                                                                                      : appearanceEnabled.get();
        appearance->ApplyAppearance(instance, property, item, answer, rule->newValue);
    }
}
