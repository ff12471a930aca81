// The fake server program's fuller fixture, served in-process: the application signs in
// and synchronises as the welcome screen does, through the real synchronisation job
// into a real store, and every screen's data is read back through the code the screens
// use (a second object manager on the same store for what was stored): the three files
// with their kinds, states, dates and clients; item, client, building and project
// editors built by the detail-screen generator; the audit steps with the dynamic UI
// configuration they set; value lists, funding sources with prices, the reports, the
// fillable PDF through the PDF layer, and the catalogue through its search. Then an
// upload of a file marked done: the fixture keeps the file, its photos and documents
// field by field and no longer assigns it, so the next download leaves it off the
// device; asked to, it assigns it again as Done, and the file arrives Done. Last, the
// day's data changed so that one file's texts or lists do not read: the download
// refuses that file and names why, and keeps everything else; a program's report
// template that does not unpack costs that report alone, and a file whose reply breaks
// off on every try is named after its tries while the other files are stored.

#include "app/StartupObject.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/FileStates.h"
#include "casefile/ReportHelper.h"
#include "casefile/StageHelpers.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/ExpressionDocuments.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "documents/SignableDocuments.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/proposal/FundingSources.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ClassMappings.h"
#include "model/ContentHash.h"
#include "model/FileInfo.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/log/WorkerThread.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Form.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "sync/FilesClient.h"
#include "sync/ServerConnection.h"
#include "sync/SyncJob.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/StoreDump.h"
#include "tests/sync/support/DroppingProxy.h"
#include "tools/fakeserver/DayFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>

namespace {

using fakeserver::DayFixture;

// The stages of the welcome screen's first synchronisation, and the photo download.
const std::vector<TKVESyncStage> kFirstSynchronisation = {
    kvessConnect,  kvessGetUser,                kvessGetDefinitions, kvessGetPrograms, kvessGetAreaItems,
    kvessGetFiles, kvessPostDownloadActivities, kvessGetLogos,       kvessGetPhotos,   kvessDisConnect};

// Log lines that say something the server sent could not be read or used.
const QRegularExpression kTrouble(QStringLiteral("invalid value type|Hash Changed|SCRIPT ERROR|\\[EXCEPT\\]|"
                                                 "Unkown property type|Unsupported value list|not a |cannot|failed"),
                                  QRegularExpression::CaseInsensitiveOption);

class DayFixtureTest : public screentest::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        day = std::make_unique<DayFixture>(*server);
    }

    // The lines of the editors the generator builds for the object, or the error it raised.
    QStringList EditorLines(TBOBaseObject* bo, QString& error, QStringList* valueListEntries = nullptr) {
        ui::Layout parent;
        parent.SetWidth(700);
        TLayoutGenerator generator(std::make_unique<TLayoutStrategyOneColumn>(), false);
        QStringList lines;
        try {
            generator.GenerateLayout(bo, &parent, true, false);
            for (const auto& item : generator.GetBOEditorAdapter()->GetItems()) {
                lines << item->boProperty->Name();
                if (auto* combo = dynamic_cast<ui::ComboBox*>(item->editor); combo && valueListEntries)
                    *valueListEntries << item->boProperty->Name() + QStringLiteral(": ") + combo->Items().ToStringList().join(u'|');
            }
        } catch (const rtl::Exception& e) {
            error = e.Message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        generator.ClearLayout(bo, &parent);
        return lines;
    }

    // Signs in with the first synchronisation and renames the bakery's client as an
    // editor does, marking the file done when `done`; the work is saved, not sent.
    void EditTheBakery(bool done) {
        SignIn();
        ASSERT_TRUE(Synchronise(kFirstSynchronisation));
        AfterFirstSynchronisation();
        TIBF_File* file = LocalFile(DayFixture::SiteAssessmentID());
        ASSERT_NE(file, nullptr);
        app->SetCurrentFile(file);
        file->ClientInfo()->SetCompany(QStringLiteral("Harbor Street Bakery & Cafe"));
        app->UpdateHash(file, true, true);
        if (done) MarkFileAsDone(file);
        app->SaveAnchor();
        app->SetCurrentFile(nullptr);
    }

    // The bakery edited and marked done, then synchronised as "Sync All" does (upload,
    // then download).
    void UploadTheBakeryDone() {
        ASSERT_NO_FATAL_FAILURE(EditTheBakery(true));
        QString error;
        ASSERT_TRUE(Synchronise({kvessConnect, kvessPostPhotos, kvessPostFiles, kvessPostUploadActivities, kvessGetFiles,
                                 kvessPostDownloadActivities, kvessDisConnect},
                                &error))
            << error.toStdString();
        // The store as a start reads it.
        app->ResetAccountObjects();
        app->Database()->ClearObjectManager();
        app->StartupObject().ReloadSettings();
        app->StartupObject().CheckAnchorObject();
    }

    std::unique_ptr<DayFixture> day;
};

