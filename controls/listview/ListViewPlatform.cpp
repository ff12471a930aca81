/*
 * Supplies the services a list view works with: timers and a clock taken from the process-wide rtl
 * ones, and two presets with fixed answers. The presets hold raw pointers to function-local
 * statics, so copies of a preset share the same objects. One global holds the installed services
 * and takes precedence over the tablet preset; a scope replaces it and later puts the earlier
 * value back.
 */
#include "controls/listview/ListViewPlatform.h"

#include "platform/rtl/TimerService.h"

#include <optional>

namespace listview {

namespace {

class TProcessTimerService : public IFMXTimerService {
public:
    TTimerHandle CreateTimer(int intervalMs, std::function<void()> proc) override {
        return TTimerHandle(rtl::TimerService::Instance().Start(intervalMs, true, std::move(proc)));
    }
    bool DestroyTimer(TTimerHandle handle) override {
        rtl::TimerService& service = rtl::TimerService::Instance();
        const auto id = rtl::TimerId(handle);
        // Read before the stop, so that the result tells whether the timer was still running.
        const bool active = service.IsActive(id);
        service.Stop(id);
        return active;
    }
    double GetTick() const override { return double(rtl::Clock().MonotonicMs()) / 1000.0; }
};

std::optional<TListViewServices> g_current;

}  // namespace

IFMXTimerService& ProcessTimerService() {
    static TProcessTimerService service;
    return service;
}

TListViewServices TListViewServices::Tablet() {
    static TFixedSystemInformation info({TScrollingBehaviour::BoundsAnimation, TScrollingBehaviour::Animation,
                                         TScrollingBehaviour::TouchTracking, TScrollingBehaviour::AutoShowing});
    static TFixedListingService listing(
        {THeaderBehavior::Sticky}, {TSearchFeature::StayOnTop},
        {TTransitionFeature::EditMode, TTransitionFeature::DeleteButtonSlide, TTransitionFeature::PullToRefresh},
        {TEditModeFeature::Delete});
    return {&ProcessTimerService(), &info, &listing};
}

TListViewServices TListViewServices::Desktop() {
    static TFixedSystemInformation info({});
    return {&ProcessTimerService(), &info, nullptr};
}

TListViewServices TListViewServices::Current() { return g_current ? *g_current : Tablet(); }

// Scopes nest: each keeps the services it replaced and puts them back.
TListViewServicesScope::TListViewServicesScope(const TListViewServices& services) : m_previous(TListViewServices::Current()) {
    g_current = services;
}

// Scopes must end in reverse order. The outermost one may leave the tablet preset stored instead
// of an empty global; Current() answers the same for both.
TListViewServicesScope::~TListViewServicesScope() { g_current = m_previous; }

}  // namespace listview
