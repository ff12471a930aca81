#pragma once
// Registers the case screens with the program's screen registry: the project list
// (Home), the project overview (CaseData), the new file setup (NewFileWithProgram) and
// the notes summary (MeasuresAndNotes).

class TKOApplication;
class TScreenRegistry;

void RegisterCaseScreens(TScreenRegistry& screens, TKOApplication& application);