TEST_F(DayFixtureTest, TheFirstSynchronisationBringsEveryScreenItsData) {
    testsupport::LogCapture log;
    ASSERT_TRUE(day->MissingScripts().isEmpty()) << "scripts/setup installs the packages the report pages carry inline: "
                                                 << day->MissingScripts().join(u' ').toStdString();
    SignIn();
    QString error;
    ASSERT_TRUE(Synchronise(kFirstSynchronisation, &error)) << error.toStdString();
    AfterFirstSynchronisation();

    // ---- what was stored, read through a second object manager on the same store
    TLocalDatabase second;
    orm::TObjectManager& store = *second.ObjectManager();
    struct FileCase {
        QString id;
        TEnumFileType type;
        TEnumFileState state;
        const char* company;
        const char* assessed;  // the last configuration stage's assessment date (UTC)
        QString program;
        int areas;
        QStringList documents;
    };
    const FileCase files[] = {
        {DayFixture::SiteAssessmentID(), TEnumFileType::SiteAssessmentData, TEnumFileState::InProgress, "Harbor Street Bakery",
         "2025-06-03T13:30:00.000Z", DayFixture::LightingProgramID(), 4, {"Service Agreement", "Site Sketch"}},
        {DayFixture::InstallationID(), TEnumFileType::InstallationData, TEnumFileState::InProgress, "Northside Dental",
         "2025-06-04T12:00:00.000Z", DayFixture::LightingProgramID(), 3, {"Service Agreement"}},
        {DayFixture::InspectionID(), TEnumFileType::VerificationData, TEnumFileState::New, "Lakeview Public Library",
         "2025-06-05T14:30:00.000Z", DayFixture::SmallBusinessProgramID(), 2, {"Service Agreement", "Installation Photos"}},
    };
    ASSERT_EQ(store.FindAll<TIBF_File>().Count(), 3);
    for (const FileCase& c : files) {
        SCOPED_TRACE(c.company);
        auto* file = store.Find<TIBF_File>(rtl::TGUID::FromString(c.id));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->FileType(), c.type);
        EXPECT_EQ(file->FileState(), c.state);
        ASSERT_NE(file->ClientInfo(), nullptr);
        EXPECT_EQ(file->ClientInfo()->Company(), QString::fromLatin1(c.company));
        EXPECT_FALSE(file->ClientInfo()->StreetAddress1().isEmpty());
        ASSERT_NE(file->_Program(), nullptr) << "the file is linked to its program";
        EXPECT_EQ(file->_Program()->ID.ToString(), c.program);
        ASSERT_NE(file->BuildingInfo(), nullptr);
        ASSERT_NE(file->ProjectInfo(), nullptr);
        EXPECT_EQ(file->Areas()->Count(), c.areas);
        const std::unique_ptr<JSONModel_FileConfigItems> configuration =
            JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault());
        ASSERT_NE(configuration->GetLast(), nullptr);
        EXPECT_EQ(configuration->GetLast()->fileType, c.type);
        EXPECT_EQ(rtl::DateTimeToIso(configuration->GetLast()->assessmentDateTime), QString::fromLatin1(c.assessed));
        const std::unique_ptr<TSignableDocuments> documents =
            json::JsonToObject<TSignableDocuments>(QStringView(file->SignableDocuments().ValueOrDefault()));
        ASSERT_NE(documents, nullptr);
        QStringList names;
        for (const TSignableDocument* d : documents->documents) names << d->name;
        EXPECT_EQ(names, c.documents);
        // Every item carries the hash its class mapping gives it (nothing to rehash).
        for (TIBF_Area* area : *file->Areas())
            for (TIBF_AreaItem* item : *area->AreaItems()) {
                EXPECT_EQ(item->AreaItemHashID(), GetObjectMD5Hash(*item)) << item->Name().toStdString();
                EXPECT_NE(GetObjectMD5Hash(*item), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E")) << "no mapping for "
                                                                                                      << item->ClassIdentifier().toStdString();
            }
        // Measures and proposals read as the engine reads them.
        EXPECT_NO_THROW(ReadMeasuresDocument(file->FileMeasures()));
        EXPECT_NO_THROW(ReadProposalsDocument(file->FileProposals()));
    }
    auto* assessment = store.Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID()));
    EXPECT_EQ(assessment->Utilities()->Count(), 1);
    EXPECT_EQ(assessment->Operating_Schedules()->Count(), 3);
    EXPECT_EQ(assessment->ToDo()->Count(), 1);
    EXPECT_EQ(assessment->ClientInfo()->S100_10().ValueOrDefault(), QStringLiteral("CLR-2025-0417"));
    // Comma texts read through the program's own reader, as the program wrote them:
    // each name whole (a name with a blank quoted), each naming what it selects.
    const auto expectCommaText = [](const rtl::Nullable<QString>& text, const QStringList& names,
                                    const QStringList& known, const char* what) {
        SCOPED_TRACE(what);
        const QStringList read = rtl::SplitCommaText(text.ValueOrDefault());
        EXPECT_EQ(read, names);
        if (text.HasValue()) {
            EXPECT_EQ(rtl::JoinCommaText(read), text.Value()) << "not as the program writes it";
        }
        for (const QString& name : read) EXPECT_TRUE(known.contains(name)) << name.toStdString();
    };
    QStringList classIdentifiers;
    for (const TIBF_AreaItemClassMappingModule* module : store.FindAll<TIBF_AreaItemClassMappingModule>())
        for (const TIBF_AreaItemClassMapping* entry : *module->ClassMappings()) classIdentifiers << entry->ClassIdentifier();
    for (const char* name : {"Harbor Street Bakery", "Northside Dental", "Lakeview Public Library"}) {
        const FileCase& c = *std::find_if(std::begin(files), std::end(files),
                                          [&](const FileCase& f) { return qstrcmp(f.company, name) == 0; });
        auto* file = store.Find<TIBF_File>(rtl::TGUID::FromString(c.id));
        ASSERT_NE(file, nullptr);
        SCOPED_TRACE(name);
        QStringList sourceNames;
        const std::unique_ptr<TFundingSources> sources = ReadFundingSources(file->_Program()->FundingSources().ValueOrDefault());
        for (const FundingSource* source : sources->fundingSources) sourceNames << source->name;
        const QStringList selected = c.id == DayFixture::SiteAssessmentID()
                                         ? QStringList{"Utility Rebate", "State Energy Fund"}
                                         : QStringList{"Utility Rebate"};
        expectCommaText(file->SelectedFundingSources(), selected, sourceNames, "SelectedFundingSources");
        expectCommaText(file->SelectedPrograms(), {}, {}, "SelectedPrograms");
        const std::unique_ptr<Proposals> fileProposals = ReadProposalsDocument(file->FileProposals());
        for (const Proposal* proposal : fileProposals->items)
            expectCommaText(proposal->classIdentifierFilter, {}, classIdentifiers,
                            "a proposal's classIdentifierFilter");
    }
    for (const TIBF_AreaItemClassMappingModule* module : store.FindAll<TIBF_AreaItemClassMappingModule>())
        for (TIBF_AreaItemClassMapping* entry : *module->ClassMappings()) {
            SCOPED_TRACE(entry->ClassIdentifier().toStdString());
            QStringList groups;
            for (const TIBF_MappingProperty* property : *entry->Properties()) groups << property->DisplayGroup();
            expectCommaText(entry->DisplayGroups(), rtl::SplitCommaText(entry->DisplayGroups()), groups, "DisplayGroups");
        }
    EXPECT_EQ(ReadMeasuresDocument(assessment->FileMeasures())->items.Count(), 2);
    const std::unique_ptr<Proposals> proposals = ReadProposalsDocument(assessment->FileProposals());
    ASSERT_EQ(proposals->items.Count(), 1);
    EXPECT_EQ(proposals->items[0]->measureIDs.Count(), 1);
    auto* installation = store.Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::InstallationID()));
    const std::unique_ptr<JSONModel_FileConfigItems> installStages =
        JSONModel_FileConfigItems::FromString(installation->Configuration().ValueOrDefault());
    EXPECT_TRUE(installStages->GetLast()->useInstallerTimes);
    ASSERT_NE(installStages->GetLast()->installerIDs, nullptr);
    EXPECT_EQ(installStages->GetLast()->installerIDs->items.Count(), 2);
    EXPECT_EQ(installStages->GetLast()->additionalMaterials->items.Count(), 2);

    // The installer's and the inspector's files: every item in the stage as their item
    // lists take it, every measure on items and areas of the file, nothing done yet.
    struct StageCase {
        QString id;
        JSONModel_AreaItemHistoryItemState open;
        int planned;
    };
    for (const StageCase& c : {StageCase{DayFixture::InstallationID(), JSONModel_AreaItemHistoryItemState::hisNotInstalled, 17},
                               StageCase{DayFixture::InspectionID(), JSONModel_AreaItemHistoryItemState::hisNotInspected, 64}}) {
        auto* file = store.Find<TIBF_File>(rtl::TGUID::FromString(c.id));
        ASSERT_NE(file, nullptr);
        SCOPED_TRACE(file->ClientInfo()->Company().toStdString());
        const int stage = JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault())->GetLastStageID();
        QStringList hashes;
        for (TIBF_Area* area : *file->Areas())
            for (TIBF_AreaItem* item : *area->AreaItems()) {
                hashes << item->AreaItemHashID();
                const std::unique_ptr<JSONModel_AreaItemHistoryItems> history =
                    JSONModel_AreaItemHistoryItems::FromString(item->History().ValueOrDefault());
                const JSONModel_AreaItemHistoryStage* last = history->stages.Count() ? history->stages.Last() : nullptr;
                ASSERT_NE(last, nullptr) << item->Name().toStdString();
                EXPECT_EQ(last->stageID, stage);
                EXPECT_EQ(last->state, c.open);
            }
        app->SetCurrentFile(LocalFile(c.id));
        TMeasuresEngine engine;
        engine.SetFile(LocalFile(c.id));
        for (const Measure* measure : engine.GetMeasures()->items)
            for (const TransformationV1* t : measure->transformations) {
                if (t->filter->filterMode == QLatin1String("hash")) {
                    EXPECT_TRUE(hashes.contains(t->filter->filterHash)) << t->id.toStdString();
                }
                for (const AreaTarget* target : t->actionV1->targets)
                    EXPECT_NE(FindAreaByCompareID(LocalFile(c.id), target->areaCompareID), nullptr) << target->areaCompareID.toStdString();
            }
        int32_t installed = -1, planned = -1;
        engine.CollectInstallationProgressForFile(false, QString(), installed, planned, file->FileType());
        EXPECT_EQ(planned, c.planned);
        EXPECT_EQ(installed, 0);
        app->SetCurrentFile(nullptr);
    }

    // ---- class mappings of known kinds, and editors the generator builds for each kind
    const QStringList known = {QStringLiteral("string"), QStringLiteral("nullable<system.string>"),
                               QStringLiteral("nullable<system.double>"), QStringLiteral("nullable<system.integer>"),
                               QStringLiteral("nullable<system.boolean>"), QStringLiteral("double"), QStringLiteral("integer"),
                               QStringLiteral("boolean")};
    for (const QString& classIdentifier : {QStringLiteral("LED"), QStringLiteral("Fluorescent"), QStringLiteral("HID"),
                                           QStringLiteral("OccSensor"), QStringLiteral("RTU"), QStringLiteral("CommercialClient"),
                                           QStringLiteral("CommercialBuilding"), QStringLiteral("StandardProject")}) {
        const std::shared_ptr<const TAreaItemClassMapping> mapping = AreaItemClassMappings().GetMapping(classIdentifier);
        ASSERT_NE(mapping, nullptr) << classIdentifier.toStdString();
        EXPECT_FALSE(mapping->Properties().empty()) << classIdentifier.toStdString();
        for (const auto& property : mapping->Properties())
            EXPECT_TRUE(known.contains(property->DataType().toLower()))
                << classIdentifier.toStdString() << "." << property->Name().toStdString() << ": " << property->DataType().toStdString();
    }
    TIBF_File* current = LocalFile(DayFixture::SiteAssessmentID());
    ASSERT_NE(current, nullptr);
    app->SetCurrentFile(current);
    app->SetCurrentProgram(current->_Program());
    struct EditorCase {
        const char* what;
        TBOBaseObject* bo;
        QStringList mustShow;
    };
    TIBF_Area* sales = (*current->Areas())[0];
    TIBF_Area* roof = (*current->Areas())[3];
    const EditorCase editors[] = {
        {"item info", (*sales->AreaItems())[0], {"Lamp Type", "Wattage", "Lamps per Fixture", "Operating_Schedule"}},
        {"item info of a rooftop unit", (*roof->AreaItems())[0], {"Cooling Capacity (tons)", "SEER", "Economizer"}},
        {"client info", current->ClientInfo(), {"Company", "Street Address", "Utility Company", "Project Number", "Tax Exempt"}},
        {"building info", current->BuildingInfo(), {"Building Type", "Total Area (sq ft)", "Year Built", "Heated"}},
        {"project info", current->ProjectInfo(), {"Project Name", "Purchase Order", "Phase", "Budget", "Rush Job"}},
    };
    for (const EditorCase& c : editors) {
        SCOPED_TRACE(c.what);
        QString generatorError;
        QStringList lists;
        const QStringList lines = EditorLines(c.bo, generatorError, &lists);
        EXPECT_TRUE(generatorError.isEmpty()) << generatorError.toStdString();
        for (const QString& name : c.mustShow) EXPECT_TRUE(lines.contains(name)) << name.toStdString() << " in " << lines.join(u',').toStdString();
        // A closed value list offers the program's entries.
        for (const QString& entries : lists) EXPECT_FALSE(entries.endsWith(QStringLiteral(": "))) << entries.toStdString();
    }

    // ---- programs: funding sources with prices, value lists with vendors, reports, steps
    ASSERT_EQ(store.FindAll<TIBF_Program>().Count(), 2);
    TAreaItemLookup lookup;
    lookup.Initialize();
    ASSERT_TRUE(testsupport::PumpUntil([&lookup] { return lookup.IsListAvailable() && !lookup.IsThreadRunning(); }, 20000));
    lookup.Filter(QString(), nullptr, QString(), true, true, QString(), nullptr, {}, false, false);
    QStringList captions;
    for (const TBOSearchItem* row : lookup.FilteredList()) captions << row->objectCaption;
    for (TIBF_Program* program : store.FindAll<TIBF_Program>()) {
        SCOPED_TRACE(program->Title().toStdString());
        std::unique_ptr<TFundingSources> sources;
        ASSERT_NO_THROW(sources = ReadFundingSources(program->FundingSources().ValueOrDefault()));
        ASSERT_EQ(sources->fundingSources.Count(), 2);
        EXPECT_EQ(sources->fundingSources[0]->name, QStringLiteral("Utility Rebate"));
        for (const FundingSource* source : sources->fundingSources)
            for (const FundingSourceCost* cost : source->costItems) {
                EXPECT_GT(cost->materialPrice, 0) << cost->catalogItemID.toStdString();
                EXPECT_TRUE(captions.contains(cost->catalogItemID)) << "priced but not in the catalogue: " << cost->catalogItemID.toStdString();
            }
        bool manual = false;
        EXPECT_EQ(GetValueListValues(program, QStringLiteral("IBF_VL_FuelProvider_natural_gas"), manual),
                  (QStringList{"Bay State Gas", "Harbor Gas Service"}));
        EXPECT_TRUE(GetProgramValueListNames(program).contains(QStringLiteral("IBF_VL_FuelProvider_electricity")));
        const std::unique_ptr<JSONAuditScripts> steps = JSONAuditScripts::FromJSONString(program->AuditScriptItems().ValueOrDefault());
        ASSERT_NE(steps, nullptr);
        EXPECT_EQ(steps->scripts.Count(), 6);
    }
    TReportHelper reports;
    reports.SetFile(current);
    ASSERT_EQ(reports.GetReportNames(), (QStringList{"Cost Saving Analysis", "Measure List"}));
    const QString report = reports.GetReport(0);
    EXPECT_TRUE(report.contains(QStringLiteral("html2pdf")) && report.contains(QStringLiteral("SignaturePad")));
    EXPECT_TRUE(report.contains(QStringLiteral("/report/pdf")) && report.contains(QStringLiteral("/photos/photo")));
    // Self-contained: no script or style from a remote host, only the report server addressed.
    static const QRegularExpression remote(QStringLiteral("(?:src|href)\\s*=\\s*[\"']?(?:https?:)?//"),
                                           QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(remote.match(report).hasMatch());
    EXPECT_TRUE(report.contains(QStringLiteral("const base = \"http://127.0.0.1:31500\"")));
    // It waits for a hand: its own script (the last one) puts no signature on the pad and
    // files only from its button "File the signed report" (the program's day test signs
    // and files it through the window).
    const QString own = report.mid(report.lastIndexOf(QStringLiteral("<script>")));
    EXPECT_FALSE(own.contains(QStringLiteral("fromData(")));
    EXPECT_EQ(own.count(QStringLiteral("fileReport()")), 2) << "its definition and the button's call";
    EXPECT_TRUE(report.contains(QStringLiteral("<button id=\"send\">File the signed report</button>")));

    // ---- the audit steps of the site assessment: their state, step pages and the
    // dynamic UI configuration they set
    {
        const std::unique_ptr<JSONAuditScripts> steps =
            JSONAuditScripts::FromJSONString(current->_Program()->AuditScriptItems().ValueOrDefault());
        TExpressionEngine engine;
        engine.BeginAuditScriptProcessing(current);
        for (const AuditScriptExpression* step : steps->scripts)
            if (step->evaluateOnFTSiteAssessmentData) engine.ProcessAuditStepObject(step);
        engine.EndAuditScriptProcessing();
        engine.Finish();
    }
    const std::unique_ptr<JSONAuditScriptDataArray> stepData =
        JSONAuditScriptDataArray::FromJSONString(current->AuditScriptData().ValueOrDefault());
    ASSERT_NE(stepData, nullptr);
    ASSERT_EQ(stepData->items.Count(), 5);
    for (const JSONAuditScriptData* entry : stepData->items) {
        EXPECT_FALSE(entry->detailText.isEmpty()) << entry->scriptID.toStdString();
        EXPECT_TRUE(entry->html.contains(QStringLiteral("<h3>"))) << entry->scriptID.toStdString();
        EXPECT_TRUE(entry->stateData->isEnabled) << entry->scriptID.toStdString();
    }
    TKOFileState* state = GetFileState(current);
    ASSERT_NE(state, nullptr);
    const std::unique_ptr<JSONDynamicUIConfiguration> ui =
        JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault());
    EXPECT_TRUE(ui->isDrawingsEnabled);
    EXPECT_TRUE(ui->isFileUploadButtonEnabled);
    EXPECT_TRUE(ui->isAddToDoButtonEnabled);
    EXPECT_TRUE(ui->isProjectInfoButtonEnabled);
    EXPECT_TRUE(ui->isBtnAddUtilityVisible);
    EXPECT_TRUE(ui->isEnabledPhotoButton);
    EXPECT_TRUE(ui->showSyncGetPhotosButton);  // the documents are fetched from the synchronisation screen

    // ---- the catalogue's search rows show the item's name
    lookup.Filter(QStringLiteral("tube"), nullptr, QString(), true, true, QString(), nullptr, {}, false, false);
    QStringList tubes;
    for (const TBOSearchItem* row : lookup.FilteredList()) tubes << row->objectCaption;
    EXPECT_EQ(tubes, (QStringList{"T8 Fluorescent 4ft 32W", "T12 Fluorescent 4ft 40W", "LED Tube 4ft 18W", "LED Tube 4ft 15W"}));

    // ---- the documents: the fillable PDF through the PDF layer, the sketch's pages, the logos
    const QString pdfPath = QDir(GetPhotoFolder()).filePath(DayFixture::PhotoName(QStringLiteral("service-agreement.pdf?site-assessment")));
    std::unique_ptr<pdf::Document> agreement;
    ASSERT_NO_THROW(agreement = pdf::Document::Open(pdfPath)) << pdfPath.toStdString();
    ASSERT_EQ(agreement->PageCount(), 2);
    QStringList fields;
    for (int page = 0; page < agreement->PageCount(); ++page)
        for (const pdf::Annotation& annotation : agreement->Annotations(page)) {
            const std::unique_ptr<json::Node> description = json::Parse(annotation.AuthorText);
            fields << annotation.SubtypeName + QLatin1Char(' ') + description->AsObject()->Find(u"name")->ValueText();
        }
    EXPECT_EQ(fields, (QStringList{"Text Customer Name", "Text Date", "Square Customer Signature", "Circle Terms Accepted",
                                   "Text Remarks"}));
    for (const char* page : {"site-sketch-1.jpg", "site-sketch-2.jpg", "sales-floor-troffers.jpg", "building-front.jpg"}) {
        const QImage image(QDir(GetPhotoFolder()).filePath(DayFixture::PhotoName(QString::fromLatin1(page))));
        EXPECT_FALSE(image.isNull()) << page;
    }
    EXPECT_TRUE(QFile::exists(QDir(GetLogosFolder()).filePath(QStringLiteral("citypower.png"))));
    EXPECT_TRUE(QFile::exists(QDir(GetLogosFolder()).filePath(QStringLiteral("baystategas.png"))));

    const QStringList troubled = log.Lines().filter(kTrouble);
    EXPECT_TRUE(troubled.isEmpty()) << troubled.join(u'\n').toStdString();
}

