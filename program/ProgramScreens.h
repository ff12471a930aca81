#pragma once
// The screens the program carries, registered with a screen registry: the program's
// entry and the test that does a working day through the window share this list.

#include "app/ScreenRegistry.h"

class TKOApplication;
class TReportServerLink;

// Every screen folder's screens and pop-ups; the proposal workspace runs its report
// server through `reportServers`.
TScreenRegistry ProgramScreens(TKOApplication& application, TReportServerLink& reportServers);
