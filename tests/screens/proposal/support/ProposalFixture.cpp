/*
 * Turns short specs into stored programs and files, and drives the proposal workspace on the main
 * form through its window. A test usually calls MakeProgram and MakeFile, then Enter, and then
 * reads or taps the item grid through the controller and the view. Both makers and Enter go
 * through StartSignedIn, so the sign-in happens in whichever runs first. The program made last is
 * kept in `program`, and MakeFile puts its file under it. Measures and engine changes are written
 * as documents of the file and saved, so the workspace finds them when it is presented.
 */
#include "tests/screens/proposal/support/ProposalFixture.h"

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PlaceholderView.h"
#include "app/PresentationController.h"
#include "app/ProgramCaches.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/json/JsonBinding.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListBox.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalScreens.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/proposal/ReportServerLink.h"
#include "tests/support/MeasureBuilders.h"

#include <map>

namespace proposaltest {

// The server link has to exist before RegisterProposalScreens, which takes it by reference; the
// fixture keeps it in `servers`. The two placeholders let the workspace move to these screens
// without their real views.
void ProposalFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    screentest::ScreenFixture::RegisterScreens(registry, application);
    servers = std::make_unique<TReportServerLink>(application, serverPort);
    RegisterProposalScreens(registry, application, *servers);
    registry.Register(TViewEnum::CaseData, PlaceholderScreen(TViewEnum::CaseData));
    registry.Register(TViewEnum::BuildingInfo, PlaceholderScreen(TViewEnum::BuildingInfo));
}

void ProposalFixture::TearDown() {
    screentest::ScreenFixture::TearDown();
    files.reset();
}

// Can be called repeatedly: a set `files` marks the sign-in as done, and Start runs only while no
// screen is current.
void ProposalFixture::StartSignedIn() {
    if (!files) {
        SignIn();
        files = std::make_unique<testsupport::StoredFileBuilder>(*app);
    }
    if (Current() == TViewEnum::None) Start();
}

// Writes the funding source and report documents only for lists that are not empty, and the tax
// expression only when it has text. The material tax is set in either case, so the default
// argument stores null.
TIBF_Program* ProposalFixture::MakeProgram(const std::vector<FundingSourceSpec>& sources,
                                           const std::vector<std::pair<QString, QString>>& reports,
                                           rtl::Nullable<double> taxMaterial, const QString& taxExpression) {
    StartSignedIn();
    QStringList names;
    for (const FundingSourceSpec& source : sources) names << source.name;
    program = files->AddProgram(QStringLiteral("Residential Lighting"), names);
    if (!sources.empty()) {
        TFundingSources document;
        for (const FundingSourceSpec& spec : sources) {
            auto* source = new FundingSource();
            source->name = spec.name;
            source->defaultIncentivePercentage = spec.defaultIncentivePercentage;
            for (const PriceRow& row : spec.prices) {
                auto* cost = new FundingSourceCost();
                cost->catalogItemID = row.catalogItemID;
                cost->materialPrice = row.materialPrice;
                cost->installationPrice = row.installationPrice;
                source->costItems.Add(cost);
            }
            document.fundingSources.Add(source);
        }
        program->SetFundingSources(json::ObjectToJsonString(&document));
    }
    if (!reports.empty()) {
        ProgramReports document;
        int n = 0;
        for (const auto& [title, content] : reports) {
            auto* report = new ProgramReport();
            // The counter is raised before use, so the first report is "R-1" and the second "R-2".
            report->id = QStringLiteral("R-%1").arg(++n);
            report->title = title;
            // Stored as the server sends it: Base64 of a zlib stream (qCompress puts
            // the length in front of it).
            report->content = QString::fromLatin1(qCompress(content.toUtf8()).mid(4).toBase64());
            document.reports.Add(report);
        }
        program->SetReports(json::ObjectToJsonString(&document));
    }
    program->SetTaxMaterial(taxMaterial);
    if (!taxExpression.isEmpty()) program->SetTaxMaterialExpression(taxExpression);
    app->ObjectManager()->Update(program);
    app->ObjectManager()->Flush();
    // Loaded last, when the program already carries its documents and taxes and has been flushed.
    app->Caches().LoadProgram(*program);
    return program;
}

