// Make Default on the operating schedules list of a large file (a real store in a
// temporary documents folder, the file made by the tests' file builder): 2,000 areas
// of 10 items each (20,000 items) at 1x, and 4 and 16 times that. Every item runs on
// the default's hours; each iteration makes the other of two schedules the default
// and answers Yes at once, so every item moves to the new hours and the file is
// hashed and saved: what the user waits for after the answer. Time must grow no
// faster than the file: the program prints the growth after the table.

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "bench/support/GrowthReporter.h"
#include "bench/support/ScreenBenchProcess.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/device/SecureStore.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"
#include "screens/records/OperatingScheduleScreens.h"
#include "tests/support/StoredFileBuilder.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kAreasAt1x = 2000;
constexpr int kItemsPerArea = 10;
constexpr double kStandardHours = 4368;
constexpr double kOfficeHours = 2400;

// Every question answered Yes at once.
class AnswerYes : public ui::IDialogService {
public:
    void ShowMessage(const QString&, ui::TDialogCloseProc onClose) override {
        if (onClose) onClose(ui::mrOk);
    }
    void MessageDialog(const QString&, ui::MsgDlgType, ui::MsgDlgButtons, ui::MsgDlgBtn,
                       ui::TDialogCloseProc onClose) override {
        if (onClose) onClose(ui::mrYes);
    }
};

class StoredSchedules {
public:
    explicit StoredSchedules(int scale) : scale(scale) {
        rtl::SetDocumentsPath(folder.path());
        app = std::make_unique<TKOApplication>();
        app->OpenDatabase();
        testsupport::StoreSignedInUser(*app);
        testsupport::StoredFileBuilder files(*app);
        testsupport::FileBuilder builder = files.File(QStringLiteral("Harbour Warehouse"));
        builder.State(TEnumFileState::InProgress);
        for (int a = 0; a < scale * kAreasAt1x; ++a) builder.Area(QStringLiteral("Area %1").arg(a), kItemsPerArea);
        file = builder.Save().file;
        for (TIBF_Area* area : *file->Areas())
            for (TIBF_AreaItem* item : *area->AreaItems()) item->SetOperating_Schedule(kStandardHours);
        file->SetDefault_Operating_Schedule(kStandardHours);
        for (const auto& [name, hours] : {std::pair{QStringLiteral("Standard"), kStandardHours},
                                          std::pair{QStringLiteral("Office"), kOfficeHours}}) {
            auto* schedule = new TIBF_OperatingSchedule();
            schedule->SetName(name);
            schedule->SetHoursPerYear(hours);
            file->Operating_Schedules()->Add(schedule);
            schedule->Set_File(file);
        }
        app->SaveAnchor();
        app->SetCurrentFile(file);

        form.SetBounds(0, 0, 768, 1024);
        screen = new TOperatingSchedules(&form, *app);
        screen->SetParent(&form);
        controller().PrepareView();
        controller().BeforeEnterView();
        controller().AfterEnterView();
    }

    TControllerOperatingSchedules& controller() const { return screen->SchedulesController(); }

    // Makes the schedule that is not the default the default; returns the items moved.
    int MakeOtherDefault() {
        TIBF_OperatingSchedule* next = (*file->Operating_Schedules())[toOffice ? 1 : 0];
        toOffice = !toOffice;
        controller().MakeDefault(next);
        controller().deferTimer->SetEnabled(false);
        int moved = 0;
        const double hours = next->HoursPerYear().ValueOrDefault(0);
        for (TIBF_AreaItem* item : *(*file->Areas())[0]->AreaItems()) moved += item->Operating_Schedule().ValueOrDefault(0) == hours;
        return moved;
    }

    const int scale;
    QTemporaryDir folder;
    std::unique_ptr<TKOApplication> app;
    TIBF_File* file = nullptr;
    ui::Form form;
    TOperatingSchedules* screen = nullptr;
    bool toOffice = true;
};

void BM_MakeDefault(benchmark::State& state) {
    StoredSchedules schedules(int(state.range(0)));
    int moved = schedules.MakeOtherDefault();  // the first save of every item is not measured
    for (auto _ : state) moved = schedules.MakeOtherDefault();
    state.counters["items"] = schedules.scale * kAreasAt1x * kItemsPerArea;
    if (moved != kItemsPerArea) state.SkipWithError(("moved " + std::to_string(moved) + " items of the first area").c_str());
}
BENCHMARK(BM_MakeDefault)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    AnswerYes answers;
    ui::DialogServiceScope dialogScope(answers);
    WarmUpRtti();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchsupport::GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintGrowth("BM_MakeDefault", 1);
    benchmark::Shutdown();
    return 0;
}
