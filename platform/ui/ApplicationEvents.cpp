/*
 * Keeps lists of event handlers, calls them, and translates changes of Qt's application state into
 * life-cycle events. A service owns its handler list through a shared pointer while subscriptions
 * hold it weakly, so either side may be destroyed first. QtApplicationEvents feeds Raise from two
 * Qt signals. The installed service is one global pointer, which a scope object swaps and later
 * restores.
 */
#include "platform/ui/ApplicationEvents.h"

#include <QGuiApplication>
#include <QObject>
#include <utility>

namespace ui {

namespace detail {

// Ids only grow and the map is sorted by them, so iteration follows the order of subscription. Id
// 0 is not handed out; it marks an empty subscription.
struct ApplicationEventHandlerList {
    std::map<int, ApplicationEventHandler> handlers;
    int nextId = 1;
};

}  // namespace detail

QString ApplicationEventName(ApplicationEvent event) {
    switch (event) {
    case ApplicationEvent::BecameActive: return QStringLiteral("BecameActive");
    case ApplicationEvent::WillBecomeInactive: return QStringLiteral("WillBecomeInactive");
    case ApplicationEvent::EnteredBackground: return QStringLiteral("EnteredBackground");
    case ApplicationEvent::WillTerminate: return QStringLiteral("WillTerminate");
    }
    return QString();
}

// ---- subscriptions ----------------------------------------------------------------------------

ApplicationEventSubscription::ApplicationEventSubscription(ApplicationEventSubscription&& other) noexcept
    : m_list(std::move(other.m_list)), m_id(std::exchange(other.m_id, 0)) {}

ApplicationEventSubscription& ApplicationEventSubscription::operator=(ApplicationEventSubscription&& other) noexcept {
    if (this != &other) {
        // Drops the handler held so far; otherwise it would stay in its list with no subscription
        // left to remove it.
        Reset();
        m_list = std::move(other.m_list);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

ApplicationEventSubscription::~ApplicationEventSubscription() { Reset(); }

// The lock fails once the service is gone, and erasing an unknown id does nothing, so repeated
// calls are harmless.
void ApplicationEventSubscription::Reset() {
    if (const auto list = m_list.lock()) list->handlers.erase(m_id);
    m_list.reset();
    m_id = 0;
}

bool ApplicationEventSubscription::Active() const {
    const auto list = m_list.lock();
    return list && list->handlers.count(m_id) > 0;
}

// ---- handlers ----------------------------------------------------------------------------------

ApplicationEventHandlers::ApplicationEventHandlers()
    : m_list(std::make_shared<detail::ApplicationEventHandlerList>()) {}

ApplicationEventHandlers::~ApplicationEventHandlers() = default;

// An empty handler yields an inactive subscription. The caller must keep the returned object:
// discarding it unsubscribes the handler at once.
ApplicationEventSubscription ApplicationEventHandlers::Subscribe(ApplicationEventHandler handler) {
    ApplicationEventSubscription subscription;
    if (!handler) return subscription;
    subscription.m_id = m_list->nextId++;
    subscription.m_list = m_list;
    m_list->handlers.emplace(subscription.m_id, std::move(handler));
    return subscription;
}

int ApplicationEventHandlers::HandlerCount() const { return int(m_list->handlers.size()); }

// Each handler runs even after an earlier one has handled the event. With handlers 1, 2 and 3, if
// 1 removes 2 and adds 4, then 1 and 3 run now and 4 waits for the next event.
bool ApplicationEventHandlers::Raise(ApplicationEvent event, rtl::TObject* context) {
    // The ids at the start: a handler that unsubscribes another keeps it from running.
    std::vector<int> ids;
    for (const auto& entry : m_list->handlers) ids.push_back(entry.first);
    // Keeps the list alive should a handler destroy the service; from here on the loop uses this
    // pointer and not m_list.
    const std::shared_ptr<detail::ApplicationEventHandlerList> list = m_list;
    bool handled = false;
    for (const int id : ids) {
        const auto it = list->handlers.find(id);
        if (it == list->handlers.end()) continue;
        // A copy: the handler may unsubscribe itself.
        const ApplicationEventHandler handler = it->second;
        if (handler(event, context)) handled = true;
    }
    return handled;
}

// ---- Qt's application state --------------------------------------------------------------------

std::vector<ApplicationEvent> ApplicationEventsForStateChange(int fromState, int toState) {
    // Hidden and Suspended count alike, so a change between them raises nothing.
    const auto background = [](int state) {
        return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    };
    if (fromState == toState) return {};
    if (toState == Qt::ApplicationActive) return {ApplicationEvent::BecameActive};
    if (fromState == Qt::ApplicationActive) {
        if (toState == Qt::ApplicationInactive) return {ApplicationEvent::WillBecomeInactive};
        // A direct jump to the background gives the same sequence as one that passes through
        // Inactive.
        if (background(toState)) return {ApplicationEvent::WillBecomeInactive, ApplicationEvent::EnteredBackground};
    }
    if (fromState == Qt::ApplicationInactive && background(toState)) return {ApplicationEvent::EnteredBackground};
    // Coming back from the background to Inactive ends here; BecameActive follows only when Active
    // is reached.
    return {};
}

// Starting from the present state means that no event is raised for a state reached before
// construction. The lambdas capture this, so they are connected with m_receiver as context and end
// with it.
QtApplicationEvents::QtApplicationEvents()
    : m_receiver(std::make_unique<QObject>()), m_state(int(QGuiApplication::applicationState())) {
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_receiver.get(),
                     [this](Qt::ApplicationState state) { StateChanged(int(state)); });
    QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, m_receiver.get(),
                     [this] { Raise(ApplicationEvent::WillTerminate); });
}

// The receiver goes first, and its connections with it.
QtApplicationEvents::~QtApplicationEvents() { m_receiver.reset(); }

void QtApplicationEvents::StateChanged(int state) {
    // Stored before raising, so that a state change arriving while a handler runs is compared with
    // the newer state.
    const int previous = std::exchange(m_state, state);
    for (const ApplicationEvent event : ApplicationEventsForStateChange(previous, state)) Raise(event);
}

// ---- the installed service ----------------------------------------------------------------------

namespace {
// Not owned: whoever installs a service must keep it alive for as long as it is installed.
IApplicationEventService* g_applicationEventService = nullptr;
}

IApplicationEventService* ApplicationEvents::Service() { return g_applicationEventService; }

void ApplicationEvents::SetService(IApplicationEventService* service) { g_applicationEventService = service; }

ApplicationEventServiceScope::ApplicationEventServiceScope(IApplicationEventService* service)
    : m_previous(ApplicationEvents::Service()) {
    ApplicationEvents::SetService(service);
}

// Scopes must end in the reverse order of their creation, or an outdated pointer is put back.
ApplicationEventServiceScope::~ApplicationEventServiceScope() { ApplicationEvents::SetService(m_previous); }

}  // namespace ui
