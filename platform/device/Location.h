#pragma once
// The location service: where the device is. Two ways to ask:
//   - one read (ReadLocation): a position only when the device has a positioning
//     source, the user allowed access to it and a fix is ready; otherwise no location
//     and latitude, longitude and altitude 0;
//   - a continuous mode (StartUpdates): every position change reported on the main
//     thread until the returned handle goes.
//
// The application reads the system's position through Qt Positioning
// (SystemLocationService, SystemLocation.h). Tests install a FakeLocationService and
// move it themselves. Main thread only.

#include <functional>
#include <memory>
#include <vector>

namespace device {

struct LocationReading {
    bool hasLocation = false;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
};

using LocationChanged = std::function<void(const LocationReading& reading)>;

// A running continuous mode; it ends when the handle is freed.
class LocationUpdates {
public:
    virtual ~LocationUpdates() = default;
};

class ILocationService {
public:
    virtual ~ILocationService() = default;
    virtual LocationReading ReadLocation() = 0;
    virtual std::unique_ptr<LocationUpdates> StartUpdates(LocationChanged onChange) = 0;
};

// A location service for tests: a source whose access and fix the test sets, and
// whose moves reach every running continuous mode at once.
class FakeLocationService : public ILocationService {
public:
    FakeLocationService();
    ~FakeLocationService() override;

    LocationReading ReadLocation() override;
    std::unique_ptr<LocationUpdates> StartUpdates(LocationChanged onChange) override;

    // Whether the device has a source (true at first).
    void SetSource(bool present) { m_source = present; }
    // Whether the user allowed access (true at first).
    void SetAccessAllowed(bool allowed) { m_allowed = allowed; }
    // The fix; none until set.
    void SetFix(double latitude, double longitude, double altitude);
    void ClearFix() { m_hasFix = false; }
    // Sets the fix and reports it to every running continuous mode (with access).
    void MoveTo(double latitude, double longitude, double altitude);
    // How many continuous modes run.
    int RunningUpdates() const;
    // How many one-reads were made.
    int Reads() const { return m_reads; }

private:
    class Updates;
    struct Listeners;
    std::shared_ptr<Listeners> m_listeners;
    bool m_source = true;
    bool m_allowed = true;
    bool m_hasFix = false;
    LocationReading m_fix;
    int m_reads = 0;
};

// The service the application uses: the installed one, else the system's (made at
// first use, with the NMEA source the environment names, and kept to the end of the
// process).
ILocationService& LocationService();
// Installs the service (not owned); null goes back to the system's.
void SetLocationService(ILocationService* service);

class LocationServiceScope {
public:
    explicit LocationServiceScope(ILocationService* service);
    ~LocationServiceScope();
    LocationServiceScope(const LocationServiceScope&) = delete;
    LocationServiceScope& operator=(const LocationServiceScope&) = delete;

private:
    ILocationService* m_previous;
};

}  // namespace device
