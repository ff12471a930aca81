// Methods of the classes of description/ScriptRegistryTest.model: plain C++, with
// nothing that knows about scripts.

#include "tests_platform_script/ScriptRegistryTest.h"

#include "platform/rtl/Exception.h"

// Goes up in the constructor and down in the destructor, so tests can detect a leaked or deleted
// gadget by comparing it with an earlier reading.
int TTestGadget::Live = 0;

TTestGadget::TTestGadget() { ++Live; }
TTestGadget::~TTestGadget() { --Live; }

int32_t TTestGadget::Twice(int32_t n) { return n * 2; }
double TTestGadget::Half(double x) { return x / 2; }
bool TTestGadget::Negate(bool b) { return !b; }
QString TTestGadget::Upper(const QString& s) { return s.toUpper(); }
QString TTestGadget::Initial(QChar c) { return c.isNull() ? QStringLiteral("none") : QString(c); }
// Returns the argument unchanged, so a result shows what the conversions alone did to it.
uint32_t TTestGadget::Unsigned(uint32_t c) { return c; }
rtl::Variant TTestGadget::Echo(const rtl::Variant& v) { return v; }
QString TTestGadget::NameOf(TTestGadget* other) { return other ? other->Name() : QStringLiteral("none"); }
int32_t TTestGadget::Add(int32_t a, int32_t b) { return a + b; }
int32_t TTestGadget::Add(int32_t a, int32_t b, int32_t c) { return a + b + c; }
QString TTestGadget::Describe() { return QStringLiteral("%1 x%2 at %3").arg(FName).arg(FCount).arg(FPrice); }
// Throws so that tests can follow a C++ exception and its text into a script error.
void TTestGadget::Fail(const QString& message) { throw rtl::EConvertError(message); }

// The list and the caller share the same object, so later changes through the returned pointer
// show in the list. The point stays with the gadget, and callers must not delete it.
TTestPoint* TTestGadget::AddPoint(int32_t x, double y) {
    auto* p = new TTestPoint();
    p->X = x;
    p->Y = y;
    FPoints.Add(p);
    return p;
}

QString TTestGadget::Join(const QString& a, const QString& b) { return a + b; }

// The caller owns the new gadget; a script that calls this counts as its creator.
TTestGadget* TTestGadget::CreateNamed(const QString& name) {
    auto* g = new TTestGadget();
    g->SetName(name);
    return g;
}

// Created on the first call, which also raises Live by one for good.
TTestGadget* TTestGadget::Shared() {
    static TTestGadget* shared = [] {
        auto* g = new TTestGadget();  // lives for the whole process
        g->SetName(QStringLiteral("shared"));
        return g;
    }();
    return shared;
}

// Together with SetItem this forms the default indexed property. Bad indexes throw, and the shelf
// never grows.
QString TTestShelf::GetItem(int32_t index) {
    if (index < 0 || index >= slots.size()) throw rtl::EListError(QStringLiteral("Shelf index %1").arg(index));
    return slots[index];
}

void TTestShelf::SetItem(int32_t index, const QString& value) {
    if (index < 0 || index >= slots.size()) throw rtl::EListError(QStringLiteral("Shelf index %1").arg(index));
    slots[index] = value;
}

int32_t TTestShelf::Size() { return static_cast<int32_t>(slots.size()); }