TEST_F(DayFixtureTest, AFileUploadedDoneIsKeptFieldByFieldAndNoLongerAssigned) {
    const QByteArray pdf = day->Photo(DayFixture::PhotoName(QStringLiteral("service-agreement.pdf?site-assessment")));
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_NO_FATAL_FAILURE(UploadTheBakeryDone());

    const QList<DayFixture::ReceivedUpload> uploads = day->ReceivedFiles();
    ASSERT_FALSE(uploads.isEmpty());
    const auto sent = std::find_if(uploads.begin(), uploads.end(), [](const DayFixture::ReceivedUpload& u) {
        return u.id == QString(DayFixture::SiteAssessmentID()).remove(u'{').remove(u'}');
    });
    ASSERT_NE(sent, uploads.end());
    EXPECT_TRUE(sent->markAsDone);
    const std::unique_ptr<json::Node> received = day->ReceivedFile(DayFixture::SiteAssessmentID());
    ASSERT_NE(received, nullptr);
    const json::Object* client = DayFixture::FindEntity(*received, QStringLiteral("IBF_ClientInfo"), DayFixture::Guid(QStringLiteral("sa/client")));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Find(u"Company")->ValueText(), QStringLiteral("Harbor Street Bakery & Cafe"));
    EXPECT_EQ(client->Find(u"S100_10")->ValueText(), QStringLiteral("CLR-2025-0417"));
    const json::Object* kitchen = DayFixture::FindEntity(*received, QStringLiteral("IBF_Area"), DayFixture::Guid(QStringLiteral("sa/area/kitchen")));
    ASSERT_NE(kitchen, nullptr);
    EXPECT_EQ(kitchen->Find(u"Name")->ValueText(), QStringLiteral("Kitchen"));
    const std::unique_ptr<json::Node> measures =
        json::Parse(DayFixture::DecodeBase64Member(*received->AsObject(), QStringLiteral("FileMeasures")));
    EXPECT_EQ(measures->AsObject()->Find(u"items")->AsArray()->Count(), 2);

    // The documents with the pages the device sent.
    const QList<DayFixture::ReceivedDocument> documents = day->ReceivedDocuments(DayFixture::SiteAssessmentID());
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].name, QStringLiteral("Service Agreement"));
    EXPECT_TRUE(documents[0].isPDF);
    ASSERT_EQ(documents[0].bytes.size(), 1);
    EXPECT_EQ(documents[0].bytes[0], pdf);
    EXPECT_EQ(documents[1].name, QStringLiteral("Site Sketch"));
    EXPECT_EQ(documents[1].bytes.size(), 2);
    for (const QByteArray& page : documents[1].bytes) EXPECT_FALSE(QImage::fromData(page).isNull());
    EXPECT_TRUE(day->ReceivedPhotos().contains(DayFixture::PhotoName(QStringLiteral("building-front.jpg"))));

    // An upload activity for the file.
    bool activity = false;
    for (const QByteArray& body : day->ReceivedActivities()) {
        const std::unique_ptr<json::Node> a = json::ParseUtf8(body);
        if (a->AsObject()->Find(u"fileID")->ValueText().contains(QString(DayFixture::SiteAssessmentID()).remove(u'{').remove(u'}'), Qt::CaseInsensitive) &&
            a->AsObject()->Find(u"activity")->ValueText() == QLatin1String("1"))
            activity = true;
    }
    EXPECT_TRUE(activity);

    // The file is no longer assigned: the download left it off the device (its state
    // row gone with it); the server still holds it, done.
    EXPECT_EQ(day->FileIDs(), (QStringList{DayFixture::InstallationID(), DayFixture::InspectionID()}));
    EXPECT_TRUE(QString::fromUtf8(day->FileText(DayFixture::SiteAssessmentID())).contains(QStringLiteral("\"FileState\":\"Done\"")));
    TLocalDatabase second;
    EXPECT_EQ(second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID())), nullptr);
    EXPECT_EQ(second.ObjectManager()->FindAll<TIBF_File>().Count(), 2);
    for (const TKOFileState* state : second.ObjectManager()->FindAll<TKOFileState>())
        EXPECT_NE(state->FileOid().ValueOrDefault(rtl::TGUID::Empty()), rtl::TGUID::FromString(DayFixture::SiteAssessmentID()));
}

