#pragma once
// Registers the account screens with the program's screen registry: the welcome,
// account, synchronisation and case-complete screens; and the request and reply models
// of the server connection their jobs use.

class TKOApplication;
class TScreenRegistry;

void RegisterAccountScreens(TScreenRegistry& screens, TKOApplication& application);
