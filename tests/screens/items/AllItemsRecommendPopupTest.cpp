// Recommendations for an existing item in all its areas, opened with "Replace" on the
// all-items tab: the title, the options the item has and those added, deleting them,
// the candidates (file rows, then at most 201 catalogue rows in alternating colours),
// and Done or the overlay applying the options once: targets in every area with the
// item's count there, same-hash options extending the stored transformation without
// touching its figures, options whose source is gone skipped while the others apply.

#include "app/ApplicationObject.h"
#include "controls/listview/ListView.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProjectFile.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Switch.h"
#include "platform/ui/Shapes.h"
#include "screens/items/AllItemsRecommendPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/CatalogueFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/RecommendFixture.h"
#include "tests/support/LogCapture.h"

namespace il = itemlisttest;
using Kind = TSCRecommendedItemType;

namespace {

// Each test opens the popup with OpenReplace, works it with the tap helpers and reads the outcome
// as the texts Describe gives for a measure, for example "exchange LED tube 4ft: Kitchen x3 Office
// x5 Hall x1". Two states are kept apart throughout: the popup's own recommendedItems, which
// change with the taps, and the measures of the controller's engine, which change with Done or the
// overlay.
class AllItemsRecommend : public il::RecommendFixture {
protected:
    TListViewDisplay& S() const { return Screen(); }

    // An area id no area of the file has.
    static QString Elsewhere() { return QStringLiteral("{0000AAAA-0000-4000-8000-000000000001}"); }

    // The old lamp exchanged by M-1 (figures of its own) in all three areas, or only in
    // an area the file does not have.
    testsupport::StoredFile ExchangedFile(bool everywhere) {
        // The counts 3, 5 and 1 are those the tests expect for the old lamps in Kitchen, Office
        // and Hall, so the stored exchange covers the lamps completely. With the foreign area
        // only, the same exchange exists in the file but covers none of its lamps, which leaves
        // them without an option.
        return LampFile([everywhere](TMeasures& document, const testsupport::StoredFile& file) {
            Measure* m1 = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
            m1->programID = QStringLiteral("P-1");
            TransformationV1* t1 =
                everywhere ? il::Exchange(*m1, QStringLiteral("T-1"), QStringLiteral("H-OLD"), QStringLiteral("LED retrofit"),
                                          {{il::AreaID(file.areas[0]), 3},
                                           {il::AreaID(file.areas[1]), 5},
                                           {il::AreaID(file.areas[2]), 1}})
                           : il::Exchange(*m1, QStringLiteral("T-1"), QStringLiteral("H-OLD"), QStringLiteral("LED retrofit"),
                                          {{Elsewhere(), 4}});
            // ASameHashOptionExtendsTheStoredTransformationAndKeepsItsFigures reads back these
            // same values after Done. Change them here and there together.
            t1->actionV1->unitItemCost = 7;
            t1->actionV1->unitItemPrice = 99;
            t1->actionV1->unitMaterialTax = 4;
            t1->actionV1->selectedFundingSourceName = QStringLiteral("FS-A");
            t1->actionV1->estimatedUnitLifetimeYears = 12;
        });
    }

    // Opens the item list, with the Recommended switch when asked, and taps "Replace"
    // on the old lamp's row (the last one: the lamps without options when some have).
    TSubControllerAllItemsExistingRecommend* OpenReplace(TIBF_File* file, bool withOptions) {
        // Opens the file afresh, so a test calls it once, after the file is complete. The pointer
        // returned is borrowed from the controller, which drops the popup after Done; a test must
        // not use it after that.
        Open(file);
        if (withOptions) {
            Tap(S().swAllShowRecommended);
            Settle();
        }
        const int row = int(RowTexts().lastIndexOf(QStringLiteral("Old Lamp")));
        // The check is an EXPECT with a return of its own because the ASSERT macros work only in
        // functions returning void. The callers stop on the null pointer with ASSERT_NE.
        EXPECT_GE(row, 0) << RowTexts().join(", ").toStdString();
        if (row < 0) return nullptr;
        EXPECT_TRUE(clickRowButton(AllItems(), row, QStringLiteral("ButtonRight")));
        SettleList(AllItems());
        Settle();
        // The cast gives null both when nothing opened and when another popup did, so the callers'
        // null check covers both.
        return dynamic_cast<TSubControllerAllItemsExistingRecommend*>(Controller().tempSubControllerUsesARC.get());
    }

