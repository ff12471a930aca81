// Documents, notes, reports, proposals and inspections driven by scripts.

#include "casefile/ReportHelper.h"
#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

// Lets scripts ask about a file's signable documents, notes, reports, proposals and inspection
// ratings, and checks the answers together with the log. Each test first stores its data in the
// file or the program, then runs a script that joins several calls into one string, so the
// expected text is read position by position against the calls. Report names take another path:
// they come from a cache hung on the application, and the small double here answers for a single
// program. Of the calls made here, SetInspectionRating is the one that changes stored data, so its
// test reads the measures document again afterwards.
class TestReports : public IProgramReportsCache {
public:
    // Gives null for any other program. The reports stay owned by this object, so the caller must
    // not delete them.
    ProgramReports* FindProgramReports(const rtl::TGUID& programID) const override {
        return programID == program ? reports.get() : nullptr;
    }
    rtl::TGUID program;
    std::unique_ptr<ProgramReports> reports = std::make_unique<ProgramReports>();
};

// Two signable documents: "Contract", signed, its PDF fields read (a signature and a
// date); "Waiver", neither.
class DataAccessorDocuments : public ScriptFixture {
protected:
    // The base set-up runs first, since the next statement already works on the fixture's file.
    void SetUp() override {
        ScriptFixture::SetUp();
        file->SetSignableDocuments(
            L(R"({"documents":[{"name":"Contract","isSigned":true,"isPDFAnnotationsProcessed":true,)"
              R"("pdfAnnotationItems":[{"annotationType":"signature","name":"Signature","pageIndex":1},)"
              R"({"annotationType":"date","name":"Date1","text":"2024-03-05"}]},)"
              R"({"name":"Waiver","isSigned":false,"isPDFAnnotationsProcessed":false}]})"));
    }
};

TEST_F(DataAccessorDocuments, SignableDocumentsAndTheirFields) {
    // Names are given in other cases than stored ('contract', 'CONTRACT', 'date1') and are still
    // found. False stands both for an unsigned document and for an unknown one; only the log tells
    // them apart.
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.GetDocumentNames, TAVO.IsDocumentSigned('contract'),\n"
                                     "  TAVO.IsDocumentSigned('Waiver'), TAVO.IsPDFDocumentProcessed('CONTRACT'),\n"
                                     "  TAVO.GetPDFAnnotationItemList('Contract'), TAVO.GetPDFAnnotationItemList('Waiver'),\n"
                                     "  TAVO.HasPDFAnnotationObject('Contract', 'date1'), TAVO.HasPDFAnnotationObject('Contract', 'x'),\n"
                                     "  TAVO.IsDocumentSigned('Lease')]);")),
              L("[Contract,Waiver],True,False,True,[Signature,Date1],[],True,False,False"));
    // The names appear in lower case because the lines show the form used for the search. Waiver
    // being unsigned is a normal answer and adds no line here.
    EXPECT_EQ(Lines(L("TDataAccessor.")),
              (QStringList{L("TDataAccessor.GetPDFAnnotationItemList: document waiver is not processed"),
                           L("TDataAccessor.HasPDFAnnotationObject: annotation item x not found in document contract"),
                           L("TDataAccessor.IsDocumentSigned: document lease not found"),
                           L("TDataAccessor.IsDocumentSigned: List of documents:")}));
    EXPECT_EQ(Lines(L("Waiver")), QStringList{L("Waiver")});  // listed after the not-found line

    // Annotation objects are copies that live with the data-access object.
    EXPECT_EQ(RunFileText(L("function Run;\nvar a, b;\nbegin\n"
                            "  a := TAVO.GetPDFAnnotationObject('Contract', 'DATE1');\n"
                            "  b := TAVO.GetPDFAnnotationObject('Contract', 'Date1');\n"
                            "  a.text := 'changed';\n"
                            "  a.Free;\n"
                            "  Result := Join([a.text, b.text, b.annotationType,\n"
                            "    TAVO.GetPDFAnnotationObject('Waiver', 'x').name = '',\n"
                            "    TAVO.GetPDFAnnotationObject('Contract', 'Nope').name = '']);\n"
                            "end;\n")),
              L("changed,2024-03-05,date,True,True"));
    // The script changed `a`, freed it and could still read 'changed' from it, while `b`, fetched
    // separately, kept the old date. The stored text must show the old date as well.
    EXPECT_TRUE(file->SignableDocuments().ValueOrDefault().contains(L("\"text\":\"2024-03-05\"")));
    EXPECT_FALSE(file->SignableDocuments().ValueOrDefault().contains(L("changed")));
}

TEST_F(DataAccessorDocuments, WithoutDocumentsOrFile) {
    file->SetSignableDocuments(QString());
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.GetDocumentNames, TAVO.IsDocumentSigned('Contract')]);")),
              L("[],False"));
    // The heading of the list is logged even when there are no documents to name below it.
    EXPECT_EQ(Lines(L("TDataAccessor.")), (QStringList{L("TDataAccessor.IsDocumentSigned: document contract not found"),
                                                      L("TDataAccessor.IsDocumentSigned: List of documents:")}));
    log.Clear();
    TExpressionEngine engine;
    engine.BeginAuditScriptProcessing(nullptr);
    // Without a file each call still gives a harmless value of its kind. GetPDFAnnotationObject
    // returns an object with an empty name, so the script can read a property of it without
    // checking first.
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.GetDocumentNames, TAVO.IsPDFDocumentProcessed('Contract'),\n"
                                     "  TAVO.HasAreaItemNotes, TAVO.GetPDFAnnotationObject('Contract', 'Date1').name = '']);"),
                          &engine),
              L("[],False,False,True"));
    EXPECT_EQ(Lines(L("FFileref not assigned")),
              (QStringList{L("TDataAccessor.GetDocumentNames: FFileref not assigned"),
                           L("TDataAccessor.IsPDFDocumentProcessed: FFileref not assigned"),
                           L("TDataAccessor.HasAreaItemNotes: FFileref not assigned"),
                           L("TDataAccessor.GetPDFAnnotationObject: FFileref not assigned")}));
}

