// A test that needs a fixed loopback port: held by another program, it is skipped with
// a message naming the port, or fails in continuous integration; a port let go while
// the test waits lets it run; a program waits once for all its tests.

#include "tests/support/TestSupport.h"

#include "platform/rtl/MainThread.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// A socket of the test listening on a free loopback port, as another program would.
class PortHolder {
public:
    PortHolder() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 1) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~PortHolder() { Release(); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    int Port() const { return m_port; }
    void Release() {
        if (m_socket >= 0) ::close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Sets or unsets CI for the life of the object.
class CiVariable {
public:
    explicit CiVariable(const char* value) : m_had(qEnvironmentVariableIsSet("CI")), m_previous(qgetenv("CI")) {
        if (value)
            qputenv("CI", value);
        else
            qunsetenv("CI");
    }
    ~CiVariable() {
        if (m_had)
            qputenv("CI", m_previous);
        else
            qunsetenv("CI");
    }
    CiVariable(const CiVariable&) = delete;
    CiVariable& operator=(const CiVariable&) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

int g_port = 0;
int g_waitMs = 0;

// A test body that needs g_port.
void NeedsThePort() {
    KELVANE_SKIP_WHEN_PORT_HELD(testsupport::WaitForFreePort(g_port, g_waitMs, QStringLiteral("the report loop")));
}

// What NeedsThePort reported, caught before it reaches this test; none when it ran on.
std::optional<::testing::TestPartResult> Outcome() {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        NeedsThePort();
    }
    EXPECT_LE(results.size(), 1);
    if (results.size() == 0) return std::nullopt;
    return results.GetTestPartResult(0);
}

struct HeldCase {
    const char* name;
    const char* ci;  // the CI variable; null: unset
    ::testing::TestPartResult::Type outcome;
};

const HeldCase kHeld[] = {
    {"OutsideCI", nullptr, ::testing::TestPartResult::kSkip},
    {"CIEmpty", "", ::testing::TestPartResult::kSkip},
    {"InCI", "true", ::testing::TestPartResult::kFatalFailure},
};

class PortHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(PortHeld, SkipsOrFailsNamingThePort) {
    PortHolder other;
    ASSERT_NE(other.Port(), 0);
    CiVariable ci(GetParam().ci);
    g_port = other.Port();
    g_waitMs = 300;
    const std::optional<::testing::TestPartResult> outcome = Outcome();
    ASSERT_TRUE(outcome.has_value()) << "the test went on with the port held";
    EXPECT_EQ(outcome->type(), GetParam().outcome);
    // A failure's message starts with gtest's "Failed" line.
    const QString message = QString::fromUtf8(outcome->message());
    EXPECT_TRUE(message.endsWith(
        QStringLiteral("port %1 of this machine is held by another program; the report loop needs it free").arg(g_port)))
        << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, PortHeld, ::testing::ValuesIn(kHeld),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

TEST(PortFree, TheTestRunsOnInCIAndOutside) {
    for (const char* ci : {static_cast<const char*>(nullptr), "true"}) {
        CiVariable variable(ci);
        int freePort = 0;
        {
            PortHolder last;
            freePort = last.Port();
        }
        g_port = freePort;
        g_waitMs = 0;
        EXPECT_FALSE(Outcome().has_value()) << (ci ? ci : "no CI");
    }
}

TEST(PortFree, APortLetGoWhileWaitingLetsTheTestRun) {
    CiVariable ci("true");
    PortHolder other;
    ASSERT_NE(other.Port(), 0);
    g_port = other.Port();
    g_waitMs = 30000;
    testsupport::TestThread release("the port's release", [&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Release();
    });
    const std::optional<::testing::TestPartResult> outcome = Outcome();
    release.Join();
    EXPECT_FALSE(outcome.has_value()) << outcome->message();
}

TEST(PortWait, OnceAWaitRanOutTheNextOnlyLooksUntilThePortIsFree) {
    PortHolder other;
    ASSERT_NE(other.Port(), 0);
    testsupport::PortWait wait(other.Port(), 300);
    const QString held =
        QStringLiteral("port %1 of this machine is held by another program; the day needs it free").arg(other.Port());
    EXPECT_EQ(wait.Free(QStringLiteral("the day")), held);

    // A wait runs the main thread's calls; a look does not.
    bool ran = false;
    rtl::MainThread::ForceQueue([&ran] { ran = true; });
    EXPECT_EQ(wait.Free(QStringLiteral("the day")), held);
    EXPECT_FALSE(ran) << "the second test of the program waited again";
    EXPECT_TRUE(testsupport::PumpUntil([&ran] { return ran; }));

    // A port let go is found by the next look.
    other.Release();
    EXPECT_EQ(wait.Free(QStringLiteral("the day")), QString());
}

}  // namespace
