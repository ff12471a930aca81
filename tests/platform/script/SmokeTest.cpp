/*
 * Runs one script function from source text to result: F(10) sums 1 to 10 in a for loop and must
 * give 55, and a script error's text and position go into the failure output.
 */
#include "platform/script/Interpreter.h"
#include <gtest/gtest.h>
TEST(Smoke, Basic) {
    script::Interpreter in;
    QString err;
    in.SetErrorHandler([&](const script::ScriptError& e) { err = QStringLiteral("%1 at %2:%3").arg(e.Message).arg(e.Line).arg(e.Column); });
    in.SetSource(QStringLiteral("function F(n); var i, s; begin s := 0; for i := 1 to n do s := s + i; Result := s; end;"));
    bool ok = false;
    rtl::Variant r = in.Call(QStringLiteral("F"), {rtl::Variant(10)}, &ok);
    EXPECT_TRUE(ok) << err.toStdString();
    EXPECT_EQ(r.AsInteger(), 55);
}
