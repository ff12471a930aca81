#pragma once
// What the measures engine tests share: a project file in memory with three areas
// (Kitchen, Hall, Attic) known by their compare ids, measures and proposals built in
// a line and stored into the file, an engine bound to it, new items in their
// transport text, a signed-in user with a settings row, and the log's lines.

#include "engine/proposal/MeasuresEngine.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/rtl/Guid.h"
#include "documents/ProposalDocuments.h"
#include "documents/DocumentsRegistration.h"
#include "tests/casefile/support/ProjectFileBuilder.h"
#include "tests/support/MeasureBuilders.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <vector>

// The compare ids of the fixture's areas, as targets name them.
inline const QString kKitchen = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
inline const QString kHall = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000002}");
inline const QString kAttic = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000003}");
inline const QString kUserID = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");

// A new item in its transport text.
inline QString ItemText(const QString& name, const QString& classIdentifier = QStringLiteral("Lamp"),
                        double labor = 0, double material = 0, double maintenance = 0) {
    TIBF_AreaItem item;
    item.SetName(name);
    item.SetClassIdentifier(classIdentifier);
    item.SetLaborCost(labor);
    item.SetMaterialCost(material);
    item.SetMaintenanceCostPerYear(maintenance);
    return SerializeAreaItemToBase64(&item);
}

// A new item as the server writes it: only the members it holds (no maintenance
// cost), in its own number forms, in one line of Base64.
inline QString ServerItemText(const QString& name = QStringLiteral("LED Tube"), double labor = 6, double material = 9.5) {
    return QString::fromLatin1(QStringLiteral(R"({"$typename":"IBF_AreaItem","$id":1,"$selfcontained":true,)"
                                              R"("ID":"{0B5C6A7D-1E2F-4A3B-8C9D-0E1F2A3B4C5D}","Name":"%1","ClassIdentifier":"LED","MaterialCost":%2,"LaborCost":%3})")
                                   .arg(name)
                                   .arg(material)
                                   .arg(labor)
                                   .toUtf8()
                                   .toBase64());
}

inline std::vector<QString> IDs(const std::vector<Measure*>& measures) {
    std::vector<QString> ids;
    for (const Measure* measure : measures) ids.push_back(measure->id);
    return ids;
}

inline std::vector<QString> TargetAreas(const TransformationV1* t) {
    std::vector<QString> areas;
    for (const AreaTarget* target : t->actionV1->targets) areas.push_back(target->areaCompareID);
    return areas;
}

class MeasuresTestApplication : public FakeApplication {
public:
    TKOSettings* SettingsObject() const override { return settings; }
    // With `hashByName`, an item's content hash is "H-" and its name.
    void UpdateHash(rtl::TObject* obj, bool force, bool markFileChanged) override {
        FakeApplication::UpdateHash(obj, force, markFileChanged);
        if (auto* item = dynamic_cast<TIBF_AreaItem*>(obj); item && hashByName)
            item->SetAreaItemHashID(QStringLiteral("H-") + item->Name());
    }
    QString ContentHashOf(const TIBF_AreaItem& item) const override {
        return hashByName ? QStringLiteral("H-") + item.Name() : FakeApplication::ContentHashOf(item);
    }
    IProgramMeasuresCache* ProgramMeasuresCache() const override { return measuresCache; }
    IMeasureConditionEngines* MeasureConditionEngines() const override { return conditionEngines; }

    TKOSettings* settings = nullptr;
    bool hashByName = false;
    IProgramMeasuresCache* measuresCache = nullptr;
    IMeasureConditionEngines* conditionEngines = nullptr;
};

class MeasuresFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    void SetUp() override {
        app.userID = kUserID;
        settings.SetUserID(kUserID);
        app.settings = &settings;
        kitchen = AddArea(kKitchen, QStringLiteral("Kitchen"));
        hall = AddArea(kHall, QStringLiteral("Hall"));
        attic = AddArea(kAttic, QStringLiteral("Attic"));
    }

    TIBF_Area* AddArea(const QString& compareID, const QString& name) {
        TIBF_Area* area = builder.AddArea();
        area->SetCompareID(rtl::TGUID::FromString(compareID));
        area->SetName(name);
        return area;
    }

    TIBF_File* File() { return builder.file; }

    // Writes the documents built in `measures` and `proposals` into the file and binds
    // the engine to it.
    void Bind() {
        StoreProposalDocuments(File(), &measures, &proposals);
        ASSERT_TRUE(engine.SetFile(File()));
    }
    // The engine's documents written into the file and read back as new documents.
    std::unique_ptr<TMeasures> StoredMeasures() {
        EXPECT_TRUE(engine.UpdateFile());
        return ReadMeasuresDocument(File()->FileMeasures());
    }

    testsupport::LogCapture log;
    MeasuresTestApplication app;
    ApplicationScope scope{&app};
    TKOSettings settings;
    ProjectFileBuilder builder;
    TIBF_Area* kitchen = nullptr;
    TIBF_Area* hall = nullptr;
    TIBF_Area* attic = nullptr;
    TMeasures measures;
    Proposals proposals;
    TMeasuresEngine engine;
};
