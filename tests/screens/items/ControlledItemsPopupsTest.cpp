// The controlled-items pop-ups over the item list of a file with a thermostat that
// controls lamps and fans, driven as a user does: ticks tapped in the grid, quantities
// and savings typed into the cells, the search typed, Done. What the existing pop-up
// stores as control links and the recommended pop-up as control targets, the
// candidates each offers, the clamps, numbers that do not read, ticks filtered away,
// the sort with the locale pinned, a control without a target in its area, and stored
// lists with null entries and stored texts that do not read.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TextControl.h"
#include "app/NavigationHeader.h"
#include "casefile/FileStates.h"
#include "screens/items/ControlledItemsPopups.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/PopupFixture.h"
#include "tests/support/LogCapture.h"

#include <QLocale>

namespace il = itemlisttest;

namespace {

class ControlledItemsPopups : public il::PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        StartSignedIn();
    }
    void TearDown() override {
        PopupFixture::TearDown();
        QLocale::setDefault(QLocale::c());
    }
    // The class "Control" may control `controllable` (comma text; empty: any class).
    void MapControlClass(const QString& controllable) {
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Controls"));
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(QStringLiteral("Control"));
        mapping->SetIsControl(true);
        mapping->SetControllableClassIdentifiers(controllable);
        module->ClassMappings()->Add(mapping);
        app->ObjectManager()->Save(module);
        AreaItemClassMappings().Initialize(*app->ObjectManager());
    }
    // Kitchen: Thermostat (the control), T8 lamp x4, Fan x2; Office: T8 lamp x2,
    // Exhaust fan x1, Exit sign.
    void MakeFile(const QString& controllable) {
        MapControlClass(controllable);
        made = files->File(QStringLiteral("Acme")).Kind(0).Stage(1).Area(QStringLiteral("Kitchen"), 3).Area(QStringLiteral("Office"), 3).Save();
        const struct {
            const char* name;
            const char* hash;
            const char* cls;
            int count;
        } items[] = {{"Thermostat", "H-TSTAT", "Control", 1}, {"T8 lamp", "H-T8", "Lamp", 4}, {"Fan", "H-FAN", "fan", 2},
                     {"T8 lamp", "H-T8", "Lamp", 2},          {"Exhaust fan", "H-EXF", "Fan", 1}, {"Exit sign", "H-EXIT", "Sign", 1}};
        for (size_t i = 0; i < made.items.size(); ++i) {
            il::SetItem(made.items[i], QString::fromUtf8(items[i].name), QString::fromUtf8(items[i].hash), items[i].count);
            made.items[i]->SetClassIdentifier(QString::fromUtf8(items[i].cls));
        }
        il::Store(*app);
    }
    TIBF_AreaItem* Control() const { return made.items[0]; }
    TSubControllerControlledItemsExisting* OpenExisting() {
        auto popup = std::make_unique<TSubControllerControlledItemsExisting>();
        popup->dto->currentFile = made.file;
        popup->dto->currentControlItem = Control();
        return Show<TSubControllerControlledItemsExisting>(std::move(popup));
    }
    // The grid's rows as "tick|cells...".
    QStringList Rows(const TSubControllerControlledItemsBase& popup) const {
        ui::Grid& grid = *popup.Frame()->sgControlledItems;
        QStringList rows;
        for (int row = 0; row < grid.RowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < grid.ColumnCount(); ++col) {
                const rtl::Variant value = grid.GetValue(col, row);
                cells << (col == 0 ? (value.IsEmpty() ? QStringLiteral(" ") : QStringLiteral("x")) : rtl::VarToStr(value));
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
    int RowOf(const TSubControllerControlledItemsBase& popup, const QString& caption) const {
        const QStringList rows = Rows(popup);
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].endsWith(u'|' + caption)) return i;
        return -1;
    }
    void Tick(const TSubControllerControlledItemsBase& popup, const QString& caption) {
        const int row = RowOf(popup, caption);
        ASSERT_GE(row, 0) << caption.toStdString();
        TapCell(popup.Frame()->sgControlledItems, 0, row);
    }
    // Types into a cell as a user does: a tap selects it, a second opens the editor.
    void TypeIntoCell(const TSubControllerControlledItemsBase& popup, const QString& caption, int col, const QString& text) {
        ui::Grid* grid = popup.Frame()->sgControlledItems;
        const int row = RowOf(popup, caption);
        ASSERT_GE(row, 0) << caption.toStdString();
        TapCell(grid, col, row);
        TapCell(grid, col, row);
        ASSERT_TRUE(grid->IsEditorOpen());
        TypeInto(grid->Editor(), text);
        Key(Qt::Key_Return);
    }
    QStringList Links() const {
        QStringList links;
        for (const TIBF_ControlAreaItem* link : *Control()->ControlledItems()) {
            QString name = QStringLiteral("?");
            for (const TIBF_AreaItem* item : made.items)
                if (item->ID == link->AreaItemLinkID()) name = item->Area()->Name() + u'/' + item->Name();
            links << QStringLiteral("%1 x%2").arg(name).arg(link->ControlledCount().ValueOrDefault(-1));
        }
        return links;
    }

    testsupport::StoredFile made;
};

