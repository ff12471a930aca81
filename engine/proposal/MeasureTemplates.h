#pragma once
// The measure templates a user may pick for a project file: the templates of the
// file's program, kept parsed in the application object's cache, and the four
// built-in custom templates for a measure that belongs to no program. A screen
// gathers them (SetFile), lists and qualifies them and copies the chosen one into
// the file (TMeasuresEngine::AddMeasure). The sets belong to their keepers; a
// TMeasureTemplates only lists them.

#include "platform/rtl/Guid.h"
#include "documents/MeasuresAndProposals.h"

#include <QString>
#include <QStringList>
#include <vector>

class TIBF_File;
class TIBF_Program;

// The application object's cache of the programs' parsed measure libraries. The
// application services hand it out (ProgramMeasuresCache(),
// model/ApplicationServices.h).
class IProgramMeasuresCache {
public:
    virtual ~IProgramMeasuresCache() = default;
    // The templates of the program with that identifier, owned by the cache; null
    // when the cache holds none for it. Qualification numbers their automatic
    // replacements (arrayIndex), so the set is handed out writable.
    virtual TMeasures* FindProgramMeasures(const rtl::TGUID& programID) const = 0;
};

class TMeasureTemplates {
public:
    TMeasureTemplates() = default;
    TMeasureTemplates(const TMeasureTemplates&) = delete;
    TMeasureTemplates& operator=(const TMeasureTemplates&) = delete;

    // Appends the template set of the file's program (when the file has a program
    // with a measure library and the cache holds its set) and, unless
    // `ignoreCustomMeasures`, the custom-template set. Appends to what the list holds.
    void SetFile(TIBF_File* theFile, bool ignoreCustomMeasures);
    // Appends the four custom templates, each with a fresh id, to `theMeasures`.
    static void AddCustomMeasures(TMeasures& theMeasures);
    // The class identifiers the gathered templates use as pre-condition scope, each
    // once (ignoring case), as first met. The program is not consulted.
    QStringList GetProgramClassIdentifiers(const TIBF_Program* theProgram) const;

    std::vector<TMeasures*> measures;  // not owned
};

// The custom-template set of this process: empty until AddCustomMeasureTemplates,
// kept to the end of the process.
TMeasures& CustomMeasureTemplates();
// Fills the custom-template set (the application's start-up calls it once; each
// call appends four more).
void AddCustomMeasureTemplates();
