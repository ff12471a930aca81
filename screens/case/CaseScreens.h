#pragma once
// Registers the case screens with the program's screen registry: the project list
// (Home) and the new file setup (NewFileWithProgram).

class TKOApplication;
class TScreenRegistry;

void RegisterCaseScreens(TScreenRegistry& screens, TKOApplication& application);