// Works in two rounds, because options refer to areas by compare id and to items by hash, and both
// are known only after the file was saved. Area and item names are the keys between the specs, so
// they should be unique unless items are meant to share a hash.
TIBF_File* ProposalFixture::MakeFile(int kind, const std::vector<AreaSpec>& areas, const std::vector<OptionSpec>& options,
                                     const std::function<void(testsupport::FileBuilder&)>& configure) {
    StartSignedIn();
    if (!program) MakeProgram();
    testsupport::FileBuilder builder = files->File(QStringLiteral("Acme Bakery"));
    builder.Kind(kind).Program(program).Stage(1).Address(QStringLiteral("12 Main St"), QStringLiteral("Springfield"),
                                                         QStringLiteral("62701"), QStringLiteral("IL"));
    for (const AreaSpec& area : areas) builder.Area(area.name, int(area.items.size()));
    if (configure) configure(builder);
    const testsupport::StoredFile made = builder.Save();
    // The items as the areas describe them; saving again gives them their content hash.
    std::map<QString, QString> areaIDs;
    // Runs on across the areas: with two item specs in the first area and one in the second, items
    // 0 and 1 belong to the first and item 2 to the second. This relies on the builder returning
    // items in the order of the Area calls.
    size_t next = 0;
    for (size_t a = 0; a < areas.size(); ++a) {
        areaIDs[areas[a].name] = made.areas[a]->CompareID().Value().ToString();
        for (const ItemSpec& spec : areas[a].items) {
            TIBF_AreaItem* item = made.items[next++];
            item->SetName(spec.name);
            item->SetClassIdentifier(spec.classIdentifier);
            item->SetItemCount(spec.count);
            // Items of one kind share their content hash (no class mapping gives one here).
            item->SetAreaItemHashID(QStringLiteral("H-") + spec.name);
        }
    }
    app->SaveAnchor();
    std::map<QString, QString> hashes;
    // Read back after the save, so the transformations refer to the hash the items then carry.
    for (TIBF_AreaItem* item : made.items) hashes[item->Name()] = item->AreaItemHashID();

    if (!options.empty()) {
        TMeasures measures;
        Proposals proposals;
        std::map<QString, Measure*> byID;
        for (const OptionSpec& spec : options) {
            // A reference to the map's slot: the first option naming a measure creates it and
            // later ones join it. Options for M-1, M-1 and M-2 give two measures.
            Measure*& measure = byID[spec.measure];
            if (!measure) measure = NewMeasure(measures, spec.measure, QStringLiteral("Collection"));
            // An addition has no existing item and gets an empty hash. An option with `follows`
            // becomes an accessory of that transformation, and its `operation` then has no effect.
            const bool hashed = spec.operation != QLatin1String("add") && spec.follows.isEmpty();
            TransformationV1* t = spec.follows.isEmpty()
                                      ? NewTransformation(*measure, spec.id, spec.operation,
                                                          hashed ? hashes[spec.existingItem] : QString())
                                      : NewAccessory(*measure, spec.id, spec.follows, {});
            for (const auto& [area, count] : spec.targets) {
                auto* target = new AreaTarget();
                // The lookup gives an empty id for an unknown name instead of failing, so targets
                // must spell the area as its spec does.
                target->areaCompareID = areaIDs[area];
                target->count = count;
                t->actionV1->targets.Add(target);
            }
            // Serves only to be serialized into the action. Material and labor costs go both into
            // it and onto the action; prices and taxes go onto the action alone.
            TIBF_AreaItem newItem;
            newItem.SetName(spec.newName);
            newItem.SetClassIdentifier(spec.newClass);
            newItem.SetMaterialCost(spec.costs.costMaterial);
            newItem.SetLaborCost(spec.costs.costLabor);
            t->actionV1->jsonObject = SerializeAreaItemToBase64(&newItem);
            t->actionV1->unitItemCost = spec.costs.costMaterial;
            t->actionV1->unitInstallationCost = spec.costs.costLabor;
            t->actionV1->unitItemPrice = spec.costs.priceMaterial;
            t->actionV1->unitInstallationPrice = spec.costs.priceLabor;
            t->actionV1->unitMaterialTax = spec.costs.taxMaterial;
            t->actionV1->unitInstallationTax = spec.costs.taxInstallation;
        }
        StoreProposalDocuments(made.file, &measures, &proposals);
        app->SaveAnchor();
    }
    return made.file;
}

