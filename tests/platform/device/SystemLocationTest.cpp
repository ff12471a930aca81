// The system's location through Qt Positioning with NMEA sources: a recorded log
// replayed at the pace of its time stamps reports its fixes to the continuous mode and
// the one read gives the last one with its altitude; no source (a missing log, an
// unknown receiver), a log without a fix and a receiver that went away give no
// location and 0, 0, 0.

#include "platform/device/SystemLocation.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using device::LocationReading;
using device::SystemLocationService;

QString LogPath(const char* name) { return QStringLiteral(KELVANE_NMEA_LOG_DIR "/") + QLatin1String(name); }

void PumpFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        PumpFor(10);
    }
    return true;
}

void ExpectNoLocation(const LocationReading& reading) {
    EXPECT_FALSE(reading.hasLocation);
    EXPECT_EQ(reading.latitude, 0);
    EXPECT_EQ(reading.longitude, 0);
    EXPECT_EQ(reading.altitude, 0);
}

TEST(SystemLocationTest, AReplayedLogReportsItsFixesAndTheOneReadGivesTheLast) {
    SystemLocationService service(LogPath("SiteVisit.nmea"));
    ASSERT_TRUE(service.HasSource());
    ExpectNoLocation(service.ReadLocation());  // not replayed yet: no fix

    std::vector<LocationReading> seen;
    auto updates = service.StartUpdates([&](const LocationReading& reading) { seen.push_back(reading); });
    // The replay rests at the site (the log's degrees and minutes, as parsed).
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty() && std::abs(seen.back().latitude - 45.5) < 1e-9; }));
    // The sentences before the first fix report nothing; then the approach, then the site.
    EXPECT_NEAR(seen.front().latitude, 45.499, 1e-9);
    EXPECT_NEAR(seen.front().longitude, -73.249, 1e-9);
    EXPECT_EQ(seen.front().altitude, 19.0);
    for (const LocationReading& reading : seen) EXPECT_TRUE(reading.hasLocation);

    const LocationReading read = service.ReadLocation();
    EXPECT_TRUE(read.hasLocation);
    EXPECT_NEAR(read.latitude, 45.5, 1e-9);
    EXPECT_NEAR(read.longitude, -73.25, 1e-9);
    EXPECT_EQ(read.altitude, 20.5);

    // The mode ended: nothing more is reported, the last fix stays what the source knows.
    updates.reset();
    const size_t reported = seen.size();
    PumpFor(300);
    EXPECT_EQ(seen.size(), reported);
    EXPECT_TRUE(service.ReadLocation().hasLocation);
}

TEST(SystemLocationTest, NoSourceOrNoFixGivesNoLocation) {
    struct Case {
        const char* name;
        QString setting;
        bool source;
    };
    const Case cases[] = {
        {"log file missing", LogPath("Missing.nmea"), false},
        {"no such receiver", QStringLiteral("serial:ttyKELVANE9"), false},
        {"log without a fix", LogPath("NoFix.nmea"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemLocationService service(c.setting);
        EXPECT_EQ(service.HasSource(), c.source);
        int reports = 0;
        auto updates = service.StartUpdates([&](const LocationReading&) { ++reports; });
        PumpFor(600);  // the whole log replayed
        EXPECT_EQ(reports, 0);
        ExpectNoLocation(service.ReadLocation());
    }
}

TEST(SystemLocationTest, AReceiverThatWentAwayGivesNoLocationThoughItHadAFix) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    SystemLocationService service(QStringLiteral("socket://127.0.0.1:%1").arg(server.serverPort()));
    ASSERT_TRUE(service.HasSource());
    std::vector<LocationReading> seen;
    auto updates = service.StartUpdates([&](const LocationReading& reading) { seen.push_back(reading); });
    ASSERT_TRUE(server.waitForNewConnection(10000));
    QTcpSocket* receiver = server.nextPendingConnection();
    // The receiver sends the site's sentences as they come.
    QFile log(LogPath("SiteVisit.nmea"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    receiver->write(log.readAll());
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
    EXPECT_TRUE(service.ReadLocation().hasLocation);
    EXPECT_EQ(service.ReadLocation().altitude, 20.5);

    receiver->close();
    ASSERT_TRUE(PumpUntil([&] { return !service.ReadLocation().hasLocation; }));
    ExpectNoLocation(service.ReadLocation());
}

}  // namespace
