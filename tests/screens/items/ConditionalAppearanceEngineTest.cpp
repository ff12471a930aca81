// Appearance rules declared on properties: which line they find, what they set, and the
// errors of a missing or failing method.

#include "screens/items/ConditionalAppearanceEngine.h"

#include "model/BusinessObject.h"
#include "model/BusinessObjectAttributes.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Shapes.h"
#include "screens/items/DetailViewEditorAdapter.h"

#include <gtest/gtest.h>
#include <mutex>

namespace {

// Registers a probe class whose properties carry appearance rules, applies those rules to
// hand-built control trees and reads visibility and enabledness back. ProbeClass supplies the
// metadata, Line builds a tree with its adapter item, and Apply joins the two through a property
// name. Line appends to both lines and items, so lines.back() is the tree of the latest Line call,
// also when Error made that call. The probe is the object the rules are evaluated on, and its flag
// stays false throughout, so IsSmall answers false.
class TAppearanceProbe : public TBOBaseObject {
public:
    bool small = false;
};

// The registry is a singleton shared by all tests in the process, so the class is declared under
// call_once and later calls return the cached pointer.
const meta::ClassInfo* ProbeClass() {
    static const meta::ClassInfo* cls = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        meta::Registry& reg = meta::Registry::Instance();
        std::lock_guard lock(reg.RegistrationMutex());
        meta::ClassInfo* c = reg.DeclareClass(
            QStringLiteral("TAppearanceProbe"), QStringLiteral("ConditionalAppearanceTest"), reg.RootClass(),
            typeid(TAppearanceProbe), []() -> rtl::TObject* { return new TAppearanceProbe(); },
            meta::ClassKind::Plain);
        const meta::TypeInfo* boolean = reg.Builtin(meta::TypeKind::Boolean);
        reg.AddMethod(c, QStringLiteral("IsSmall"), {}, boolean,
                      [](rtl::TObject* self, meta::TValue*) { return meta::TValue(static_cast<TAppearanceProbe*>(self)->small); },
                      false);
        reg.AddMethod(c, QStringLiteral("Explode"), {}, boolean,
                      [](rtl::TObject*, meta::TValue*) -> meta::TValue { throw rtl::Exception(QStringLiteral("boom")); },
                      false);
        using R = RuleAppearanceAttribute;
        using T = TRuleAppearanceType;
        // The cases below fix the meaning of the arguments. The leading true inverts, so "False"
        // shows the line in ShownInverted. AnswerNo ends hidden although its text is "True",
        // because IsSmall answers false. TwoRules hides and then shows, so the later rule decides.
        // "0" reads as false just as "False" does.
        const struct {
            const char* name;
            std::vector<R*> rules;
        } properties[] = {
            {"Hidden", {new R(false, T::Visible, "False", "")}},
            {"ShownInverted", {new R(true, T::Visible, "False", "")}},
            {"AnswerNo", {new R(false, T::Visible, "True", "IsSmall")}},
            {"TwoRules", {new R(false, T::Visible, "False", ""), new R(false, T::Visible, "True", "")}},
            {"Disabled", {new R(false, T::Enabled, "0", "")}},
            {"Missing", {new R(false, T::Visible, "False", ""), new R(false, T::Enabled, "True", "NoSuch")}},
            {"Failing", {new R(false, T::Visible, "True", "Explode")}},
            {"BadValue", {new R(false, T::Visible, "maybe", "")}},
            {"NoRules", {}},
        };
        for (const auto& p : properties) {
            meta::PropertyInfo* property = reg.AddProperty(
                c, QString::fromLatin1(p.name), boolean, [](const rtl::TObject*) { return meta::TValue(true); }, nullptr,
                nullptr);
            for (R* rule : p.rules) reg.AddAttribute(property, rule);
        }
        reg.EndRegistration();
        cls = c;
    });
    return cls;
}

