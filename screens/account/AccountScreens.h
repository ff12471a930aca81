#pragma once
// Registers the account screens with the program's screen registry: the welcome,
// account, synchronisation and case-complete screens.

class TKOApplication;
class TScreenRegistry;

void RegisterAccountScreens(TScreenRegistry& screens, TKOApplication& application);
