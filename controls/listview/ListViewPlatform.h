#pragma once
// The platform services the list view consults: a timer service (the time in
// seconds and recurrent timers; required), the system information (scrolling
// behaviours: touch tracking, bounds animation; optional) and the listing service
// (sticky headers, search box placement, animated transitions, deletion in edit mode;
// optional). Which feature switches which behaviour is the list view's; which
// features a platform has is a setting: the tablet preset is the application's
// platform, the desktop preset a mouse-driven desktop. A list view takes the services
// current when it is created; tests install others for a scope.

#include "controls/listview/ListItemTypes.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <functional>

namespace listview {

// A platform service the control requires is missing.
using rtl::Exception;
RTL_EXCEPTION(EUnsupportedPlatformService, Exception)

class IFMXTimerService {
public:
    using TTimerHandle = uint64_t;
    virtual ~IFMXTimerService() = default;
    // A timer calling `proc` every `intervalMs` on the main thread; its handle (> 0).
    virtual TTimerHandle CreateTimer(int intervalMs, std::function<void()> proc) = 0;
    // Safe inside the timer's own call.
    virtual bool DestroyTimer(TTimerHandle handle) = 0;
    // Seconds of a monotonic clock.
    virtual double GetTick() const = 0;
};

enum class TScrollingBehaviour { BoundsAnimation, Animation, TouchTracking, AutoShowing };
using TScrollingBehaviours = TSet<TScrollingBehaviour>;

class IFMXSystemInformationService {
public:
    virtual ~IFMXSystemInformationService() = default;
    virtual TScrollingBehaviours GetScrollingBehaviour() const = 0;
};

enum class THeaderBehavior { Sticky };
using THeaderBehaviors = TSet<THeaderBehavior>;
enum class TSearchFeature { StayOnTop, AsFirstItem };
using TSearchFeatures = TSet<TSearchFeature>;
enum class TTransitionFeature { EditMode, DeleteButtonSlide, PullToRefresh, ScrollGlow };
using TTransitionFeatures = TSet<TTransitionFeature>;
enum class TEditModeFeature { Delete };
using TEditModeFeatures = TSet<TEditModeFeature>;

class IFMXListingService {
public:
    virtual ~IFMXListingService() = default;
    virtual THeaderBehaviors GetHeaderBehaviors() const = 0;
    virtual TSearchFeatures GetSearchFeatures() const = 0;
    virtual TTransitionFeatures GetTransitionFeatures() const = 0;
    virtual TEditModeFeatures GetEditModeFeatures() const = 0;
};

// The timer service on the process clock and timer service (the fake clock drives
// it in tests).
IFMXTimerService& ProcessTimerService();

// A system information service answering fixed behaviours.
class TFixedSystemInformation : public IFMXSystemInformationService {
public:
    explicit TFixedSystemInformation(TScrollingBehaviours behaviours) : m_behaviours(behaviours) {}
    TScrollingBehaviours GetScrollingBehaviour() const override { return m_behaviours; }

private:
    TScrollingBehaviours m_behaviours;
};

// A listing service answering fixed features.
class TFixedListingService : public IFMXListingService {
public:
    TFixedListingService(THeaderBehaviors header, TSearchFeatures search, TTransitionFeatures transitions,
                         TEditModeFeatures editMode)
        : m_header(header), m_search(search), m_transitions(transitions), m_editMode(editMode) {}
    THeaderBehaviors GetHeaderBehaviors() const override { return m_header; }
    TSearchFeatures GetSearchFeatures() const override { return m_search; }
    TTransitionFeatures GetTransitionFeatures() const override { return m_transitions; }
    TEditModeFeatures GetEditModeFeatures() const override { return m_editMode; }

private:
    THeaderBehaviors m_header;
    TSearchFeatures m_search;
    TTransitionFeatures m_transitions;
    TEditModeFeatures m_editMode;
};

struct TListViewServices {
    IFMXTimerService* Timer = nullptr;
    IFMXSystemInformationService* SystemInformation = nullptr;
    IFMXListingService* Listing = nullptr;

    // The tablet: touch tracking with bounds animation; sticky headers, the search box
    // on top, animated edit mode, a sliding delete button, the pull-to-refresh
    // spinner and deletion in edit mode.
    static TListViewServices Tablet();
    // A mouse-driven desktop: no touch tracking, no listing service.
    static TListViewServices Desktop();
    // The services new list views take (the tablet's unless a scope says otherwise).
    static TListViewServices Current();
};

// Installs services for the scope (tests) and restores the previous ones.
class TListViewServicesScope {
public:
    explicit TListViewServicesScope(const TListViewServices& services);
    ~TListViewServicesScope();
    TListViewServicesScope(const TListViewServicesScope&) = delete;
    TListViewServicesScope& operator=(const TListViewServicesScope&) = delete;

private:
    TListViewServices m_previous;
};

}  // namespace listview
