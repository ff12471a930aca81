// Runs the script corpus: one script per feature group, each checking its own
// results through the object "Check".

#include "ScriptTestSupport.h"
#include "tests/support/BoundedWait.h"

#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Yields an empty string when the file cannot be opened, so callers must check for that before
// they run the text. The directory macro has to be a string literal, because it is joined with "/"
// at compile time.
QString ReadCorpus(const QString& name) {
    QFile file(QStringLiteral(SCRIPT_CORPUS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

class Corpus : public ::testing::TestWithParam<const char*> {};

TEST_P(Corpus, ScriptChecksPass) {
    const QString source = ReadCorpus(QString::fromLatin1(GetParam()));
    // Stops here for a missing or empty file, so that a wrong path is reported by name.
    ASSERT_FALSE(source.isEmpty()) << GetParam();
    scripttest::TestHost host;
    host.In.SetSource(source);
    EXPECT_TRUE(host.In.Execute()) << host.Record.Describe().toStdString();
    EXPECT_TRUE(host.Record.Errors.empty()) << host.Record.Describe().toStdString();
    EXPECT_TRUE(host.Check.Failures.isEmpty()) << host.Check.Failures.join(QLatin1Char('\n')).toStdString();
    // A script that runs cleanly without checking anything would pass the lines above, so at least
    // one successful check is required.
    EXPECT_GT(host.Check.Passed, 0) << "the script made no checks";
}

// Interpreters share no state: several run the corpus at the same time on their own threads.
TEST(ScriptThreads, InstancesRunIndependently) {
    const QString source = ReadCorpus(QStringLiteral("arithmetic.pas")) ;
    ASSERT_FALSE(source.isEmpty());
    std::vector<testsupport::TestThread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // The lambda captures by reference: source is just read, failures is atomic, and each
        // round builds its own host.
        threads.emplace_back("an interpreter's thread", [&] {
            for (int round = 0; round < 10; ++round) {
                scripttest::TestHost host;
                host.In.SetSource(source);
                if (!host.In.Execute() || !host.Check.Failures.isEmpty() || !host.Record.Errors.empty()) ++failures;
            }
        });
    }
    // The threads use locals of this test, so they must finish before the count is read.
    for (auto& t : threads) t.Join();
    EXPECT_EQ(failures.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Script, Corpus,
                         ::testing::Values("arithmetic.pas", "strings.pas", "control.pas", "routines.pas",
                                           "exceptions.pas", "arrays.pas", "variants.pas", "dates.pas", "objects.pas",
                                           "lexical.pas", "declarations.pas"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names allow letters, digits and underscores, so the extension
                             // is cut: "arithmetic.pas" becomes "arithmetic".
                             return QString::fromLatin1(info.param).section(QLatin1Char('.'), 0, 0).toStdString();
                         });

}  // namespace