// Asked to, the fixture keeps a file uploaded done assigned: the download brings it
// back as a file that arrives Done, with no mark of the device's own.
TEST_F(DayFixtureTest, AskedToItAssignsAFileUploadedDoneAgainAndItArrivesDone) {
    DayFixture::Options options;
    options.assignDoneFiles = true;
    day = std::make_unique<DayFixture>(*server, options);
    ASSERT_NO_FATAL_FAILURE(UploadTheBakeryDone());
    EXPECT_EQ(day->FileIDs(), (QStringList{DayFixture::SiteAssessmentID(), DayFixture::InstallationID(), DayFixture::InspectionID()}));
    TLocalDatabase second;
    auto* again = second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->FileState(), TEnumFileState::Done);
    EXPECT_EQ(again->ClientInfo()->Company(), QStringLiteral("Harbor Street Bakery & Cafe"));
    EXPECT_EQ(second.ObjectManager()->FindAll<TIBF_File>().Count(), 3);
    for (const TKOFileState* state : second.ObjectManager()->FindAll<TKOFileState>()) {
        if (state->FileOid().ValueOrDefault(rtl::TGUID::Empty()) == again->ID) {
            EXPECT_FALSE(state->MarkedAsDone());
        }
    }
}

// ---- files the server sends wrong ----------------------------------------------------------

// Copies the files of the folder `from`, its subfolders' too, into `to`.
void CopyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
    }
}

