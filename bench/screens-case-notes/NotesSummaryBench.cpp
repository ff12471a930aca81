// The notes summary of one file with many notes (a real store in a temporary documents
// folder, the file made by the tests' file builder with two areas of five items; its
// notes written into the three notes documents: three fifths text notes and a fifth
// photo notes on the items, a tenth each on the file and the areas):
// - entering the screen: reading the three documents, naming each note's item or
//   area, feeding the lookup, building the rows and painting the first frame;
// - one keystroke of a two-word filter ("boiler roo" to "boiler room" and back), the
//   rows rebuilt and the frame painted, which must stay well inside a 16 ms frame;
// at 5,000, 20,000 and 80,000 notes (1x, 4x, 16x), with the growth printed at the end;
// - entering the screen on a file of 20 item notes of 1 KB, and on the same file with
//   its first note 10 MB long (as a server may send one), with the ratio of the two
//   printed at the end (medians of the repetitions, interleaved: run with
//   --benchmark_filter=LongNote --benchmark_repetitions=9).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/ScreenBenchProcess.h"
#include "casefile/AreaItemNoteHelper.h"
#include "controls/listview/ListView.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/device/SecureStore.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/PainterCanvas.h"
#include "screens/case/NotesSummaryScreen.h"
#include "screens/frames/SearchHeader.h"
#include "bench/support/GrowthReporter.h"
#include "tests/support/StoredFileBuilder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kBaseNotes = 5000;

const char* const kWords[] = {"boiler", "room", "valve", "leaks", "meter", "attic", "window", "draft", "lamp",
                              "ballast", "pump", "duct", "roof", "door", "seal", "fan"};

// A note text of five words; about one note in twelve holds "boiler" and "room".
QString NoteText(int i) {
    QStringList words;
    for (int w = 0; w < 5; ++w) words << QLatin1String(kWords[(i * 7 + w * 5 + i / 16) % 16]);
    return QStringLiteral("Note %1: ").arg(i) + words.join(u' ');
}

// A text of `length` characters: note texts one after the other, cut at the length.
QString TextOfLength(int i, int length) {
    QString text;
    text.reserve(length + 64);
    while (text.size() < length) text += NoteText(i++) + u' ';
    text.truncate(length);
    return text;
}

// A signed-in account with one file of `count` notes, and the notes summary on a form
// of the tablet's size, prepared as at start-up. With `longNoteLength` 0 the notes are
// of every kind and place (below); otherwise they are text notes of 1 KB on the items,
// the first of them `longNoteLength` characters long.
class StoredNotes {
public:
    StoredNotes(int count, int longNoteLength) : count(count), longNoteLength(longNoteLength) {
        rtl::SetDocumentsPath(folder.path());
        app = std::make_unique<TKOApplication>();
        app->OpenDatabase();
        testsupport::StoreSignedInUser(*app);
        testsupport::StoredFileBuilder files(*app);
        const testsupport::StoredFile stored = files.File(QStringLiteral("Acme Bakery"))
                                                   .Address(QStringLiteral("12 Main St"), QStringLiteral("Springfield"),
                                                            QStringLiteral("62701"), QStringLiteral("IL"))
                                                   .Stage(1)
                                                   .Area(QStringLiteral("Kitchen"), 5)
                                                   .Area(QStringLiteral("Office"), 5)
                                                   .Save();
        TIBF_File* file = stored.file;
        TAreaItemNoteHelper items, fileNotes, areas;
        items.FromJson(QString());
        fileNotes.FromJson(QString());
        areas.FromJson(QString());
        for (int i = 0; i < count && longNoteLength > 0; ++i)
            items.AddTextNote(stored.items[size_t(i) % stored.items.size()]->AreaItemHashID(),
                              TextOfLength(i, i == 0 ? longNoteLength : 1024));
        for (int i = 0; i < count && longNoteLength == 0; ++i) {
            const int kind = i % 10;
            const QString text = NoteText(i);
            if (kind < 6) items.AddTextNote(stored.items[size_t(i) % stored.items.size()]->AreaItemHashID(), text);
            else if (kind < 8)
                items.AddPhotoNote(stored.items[size_t(i) % stored.items.size()]->AreaItemHashID(),
                                   QStringLiteral("p%1.jpg").arg(i), text);
            else if (kind == 8) fileNotes.AddTextNote(file->ID.ToString(), text);
            else areas.AddTextNote(stored.areas[size_t(i) % 2]->CompareID().Value().ToString(), text);
        }
        file->SetAreaItemNotes(items.ToJson());
        file->SetFileNotes(fileNotes.ToJson());
        file->SetAreaNotes(areas.ToJson());
        app->SaveAnchor();
        app->SetCurrentFile(file);

        form.SetBounds(0, 0, 768, 1024);
        screen = new TMeasuresAndNotes(&form, *app);
        screen->SetAlign(ui::AlignLayout::Client);
        screen->SetParent(&form);
        controller().PrepareView();
    }

