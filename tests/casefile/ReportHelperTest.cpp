// The report templates of a file's program, taken from the application object's
// report cache.

#include "model/ProjectFile.h"
#include "casefile/ReportHelper.h"
#include "documents/DocumentsRegistration.h"
#include "tests/support/FakeApplication.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks which report set a TReportHelper holds after SetFile, and what its title and content
// look-ups then return. The fake cache owns one ProgramReports per program ID and lends out a bare
// pointer, or null for an unknown ID. The fixture puts that cache into a fake application and
// links one file to a program with two cached reports, so a test only has to call SetFile and
// compare. The cases that must end with no reports each take away one link of the chain from file
// to program to Reports text to cache entry.
class FakeReportsCache : public IProgramReportsCache {
public:
    ProgramReports* FindProgramReports(const rtl::TGUID& programID) const override {
        auto it = reports.find(programID);
        return it == reports.end() ? nullptr : it->second.get();
    }
    std::map<rtl::TGUID, std::unique_ptr<ProgramReports>> reports;
};

// Reports are added in the order of the braces, so a report's position there is the index
// GetReport takes later.
std::unique_ptr<ProgramReports> MakeReports(std::initializer_list<std::pair<const char*, const char*>> entries) {
    auto reports = std::make_unique<ProgramReports>();
    for (const auto& [title, content] : entries) {
        auto* report = new ProgramReport();
        report->title = QString::fromUtf8(title);
        report->content = QString::fromUtf8(content);
        reports->reports.Add(report);
    }
    return reports;
}

class ReportHelper : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    void SetUp() override {
        app.reportsCache = &cache;
        program.ID = rtl::TGUID::NewGuid();
        // The text lists no reports but is not empty. The two titles the tests expect can
        // therefore come only from the cache entry set on the next line.
        program.SetReports(QStringLiteral("{\"reports\":[]}"));
        cache.reports[program.ID] = MakeReports({{"Summary", "<html>summary</html>"}, {"Detail", "<p>detail</p>"}});
        file.Set_Program(&program);
    }

    FakeReportsCache cache;
    FakeApplication app;
    // Members are destroyed in reverse order: the scope goes before the application it refers to,
    // and the application before the cache it points to.
    ApplicationScope scope{&app};
    TIBF_Program program;
    TIBF_File file;
};

TEST_F(ReportHelper, ReportsOfTheFilesProgramComeFromTheCache) {
    TReportHelper helper;
    EXPECT_TRUE(helper.GetReportNames().isEmpty());
    EXPECT_EQ(helper.GetReport(0), QString());

    helper.SetFile(&file);
    EXPECT_EQ(helper.reports(), cache.reports[program.ID].get());  // borrowed, not copied
    EXPECT_EQ(helper.GetReportNames(), QStringList({QStringLiteral("Summary"), QStringLiteral("Detail")}));
    EXPECT_EQ(helper.GetReport(0), QStringLiteral("<html>summary</html>"));
    EXPECT_EQ(helper.GetReport(1), QStringLiteral("<p>detail</p>"));
    // With two reports the valid indexes are 0 and 1, so 2 is the first one past the end.
    for (int index : {-1, 2, 1000}) EXPECT_EQ(helper.GetReport(index), QString()) << index;
}

// Whenever no cached reports are taken, the helper holds an empty set of its own.
TEST_F(ReportHelper, NoReportsWithoutAProgramReportsTextOrCacheEntry) {
    TIBF_File fileWithoutProgram;
    TIBF_Program otherProgram;
    otherProgram.ID = rtl::TGUID::NewGuid();
    // This text even names a report, which leaves the missing cache entry as the one reason for an
    // empty result.
    otherProgram.SetReports(QStringLiteral("{\"reports\":[{\"title\":\"x\"}]}"));
    TIBF_File fileOfOtherProgram;
    fileOfOtherProgram.Set_Program(&otherProgram);

    struct Case {
        const char* name;
        std::function<TIBF_File*()> prepare;
    };
    const Case cases[] = {
        {"no file", [] { return nullptr; }},
        {"no program", [&] { return &fileWithoutProgram; }},
        {"no cache entry", [&] { return &fileOfOtherProgram; }},
        // The cache holds the program's reports, but its Reports text is empty.
        {"Reports without value", [&] { program.SetReports(rtl::Nullable<QString>()); return &file; }},
        {"empty Reports", [&] { program.SetReports(QString()); return &file; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two cases change the program that all cases share, so its text is put back
        // before each pass; otherwise the check for two titles below would fail after them.
        program.SetReports(QStringLiteral("{\"reports\":[]}"));
        TReportHelper helper;
        helper.SetFile(&file);  // something selected before is forgotten
        ASSERT_EQ(helper.GetReportNames().size(), 2);
        helper.SetFile(c.prepare());
        ASSERT_NE(helper.reports(), nullptr);
        EXPECT_EQ(helper.reports()->reports.Count(), 0);
        EXPECT_TRUE(helper.GetReportNames().isEmpty());
        EXPECT_EQ(helper.GetReport(0), QString());
        EXPECT_EQ(helper.GetReport(-1), QString());
    }
}

TEST_F(ReportHelper, NoReportsWithoutTheApplicationsCache) {
    FakeApplication plain;
    ApplicationScope withoutCache(&plain);
    TReportHelper helper;
    helper.SetFile(&file);
    EXPECT_TRUE(helper.GetReportNames().isEmpty());
    ApplicationScope none(nullptr);
    helper.SetFile(&file);
    EXPECT_TRUE(helper.GetReportNames().isEmpty());
}

}  // namespace