// The pair of the object replaced (the new pair goes last).
void SetMember(json::Object& object, const QString& name, std::unique_ptr<json::Node> value) {
    for (int i = 0; i < object.Count(); ++i)
        if (object.Name(i) == name) {
            object.Remove(i);
            break;
        }
    object.Add(name, std::move(value));
}

// A list of the object replaced; the list as it was stays beside it under a key no
// member has (what other documents of the file name in it is still found by the
// fixture, and the reader passes it over).
void SetList(json::Object& object, const QString& name, std::unique_ptr<json::Node> value) {
    for (int i = 0; i < object.Count(); ++i)
        if (object.Name(i) == name) {
            object.Add(name + QStringLiteral("AsItWas"), object.Remove(i));
            break;
        }
    object.Add(name, std::move(value));
}

std::unique_ptr<json::Node> Text(const QString& text) { return std::make_unique<json::String>(text); }
std::unique_ptr<json::Node> Number(int64_t value) { return std::make_unique<json::Number>(value); }
std::unique_ptr<json::Node> EmptyObject() { return std::make_unique<json::Object>(); }

json::Object& Member(json::Object& object, const char* name) { return *object.Find(QString::fromLatin1(name))->AsObject(); }
json::Object& Element(json::Object& object, const char* list, int index) {
    return *object.Find(QString::fromLatin1(list))->AsArray()->At(index)->AsObject();
}
json::Object& FirstArea(json::Object& file) { return Element(file, "Areas", 0); }
json::Object& FirstItem(json::Object& file) { return Element(FirstArea(file), "AreaItems", 0); }

// One way the server gets Northside Dental's file wrong, and what its refusal names.
struct ServedWrong {
    std::string name;
    std::function<void(json::Object& file)> change;  // of the file's object graph in the data
    QString named;                                   // "its <named> cannot be read"
};

// The member of the first area, item or utility, the object named by its id and its name.
QString AreaNamed(const char* member) {
    return QLatin1String(member) + QStringLiteral(" of area ") + DayFixture::Guid(QStringLiteral("in/area/waiting")) +
           QStringLiteral(" [Waiting Room]");
}
QString ItemNamed(const char* member) {
    return QLatin1String(member) + QStringLiteral(" of item ") + DayFixture::Guid(QStringLiteral("in/item/waiting-t12")) +
           QStringLiteral(" [T12 Fluorescent 4ft 40W]");
}
QString UtilityNamed(const char* member) {
    return QLatin1String(member) + QStringLiteral(" of utility ") + DayFixture::Guid(QStringLiteral("in/utility/electric")) +
           QStringLiteral(" [City Power & Light]");
}

// The measures document as the data gives it: its text, sent in Base64.
std::unique_ptr<json::Node> InBase64(const QString& text) {
    auto base64 = std::make_unique<json::Object>();
    base64->Add(QStringLiteral("$base64"), Text(text));
    return base64;
}

// Every document text that does not read, in each member that holds one; then a date
// in another form, Base64 that does not decode, and the lists given as something else.
std::vector<ServedWrong> ServedWrongCases() {
    const struct {
        const char* name;
        QString text;
    } forms[] = {{"CutShort", QStringLiteral(R"({"stages":[)")},
                 {"NestedPastTheParsersDepth", QString(100000, u'[')},
                 {"NotJson", QStringLiteral("[[[[x")}};
    const struct {
        const char* name;
        std::function<void(json::Object& file, const QString& text)> set;
        QString named;
    } members[] = {
        {"FileHistory", [](json::Object& f, const QString& t) { SetMember(f, "History", Text(t)); }, "history"},
        {"FileConfiguration", [](json::Object& f, const QString& t) { SetMember(f, "Configuration", Text(t)); },
         "configuration"},
        {"AreaHistory", [](json::Object& f, const QString& t) { SetMember(FirstArea(f), "History", Text(t)); },
         AreaNamed("history")},
        {"AreaConfiguration", [](json::Object& f, const QString& t) { SetMember(FirstArea(f), "Configuration", Text(t)); },
         AreaNamed("configuration")},
        {"ItemHistory", [](json::Object& f, const QString& t) { SetMember(FirstItem(f), "History", Text(t)); },
         ItemNamed("history")},
        {"ItemConfiguration", [](json::Object& f, const QString& t) { SetMember(FirstItem(f), "Configuration", Text(t)); },
         ItemNamed("configuration")},
        {"AreaItemNotes", [](json::Object& f, const QString& t) { SetMember(f, "AreaItemNotes", Text(t)); },
         "AreaItemNotes"},
        {"SignableDocuments", [](json::Object& f, const QString& t) { SetMember(f, "SignableDocuments", Text(t)); },
         "SignableDocuments"},
        {"MeasuresInBase64", [](json::Object& f, const QString& t) { SetMember(f, "FileMeasures", InBase64(t)); },
         "FileMeasures"},
        {"Drawings", [](json::Object& f, const QString& t) { SetMember(f, "FileDrawings", Text(t)); }, "FileDrawings"},
        {"UtilityMonthlyData",
         [](json::Object& f, const QString& t) { SetMember(Element(f, "Utilities", 0), "JSONDatd", Text(t)); },
         UtilityNamed("JSONDatd")},
    };
    std::vector<ServedWrong> cases;
    for (const auto& member : members)
        for (const auto& form : forms)
            cases.push_back({std::string(member.name) + form.name,
                             [set = member.set, text = form.text](json::Object& f) { set(f, text); }, member.named});
    const auto add = [&cases](const char* name, std::function<void(json::Object&)> change, const QString& named) {
        cases.push_back({name, std::move(change), named});
    };
    add("SignableDocumentsAnObjectForTheList",
        [](json::Object& f) { SetMember(f, "SignableDocuments", Text(QStringLiteral(R"({"documents":{}})"))); },
        "SignableDocuments");
    // The texts of the issue's reports: drawings and monthly figures cut short.
    add("DrawingsCutShort",
        [](json::Object& f) {
            SetMember(f, "FileDrawings", Text(QStringLiteral(R"({"drawings":[{"title":"Ground floor","data":[)")));
        },
        "FileDrawings");
    add("UtilityMonthlyDataCutShort",
        [](json::Object& f) {
            SetMember(Element(f, "Utilities", 0), "JSONDatd", Text(QStringLiteral(R"({"date":0,"monthlyCosts":[1612,)")));
        },
        UtilityNamed("JSONDatd"));
    add("DrawingsAListForTheDocument", [](json::Object& f) { SetMember(f, "FileDrawings", Text(QStringLiteral("[]"))); },
        "FileDrawings");
    add("UtilityMonthlyDataATextForTheFigures",
        [](json::Object& f) {
            SetMember(Element(f, "Utilities", 0), "JSONDatd", Text(QStringLiteral(R"({"monthlyCosts":"1612"})")));
        },
        UtilityNamed("JSONDatd"));
    add("MeasuresInBase64NotTheDocument",
        [](json::Object& f) { SetMember(f, "FileMeasures", InBase64(QStringLiteral("these are no measures"))); },
        "FileMeasures");
    add("DateInAnotherForm",
        [](json::Object& f) {
            json::Object& stage = *Member(Member(f, "Configuration"), "$json").Find(u"stages")->AsArray()->At(1)->AsObject();
            SetMember(stage, "assessmentDateTime", Text(QStringLiteral("22.04.2025 3pm")));
        },
        "configuration");
    // Refused before as well, now named.
    add("MeasuresNotBase64", [](json::Object& f) { SetMember(f, "FileMeasures", Text(QStringLiteral("#not Base64#"))); },
        "FileMeasures");
    const struct {
        const char* name;
        std::function<std::unique_ptr<json::Node>()> value;
    } kinds[] = {{"AsText", [] { return Text(QStringLiteral("2")); }},
                 {"AsNumber", [] { return Number(2); }},
                 {"AsObject", [] { return EmptyObject(); }}};
    // An element of another kind among a list's objects, after the first object.
    const auto among = [](json::Object& object, const char* list, std::unique_ptr<json::Node> element) {
        json::Array& items = *object.Find(QString::fromLatin1(list))->AsArray();
        std::vector<std::unique_ptr<json::Node>> rest;
        while (items.Count() > 1) rest.push_back(items.Remove(1));
        items.Add(std::move(element));
        for (auto& item : rest) items.Add(std::move(item));
    };
    const struct {
        const char* name;
        std::function<std::unique_ptr<json::Node>()> value;
    } elements[] = {{"AText", [] { return Text(QStringLiteral("an area")); }},
                    {"ANumber", [] { return Number(2); }},
                    {"AList", [] { return std::make_unique<json::Array>(); }},
                    {"ATruth", [] { return std::make_unique<json::Boolean>(true); }}};
    for (const auto& element : elements) {
        add((std::string("AreasHolding") + element.name).c_str(),
            [among, v = element.value](json::Object& f) { among(f, "Areas", v()); }, "Areas");
        add((std::string("AreaItemsHolding") + element.name).c_str(),
            [among, v = element.value](json::Object& f) { among(FirstArea(f), "AreaItems", v()); }, AreaNamed("AreaItems"));
        add((std::string("Operating_SchedulesHolding") + element.name).c_str(),
            [among, v = element.value](json::Object& f) { among(f, "Operating_Schedules", v()); }, "Operating_Schedules");
        add((std::string("UtilitiesHolding") + element.name).c_str(),
            [among, v = element.value](json::Object& f) { among(f, "Utilities", v()); }, "Utilities");
    }
    for (const auto& kind : kinds) {
        add((std::string("Areas") + kind.name).c_str(), [v = kind.value](json::Object& f) { SetList(f, "Areas", v()); },
            "Areas");
        add((std::string("AreaItems") + kind.name).c_str(),
            [v = kind.value](json::Object& f) { SetList(FirstArea(f), "AreaItems", v()); }, AreaNamed("AreaItems"));
        add((std::string("Operating_Schedules") + kind.name).c_str(),
            [v = kind.value](json::Object& f) { SetList(f, "Operating_Schedules", v()); }, "Operating_Schedules");
    }
    return cases;
}