    // Reads the rows as shown and not recommendedItems. The two can differ: an existing option
    // that was deleted stays in recommendedItems, marked ritRemoved, while its row is gone.
    QStringList OptionTexts(TSubControllerAllItemsExistingRecommend& popup) const {
        QStringList texts;
        for (const screentest::RowProbe& row : screentest::ProbeRows(*popup.Frame()->lvOptions)) texts << row.Text;
        return texts;
    }
    QStringList CandidateTexts(TSubControllerAllItemsExistingRecommend& popup) const {
        QStringList texts;
        for (const screentest::RowProbe& row : screentest::ProbeRows(*popup.Frame()->lvItems)) texts << row.Text;
        return texts;
    }
    // A failed ASSERT leaves just this helper and the calling test runs on, so the tests check the
    // options after the tap.
    void TapCandidate(TSubControllerAllItemsExistingRecommend& popup, const QString& text) {
        const int row = int(CandidateTexts(popup).indexOf(text));
        ASSERT_GE(row, 0) << CandidateTexts(popup).join(", ").toStdString();
        ASSERT_TRUE(clickRowButton(popup.Frame()->lvItems, row, QStringLiteral("ButtonMiddleRight")));
        SettleList(popup.Frame()->lvItems);
        Settle();
    }
    // The row counts the options shown, from 0, which need not be the index in recommendedItems
    // once an existing option was deleted.
    void TapDeleteOption(TSubControllerAllItemsExistingRecommend& popup, int row) {
        ASSERT_TRUE(clickRowButton(popup.Frame()->lvOptions, row, QStringLiteral("ButtonMiddleRight")));
        SettleList(popup.Frame()->lvOptions);
        Settle();
    }
    // The popup is gone once the screen has settled, so the reference is used for the tap and not
    // afterwards.
    void TapDone(TSubControllerAllItemsExistingRecommend& popup) {
        Tap(popup.Frame()->btnDone);
        EXPECT_TRUE(Settle());
        EXPECT_TRUE(Drain());
    }
};

TEST_F(AllItemsRecommend, AUserReplacesAnItemInEveryAreaAtOnce) {
    testsupport::StoredFile file = LampFile();
    TSubControllerAllItemsExistingRecommend* popup = OpenReplace(file.file, false);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Frame()->lblTitle->GetText(), QStringLiteral("Recommendations for\r\nOld Lamp"));
    EXPECT_TRUE(OptionTexts(*popup).isEmpty());
    EXPECT_EQ(popup->aiClassName, QStringLiteral("Lamp"));
    ASSERT_TRUE(CandidateTexts(*popup).contains(CatalogueCaption(LedTube))) << CandidateTexts(*popup).join(", ").toStdString();
    TapCandidate(*popup, CatalogueCaption(LedTube));
    EXPECT_EQ(OptionTexts(*popup), QStringList{CatalogueCaption(LedTube)});
    // Nothing reaches the measures before Done.
    EXPECT_TRUE(CustomMeasures().empty());
    Screenshot(QStringLiteral("AllItemsRecommend_1_Popup"));
    TapDone(*popup);
    EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
    ASSERT_EQ(CustomMeasures().size(), 1u);
    EXPECT_EQ(Describe(CustomMeasures().front()),
              QStringList{QStringLiteral("exchange LED tube 4ft: Kitchen x3 Office x5 Hall x1")});
    const TransformationActionV1& action = *CustomMeasures().front()->transformations[0]->actionV1;
    // The test types no figures, so the costs of the new transformation can only come with the
    // chosen candidate.
    EXPECT_EQ(action.unitItemCost, 30);
    EXPECT_EQ(action.unitInstallationCost, 15);
    Screenshot(QStringLiteral("AllItemsRecommend_2_AfterDone"));
    Leave();
}

