#pragma once
// What the tests of the script host and of the data-access object share: a project
// file in memory with its parts, areas, items, utilities and documents, a settings
// row with the user's data and the file's state row, measures built from items, and
// scripts run through the real script host: item scripts through a rule run on an
// item, file scripts the way an audit step runs them.

#include "engine/expression/DataAccessor.h"
#include "engine/expression/ProgramScriptHost.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "casefile/FileStates.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/DateTime.h"
#include "tests/engine/expression/support/EngineTestSupport.h"

#include <QRegularExpression>

// Routines the test scripts share: an array as "a,b,c" ("null" for null, "[...]"
// around inner arrays).
inline const QString kScriptLibrary = QStringLiteral(
    "function Join(a): String;\n"
    "var i;\n"
    "begin\n"
    "  if VarIsNull(a) then begin Result := 'null'; Exit; end;\n"
    "  if not VarIsArray(a) then begin Result := VarToStr(a); Exit; end;\n"
    "  Result := '';\n"
    "  for i := VarArrayLowBound(a, 1) to VarArrayHighBound(a, 1) do\n"
    "  begin\n"
    "    if i > VarArrayLowBound(a, 1) then Result := Result + ',';\n"
    "    if VarIsArray(a[i]) then Result := Result + '[' + Join(a[i]) + ']'\n"
    "    else if VarIsNull(a[i]) then Result := Result + 'null'\n"
    "    else Result := Result + VarToStr(a[i]);\n"
    "  end;\n"
    "end;\n");

// An item script whose Calculate runs `body`, and a file script whose Run does.
inline QString ItemScript(const char* body) {
    return QStringLiteral("function Calculate(p);\nbegin\n%1\nend;\n").arg(QString::fromUtf8(body));
}
inline QString FileScript(const char* body) {
    return QStringLiteral("function Run;\nbegin\n%1\nend;\n").arg(QString::fromUtf8(body));
}