class DayFixtureServedWrong : public DayFixtureTest {
protected:
    // A copy of the day's data in which Northside Dental's file is changed, served from now.
    void Serve(const std::function<void(json::Object& file)>& change) {
        ASSERT_NO_FATAL_FAILURE(ServeChanged("files/installation.json", "file", change));
    }
    // A copy of the day's data in which the member of the data file is changed, served from now.
    void ServeChanged(const char* dataFile, const char* member, const std::function<void(json::Object& value)>& change) {
        data = std::make_unique<testsupport::TempFolder>();
        CopyFolder(QStringLiteral(KELVANE_FAKE_SERVER_DATA_DIR), data->Path());
        const QString path = QDir(data->Path()).filePath(QString::fromLatin1(dataFile));
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const std::unique_ptr<json::Node> root = json::ParseUtf8(source.readAll());
        source.close();
        change(Member(*root->AsObject(), member));
        QFile target(path);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(json::ToJsonUtf8(*root));
        target.close();
        DayFixture::Options options;
        options.dataFolder = data->Path();
        day = std::make_unique<DayFixture>(*server, options);
    }
    // Every row of the store, through a connection of its own.
    QStringList StoredRows() const {
        orm::TSQLiteConnection second(app->Database()->SQLiteAdapter()->FileName());
        return testsupport::DumpStore(second.Handle());
    }

    // One synchronisation through the address (the fixture's, or a proxy's) with the
    // fake server's user, as the screens run it; a failed step is run again `retries`
    // times without a pause.
    struct JobRun {
        bool completed = false;
        QString error;
        QStringList progress;
        QStringList notStored;
    };
    JobRun SynchroniseThrough(const QString& address, const std::vector<TKVESyncStage>& stages, int retries = 10) {
        JobRun run;
        auto* job = new TKVESyncThread(address, QString::fromLatin1(testsupport::FakeServer::UserName),
                                       QString::fromLatin1(testsupport::FakeServer::Password), app.get());
        job->maxRetryCount = retries;
        job->firstRetryPauseMs = 0;
        job->OnStageProgress = [&run](rtl::TObject*, TKVESyncStage, const QString& message, bool) { run.progress << message; };
        bool done = false;
        job->OnDone = [&](rtl::TObject* sender) {
            auto* finished = static_cast<TKVESyncThread*>(sender);
            run.completed = finished->Outcome() == TKVEJobOutcome::Completed;
            run.error = finished->errorString;
            run.notStored = finished->notStored;
            done = true;
            delete finished;
        };
        job->SetStages(stages);
        job->Execute();
        EXPECT_TRUE(Pump([&] { return done; }, 120000)) << "the synchronisation did not end";
        EXPECT_TRUE(Pump([] { return TWorkerThread::RunningCount() == 0; }, 10000)) << "its worker did not end";
        return run;
    }

    std::unique_ptr<testsupport::TempFolder> data;
};

// Each way of getting Northside Dental's file wrong, served to a device that holds the
// day's files and unsent work on the bakery: the file is not stored and the log and the
// screen's log name it with the object and member; the rest of the synchronisation
// completes, and the store (the bakery's unsent work, Northside's copy, the other files)
// reads back as it was.
TEST_F(DayFixtureServedWrong, AFileWhoseTextsDoNotReadIsNotStoredAndTheRestGoesOn) {
    ASSERT_NO_FATAL_FAILURE(EditTheBakery(false));
    ASSERT_TRUE(IsFileModified(LocalFile(DayFixture::SiteAssessmentID())));
    // The other files as the server sends them (the first synchronisation's rehash
    // changed them on the device).
    const std::vector<TKVESyncStage> download = {kvessConnect, kvessGetFiles, kvessPostDownloadActivities,
                                                 kvessDisConnect};
    ASSERT_TRUE(Synchronise(download));
    const QStringList before = StoredRows();
    ASSERT_TRUE(before.filter(QStringLiteral("Harbor Street Bakery & Cafe")).size() == 1) << before.join(u'\n').toStdString();
    const QString refused = QStringLiteral("file %1 [Northside Dental] is not stored: its %2 cannot be read: ");
    for (const ServedWrong& c : ServedWrongCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Serve(c.change));
        testsupport::LogCapture log;
        QString error;
        QStringList progress;
        EXPECT_TRUE(Synchronise(download, &error, &progress)) << error.toStdString();
        const QString line = refused.arg(DayFixture::InstallationID(), c.named);
        const QStringList logged = log.LinesWith(QStringLiteral("is not stored"));
        EXPECT_EQ(logged.size(), 1) << log.Lines().join(u'\n').toStdString();
        if (logged.size() == 1) {
            EXPECT_TRUE(logged[0].contains(QStringLiteral("TKVESyncThread.DoGetFiles: ") + line)) << logged[0].toStdString();
        }
        const QStringList shown = progress.filter(QStringLiteral("is not stored"));
        EXPECT_EQ(shown.size(), 1) << progress.join(u'\n').toStdString();
        if (shown.size() == 1) {
            EXPECT_TRUE(shown[0].startsWith(line)) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].endsWith(QStringLiteral(". The copy on this device is kept; the program's operator must "
                                                         "correct the file on the server.")))
                << shown[0].toStdString();
        }
        const QString changed = testsupport::ChangedRows(before, StoredRows());
        EXPECT_TRUE(changed.isEmpty()) << changed.toStdString();
    }
    {
        // The bakery's unsent edit and Northside's copy, read through a manager of their own.
        TLocalDatabase second;
        const auto* stored = second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID()));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->ClientInfo()->Company(), QStringLiteral("Harbor Street Bakery & Cafe"));
        const auto* northside = second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::InstallationID()));
        ASSERT_NE(northside, nullptr);
        EXPECT_EQ(northside->ClientInfo()->Company(), QStringLiteral("Northside Dental"));
        EXPECT_GT(northside->Areas()->Count(), 0);
    }

    // Null and empty texts read as before: the file is stored.
    ASSERT_NO_FATAL_FAILURE(Serve([](json::Object& f) {
        SetMember(FirstArea(f), "History", std::make_unique<json::Null>());
        SetMember(FirstItem(f), "Configuration", Text(QString()));
        SetMember(f, "AreaItemNotes", Text(QStringLiteral("null")));
    }));
    testsupport::LogCapture log;
    ASSERT_TRUE(Synchronise(download));
    EXPECT_TRUE(log.LinesWith(QStringLiteral("is not stored")).isEmpty());
    TLocalDatabase second;
    const auto* area = second.ObjectManager()->Find<TIBF_Area>(rtl::TGUID::FromString(DayFixture::Guid(QStringLiteral("in/area/waiting"))));
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->History().HasValue());
}


