// The per-program caches: zipped report templates and lookup tables unpacked (from
// the first "<" among the first four bytes), lookup tables indexed in lower case with
// the first of duplicate tables and entries kept, each document read under its own
// guard, "null" documents left out, and an inflated size above the cap refused with
// a log line while the rest of the program is still read.

#include "app/ProgramCaches.h"
#include "app/RttiWarmUp.h"
#include "model/ProgramLibrary.h"
#include "documents/MeasuresAndProposals.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Base64 of a zlib stream of the bytes (qCompress puts the length in front of it).
QString Zip(const QByteArray& bytes) { return QString::fromLatin1(qCompress(bytes).mid(4).toBase64()); }

// The expected log lines further down spell out this id in braces, so a changed value has to be
// changed there too.
const rtl::TGUID kProgram = rtl::TGUID::FromString(QStringLiteral("{6A1F0000-0000-0000-0000-0000000000AB}"));

// GoogleTest builds a new fixture object for each test, so no cache entry or captured message
// carries over from one test to the next.
class ProgramCaches : public ::testing::Test {
protected:
    // Runs once, ahead of the suite's first test. Repeating the warm-up in a process that has
    // already done it registers nothing twice.
    static void SetUpTestSuite() { WarmUpRtti(); }
    // The caches file their entries under the program's ID, so it has to be set before LoadProgram
    // for the Find calls to succeed.
    ProgramCaches() { program.ID = kProgram; }
    QStringList Messages() const { return log.InfoMessages(); }

    // Declared first, so it is constructed before the caches and destroyed after them.
    testsupport::LogCapture log;
    TIBF_Program program;
    TProgramCaches caches;
};

TEST_F(ProgramCaches, UnpacksZippedReportsFromTheirFirstTag) {
    // In the first content the byte order mark takes bytes 0 to 2 and "<" is the fourth byte, so
    // the text starts there and the mark is dropped. In the second, "<" comes after five letters,
    // outside the first four bytes, so nothing is cut.
    const QString reports = QStringLiteral(R"({"reports":[{"id":"a","title":"With BOM","content":"%1"},)"
                                           R"({"id":"b","title":"No tag ahead","content":"%2"}]})")
                                .arg(Zip("\xEF\xBB\xBF<html>Cost \xE2\x82\xAC</html>"), Zip("abcde<p>x</p>"));
    program.SetReports(reports);
    program.SetMeasureLibrary(QStringLiteral("null"));
    caches.LoadProgram(program);
    const ProgramReports* found = caches.FindProgramReports(kProgram);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->reports.Count(), 2);
    // The bytes E2 82 AC come back as the single character U+20AC, which shows that the inflated
    // bytes are decoded as UTF-8.
    EXPECT_EQ(found->reports[0]->content, QStringLiteral("<html>Cost \u20AC</html>"));
    EXPECT_EQ(found->reports[1]->content, QStringLiteral("abcde<p>x</p>"));
    EXPECT_EQ(caches.FindProgramMeasures(kProgram), nullptr);  // "null": no entry
}

TEST_F(ProgramCaches, IndexesLookupTablesAndKeepsTheFirstOfDuplicates) {
    // Three duplicates that differ only in case: the entry GAS after Gas, the table RATES after
    // Rates, and the pair a, b after A, B.
    program.SetProgramLookupTables(QStringLiteral(
        R"({"simpleTables":[{"name":"Rates","items":[{"key":"Gas","value":"1.2"},{"key":"GAS","value":"9"}]},)"
        R"({"name":"RATES","items":[{"key":"Oil","value":"3"}]}],)"
        R"("dualTables":[{"name":"Efficiency","items":[{"keyPrimary":"A","keySecondary":"B","value":"0.8"},)"
        R"({"keyPrimary":"a","keySecondary":"b","value":"0.1"}]}]})"));
    caches.LoadProgram(program);
    const TProgramLookupTables* tables = caches.FindProgramLookupTables(kProgram);
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->keys().size(), 2);
    EXPECT_EQ(tables->value(QStringLiteral("rates")).value(QStringLiteral("gas")), QStringLiteral("1.2"));
    // A duplicate table is dropped whole, not merged into the first, so its otherwise new key Oil
    // is missing as well.
    EXPECT_FALSE(tables->value(QStringLiteral("rates")).contains(QStringLiteral("oil")));
    // An entry of a dual table is filed under both keys in lower case, joined by "##": A and B
    // become "a##b".
    EXPECT_EQ(tables->value(QStringLiteral("efficiency")).value(QStringLiteral("a##b")), QStringLiteral("0.8"));
    // The whole list is compared, so order counts: the failed unzip of the plain JSON comes first,
    // then the simple tables, then the dual ones. Names appear as written in the document, not in
    // lower case.
    EXPECT_EQ(Messages(), (QStringList{"---------------> (exception) SimpleLookupTables was not zipped...",
                                       "Duplicate entry in table Rates: GAS", "Duplicate table RATES",
                                       "Duplicate entry in table Efficiency: a, b"}));
}

