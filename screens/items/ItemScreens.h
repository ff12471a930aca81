#pragma once
// Registers the item screens with the program's screen registry: the item list of the
// open project file (ListViewDisplay).

class TKOApplication;
class TScreenRegistry;

void RegisterItemScreens(TScreenRegistry& screens, TKOApplication& application);