TEST_F(ControlledItemsPopups, AControlClassListingNoClassesOffersEveryOtherItem) {
    MakeFile(QString());
    Open(made.file);
    TSubControllerControlledItemsExisting* popup = OpenExisting();
    EXPECT_EQ(popup->Frame()->lblTitle->GetText(), QStringLiteral("Controlled Items of [Kitchen] - Thermostat"));
    // The control's own area first, then by caption.
    EXPECT_EQ(Rows(*popup), QStringList({" |2|2|[Kitchen] - Fan", " |4|4|[Kitchen] - T8 lamp", " |1|1|[Office] - Exhaust fan",
                                         " |1|1|[Office] - Exit sign", " |2|2|[Office] - T8 lamp"}));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Links().isEmpty());
    EXPECT_TRUE(Settle());
}

TEST_F(ControlledItemsPopups, TicksBecomeLinksWithClampedQuantitiesAndUntickingDeletesThem) {
    MakeFile(QStringLiteral("lamp, FAN"));
    Open(made.file);
    TSubControllerControlledItemsExisting* popup = OpenExisting();
    EXPECT_EQ(RowOf(*popup, QStringLiteral("[Office] - Exit sign")), -1);  // not a controllable class
    EXPECT_EQ(popup->Frame()->sgControlledItems->RowCount(), 4);
    TapOverlay(*popup);  // takes no taps
    EXPECT_EQ(closes, 0);
    Tick(*popup, QStringLiteral("[Kitchen] - T8 lamp"));
    Tick(*popup, QStringLiteral("[Office] - T8 lamp"));
    Tick(*popup, QStringLiteral("[Office] - Exhaust fan"));
    TypeIntoCell(*popup, QStringLiteral("[Kitchen] - T8 lamp"), 1, QStringLiteral("9"));   // above the count
    TypeIntoCell(*popup, QStringLiteral("[Office] - T8 lamp"), 1, QStringLiteral("0"));    // below 1
    TypeIntoCell(*popup, QStringLiteral("[Office] - Exhaust fan"), 1, QStringLiteral("abc"));  // no number
    EXPECT_EQ(DialogTexts(), QStringList({"The value \"abc\" for Qty is not a valid number. Please correct the number "
                                          "for [Office] - Exhaust fan"}));
    EXPECT_TRUE(Drain());
    EXPECT_EQ(Rows(*popup), QStringList({" |2|2|[Kitchen] - Fan", "x|4|4|[Kitchen] - T8 lamp", "x|1|1|[Office] - Exhaust fan",
                                         "x|1|2|[Office] - T8 lamp"}));
    Screenshot(QStringLiteral("ItemControlledItemsExistingPopup"));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(Links(), QStringList({"Kitchen/T8 lamp x4", "Office/Exhaust fan x1", "Office/T8 lamp x1"}));
    EXPECT_TRUE(Settle());

    // Opened again: the ticked ones first. Unticking removes the link and deletes it,
    // which marks the file for upload (uploaded since the links were made).
    ASSERT_NE(GetFileState(made.file), nullptr);
    GetFileState(made.file)->SetIsModified(false);
    popup = OpenExisting();
    EXPECT_EQ(Rows(*popup).mid(0, 3), QStringList({"x|4|4|[Kitchen] - T8 lamp", "x|1|1|[Office] - Exhaust fan", "x|1|2|[Office] - T8 lamp"}));
    TIBF_ControlAreaItem* removed = (*Control()->ControlledItems())[0];
    const rtl::TGUID removedID = removed->ID;
    Tick(*popup, QStringLiteral("[Kitchen] - T8 lamp"));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(Links(), QStringList({"Office/Exhaust fan x1", "Office/T8 lamp x1"}));
    EXPECT_EQ(app->ObjectManager()->Find<TIBF_ControlAreaItem>(removedID), nullptr);
    EXPECT_TRUE(IsFileModified(made.file));
    EXPECT_TRUE(Settle());

    // Ticked again later: a new link.
    popup = OpenExisting();
    Tick(*popup, QStringLiteral("[Kitchen] - T8 lamp"));
    Tap(popup->Frame()->btnDone);
    ASSERT_EQ(Links().size(), 3);
    EXPECT_EQ(Links()[2], QStringLiteral("Kitchen/T8 lamp x4"));
    EXPECT_NE((*Control()->ControlledItems())[2]->ID, removedID);
    EXPECT_TRUE(Settle());
}