class ScriptFixture : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The settings row with the user's data, and the file's state row.
        settings = new TKOSettings();
        settings->SetUsername(QStringLiteral("pat"));
        auto* userData = new TKOUserData();
        userData->SetFullName(QStringLiteral("Pat Doe"));
        userData->SetorganizationID(QStringLiteral("ORG-7"));
        settings->SetUserData(userData);
        Manager().Save(settings);
        app.settings = settings;

        file = NewFile();
        file->SetLastModifiedDate(rtl::EncodeDateTime(2024, 3, 5, 14, 30, 0, 0));
        client = pool.Make<TIBF_ClientInfo>();
        client->SetClassIdentifier(QStringLiteral("ClientMap"));
        client->SetZip(QStringLiteral("12345"));
        file->SetClientInfo(client);
        building = pool.Make<TIBF_BuildingInfo>();
        building->SetClassIdentifier(QStringLiteral("BuildingMap"));
        building->SetF1(250.0);
        file->SetBuildingInfo(building);
        project = pool.Make<TIBF_ProjectInfo>();
        project->SetClassIdentifier(QStringLiteral("ProjectMap"));
        project->SetF1(1000.0);
        file->SetProjectInfo(project);
        auto* utility = pool.Make<TIBF_Utility>();
        utility->SetName(QStringLiteral("Main meter"));
        utility->SetFuelType(QStringLiteral("Electricity"));
        utility->SetUsage(5300.0);
        file->Utilities()->Add(utility);

        kitchen = AddArea(file);
        kitchen->SetName(QStringLiteral("Kitchen"));
        kitchen->SetCompareID(rtl::TGUID::NewGuid());
        hall = AddArea(file);
        hall->SetName(QStringLiteral("Hall"));
        hall->SetCompareID(rtl::TGUID::NewGuid());
        lamp = AddItem(kitchen);
        lamp->SetName(QStringLiteral("Desk lamp"));
        lamp->SetF1(60.0);
        lamp->SetI1(2);
        lamp->SetAreaItemHashID(QStringLiteral("HASH-LAMP"));
        spare = AddItem(hall);
        spare->SetName(QStringLiteral("Spare lamp"));
        spare->SetF1(40.0);
        spare->SetAreaItemHashID(QStringLiteral("HASH-SPARE"));
        fan = AddItem(hall, QStringLiteral("Fan"));
        fan->SetName(QStringLiteral("Ceiling fan"));
        fan->SetF1(3.0);
        app.currentFile = file;
        state = AddFileState(file);
        log.Clear();
    }
    void TearDown() override {
        app.currentFile = nullptr;
        app.settings = nullptr;
        EngineTest::TearDown();
    }

    // Marks an item deleted in its history.
    static void MarkDeleted(TIBF_AreaItem* item) {
        JSONModel_AreaItemHistoryItems history;
        history.itemState = JSONModel_AreaItemObjectState::iosDeleted;
        item->SetHistory(JSONModel_AreaItemHistoryItems::ToString(&history));
    }

    // A rule set of the item's class whose only rule is the script, its result named R.
    static std::unique_ptr<Expressions> ScriptRuleSet(const QString& classIdentifier, const QString& script) {
        auto exs = std::make_unique<Expressions>();
        exs->importBasicFileData = true;
        exs->classIdentifier = classIdentifier;
        exs->isExisting = true;
        exs->evaluateOnFTSiteAssessmentData = true;
        exs->evaluateOnAddToArea = exs->evaluateOnItemInfoOpen = exs->evaluateOnItemInfoClose = true;
        exs->evaluateOnItemInfoPropertyChange = exs->evaluateOnProposalCalculation = true;
        exs->evaluateOnBeforeItemDeleting = true;
        auto rule = std::make_unique<ScriptExpression>();
        rule->version = QStringLiteral("7.1");
        rule->script = kScriptLibrary + script;
        rule->resultStoragePropertyName = QStringLiteral("R");
        exs->_scriptExpressions.Add(rule.release());
        return exs;
    }

    // Runs an item script's Calculate in a rule run on the item (on the engine given,
    // else a fresh one) and answers its value as text.
    QString RunItem(TBOBaseObject* item, const QString& script, TExpressionEngine* on = nullptr,
                    TModifiedProperties* modified = nullptr, const QString& changed = QString(),
                    const TransformationV1* transformation = nullptr, const QString& measureID = QString()) {
        TExpressionEngine own;
        TExpressionEngine& engine = on ? *on : own;
        TModifiedProperties list;
        const std::unique_ptr<Expressions> exs = ScriptRuleSet(item ? item->GetClassIdentifier() : QString(), script);
        const QString text = engine.CalculateExpressions(*exs, file, nullptr, item, nullptr, modified ? *modified : list,
                                                         transformation, measureID, false, false, changed, false,
                                                         false);
        try {
            const std::unique_ptr<json::Node> doc = json::Parse(text);
            const json::Object* object = doc ? doc->AsObject() : nullptr;
            if (const json::Node* value = object ? object->Find(u"R") : nullptr) return value->ValueText();
        } catch (const std::exception&) {
        }
        return QStringLiteral("<no result: %1>").arg(text);
    }

    // Runs the routine Run of a script on an engine set up for the file as for an
    // audit step (no item), and answers its value.
    rtl::Variant RunFile(const QString& script, TExpressionEngine* on = nullptr) {
        TExpressionEngine own;
        TExpressionEngine& engine = on ? *on : own;
        if (!on) engine.BeginAuditScriptProcessing(file);
        IScriptHost* host = engine.ScriptHost();
        host->LoadScript(kScriptLibrary + script);
        return host->CallRoutine(QStringLiteral("Run"));
    }
    QString RunFileText(const QString& script, TExpressionEngine* on = nullptr) {
        return rtl::VarToStr(RunFile(script, on));
    }

    // The messages of the lines logged with the text (without time, kind and thread).
    QStringList Lines(const QString& text) const {
        static const QRegularExpression entry(QStringLiteral("^\\S+ \\S+ \\[([^\\]]*)\\] (.*) \\[ThreadId: \\d+\\]$"),
                                              QRegularExpression::DotMatchesEverythingOption);
        QStringList messages;
        for (const QString& line : Logged(text)) {
            const QRegularExpressionMatch m = entry.match(line);
            messages << (m.hasMatch() ? m.captured(2) : line);
        }
        return messages;
    }
    // The same with the kind: "SCRIPT ERROR: <message>".
    QStringList KindLines(const QString& text) const {
        static const QRegularExpression entry(QStringLiteral("^\\S+ \\S+ \\[([^\\]]*)\\] (.*) \\[ThreadId: \\d+\\]$"),
                                              QRegularExpression::DotMatchesEverythingOption);
        QStringList messages;
        for (const QString& line : Logged(text)) {
            const QRegularExpressionMatch m = entry.match(line);
            messages << (m.hasMatch() ? m.captured(1) + QStringLiteral(": ") + m.captured(2) : line);
        }
        return messages;
    }

    // A measure of the file's measures document: one transformation per item given,
    // installing a copy of it, with targets in the areas given (count, deleted).
    struct TargetSpec {
        TIBF_Area* area;
        int count;
        bool deleted = false;
    };
    Measure* AddMeasure(TMeasures& doc, const QString& measureID) {
        auto* measure = new Measure();
        measure->id = measureID;
        measure->usage = QStringLiteral("Collection");
        doc.items.Add(measure);
        return measure;
    }
    TransformationV1* AddTransformation(Measure& measure, const QString& id, TIBF_AreaItem* installed,
                                        const QString& operation, const std::vector<TargetSpec>& targets,
                                        const QString& replacesHash = QString()) {
        auto* t = new TransformationV1();
        t->id = id;
        t->operation = operation;
        t->filter = std::make_unique<Filter>();
        t->filter->classIdentifier = installed ? installed->ClassIdentifier() : QString();
        t->filter->filterHash = replacesHash;
        t->actionV1 = std::make_unique<TransformationActionV1>();
        t->actionV1->jsonObject = installed ? SerializeAreaItemToBase64(installed) : QString();
        t->actionV1->unitItemCost = 12.5;
        t->actionV1->unitInstallationPrice = 30;
        for (const TargetSpec& spec : targets) {
            auto* target = new AreaTarget();
            target->areaCompareID = spec.area->CompareID().ValueOrDefault().ToString();
            target->count = spec.count;
            target->isDeleted = spec.deleted;
            target->availableIndicator = 1;
            target->inspectionState = QStringLiteral("pending");
            t->actionV1->targets.Add(target);
        }
        measure.transformations.Add(t);
        return t;
    }
    void StoreMeasures(const TMeasures& measures, const Proposals* proposals = nullptr) {
        Proposals none;
        StoreProposalDocuments(file, &measures, proposals ? proposals : &none);
    }
    std::unique_ptr<TMeasures> StoredMeasures() const { return ReadMeasuresDocument(file->FileMeasures()); }

    TKOSettings* settings = nullptr;
    TKOFileState* state = nullptr;
    TIBF_File* file = nullptr;
    TIBF_ClientInfo* client = nullptr;
    TIBF_BuildingInfo* building = nullptr;
    TIBF_ProjectInfo* project = nullptr;
    TIBF_Area* kitchen = nullptr;
    TIBF_Area* hall = nullptr;
    TIBF_AreaItem* lamp = nullptr;
    TIBF_AreaItem* spare = nullptr;
    TIBF_AreaItem* fan = nullptr;
};
