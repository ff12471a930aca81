// The variable set: names found exactly, in short sets searched in turn and in long
// ones through their index, through insertions, replacements and removals.

#include "engine/expression/VariableSet.h"

#include <gtest/gtest.h>

namespace {

TResult Number(double value) {
    TResult r;
    r.valueDouble = value;
    return r;
}

QString Name(int i) { return QStringLiteral("Var.%1").arg(i); }

// Sizes on both sides of where a set starts to keep an index.
TEST(VariableSetTest, FindsEveryNameAcrossInsertsAndRemovals) {
    for (const int size : {1, 5, 31, 32, 33, 70}) {
        SCOPED_TRACE(size);
        TVariableSet set;
        for (int i = 0; i < size; ++i) set.insert(Name(i), Number(i));
        ASSERT_EQ(set.size(), size);
        for (int i = 0; i < size; ++i) EXPECT_EQ(set.value(Name(i)).valueDouble, i);
        EXPECT_FALSE(set.contains(QStringLiteral("var.0")));  // names match exactly
        EXPECT_EQ(set.constFind(Name(size)), set.constEnd());

        // A name inserted again keeps its place and takes the new value.
        set.insert(Name(0), Number(-1));
        EXPECT_EQ(set.size(), size);
        EXPECT_EQ(set.keys().front(), Name(0));
        EXPECT_EQ(set.constFind(Name(0)).value().valueDouble, -1);

        // Removing one leaves the others found, also across the index's threshold.
        set.remove(Name(size / 2));
        EXPECT_FALSE(set.contains(Name(size / 2)));
        EXPECT_EQ(set.size(), size - 1);
        for (int i = 1; i < size; ++i) {
            if (i == size / 2) continue;
            EXPECT_EQ(set.value(Name(i)).valueDouble, i) << i;
        }

        // The writable element adds a missing name, value-initialised.
        set[QStringLiteral("New")].valueString = QStringLiteral("x");
        EXPECT_EQ(set.value(QStringLiteral("New")).valueString, QStringLiteral("x"));
        EXPECT_EQ(set.value(QStringLiteral("New")).dataType, TResultDatatype::rdtDouble);

        set.clear();
        EXPECT_TRUE(set.isEmpty());
        EXPECT_FALSE(set.contains(Name(1)));
        set.insert(Name(1), Number(1));
        EXPECT_EQ(set.value(Name(1)).valueDouble, 1);
    }
}

}  // namespace