// A failed assertion leaves this helper but not the calling test. The engine lives only for this
// call, so `change` must not keep pointers into it.
void ProposalFixture::WithEngine(TIBF_File* file, const std::function<void(TMeasuresEngine&)>& change) {
    TMeasuresEngine engine;
    ASSERT_TRUE(engine.SetFile(file));
    change(engine);
    ASSERT_TRUE(engine.UpdateFile());
    app->SaveAnchor();
}

// Uses a fresh engine, so the titles come from the file's documents and not from what the open
// workspace holds. A file without proposals gives an empty list.
QStringList ProposalFixture::ProposalTitles(TIBF_File* file) {
    TMeasuresEngine engine;
    engine.SetFile(file);
    QStringList titles;
    if (const Proposals* proposals = engine.GetProposals())
        for (const Proposal* proposal : proposals->items) titles << proposal->title;
    return titles;
}

void ProposalFixture::Enter(TIBF_File* file) {
    StartSignedIn();
    // Set before the view is presented, since PresentView is given no file.
    app->SetCurrentFile(file);
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::EditProposalNew));
    Drain();
}

void ProposalFixture::Leave() {
    Tap(View()->NavigationHeader1->btnLeft);
    EXPECT_TRUE(Settle());
}

TProposalViewNew* ProposalFixture::View() const { return Frame<TProposalViewNew>(TViewEnum::EditProposalNew); }

TControllerProposalNew& ProposalFixture::Ctl() const { return View()->ProposalController(); }

QStringList ProposalFixture::Column(int col) const {
    QStringList texts;
    for (int row = 0; row < View()->sgProposedItems->RowCount(); ++row) texts << Ctl().CellText(col, row);
    return texts;
}

QString ProposalFixture::RowText(int row) const {
    QStringList cells;
    // Starts at the proposed item column and stops before kColumnCount, which leaves out column 0.
    for (int col = TControllerProposalNew::colPiProposedItem; col < TControllerProposalNew::kColumnCount; ++col)
        cells << Ctl().CellText(col, row);
    return cells.join(QStringLiteral(" | "));
}

void ProposalFixture::TapCell(int col, int row) {
    ui::Grid* grid = View()->sgProposedItems;
    // Scrolling comes first because it can move the cell's rectangle. That rectangle is relative
    // to the grid, so the grid's own corner is added to the cell's centre: a grid at 100 with a
    // cell from 20 to 60 is tapped at 140.
    grid->ScrollToRow(row);
    const ui::RectF cell = grid->CellRect(col, row);
    const ui::RectF at = grid->AbsoluteRect();
    TapAt(QPointF(at.left + (cell.left + cell.right) / 2, at.top + (cell.top + cell.bottom) / 2));
}

void ProposalFixture::Pick(ui::ComboBox* box, int index) {
    Tap(box);
    // The list's items can be tapped only once it is open.
    ASSERT_TRUE(box->DroppedDown());
    Tap(box->ListBox()->ItemByIndex(index));
}

ui::RecordingWebView* ProposalFixture::ReportView() const {
    // Null when the view is not a recording one; the fixture's web view factory scope is what
    // supplies recording views.
    return dynamic_cast<ui::RecordingWebView*>(Ctl().webCostAndSavings->View());
}

QString ProposalFixture::LastDialog() const {
    const auto& records = dialogs.Records();
    // Empty when no dialog was shown, so a comparison fails instead of reading from an empty list.
    return records.empty() ? QString() : records.back().text;
}

}  // namespace proposaltest
