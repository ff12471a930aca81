/*
 * Hands the registry one factory for each of four views, all built around the same application
 * object. The model types come first, so they are already registered when a screen from one of
 * these factories starts a synchronisation job.
 */
#include "screens/account/AccountScreens.h"

#include "app/ScreenRegistry.h"
#include "screens/account/AccountScreen.h"
#include "screens/account/CaseCompleteScreen.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/account/WelcomeScreen.h"
#include "sync/SyncRegistration.h"

void RegisterAccountScreens(TScreenRegistry& screens, TKOApplication& application) {
    // The request and reply models the screens' synchronisation jobs read and write.
    RegisterSyncTypes();
    screens.Register(TViewEnum::Welcome, WelcomeScreen(application));
    screens.Register(TViewEnum::Account, AccountScreen(application));
    screens.Register(TViewEnum::CaseComplete, CaseCompleteScreen(application));
    screens.Register(TViewEnum::Synchronize, SynchronizeScreen(application));
}
