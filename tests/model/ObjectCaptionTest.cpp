// Object captions and display texts of typed values.

#include "model/ObjectCaption.h"
#include "model/ProjectFile.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "tests_model/ModelTest.h"
#include "tests_model/ModelTestRegistration.h"

#include <gtest/gtest.h>

namespace {

// Checks two conversions to text: an object to its caption, and a typed value to its display text.
// Each test builds its inputs on the stack, lists them in a table beside the expected text, and
// runs one loop over the table. The value test also checks the returned flag, which is true when a
// value cannot be shown. Both tests rely on the types registered in SetUp, which runs again before
// each of them.
class ObjectCaptionTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelTestTypes(); }
    // Keeps the payload and sets the type the display depends on: 45000.5 and 0.25 both come from
    // FromDateTime, and only the type set here makes one a date with time and the other a time.
    static meta::TValue Typed(meta::TValue v, const meta::TypeInfo* type) { return v.SetType(type); }
};

TEST_F(ObjectCaptionTest, PicksTheFirstPropertyThatNamesTheObject) {
    TCaptionNamed named;
    named.SetName(QStringLiteral("Boiler room"));
    TCaptionFileName fileName;
    fileName.SetFileName(QStringLiteral("plan.pdf"));
    fileName.SetCount(3);
    TCaptionNone none;
    TCaptionDisplayed displayed;
    TCaptionMarked marked;
    marked.SetTitle(QStringLiteral("Marked title"));
    marked.SetName(QStringLiteral("ignored"));
    TCaptionLowerName lower;  // "name" holds a null nullable: an empty caption
    // Without this second candidate, an empty caption could also mean that nothing else was found;
    // here it shows that the search stops at the null name.
    lower.SetFileName(QStringLiteral("not this"));
    TCaptionReferring referring;
    // The name is itself an object, so the expected caption is that object's own, "Boiler room".
    referring.SetName(&named);
    TIBF_Area area;
    area.SetName(QStringLiteral("Lobby"));

    struct Case {
        const rtl::TObject* obj;
        const char* caption;
    };
    const Case cases[] = {
        {nullptr, "<NULL>"},
        {&named, "Boiler room"},
        {&fileName, "plan.pdf"},
        {&none, "TCaptionNone"},
        {&displayed, "Shown Class"},
        {&marked, "Marked title"},  // the GUID caption cannot be shown, the next marked one can
        {&lower, ""},
        {&referring, "Boiler room"},
        {&area, "Lobby"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetObjectCaption(c.obj), QString::fromUtf8(c.caption)) << c.caption;
}

TEST_F(ObjectCaptionTest, ShowsValuesByTheirTypes) {
    meta::Registry& reg = meta::Registry::Instance();
    const meta::TypeInfo* nullableInt = reg.NullableOf(reg.Builtin(meta::TypeKind::Int32));
    const meta::TypeInfo* nullableText = reg.NullableOf(reg.Builtin(meta::TypeKind::String));
    TCaptionNamed named;
    named.SetName(QStringLiteral("Pump"));
    struct Case {
        meta::TValue value;
        bool cannotShow;
        QString text;
    };
    // Currency is scaled by 10000, so 25000 reads 2.5. A null nullable integer counts as shown,
    // with empty text, while the nullable string, GUID and Int64 rows give empty text with the
    // flag set.
    const Case cases[] = {
        {meta::TValue(), false, QStringLiteral("N/A")},
        {meta::TValue(QStringLiteral("abc")), false, QStringLiteral("abc")},
        {Typed(meta::TValue(-42), reg.Builtin(meta::TypeKind::Int32)), false, QStringLiteral("-42")},
        {Typed(meta::TValue(1.5), reg.Builtin(meta::TypeKind::Double)), false, QStringLiteral("1.5")},
        {Typed(meta::TValue(rtl::Currency::FromScaled(25000)), reg.Builtin(meta::TypeKind::Currency)), false,
         QStringLiteral("2.5")},
        {Typed(meta::TValue(true), reg.Builtin(meta::TypeKind::Boolean)), false, QStringLiteral("True")},
        {Typed(meta::TValue::FromDateTime(45000.5), reg.Builtin(meta::TypeKind::DateTime)), false,
         rtl::DateTimeToStr(45000.5)},
        {Typed(meta::TValue::FromDateTime(0.25), reg.Builtin(meta::TypeKind::Time)), false, rtl::TimeToStr(0.25)},
        {Typed(meta::TValue(int32_t(2)), reg.FindType(u"PortalKF.BuildingFoundation.TEnumFileState")), false,
         QStringLiteral("Done")},
        {Typed(meta::TValue(static_cast<rtl::TObject*>(&named)), meta::ClassOf(&named)), false,
         QStringLiteral("Pump")},
        {Typed(meta::TValue::Null(), nullableInt), false, QString()},
        {Typed(meta::TValue(5), nullableInt), false, QStringLiteral("5")},
        {Typed(meta::TValue(QStringLiteral("x")), nullableText), true, QString()},
        {Typed(meta::TValue(rtl::TGUID::NewGuid()), reg.Builtin(meta::TypeKind::Guid)), true, QString()},
        {Typed(meta::TValue(int64_t(5)), reg.Builtin(meta::TypeKind::Int64)), true, QString()},
    };
    for (const Case& c : cases) {
        // Preset so that rows expecting empty text prove the call overwrites its output, even when
        // it returns true.
        QString text = QStringLiteral("stale");
        EXPECT_EQ(ValueToDisplayText(c.value, text), c.cannotShow) << c.text.toStdString();
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