TEST_F(ControlledItemsPopups, TicksFilteredAwayAreKeptByDone) {
    MakeFile(QString());
    Open(made.file);
    TSubControllerControlledItemsExisting* popup = OpenExisting();
    Tick(*popup, QStringLiteral("[Kitchen] - Fan"));
    Tick(*popup, QStringLiteral("[Office] - Exit sign"));
    TypeInto(popup->Frame()->edtSearch, QStringLiteral("office lamp"));
    EXPECT_EQ(Rows(*popup), QStringList({" |2|2|[Office] - T8 lamp"}));
    Tick(*popup, QStringLiteral("[Office] - T8 lamp"));
    Screenshot(QStringLiteral("ItemControlledItemsFiltered"));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(Links(), QStringList({"Kitchen/Fan x2", "Office/Exit sign x1", "Office/T8 lamp x2"}));
    EXPECT_TRUE(Settle());
}

TEST_F(ControlledItemsPopups, TheSortFollowsTheLocaleAndLetterCase) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MakeFile(QString());
    // Names whose order differs between byte order and the locale's collation.
    made.items[1]->SetName(QStringLiteral("lamp"));
    made.items[2]->SetName(QStringLiteral("Lamp"));
    made.items[3]->SetName(QStringLiteral("zone heater"));
    made.items[4]->SetName(QStringLiteral("Boiler"));
    made.items[5]->SetName(QStringLiteral("ätzer"));
    il::Store(*app);
    Open(made.file);
    TSubControllerControlledItemsExisting* popup = OpenExisting();
    QStringList captions;
    for (const QString& row : Rows(*popup)) captions << row.section(u'|', 3);
    EXPECT_EQ(captions, QStringList({"[Kitchen] - lamp", "[Kitchen] - Lamp", "[Office] - ätzer", "[Office] - Boiler",
                                     "[Office] - zone heater"}));
    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());
}

// ---- recommended ---------------------------------------------------------------------------------

