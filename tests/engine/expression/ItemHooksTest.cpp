// Which item hooks callers reach: those the application services hand out, else the
// expression engine's, which run the program's rules.

#include "engine/expression/ItemHooks.h"
#include "tests/engine/expression/support/EngineTestSupport.h"
#include "tests/support/FakeItemHooks.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

class ItemHooksTest : public EngineTest {};

TEST_F(ItemHooksTest, TheServicesHooksElseTheEngines) {
    EXPECT_EQ(&ItemHooks(), &ExpressionItemHooks());  // the services choose none
    FakeItemHooks fake;
    app.itemHooks = &fake;
    EXPECT_EQ(&ItemHooks(), &fake);
    {
        ApplicationScope none(nullptr);
        EXPECT_EQ(&ItemHooks(), &ExpressionItemHooks());
    }
    app.itemHooks = nullptr;

    // The engine's hooks run the program's rule set of the event.
    TIBF_File* file = NewFile();
    TIBF_Area* area = AddArea(file);
    TIBF_AreaItem* lamp = AddItem(area);
    file->_Program()->SetAreaItemScripts(
        L(R"({"items":[{"classIdentifier":"Lamp","isExisting":true,"isStoreResultInItem":true,)"
          R"("evaluateOnFTSiteAssessmentData":true,"evaluateOnAddToArea":true,"_expressions":[{"_operator":"=",)"
          R"("_operand1":{"_type":"literal","_literal":"7"},"resultStoragePropertyName":"Watts"}]}]})"));
    const TModifiedProperties changed = ItemHooks().HandleOnItemAdd(file, area, lamp, nullptr, nullptr, QString());
    EXPECT_EQ(lamp->F1().ValueOrDefault(), 7.0);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]->Name(), L("F1"));
}

}  // namespace
