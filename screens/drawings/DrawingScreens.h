#pragma once
// Registers the drawings screen (Drawings) with the program's screen registry; the
// project overview's drawings button presents it.

class TKOApplication;
class TScreenRegistry;

void RegisterDrawingScreens(TScreenRegistry& screens, TKOApplication& application);