// Whole replies that do not read, served in place of the file list or of Northside
// Dental's file to the device of the table above (the day's files, unsent work on the
// bakery). The file list is asked for once and the download fails naming it and why;
// a file reply that is no JSON object is named on the screen's log as a refused file
// is, and the rest goes on. Either way the files and the unsent work stay as they were.
TEST_F(DayFixtureServedWrong, AWholeReplyThatDoesNotReadIsNamedAndTheFileListNotAskedForAgain) {
    ASSERT_NO_FATAL_FAILURE(EditTheBakery(false));
    const std::vector<TKVESyncStage> download = {kvessConnect, kvessGetFiles, kvessPostDownloadActivities,
                                                 kvessDisConnect};
    ASSERT_TRUE(Synchronise(download));
    const QStringList before = StoredRows();
    const QString list = QStringLiteral("Files/AssignedFiles");
    const QString file = QStringLiteral("Files/File");
    const struct {
        const char* name;
        QString route;
        QByteArray body;
        QString why;  // after "... cannot be read: "
    } cases[] = {
        // The file reply first: the store must read back as it was after each.
        {"FileAList", file, "[]", QStringLiteral("it is not a JSON object")},
        {"FileAText", file, R"("Northside Dental")", QStringLiteral("it is not a JSON object")},
        {"FileEmpty", file, "", QStringLiteral("it is empty")},
        {"FileCutShort", file, R"({"$typename":"IBF_File","ID":)", QStringLiteral("JSON parse error at line 1")},
        {"FileListCutShort", list, R"([{"id":"{4C1258A6)", QStringLiteral("JSON parse error at line 1")},
        {"FileListAnObject", list, R"({"files":[]})", QStringLiteral("it is not a JSON array")},
        {"FileListEmpty", list, "", QStringLiteral("it is empty")},
        {"FileListElementANumber", list, "[5]", QStringLiteral("Element 0 of the reply is not a JSON object")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->ClearLog();
        // Used once: a second request would get the day's reply.
        server->Script("GET", c.route, {200, c.body});
        testsupport::LogCapture log;
        QString error;
        QStringList progress;
        const bool completed = Synchronise(download, &error, &progress);
        const QList<testsupport::LoggedRequest> asked = server->RequestsTo("GET", c.route);
        EXPECT_EQ(progress.filter(QStringLiteral("Retrying")), QStringList()) << progress.join(u'\n').toStdString();
        if (c.route == list) {
            const QString message = QStringLiteral("The reply listing the assigned files cannot be read: ") + c.why;
            EXPECT_FALSE(completed);
            EXPECT_EQ(asked.size(), 1);
            EXPECT_TRUE(error.startsWith(message)) << error.toStdString();
            EXPECT_EQ(progress.filter(message).size(), 1) << progress.join(u'\n').toStdString();
            EXPECT_EQ(progress.value(progress.size() - 1), QStringLiteral("Finally failed. Cannot ignore this error."));
            EXPECT_EQ(log.LinesWith(QStringLiteral("TKVESyncThread.DoGetFiles: ") + message).size(), 1)
                << log.Lines().join(u'\n').toStdString();
            EXPECT_TRUE(server->RequestsTo("GET", file).isEmpty());
        } else {
            // The bakery holds unsent work and is not asked for: Northside comes first.
            EXPECT_TRUE(completed) << error.toStdString();
            ASSERT_FALSE(asked.isEmpty());
            EXPECT_EQ(rtl::TGUID::FromString(asked[0].QueryValue(QStringLiteral("id"))),
                      rtl::TGUID::FromString(DayFixture::InstallationID()));
            const QString line = QStringLiteral("file %1 [Northside Dental] is not stored: the reply with the file cannot be "
                                                "read: ")
                                     .arg(DayFixture::InstallationID()) +
                                 c.why;
            const QStringList shown = progress.filter(QStringLiteral("is not stored"));
            ASSERT_EQ(shown.size(), 1) << progress.join(u'\n').toStdString();
            EXPECT_TRUE(shown[0].startsWith(line)) << shown[0].toStdString();
            const QStringList logged = log.LinesWith(QStringLiteral("is not stored"));
            ASSERT_EQ(logged.size(), 1) << log.Lines().join(u'\n').toStdString();
            EXPECT_TRUE(logged[0].contains(QStringLiteral("TKVESyncThread.DoGetFiles: ") + line)) << logged[0].toStdString();
            const QString changed = testsupport::ChangedRows(before, StoredRows());
            EXPECT_TRUE(changed.isEmpty()) << changed.toStdString();
        }
        // The files and the bakery's unsent edit, read through a manager of their own.
        TLocalDatabase second;
        EXPECT_EQ(second.ObjectManager()->FindAll<TIBF_File>().Count(), 3);
        const auto* bakery = second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID()));
        ASSERT_NE(bakery, nullptr);
        EXPECT_EQ(bakery->ClientInfo()->Company(), QStringLiteral("Harbor Street Bakery & Cafe"));
        const auto* northside = second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::InstallationID()));
        ASSERT_NE(northside, nullptr);
        EXPECT_GT(northside->Areas()->Count(), 0);
    }
}

// The fake server serves what its data holds, however wrong, and never fails on it: a
// file whose configuration or its last stage is of another kind is listed (with no
// assessment date) and served as the data holds it.
TEST_F(DayFixtureServedWrong, TheFakeServerServesWhatItsDataHoldsAsItIs) {
    const char* configurations[] = {R"({"stages":[5]})", R"({"stages":[[]]})", R"({"stages":[null]})",
                                    R"({"stages":{}})",  R"([5])",            R"({"stages":[{"assessmentDateTime":{}}]})"};
    for (const char* configuration : configurations) {
        SCOPED_TRACE(configuration);
        const QString text = QString::fromLatin1(configuration);
        ASSERT_NO_FATAL_FAILURE(Serve([&text](json::Object& f) { SetMember(f, "Configuration", Text(text)); }));
        TKVEToken session(server->Address());
        int code = 0;
        QString error;
        ASSERT_TRUE(session.GetToken(QString::fromLatin1(testsupport::FakeServer::UserName),
                                     QString::fromLatin1(testsupport::FakeServer::Password), code, error))
            << error.toStdString();
        TKVEFiles files(&session);
        ASSERT_TRUE(files.GetAssignedFiles(true, code, error)) << code << " " << error.toStdString();
        const TKVEModel_FileDescriptor* northside = nullptr;
        for (const TKVEModel_FileDescriptor* d : files.fileDescriptors)
            if (d->clientInfo && d->clientInfo->company == QLatin1String("Northside Dental")) northside = d;
        ASSERT_NE(northside, nullptr);
        ASSERT_TRUE(northside->fileInfo != nullptr);
        EXPECT_EQ(northside->fileInfo->SiteAssessmentDate, QString());
        EXPECT_EQ(files.fileDescriptors.Count(), 3);
        ASSERT_TRUE(files.GetFile(northside->id, northside->fileInfo->fileType, code, error)) << code << " " << error.toStdString();
        const std::unique_ptr<json::Node> served = json::Parse(files.fileTexts.last());
        const json::Node* member = served->AsObject() ? served->AsObject()->Find(u"Configuration") : nullptr;
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->ValueText(), text);
    }
}

