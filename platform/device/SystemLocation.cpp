/*
 * Serves one-shot position reads and continuous position modes from a single Qt positioning source
 * that they share. The source is made lazily by State::Source, so a read, a new mode or a
 * HasSource query may be what creates it. A position signal goes through Report, which turns it
 * into a LocationReading and calls the registered handlers. StartUpdates registers a handler under
 * an id and hands back an Updates object whose destruction removes it again. The source starts
 * with the first handler and stops when the last one goes.
 */
#include "platform/device/SystemLocation.h"

#include "platform/log/Log.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QVariantMap>

#include <cmath>
#include <map>
#include <vector>

namespace device {

namespace {

QString SourceErrorText(QGeoPositionInfoSource::Error error) {
    switch (error) {
    case QGeoPositionInfoSource::AccessError: return QStringLiteral("access refused");
    case QGeoPositionInfoSource::ClosedError: return QStringLiteral("the source closed");
    case QGeoPositionInfoSource::UpdateTimeoutError: return QStringLiteral("no fix in time");
    case QGeoPositionInfoSource::UnknownSourceError: return QStringLiteral("source failure");
    case QGeoPositionInfoSource::NoError: break;
    }
    return QStringLiteral("no error");
}

// Errors after which the source gives no position: no access, nothing to read from.
bool Unusable(QGeoPositionInfoSource::Error error) {
    // A timeout is left out on purpose: the source can still hold an earlier position, so a read
    // goes on to ask for it.
    return error == QGeoPositionInfoSource::AccessError || error == QGeoPositionInfoSource::ClosedError ||
           error == QGeoPositionInfoSource::UnknownSourceError;
}

// A position with its latitude and longitude; the altitude only from a 3D fix.
bool ReadingOf(const QGeoPositionInfo& info, LocationReading& reading) {
    if (!info.isValid()) return false;
    const QGeoCoordinate coordinate = info.coordinate();
    if (!coordinate.isValid()) return false;
    reading.hasLocation = true;
    reading.latitude = coordinate.latitude();
    reading.longitude = coordinate.longitude();
    const double altitude = coordinate.altitude();
    // A 2D fix has NaN as its altitude in Qt, so 0 stands in and no NaN reaches the handlers.
    reading.altitude = coordinate.type() == QGeoCoordinate::Coordinate3D && std::isfinite(altitude) ? altitude : 0;
    return true;
}

}  // namespace

// Held by shared_ptr so that each Updates handle can keep a weak reference and find out whether
// the service still exists.
struct SystemLocationService::State {
    QString nmeaSource;
    std::unique_ptr<QGeoPositionInfoSource> source;
    std::map<int, LocationChanged> listeners;
    int nextId = 1;
    bool running = false;
    bool missingLogged = false;

    QString SourceName() const {
        return nmeaSource.isEmpty() ? QStringLiteral("the system's positioning source")
                                    : QStringLiteral("the NMEA source %1").arg(nmeaSource);
    }