TEST_F(ProgramCaches, ReadsZippedLookupTables) {
    program.SetProgramLookupTables(
        Zip(R"({"simpleTables":[{"name":"T","items":[{"key":"K","value":"v"}]}],"dualTables":[]})"));
    caches.LoadProgram(program);
    ASSERT_NE(caches.FindProgramLookupTables(kProgram), nullptr);
    EXPECT_EQ(caches.FindProgramLookupTables(kProgram)->value(QStringLiteral("t")).value(QStringLiteral("k")), u"v");
    EXPECT_EQ(Messages(), QStringList{"Unzipped the base64 converted SimpleLookupTables string into JSON"});
}

TEST_F(ProgramCaches, ADocumentThatCannotBeReadLeavesTheOthers) {
    program.SetMeasureLibrary(QStringLiteral("{\"items\": [ broken"));
    // An empty object still yields an entry, unlike the text "null".
    program.SetFundingSources(QStringLiteral("{}"));
    program.SetReports(QStringLiteral(R"({"reports":[]})"));
    // Neither a zipped text nor JSON, so both ways of reading it fail.
    program.SetProgramLookupTables(QStringLiteral("not base64 and no zlib stream"));
    caches.LoadProgram(program);
    EXPECT_EQ(caches.FindProgramMeasures(kProgram), nullptr);
    EXPECT_NE(caches.FindProgramFundingSources(kProgram), nullptr);
    EXPECT_NE(caches.FindProgramReports(kProgram), nullptr);
    EXPECT_EQ(caches.FindProgramLookupTables(kProgram), nullptr);
    const QStringList messages = Messages();
    // Only the broken measure library may log this line; the lookup tables report their failure
    // under a different text, checked next.
    EXPECT_EQ(messages.filter(QStringLiteral("Failed to parse program data for {6A1F0000-0000-0000-0000-0000000000AB}: "))
                  .size(),
              1);
    EXPECT_EQ(
        messages.filter(QStringLiteral("Failed to process lookup tables for {6A1F0000-0000-0000-0000-0000000000AB}: "))
            .size(),
        1);
}

TEST_F(ProgramCaches, ReadsMeasureTemplatesUnderTheirProgram) {
    // The items name no program, so the programID checked below can only come from the load.
    program.SetMeasureLibrary(QStringLiteral(R"({"items":[{"id":"m1"},{"id":"m2"}]})"));
    caches.LoadProgram(program);
    const TMeasures* measures = caches.FindProgramMeasures(kProgram);
    ASSERT_NE(measures, nullptr);
    ASSERT_EQ(measures->items.Count(), 2);
    for (const Measure* measure : measures->items) EXPECT_EQ(measure->programID, kProgram.ToString());
}

TEST_F(ProgramCaches, RefusesWhatInflatesBeyondTheCap) {
    // Hides the fixture's caches in order to set a cap of 1 MiB, 1048576 bytes. The text below has
    // 6 + 1048576 + 7 = 1048589 bytes, 13 too many.
    TProgramCaches caches(1024 * 1024);
    // A few kilobytes of Base64 that would become more than the cap.
    const QByteArray huge = "<html>" + QByteArray(1024 * 1024, ' ') + "</html>";
    program.SetReports(QStringLiteral(R"({"reports":[{"id":"a","title":"Bomb","content":"%1"},)"
                                      R"({"id":"b","title":"Fine","content":"%2"}]})")
                           .arg(Zip(huge), Zip("<p>fine</p>")));
    program.SetProgramLookupTables(Zip(huge));
    caches.LoadProgram(program);
    const ProgramReports* reports = caches.FindProgramReports(kProgram);
    ASSERT_NE(reports, nullptr);
    // The refused report is left out of the list altogether, so the second one moves up to index
    // 0.
    ASSERT_EQ(reports->reports.Count(), 1);
    EXPECT_EQ(reports->reports[0]->title, QStringLiteral("Fine"));
    EXPECT_EQ(caches.FindProgramLookupTables(kProgram), nullptr);
    const QStringList messages = Messages();
    EXPECT_EQ(messages.filter(QStringLiteral("Report Bomb of program {6A1F0000-0000-0000-0000-0000000000AB} refused: ")).size(), 1);
    EXPECT_EQ(messages.filter(QStringLiteral("Lookup tables of program {6A1F0000-0000-0000-0000-0000000000AB} refused: "))
                  .size(),
              1);
    // The text has 3 + 10 + 4 = 17 bytes: a cap of 8 throws, while a cap of exactly 17 still lets
    // it through.
    EXPECT_THROW(TProgramCaches::UnzipText(Zip("<p>0123456789</p>"), 8), EInflatedTooLarge);
    EXPECT_EQ(TProgramCaches::UnzipText(Zip("<p>0123456789</p>"), 17), QStringLiteral("<p>0123456789</p>"));
}

}  // namespace
