#pragma once
// The system's position through Qt Positioning. The source is the platform's default
// (on a Linux desktop geoclue2, the system's location service) unless a setting names
// an NMEA source: a GPS receiver on a serial port ("ttyUSB0", "serial:/dev/ttyACM0"), a
// receiver on a socket ("socket://host:port") or a recorded NMEA log file, which is
// replayed at the pace of its time stamps. The program takes the setting from the
// environment variable KELVANE_NMEA_SOURCE.
//
// The service holds one source, made at first use (and tried again at each use while
// it cannot be made: a receiver plugged in later is found). The source runs while a
// continuous mode runs; its position changes reach every running mode on the main
// thread. One read takes the last position the source knows at that moment: none
// without a source, while it reports an error (access refused, service or device
// gone) or before its first fix. Main thread only.

#include "platform/device/Location.h"

#include <QString>
#include <memory>

namespace device {

class SystemLocationService : public ILocationService {
public:
    // `nmeaSource` empty: the platform's default source.
    explicit SystemLocationService(const QString& nmeaSource = QString());
    ~SystemLocationService() override;
    SystemLocationService(const SystemLocationService&) = delete;
    SystemLocationService& operator=(const SystemLocationService&) = delete;

    LocationReading ReadLocation() override;
    std::unique_ptr<LocationUpdates> StartUpdates(LocationChanged onChange) override;

    // Whether the source could be made (makes it when there is none yet).
    bool HasSource();

    // The NMEA source the environment names (KELVANE_NMEA_SOURCE, trimmed); empty for
    // the platform's default.
    static QString NmeaSourceSetting();

private:
    class Updates;
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace device
