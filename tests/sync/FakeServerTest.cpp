// The fake server's fixtures are what a user signing in to scripts/fake-server gets:
// the first synchronisation of the welcome screen runs against them without a line
// that says something could not be read; every program's funding sources read as
// the measures engine reads them; the catalogue search finds the fixture's items,
// which the class file and the funding sources name.

#include "casefile/AreaItemLookup.h"
#include "engine/proposal/FundingSources.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/CatalogueImport.h"
#include "platform/log/WorkerThread.h"
#include "platform/orm/ObjectManager.h"
#include "tests/sync/support/SyncFixture.h"

#include <QRegularExpression>

namespace {

using namespace testsupport;

// The stages the welcome screen runs after "Finalize Account Setup".
const std::vector<TKVESyncStage> kFirstSynchronisation = {
    kvessConnect, kvessGetUser,                kvessGetDefinitions, kvessGetPrograms, kvessGetAreaItems,
    kvessGetFiles, kvessPostDownloadActivities, kvessGetLogos,       kvessDisConnect};

// The captions of the rows the lookup's last filter left.
QStringList Captions(const TAreaItemLookup& lookup) {
    QStringList captions;
    for (const TBOSearchItem* item : lookup.FilteredList()) captions << item->objectCaption;
    return captions;
}

class FakeServerFixtures : public SyncFixture {};

TEST_F(FakeServerFixtures, TheFirstSynchronisationLoadsProgramsAndCatalogueThatCanBeRead) {
    LogCapture log;
    const JobResult result = Run(kFirstSynchronisation);
    ASSERT_EQ(result.outcome, TKVEJobOutcome::Completed) << result.errorString.toStdString();
    EXPECT_TRUE(result.success);

    // Every program's funding sources, as the application's cache reads them.
    QStringList catalogItemIDs;
    {
        auto lock = app->Lock();
        const auto programs = app->ObjectManager()->FindAll<TIBF_Program>();
        ASSERT_EQ(programs.Count(), 2);
        for (TIBF_Program* program : programs) {
            std::unique_ptr<TFundingSources> sources;
            ASSERT_NO_THROW(sources = ReadFundingSources(program->FundingSources().ValueOrDefault()))
                << program->Title().toStdString() << ": " << program->FundingSources().ValueOrDefault().toStdString();
            ASSERT_EQ(sources->fundingSources.Count(), 2) << program->Title().toStdString();
            const FundingSource* rebate = sources->fundingSources[0];
            EXPECT_EQ(rebate->name, QStringLiteral("Utility Rebate"));
            ASSERT_EQ(rebate->costItems.Count(), 2);
            EXPECT_EQ(rebate->costItems[0]->materialTaxPercentage, 6.25);  // sent as the text "6.25"
            EXPECT_EQ(rebate->costItems[1]->materialTaxPercentage, 0);     // sent as an empty text
            EXPECT_EQ(rebate->costItems[1]->materialPrice, 8.75);
            EXPECT_EQ(sources->fundingSources[1]->costItems[0]->materialTaxPercentage, 5);
            for (const FundingSource* source : sources->fundingSources)
                for (const FundingSourceCost* cost : source->costItems) catalogItemIDs << cost->catalogItemID;
        }
    }

    // The catalogue search over the downloaded index.
    TAreaItemLookup lookup;
    lookup.Initialize();
    ASSERT_TRUE(PumpUntil([&lookup] { return lookup.IsListAvailable() && !lookup.IsThreadRunning(); }, 10000));
    ASSERT_EQ(lookup.UnfilteredItems().size(), 3u);
    lookup.Filter(QString(), nullptr, QString(), true, true, QString(), nullptr, {}, false, false);
    // Existing only, then existing and recommended, then recommended only.
    EXPECT_EQ(Captions(lookup), (QStringList{"LED-3", "LED-1", "LED-2"}));
    lookup.Filter(QStringLiteral("tube"), nullptr, QString(), true, true, QString(), nullptr, {}, false, false);
    EXPECT_EQ(Captions(lookup), QStringList{"LED-1"});
    lookup.Filter(QStringLiteral("led"), nullptr, QString(), false, true, QString(), nullptr, {}, false, false);
    EXPECT_EQ(Captions(lookup), (QStringList{"LED-1", "LED-2"}));  // the recommended ones
    // The funding sources price catalogue items that exist.
    for (const QString& id : catalogItemIDs)
        EXPECT_TRUE(std::any_of(lookup.UnfilteredItems().begin(), lookup.UnfilteredItems().end(),
                                [&id](const TBOSearchItem& item) { return item.objectCaption == id; }))
            << id.toStdString();
    // Each row's item comes from its class's catalogue file.
    for (const TBOSearchItem& row : lookup.UnfilteredItems()) {
        const std::unique_ptr<TIBF_AreaItem> item = LoadLibraryAreaItemFromCSV(row.itemID, row._classIdentifier);
        ASSERT_NE(item, nullptr) << row.objectCaption.toStdString();
        EXPECT_EQ(item->ID, row.itemID);
        EXPECT_EQ(item->Name(), row.filterString);
        EXPECT_EQ(item->AreaItemHashID(), row.itemHash);
    }

    // Nothing the server sent was refused, skipped or left unread.
    static const QRegularExpression trouble(QStringLiteral("fail|skipped|refused|cannot|not a |error|expected"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QStringList troubled = log.Lines().filter(trouble);
    EXPECT_TRUE(troubled.isEmpty()) << troubled.join(u'\n').toStdString();
}

}  // namespace
