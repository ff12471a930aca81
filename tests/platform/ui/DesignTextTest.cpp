// A form's caption as shown: "&&" is one escaped ampersand; nothing else changes.

#include "platform/ui/DesignText.h"

#include <gtest/gtest.h>

#include <utility>

using ui::DesignText;

TEST(DesignText, ReadsEachDoubledAmpersandAsOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"Material && Labor", "Material & Labor"},
        {"Notes && Measures", "Notes & Measures"},
        {"&&", "&"},
        {"&&&&", "&&"},
        {"&&&", "&&"},          // the pair, then a single one as it is
        {"Smith & Sons", "Smith & Sons"},
        {"&x", "&x"},
        {"a&", "a&"},
        {"", ""},
        {"Labor Only", "Labor Only"},
    };
    for (const auto& [form, shown] : cases) EXPECT_EQ(DesignText(QString::fromUtf8(form)), QString::fromUtf8(shown)) << form;
}