class ControlledItemsRecommended : public ControlledItemsPopups {
protected:
    // The existing items of MakeFile; M-1 adds a sensor control in the kitchen (T-C,
    // its default savings 30 %), exchanges the T8 lamps for LED kits (T-1) with a
    // socket (T-3), adds an occupancy fan in the office (T-2) and a battery pack to
    // the exit sign (T-6).
    void MakeMeasuredFile(const QString& controlArea) {
        MakeFile(QStringLiteral("Lamp,Fan,Control"));
        kitchen = il::AreaID(made.areas[0]);
        office = il::AreaID(made.areas[1]);
        il::EditMeasures(made.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            TIBF_AreaItem sensor;
            sensor.SetName(QStringLiteral("Sensor"));
            sensor.SetClassIdentifier(QStringLiteral("Control"));
            sensor.SetAreaItemHashID(QStringLiteral("H-SENSOR"));
            sensor.SetItemCount(1);
            sensor.SetControlEnergyConsumptionRateSavingsPercentage(30.0);
            TransformationV1* control = il::Add(*m, QStringLiteral("T-C"), QStringLiteral("Sensor"), {{controlArea == QStringLiteral("office") ? office : kitchen, 1}});
            control->actionV1->jsonObject = SerializeAreaItemToBase64(&sensor);
            il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-T8"), QStringLiteral("LED lamp kit"), {{kitchen, 4}, {office, 2}});
            il::Accessory(*m, QStringLiteral("T-3"), QStringLiteral("T-1"), QStringLiteral("Lamp socket"), {{kitchen, 4}});
            il::Add(*m, QStringLiteral("T-2"), QStringLiteral("Occupancy fan"), {{office, 1}});
            il::AssociatedToExisting(*m, QStringLiteral("T-6"), QStringLiteral("H-EXIT"), QStringLiteral("Battery pack"), {{office, 1}});
        });
        il::Store(*app);
        Open(made.file);
    }
    TSubControllerControlledItemsRecommended* OpenRecommended(const QString& areaID, const QString& areaName) {
        auto popup = std::make_unique<TSubControllerControlledItemsRecommended>();
        TSubControllerControlledItemsRecommendedDTO& d = *popup->dto;
        d.measureEngine = Controller().measureEngine.get();
        d.currentFile = made.file;
        d.controlname = QStringLiteral("Sensor");
        d.controlMeasureID = QStringLiteral("M-1");
        d.controlTransformationID = QStringLiteral("T-C");
        d.controlAreaID = areaID;
        d.controlAreaName = areaName;
        d.controlClassIdentifier = QStringLiteral("Control");
        return Show<TSubControllerControlledItemsRecommended>(std::move(popup));
    }
    // The control targets stored in the file's measures, as "area|mode|key|savings".
    QStringList StoredControlTargets() const {
        TMeasuresEngine engine;
        engine.SetFile(made.file);
        QStringList lines;
        const TransformationV1* t = engine.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-C"));
        for (const AreaTarget* target : t->actionV1->targets)
            for (const ControlTarget* c : target->controlTargets)
                lines << QStringLiteral("%1|%2|%3|%4")
                             .arg(c->areaCompareID == kitchen ? QStringLiteral("Kitchen") : QStringLiteral("Office"),
                                  c->filter->filterMode,
                                  c->filter->filterMode == QLatin1String("hash") ? c->filter->filterHash + u'/' + c->filter->classIdentifier
                                                                                 : c->filter->transformationID)
                             .arg(c->controlSavingsPercentage);
        return lines;
    }

    QString kitchen;
    QString office;
};

