// The X display of a test program's own: asked for by the environment, it starts, Qt is
// pointed at it and it stops with its object; where Xvfb cannot start the program is
// skipped, and in continuous integration it fails.

#include "tests/support/RunStatus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDisplay.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

namespace {

// An environment variable as it was before the object, put back with it; `value` sets
// it meanwhile (null: unset).
class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char* name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name)) {}
    EnvironmentVariable(const char* name, const char* value) : EnvironmentVariable(name) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvironmentVariable() {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_previous;
};

// What Qt's platform is told, kept and put back by each test.
struct QtDisplayVariables {
    EnvironmentVariable display{"DISPLAY"};
    EnvironmentVariable platform{"QT_QPA_PLATFORM"};
    EnvironmentVariable wayland{"WAYLAND_DISPLAY"};
};

// An X server accepts a connection on the local socket of display ":N".
bool AcceptsConnections(const QString& display) {
    const QByteArray path = "/tmp/.X11-unix/X" + display.mid(1).toLatin1();
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (client < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const bool connected = ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(client);
    return connected;
}

TEST(TestDisplay, NotAskedForLeavesThePlatformAlone) {
    QtDisplayVariables kept;
    EnvironmentVariable asked("KELVANE_TEST_DISPLAY", nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<testsupport::XvfbDisplay> display;
    EXPECT_EQ(testsupport::StartTestDisplay(display), std::nullopt);
    EXPECT_EQ(display, nullptr);
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
}

TEST(TestDisplay, StartsAnXServerForQtThatStopsWithIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        if (testsupport::InContinuousIntegration()) FAIL() << "Xvfb is not installed (Debian package xvfb)";
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    }
    QtDisplayVariables kept;
    EnvironmentVariable asked("KELVANE_TEST_DISPLAY", "xvfb");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    std::unique_ptr<testsupport::XvfbDisplay> display;
    ASSERT_EQ(testsupport::StartTestDisplay(display, 320, 240), std::nullopt);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->Started()) << display->Error().toStdString();
    EXPECT_TRUE(display->Error().isEmpty());
    const QString name = display->Name();
    ASSERT_TRUE(name.startsWith(u':')) << name.toStdString();
    EXPECT_EQ(qEnvironmentVariable("DISPLAY"), name);
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
    EXPECT_TRUE(AcceptsConnections(name));

    // A second display of the same run takes another number.
    testsupport::XvfbDisplay second(320, 240);
    ASSERT_TRUE(second.Started()) << second.Error().toStdString();
    EXPECT_NE(second.Name(), name);

    display.reset();
    EXPECT_FALSE(AcceptsConnections(name));
    EXPECT_TRUE(AcceptsConnections(second.Name()));
}

struct MissingCase {
    const char* name;
    const char* ci;  // the CI variable; null: unset
    int status;      // what the program ends with
    bool onErrorOutput;
};

const MissingCase kMissing[] = {
    {"OutsideCI", nullptr, testsupport::kSkippedRunStatus, false},
    {"CIEmpty", "", testsupport::kSkippedRunStatus, false},
    {"InCI", "true", 1, true},
};

class WithoutXvfb : public ::testing::TestWithParam<MissingCase> {};

TEST_P(WithoutXvfb, SkipsOrFailsSayingWhy) {
    QtDisplayVariables kept;
    QTemporaryDir nothing;  // a search path without Xvfb
    ASSERT_TRUE(nothing.isValid());
    EnvironmentVariable path("PATH", QFile::encodeName(nothing.path()).constData());
    EnvironmentVariable asked("KELVANE_TEST_DISPLAY", "xvfb");
    EnvironmentVariable ci("CI", GetParam().ci);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<testsupport::XvfbDisplay> display;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::optional<int> status = testsupport::StartTestDisplay(display);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(status.has_value()) << "the program went on without a display";
    EXPECT_EQ(*status, GetParam().status);
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->Started());
    const std::string why = "No X display for the tests: Xvfb is not installed (scripts/setup installs it, Debian package xvfb)\n";
    if (GetParam().onErrorOutput) {
        EXPECT_EQ(err, why);
        EXPECT_EQ(out, "");
    } else {
        EXPECT_EQ(out, "[  SKIPPED ] " + why);
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutXvfb, ::testing::ValuesIn(kMissing),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

}  // namespace