// A program whose report template's content is not the Base64 of a zlib stream, served
// to a new device at its first synchronisation: that report costs no more than itself.
// The synchronisation completes; the program is stored without the report and with the
// rest of it, the other program and the files are stored; the report is named with the
// program and why in the log, as progress and among what the job did not store; and it
// is not offered where a file of the program chooses its report.
TEST_F(DayFixtureServedWrong, AReportTemplateThatDoesNotUnpackCostsThatReportAndTheSyncCompletes) {
    SignIn();
    const struct {
        const char* name;
        std::function<std::unique_ptr<json::Node>()> content;
        const char* why;
    } cases[] = {
        {"Base64OfNoZlibStream", [] { return InBase64(QStringLiteral("<html>not packed</html>")); },
         "The data is not a valid zlib stream"},
        {"NotBase64", [] { return Text(QStringLiteral("#not Base64#")); }, "Invalid Base64 text"},
        {"ZlibStreamCutShort", [] { return Text(QStringLiteral("eJyzySjJzbGzScpPqbRzzi8u")); },
         "The data is not a valid zlib stream"},
    };
    const QString named = QStringLiteral("report %1 [Cost Saving Analysis] of program %2 [Small Business Direct Install] is "
                                         "not stored: its content is not the Base64 of a zlib stream: ")
                              .arg(DayFixture::Guid(QStringLiteral("report/cost-saving-analysis")),
                                   DayFixture::SmallBusinessProgramID());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(ServeChanged("programs/small-business.json", "program", [&](json::Object& program) {
            json::Object& report = Element(Member(program, "reports"), "reports", 0);
            SetMember(report, "content", c.content());
        }));
        testsupport::LogCapture log;
        const JobRun run = SynchroniseThrough(server->Address(), kFirstSynchronisation);
        EXPECT_TRUE(run.completed) << run.error.toStdString() << "\n" << run.progress.join(u'\n').toStdString();
        const QString line = named + QLatin1String(c.why);
        ASSERT_EQ(run.notStored.size(), 1) << run.notStored.join(u'\n').toStdString();
        EXPECT_TRUE(run.notStored[0].startsWith(line)) << run.notStored[0].toStdString();
        EXPECT_TRUE(run.notStored[0].endsWith(QStringLiteral(". The program is stored without it; the program's operator "
                                                             "must correct the report on the server.")))
            << run.notStored[0].toStdString();
        EXPECT_EQ(run.progress.filter(line).size(), 1) << run.progress.join(u'\n').toStdString();
        EXPECT_EQ(log.LinesWith(QStringLiteral("TKVESyncThread.DoGetPrograms: ") + line).size(), 1)
            << log.Lines().join(u'\n').toStdString();

        // Read back through a manager of its own: both programs, the changed one without
        // the report and with the rest; the three files.
        TLocalDatabase second;
        EXPECT_EQ(second.ObjectManager()->FindAll<TIBF_Program>().Count(), 2);
        const auto* program =
            second.ObjectManager()->Find<TIBF_Program>(rtl::TGUID::FromString(DayFixture::SmallBusinessProgramID()));
        ASSERT_NE(program, nullptr);
        const QString reports = program->Reports().ValueOrDefault();
        EXPECT_TRUE(reports.contains(QStringLiteral("Measure List"))) << reports.left(300).toStdString();
        EXPECT_FALSE(reports.contains(QStringLiteral("Cost Saving Analysis")));
        EXPECT_FALSE(program->FundingSources().ValueOrDefault().isEmpty());
        EXPECT_FALSE(program->MeasureLibrary().ValueOrDefault().isEmpty());
        EXPECT_EQ(second.ObjectManager()->FindAll<TIBF_File>().Count(), 3);
        EXPECT_TRUE(second.ObjectManager()->FindAll<TKOSyncState>()[0]->IsProgramsDownloaded());

        // Where a file of the program chooses its report, the other one alone is offered.
        AfterFirstSynchronisation();
        auto* stored = app->ObjectManager()->Find<TIBF_Program>(rtl::TGUID::FromString(DayFixture::SmallBusinessProgramID()));
        ASSERT_NE(stored, nullptr);
        TIBF_File chooser;
        chooser.Set_Program(stored);
        TReportHelper offered;
        offered.SetFile(&chooser);
        EXPECT_EQ(offered.GetReportNames(), QStringList{QStringLiteral("Measure List")});
        EXPECT_TRUE(offered.GetReport(0).contains(QStringLiteral("<html"), Qt::CaseInsensitive));
        chooser.Set_Program(nullptr);
    }
}

// One file's reply cut off half-way on every try (at a proxy between the device and the
// fixture), at a new device's first synchronisation: the file is asked for again as a
// failed step is, then named as not stored with why, and the other files are still
// asked for and stored; the synchronisation completes. Where the file list itself is cut
// off every time, the synchronisation fails and each "failed this step" line of the log
// says why.
TEST_F(DayFixtureServedWrong, AFileWhoseReplyBreaksOffOnEveryTryIsNamedAndTheOtherFilesAreStored) {
    SignIn();
    // The second of the three files: the one before it is stored at the first try and
    // not asked for again, the one after it is asked for once the second is given up.
    const QString northside = DayFixture::InstallationID();
    const QString northsideKey = QString(northside).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    const int retries = 2;
    testsupport::DroppingProxy proxy(server->Port());
    proxy.FailWhereQueryHolds("GET", QStringLiteral("Files/File"), northsideKey, testsupport::ProxyFault::CutOff);
    {
        testsupport::LogCapture log;
        const JobRun run = SynchroniseThrough(proxy.Address(), kFirstSynchronisation, retries);
        EXPECT_TRUE(run.completed) << run.error.toStdString() << "\n" << run.progress.join(u'\n').toStdString();
        QMap<QString, int> asked;
        for (const testsupport::LoggedRequest& request : server->RequestsTo("GET", QStringLiteral("Files/File")))
            ++asked[rtl::TGUID::FromString(request.QueryValue(QStringLiteral("id"))).ToString()];
        const auto key = [](const QString& id) { return rtl::TGUID::FromString(id).ToString(); };
        const QMap<QString, int> expected{{key(DayFixture::SiteAssessmentID()), 1},
                                          {key(northside), retries + 1},
                                          {key(DayFixture::InspectionID()), 1}};
        EXPECT_EQ(asked, expected);
        ASSERT_EQ(run.notStored.size(), 1) << run.notStored.join(u'\n').toStdString();
        const QString line = QStringLiteral("file %1 [Northside Dental] is not stored: its download failed %2 times, the last "
                                            "time with: CRITICAL: TAVO to Kelvane Cloud Issue: ")
                                 .arg(northside)
                                 .arg(retries + 1);
        EXPECT_TRUE(run.notStored[0].startsWith(line)) << run.notStored[0].toStdString();
        EXPECT_TRUE(run.notStored[0].endsWith(QStringLiteral(". This device has no copy of it; the program's operator must "
                                                             "correct the file on the server.")))
            << run.notStored[0].toStdString();
        EXPECT_EQ(log.LinesWith(QStringLiteral("TKVESyncThread.DoGetFiles: ") + line).size(), 1)
            << log.Lines().join(u'\n').toStdString();
        // The other two files, read back through a manager of their own.
        TLocalDatabase second;
        QStringList companies;
        for (const TIBF_File* file : second.ObjectManager()->FindAll<TIBF_File>()) companies << file->ClientInfo()->Company();
        companies.sort();
        EXPECT_EQ(companies, (QStringList{"Harbor Street Bakery", "Lakeview Public Library"}));
    }
    {
        // The file list cut off on every try.
        proxy.Fail("GET", QStringLiteral("Files/AssignedFiles"), testsupport::ProxyFault::CutOff);
        testsupport::LogCapture log;
        const JobRun run = SynchroniseThrough(proxy.Address(), {kvessConnect, kvessGetFiles, kvessDisConnect}, retries);
        EXPECT_FALSE(run.completed);
        static const QRegularExpression failed(QStringLiteral("Sync Process Failed this step: (.*) \\[ThreadId: \\d+\\]$"));
        const QStringList lines = log.LinesWith(QStringLiteral("Sync Process Failed this step: "));
        EXPECT_EQ(lines.size(), retries) << log.Lines().join(u'\n').toStdString();
        for (const QString& logged : lines) {
            const QString why = failed.match(logged).captured(1).trimmed();
            EXPECT_TRUE(why.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: ")) && why.size() > 40)
                << logged.toStdString();
        }
    }
}

}  // namespace
