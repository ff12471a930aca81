#pragma once
// The account screens on the shared screen fixture: the welcome, account,
// synchronisation and case-complete screens registered with the placeholder home
// screen, and their frames by name.

#include "tests/support/ScreenFixture.h"

class TWelcome;
class TAccount;
class TSynchronize;
class TCaseComplete;

namespace accounttest {

class AccountScreensFixture : public screentest::ScreenFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override;

    TWelcome* WelcomeFrame() const;
    TAccount* AccountFrame() const;
    TSynchronize* SynchronizeFrame() const;
    TCaseComplete* CaseCompleteFrame() const;
};

}  // namespace accounttest
