#include "model/ApplicationServices.h"

#include <atomic>

namespace {
std::atomic<IApplicationServices*> g_services{nullptr};
}

IApplicationServices* Application() { return g_services.load(std::memory_order_acquire); }

void SetApplication(IApplicationServices* services) { g_services.store(services, std::memory_order_release); }

QString CurrentUserID() {
    const IApplicationServices* app = Application();
    return app ? app->GetUserID() : QString();
}

QString CurrentUserFullname() {
    const IApplicationServices* app = Application();
    return app ? app->GetUserFullname() : QString();
}

IProgramReportsCache* ProgramReportsCache() {
    const IApplicationServices* app = Application();
    return app ? app->ProgramReportsCache() : nullptr;
}

IProgramFundingSourcesCache* ProgramFundingSourcesCache() {
    const IApplicationServices* app = Application();
    return app ? app->ProgramFundingSourcesCache() : nullptr;
}

double DefaultLifetimeYears() {
    const IApplicationServices* app = Application();
    return app ? app->DefaultLifetimeYears() : 5.0;
}
