#pragma once
// A small project file whose documents are compared with golden texts: three areas
// (the Kitchen in two copies), existing items of four kinds with two schedules, and
// measures exchanging, adding, associating, re-counting and removing items. Two
// measure ids differ only in letter case ("...000A" and "...000a"): a look-up
// ignoring case finds the first of them, an exact one each. Identifiers the engine
// makes are random, so the texts compared name each of them by its first
// appearance ("{NEW-1}", ...); the clock stands still.

#include "platform/rtl/TimerService.h"
#include "tests/engine/proposal/support/ProposalCalculationFixture.h"
#include "tests/engine/support/GoldenText.h"

#include <QRegularExpression>
#include <QSet>

inline const QString kUpperA = QStringLiteral("{BBBBBBBB-0000-0000-0000-00000000000A}");
inline const QString kLowerA = QStringLiteral("{bbbbbbbb-0000-0000-0000-00000000000a}");
inline const QString kMeasureB = QStringLiteral("{BBBBBBBB-0000-0000-0000-00000000000B}");
inline const QString kMeasureC = QStringLiteral("{BBBBBBBB-0000-0000-0000-00000000000C}");
inline const QString kClone = QStringLiteral("{BBBBBBBB-0000-0000-0000-0000000000F1}");
inline const QString kProposal1 = QStringLiteral("{DDDDDDDD-0000-0000-0000-000000000001}");
inline const QString kProposal2 = QStringLiteral("{DDDDDDDD-0000-0000-0000-000000000002}");
inline const QString kProposal3 = QStringLiteral("{DDDDDDDD-0000-0000-0000-000000000003}");
inline const QString kHeatHash = QStringLiteral("HASH-HEAT");

class GoldenProposalFixture : public ProposalCalculationFixture {
protected:
    void SetUp() override {
        ProposalCalculationFixture::SetUp();
        BuildFile();
    }

    static QString GoldenFolder() { return QStringLiteral(KELVANE_GOLDEN_DIR); }

