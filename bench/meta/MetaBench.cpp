// Reflection costs: reading members through a descriptor found beforehand, against
// calling the getter directly, over a set of objects (as the hash and the writer
// walk them); and finding a member by name. And what a setter pays for noting its
// change (platform/meta/ChangeReport.h) with no other thread reading the object.

#include "bench_meta/MetaBench.h"
#include "bench_meta/MetaBenchRegistration.h"
#include "platform/meta/ChangeReport.h"
#include "platform/meta/Registry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times single member accesses over one shared set of objects, mostly in pairs: a direct call,
// then the same access through a property descriptor. F builds the fixture on first use, and
// benchmarks fetch it and their descriptor before the timed loop. A pass walks the whole set, and
// the items count turns its time into a rate per access. The tracked setters use objects of their
// own, while BM_Set_Double and BM_Descriptor_WriteDouble overwrite the ratios in the shared
// fixture, so benchmarks that run later read the changed values.
constexpr int kObjects = 1024;

struct Fixture {
    Fixture() {
        RegisterMetaBenchTypes();
        for (int i = 0; i < kObjects; ++i) {
            auto item = std::make_unique<TBenchItem>();
            item->SetName(QStringLiteral("Item %1").arg(i));
            item->SetRatio(i * 0.5);
            item->SetCount(i);
            // Only odd objects are given a width, 512 of the 1024, so the nullable benchmarks do
            // not see one uniform case.
            if (i % 2) item->SetWidth(i * 1.5);
            objects.push_back(std::move(item));
        }
        // Needs a second loop, since object i points to object i + 1, which the first loop has not
        // made yet. The remainder closes the ring: object 1023 points to object 0.
        for (int i = 0; i < kObjects; ++i) objects[i]->SetPartner(objects[(i + 1) % kObjects].get());
        cls = meta::ClassOf(objects[0].get());
    }
    // Owns the objects; the partners are plain pointers into this same set, so it must not lose
    // elements while they are in use.
    std::vector<std::unique_ptr<TBenchItem>> objects;
    const meta::ClassInfo* cls = nullptr;
};

Fixture& F() {
    static Fixture f;
    return f;
}

// Keeps the compiler from seeing through the object pointers.
TBenchItem* Launder(TBenchItem* p) {
    // The compiler must treat the pointer as used and unknown, so it cannot work out the member's
    // value ahead of time and drop the read.
    benchmark::DoNotOptimize(p);
    return p;
}