    QGeoPositionInfoSource* Source() {
        // Once made, the source is kept; only a failed attempt is repeated at the next call.
        if (source) return source.get();
        if (nmeaSource.isEmpty()) {
            source.reset(QGeoPositionInfoSource::createDefaultSource(nullptr));
        } else {
            // The NMEA plugin replays a file the setting names and reads a receiver
            // otherwise (a serial port name or a "socket://" address).
            const QVariantMap parameters{{QStringLiteral("nmea.source"), nmeaSource}};
            source.reset(QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, nullptr));
        }
        if (!source) {
            // Logged at the first failure only, since each read without a source comes through
            // here again.
            if (!missingLogged) LogMessage(ltInfo, QStringLiteral("Location: %1 is not available").arg(SourceName()));
            missingLogged = true;
            return nullptr;
        }
        missingLogged = false;
        // The lambdas capture this state unowned. That holds because the state owns the source,
        // and the connections end with the source.
        QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                         [this](const QGeoPositionInfo& info) { Report(info); });
        QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
                         [this](QGeoPositionInfoSource::Error error) {
                             LogMessage(ltInfo, QStringLiteral("Location: %1 reports an error: %2")
                                                    .arg(SourceName(), SourceErrorText(error)));
                         });
        return source.get();
    }

    void Report(const QGeoPositionInfo& info) {
        LocationReading reading;
        if (!ReadingOf(info, reading)) return;
        // A handler may end its own or another mode meanwhile.
        std::vector<int> ids;
        // The ids are copied first because a handler may erase entries, which would invalidate an
        // iterator over the map. With ids 1, 2 and 3, if handler 1 ends mode 2, the lookup of 2
        // fails and 3 is still called. A mode started meanwhile waits for the next position.
        ids.reserve(listeners.size());
        for (const auto& entry : listeners) ids.push_back(entry.first);
        for (const int id : ids) {
            const auto it = listeners.find(id);
            if (it == listeners.end()) continue;
            // Called through a copy: a handler that ends its own mode erases the map entry, which
            // would otherwise destroy the function while it runs.
            const LocationChanged handler = it->second;
            if (handler) handler(reading);
        }
    }

    void Remove(int id) {
        listeners.erase(id);
        // The source keeps running while another mode is still registered.
        if (listeners.empty() && running && source) {
            running = false;
            source->stopUpdates();
        }
    }
};

class SystemLocationService::Updates : public LocationUpdates {
public:
    Updates(std::weak_ptr<State> state, int id) : m_state(std::move(state)), m_id(id) {}
    ~Updates() override {
        // The handle may outlive the service; the lock then yields null and there is nothing left
        // to remove.
        if (const auto state = m_state.lock()) state->Remove(m_id);
    }

private:
    std::weak_ptr<State> m_state;
    int m_id;
};

namespace {

// A continuous mode without a source: it reports nothing.
class NoUpdates : public LocationUpdates {};

}  // namespace

SystemLocationService::SystemLocationService(const QString& nmeaSource) : m_state(std::make_shared<State>()) {
    m_state->nmeaSource = nmeaSource;
}

SystemLocationService::~SystemLocationService() {
    // Updates are stopped and the handlers dropped before the source is deleted, so no handler is
    // called during the teardown.
    if (m_state->source && m_state->running) m_state->source->stopUpdates();
    m_state->listeners.clear();
    m_state->source.reset();
}

LocationReading SystemLocationService::ReadLocation() {
    QGeoPositionInfoSource* source = m_state->Source();
    if (!source || Unusable(source->error())) return {};
    LocationReading reading;
    // Starts no updates, so it returns at once with a default reading when the source knows no
    // position yet.
    if (!ReadingOf(source->lastKnownPosition(), reading)) return {};
    return reading;
}

std::unique_ptr<LocationUpdates> SystemLocationService::StartUpdates(LocationChanged onChange) {
    QGeoPositionInfoSource* source = m_state->Source();
    // The caller gets a non-null handle even here, but its handler is not registered: a source
    // found later does not revive this mode, and StartUpdates has to be called again.
    if (!source) return std::make_unique<NoUpdates>();
    // Ids are not reused, so an old handle cannot remove a newer mode's handler.
    const int id = m_state->nextId++;
    // Registered before the source starts, so that a position reported during startUpdates already
    // finds the handler.
    m_state->listeners[id] = std::move(onChange);
    if (!m_state->running) {
        m_state->running = true;
        source->startUpdates();
    }
    return std::make_unique<Updates>(m_state, id);
}

bool SystemLocationService::HasSource() { return m_state->Source() != nullptr; }

QString SystemLocationService::NmeaSourceSetting() {
    // An unset variable or one of blanks only gives an empty text, which selects the default
    // source.
    return qEnvironmentVariable("KELVANE_NMEA_SOURCE").trimmed();
}

}  // namespace device