TEST_F(AllItemsRecommend, DeletingAnAddedOptionDropsItAndAnExistingOneGoesOnlyOnDone) {
    testsupport::StoredFile file = ExchangedFile(true);
    TSubControllerAllItemsExistingRecommend* popup = OpenReplace(file.file, true);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(OptionTexts(*popup), QStringList{QStringLiteral("LED retrofit")});
    // The option carries the sum over its areas: 3 + 5 + 1 = 9.
    EXPECT_EQ(popup->recommendedItems.front()->count, 9);

    TapCandidate(*popup, CatalogueCaption(LedKit));
    EXPECT_EQ(OptionTexts(*popup), (QStringList{QStringLiteral("LED retrofit"), CatalogueCaption(LedKit)}));
    // Row 1 is the kit just added. It leaves recommendedItems altogether, bringing the size from 2
    // back to 1, as nothing stored has to be undone for it.
    TapDeleteOption(*popup, 1);
    EXPECT_EQ(OptionTexts(*popup), QStringList{QStringLiteral("LED retrofit")});
    EXPECT_EQ(popup->recommendedItems.size(), 1u);

    // The remaining option comes from the file, so its entry must stay as ritRemoved: that is what
    // tells Done to delete it from M-1. Until then the measure reads as before.
    TapDeleteOption(*popup, 0);
    EXPECT_TRUE(OptionTexts(*popup).isEmpty());
    ASSERT_EQ(popup->recommendedItems.size(), 1u);
    EXPECT_EQ(popup->recommendedItems.front()->itemType, Kind::ritRemoved);
    const Measure* m1 = Controller().measureEngine->GetMeasure(QStringLiteral("M-1"));
    EXPECT_EQ(Describe(m1), QStringList{QStringLiteral("exchange LED retrofit: Kitchen x3 Office x5 Hall x1")});

    TapDone(*popup);
    // Done keeps the targets and marks them deleted, so the measure still lists its three areas.
    // The measure is fetched from the engine again and not read through the pointer taken before
    // Done.
    EXPECT_EQ(Describe(Controller().measureEngine->GetMeasure(QStringLiteral("M-1"))),
              QStringList{QStringLiteral(
                  "exchange LED retrofit: Kitchen x3 deleted Office x5 deleted Hall x1 deleted")});
    EXPECT_TRUE(CustomMeasures().empty());
    Leave();
}