    TControllerNotesSummary& controller() const { return screen->NotesController(); }

    void Paint() {
        QPainter painter(&image);
        ui::PainterCanvas canvas(painter, 1);
        form.PaintTo(canvas);
    }
    void Enter() {
        controller().BeforeEnterView();
        controller().AfterEnterView();
        Paint();
    }
    void Leave() {
        controller().BeforeLeaveView();
        controller().AfterLeaveView();
    }

    // Destroyed in reverse: the form with the screen before the application, the
    // folder last.
    const int count;
    const int longNoteLength;
    QTemporaryDir folder;
    std::unique_ptr<TKOApplication> app;
    ui::Form form;
    TMeasuresAndNotes* screen = nullptr;
    QImage image{768, 1024, QImage::Format_ARGB32_Premultiplied};
};

// The file of the size asked for, kept while the benchmarks of that size run; one
// application at a time.
std::unique_ptr<StoredNotes> current;
StoredNotes& NotesOf(int count, int longNoteLength = 0) {
    if (!current || current->count != count || current->longNoteLength != longNoteLength) {
        current.reset();
        current = std::make_unique<StoredNotes>(count, longNoteLength);
    }
    return *current;
}

// Enters the summary of the file once per iteration (left again outside the timing),
// and checks that every note was listed.
void MeasureEntering(benchmark::State& state, StoredNotes& notes) {
    notes.Enter();
    for (auto _ : state) {
        state.PauseTiming();
        notes.Leave();
        state.ResumeTiming();
        notes.Enter();
    }
    if (notes.screen->KOListView1->ItemCount() != notes.count) state.SkipWithError("not every note is listed");
    notes.Leave();
}

// Entering the summary of a file of 20 item notes of 1 KB, the first `firstLength`
// characters long.
void EnterLongNoteFile(benchmark::State& state, int firstLength) {
    MeasureEntering(state, NotesOf(20, firstLength));
    state.counters["first_note_chars"] = firstLength;
}

void BM_EnterNotesSummaryLongNoteOneKB(benchmark::State& state) { EnterLongNoteFile(state, 1024); }
BENCHMARK(BM_EnterNotesSummaryLongNoteOneKB)->Unit(benchmark::kMillisecond);

void BM_EnterNotesSummaryLongNoteTenMB(benchmark::State& state) { EnterLongNoteFile(state, 10 * 1024 * 1024); }
BENCHMARK(BM_EnterNotesSummaryLongNoteTenMB)->Unit(benchmark::kMillisecond);

void BM_EnterNotesSummary(benchmark::State& state) {
    const int count = int(state.range(0));
    MeasureEntering(state, NotesOf(count));
    state.counters["notes"] = count;
    state.counters["us_per_note"] =
        benchmark::Counter(double(count) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnterNotesSummary)->Arg(kBaseNotes)->Arg(4 * kBaseNotes)->Arg(16 * kBaseNotes)->Unit(benchmark::kMillisecond);

// One keystroke of a two-word filter: "boiler roo" to "boiler room" (narrowing the
// newest stage) or back (stepping back to the stage kept), the rows rebuilt and painted.
void BM_TwoWordFilterKeystroke(benchmark::State& state) {
    const int count = int(state.range(0));
    StoredNotes& notes = NotesOf(count);
    notes.Enter();
    ui::Edit* search = notes.screen->SearchHeader1->edtSearch;
    search->SetText(QStringLiteral("boiler roo"));
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        search->SetText(longer ? QStringLiteral("boiler room") : QStringLiteral("boiler roo"));
        notes.Paint();
    }
    state.counters["notes"] = count;
    state.counters["rows"] = notes.screen->KOListView1->ItemCount();
    if (notes.screen->KOListView1->ItemCount() == 0) state.SkipWithError("the filter matches nothing");
    search->SetText(QString());
    notes.Leave();
}
BENCHMARK(BM_TwoWordFilterKeystroke)
    ->Arg(kBaseNotes)
    ->Arg(4 * kBaseNotes)
    ->Arg(16 * kBaseNotes)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    WarmUpRtti();
    if (!benchsupport::InitializeInterleaved(argc, argv)) return 1;
    benchsupport::GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    current.reset();
    reporter.PrintGrowth("BM_EnterNotesSummary", kBaseNotes);
    reporter.PrintGrowth("BM_TwoWordFilterKeystroke", kBaseNotes);
    if (const std::optional<double> ratio =
            reporter.Ratio("BM_EnterNotesSummaryLongNoteTenMB", "BM_EnterNotesSummaryLongNoteOneKB"))
        std::printf("Entering the notes summary with a note of 10 MB: %.2f times entering it with notes of 1 KB\n", *ratio);
    benchmark::Shutdown();
    return 0;
}
