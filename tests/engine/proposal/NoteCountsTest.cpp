// Note counts of a file that include the notes of its recommendations.

#include "engine/proposal/NoteCounts.h"

#include "tests/engine/proposal/support/ProposalCalculationFixture.h"

namespace {

// Checks that a file's note total is the notes on its items plus those recommendation notes that
// count, once the measures and proposals are stored in the file.
class NoteCountsTest : public ProposalCalculationFixture {};

TEST_F(NoteCountsTest, TheTotalAddsTheRecommendationNotesToTheFilesNotes) {
    EXPECT_EQ(GetRecommendedNoteCount(nullptr), 0);
    EXPECT_EQ(GetTotalNoteCount(nullptr), 0);
    File()->SetAreaItemNotes(QStringLiteral(R"({"photoNotes":[{"hash":"H"}],"textNotes":[{"hash":"H"},{"hash":"G"}]})"));
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    Transform(*m, QStringLiteral("t1"), QStringLiteral("add"), QString(), {{kKitchen, 1}}, QStringLiteral("LED"))
        ->actionV1->note = QStringLiteral("sixteen letters!");
    Transform(*m, QStringLiteral("t2"), QStringLiteral("exchange"), QStringLiteral("H"), {{kKitchen, 1}},
              QStringLiteral("LED"))
        ->actionV1->note = QStringLiteral("too short");
    StoreProposalDocuments(File(), &measures, &proposals);
    EXPECT_EQ(GetRecommendedNoteCount(File()), 1);
    // One photo note and two text notes count separately, although two of them share the hash H;
    // with the one recommendation note that makes 4.
    EXPECT_EQ(GetTotalNoteCount(File()), 1 + 2 + 1);
}

}  // namespace
