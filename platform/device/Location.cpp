/*
 * Holds the pointer to the location service in use and implements the fake service that is moved
 * by hand. StartUpdates files a handler under a new id, and the handle it returns erases that id
 * when destroyed; MoveTo stores a fix and calls the filed handlers before it returns. Handles
 * refer to the handlers weakly, so one may outlive its service.
 */
#include "platform/device/Location.h"

#include "platform/device/SystemLocation.h"

#include <map>

namespace device {

namespace {

ILocationService* g_location = nullptr;

}  // namespace

struct FakeLocationService::Listeners {
    std::map<int, LocationChanged> handlers;
    int nextId = 1;
};

class FakeLocationService::Updates : public LocationUpdates {
public:
    Updates(std::weak_ptr<Listeners> listeners, int id) : m_listeners(std::move(listeners)), m_id(id) {}
    ~Updates() override {
        if (const auto listeners = m_listeners.lock()) listeners->handlers.erase(m_id);
    }

private:
    std::weak_ptr<Listeners> m_listeners;
    int m_id;
};

FakeLocationService::FakeLocationService() : m_listeners(std::make_shared<Listeners>()) {}
FakeLocationService::~FakeLocationService() = default;

LocationReading FakeLocationService::ReadLocation() {
    // Counted before the checks, so a read that yields no location counts too.
    ++m_reads;
    if (!m_source || !m_allowed || !m_hasFix) return {};
    return m_fix;
}

std::unique_ptr<LocationUpdates> FakeLocationService::StartUpdates(LocationChanged onChange) {
    // Ids count up from 1 and are not reused, so an id noted by MoveTo cannot come to mean a newer
    // mode.
    const int id = m_listeners->nextId++;
    m_listeners->handlers[id] = std::move(onChange);
    return std::make_unique<Updates>(m_listeners, id);
}

void FakeLocationService::SetFix(double latitude, double longitude, double altitude) {
    m_hasFix = true;
    m_fix = {true, latitude, longitude, altitude};
}

void FakeLocationService::MoveTo(double latitude, double longitude, double altitude) {
    SetFix(latitude, longitude, altitude);
    if (!m_source || !m_allowed) return;
    // A handler may end its own or another mode meanwhile.
    std::vector<int> ids;
    // The ids are copied because erasing during the walk could invalidate its iterator. A mode
    // started by a handler is not in the copy and first hears of the next move.
    for (const auto& entry : m_listeners->handlers) ids.push_back(entry.first);
    for (const int id : ids) {
        const auto it = m_listeners->handlers.find(id);
        if (it == m_listeners->handlers.end()) continue;
        // Calls a copy, since a handler that ends its own mode erases the stored function while it
        // is running.
        const LocationChanged handler = it->second;
        if (handler) handler(m_fix);
    }
}

int FakeLocationService::RunningUpdates() const { return int(m_listeners->handlers.size()); }

ILocationService& LocationService() {
    if (g_location) return *g_location;
    // Never freed: its Qt source must not outlive the application object in a static
    // destructor, and a source left running ends with the process.
    static SystemLocationService* const system = new SystemLocationService(SystemLocationService::NmeaSourceSetting());
    return *system;
}

void SetLocationService(ILocationService* service) { g_location = service; }

LocationServiceScope::LocationServiceScope(ILocationService* service) : m_previous(g_location) {
    SetLocationService(service);
}

LocationServiceScope::~LocationServiceScope() { SetLocationService(m_previous); }

}  // namespace device
