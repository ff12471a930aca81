#pragma once
// The application's life-cycle events: it became active (in front, taking input), it
// is about to become inactive, it entered the background (hidden or suspended), and
// it is about to terminate. Screens subscribe while they need to hear them (the
// proposal workspace restarts its report server when the application becomes active;
// a camera stops when it goes to the background).
//
// The service is offered where the platform has one: the program installs the one that
// follows Qt's application state (QtApplicationEvents); tests install a
// FakeApplicationEvents and raise events themselves. Without an installed service
// ApplicationEvents::Service() is null and nobody hears anything.
//
// Handlers run on the main thread in the order they subscribed; each tells whether it
// handled the event. A subscription ends with its object (or Reset), also after its
// service has gone.

#include "platform/rtl/Object.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;

namespace ui {

enum class ApplicationEvent { BecameActive, WillBecomeInactive, EnteredBackground, WillTerminate };

// "BecameActive" ...
QString ApplicationEventName(ApplicationEvent event);

// The context is null for the events the platform raises.
using ApplicationEventHandler = std::function<bool(ApplicationEvent event, rtl::TObject* context)>;

namespace detail {
struct ApplicationEventHandlerList;
}

// One handler subscribed; move-only, unsubscribes when it goes.
class ApplicationEventSubscription {
public:
    ApplicationEventSubscription() = default;
    ApplicationEventSubscription(ApplicationEventSubscription&& other) noexcept;
    ApplicationEventSubscription& operator=(ApplicationEventSubscription&& other) noexcept;
    ~ApplicationEventSubscription();
    // Unsubscribes now.
    void Reset();
    // The handler is still subscribed to a service that exists.
    bool Active() const;

private:
    friend class ApplicationEventHandlers;
    std::weak_ptr<detail::ApplicationEventHandlerList> m_list;
    int m_id = 0;
};

class IApplicationEventService {
public:
    virtual ~IApplicationEventService() = default;
    virtual ApplicationEventSubscription Subscribe(ApplicationEventHandler handler) = 0;
};

// The handlers of a service and their calling.
class ApplicationEventHandlers : public IApplicationEventService {
public:
    ApplicationEventHandlers();
    ~ApplicationEventHandlers() override;
    ApplicationEventSubscription Subscribe(ApplicationEventHandler handler) override;
    int HandlerCount() const;

protected:
    // Calls every handler subscribed when it starts (a handler may subscribe or
    // unsubscribe others meanwhile); true when one of them handled it.
    bool Raise(ApplicationEvent event, rtl::TObject* context = nullptr);

private:
    std::shared_ptr<detail::ApplicationEventHandlerList> m_list;
};

// The events for a change of Qt's application state (Qt::ApplicationState values):
// to Active, BecameActive; from Active to Inactive, WillBecomeInactive; from Active
// to Hidden or Suspended, WillBecomeInactive then EnteredBackground; from Inactive to
// Hidden or Suspended, EnteredBackground; nothing otherwise.
std::vector<ApplicationEvent> ApplicationEventsForStateChange(int fromState, int toState);

// The events of the running Qt application: its state changes and, before its event
// loop ends, WillTerminate. Needs a QGuiApplication; main thread.
class QtApplicationEvents : public ApplicationEventHandlers {
public:
    QtApplicationEvents();
    ~QtApplicationEvents() override;

private:
    void StateChanged(int state);
    std::unique_ptr<QObject> m_receiver;
    int m_state;
};

// Events raised by a test.
class FakeApplicationEvents : public ApplicationEventHandlers {
public:
    using ApplicationEventHandlers::Raise;
};

namespace ApplicationEvents {
// The installed service, or null where the platform offers none.
IApplicationEventService* Service();
void SetService(IApplicationEventService* service);
}  // namespace ApplicationEvents

// Installs a service for the scope and restores the previous one.
class ApplicationEventServiceScope {
public:
    explicit ApplicationEventServiceScope(IApplicationEventService* service);
    ~ApplicationEventServiceScope();
    ApplicationEventServiceScope(const ApplicationEventServiceScope&) = delete;
    ApplicationEventServiceScope& operator=(const ApplicationEventServiceScope&) = delete;

private:
    IApplicationEventService* m_previous;
};

}  // namespace ui
