// The location service's fake: one read gives a position only with a source, access
// and a fix; the continuous mode reports moves until its handle goes.

#include "platform/device/Location.h"

#include <gtest/gtest.h>

namespace {

TEST(LocationTest, OneReadNeedsSourceAccessAndFix) {
    struct Case {
        const char* name;
        bool source, allowed, fix;
        bool expect;
    };
    const Case cases[] = {
        {"all there", true, true, true, true},
        {"no source", false, true, true, false},
        {"access denied", true, false, true, false},
        {"no fix yet", true, true, false, false},
    };
    for (const Case& c : cases) {
        device::FakeLocationService fake;
        fake.SetSource(c.source);
        fake.SetAccessAllowed(c.allowed);
        if (c.fix) fake.SetFix(47.5, -122.25, 31);
        const device::LocationReading r = fake.ReadLocation();
        EXPECT_EQ(r.hasLocation, c.expect) << c.name;
        EXPECT_EQ(r.latitude, c.expect ? 47.5 : 0) << c.name;
        EXPECT_EQ(r.longitude, c.expect ? -122.25 : 0) << c.name;
        EXPECT_EQ(r.altitude, c.expect ? 31 : 0) << c.name;
    }
}

TEST(LocationTest, ContinuousModeReportsMovesUntilItsHandleGoes) {
    device::FakeLocationService fake;
    device::LocationServiceScope scope(&fake);
    std::vector<double> seen;
    auto updates = device::LocationService().StartUpdates([&](const device::LocationReading& r) { seen.push_back(r.latitude); });
    EXPECT_EQ(fake.RunningUpdates(), 1);
    fake.MoveTo(1, 2, 3);
    fake.SetAccessAllowed(false);
    fake.MoveTo(4, 5, 6);  // access withdrawn: not reported
    fake.SetAccessAllowed(true);
    fake.MoveTo(7, 8, 9);
    updates.reset();
    fake.MoveTo(10, 11, 12);
    EXPECT_EQ(seen, (std::vector<double>{1, 7}));
    EXPECT_EQ(fake.RunningUpdates(), 0);
    // A handle that outlives its service ends quietly.
    auto orphan = std::make_unique<device::FakeLocationService>();
    auto handle = orphan->StartUpdates([](const device::LocationReading&) {});
    orphan.reset();
    handle.reset();
}

}  // namespace
