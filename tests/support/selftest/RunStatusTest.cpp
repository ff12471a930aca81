// The status a test program ends with, which ctest reads: the program runs itself on
// probe tests that skip and fail.

#include "tests/support/RunStatus.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

namespace {

// Marks the child run: the test below sets it for the program it starts, and the probes look for
// it.
const char kProbeVariable[] = "KELVANE_RUN_STATUS_PROBE";

// Only the presence of the variable counts, not its value.
bool Probing() { return qEnvironmentVariableIsSet(kProbeVariable); }

// Probes: outside a probing run of the program they are skipped like any other skip.
TEST(RunStatusProbe, Passes) {
    if (!Probing()) GTEST_SKIP() << "a probe of the run status test";
}

TEST(RunStatusProbe, Skips) { GTEST_SKIP() << "a probe that skips"; }

TEST(RunStatusProbe, Fails) {
    // Without this guard an ordinary run of the whole program would fail here.
    if (!Probing()) GTEST_SKIP() << "a probe of the run status test";
    ADD_FAILURE() << "a probe that fails";
}

struct StatusCase {
    const char* name;
    const char* filter;
    int status;
};

// A skip gives the skipped status only when nothing passed or failed beside it. A filter that
// matches no test gives 0, since nothing was skipped either.
const StatusCase kStatusCases[] = {
    {"EverySkipped", "RunStatusProbe.Skips", testsupport::kSkippedRunStatus},
    {"OnePassedOneSkipped", "RunStatusProbe.Passes:RunStatusProbe.Skips", 0},
    {"OneFailedOneSkipped", "RunStatusProbe.Skips:RunStatusProbe.Fails", 1},
    {"NoneSelected", "RunStatusProbe.Nothing", 0},
};

class RunStatusOf : public ::testing::TestWithParam<StatusCase> {};

// Starts this same executable with a filter that selects probes only, so the child never reaches
// this test and cannot start further children.
TEST_P(RunStatusOf, TheProgramEndsWithTheStatusCtestReads) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kProbeVariable), QStringLiteral("1"));
    environment.remove(QStringLiteral("GTEST_FILTER"));
    // With the variable gone, StartTestDisplay does nothing, so a missing display cannot decide
    // the child's status.
    environment.remove(QStringLiteral("KELVANE_TEST_DISPLAY"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=%1").arg(QString::fromLatin1(GetParam().filter))});
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
    // A crashed program has no meaningful exit code, so this is checked before the code is
    // compared.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAll().toStdString();
    EXPECT_EQ(program.exitCode(), GetParam().status) << program.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, RunStatusOf, ::testing::ValuesIn(kStatusCases),
                         [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

}  // namespace