TEST_F(ControlledItemsRecommended, TicksBecomeControlTargetsWithClampedSavings) {
    MakeMeasuredFile(QStringLiteral("kitchen"));
    TSubControllerControlledItemsRecommended* popup = OpenRecommended(kitchen, QStringLiteral("Kitchen"));
    EXPECT_EQ(popup->Frame()->lblTitle->GetText(), QStringLiteral("Controlled Items of [Kitchen] - Sensor"));
    EXPECT_FALSE(popup->Frame()->lblMessage->Visible());
    const QStringList rows = Rows(*popup);
    // The control itself, the battery pack of the exit sign and the exit sign's class are
    // no candidates; every other row offers the control's default savings.
    for (const QString& row : rows) {
        EXPECT_FALSE(row.contains(QStringLiteral("Sensor"))) << row.toStdString();
        EXPECT_FALSE(row.contains(QStringLiteral("Battery pack"))) << row.toStdString();
        EXPECT_FALSE(row.contains(QStringLiteral("Exit sign"))) << row.toStdString();
        EXPECT_TRUE(row.startsWith(QStringLiteral(" |30|"))) << row.toStdString();
    }
    // An exchanged item shows as its recommendation; an item without options as itself.
    EXPECT_EQ(RowOf(*popup, QStringLiteral("[Kitchen] - T8 lamp")), -1);
    EXPECT_GE(RowOf(*popup, QStringLiteral("[Kitchen] - Fan")), 0);
    EXPECT_GE(RowOf(*popup, QStringLiteral("[Kitchen] - LED lamp kit")), 0);
    EXPECT_GE(RowOf(*popup, QStringLiteral("[Office] - Occupancy fan")), 0);
    Tick(*popup, QStringLiteral("[Kitchen] - Fan"));
    Tick(*popup, QStringLiteral("[Office] - Occupancy fan"));
    Tick(*popup, QStringLiteral("[Kitchen] - LED lamp kit"));
    TypeIntoCell(*popup, QStringLiteral("[Kitchen] - Fan"), 1, QStringLiteral("120"));
    TypeIntoCell(*popup, QStringLiteral("[Office] - Occupancy fan"), 1, QStringLiteral("-5"));
    TypeIntoCell(*popup, QStringLiteral("[Kitchen] - LED lamp kit"), 1, QStringLiteral("12.5x"));
    EXPECT_EQ(DialogTexts(), QStringList({"The value \"12.5x\" for Savings % is not a valid number. Please correct the "
                                          "number for [Kitchen] - LED lamp kit"}));
    EXPECT_TRUE(Drain());
    Screenshot(QStringLiteral("ItemControlledItemsRecommendedPopup"));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(StoredControlTargets(), QStringList({"Kitchen|hash|H-FAN/fan|100", "Kitchen|transformation|T-1|30",
                                                   "Office|transformation|T-2|0"}));
    EXPECT_TRUE(Settle());

    // Opened again: the ticks with their savings first; unticking deletes the target.
    popup = OpenRecommended(kitchen, QStringLiteral("Kitchen"));
    EXPECT_EQ(Rows(*popup).mid(0, 3), QStringList({"x|100|[Kitchen] - Fan", "x|30|[Kitchen] - LED lamp kit",
                                                   "x|0|[Office] - Occupancy fan"}));
    Tick(*popup, QStringLiteral("[Kitchen] - LED lamp kit"));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(StoredControlTargets(), QStringList({"Kitchen|hash|H-FAN/fan|100", "Office|transformation|T-2|0"}));
    EXPECT_TRUE(Settle());
}

TEST_F(ControlledItemsRecommended, AControlWithoutATargetInItsAreaKeepsNothing) {
    MakeMeasuredFile(QStringLiteral("office"));
    const QString measures = made.file->FileMeasures().ValueOrDefault(QString());
    TSubControllerControlledItemsRecommended* popup = OpenRecommended(kitchen, QStringLiteral("Kitchen"));
    ASSERT_TRUE(popup->Frame()->lblMessage->Visible());
    EXPECT_EQ(popup->Frame()->lblMessage->GetText(), TSubControllerControlledItemsRecommended::kNoControlTarget);
    EXPECT_TRUE(popup->Frame()->sgControlledItems->Columns(1)->ReadOnly());
    Tick(*popup, QStringLiteral("[Kitchen] - Fan"));
    ASSERT_GE(RowOf(*popup, QStringLiteral("[Kitchen] - Fan")), 0);
    EXPECT_TRUE(Rows(*popup)[RowOf(*popup, QStringLiteral("[Kitchen] - Fan"))].startsWith(u' '));
    Screenshot(QStringLiteral("ItemControlledItemsNoTarget"));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(made.file->FileMeasures().ValueOrDefault(QString()), measures);
    EXPECT_TRUE(Settle());
}

