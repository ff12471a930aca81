/*
 * Prepares the views that tests of the account screens run on: home is only a placeholder, so a
 * test can go there without building the project list, and the account screens are then added to
 * the same registry. The accessors fetch a view's frame by its enum value and type.
 */
#include "tests/screens/account/support/AccountScreensFixture.h"

#include "app/PlaceholderView.h"
#include "screens/account/AccountScreen.h"
#include "screens/account/AccountScreens.h"
#include "screens/account/CaseCompleteScreen.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/account/WelcomeScreen.h"

namespace accounttest {

void AccountScreensFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    registry.Register(TViewEnum::Home, PlaceholderScreen(TViewEnum::Home));
    RegisterAccountScreens(registry, application);
}

TWelcome* AccountScreensFixture::WelcomeFrame() const { return Frame<TWelcome>(TViewEnum::Welcome); }
TAccount* AccountScreensFixture::AccountFrame() const { return Frame<TAccount>(TViewEnum::Account); }
TSynchronize* AccountScreensFixture::SynchronizeFrame() const { return Frame<TSynchronize>(TViewEnum::Synchronize); }
TCaseComplete* AccountScreensFixture::CaseCompleteFrame() const { return Frame<TCaseComplete>(TViewEnum::CaseComplete); }

}  // namespace accounttest