class ConditionalAppearanceTest : public ::testing::Test {
protected:
    // A line (frame, editor area, editor), the editor `depth` levels below the area.
    TBOEditorAdpaterItem& Line(int depth = 0, bool withFrame = true) {
        auto* line = new ui::Layout(&root);
        line->SetParent(&root);
        // This rectangle is the frame that marks a control as a line. Without it the rules find
        // nothing to change, which the noFrame case relies on.
        if (withFrame) (new ui::Rectangle(line))->SetParent(line);
        ui::Control* area = new ui::Layout(line);
        area->SetParent(line);
        for (int i = 0; i < depth; ++i) {
            auto* inner = new ui::Layout(area);
            inner->SetParent(area);
            // Moving area inward puts the editor below the last layout: depth 0 gives
            // line/area/editor, depth 1 gives line/area/inner/editor.
            area = inner;
        }
        auto* editor = new ui::Layout(area);
        editor->SetParent(area);
        lines.push_back(line);
        // Held by pointer so that the reference returned here stays valid when a later Line call
        // makes the vector grow.
        items.push_back(std::make_unique<TBOEditorAdpaterItem>());
        items.back()->editor = editor;
        items.back()->boInstance = &probe;
        return *items.back();
    }
    void Apply(const char* property, TBOEditorAdpaterItem& item) {
        engine.ApplyAppearanceRules(&probe, ProbeClass()->FindProperty(QString::fromLatin1(property)), &item);
    }
    QString Error(const char* property) {
        TBOEditorAdpaterItem& item = Line();
        // An empty result means that nothing was thrown. Exceptions that are not an
        // EDetailViewError pass through to the test.
        try {
            Apply(property, item);
        } catch (const EDetailViewError& e) {
            return e.Message();
        }
        return QString();
    }

    // Declared first and therefore destroyed last, after the items that point at editors below it.
    ui::Layout root;
    TAppearanceProbe probe;
    TConditionalAppearance engine;
    std::vector<ui::Control*> lines;
    std::vector<std::unique_ptr<TBOEditorAdpaterItem>> items;
};

TEST_F(ConditionalAppearanceTest, RulesSetTheLinesState) {
    const struct {
        const char* property;
        bool visible;
        bool enabled;
    } cases[] = {
        {"Hidden", false, true},       {"ShownInverted", true, true}, {"AnswerNo", false, true},
        {"TwoRules", true, true},      {"Disabled", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        TBOEditorAdpaterItem& item = Line();
        // Hidden starts visible and ShownInverted starts hidden, so a rule that did nothing would
        // fail. Disabled is left out because it has no Visible rule: hidden beforehand, it would
        // stay hidden and miss its expected visible state.
        if (c.enabled) lines.back()->SetVisible(!c.visible);  // the state the rule must change
        Apply(c.property, item);
        // Matters most for ShownInverted: if inversion flipped the line's current state instead of
        // the rule's value, the second run would hide it again.
        Apply(c.property, item);  // applying again changes nothing
        EXPECT_EQ(lines.back()->Visible(), c.visible);
        EXPECT_EQ(lines.back()->Enabled(), c.enabled);
    }
}

TEST_F(ConditionalAppearanceTest, TheLineIsFoundOneLevelDeeperButNoFurther) {
    TBOEditorAdpaterItem& deeper = Line(1);
    Apply("Hidden", deeper);
    EXPECT_FALSE(lines.back()->Visible());
    // One level too many is not an error: the rule finds no line and the call returns quietly.
    TBOEditorAdpaterItem& tooDeep = Line(2);
    Apply("Hidden", tooDeep);
    EXPECT_TRUE(lines.back()->Visible());
    TBOEditorAdpaterItem& noFrame = Line(0, false);
    Apply("Hidden", noFrame);
    EXPECT_TRUE(lines.back()->Visible());
    TBOEditorAdpaterItem& untouched = Line();
    // Hidden beforehand to show that a property without rules leaves the state alone rather than
    // resetting it to visible.
    lines.back()->SetVisible(false);
    Apply("NoRules", untouched);
    EXPECT_FALSE(lines.back()->Visible());
}

TEST_F(ConditionalAppearanceTest, MissingOrFailingMethodsAndBadValues) {
    EXPECT_EQ(Error("Missing"), QStringLiteral("RuleAppearanceAttribute: method \"NoSuch\" not found in class "
                                               "TAppearanceProbe for property Missing"));
    EXPECT_FALSE(lines.back()->Visible());  // the rule before the error stays applied
    // The method's own exception is replaced by an EDetailViewError naming method, class and
    // property; its text "boom" does not appear.
    EXPECT_EQ(Error("Failing"), QStringLiteral("RuleAppearanceAttribute: method \"Explode\" call failed in class "
                                               "TAppearanceProbe for property Failing"));
    // Applied directly rather than through Error, because a value that is no Boolean surfaces as
    // the conversion error itself.
    TBOEditorAdpaterItem& item = Line();
    EXPECT_THROW(Apply("BadValue", item), rtl::EConvertError);
}

}  // namespace