TEST_F(AllItemsRecommend, ASameHashOptionExtendsTheStoredTransformationAndKeepsItsFigures) {
    testsupport::StoredFile file = ExchangedFile(false);
    TSubControllerAllItemsExistingRecommend* popup = OpenReplace(file.file, false);
    ASSERT_NE(popup, nullptr);
    // The file's exchange is the first candidate.
    ASSERT_FALSE(CandidateTexts(*popup).isEmpty());
    EXPECT_EQ(CandidateTexts(*popup).front(), QStringLiteral("LED retrofit"));
    TapCandidate(*popup, QStringLiteral("LED retrofit"));
    // The lamps have no option yet.
    ASSERT_EQ(popup->recommendedItems.size(), 1u);
    const TSCRecommendedItem& added = *popup->recommendedItems[0];
    // The option remembers the measure and transformation it came from. Done needs both ids to
    // extend T-1; without them the lamps would have to go into a new measure, which the check for
    // empty custom measures rules out.
    EXPECT_EQ(added.originType, TViewModelReplacementTableDataType::fromExistingMeasureWithSameHash);
    EXPECT_EQ(added.measureID, QStringLiteral("M-1"));
    EXPECT_EQ(added.transformationID, QStringLiteral("T-1"));
    TapDone(*popup);
    const TransformationV1* t1 =
        Controller().measureEngine->GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"));
    ASSERT_NE(t1, nullptr);
    // The target that was there keeps its place and its count of 4, and the three areas follow it.
    // The first area prints as its id because the file has no area of that id to take a name from.
    EXPECT_EQ(Describe(Controller().measureEngine->GetMeasure(QStringLiteral("M-1"))),
              QStringList{QStringLiteral("exchange LED retrofit: %1 x4 Kitchen x3 Office x5 Hall x1").arg(Elsewhere())});
    EXPECT_EQ(t1->actionV1->unitItemCost, 7);
    EXPECT_EQ(t1->actionV1->unitItemPrice, 99);
    EXPECT_EQ(t1->actionV1->unitMaterialTax, 4);
    EXPECT_EQ(t1->actionV1->selectedFundingSourceName, QStringLiteral("FS-A"));
    EXPECT_EQ(t1->actionV1->estimatedUnitLifetimeYears, 12);
    EXPECT_TRUE(CustomMeasures().empty());
    Leave();
}

TEST_F(AllItemsRecommend, OptionsWhoseSourceIsGoneAreSkippedAndTheOthersApplied) {
    testsupport::StoredFile file = LampFile();
    TSubControllerAllItemsExistingRecommend* popup = OpenReplace(file.file, false);
    ASSERT_NE(popup, nullptr);
    // Puts an added option straight into the popup, as the list offers no candidate whose source
    // is missing. The one id goes into the catalogue, measure and transformation fields alike, so
    // whichever field the origin is looked up by holds the missing id.
    const auto option = [&](TViewModelReplacementTableDataType origin, const QString& title, const QString& id) {
        auto o = std::make_unique<TSCRecommendedItem>();
        o->itemType = Kind::ritAdded;
        o->originType = origin;
        o->title = title;
        o->catalogID = id;
        o->catalogClassName = QStringLiteral("Lamp");
        o->measureID = id;
        o->transformationID = id;
        popup->recommendedItems.push_back(std::move(o));
    };
    using Origin = TViewModelReplacementTableDataType;
    option(Origin::fromProgramMeasureAutoItem, QStringLiteral("template gone"), QStringLiteral("{0000DEAD-0000-4000-8000-000000000001}"));
    option(Origin::fromCatalog, QStringLiteral("catalogue item gone"), QStringLiteral("{0000DEAD-0000-4000-8000-000000000002}"));
    option(Origin::fromUsedInOtherMeasure, QStringLiteral("transformation gone"), QStringLiteral("T-GONE"));
    option(Origin::fromExistingMeasureWithSameHash, QStringLiteral("same hash gone"), QStringLiteral("T-GONE"));
    option(Origin::fromExistingMeasureAutoItem, QStringLiteral("measure gone"), QStringLiteral("M-GONE"));
    option(Origin::fromCatalog, CatalogueCaption(LedKit), il::CatalogueID(LedKit));
    // The capture has to exist before Done, since the log lines are written while the options are
    // applied.
    testsupport::LogCapture log;
    const qsizetype shown = dialogs.Texts().size();
    TapDone(*popup);
    // The six options split up as follows: one missing catalogue item is reported in a dialog,
    // four others are logged as skipped, and the last one, the LED lamp kit, is applied. Texts
    // shown before Done are cut off by the count taken above.
    EXPECT_EQ(dialogs.Texts().mid(shown), QStringList{QStringLiteral("The catalogue item could not be found.")});
    EXPECT_EQ(log.LinesWith(QStringLiteral("skipped")).size(), 4);
    ASSERT_EQ(CustomMeasures().size(), 1u);
    EXPECT_EQ(Describe(CustomMeasures().front()),
              QStringList{QStringLiteral("exchange LED lamp kit 4ft: Kitchen x3 Office x5 Hall x1")});
    Leave();
}