    // A transformation id of the fixture.
    static QString T(int n) { return QStringLiteral("{CCCCCCCC-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

    void BuildFile() {
        File()->SetConfiguration(QStringLiteral(R"({"stages":[{"stageID":1},{"stageID":4}]})"));
        File()->SetDefault_Operating_Schedule(3000.0);
        File()->SetDefault_Operating_ScheduleInPeak(600.0);
        kitchen->SetAreaCount(2);
        TIBF_AreaItem* lamp = AddItem(kitchen, QStringLiteral("T8 Lamp"), kLampHash, 4);
        lamp->SetOperating_Schedule(2500.0);
        lamp->SetOperating_ScheduleInPeak(500.0);
        AddItem(kitchen, QStringLiteral("T8 Lamp"), kLampHash, 2)->SetOperating_Schedule(3500.0);
        AddItem(kitchen, QStringLiteral("Ceiling Fan"), kFanHash, 1, QStringLiteral("Fan"));
        AddItem(hall, QStringLiteral("T8 Lamp"), kLampHash, 3);
        AddItem(hall, QStringLiteral("Gone Lamp"), kLampHash, 5)->SetHistory(HistoryText("iosDeleted"));
        AddItem(attic, QStringLiteral("Ceiling Fan"), kFanHash, 2, QStringLiteral("Fan"));
        AddItem(attic, QStringLiteral("Heater"), kHeatHash, {}, QStringLiteral("Heater"));

        // The first of the two ids that differ in case: exchanges lamps, with an accessory.
        Measure* a = NewMeasure(measures, kUpperA, QStringLiteral("Collection"));
        auto* incentive = new ManualIncentive();
        incentive->id = QStringLiteral("{EEEEEEEE-0000-0000-0000-000000000001}");
        incentive->title = QStringLiteral("Utility rebate");
        incentive->amount = 30;
        a->manualIncentives.Add(incentive);
        TransformationV1* led = Transform(*a, T(1), QStringLiteral("exchange"), kLampHash, {{kKitchen, 3}, {kHall, 2}},
                                          QStringLiteral("LED A"), {10, 15, 4, 6, 1, 0.5});
        led->actionV1->note = QStringLiteral("Replace the tubes with LED panels");
        led->actionV1->targets[1]->availableIndicator = 1;
        led->actionV1->targets[1]->installationDateTime = QStringLiteral("2026-12-01T08:00:00.000Z");
        TransformationV1* driver =
            Transform(*a, T(2), QStringLiteral("associated"), QString(), {{kKitchen, 1}}, QStringLiteral("Driver"), {3, 5});
        driver->filter->filterMode = QStringLiteral("transformation");
        driver->filter->transformationID = T(1);

        // Re-counts the fans and removes the heater; depends on the first measure,
        // named in lower case.
        Measure* b = NewMeasure(measures, kMeasureB);
        b->scopeMeasureIDs.Add(kLowerA);
        TransformationV1* fans = Transform(*b, T(3), QStringLiteral("changeCount"), kFanHash, {{kAttic, 1}}, QString(),
                                           {0, 0, 20, 25});
        fans->filter->classIdentifier = QStringLiteral("Fan");
        TransformationV1* heater = Transform(*b, T(4), QStringLiteral("remove"), kHeatHash, {{kAttic, 1}});
        heater->filter->classIdentifier = QStringLiteral("Heater");
        heater->optionalDeinstallationCost = 75;

        // The second of the two ids: exchanges the Kitchen's fan and adds plugs to the Hall.
        Measure* lower = NewMeasure(measures, kLowerA, QStringLiteral("Collection"));
        TransformationV1* ec = Transform(*lower, T(5), QStringLiteral("exchange"), kFanHash, {{kKitchen, 1}},
                                         QStringLiteral("EC Fan"), {80, 120, 30, 45});
        ec->filter->classIdentifier = QStringLiteral("Fan");
        TransformationV1* plugs = Transform(*lower, T(6), QStringLiteral("add"), QString(), {{kHall, 2}},
                                            QStringLiteral("Smart Plug"), {12, 18});
        plugs->actionV1->note = QStringLiteral("Plugs switch off the idle loads");
        plugs->actionV1->targets[0]->isOperatingScheduleChanged = true;
        plugs->actionV1->targets[0]->newOperatingSchedule = 1200;
        plugs->actionV1->targets[0]->newOperatingScheduleInPeak = 300;

        // Adds insulation: one target deleted, one installed.
        Measure* c = NewMeasure(measures, kMeasureC);
        TransformationV1* insulation = Transform(*c, T(7), QStringLiteral("add"), QString(), {{kAttic, 4, true}, {kKitchen, 1}},
                                                 QStringLiteral("Insulation"), {200, 260, 100, 140, 10, 5});
        insulation->actionV1->targets[1]->availableIndicator = 1;
        auto* control = new ControlTarget();
        control->areaCompareID = kHall;
        control->controlSavingsPercentage = 15;
        insulation->actionV1->targets[1]->controlTargets.Add(control);

        // A clone of the first measure, naming its collector in lower case.
        Measure* clone = NewMeasure(measures, kClone, QStringLiteral("Proposal"), kLowerA);
        Transform(*clone, T(1), QStringLiteral("exchange"), kLampHash, {{kKitchen, 2}}, QStringLiteral("LED A"),
                  {10, 16, 4, 7});

        Proposal* p1 = NewProposal(proposals, kProposal1, {kMeasureB, kLowerA, kMeasureC});
        p1->title = QStringLiteral("Lighting and fans");
        p1->assumptions = QStringLiteral("Prices of December");
        p1->fundingSourceIncentivePercentage = 25;
        p1->lastChanged = QStringLiteral("2026-12-14T10:00:00.000Z");
        auto* permit = new AdditionalCostItem();
        permit->id = QStringLiteral("{EEEEEEEE-0000-0000-0000-000000000002}");
        permit->title = QStringLiteral("Permit");
        permit->cost = 100;
        permit->marginPercent = 10;
        p1->additionalCosts.Add(permit);
        auto* rebate = new ManualIncentive();
        rebate->id = QStringLiteral("{EEEEEEEE-0000-0000-0000-000000000003}");
        rebate->title = QStringLiteral("Program rebate");
        rebate->amount = 20;
        p1->additionalProposalIncentives.Add(rebate);
        NewProposal(proposals, kProposal2, {kLowerA, kClone});
        NewProposal(proposals, kProposal3, {});
        Bind();
        for (const QString& text : {File()->FileMeasures().ValueOrDefault(), File()->FileProposals().ValueOrDefault()})
            for (const QString& id : GuidsIn(text)) known.insert(id);
    }

    static QStringList GuidsIn(const QString& text) {
        static const QRegularExpression guid(
            QStringLiteral("\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}"));
        QStringList found;
        for (auto it = guid.globalMatch(text); it.hasNext();) found << it.next().captured();
        return found;
    }

    // The text with every identifier the fixture did not write named by its first
    // appearance in `names` (shared by the texts of one test).
    QString Normalized(const QString& text, QHash<QString, QString>& names) const {
        QString result = text;
        for (const QString& id : GuidsIn(text)) {
            if (known.contains(id)) continue;
            if (!names.contains(id)) names.insert(id, QStringLiteral("{NEW-%1}").arg(names.size() + 1));
            result.replace(id, names.value(id));
        }
        return result;
    }

    rtl::FakeClock clock{46005.375};  // 14 December 2025, 09:00
    rtl::ClockScope clockScope{clock};
    QSet<QString> known;
};
