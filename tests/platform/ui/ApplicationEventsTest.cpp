// The application's life-cycle events: the events of each change of Qt's application
// state, the running application's state changes reaching the handlers, handlers called
// in order with their answers, and subscriptions that end with their object, also
// after their service is gone.

#include "platform/ui/ApplicationEvents.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Names instead of enum values let the tests compare with plain string lists and make a failure
// readable.
QStringList Names(const std::vector<ApplicationEvent>& events) {
    QStringList names;
    for (const ApplicationEvent event : events) names << ApplicationEventName(event);
    return names;
}

TEST(ApplicationEvents, EachChangeOfTheApplicationStateGivesItsEvents) {
    struct Case {
        Qt::ApplicationState from, to;
        QStringList events;
    };
    // Leaving Active gives WillBecomeInactive, and going from Active or Inactive to Hidden or
    // Suspended gives EnteredBackground, so Active to Hidden gives both in that order.
    // BecameActive comes only on reaching Active from another state. Hidden to Suspended stays in
    // the background and Hidden to Inactive is not yet active, so both give nothing.
    const Case cases[] = {
        {Qt::ApplicationInactive, Qt::ApplicationActive, {"BecameActive"}},
        {Qt::ApplicationSuspended, Qt::ApplicationActive, {"BecameActive"}},
        {Qt::ApplicationActive, Qt::ApplicationInactive, {"WillBecomeInactive"}},
        {Qt::ApplicationActive, Qt::ApplicationHidden, {"WillBecomeInactive", "EnteredBackground"}},
        {Qt::ApplicationActive, Qt::ApplicationSuspended, {"WillBecomeInactive", "EnteredBackground"}},
        {Qt::ApplicationInactive, Qt::ApplicationHidden, {"EnteredBackground"}},
        {Qt::ApplicationHidden, Qt::ApplicationSuspended, {}},
        {Qt::ApplicationHidden, Qt::ApplicationInactive, {}},
        {Qt::ApplicationActive, Qt::ApplicationActive, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(ApplicationEventsForStateChange(c.from, c.to)), c.events) << c.from << " -> " << c.to;
}

TEST(ApplicationEvents, TheRunningApplicationsStateChangesReachTheHandlers) {
    QtApplicationEvents service;
    QStringList heard;
    // The subscription must be kept in a variable, because the handler is removed when the
    // subscription object is destroyed.
    ApplicationEventSubscription subscription = service.Subscribe([&](ApplicationEvent event, rtl::TObject* context) {
        heard << ApplicationEventName(event);
        EXPECT_EQ(context, nullptr);
        return true;
    });
    // Read before the first signal, since the events expected from it depend on the state the
    // application was in.
    const Qt::ApplicationState start = QGuiApplication::applicationState();
    // The state as the platform would report it (the offscreen platform reports none).
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // Emitting the signal does not change what QGuiApplication reports. The two events expected
    // here therefore depend on the service remembering Active from the previous signal.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QStringList expected = {"WillBecomeInactive", "EnteredBackground", "BecameActive"};
    // If the application was already active, the first signal is no change and gives no event.
    if (start != Qt::ApplicationActive) expected.prepend("BecameActive");
    EXPECT_EQ(heard, expected);
}

TEST(ApplicationEvents, HandlersRunInOrderUntilTheirSubscriptionEnds) {
    FakeApplicationEvents events;
    ApplicationEventServiceScope scope(&events);
    ASSERT_EQ(ApplicationEvents::Service(), &events);
    QStringList calls;
    // Declared ahead of the first subscription because that one's handler captures it by reference
    // and resets it; it is filled in further down.
    ApplicationEventSubscription second;
    ApplicationEventSubscription first = events.Subscribe([&](ApplicationEvent event, rtl::TObject*) {
        calls << QStringLiteral("first ") + ApplicationEventName(event);
        // Only BecameActive is handled here; the first handler ends the second's on termination.
        if (event == ApplicationEvent::WillTerminate) second.Reset();
        return event == ApplicationEvent::BecameActive;
    });
    second = events.Subscribe([&](ApplicationEvent event, rtl::TObject*) {
        calls << QStringLiteral("second ") + ApplicationEventName(event);
        return false;
    });
    // Raise answers true if one of the handlers returned true. The second handler is still called
    // after the first has answered true, as the list of calls at the end shows.
    EXPECT_TRUE(events.Raise(ApplicationEvent::BecameActive));
    EXPECT_FALSE(events.Raise(ApplicationEvent::EnteredBackground));
    // The first handler removes the second while this event is being delivered. The second must
    // then be skipped in the same round, so no "second WillTerminate" appears in the calls.
    EXPECT_FALSE(events.Raise(ApplicationEvent::WillTerminate));
    EXPECT_FALSE(second.Active());
    {
        // A subscription moved keeps its handler; the moved-from one unsubscribes nothing.
        ApplicationEventSubscription moved = std::move(first);
        first.Reset();
        EXPECT_TRUE(moved.Active());
        // Only the moved subscription is left, as the second ended during WillTerminate. A count
        // of 0 would mean that resetting the moved-from one had removed the handler.
        EXPECT_EQ(events.HandlerCount(), 1);
    }
    // Leaving the block destroyed the moved subscription, which took the last handler with it.
    EXPECT_EQ(events.HandlerCount(), 0);
    // With no handlers the answer is false, and the calls compared below gain no entry.
    EXPECT_FALSE(events.Raise(ApplicationEvent::BecameActive));
    EXPECT_EQ(calls, QStringList({"first BecameActive", "second BecameActive", "first EnteredBackground",
                                  "second EnteredBackground", "first WillTerminate"}));
}

TEST(ApplicationEvents, ASubscriptionOutlivingItsServiceEndsQuietly) {
    // Declared outside the block so that it is destroyed after the service it subscribes to.
    ApplicationEventSubscription subscription;
    {
        FakeApplicationEvents events;
        subscription = events.Subscribe([](ApplicationEvent, rtl::TObject*) { return true; });
        EXPECT_TRUE(subscription.Active());
    }
    // The subscription has to notice by itself that its service is gone, and Reset then has
    // nothing left to remove.
    EXPECT_FALSE(subscription.Active());
    subscription.Reset();
    // The service above was used directly and never installed through an
    // ApplicationEventServiceScope, so the global one stays null.
    EXPECT_EQ(ApplicationEvents::Service(), nullptr) << "none is installed outside a scope";
}

}  // namespace
