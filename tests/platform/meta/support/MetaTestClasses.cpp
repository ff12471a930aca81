// Hand-written operations of the registry tests' generated classes.

#include "tests_meta/MetaTest.h"

// Implements the test classes' operations directly on their members, without going through a
// setter.
rtl::Nullable<double> TMetaBase::Area() const {
    if (FOptDouble.IsNull()) return {};
    return FOptDouble.Value() * 2;
}

QString TMetaBase::Describe() const { return FCaption + QLatin1Char('/') + QString::number(FCount); }

int32_t TMetaBase::Add(int32_t a, int32_t b) { return a + b; }

void TMetaBase::Scale(double factor) { FRatio *= factor; }

// The caller owns the new object.
TMetaBase* TMetaBase::MakeDefault() {
    auto* made = new TMetaBase();
    made->FCaption = QStringLiteral("default");
    return made;
}

void TMetaDerived::Reset() {
    FTags.Clear();
    FItems.Clear();
}

// Gives 0 for an empty list; each item must be non-null, as it is dereferenced unchecked.
int32_t TMetaDoc::Total() const {
    int32_t total = 0;
    for (const TMetaDocItem* item : items) total += item->count;
    return total;
}