TEST_F(DataAccessorDocuments, NotesOfTheCurrentItem) {
    // N1 is the note's own id; the note is tied to its item by the hash, which here is that of the
    // spare item.
    file->SetAreaItemNotes(L(R"({"textNotes":[{"id":"N1","hash":"HASH-SPARE","text":"dusty"}],"photoNotes":[]})"));
    EXPECT_EQ(RunItem(spare, ItemScript("Result := TAVO.HasAreaItemNotes;")), L("True"));
    EXPECT_EQ(RunItem(lamp, ItemScript("Result := TAVO.HasAreaItemNotes;")), L("False"));
    // A file script has no current item, so the answer is False although the file does hold a
    // note.
    EXPECT_EQ(RunFileText(FileScript("Result := TAVO.HasAreaItemNotes;")), L("False"));
}

TEST_F(DataAccessorDocuments, ReportNames) {
    TestReports cache;
    // The cache answers by program id, so it has to carry the id of this file's program.
    cache.program = file->_Program()->ID;
    for (const char* title : {"Summary", "Savings"}) {
        auto* report = new ProgramReport();
        report->title = QString::fromLatin1(title);
        cache.reports->reports.Add(report);
    }
    // This text names no report, so the two titles expected below can only come from the cache.
    file->_Program()->SetReports(L("present"));
    app.reportsCache = &cache;
    EXPECT_EQ(RunFileText(FileScript("Result := Join(TAVO.GetReportNames);")), L("Summary,Savings"));
    // Tests the case without a cache and also unhooks the local object before it goes out of
    // scope. The answer is then an empty array, which joins to an empty string.
    app.reportsCache = nullptr;
    EXPECT_EQ(RunFileText(FileScript("Result := Join(TAVO.GetReportNames);")), QString());
}

// Proposal ids, the area ids of a transformation's live targets, and the inspection
// rating of one target, which a script may also set.
TEST_F(DataAccessorDocuments, ProposalsAndInspections) {
    TMeasures measures;
    Measure* m = AddMeasure(measures, L("M1"));
    // The third value of the hall target takes it out of the live ones, so GetRecommendedTargetIDs
    // gives the kitchen alone.
    AddTransformation(*m, L("T1"), lamp, L("add"), {{kitchen, 2}, {hall, 3, true}});
    Proposals proposals;
    for (const char* id : {"P1", "P2"}) {
        auto* p = new Proposal();
        p->id = QString::fromLatin1(id);
        proposals.items.Add(p);
    }
    StoreMeasures(measures, &proposals);
    // Targets are addressed by the area's CompareID and not by its ID.
    const QString k = kitchen->CompareID().ValueOrDefault().ToString();
    const QString h = hall->CompareID().ValueOrDefault().ToString();
    // The kitchen is rated first and read afterwards, so 'passed' is what the script itself has
    // just set. The hall still answers 'pending' although it is no longer listed as a target.
    const QString script = L("function Run;\nbegin\n  Result := Join([TAVO.GetProposalIDs, TAVO.GetRecommendedTargetIDs('m1', 'T1'),\n"
                             "    TAVO.GetInspectionRating('M1', 'T1', '%2'), TAVO.SetInspectionRating('M1', 'T1', '%1', 'passed'),\n"
                             "    TAVO.GetInspectionRating('M1', 'T1', '%1'), TAVO.GetInspectionRating('M1', 'T1', '%3'),\n"
                             "    TAVO.SetInspectionRating('M1', 'T1', 'nowhere', 'x'), TAVO.GetRecommendedTargetIDs('M1', 'T9')]);\n"
                             "end;\n")
                             .arg(k, h, k.toLower());
    // The empty fifth-last to last answers show the limits: 'm1' finds measure M1 in any case, but
    // the kitchen's id in lower case finds no target and gives an empty rating.
    EXPECT_EQ(RunFileText(script), L("[P1,P2],[%1],pending,True,passed,,False,[]").arg(k));
    const std::unique_ptr<TMeasures> stored = StoredMeasures();
    // Targets keep the order in which they were added, so index 0 is the kitchen; the document is
    // read again to prove that the rating was stored.
    EXPECT_EQ(stored->items[0]->transformations[0]->actionV1->targets[0]->inspectionState, L("passed"));
    // The line for 'nowhere' comes from the SetInspectionRating call, which logs under the
    // GetInspectionRating name.
    EXPECT_EQ(Lines(L("Expression Engine")),
              (QStringList{L("Expression Engine GetInspectionRating: target area %1 not found for measureID M1, "
                             "transformationID T1").arg(k.toLower()),
                           L("Expression Engine GetInspectionRating: target area nowhere not found for measureID M1, "
                             "transformationID T1"),
                           L("Expression Engine GetRecommendedTargetIDs: transformation not found for measureID M1, "
                             "transformationID T9")}));
}

}  // namespace