TEST_F(AllItemsRecommend, TheOverlayAppliesLikeDoneAndOnlyOnce) {
    testsupport::StoredFile file = LampFile();
    TSubControllerAllItemsExistingRecommend* popup = OpenReplace(file.file, false);
    ASSERT_NE(popup, nullptr);
    TapCandidate(*popup, CatalogueCaption(LedKit));
    // The point lies 5 in from the overlay's lower left corner, beside the popup's frame, so the
    // tap reaches the overlay itself.
    const ui::RectF overlay = popup->Background()->AbsoluteRect();
    const QPointF beside(overlay.left + 5, overlay.bottom - 5);
    TapAt(beside);
    // The overlay and Done take no second tap; a second Done applies nothing.
    EXPECT_FALSE(popup->Background()->Enabled());
    EXPECT_FALSE(popup->Frame()->btnDone->Enabled());
    // Called directly because the disabled button would take no tap. It comes before Settle, while
    // the popup still exists; the single custom measure below shows that the options were not
    // applied twice.
    popup->Done();
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Drain());
    ASSERT_EQ(CustomMeasures().size(), 1u);
    EXPECT_EQ(Describe(CustomMeasures().front()),
              QStringList{QStringLiteral("exchange LED lamp kit 4ft: Kitchen x3 Office x5 Hall x1")});
    EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
    Leave();
}

TEST_F(AllItemsRecommend, ManyCatalogueMatchesGive201RowsInAlternatingColours) {
    std::vector<il::CatalogueRow> rows;
    // 300 rows are well over the limit, so the cut is certain to happen. The numbers are padded to
    // three digits, "Lamp 001" to "Lamp 300", which makes the order by text the same as the order
    // by number.
    for (int i = 1; i <= 300; ++i)
        rows.push_back({QStringLiteral("Lamp %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Lamp"), true});
    il::WriteCatalogue(documents->Path(), rows);
    ASSERT_TRUE(il::LoadCatalogue(*app));
    testsupport::StoredFile file = LampFile([](TMeasures& document, const testsupport::StoredFile&) {
        Measure* m1 = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
        m1->programID = QStringLiteral("P-1");
        // Gives the file one candidate of its own, so that the order and the count can be checked
        // with a file row ahead of the catalogue rows.
        auto* automatic = new AutomaticAreaItemReplacement();
        automatic->jsonObject = il::NewItemText(QStringLiteral("Auto LED"), QStringLiteral("H-AUTO"));
        automatic->arrayIndex = 0;
        m1->automaticAreaItems.Add(automatic);
    });
    TSubControllerAllItemsExistingRecommend* popup = OpenReplace(file.file, false);
    ASSERT_NE(popup, nullptr);
    const std::vector<screentest::RowProbe> shown = screentest::ProbeRows(*popup->Frame()->lvItems);
    // One row from the file plus 201 from the catalogue; the limit does not count the file's row.
    ASSERT_EQ(shown.size(), 202u);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Auto LED"));
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(shown[i].Background.has_value());
        // Odd rows are grey and even ones white, except the file's row at index 0, which has the
        // same grey with a lower alpha. So index 0 gives 0x9BEEEEEE, index 1 0xFFEEEEEE and index
        // 2 0xFFFFFFFF.
        const ui::TAlphaColor expected = i % 2 == 1 ? 0xFFEEEEEE : i == 0 ? 0x9BEEEEEE : 0xFFFFFFFF;
        EXPECT_EQ(shown[i].Background->Color, expected);
    }
    // The file's row takes index 0, so "Lamp 001" is at index 1 and the last row, index 201, is
    // "Lamp 201".
    EXPECT_EQ(shown.back().Text, QStringLiteral("Lamp 201"));
    Leave();
}

}  // namespace