void BM_Direct_Double(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        for (auto& o : f.objects) benchmark::DoNotOptimize(Launder(o.get())->Ratio());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// The same getter called out of line, as generic code calls an accessor it cannot inline.
[[gnu::noinline]] double RatioOutOfLine(const TBenchItem* item) { return item->Ratio(); }

// Adds only the cost of a real call to the direct read, which helps tell how much of the
// descriptor's time is the call and how much is carrying the value in a TValue.
void BM_DirectCall_Double(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        for (auto& o : f.objects) benchmark::DoNotOptimize(RatioOutOfLine(Launder(o.get())));
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Descriptor_Double(benchmark::State& state) {
    Fixture& f = F();
    // Looked up once before the loop, so the timing holds GetValue and the conversion but not the
    // search by name.
    const meta::PropertyInfo* p = f.cls->FindProperty(u"Ratio");
    for (auto _ : state) {
        for (auto& o : f.objects) benchmark::DoNotOptimize(p->GetValue(Launder(o.get())).AsDouble());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Direct_NullableDouble(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        for (auto& o : f.objects) {
            // Held in a local so the getter runs once for both the test and the value; -1.0 stands
            // in for null, as in the descriptor version.
            const rtl::Nullable<double> w = Launder(o.get())->Width();
            benchmark::DoNotOptimize(w.HasValue() ? w.Value() : -1.0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Descriptor_NullableDouble(benchmark::State& state) {
    Fixture& f = F();
    const meta::PropertyInfo* p = f.cls->FindProperty(u"Width");
    for (auto _ : state) {
        for (auto& o : f.objects) {
            // One GetValue serves both the null test and the conversion, which keeps the work
            // comparable with the direct version.
            const meta::TValue v = p->GetValue(Launder(o.get()));
            benchmark::DoNotOptimize(v.IsNull() ? -1.0 : v.AsDouble());
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Direct_String(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        for (auto& o : f.objects) benchmark::DoNotOptimize(Launder(o.get())->Name().size());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Descriptor_String(benchmark::State& state) {
    Fixture& f = F();
    const meta::PropertyInfo* p = f.cls->FindProperty(u"Name");
    for (auto _ : state) {
        for (auto& o : f.objects) benchmark::DoNotOptimize(p->GetValue(Launder(o.get())).AsString().size());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Direct_Reference(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        // Only the pointer is read; the partner itself is not touched.
        for (auto& o : f.objects) benchmark::DoNotOptimize(Launder(o.get())->Partner());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Descriptor_Reference(benchmark::State& state) {
    Fixture& f = F();
    const meta::PropertyInfo* p = f.cls->FindProperty(u"Partner");
    for (auto _ : state) {
        for (auto& o : f.objects) benchmark::DoNotOptimize(p->GetValue(Launder(o.get())).AsObject());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Descriptor_WriteDouble(benchmark::State& state) {
    Fixture& f = F();
    const meta::PropertyInfo* p = f.cls->FindProperty(u"Ratio");
    // Made once, so building the TValue is not timed. From the second pass on, the same 2.5 is
    // stored over itself.
    const meta::TValue value(2.5);
    for (auto _ : state) {
        for (auto& o : f.objects) p->SetValue(Launder(o.get()), value);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_FindPropertyByName(benchmark::State& state) {
    Fixture& f = F();
    // Mixes exact spellings, other letter cases and the name Missing, so the figure is an average
    // over different lookups.
    const QString names[] = {QStringLiteral("Name"), QStringLiteral("ratio"), QStringLiteral("WIDTH"),
                             QStringLiteral("Partner"), QStringLiteral("Missing")};
    for (auto _ : state) {
        for (const QString& n : names) benchmark::DoNotOptimize(f.cls->FindProperty(n));
    }
    // The 5 is the number of names above and must change with the array.
    state.SetItemsProcessed(state.iterations() * 5);
}

void BM_ClassOfObject(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        for (auto& o : f.objects) benchmark::DoNotOptimize(meta::ClassOf(Launder(o.get())));
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// A class that notes its changes, its setters written as the generated ones are: the
// value stored inside a change write of the object.
class TTrackedItem : public meta::TChangeTracked {
public:
    void SetRatio(double value) {
        // Needs a name: an unnamed temporary would be destroyed at the end of this line, before
        // the value is stored. As a local, it lasts until the setter returns.
        const meta::TChangeWrite changing(this);
        FRatio = value;
    }
    void SetName(const QString& value) {
        const meta::TChangeWrite changing(this);
        FName = value;
    }
    double FRatio = 0;
    QString FName;
};

// A template because TTrackedItem is unrelated to the TBenchItem that Launder takes.
template <class T>
T* LaunderAny(T* p) {
    benchmark::DoNotOptimize(p);
    return p;
}

// The silent setter of a class that notes nothing, against the same setter of one
// that does.
void BM_Set_Double(benchmark::State& state) {
    Fixture& f = F();
    double v = 0;
    for (auto _ : state) {
        // Changes on each pass, so the setter stores a new value each time; the tracked version
        // does the same.
        v += 1;
        for (auto& o : f.objects) Launder(o.get())->SetRatio(v);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Set_Double_Tracked(benchmark::State& state) {
    // Made before the loop, so creating the objects is not timed.
    std::vector<std::unique_ptr<TTrackedItem>> objects;
    for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<TTrackedItem>());
    double v = 0;
    for (auto _ : state) {
        v += 1;
        for (auto& o : objects) LaunderAny(o.get())->SetRatio(v);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_Set_String_Tracked(benchmark::State& state) {
    std::vector<std::unique_ptr<TTrackedItem>> objects;
    for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<TTrackedItem>());
    // Joining at run time gives strings with reference-counted data; a bare QStringLiteral would
    // use static data and skip the counting when assigned.
    const QString texts[] = {QStringLiteral("one") + QString::number(1), QStringLiteral("two") + QString::number(2)};
    int n = 0;
    for (auto _ : state) {
        // Alternates the two texts, starting with the second because n is raised first, so a pass
        // replaces the other text rather than assigning the same one again.
        const QString& text = texts[++n & 1];
        for (auto& o : objects) LaunderAny(o.get())->SetName(text);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// Benchmarks run in the order registered here, so BM_Set_Double has already replaced the fixture's
// ratios when the reads of Ratio start.
BENCHMARK(BM_Set_Double);
BENCHMARK(BM_Set_Double_Tracked);
BENCHMARK(BM_Set_String_Tracked);
BENCHMARK(BM_Direct_Double);
BENCHMARK(BM_DirectCall_Double);
BENCHMARK(BM_Descriptor_Double);
BENCHMARK(BM_Direct_NullableDouble);
BENCHMARK(BM_Descriptor_NullableDouble);
BENCHMARK(BM_Direct_String);
BENCHMARK(BM_Descriptor_String);
BENCHMARK(BM_Direct_Reference);
BENCHMARK(BM_Descriptor_Reference);
BENCHMARK(BM_Descriptor_WriteDouble);
BENCHMARK(BM_FindPropertyByName);
BENCHMARK(BM_ClassOfObject);

}  // namespace

// The standard main only reports the times; comparing a direct benchmark with its descriptor
// partner is left to the reader.
BENCHMARK_MAIN();