// A downloaded measures text whose lists hold null entries (a target of the control,
// a control target) opens with them passed over (logged) and keeps the control
// targets there are.
TEST_F(ControlledItemsRecommended, NullTargetsAndControlTargetsAreSkipped) {
    MakeMeasuredFile(QStringLiteral("kitchen"));
    Leave();  // the screen writes its measures back when it goes: before they are changed here
    il::EditMeasures(made.file, [&](TMeasures& measures, Proposals&) {
        for (Measure* m : measures.items)
            for (TransformationV1* t : m->transformations)
                if (t->id == QStringLiteral("T-C")) {
                    AreaTarget* target = t->actionV1->targets[0];
                    auto* fan = new ControlTarget();
                    fan->areaCompareID = kitchen;
                    fan->controlSavingsPercentage = 40;
                    fan->filter = std::make_unique<Filter>();
                    fan->filter->filterMode = QStringLiteral("hash");
                    fan->filter->filterHash = QStringLiteral("H-FAN");
                    target->controlTargets.Add(nullptr);
                    target->controlTargets.Add(fan);
                    t->actionV1->targets.Insert(0, nullptr);
                }
    });
    il::Store(*app);
    testsupport::LogCapture log;
    Open(made.file);
    TSubControllerControlledItemsRecommended* popup = OpenRecommended(kitchen, QStringLiteral("Kitchen"));
    EXPECT_FALSE(popup->Frame()->lblMessage->Visible());
    EXPECT_EQ(Rows(*popup).value(0), QStringLiteral("x|40|[Kitchen] - Fan"));
    EXPECT_FALSE(log.LinesWith(QStringLiteral("Controlled items: targets of the control's transformation: a null entry is skipped"))
                     .isEmpty());
    EXPECT_FALSE(log.LinesWith(QStringLiteral("Controlled items: control targets: a null entry is skipped")).isEmpty());
    Tick(*popup, QStringLiteral("[Office] - Occupancy fan"));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());
    TMeasuresEngine engine;
    ASSERT_TRUE(engine.SetFile(made.file));
    const TransformationV1* t = engine.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-C"));
    ASSERT_NE(t, nullptr);
    QStringList kept;
    for (const AreaTarget* target : t->actionV1->targets)
        if (target)
            for (const ControlTarget* c : target->controlTargets)
                if (c) kept << (c->filter->filterMode == QLatin1String("hash") ? c->filter->filterHash : c->filter->transformationID);
    EXPECT_EQ(kept, QStringList({"H-FAN", "T-2"}));
}

// The control's history or the file's configuration that does not read stops the
// pop-up before it shows: the error is said, nothing stays over the item list, no
// link is written, and the screen's back button still leaves it.
TEST_F(ControlledItemsPopups, TextsThatDoNotReadAreReportedAndTheScreenAnswers) {
    const struct {
        const char* name;
        bool history;
    } cases[] = {{"the control's history", true}, {"the file's configuration", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closes = 0;
        MakeFile(QString());
        Open(made.file);
        const QString configuration = made.file->Configuration().ValueOrDefault(QString());
        if (c.history) Control()->SetHistory(QStringLiteral("{\"stages\":[{\"state\":\"hisLost\"}]}"));
        else made.file->SetConfiguration(QStringLiteral("{\"stages\":"));
        const int children = int(Screen().Controls().size());
        const size_t shown = dialogs.Records().size();
        TSubControllerControlledItemsExisting* popup = OpenExisting();
        EXPECT_FALSE(popup->IsPresented());
        EXPECT_EQ(int(Screen().Controls().size()), children);
        ASSERT_EQ(dialogs.Records().size(), shown + 1);
        EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Error);
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(Links().isEmpty());
        EXPECT_TRUE(Drain());
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Held(), nullptr);
        // Leaving stamps the file and its items, which reads these texts: the item
        // list's, not the pop-up's, so they are whole again.
        Control()->SetHistory(QString());
        made.file->SetConfiguration(configuration);
        Tap(Screen().NavigationHeader1->btnLeft);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Current(), TViewEnum::Home);
    }
}

}  // namespace
